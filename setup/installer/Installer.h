#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class Prompts;

/// The folders the desktop looks in: menu entries, the desktop itself and the user's fonts.
struct ShellFolders
{
    QString applications;
    QString desktop;
    QString fonts;
    /// Where the menu folder's .directory and .menu files go (XDG data and config homes).
    QString desktopDirectories;
    QString menusMerged;

    /// Read from the XDG variables and user-dirs.dirs of the current user.
    static ShellFolders fromEnvironment();
    bool operator==(const ShellFolders &) const = default;
};

/// Installs a distribution folder: copies its tree, keeps the goods table and the templates the
/// user already has unless told otherwise, installs the fonts and writes the menu and desktop
/// entries. Every file that could not be copied is listed in failed().
class Installer
{
public:
    static constexpr const char *MakerFolder = "PricellaSoft";
    static constexpr const char *ProgramFolder = "Pricella";
    static constexpr const char *ProgramFile = "pricella";
    static constexpr const char *GuideFile = "help/hguide.htm";

    Installer(const ShellFolders &folders, Prompts &prompts);

    /// The directory offered first: /opt when it may be written, else the user's data home.
    static QString defaultTarget();
    /// A name like ".NAME.XXXXXX": the temporary file of a save that was killed, never copied.
    static bool isLeftTemporary(const QString &name);
    /// chosen + "/PricellaSoft/Pricella".
    static QString programDirectory(const QString &chosen);

    /// The check box "overwrite": only then are the existing goods table and templates asked about.
    void setOverwrite(bool overwrite) { m_overwrite = overwrite; }
    /// Called with "Копирую: <file>" before each file.
    void setProgress(std::function<void(const QString &)> progress) { m_progress = std::move(progress); }

    /// Copies source into programDirectory(chosen), registers fonts and writes the entries (not
    /// when the program itself could not be copied). False when anything failed, or chosen is
    /// empty; errorString() and failed() say what.
    bool install(const QString &source, const QString &chosen);
    /// Copies one directory tree by the rules above; false when any file failed.
    bool copyTree(const QString &source, const QString &target);
    /// Writes the menu folder, the program's and the guide's entries and the desktop entry.
    bool writeEntries(const QString &programDir);

    QString errorString() const { return m_error; }
    QStringList copied() const { return m_copied; }
    QStringList kept() const { return m_kept; }
    QStringList failed() const { return m_failed; }
    QStringList warnings() const { return m_warnings; }
    QString groupFolder() const;
    /// The error when only copies failed; failed() lists them.
    static QString failedCountText(qsizetype count);

private:
    void copyFile(const QString &sourceFile, const QString &targetDir, const QString &name);
    void copyFont(const QString &sourceFile, const QString &name);
    bool replaceFile(const QString &sourceFile, const QString &targetFile);
    bool registerFonts();
    bool writeEntry(const QString &path, const QString &contents, bool executable);

    ShellFolders m_folders;
    Prompts &m_prompts;
    bool m_overwrite = false;
    std::function<void(const QString &)> m_progress;
    QString m_skipDir;
    int m_fonts = 0;
    QString m_error;
    QStringList m_copied;
    QStringList m_kept;
    QStringList m_failed;
    QStringList m_warnings;
};

/// An Exec= argument quoted as freedesktop desktop entries require.
QString desktopExecArgument(const QString &argument);
