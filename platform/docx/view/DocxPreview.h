#pragma once

#include <QDialog>
#include <QWidget>

#include <memory>

class DocxPageSpool;
class DocxView;
class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTimer;

/// One page of a laid-out document at a zoom, on a grey desk.
class DocxPageWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DocxPageWidget(QWidget *parent = nullptr);
    void setView(const DocxView *view);
    void setPage(int page);
    int page() const { return m_page; }
    /// 1.0 shows a point as a point on the screen.
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double pixelsPerPoint() const;

    const DocxView *m_view = nullptr;
    int m_page = 0;
    double m_zoom = 1.0;
};

/// The print preview: the tags of a printed document page by page, zoomed, printed on the
/// default printer or saved as PDF, all through our own painting. A document read as needed
/// shows its first page at once; the other pages are counted while the window waits for the
/// user, and a page asked for before it is counted is laid out then.
class TDocxPreview_ : public QDialog
{
    Q_OBJECT
public:
    /// The view is borrowed and must outlive the window.
    TDocxPreview_(DocxView &view, const QString &documentPath, QWidget *parent = nullptr);

    int currentPage() const;
    void showPage(int page);
    /// Zoom as a percentage; 0 fits the page's width, -1 the whole page.
    void setZoomChoice(int choice);
    int zoomChoice() const;

    /// Where "Сохранить в PDF..." writes without asking (tests); empty: ask with a file dialog.
    void setPdfPathForTests(const QString &path) { m_pdfPath = path; }
    bool savePdf();
    bool printPages();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void applyZoom();
    void updateControls();
    void countMore();
    void updateCount();
    bool countAll();

    DocxView &m_view;
    QString m_documentPath;
    QString m_pdfPath;
    DocxPageWidget *m_page = nullptr;
    QScrollArea *m_scroll = nullptr;
    QPushButton *m_previous = nullptr;
    QPushButton *m_next = nullptr;
    QSpinBox *m_number = nullptr;
    QLabel *m_of = nullptr;
    QComboBox *m_zoom = nullptr;
    QTimer *m_counting = nullptr;
    int m_restarts = 0; // the view's layout restarts seen
};

/// Opens the document for the preview, read as needed: from the pages a print run kept of it
/// when they are given, complete and readable (nothing is read back from the saved file then),
/// else from its file. False, with *error in Russian, when it cannot be read.
bool OpenDocxPreview(DocxView &view, const QString &documentPath, const DocxPageSpool *pages, QString *error);

/// Opens the document (OpenDocxPreview) and shows the preview modally. False, with *error in
/// Russian, when the document cannot be read.
bool ShowDocxPreview(const QString &documentPath, const DocxPageSpool *pages, QWidget *parent, QString *error);
