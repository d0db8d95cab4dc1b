// Workbooks written by other programs (the corpus in tests/data/external/workbooks, see its
// MANIFEST.md), each read by the engine and by LibreOffice, which exports the cells of the
// first sheet as it shows them in a Russian locale. A file is read right when every cell
// matches, or refused with a message; a file accepted with a wrong or missing cell fails.
#include "platform/xlsx/XlsxWorkbook.h"

#include "support/qtprinters.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

const QLocale Russian(QLocale::Russian, QLocale::Russia);

using Grid = QList<QStringList>;

// RFC 4180 as LibreOffice writes it: quoted fields may hold separators, quotes and line breaks.
Grid parseCsv(const QString &text)
{
    Grid rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row.append(field);
            field.clear();
        } else if (c == u'\n') {
            row.append(field);
            field.clear();
            rows.append(row);
            row.clear();
        } else if (c != u'\r') {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) {
        row.append(field);
        rows.append(row);
    }
    return rows;
}

// Trailing empty cells and rows say nothing.
Grid trimmed(Grid grid)
{
    for (QStringList &row : grid) {
        while (!row.isEmpty() && row.last().isEmpty())
            row.removeLast();
    }
    while (!grid.isEmpty() && grid.last().isEmpty())
        grid.removeLast();
    return grid;
}

Grid engineGrid(const XlsxWorkbook &book)
{
    Grid grid;
    const XlsxRange used = book.usedRange(0);
    if (used.rows == 0)
        return grid;
    for (int r = 1; r <= used.lastRow(); ++r) {
        QStringList row;
        for (int c = 1; c <= used.lastColumn(); ++c)
            row.append(book.displayedText(0, r, c, Russian));
        grid.append(row);
    }
    return trimmed(grid);
}

// LibreOffice's reading of every file at once: the first sheet as shown, in a profile whose
// locale is Russian.
QMap<QString, Grid> libreOfficeGrids(const QStringList &files, const QString &work)
{
    const QString profile = work + QStringLiteral("/profile");
    QDir().mkpath(profile + QStringLiteral("/user"));
    QFile settings(profile + QStringLiteral("/user/registrymodifications.xcu"));
    settings.open(QIODevice::WriteOnly);
    settings.write(R"(<?xml version="1.0" encoding="UTF-8"?><oor:items xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance">)"
                   R"(<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooSetupSystemLocale" oor:op="fuse"><value>ru-RU</value></prop></item>)"
                   R"(<item oor:path="/org.openoffice.Setup/L10N"><prop oor:name="ooLocale" oor:op="fuse"><value>ru-RU</value></prop></item>)"
                   R"(</oor:items>)");
    settings.close();
    // Copies under numbers: "date.xls" and "date.ods" would give LibreOffice's results one name.
    const QString in = work + QStringLiteral("/in");
    const QString out = work + QStringLiteral("/csv");
    QDir().mkpath(in);
    QStringList copies;
    for (qsizetype i = 0; i < files.size(); ++i) {
        copies.append(in + QStringLiteral("/%1.").arg(i) + QFileInfo(files[i]).suffix());
        QFile::copy(files[i], copies.last());
    }
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStandardPaths::findExecutable(QStringLiteral("soffice")),
                  QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                              QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
                              QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,1049,false,true,true,false,false,1"),
                              QStringLiteral("--outdir"), out}
                      + copies);
    process.waitForFinished(600000);
    QMap<QString, Grid> grids;
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString &file = files[i];
        // With a sheet number LibreOffice names the result after the sheet too.
        const QString base = QString::number(i);
        QStringList found = QDir(out).entryList({base + QStringLiteral("-*.csv")});
        if (found.isEmpty())
            found = QDir(out).entryList({base + QStringLiteral(".csv")});
        if (found.isEmpty())
            continue;
        QFile csv(out + u'/' + found.first());
        if (csv.open(QIODevice::ReadOnly))
            grids.insert(file, trimmed(parseCsv(QString::fromUtf8(csv.readAll()))));
    }
    return grids;
}

// Files whose cells LibreOffice shows otherwise than their maker meant; the values here are the
// ones the source repository's tests state (or the file's records hold), and the engine must
// read those.
QMap<QString, Grid> statedValues()
{
    return {
        // calamine's tests: every error code as stored; LibreOffice recalculates the formulas
        // and has no #NULL!, #NUM! or #N/A of its own.
        {QStringLiteral("calamine-errors.xlsx"),
         {{QStringLiteral("#DIV/0!")}, {QStringLiteral("#NAME?")}, {QStringLiteral("#VALUE!")}, {QStringLiteral("#NULL!")},
          {QStringLiteral("#REF!")}, {QStringLiteral("#NUM!")}, {QStringLiteral("#N/A")}}},
        // calamine's tests: "ABC\r\nDEF"; LibreOffice drops the carriage return "_x000D_" stands for.
        {QStringLiteral("calamine-has_x000D_.xlsx"), {{QStringLiteral("ABC\r\nDEF")}}},
        // SheetJS's sample data; B2 and C2 are BOOLERR records holding true and false, which
        // LibreOffice's text export writes as 1 and 0.
        {QStringLiteral("calamine-biff5_write.xls"),
         {{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")},
          {QStringLiteral("ИСТИНА"), QStringLiteral("ЛОЖЬ"), QString(), QStringLiteral("sheetjs")},
          {QStringLiteral("foo"), QStringLiteral("bar"), QStringLiteral("19.02.2014"), QStringLiteral("0.3")},
          {QStringLiteral("baz"), QString(), QStringLiteral("qux")}}},
    };
}

QString gridText(const Grid &grid)
{
    QStringList lines;
    for (const QStringList &row : grid)
        lines.append(row.join(u'|'));
    return lines.join(u'\n');
}

TEST(WorkbookCorpusInteropTest, EveryFileIsReadAsLibreOfficeShowsItOrRefused)
{
    if (QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QLocale::setDefault(Russian);
    const QDir corpus(QStringLiteral(TEST_DATA_DIR "/external/workbooks"));
    QStringList files;
    for (const QString &name : corpus.entryList({QStringLiteral("*.xlsx"), QStringLiteral("*.xls"), QStringLiteral("*.ods")},
                                                QDir::Files, QDir::Name))
        files.append(corpus.filePath(name));
    ASSERT_FALSE(files.isEmpty());
    QTemporaryDir work;
    QMap<QString, Grid> expected = libreOfficeGrids(files, work.path());
    const QMap<QString, Grid> stated = statedValues();
    for (const QString &file : files) {
        if (stated.contains(QFileInfo(file).fileName()))
            expected.insert(file, stated.value(QFileInfo(file).fileName()));
    }

    struct Score
    {
        int right = 0;
        int refused = 0;
        int files = 0;
    };
    QMap<QString, Score> scores;
    for (const QString &file : files) {
        const QString name = QFileInfo(file).fileName();
        Score &score = scores[QFileInfo(file).suffix()];
        ++score.files;
        XlsxWorkbook book;
        if (!book.open(file)) {
            EXPECT_TRUE(book.errorString().contains(name)) << name.toStdString() << ": " << book.errorString().toStdString();
            ++score.refused;
            std::printf("refused  %s: %s\n", qPrintable(name), qPrintable(book.errorString()));
            continue;
        }
        if (!expected.contains(file)) {
            ADD_FAILURE() << name.toStdString() << ": accepted, but LibreOffice does not read it";
            continue;
        }
        const Grid ours = engineGrid(book);
        if (ours == expected[file]) {
            ++score.right;
            std::printf("right    %s\n", qPrintable(name));
        } else {
            ADD_FAILURE() << name.toStdString() << ": accepted with cells LibreOffice shows otherwise\nours:\n"
                          << gridText(ours).toStdString() << "\nLibreOffice:\n" << gridText(expected[file]).toStdString();
        }
    }
    for (auto it = scores.cbegin(); it != scores.cend(); ++it)
        std::printf("score .%s: %d read right / %d files (%d refused with a message)\n", qPrintable(it.key()),
                    it->right, it->files, it->refused);
    QLocale::setDefault(QLocale::c());
}

} // namespace
