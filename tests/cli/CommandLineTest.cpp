/*
 * Checks how command lines are read, at two levels: the CommandLine class inside the test process,
 * then the built pricella-cli as a child process. The in-process tests share the option set made
 * by printLike() and capture the output and error text through parse(), with a fresh CommandLine
 * for each case so that nothing parsed earlier carries over. The process tests take their command
 * from the tables at the end and compare exit code, stdout and stderr. A command gets the process
 * tests by a row in one of those tables.
 */
#include "cli/CommandLine.h"
#include "support/qtprinters.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <cctype>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

// An empty exit means the line was accepted and the command may run; a value is the code to end
// with, which both --help and a mistake produce.
struct Parsed
{
    std::optional<int> exit;
    QString out;
    QString err;
};

Parsed parse(CommandLine &line, const QStringList &args)
{
    Parsed parsed;
    QTextStream out(&parsed.out);
    QTextStream err(&parsed.err);
    parsed.exit = line.parse(args, out, err);
    return parsed;
}

// Covers the kinds of argument the tests need: the folder, an option that must have a value, a
// flag, an option whose value may be left out, and up to two plain words.
std::unique_ptr<CommandLine> printLike()
{
    auto line = std::make_unique<CommandLine>(QStringLiteral("print"), QStringLiteral("напечатать"));
    line->addDir();
    line->addValue(QStringLiteral("rows"), QStringLiteral("ПЕРВАЯ-ПОСЛЕДНЯЯ"), QStringLiteral("строки"));
    line->addFlag(QStringLiteral("yes"), QStringLiteral("не спрашивать"));
    line->addOptionalValue(QStringLiteral("printer"), QStringLiteral("ПРИНТЕР"), QStringLiteral("принтер"));
    line->addWords(0, 2, QStringLiteral("[СЛОВО СЛОВО]"));
    return line;
}

TEST(CommandLineTest, ReadsValuesFlagsOptionalValuesAndWordsAfterTheDashes)
{
    QTemporaryDir dir;
    struct Case
    {
        QStringList args;
        QString rows;
        bool yes;
        // Three states: nullopt when the option is absent, an empty string when it stands without
        // a value, and the text when one follows.
        std::optional<QString> printer;
        QStringList words;
    };
    const QString d = dir.path();
    // The fourth case shows that --printer doesn't swallow a following word that starts with
    // dashes: --dir is still read as an option. In the last one everything after the bare -- is a
    // plain word, so -5 is no unknown option and yes stays false.
    const Case cases[] = {
        {{QStringLiteral("--dir"), d, QStringLiteral("--rows"), QStringLiteral("1-2"), QStringLiteral("--yes")},
         QStringLiteral("1-2"), true, std::nullopt, {}},
        {{QStringLiteral("--dir=") + d, QStringLiteral("--rows=3"), QStringLiteral("--printer")}, QStringLiteral("3"), false,
         QString(), {}},
        {{QStringLiteral("--dir"), d, QStringLiteral("--printer"), QStringLiteral("Кухня"), QStringLiteral("--yes")}, QString(),
         true, QStringLiteral("Кухня"), {}},
        {{QStringLiteral("--printer"), QStringLiteral("--dir"), d}, QString(), false, QString(), {}},
        {{QStringLiteral("--dir"), d, QStringLiteral("--"), QStringLiteral("-5"), QStringLiteral("--yes")}, QString(), false,
         std::nullopt, {QStringLiteral("-5"), QStringLiteral("--yes")}},
    };
    for (const Case &c : cases) {
        const std::unique_ptr<CommandLine> owned = printLike();
        CommandLine &line = *owned;
        const Parsed parsed = parse(line, c.args);
        ASSERT_FALSE(parsed.exit) << c.args.join(u' ').toStdString() << parsed.err.toStdString();
        EXPECT_EQ(line.dir(), d);
        // QString compares null and empty as equal, so a rows left out and an empty one look the
        // same here; for printer isSet() makes the difference.
        EXPECT_EQ(line.value(QStringLiteral("rows")), c.rows);
        EXPECT_EQ(line.isSet(QStringLiteral("yes")), c.yes);
        EXPECT_EQ(line.isSet(QStringLiteral("printer")), c.printer.has_value());
        if (c.printer) {
            EXPECT_EQ(line.value(QStringLiteral("printer")), *c.printer);
        }
        EXPECT_EQ(line.words(), c.words);
    }
}

TEST(CommandLineTest, EachKindOfMistakeHasOneWordingAndExitTwo)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    struct Case
    {
        QStringList args;
        const char *says;
    };
    // Each case holds one mistake. The -5 that was a word after -- is an unknown option without
    // it, and of three words the message names just c, the first past the limit of two set in
    // printLike().
    const Case cases[] = {
        {{}, "Не задана папка программы: укажите --dir ПАПКА."},
        {{QStringLiteral("--dir")}, "Параметру --dir не задано значение."},
        {{QStringLiteral("--dir"), d + QStringLiteral("/нет")}, "не найдена."},
        {{QStringLiteral("--dir"), d, QStringLiteral("--colour"), QStringLiteral("1")}, "Неизвестный параметр: --colour"},
        {{QStringLiteral("--dir"), d, QStringLiteral("-5")}, "Неизвестный параметр: -5"},
        {{QStringLiteral("--dir"), d, QStringLiteral("--yes=1")}, "значение не задаётся"},
        {{QStringLiteral("--dir"), d, QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")},
         "Лишние слова в команде: c"},
    };
    for (const Case &c : cases) {
        const std::unique_ptr<CommandLine> owned = printLike();
        CommandLine &line = *owned;
        const Parsed parsed = parse(line, c.args);
        EXPECT_EQ(parsed.exit, std::optional<int>(CliExit::BadArguments)) << c.says;
        EXPECT_TRUE(parsed.err.contains(QString::fromUtf8(c.says))) << parsed.err.toStdString();
        EXPECT_TRUE(parsed.err.contains(QStringLiteral("Справка: pricella-cli print --help"))) << parsed.err.toStdString();
        EXPECT_TRUE(parsed.out.isEmpty());
    }
}

TEST(CommandLineTest, HelpNamesEveryOptionAndRunsNothing)
{
    const std::unique_ptr<CommandLine> line = printLike();
    // No --dir is given, which the test above refuses, so help has to be answered before the
    // folder is required.
    const Parsed parsed = parse(*line, {QStringLiteral("--help")});
    EXPECT_EQ(parsed.exit, std::optional<int>(CliExit::Done));
    for (const char *text : {"pricella-cli print --dir ПАПКА [--rows ПЕРВАЯ-ПОСЛЕДНЯЯ] [--yes] [--printer [ПРИНТЕР]] [СЛОВО СЛОВО]",
                             "напечатать", "--yes", "не спрашивать"})
        EXPECT_TRUE(parsed.out.contains(QString::fromUtf8(text))) << text << "\n" << parsed.out.toStdString();
    EXPECT_TRUE(parsed.err.isEmpty());
}

// Every command of the built tool, as a script calls it.
struct CommandCase
{
    const char *command; // words before the options, "|" between them
    // Tells the unknown-option test to pass a real folder first, so that a missing folder isn't
    // the mistake reported.
    bool takesDir;
};

void PrintTo(const CommandCase &c, std::ostream *os)
{
    *os << c.command;
}

class CliCommandLineTest : public testing::TestWithParam<CommandCase>
{
protected:
    // Gives the exit code, or -1 after a crash so that it can't match the 0 or 2 the tests expect.
    // The texts stay in m_out and m_err until the next call.
    int run(const QStringList &args)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // Else a GUI application warns about it on stderr.
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(DIST_DIR "/pricella-cli"), args);
        EXPECT_TRUE(process.waitForFinished(60000));
        m_out = QString::fromUtf8(process.readAllStandardOutput());
        m_err = QString::fromUtf8(process.readAllStandardError());
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    }
    QStringList command() const { return QString::fromUtf8(GetParam().command).split(QLatin1Char('|')); }

    QTemporaryDir m_runtime;
    QString m_out;
    QString m_err;
};

TEST_P(CliCommandLineTest, HelpGoesToTheOutputAndExitsZero)
{
    ASSERT_EQ(run(command() + QStringList{QStringLiteral("--help")}), 0) << m_err.toStdString();
    // The title names the command without its options: import|--range|A1:B2 becomes "import
    // --range A1:B2" and is cut to "import". A command without " --range" passes through whole.
    const QString title = QStringLiteral("pricella-cli ") + command().join(QLatin1Char(' ')).section(QStringLiteral(" --range"), 0, 0);
    EXPECT_TRUE(m_out.startsWith(title)) << m_out.toStdString();
    EXPECT_TRUE(m_out.contains(QStringLiteral("--help  "))) << m_out.toStdString();
    EXPECT_TRUE(m_err.isEmpty()) << m_err.toStdString();
}

TEST_P(CliCommandLineTest, AnUnknownOptionIsRefusedInOneWording)
{
    QTemporaryDir dir;
    QStringList args = command();
    if (GetParam().takesDir)
        args << QStringLiteral("--dir") << dir.path();
    EXPECT_EQ(run(args + QStringList{QStringLiteral("--colour"), QStringLiteral("red")}), 2);
    EXPECT_TRUE(m_err.startsWith(QStringLiteral("Неизвестный параметр: --colour\n"))) << m_err.toStdString();
    EXPECT_TRUE(m_err.contains(QStringLiteral("--help"))) << m_err.toStdString();
    EXPECT_TRUE(m_out.isEmpty()) << m_out.toStdString();
}

// The commands that need a program folder.
class CliDirCommandTest : public CliCommandLineTest
{
};

TEST_P(CliDirCommandTest, AMissingDirIsRefusedInOneWording)
{
    // Even with a stray word x, the missing folder has to be the first thing reported.
    EXPECT_EQ(run(command() + QStringList{QStringLiteral("x")}), 2);
    EXPECT_TRUE(m_err.startsWith(QStringLiteral("Не задана папка программы: укажите --dir ПАПКА.\n"))) << m_err.toStdString();
}

// Test names may hold letters, digits and underscores, so import|--range|A1:B2 becomes
// import___range_A1_B2. The cast matters because isalnum() is undefined for a negative char.
std::string caseName(const testing::TestParamInfo<CommandCase> &info)
{
    std::string name;
    for (const char *c = info.param.command; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// Feeds two suites below, so a command listed here must also refuse to run without --dir.
const CommandCase DirCommands[] = {
    {"table|dump", true},     {"table|load", true},   {"print", true},          {"format", true},
    {"pricelist", true},      {"recalc", true},       {"import", true},         {"import|--range|A1:B2", true},
    {"sources", true},        {"template|new", true}, {"template|field", true}, {"template|set", true},
    {"template|show", true},  {"template|barcode", true}, {"template|merge", true}, {"template|split", true},
    {"mark-changed", true}};
const CommandCase OtherCommands[] = {{"formula", false}, {"demo", false}, {"render", false}, {"sheets", false}};

INSTANTIATE_TEST_SUITE_P(WithDir, CliCommandLineTest, testing::ValuesIn(DirCommands), caseName);
INSTANTIATE_TEST_SUITE_P(WithoutDir, CliCommandLineTest, testing::ValuesIn(OtherCommands), caseName);
INSTANTIATE_TEST_SUITE_P(WithDir, CliDirCommandTest, testing::ValuesIn(DirCommands), caseName);

} // namespace
