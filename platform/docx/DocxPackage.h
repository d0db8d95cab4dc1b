#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

/// Raw deflate data made ahead of a part it goes into the middle of, fed piece by piece: the
/// bulk of a long part compressed as it is finished, so that it need not be held inflated.
class DeflatedPiece
{
public:
    DeflatedPiece();
    ~DeflatedPiece();
    DeflatedPiece(const DeflatedPiece &) = delete;
    DeflatedPiece &operator=(const DeflatedPiece &) = delete;

    /// False when there was no memory for it; the piece is then unusable.
    bool append(const char *data, size_t size);
    /// Ends the data so far on a byte boundary, so that further deflate data may follow it.
    bool sync();
    bool isEmpty() const { return m_inflated == 0; }
    const QByteArray &data() const { return m_out; }
    qint64 inflatedSize() const { return m_inflated; }
    quint32 crc() const { return m_crc; }

private:
    bool pump(const char *data, size_t size, int flush);

    struct Stream;
    std::unique_ptr<Stream> m_stream;
    QByteArray m_out;
    qint64 m_written = 0;
    qint64 m_inflated = 0;
    quint32 m_crc = 0;
    bool m_ok = true;
};

/// What a writer of this process knew of a part it wrote, by the part's CRC-32 and size, for a
/// reader that opens the part again: the body's own section properties of a main part, so that
/// the first page of a long document need not wait for the end of its body. A reader takes a
/// note for a guess and checks it against the part.
namespace DocxPartNotes {
void remember(quint32 crc, qint64 size, const QByteArray &note);
QByteArray recall(quint32 crc, qint64 size);
} // namespace DocxPartNotes

/// The zip container of an Office Open XML package. Entries that are never replaced are copied
/// into the saved file as they are (compressed data and all); replaced and new entries are
/// deflated afresh.
class DocxPackage
{
public:
    /// Limits that keep a hostile file from exhausting memory.
    static constexpr qint64 MaxFileSize = 256LL * 1024 * 1024;
    static constexpr qint64 MaxInflatedSize = 256LL * 1024 * 1024;
    static constexpr int MaxEntries = 20000;

    DocxPackage();
    /// kindText completes "Файл ... не является ..." in messages ("книгой Excel").
    explicit DocxPackage(const QString &kindText);
    ~DocxPackage();
    DocxPackage(const DocxPackage &) = delete;
    DocxPackage &operator=(const DocxPackage &) = delete;

    /// Reads the archive held in data. displayName names the file in messages.
    /// On failure returns false and sets errorString().
    bool openData(const QByteArray &data, const QString &displayName);

    QStringList entryNames() const;
    bool contains(const QString &name) const;
    /// The uncompressed bytes of an entry; std::nullopt (and errorString()) when it is missing or
    /// cannot be inflated within the limits.
    std::optional<QByteArray> read(const QString &name) const;
    /// The uncompressed bytes of an entry handed to sink piece by piece as they are inflated,
    /// so that a large part is never held whole; false (and errorString()) as read() fails.
    bool readPieces(const QString &name, const std::function<void(const char *data, size_t size)> &sink) const;
    /// An entry read from the start as the caller asks for more, so that what follows need not
    /// be inflated before it is wanted. Reads the package, which must outlive it and stay unchanged.
    class PartReader
    {
    public:
        ~PartReader();
        PartReader(const PartReader &) = delete;
        PartReader &operator=(const PartReader &) = delete;
        /// Appends up to size further bytes to out; false (and errorString()) when the data cannot
        /// be inflated within the limits. Appends nothing at the end.
        bool readMore(QByteArray &out, qsizetype size);
        bool atEnd() const { return m_atEnd; }
        QString errorString() const { return m_error; }

    private:
        friend class DocxPackage;
        PartReader() = default;
        QString failure(const QString &why) const;
        struct File;
        std::unique_ptr<File> m_file;
        QByteArray m_whole; // an entry replaced in memory, handed out from here
        qsizetype m_at = 0;
        qint64 m_declared = 0;
        qint64 m_total = 0;
        bool m_atEnd = false;
        QString m_error;
        QString m_fileName, m_part; // for messages
    };
    /// A reader of the entry, or nullptr (and errorString()) when it is missing or cannot be opened.
    std::unique_ptr<PartReader> openPart(const QString &name) const;
    /// Replaces an entry or adds it at the end.
    void write(const QString &name, const QByteArray &data);
    /// Adds an entry the caller knows to be new, without looking for one of that name.
    void add(const QString &name, const QByteArray &data);
    /// Receives a part's bytes piece by piece.
    using Sink = std::function<void(const char *data, size_t size)>;
    /// Replaces an entry or adds it at the end with what producer hands to the sink. The pieces
    /// are deflated (at a fast level) as they come, so the whole inflated part is never held.
    /// False, with errorString(), when there was no memory for it.
    bool writeStreamed(const QString &name, const std::function<void(const Sink &)> &producer);
    /// The same, with piece's data put in where the producer calls splice (once at most).
    bool writeStreamed(const QString &name, DeflatedPiece &piece,
                       const std::function<void(const Sink &, const std::function<void()> &splice)> &producer);
    void remove(const QString &name);
    /// The CRC-32 and the size of an entry's uncompressed bytes, as its zip entry gives them.
    std::optional<std::pair<quint32, qint64>> checksum(const QString &name) const;

    /// Builds the archive in memory. On failure returns std::nullopt and sets errorString().
    std::optional<QByteArray> serialize() const;

    QString errorString() const;

private:
    struct Archive;
    struct Entry
    {
        QString name;
        qint64 sourceIndex = -1; // index in the opened archive while untouched
        QByteArray data;         // the new content when sourceIndex is -1
        bool deflated = false;   // data is raw deflate of inflatedSize bytes with crc
        qint64 inflatedSize = 0;
        quint32 crc = 0;
    };
    int indexOf(const QString &name) const;
    void appendEntry(const Entry &entry);
    void rebuildIndex();
    std::optional<QByteArray> inflated(const Entry &entry) const;

    std::unique_ptr<Archive> m_archive;
    QList<Entry> m_entries;
    QHash<QString, int> m_index; // case-folded name -> first entry of that name
    QString m_displayName;
    QString m_kindText;
    mutable QString m_error;
};
