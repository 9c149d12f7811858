// Feeds arbitrary bytes to the CSV loader and to the line reader's four decoders. Loading never
// fails on data in memory; what it loads must survive writing and loading again: once codes
// that UTF-8 cannot carry are gone, a second round trip gives the same rows, except that a row
// of one empty cell is written as an empty line, which adds no row.
#include "CCSVTable.h"
#include "CMemoryReader.h"
#include "CTextReaderLine.h"
#include "ErrorCodes.h"

#include <cstddef>
#include <cstdint>

using namespace lumo;

namespace {

// Loads the table's written text into another table.
void reload(CCSVTable& table, const CCSVTable& from)
{
    CBuffer<unsigned char, 48, CLumoMemAllocator> bytes;
    from.getAsString().convertToUTF8(bytes);
    // The blob counts its terminating zero, which is no part of the text.
    CMemoryReader reader(bytes.getPtr(), bytes.getCapacity() - 1);
    if (!table.loadFromStream(reader))
        __builtin_trap();
}

bool isLoneEmptyCell(const CCSVTable& table, int row)
{
    return table.getColumnCount(row) == 1 && table.getValue(row, 0).isEmpty();
}

void checkLineReader(const std::uint8_t* data, int size)
{
    for (int encoding = 0; encoding < 4; ++encoding) {
        CMemoryReader stream(data, size);
        CTextReaderLine reader;
        reader.setEncoding(encoding);
        reader.setBufferSize(16);
        reader.setStream(stream);
        // Every line but the last ends with a line feed, so there are at most size + 1 lines.
        for (int lines = 0;; ++lines) {
            if (lines > size)
                __builtin_trap();
            CString line;
            int terminator = -1;
            if (isError(reader.readLine(line, terminator)))
                __builtin_trap();
            if (terminator == 0)
                break;
            if (terminator != 10)
                __builtin_trap();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > 1 << 20)
        return 0;
    checkLineReader(data, static_cast<int>(size));

    CCSVTable first;
    CMemoryReader reader(data, static_cast<int>(size));
    if (!first.loadFromStream(reader))
        __builtin_trap();
    for (int r = 0; r < first.getRowCount(); ++r)
        if (first.getColumnCount(r) < 1)
            __builtin_trap();

    CCSVTable second, third;
    reload(second, first);
    reload(third, second);
    int t = 0;
    for (int r = 0; r < second.getRowCount(); ++r) {
        if (isLoneEmptyCell(second, r))
            continue;
        if (t >= third.getRowCount() || second.getColumnCount(r) != third.getColumnCount(t))
            __builtin_trap();
        for (int c = 0; c < second.getColumnCount(r); ++c)
            if (second.getValue(r, c) != third.getValue(t, c))
                __builtin_trap();
        ++t;
    }
    if (t != third.getRowCount())
        __builtin_trap();

    first.sortBy(0, true);
    first.sortBy(1, false);
    first.addValue(0, 2, "x");
    return 0;
}
