#pragma once

#include <QString>

/// The desktop's shell: handing documents and addresses to the user's own applications.
/// Every call starts the other program detached and does not wait for it.
namespace Shell {

/// Opens a file in the desktop's default application for its type, through xdg-open (gio
/// where there is none) with the path as a file:// address. False, with *error saying where the
/// file is and that no program opens it, when the desktop names no application for the file's
/// type or the opener fails. An opener still running after a few seconds is taken to have
/// started the application and is left to run.
bool openFile(const QString &path, QString *error = nullptr);
/// Opens a web address or a "mailto:" address in the default browser or mail program.
bool openUrl(const QString &url);
/// Prints a document through the office suite, started without a window and without a shell.
/// Returns false and sets *error when no office suite is installed or it cannot be started.
bool printFile(const QString &path, QString *error = nullptr);
/// The office suite's program, or an empty text when none is installed.
QString officeProgram();

} // namespace Shell
