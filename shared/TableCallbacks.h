/* The boundary between the main program and its import libraries, TagTools and DbLoader.
 *
 * Plain C, so that either side can be built apart. The main program loads a library by its full
 * path for one call, looks an export up by the name below and calls it; every export returns when
 * the library's window has closed. Every export returns 1 when it ran, 0 when it refused: an export
 * that opens a window refuses when the caller has no QApplication (a host without one gets this
 * failure, never an abort).
 *
 * Strings are zero-terminated Windows-1251 (one byte per character). A string passed in is only
 * borrowed for the duration of the call: the receiver copies what it keeps, and neither side frees
 * memory the other allocated. */
#ifndef PRICELLA_TABLECALLBACKS_H
#define PRICELLA_TABLECALLBACKS_H

#ifdef __cplusplus
extern "C" {
#endif

/* How a library writes into the main program's goods table. The main program fills one record for
 * every import call; the library copies it on entry and uses the copy until the call returns, on
 * the caller's thread. "The current row" is the goods table's selected row. */
typedef struct TableCallbacks {
    /* The name of field column `index` (1-based; column 0 of the table holds the marks), without
     * angle brackets; "" when `index` is past the last field. The string belongs to the main
     * program and stays valid until the next GetFieldName call or the end of the export call,
     * whichever comes first. Never NULL. */
    const char *(*GetFieldName)(int index);
    /* The next row becomes current; on the last row one empty row is appended and becomes current. */
    void (*NextRow)(void);
    /* The current row's cell in the field's column takes a copy of `value`; NULL empties it. The
     * name is at most 255 characters. With several columns of that name the rightmost one is
     * written; with none nothing changes. */
    void (*SetFieldValue)(const char *fieldName, const char *value);
    /* Every data cell is emptied and the table shrinks to one empty data row, which becomes current. */
    void (*ClearTable)(void);
    /* One empty row is appended at the end and becomes current. */
    void (*AppendRow)(void);
    /* Called once before the first change of a load, so the load is undone as one step. May be NULL. */
    void (*BeginChange)(void);
    /* Called once after the last change of a load. May be NULL. */
    void (*EndChange)(void);
} TableCallbacks;

/* Size of each buffer that GetSourceFromTxt and GetSourceFromDB fill: a text of at most 255
 * characters and its terminating zero. The exports never write more than the size they are given. */
#define PRICELLA_SOURCE_BUFFER_SIZE 256

/* Modes of ImportTxtTuneEx and ImportDBTuneEx. */
#define PRICELLA_TUNE_OPEN 0    /* the import window opens maximised with the saved settings */
#define PRICELLA_TUNE_REFRESH 1 /* loads at once with the saved settings, no window is seen */

/* TagTools exports: text-file import (directory TXTLOAD) and Excel-range import. */
typedef int (*ImportTxtExFunction)(const char *dataFile, const TableCallbacks *callbacks);
typedef int (*ImportTxtTuneExFunction)(const char *dataFile, const TableCallbacks *callbacks, int mode);
typedef int (*ImportXlsExFunction)(const char *workbook, const TableCallbacks *callbacks);

/* DbLoader exports: dBASE-table import (directory DBFLOAD). */
typedef int (*ImportDBExFunction)(const char *dataFile, const TableCallbacks *callbacks);
typedef int (*ImportDBTuneExFunction)(const char *dataFile, const TableCallbacks *callbacks, int mode);

/* GetSourceFromTxt and GetSourceFromDB: read the saved source of a settings file, named with or
 * without its directory. Fill `sourceName` and `dataFile` (each `size` bytes, at least 1) with the
 * source name and the data file path, each cut to at most 255 characters and to size - 1 bytes;
 * "???" in both when the file is not a saved source; an empty name comes back as "???". */
typedef int (*GetSourceFunction)(const char *settingsFile, char *sourceName, char *dataFile, int size);

/* TagTools exports: the template designer. `templatePath` is the template directory, "/" and the
 * chosen template's name (the directory and "/" when none is chosen); `fieldList` holds the goods
 * table's field names, each ended by CR LF. Both are borrowed for the call, which returns when the
 * designer window has closed. */
typedef int (*NewEditCenFunction)(const char *templatePath, const char *fieldList);

/* The export names, as the main program looks them up. */
#define PRICELLA_EXPORT_IMPORT_TXT "ImportTxtEx"
#define PRICELLA_EXPORT_IMPORT_TXT_TUNE "ImportTxtTuneEx"
#define PRICELLA_EXPORT_IMPORT_XLS "ImportXlsEx"
#define PRICELLA_EXPORT_SOURCE_TXT "GetSourceFromTxt"
#define PRICELLA_EXPORT_IMPORT_DB "ImportDBEx"
#define PRICELLA_EXPORT_IMPORT_DB_TUNE "ImportDBTuneEx"
#define PRICELLA_EXPORT_SOURCE_DB "GetSourceFromDB"
#define PRICELLA_EXPORT_NEW_EDIT_CEN "NewEditCen"
#define PRICELLA_EXPORT_NEW_EDIT_CEN_EX "NewEditCenEx"

/* Marks a library's exports: visible, undecorated, C linkage. */
#if defined(__GNUC__)
#define PRICELLA_EXPORT __attribute__((visibility("default")))
#else
#define PRICELLA_EXPORT
#endif

#ifdef __cplusplus
}
#endif

#endif
