/*
 * Connects the Word layer to a single edit window that is made the first time something needs it.
 * InstallWordWindow registers a host with the layer, and the host passes visibility, document and
 * gridline changes on to the window. RemoveWordWindow or the application's aboutToQuit signal ends
 * this through the same removeHost.
 */
#include "shared/word/WordWindow.h"

#include "platform/docx/view/DocxEditWindow.h"
#include "shared/word/WordWindowHost.h"

#include <QCoreApplication>

#include <memory>

namespace {

class EditWindowHost : public WordWindowHost
{
public:
    TDocxEditWindow *window()
    {
        if (!m_window)
            m_window = std::make_unique<TDocxEditWindow>();
        return m_window.get();
    }
    void setVisible(bool visible) override
    {
        // Hiding makes no window when there is none yet, while showing goes through window() and
        // so creates it.
        if (visible) {
            window()->show();
            window()->raise();
        } else if (m_window) {
            m_window->hide();
        }
    }
    void setDocument(DocxDocument *document) override { window()->setDocument(document); }
    void documentChanged() override
    {
        if (m_window)
            m_window->documentChanged();
    }
    void setGridlines(bool on) override { window()->setGridlines(on); }
    void showPageSetupDialog() override { window()->showPageSetupDialog(); }

private:
    std::unique_ptr<TDocxEditWindow> m_window;
};

EditWindowHost *g_host = nullptr;
QMetaObject::Connection g_quitConnection;

void removeHost()
{
    // The layer has to drop the host before the delete, or it would keep a dangling pointer. A
    // second call is harmless, as deleting null does nothing.
    WordSetWindowHost(nullptr);
    delete g_host;
    g_host = nullptr;
}

} // namespace

void InstallWordWindow()
{
    // A repeated call adds no second host or quit connection. The application object must exist by
    // now, because its signal is connected here.
    if (!g_host) {
        g_host = new EditWindowHost; // lives as long as the program, or until RemoveWordWindow
        g_quitConnection = QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { removeHost(); });
    }
    WordSetWindowHost(g_host);
}

void RemoveWordWindow()
{
    QObject::disconnect(g_quitConnection);
    removeHost();
}

TDocxEditWindow *WordWindow()
{
    return g_host ? g_host->window() : nullptr;
}
