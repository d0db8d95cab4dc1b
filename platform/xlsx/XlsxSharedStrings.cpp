#include "platform/xlsx/XlsxSharedStrings.h"

#include "platform/xlsx/XlsxXml.h"

void XlsxSharedStrings::clear()
{
    m_pool.clear();
    m_starts.assign(1, 0);
}

bool XlsxSharedStrings::load(const QByteArray &xml, const QString &partName, QString &error)
{
    clear();
    pugi::xml_document doc;
    if (!XlsxXml::parse(doc, xml, partName, error))
        return false;
    const pugi::xml_node root = doc.document_element();
    if (!XlsxXml::isNamed(root, "sst")) {
        error = QStringLiteral("часть %1 не содержит строк").arg(partName);
        return false;
    }
    for (pugi::xml_node si = root.first_child(); si; si = si.next_sibling()) {
        if (XlsxXml::isNamed(si, "si")) {
            m_pool += XlsxXml::stringItemText(si).toUtf8();
            m_starts.push_back(m_pool.size());
        }
    }
    m_pool.squeeze();
    m_starts.shrink_to_fit();
    return true;
}

QString XlsxSharedStrings::text(int index) const
{
    if (index < 0 || index >= count())
        return QString();
    const qsizetype start = m_starts[size_t(index)];
    return QString::fromUtf8(m_pool.constData() + start, m_starts[size_t(index) + 1] - start);
}
