#pragma once

#include "TextPreview.h"
#include "shared/importwindow/ImportWindow.h"

#include <QAbstractTableModel>

class QComboBox;
class QLabel;
class QPushButton;
class QStackedLayout;
class QTableView;

/// The preview grid's model: line r of the file is model row r - 1, field k model column k - 1.
class TextPreviewModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    /// A grid cell shows at most this many characters.
    static constexpr int ShownCellLength = 1000;
    explicit TextPreviewModel(const TextPreview &preview, QObject *parent = nullptr);
    /// The preview was read again.
    void reload();
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    const TextPreview &m_preview;
};

/// The text-file import window "Загрузка данных о товаре из текстового файла": the file in a
/// preview grid split at the chosen separator, whose current row is the row the load starts from.
class TImpTXT_ : public ImportWindow
{
    Q_OBJECT
public:
    static constexpr const char *TabEntry = "Символ табуляции";

    explicit TImpTXT_(QWidget *parent = nullptr);

    QString separator() const { return m_separator; }
    QComboBox *separatorList() const { return m_separatorList; }
    QTableView *preview() const { return m_grid; }
    const TextPreview &previewData() const { return m_preview; }
    /// "Перегрузить": reads the file again with the current separator and re-applies the saved
    /// ticks and columns.
    void reread();
    /// "Сопоставить по заголовкам": ticks every field named like a column of the first line with
    /// that column and starts the load below it; offered when some field matches.
    void matchHeaders();
    QPushButton *matchButton() const { return m_matchButton; }
    /// What the window says about the file: why it is not loaded, or that its quotes do not pair up.
    QLabel *notesLabel() const { return m_notes; }

protected:
    void restoreSource() override;
    void openSource() override;
    QStringList currentEntries() const override;
    bool readsStartRow() const override { return true; }
    int startRow() const override;
    void setStartRow(int row) override;
    const ImportRows *loadRows() const override { return m_readFailed ? nullptr : &m_preview; }
    QString progressTitle() const override;
    std::vector<std::pair<QString, QString>> ownEntries() const override;

private:
    void readPreview();
    void separatorChosen(const QString &text);
    void applyColumnWidths();
    /// (field row, column) of every field named like a column of the first line.
    std::vector<std::pair<int, int>> matchingColumns() const;

    TextPreview m_preview;
    bool m_readFailed = false;
    TextPreviewModel *m_model = nullptr;
    QPushButton *m_matchButton = nullptr;
    QLabel *m_notes = nullptr;
    QString m_separator = QStringLiteral("\t");
    QComboBox *m_separatorList = nullptr;
    QStackedLayout *m_gridStack = nullptr;
    QTableView *m_grid = nullptr;
    bool m_keepLists = false;
};
