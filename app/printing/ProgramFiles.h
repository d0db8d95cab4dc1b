#pragma once

#include "app/printing/PrintRun.h"

#include <QString>
#include <QStringList>

#include <optional>

class GoodsTable;

/// The files of a program directory under the names the system gives them, and the print job
/// over them. The main window and pricella-cli both take every path from here.
class ProgramFiles
{
public:
    /// The files of ProgramDir::path().
    ProgramFiles();
    explicit ProgramFiles(const QString &directory);

    QString directory() const { return m_dir; }
    /// The goods table "db.cnn".
    QString dataFile() const { return file(QStringLiteral("db.cnn")); }
    /// The settings "tune.txt".
    QString settingsFile() const { return file(QStringLiteral("tune.txt")); }
    /// The firm name "firm.txt".
    QString firmFile() const { return file(QStringLiteral("firm.txt")); }
    /// The formats text "formati.rtf".
    QString formatsFile() const { return file(QStringLiteral("formati.rtf")); }
    /// The formulas text "formuli.rtf".
    QString formulasFile() const { return file(QStringLiteral("formuli.rtf")); }
    /// The tag template directory "CNN" (not created).
    QString templateDirectory() const { return file(QStringLiteral("CNN")); }
    /// The undo snapshot directory "Stek" (not created).
    QString snapshotDirectory() const { return file(QStringLiteral("Stek")); }
    /// The print run's document, replaced by every run.
    QString outputDocument() const { return file(QStringLiteral("Ценники на товар Pricella.doc")); }

    /// The print history "printed.sqlite" (PrintHistory).
    QString printHistoryFile() const { return file(QStringLiteral("printed.sqlite")); }
    /// The catalogue of label sheets "labelsheets.txt" (LabelSheets).
    QString labelSheetsFile() const { return file(QStringLiteral("labelsheets.txt")); }

    /// Creates the template directory when missing; false when it cannot be.
    bool makeTemplateDirectory() const;
    /// Creates the snapshot directory when missing and returns it; empty when it cannot be.
    QString makeSnapshotDirectory() const;
    /// The template names of the list (TemplateDir::namesIn), sorted; the directory is created.
    QStringList templateNames() const;
    QString templatePath(const QString &name) const;

    /// The stored firm name; the default one when there is none.
    QString firmName() const;
    bool saveFirmName(const QString &name, QString *error = nullptr) const;

    /// The job of a print run from the template with this name of the list (empty: none
    /// chosen, the run then says so) with the stored firm name into outputDocument(), in
    /// marked-rows mode, recorded in printHistoryFile(). Fails, with the message in error, when the template directory cannot
    /// be created.
    std::optional<PrintJob> printJob(const QString &templateName, QString *error = nullptr) const;
    /// The same in the mode the table's selection gives (PrintRun::jobForSelection), as the
    /// main window's "Печать" command prints.
    std::optional<PrintJob> printJob(const QString &templateName, const GoodsTable &selectionOf,
                                     QString *error = nullptr) const;

private:
    QString file(const QString &name) const { return m_dir + QLatin1Char('/') + name; }

    QString m_dir;
};
