#include "AtomicFile.h"
#include "AtomicFileFaults.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Fault
{
    bool armed = false;
    AtomicFile::Step step = AtomicFile::Step::Open;
    int error = 0;
    qint64 afterBytes = 0;
};

Fault &fault()
{
    static Fault armed;
    return armed;
}

// Returns the error code to fail with when a fault is armed for this step, else 0.
int takeFault(AtomicFile::Step step)
{
    Fault &f = fault();
    if (!f.armed || f.step != step)
        return 0;
    f.armed = false;
    return f.error;
}

// Where the file system keeps no locks, a temporary file older than this is taken for one left
// by a killed save; a younger one may belong to a save still running in another copy.
constexpr qint64 StaleSeconds = 600;

bool locksUnsupported(int error)
{
    return error == EINVAL || error == ENOLCK || error == EOPNOTSUPP || error == ENOSYS;
}

QString reasonText(int error)
{
    switch (error) {
    case ENOSPC:
        return QStringLiteral("на диске нет места");
    case EDQUOT:
        return QStringLiteral("превышена квота на диске");
    case EFBIG:
        return QStringLiteral("файл больше, чем разрешено записывать");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на запись в эту папку");
    case EROFS:
        return QStringLiteral("диск доступен только для чтения");
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("папка не найдена");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода диска");
    case EISDIR:
        return QStringLiteral("на этом месте находится папка");
    case EMFILE:
    case ENFILE:
        return QStringLiteral("открыто слишком много файлов");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя файла");
    default:
        return QStringLiteral("системная ошибка %1 (%2)").arg(error).arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString directoryOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral(".");
    return slash == 0 ? QStringLiteral("/") : path.left(slash);
}

QString fileNameOf(const QString &path)
{
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

QByteArray randomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray suffix(6, Qt::Uninitialized);
    for (char &c : suffix)
        c = letters[QRandomGenerator::global()->bounded(int(sizeof letters - 1))];
    return suffix;
}

// Removes the temporary files of the same target that killed saves left behind. A save holds
// a lock on its temporary file until the rename, and the kernel drops the lock of a killed
// process, so a file whose lock can be taken has no save behind it any more.
void removeLeftTemporaries(const QByteArray &directory, const QByteArray &prefix)
{
    DIR *dir = opendir(directory.constData());
    if (!dir)
        return;
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    while (const dirent *entry = readdir(dir)) {
        const qsizetype length = qsizetype(std::strlen(entry->d_name));
        if (length != prefix.size() + 6 || std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) != 0)
            continue;
        const int fd = openat(dirfd(dir), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat info;
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
            if (flock(fd, LOCK_EX | LOCK_NB) == 0)
                unlinkat(dirfd(dir), entry->d_name, 0);
            else if (locksUnsupported(errno) && now - info.st_mtime > StaleSeconds)
                unlinkat(dirfd(dir), entry->d_name, 0);
        }
        ::close(fd);
    }
    closedir(dir);
}

} // namespace

namespace AtomicFileFaults {

void failNext(AtomicFile::Step step, int error, qint64 afterBytes)
{
    fault() = Fault{true, step, error, afterBytes};
}

void clear()
{
    fault() = Fault{};
}

} // namespace AtomicFileFaults

AtomicFile::AtomicFile(const QString &path)
    : m_path(path)
    , m_target(path)
{
}

AtomicFile::~AtomicFile()
{
    discard();
}

bool AtomicFile::fail(const QString &reason)
{
    discard();
    m_failed = true;
    m_error = QStringLiteral("Не удалось сохранить файл %1: %2.").arg(m_path, reason);
    return false;
}

bool AtomicFile::failErrno(int error)
{
    return fail(reasonText(error));
}

void AtomicFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_temporary.isEmpty()) {
        ::unlink(m_temporary.constData());
        m_temporary.clear();
    }
    releaseLock();
}

void AtomicFile::releaseLock()
{
    if (m_lockFd >= 0) {
        ::close(m_lockFd);
        m_lockFd = -1;
    }
}

bool AtomicFile::lockTemporary()
{
    // The lock tells the next save of this file that the temporary file is in use. A sweep that
    // took the lock first may have removed the file: then another name is tried.
    if (flock(m_fd, LOCK_EX | LOCK_NB) != 0)
        return locksUnsupported(errno);
    struct stat info;
    if (::fstat(m_fd, &info) != 0 || info.st_nlink == 0)
        return false;
    // A second descriptor of the same open file keeps the lock after the first is closed and
    // checked, until the rename is done.
    m_lockFd = ::fcntl(m_fd, F_DUPFD_CLOEXEC, 0);
    return true;
}

bool AtomicFile::open()
{
    discard();
    m_failed = false;
    m_written = 0;
    m_error.clear();
    const QFileInfo info(m_path);
    m_target = info.isSymLink() ? info.symLinkTarget() : m_path;
    if (QFileInfo(m_target).isDir())
        return failErrno(EISDIR);
    if (const int error = takeFault(Step::Open))
        return failErrno(error);

    const QByteArray directory = QFile::encodeName(directoryOf(m_target));
    const QByteArray namePrefix = QFile::encodeName(QStringLiteral(".") + fileNameOf(m_target) + QLatin1Char('.'));
    removeLeftTemporaries(directory, namePrefix);
    const QByteArray prefix = directory + '/' + namePrefix;
    // O_EXCL with a name of our own rather than mkstemp: the kernel then applies the umask,
    // as it would for any new file of the user's.
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = prefix + randomSuffix();
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST)
                return failErrno(errno);
            continue;
        }
        m_fd = fd;
        m_temporary = candidate;
        if (lockTemporary())
            break;
        ::close(m_fd);
        m_fd = -1;
        m_temporary.clear();
        releaseLock();
    }
    if (m_fd < 0)
        return failErrno(EEXIST);

    struct stat old;
    if (::stat(QFile::encodeName(m_target).constData(), &old) == 0 && S_ISREG(old.st_mode))
        ::fchmod(m_fd, old.st_mode & 07777);
    return true;
}

bool AtomicFile::write(const char *data, qint64 size)
{
    if (m_failed)
        return false;
    if (m_fd < 0)
        return fail(QStringLiteral("файл не открыт для записи"));
    Fault &f = fault();
    if (f.armed && f.step == Step::Write) {
        // Part of the bytes reach the disk, then it is full.
        const qint64 room = std::max<qint64>(0, f.afterBytes - m_written);
        if (room < size) {
            if (room > 0 && !write(data, room))
                return false;
            return failErrno(takeFault(Step::Write));
        }
    }
    while (size > 0) {
        const ssize_t done = ::write(m_fd, data, size_t(std::min<qint64>(size, 1 << 30)));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return failErrno(errno);
        }
        if (done == 0)
            return failErrno(ENOSPC);
        data += done;
        size -= done;
        m_written += done;
    }
    return true;
}

bool AtomicFile::commit()
{
    if (m_failed)
        return false;
    if (m_fd < 0)
        return fail(QStringLiteral("файл не открыт для записи"));
    // Delayed allocation may only find out at fsync that the disk is full.
    int error = takeFault(Step::Sync);
    if (!error && ::fsync(m_fd) != 0)
        error = errno;
    if (error)
        return failErrno(error);

    struct stat written;
    if (::fstat(m_fd, &written) != 0)
        return failErrno(errno);
    if (qint64(written.st_size) != m_written)
        return fail(QStringLiteral("на диск попало %1 байт из %2").arg(qint64(written.st_size)).arg(m_written));

    error = takeFault(Step::Close);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (error)
        return failErrno(error);

    error = takeFault(Step::Rename);
    if (!error && ::rename(m_temporary.constData(), QFile::encodeName(m_target).constData()) != 0)
        error = errno;
    if (error)
        return failErrno(error);
    m_temporary.clear();
    releaseLock();

    // Make the rename itself durable. Some file systems cannot sync a directory; the data are
    // in place all the same.
    const QByteArray directory = QFile::encodeName(directoryOf(m_target));
    const int dirFd = ::open(directory.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        const bool synced = ::fsync(dirFd) == 0 || errno == EINVAL || errno == ENOTSUP;
        const int syncError = errno;
        ::close(dirFd);
        if (!synced) {
            m_failed = true;
            m_error = QStringLiteral("Файл %1 записан, но диск не подтвердил запись: %2.")
                          .arg(m_path, reasonText(syncError));
            return false;
        }
    }
    return true;
}

bool AtomicFile::save(const QString &path, const QByteArray &bytes, QString *error)
{
    AtomicFile file(path);
    const bool ok = file.open() && file.write(bytes) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}
