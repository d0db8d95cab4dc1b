#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

/// One reader under fuzzing: the libFuzzer entry of its target, also replayed by the unit tests
/// over the seed and regression inputs. An entry returns 0; a broken invariant aborts.
struct FuzzTarget
{
    const char *name;
    int (*entry)(const uint8_t *data, size_t size);
};

/// Every target, by the name of its folder under fuzz/corpus and tests/data/fuzz.
std::span<const FuzzTarget> fuzzTargets();

namespace FuzzEntries {
int dataFile(const uint8_t *data, size_t size);
int snapshots(const uint8_t *data, size_t size);
int tunes(const uint8_t *data, size_t size);
int firm(const uint8_t *data, size_t size);
int rtf(const uint8_t *data, size_t size);
int fieldFormat(const uint8_t *data, size_t size);
int formula(const uint8_t *data, size_t size);
int docx(const uint8_t *data, size_t size);
int docxParts(const uint8_t *data, size_t size);
int docxView(const uint8_t *data, size_t size);
int tableText(const uint8_t *data, size_t size);
int clipboard(const uint8_t *data, size_t size);
int workbook(const uint8_t *data, size_t size);
int workbookParts(const uint8_t *data, size_t size);
int dbf(const uint8_t *data, size_t size);
int importSettings(const uint8_t *data, size_t size);
int textImport(const uint8_t *data, size_t size);
int labelSheets(const uint8_t *data, size_t size);
} // namespace FuzzEntries
