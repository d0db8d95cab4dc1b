#include "app/mainwindow/CrTune.h"
#include "app/mainwindow/Tunes.h"

#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

TEST(CrTuneTest, DefaultsOpenWithWordAndThePauseOff)
{
    TTunes tunes;
    tunes.ResetSettings();
    TCrTune_ dialog;
    dialog.setOptions(TuneDialogOptions::fromTunes(tunes));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Настройки программы"));
    EXPECT_TRUE(dialog.wordButton()->isChecked());
    EXPECT_FALSE(dialog.pauseBox()->isChecked());
    EXPECT_EQ(dialog.pauseField()->value(), 1);
    EXPECT_FALSE(dialog.pauseField()->isEnabled());
    EXPECT_FALSE(dialog.marksBox()->isChecked());
    EXPECT_EQ(dialog.options(), (TuneDialogOptions{0, 0, false}));
}

TEST(CrTuneTest, PauseIsBroughtIntoRangeAndUntickingStoresZero)
{
    TCrTune_ dialog;
    dialog.setOptions({1, 45, true});
    EXPECT_TRUE(dialog.printerButton()->isChecked());
    EXPECT_TRUE(dialog.pauseBox()->isChecked());
    EXPECT_TRUE(dialog.pauseField()->isEnabled());
    EXPECT_EQ(dialog.options(), (TuneDialogOptions{1, 30, true}));
    dialog.pauseBox()->setChecked(false);
    EXPECT_FALSE(dialog.pauseField()->isEnabled());
    EXPECT_EQ(dialog.options().pause, 0);
}

TEST(CrTuneTest, UnknownDestinationKeepsWordChecked)
{
    TCrTune_ dialog;
    dialog.setOptions({5, 0, false});
    EXPECT_TRUE(dialog.wordButton()->isChecked());
    TTunes tunes;
    tunes.ResetSettings();
    dialog.options().storeInto(tunes);
    EXPECT_EQ(tunes.GetInt(TuneKeys::PrintToPrinter), 0);
}
