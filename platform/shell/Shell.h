#pragma once

#include <QString>

/// The desktop's shell: handing documents and addresses to the user's own applications.
/// Every call starts the other program detached and does not wait for it.
namespace Shell {

/// Opens a file in the desktop's default application for its type.
bool openFile(const QString &path);
/// Opens a web address or a "mailto:" address in the default browser or mail program.
bool openUrl(const QString &url);
/// Prints a document through the office suite, started without a window and without a shell.
/// Returns false and sets *error when no office suite is installed or it cannot be started.
bool printFile(const QString &path, QString *error = nullptr);
/// The office suite's program, or an empty text when none is installed.
QString officeProgram();

} // namespace Shell
