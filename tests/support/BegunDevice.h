#pragma once

#include "platform/docx/DocxDocument.h"
#include "platform/docx/view/DocxPageStream.h"

#include <future>
#include <memory>

// A page stream's device that tells when its output began, so that a test can stop the stream
// once pages are being painted.
class BegunDevice : public DocxPageStream::Device
{
public:
    explicit BegunDevice(std::unique_ptr<DocxPageStream::Device> inner) : m_inner(std::move(inner)) {}
    std::future<void> begun() { return m_begun.get_future(); }

    QPaintDevice *begin(QSizeF pageSize, QString *error) override
    {
        QPaintDevice *device = m_inner->begin(pageSize, error);
        m_begun.set_value();
        return device;
    }
    bool newPage(QSizeF pageSize) override { return m_inner->newPage(pageSize); }
    double resolution() const override { return m_inner->resolution(); }
    bool finish(bool complete, QString *error) override { return m_inner->finish(complete, error); }
    QString refusedPage(int page) const override { return m_inner->refusedPage(page); }
    void abandon() override { m_inner->abandon(); }

private:
    std::unique_ptr<DocxPageStream::Device> m_inner;
    std::promise<void> m_begun;
};

// A new document of that many parts, each of about 120 KB of text ending in a page break, whose
// finished pages go to sink without the last blocks: a run that stops halfway. A stream gathers
// a quarter megabyte before its lanes start, so three parts or more reach them.
inline bool giveUnfinishedPages(DocxDocument &doc, DocxContentSink &sink, int pages)
{
    doc.createNew();
    doc.setContentSink(&sink);
    for (int page = 1; page <= pages; ++page)
        if (!doc.insertBodyText(QStringLiteral("Страница %1. ").arg(page).repeated(6000), true) || !doc.newPage())
            return false;
    return doc.flushFinishedContent();
}
