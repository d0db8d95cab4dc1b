/*
 * Checks how the import libraries behave in a host that has no QApplication: exports that open a
 * window return 0 and leave the table alone, while reading a saved source still works. One helper
 * loads both libraries and calls their exports, first with no application object and then under a
 * QCoreApplication. The other tests call LibraryExport::run directly for its return values, its
 * handling of exceptions and its deferred deletions.
 */
#include "app/imports/ImportLibrary.h"
#include "platform/codepage/CodePage.h"
#include "platform/shell/ProgramDir.h"
#include "shared/TableCallbacks.h"
#include "shared/libraryexport/LibraryExport.h"
#include "support/qtprinters.h"
#include "tests/shared/importwindow/RecordingCallbacks.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Every import export of both libraries, called as a host without a QApplication calls it: each
// refuses with 0 and the process goes on (a window's constructor would abort it).
void expectEveryImportRefuses()
{
    QTemporaryDir programDir;
    // This override and the library directory are static settings that outlive the function, so
    // both are put back at the end; the temporary directory is gone by then.
    ProgramDir::setOverride(programDir.path());
    ImportLibrary::setDirectory(QStringLiteral(DIST_DIR));
    // Kept in a variable because the exports take a bare pointer into these bytes.
    const QByteArray file = CodePage::toWindows1251(programDir.filePath(QStringLiteral("товары.txt")));
    // Declared outside the two blocks, so the callback table outlives both library objects.
    RecordingCallbacks callbacks({QStringLiteral("Наименование")});
    {
        ImportLibrary tagTools(ImportLibrary::TagTools);
        const auto text = tagTools.resolve<ImportTxtExFunction>(PRICELLA_EXPORT_IMPORT_TXT);
        const auto textTune = tagTools.resolve<ImportTxtTuneExFunction>(PRICELLA_EXPORT_IMPORT_TXT_TUNE);
        const auto range = tagTools.resolve<ImportXlsExFunction>(PRICELLA_EXPORT_IMPORT_XLS);
        const auto design = tagTools.resolve<NewEditCenFunction>(PRICELLA_EXPORT_NEW_EDIT_CEN);
        const auto designEx = tagTools.resolve<NewEditCenFunction>(PRICELLA_EXPORT_NEW_EDIT_CEN_EX);
        // Checked before the calls below, which would otherwise go through a null pointer.
        ASSERT_TRUE(text && textTune && range && design && designEx) << tagTools.errorString().toStdString();
        EXPECT_EQ(text(file.constData(), callbacks.record()), 0);
        EXPECT_EQ(textTune(file.constData(), callbacks.record(), PRICELLA_TUNE_REFRESH), 0);
        EXPECT_EQ(range(file.constData(), callbacks.record()), 0);
        EXPECT_EQ(design(file.constData(), "Цена\r\n"), 0);
        EXPECT_EQ(designEx(file.constData(), "Цена\r\n"), 0);
    }
    {
        ImportLibrary dbLoader(ImportLibrary::DbLoader);
        const auto db = dbLoader.resolve<ImportDBExFunction>(PRICELLA_EXPORT_IMPORT_DB);
        const auto dbTune = dbLoader.resolve<ImportDBTuneExFunction>(PRICELLA_EXPORT_IMPORT_DB_TUNE);
        ASSERT_TRUE(db && dbTune) << dbLoader.errorString().toStdString();
        EXPECT_EQ(db(file.constData(), callbacks.record()), 0);
        EXPECT_EQ(dbTune(file.constData(), callbacks.record(), PRICELLA_TUNE_REFRESH), 0);
        // Reading a saved source opens no window: it runs.
        const auto source = dbLoader.resolve<GetSourceFunction>(PRICELLA_EXPORT_SOURCE_DB);
        ASSERT_TRUE(source);
        char name[PRICELLA_SOURCE_BUFFER_SIZE];
        char path[PRICELLA_SOURCE_BUFFER_SIZE];
        // Nothing was saved under this name. The 1 says that the export ran, not that it found a
        // source; the placeholder in the path says that.
        EXPECT_EQ(source("нет.txt", name, path, PRICELLA_SOURCE_BUFFER_SIZE), 1);
        EXPECT_STREQ(path, "???");
    }
    // No row, value or change callback came. GetFieldName is not recorded, so a call to it would
    // not show here.
    EXPECT_TRUE(callbacks.calls.isEmpty()) << callbacks.calls.join(u' ').toStdString();
    ImportLibrary::setDirectory(QString());
    ProgramDir::setOverride(QString());
}

TEST(LibraryExportTest, WithoutAnyApplicationEveryImportRefuses)
{
    // The case depends on this: Qt has one application object per process, and one left alive
    // elsewhere would turn this into the next test.
    ASSERT_EQ(QCoreApplication::instance(), nullptr);
    expectEveryImportRefuses();
}

TEST(LibraryExportTest, UnderACoreApplicationEveryImportRefuses)
{
    // QCoreApplication keeps a reference to argc and uses argv, so both must outlive it.
    int argc = 1;
    char name[] = "LibraryExportTest";
    char *argv[] = {name, nullptr};
    const auto application = std::make_unique<QCoreApplication>(argc, argv);
    expectEveryImportRefuses();
}

TEST(LibraryExportTest, RunsFileWorkAnywhereAndStopsWhatItThrows)
{
    int calls = 0;
    // No application object exists here, which is enough for Core work but not for Windows work.
    // The counter staying at 1 shows that the refused function was not entered.
    EXPECT_EQ(LibraryExport::run("Work", LibraryExport::Needs::Core, [&] { ++calls; }), 1);
    EXPECT_EQ(LibraryExport::run("Window", LibraryExport::Needs::Windows, [&] { ++calls; }), 0);
    EXPECT_EQ(calls, 1);
    // The exception ends inside run and comes out as 0, the same result as a refusal.
    EXPECT_EQ(LibraryExport::run("Throws", LibraryExport::Needs::Core, [] { throw std::runtime_error("диск"); }), 0);
}

TEST(LibraryExportTest, DeletesDeferredBeforeItReturns)
{
    int argc = 1;
    char name[] = "LibraryExportTest";
    char *argv[] = {name, nullptr};
    QCoreApplication application(argc, argv);
    bool deleted = false;
    EXPECT_EQ(LibraryExport::run("Work", LibraryExport::Needs::Core, [&] {
        auto *object = new QObject;
        QObject::connect(object, &QObject::destroyed, [&] { deleted = true; });
        // A deferred deletion normally waits for an event loop, and none runs here. The flag is
        // set only if run itself carries out the deletion before it returns.
        object->deleteLater();
    }), 1);
    EXPECT_TRUE(deleted);
}

} // namespace
