#pragma once

#include "platform/files/AtomicFile.h"

#include <QByteArray>
#include <QIODevice>

// The PDF goes to its file as it is made, a megabyte at a time, never held whole; the old file
// stays until the new one is complete.
class PdfFileDevice : public QIODevice
{
public:
    explicit PdfFileDevice(AtomicFile &file) : m_file(file)
    {
        open(QIODevice::WriteOnly);
        m_buffer.reserve(FlushSize + 64 * 1024);
    }
    bool finish()
    {
        flushBuffer();
        return m_file.commit();
    }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override
    {
        m_buffer.append(data, size);
        if (m_buffer.size() >= FlushSize && !flushBuffer())
            return -1;
        return size;
    }

private:
    static constexpr qsizetype FlushSize = 1024 * 1024;
    bool flushBuffer()
    {
        const bool ok = m_file.write(m_buffer);
        m_buffer.resize(0); // the room stays for the next megabyte
        return ok;
    }
    AtomicFile &m_file;
    QByteArray m_buffer;
};
