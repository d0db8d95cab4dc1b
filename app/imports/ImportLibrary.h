#pragma once

#include <QLibrary>
#include <QString>

#include <memory>

/// One of the import libraries, loaded by its full path in the program's own directory for the
/// time of one call (or of one walk over the saved sources) and unloaded when this object goes.
/// Nothing of the library may be used after that: no export address, no string it returned.
///
///     ImportLibrary library(ImportLibrary::TagTools);
///     auto import = library.resolve<ImportTxtExFunction>(PRICELLA_EXPORT_IMPORT_TXT);
///     if (!import) { prompts.inform(library.errorString()); return; }
///     GoodsCallbacks host(table, ...);
///     import(path.constData(), host.record());
class ImportLibrary
{
public:
    static constexpr const char *TagTools = "TagTools.so";
    static constexpr const char *DbLoader = "DbLoader.so";

    /// Loads the library; check isLoaded() or the result of resolve(). The messages end with
    /// what failed for the user ("Импорт не выполнен. ..." unless another text is given).
    explicit ImportLibrary(const char *fileName, const QString &failureHint = {});
    ~ImportLibrary();
    ImportLibrary(const ImportLibrary &) = delete;
    ImportLibrary &operator=(const ImportLibrary &) = delete;

    bool isLoaded() const { return m_loaded; }
    /// The export by its undecorated name; nullptr when the library or the export is missing,
    /// and errorString() then holds the message for the user.
    template <typename Function>
    Function resolve(const char *exportName)
    {
        return reinterpret_cast<Function>(resolveAddress(exportName));
    }
    QString errorString() const { return m_error; }

    /// The directory the libraries are loaded from: the executable's own. Tests point it at the
    /// build's program directory; an empty text restores the default.
    static QString directory();
    static void setDirectory(const QString &dir);

private:
    QFunctionPointer resolveAddress(const char *exportName);

    QString m_fileName;
    QString m_hint;
    std::unique_ptr<QLibrary> m_library;
    bool m_loaded = false;
    QString m_error;
};
