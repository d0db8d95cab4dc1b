#pragma once

#include "platform/docx/view/DocxPageStream.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class DocxPageSpool;
class DocxView;
class QPrinter;

/// Printing of documents through our own painting and Qt Print Support (CUPS): no office suite.
namespace DocxPrinting {

/// The printers the system knows, the default one first; empty when there is none.
QStringList printerNames();

/// Prints every page of the view on printer, each page on paper of its own size.
/// False, with *error in Russian, when the printer cannot be started or a page cannot be sent.
bool print(const DocxView &view, QPrinter &printer, QString *error);

/// The printer of that name, or the default printer when the name is empty, as the device of a
/// page stream (DocxPageStream): pages are printed as the document is made. nullptr, with *error
/// in Russian naming documentName, when there is no such printer or none at all.
std::unique_ptr<DocxPageStream::Device> printerDevice(const QString &printerName, const QString &documentName,
                                                      QString *error);

/// Opens the document and prints it on the printer of that name, or on the default printer when
/// the name is empty. False, with *error in Russian, when there is no such printer, none at all,
/// or the document cannot be read.
bool printFile(const QString &path, const QString &printerName, QString *error);

/// Prints the pages a print run kept of the document saved at documentPath (DocxPageSpool), with
/// nothing read back, on the printer of that name or the default one; progress(piece, pieces)
/// as they go. False, with *error in Russian, when there is no such printer, the printer
/// refused a page, or the kept pages cannot be read; the job is then given up.
bool printPages(const DocxPageSpool &pages, const QString &documentPath, const QString &printerName,
                const std::function<void(int piece, int pieces)> &progress, QString *error);

} // namespace DocxPrinting
