#pragma once

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QThread>

#include <unistd.h>

// A real print queue for tests: CUPS with the cups-pdf printer, which writes what it is sent as
// a PDF. Adding a queue needs root, cupsd, lpadmin and the cups-pdf backend; add() says why not.
class CupsTestQueue
{
public:
    explicit CupsTestQueue(QString name) : m_name(std::move(name)) {}
    ~CupsTestQueue()
    {
        if (m_added)
            run(QStringLiteral("lpadmin"), {QStringLiteral("-x"), m_name});
    }
    CupsTestQueue(const CupsTestQueue &) = delete;
    CupsTestQueue &operator=(const CupsTestQueue &) = delete;

    const QString &name() const { return m_name; }

    /// Starts the scheduler when needed and adds the queue. An empty text when it was added,
    /// else why the test cannot run.
    QString add(const QStringList &tools = {})
    {
        if (geteuid() != 0)
            return QStringLiteral("CUPS queues can be added by root only; skipped");
        for (const QString &tool : QStringList{QStringLiteral("cupsd"), QStringLiteral("lpadmin"), QStringLiteral("lpstat")} + tools)
            if (QStandardPaths::findExecutable(tool, {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin")}).isEmpty())
                return tool + QStringLiteral(" is not installed (cups, printer-driver-cups-pdf, poppler-utils); skipped");
        if (!QFileInfo::exists(QStringLiteral("/usr/lib/cups/backend/cups-pdf")))
            return QStringLiteral("the cups-pdf printer (printer-driver-cups-pdf) is not installed; skipped");
        QString status;
        run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &status);
        if (!status.contains(QLatin1String("is running"))) {
            run(QStringLiteral("/usr/sbin/cupsd"), {});
            for (int i = 0; i < 50 && !status.contains(QLatin1String("is running")); ++i) {
                QThread::msleep(100);
                run(QStringLiteral("lpstat"), {QStringLiteral("-r")}, &status);
            }
            if (!status.contains(QLatin1String("is running")))
                return QStringLiteral("the CUPS scheduler could not be started: ") + status;
        }
        QString added;
        if (run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), m_name, QStringLiteral("-v"), QStringLiteral("cups-pdf:/"),
                                            QStringLiteral("-E"), QStringLiteral("-m"), QStringLiteral("lsb/usr/cups-pdf/CUPS-PDF_noopt.ppd")},
                &added) != 0)
            return QStringLiteral("the PDF queue could not be added: ") + added;
        m_added = true;
        return QString();
    }

    static int run(const QString &program, const QStringList &arguments, QString *output = nullptr)
    {
        QProcess process;
        process.start(program, arguments);
        if (!process.waitForFinished(60000))
            return -1;
        if (output)
            *output = QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError());
        return process.exitCode();
    }

private:
    QString m_name;
    bool m_added = false;
};
