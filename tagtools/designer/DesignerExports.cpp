#include "CrCNN.h"
#include "CrCNNex.h"
#include "TemplateDesign.h"
#include "platform/docx/view/DocxEditWindow.h"
#include "shared/word/WordWindow.h"
#include "shared/TableCallbacks.h"
#include "shared/prompts/RussianQtTexts.h"
#include "platform/codepage/CodePage.h"
#include "shared/libraryexport/LibraryExport.h"

#include <QApplication>
#include <QEventLoop>

#include <cstring>

namespace {

QString borrowed(const char *text)
{
    return text ? CodePage::fromWindows1251(text, qsizetype(std::strlen(text))) : QString();
}

template <typename Window>
void runDesigner(const char *templatePath, const char *fieldList)
{
    // Qt's own dialogs in Russian also when the host has not installed its translation.
    const RussianQtTexts russian;
    // The document window beside the designer, where the template is edited; it belongs to this
    // library and goes before the library is unloaded.
    InstallWordWindow();
    {
        // No owner: the main program passes no window, so the designer is a window of its own.
        Window window;
        if (window.started()) {
            window.setTemplatePath(borrowed(templatePath));
            window.setFieldList(TemplateDesign::FieldListLines(borrowed(fieldList)));
            // Modal for the caller, which is disabled meanwhile, but not for the document
            // window beside it, where the template is edited.
            QEventLoop loop;
            QObject::connect(&window, &QDialog::finished, &loop, &QEventLoop::quit);
            window.show();
            loop.exec();
        }
    }
    RemoveWordWindow();
}

} // namespace

extern "C" {

PRICELLA_EXPORT int NewEditCen(const char *templatePath, const char *fieldList)
{
    return LibraryExport::run(PRICELLA_EXPORT_NEW_EDIT_CEN, LibraryExport::Needs::Windows,
                              [&] { runDesigner<TCrCNN_>(templatePath, fieldList); });
}

PRICELLA_EXPORT int NewEditCenEx(const char *templatePath, const char *fieldList)
{
    return LibraryExport::run(PRICELLA_EXPORT_NEW_EDIT_CEN_EX, LibraryExport::Needs::Windows,
                              [&] { runDesigner<TCrCNNex_>(templatePath, fieldList); });
}

} // extern "C"
