#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <QTextStream>

#include <optional>
#include <vector>

/// Exit codes of every pricella-cli command.
namespace CliExit {
constexpr int Done = 0;
constexpr int Failed = 1;       // the work was tried and did not succeed
constexpr int BadArguments = 2; // the call itself is wrong; nothing was tried
} // namespace CliExit

/// The arguments of one pricella-cli command, read by QCommandLineParser the same way in every
/// command: long options only ("--name value" or "--name=value"), "--" ends the options, every
/// other word is positional; each kind of mistake has one wording and exit code 2; "--help"
/// prints the command's own help to the output stream.
///
/// A command `int runXCommand(const QStringList &args, QTextStream &out, QTextStream &err)` moves
/// onto it by replacing its own loop over args with:
///
///     CommandLine line(QStringLiteral("x"), QStringLiteral("что делает команда"));
///     line.addDir();                                        // --dir ПАПКА, required and checked
///     line.addValue(QStringLiteral("name"), QStringLiteral("ИМЯ"), QStringLiteral("что это"));
///     line.addWords(1, 1, QStringLiteral("ФАЙЛ"));          // how many positional words
///     if (const std::optional<int> exit = line.parse(args, out, err))
///         return *exit;                                     // --help shown, or a bad call told
///     ... line.dir(), line.value(QStringLiteral("name")), line.words() ...
///
/// and by returning CliExit::BadArguments after line.refuse(err, text) for its own checks.
class CommandLine
{
public:
    /// command: the words after "pricella-cli" ("table load"); summary: one line for --help.
    CommandLine(QString command, QString summary);

    /// "--dir ПАПКА", the program's folder; required unless `required` is false.
    void addDir(bool required = true);
    /// "--name VALUE"; a required one must be given.
    void addValue(const QString &name, const QString &valueName, const QString &description, bool required = false);
    /// "--name" without a value.
    void addFlag(const QString &name, const QString &description);
    /// "--name" or "--name VALUE": the next word is its value unless it starts with "--".
    void addOptionalValue(const QString &name, const QString &valueName, const QString &description);
    /// From `least` to `most` positional words (most < 0: any number), shown as `syntax`.
    void addWords(int least, int most, const QString &syntax);
    /// A line at the end of --help (an example, a note on the values).
    void addNote(const QString &note);

    /// Reads args. Returns std::nullopt when the command should run, otherwise its exit code:
    /// 0 after --help, 2 after telling err what is wrong with the call.
    std::optional<int> parse(const QStringList &args, QTextStream &out, QTextStream &err);

    QString dir() const { return value(QStringLiteral("dir")); }
    bool isSet(const QString &name) const;
    QString value(const QString &name) const;
    QStringList words() const { return m_words; }

    /// The decimal separator of "--separator ,|." (added with addSeparator()), or the locale's.
    void addSeparator();
    QChar separator() const;

    /// Tells err why the call is refused, with the pointer to --help; returns CliExit::BadArguments.
    int refuse(QTextStream &err, const QString &text) const;
    QString help() const;

private:
    struct Option
    {
        QString name;
        QString valueName; // empty for a flag
        QString description;
        bool required = false;
        bool optionalValue = false;
    };

    const Option *find(const QString &name) const;
    QStringList normalized(const QStringList &args) const;
    bool checkParsed(const QStringList &args, QTextStream &err) const;
    QString originalOption(const QStringList &args, const QString &name) const;

    QString m_command;
    QString m_summary;
    std::vector<Option> m_options;
    QStringList m_notes;
    int m_leastWords = 0;
    int m_mostWords = 0;
    QString m_wordsSyntax;
    QCommandLineParser m_parser;
    QStringList m_words;
};

namespace CommandLineText {
/// The one wording of each kind of mistake, for commands that check more than CommandLine does.
QString unknownOption(const QString &option);
QString missingValue(const QString &option);
QString missingOption(const QString &option);
QString missingDir();
QString dirNotFound(const QString &dir);
QString extraWords(const QStringList &words);
QString missingWords(const QString &syntax);
QString badSeparator(const QString &value);
} // namespace CommandLineText
