/*
 * Checks, against an installed LibreOffice, that converting a document neither fetches its linked
 * picture nor runs its macro, and that junk behind a compound-file signature is refused.
 * LoopbackServer supplies the port that linkedDocument puts into the picture's address, so a fetch
 * shows as a counted connection, while the macro would show as a marker file. The first test runs
 * soffice directly before it goes through OfficeConverter, because a count of zero means something
 * only where the plain run did connect. The second test does its signature, filter and
 * DocxLegacyConverter checks before the point where it may be skipped.
 */
#include "platform/docx/DocxLegacyConverter.h"
#include "platform/docx/DocxPackage.h"
#include "platform/shell/CompoundFile.h"
#include "platform/shell/OfficeConverter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// A listener on 127.0.0.1 that counts the connections made to it while it runs.
class LoopbackServer
{
public:
    // A failed call leaves m_port at 0 and starts no thread, so a test has to check port() before
    // it builds an address from it. A socket that was opened is still closed by the destructor.
    LoopbackServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port in address is still 0 here, so the system picks a free one at bind, and
        // getsockname writes the choice back into address. Listening comes before the port is
        // given out, so an early client waits in the queue instead of being refused.
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
            || ::listen(m_socket, 8) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr *>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] {
            while (!m_stop) {
                pollfd p{m_socket, POLLIN, 0};
                // The wait lasts at most 100 ms, so the loop soon sees that m_stop is set. A plain
                // blocking accept would keep the destructor's join waiting for a client that may
                // never come.
                if (::poll(&p, 1, 100) > 0) {
                    const int client = ::accept(m_socket, nullptr, nullptr);
                    if (client >= 0) {
                        // The connection is counted once accepted and closed without an answer:
                        // the tests ask whether anyone connected, not what was requested.
                        ++m_connections;
                        ::close(client);
                    }
                }
            }
        });
    }
    // The order matters: the thread polls and accepts on the socket until it leaves its loop, so
    // it is stopped and joined before the descriptor is closed. The thread is not joinable when
    // the constructor gave up early.
    ~LoopbackServer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0)
            ::close(m_socket);
    }
    int port() const { return m_port; }
    int connections() const { return m_connections; }

private:
    int m_socket = -1;
    int m_port = 0;
    std::thread m_thread;
    // This flag and the counter below cross threads in opposite directions: the test's thread sets
    // m_stop and reads the count, the accepting thread reads m_stop and adds to the count. Hence
    // both are atomic.
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
};

// An OpenDocument text with a picture linked from url and, optionally, a Basic macro run when
// the document loads, which would write the file marker.
QByteArray linkedDocument(const QString &url, const QString &marker = QString())
{
    DocxPackage zip;
    // The OpenDocument format puts the mimetype entry first in the package, so it is written
    // before the others.
    zip.write(QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.text");
    // The root element stays open so that the macro's entries can be added; its end tag is
    // appended when the manifest is written.
    QByteArray manifest = R"(<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">)"
                          R"(<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.text"/>)"
                          R"(<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>)";
    QByteArray scripts;
    // Without a marker the document gets no Basic parts and no event listener, just the linked
    // picture.
    if (!marker.isEmpty()) {
        manifest += R"(<manifest:file-entry manifest:full-path="Basic/" manifest:media-type=""/>)"
                    R"(<manifest:file-entry manifest:full-path="Basic/script-lc.xml" manifest:media-type="text/xml"/>)"
                    R"(<manifest:file-entry manifest:full-path="Basic/Standard/" manifest:media-type=""/>)"
                    R"(<manifest:file-entry manifest:full-path="Basic/Standard/script-lb.xml" manifest:media-type="text/xml"/>)"
                    R"(<manifest:file-entry manifest:full-path="Basic/Standard/Module1.xml" manifest:media-type="text/xml"/>)";
        zip.write(QStringLiteral("Basic/script-lc.xml"),
                  R"(<?xml version="1.0" encoding="UTF-8"?><!DOCTYPE library:libraries PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "libraries.dtd">)"
                  R"(<library:libraries xmlns:library="http://openoffice.org/2000/library" xmlns:xlink="http://www.w3.org/1999/xlink">)"
                  R"(<library:library library:name="Standard" xlink:href="Standard/script.xlb/" xlink:type="simple" library:link="false"/></library:libraries>)");
        zip.write(QStringLiteral("Basic/Standard/script-lb.xml"),
                  R"(<?xml version="1.0" encoding="UTF-8"?><!DOCTYPE library:library PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "library.dtd">)"
                  R"(<library:library xmlns:library="http://openoffice.org/2000/library" library:name="Standard" library:readonly="false" library:passwordprotected="false">)"
                  R"(<library:element library:name="Module1"/></library:library>)");
        // The marker's path goes unescaped into a Basic string inside XML, so it must hold no
        // quotation mark, ampersand or angle bracket.
        zip.write(QStringLiteral("Basic/Standard/Module1.xml"),
                  R"(<?xml version="1.0" encoding="UTF-8"?><!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">)"
                  R"(<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">)"
                  "Sub Main\nOpen \"" + marker.toUtf8() + "\" For Output As #1\nPrint #1, \"ran\"\nClose #1\nEnd Sub\n</script:module>");
        // The listener finds the macro by name, so Standard, Module1 and Main here must agree with
        // the library, the module and the Sub written above. The part location=document sends
        // LibreOffice to the macro inside the package.
        scripts = R"(<office:scripts><office:event-listeners><script:event-listener script:language="ooo:script" script:event-name="dom:load" )"
                  R"(xlink:href="vnd.sun.star.script:Standard.Module1.Main?language=Basic&amp;location=document" xlink:type="simple"/>)"
                  R"(</office:event-listeners></office:scripts>)";
    }
    zip.write(QStringLiteral("META-INF/manifest.xml"), manifest + "</manifest:manifest>");
    // The scripts element has to stand before office:body; when it is empty, the body simply
    // follows the root's start tag.
    zip.write(QStringLiteral("content.xml"),
              R"(<?xml version="1.0" encoding="UTF-8"?><office:document-content xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" )"
              R"(xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" )"
              R"(xmlns:xlink="http://www.w3.org/1999/xlink" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" )"
              R"(xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0" office:version="1.2">)"
                  + scripts + R"(<office:body><office:text><text:p>Ценник<draw:frame draw:name="pic" text:anchor-type="as-char" svg:width="2cm" svg:height="2cm">)"
                  + "<draw:image xlink:href=\"" + url.toUtf8() + R"(" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/>)"
                  + "</draw:frame></text:p></office:text></office:body></office:document-content>");
    return *zip.serialize();
}

// ASSERT_TRUE returns from the function it stands in, which is why this one is void. A failure is
// recorded, but the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// An untrusted document links its picture from a web server. Converted as LibreOffice does by
// default, the picture is asked for (the check that the case is real); through the converter,
// no connection is made, and a macro the document runs on loading never runs.
TEST(OfficeConverterInteropTest, AConversionMakesNoConnectionAndRunsNoMacro)
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        GTEST_SKIP() << "LibreOffice is not installed";
    QTemporaryDir dir;
    // The test itself never creates this file, so its existence at the end can come only from the
    // macro.
    const QString marker = dir.filePath(QStringLiteral("macro-ran.txt"));
    {
        // This server lives just for the plain conversion. The converter gets a second one, so the
        // fetch expected here cannot count against it.
        LoopbackServer server;
        ASSERT_GT(server.port(), 0);
        const QString input = dir.filePath(QStringLiteral("plain.odt"));
        writeFile(input, linkedDocument(QStringLiteral("http://127.0.0.1:%1/pic.png").arg(server.port())));
        QProcess plain;
        // A profile in the temporary folder keeps the user's own settings out of the result and
        // the command apart from a LibreOffice already running on the usual profile.
        plain.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                              QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("docx"),
                              QStringLiteral("--outdir"), dir.filePath(QStringLiteral("plain")), input});
        // Waits up to two minutes. The exit code and the output file are not looked at, since the
        // connection count is all this run is for.
        ASSERT_TRUE(plain.waitForFinished(120000));
        if (server.connections() == 0)
            GTEST_SKIP() << "this LibreOffice does not fetch linked pictures while converting";
    }
    LoopbackServer server;
    const QString input = dir.filePath(QStringLiteral("linked.odt"));
    writeFile(input, linkedDocument(QStringLiteral("http://127.0.0.1:%1/pic.png").arg(server.port()), marker));
    QString error;
    const std::optional<QByteArray> converted = OfficeConverter::convert(input, QStringLiteral("docx"),
                                                                         QStringLiteral("документ OpenDocument"), error,
                                                                         QStringLiteral("writer8"));
    ASSERT_TRUE(converted.has_value()) << error.toStdString();
    EXPECT_TRUE(converted->startsWith("PK"));
    // How the converter keeps the network out only words the failure message; the count must be
    // zero either way.
    EXPECT_EQ(server.connections(), 0) << (OfficeConverter::runsWithoutNetwork() ? "in a namespace without network"
                                                                                 : "with links blocked by the profile");
    EXPECT_FALSE(QFile::exists(marker)) << "the document's macro ran";
}

// Random bytes behind the compound-file signature hold no workbook and no Word document: no
// import filter is named for them, and LibreOffice held to one refuses what it cannot read
// instead of taking it as text.
TEST(OfficeConverterInteropTest, BinaryJunkIsNotConvertedAsText)
{
    QFile junk(QStringLiteral(TEST_DATA_DIR "/fuzz/workbook/ole-random-bytes.xls"));
    ASSERT_TRUE(junk.open(QIODevice::ReadOnly));
    const QByteArray bytes = junk.readAll();
    EXPECT_TRUE(CompoundFile::hasSignature(bytes));
    EXPECT_TRUE(CompoundFile::officeFilter(bytes).isEmpty());
    // The counter-check to the junk above: a filter lookup that gave nothing for any input would
    // pass there, but has to name the right filter for real workbooks and, below, for a Word
    // document.
    for (const char *name : {"goods.xls", "pricelist_template.xls"}) {
        QFile file(QStringLiteral(FIXTURES_DIR "/") + QString::fromUtf8(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(CompoundFile::officeFilter(file.readAll()), QStringLiteral("MS Excel 97")) << name;
    }
    QFile word(QStringLiteral(FIXTURES_DIR "/tag_basic.doc"));
    ASSERT_TRUE(word.open(QIODevice::ReadOnly));
    EXPECT_EQ(CompoundFile::officeFilter(word.readAll()), QStringLiteral("MS Word 97"));

    // As a Word document it is refused before LibreOffice is asked.
    QTemporaryDir dir;
    // The copy gives the same bytes a .doc name. The message is expected to quote that bare name,
    // with no folder before it.
    const QString doc = dir.filePath(QStringLiteral("Ценник.doc"));
    ASSERT_TRUE(QFile::copy(junk.fileName(), doc));
    QString wordError;
    EXPECT_FALSE(DocxLegacyConverter::convert(doc, bytes, wordError));
    EXPECT_TRUE(wordError.contains(QStringLiteral("\"Ценник.doc\" не является документом Word"))) << wordError.toStdString();

    if (!OfficeConverter::isAvailable())
        GTEST_SKIP() << "LibreOffice is not installed";
    QString error;
    // The filter is named by hand, because officeFilter() gives none for these bytes and
    // LibreOffice has to be held to one for this check.
    EXPECT_FALSE(OfficeConverter::convert(junk.fileName(), QStringLiteral("xlsx"), QStringLiteral("книга Excel 97-2003"), error,
                                          QStringLiteral("MS Excel 97")));
    EXPECT_TRUE(error.contains(QStringLiteral("ole-random-bytes.xls"))) << error.toStdString();
}

} // namespace
