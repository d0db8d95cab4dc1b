#include "RecordingCallbacks.h"
#include "platform/shell/ProgramDir.h"
#include "shared/importwindow/ImportFieldRows.h"
#include "shared/importwindow/ImportOptionsPage.h"
#include "shared/prompts/Prompts.h"
#include "support/qtprinters.h"
#include "tagtools/textimport/ImpTXT.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class ImpTXTTest : public testing::Test
{
protected:
    void SetUp() override { ProgramDir::setOverride(m_dir.path()); }
    void TearDown() override { ProgramDir::setOverride(QString()); }

    QString writeData(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    /// A window prepared as showing does it, on the recorder's fields.
    std::unique_ptr<TImpTXT_> open(const QString &path, RecordingCallbacks &recorder, bool tuning = false,
                                   int mode = PRICELLA_TUNE_OPEN)
    {
        auto window = std::make_unique<TImpTXT_>();
        window->setPrompts(&m_prompts);
        window->setUp(path, recorder.record(), tuning, mode);
        window->prepare();
        return window;
    }

    QTemporaryDir m_dir;
    ScriptedPrompts m_prompts;
    const QStringList m_fields = {QStringLiteral("Наименование"), QStringLiteral("Цена")};
};

TEST_F(ImpTXTTest, AFileOpenedTheFirstTimeFillsEveryFieldWithItsFirstColumn)
{
    const QString path = writeData(QStringLiteral("goods.txt"), CodePage::toWindows1251(QStringLiteral("Чай\t100\n\nКофе\t200\n")));
    RecordingCallbacks recorder(m_fields);
    auto window = open(path, recorder);
    ASSERT_EQ(window->fieldRows()->count(), 2);
    EXPECT_EQ(window->fieldRows()->check(2)->text(), QStringLiteral("Цена"));
    EXPECT_EQ(window->fieldRows()->list(2)->count(), 2);
    EXPECT_EQ(window->fieldRows()->list(2)->currentText(), QStringLiteral("Чай"));
    EXPECT_EQ(window->separator(), QStringLiteral("\t"));
    EXPECT_EQ(window->separatorList()->currentText(), QStringLiteral("Символ табуляции"));
    EXPECT_EQ(window->preview()->model()->rowCount(), 3);
    window->applySavedSettings(); // no settings file: defaults, and the window is maximised
    EXPECT_TRUE(window->isMaximized());
    window->load();
    // No saved mode: no clearing; "Все поля пусты" skips the blank line.
    EXPECT_EQ(recorder.calls, (QStringList{QStringLiteral("BeginChange"), QStringLiteral("Set Наименование=Чай"),
                                           QStringLiteral("Set Цена=Чай"), QStringLiteral("NextRow"),
                                           QStringLiteral("Set Наименование=Кофе"), QStringLiteral("Set Цена=Кофе"),
                                           QStringLiteral("NextRow"), QStringLiteral("EndChange")}));
    EXPECT_TRUE(m_prompts.messages.isEmpty());
}

TEST_F(ImpTXTTest, SavedSettingsRefreshSilentlyInTuneModeOne)
{
    const QString path = writeData(QStringLiteral("price.csv.txt"),
                                   QStringLiteral("Наименование;Цена\n\"Чай; 100 пакетиков\";55,50\n;\nКофе;\n").toUtf8());
    {
        RecordingCallbacks recorder(m_fields);
        auto window = open(path, recorder);
        window->separatorList()->setEditText(QStringLiteral(";"));
        window->reread();
        window->fieldRows()->list(2)->setCurrentIndex(1);
        window->preview()->setCurrentIndex(window->preview()->model()->index(1, 0));
        ImportOptionsPage *page = window->optionsPage();
        page->skipPanelCheck()->setChecked(true);
        page->skipButton(SkipCondition::AnyEmpty)->setChecked(true);
        page->modePanelCheck()->setChecked(true);
        page->modeButton(LoadMode::Clear)->setChecked(true);
        page->sourcePanelCheck()->setChecked(true);
        page->sourceNameEdit()->setText(QStringLiteral("Прайс"));
        ASSERT_TRUE(window->saveSettings());
        if (qEnvironmentVariableIsSet("PRICELLA_SHOTS")) {
            const QString shots = qEnvironmentVariable("PRICELLA_SHOTS");
            window->showNormal();
            window->resize(900, 560);
            QTest::qWait(150);
            window->grab().save(shots + QStringLiteral("/text-import.png"));
            window->pages()->setCurrentIndex(1);
            QTest::qWait(150);
            window->grab().save(shots + QStringLiteral("/text-import-options.png"));
        }
    }
    RecordingCallbacks recorder(m_fields);
    TImpTXT_ window;
    window.setPrompts(&m_prompts);
    window.setUp(path, recorder.record(), true, PRICELLA_TUNE_REFRESH);
    window.run();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(recorder.calls, (QStringList{QStringLiteral("BeginChange"), QStringLiteral("ClearTable"),
                                           QStringLiteral("Set Наименование=Чай; 100 пакетиков"),
                                           QStringLiteral("Set Цена=55,50"), QStringLiteral("NextRow"),
                                           QStringLiteral("EndChange")}));
    EXPECT_EQ(window.separatorList()->count(), 2);
    EXPECT_EQ(window.separatorList()->currentText(), QStringLiteral(";"));
    EXPECT_TRUE(window.optionsPage()->sourcePanelCheck()->isChecked());
    EXPECT_EQ(window.optionsPage()->sourceNameEdit()->text(), QStringLiteral("Прайс"));
}

TEST_F(ImpTXTTest, RereadingDiscardsChoicesMadeSinceTheWindowOpened)
{
    const QString path = writeData(QStringLiteral("r.txt"), QByteArray("a\tb\n"));
    {
        RecordingCallbacks recorder(m_fields);
        auto window = open(path, recorder);
        window->fieldRows()->check(1)->setChecked(false);
        ASSERT_TRUE(window->saveSettings());
    }
    RecordingCallbacks recorder(m_fields);
    auto window = open(path, recorder);
    window->applySavedSettings();
    EXPECT_FALSE(window->fieldRows()->check(1)->isChecked());
    window->fieldRows()->check(1)->setChecked(true);
    window->fieldRows()->list(2)->setCurrentIndex(1);
    window->reread();
    EXPECT_FALSE(window->fieldRows()->check(1)->isChecked());
    EXPECT_EQ(window->fieldRows()->list(2)->currentIndex(), 0);
}

TEST_F(ImpTXTTest, ASavedStartRowPastTheEndOfAShorterFileStillLoads)
{
    const QString path = writeData(QStringLiteral("short.txt"), QByteArray("1\n2\n3\n"));
    {
        RecordingCallbacks recorder(m_fields);
        auto window = open(path, recorder);
        window->preview()->setCurrentIndex(window->preview()->model()->index(2, 0));
        ASSERT_TRUE(window->saveSettings());
    }
    writeData(QStringLiteral("short.txt"), QByteArray("9\n"));
    RecordingCallbacks recorder({QStringLiteral("Код")});
    TImpTXT_ window;
    window.setPrompts(&m_prompts);
    window.setUp(path, recorder.record(), true, PRICELLA_TUNE_REFRESH);
    window.run();
    EXPECT_EQ(recorder.calls, (QStringList{QStringLiteral("BeginChange"), QStringLiteral("Set Код=9"),
                                           QStringLiteral("NextRow"), QStringLiteral("EndChange")}));
}

TEST_F(ImpTXTTest, CharactersWindows1251CannotHoldAreReportedOnceAndTheRubleIsWrittenOut)
{
    const QString path = writeData(QStringLiteral("u.txt"), QStringLiteral("Чай 100 ₽ ½\nКофе 200 ½ 中\n").toUtf8());
    RecordingCallbacks recorder({QStringLiteral("Наименование")});
    auto window = open(path, recorder);
    window->load();
    EXPECT_EQ(recorder.calls.at(1), QStringLiteral("Set Наименование=Чай 100 руб. ?"));
    ASSERT_EQ(m_prompts.messages.size(), 1);
    EXPECT_TRUE(m_prompts.messages.first().contains(QStringLiteral("«½», «中»"))) << m_prompts.messages.first().toStdString();
}

TEST_F(ImpTXTTest, ASettingsFileThatCannotBeWrittenStopsTheLoad)
{
    const QString path = writeData(QStringLiteral("w.txt"), QByteArray("a\n"));
    // TXTLOAD is a file, so no settings file can be written under it.
    writeData(QStringLiteral("TXTLOAD"), QByteArray());
    RecordingCallbacks recorder(m_fields);
    auto window = open(path, recorder);
    window->optionsPage()->saveCheck()->setChecked(true);
    window->load();
    EXPECT_TRUE(recorder.calls.isEmpty());
    ASSERT_EQ(m_prompts.messages.size(), 1);
    EXPECT_TRUE(m_prompts.messages.first().contains(QStringLiteral("w.txt")));
}

} // namespace
