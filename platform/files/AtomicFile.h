#pragma once

#include <QByteArray>
#include <QString>

/// A file that is replaced whole or not at all. Every save of the system goes through it: the
/// data file, snapshots, settings, the firm name, import settings, documents and workbooks.
///
/// The bytes go to a temporary file beside the target (".NAME.XXXXXX" in the same directory,
/// so the final rename stays on one file system). commit() checks every step: each write,
/// fsync, the size on disk against the bytes written, close; then it renames the temporary file
/// over the target and fsyncs the directory. A failure at any step removes the temporary file
/// and leaves the old target exactly as it was; a kill at any moment leaves the old or the new
/// complete file under the target's name, never a part of one. The temporary file is locked
/// while the save runs; open() removes the target's temporary files that no save holds (those
/// of a killed save).
///
/// Failures are reported as a Russian sentence for the user that names the file and the
/// reason, for example "Не удалось сохранить файл /…/db.cnn: на диске нет места.".
///
///     AtomicFile file(path);
///     if (!file.open() || !file.write(header) || !file.write(body) || !file.commit())
///         prompts.inform(file.errorString());
///
/// or, for bytes already in memory:
///
///     QString error;
///     if (!AtomicFile::save(path, bytes, &error)) ...
///
/// The new file keeps the mode of the file it replaces (a new one gets 0666 less the umask).
/// A target that is a symbolic link is resolved: the file it points to is replaced.
class AtomicFile
{
public:
    explicit AtomicFile(const QString &path);
    /// Removes the temporary file when commit() was not reached or failed.
    ~AtomicFile();
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    /// Creates the temporary file. False when the directory is missing or not writable.
    bool open();
    /// Appends bytes to the temporary file. After the first failure every later call and
    /// commit() fail too, so a chain of writes needs one check at its end.
    bool write(const char *data, qint64 size);
    bool write(const QByteArray &bytes) { return write(bytes.constData(), bytes.size()); }
    /// Syncs, checks the size, and puts the temporary file in the target's place.
    /// False (old file untouched) on any failure, with errorString() saying why.
    bool commit();
    /// Throws the temporary file away; the target stays as it was.
    void discard();

    /// The file that commit() replaces.
    QString path() const { return m_path; }
    QString errorString() const { return m_error; }

    /// open(), write(bytes), commit() in one call. On failure returns false and, when error is
    /// given, stores the message there.
    static bool save(const QString &path, const QByteArray &bytes, QString *error = nullptr);

    /// The steps at which tests can make the next save fail (see AtomicFileFaults.h).
    enum class Step { Open, Write, Sync, Close, Rename };

private:
    bool fail(const QString &reason);
    bool failErrno(int error);
    bool lockTemporary();
    void releaseLock();

    QString m_path;
    QString m_target;
    QByteArray m_temporary;
    int m_fd = -1;
    int m_lockFd = -1;
    qint64 m_written = 0;
    bool m_failed = false;
    QString m_error;
};
