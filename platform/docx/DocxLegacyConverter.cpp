#include "platform/docx/DocxLegacyConverter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace DocxLegacyConverter {

namespace {
constexpr int ConversionTimeoutMs = 120000;
}

bool isCompoundFile(const QByteArray &data)
{
    static const QByteArray signature = QByteArray::fromHex("D0CF11E0A1B11AE1");
    return data.startsWith(signature);
}

std::optional<QByteArray> convert(const QString &path, QString &error)
{
    const QString fileName = QFileInfo(path).fileName();
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty()) {
        error = QStringLiteral("Файл \"%1\" сохранён в старом формате Word 97-2003. Чтобы открыть его, "
                               "установите LibreOffice (программа soffice не найдена).")
                    .arg(fileName);
        return std::nullopt;
    }
    QTemporaryDir work;
    if (!work.isValid()) {
        error = QStringLiteral("Не удалось создать временный каталог для преобразования файла \"%1\".").arg(fileName);
        return std::nullopt;
    }
    const QString outDir = work.filePath(QStringLiteral("out"));
    const QString profile = work.filePath(QStringLiteral("profile"));
    QDir().mkpath(outDir);
    // The input is copied under a fixed name so that odd characters in the user's file name
    // cannot confuse the converter, and the result's name is known.
    const QString input = work.filePath(QStringLiteral("input.doc"));
    if (!QFile::copy(path, input)) {
        error = QStringLiteral("Не удалось прочитать файл \"%1\".").arg(fileName);
        return std::nullopt;
    }
    QProcess process;
    process.setProgram(soffice);
    process.setArguments({QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                          QStringLiteral("--headless"), QStringLiteral("--norestore"),
                          QStringLiteral("--convert-to"), QStringLiteral("docx"),
                          QStringLiteral("--outdir"), outDir, input});
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    if (!process.waitForStarted(ConversionTimeoutMs)) {
        error = QStringLiteral("Не удалось запустить LibreOffice для преобразования файла \"%1\".").arg(fileName);
        return std::nullopt;
    }
    if (!process.waitForFinished(ConversionTimeoutMs)) {
        process.kill();
        process.waitForFinished(5000);
        error = QStringLiteral("LibreOffice не успел преобразовать файл \"%1\".").arg(fileName);
        return std::nullopt;
    }
    QFile result(QDir(outDir).filePath(QStringLiteral("input.docx")));
    if (process.exitStatus() != QProcess::NormalExit || !result.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("LibreOffice не смог преобразовать файл \"%1\" в формат docx.").arg(fileName);
        return std::nullopt;
    }
    return result.readAll();
}

} // namespace DocxLegacyConverter
