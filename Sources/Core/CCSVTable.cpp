/*
 * Reads separated text into rows of cells, sorts them by a numeric column and writes them back as
 * text. Both load functions set up a line reader and pass it to loadLines(), which appends a row
 * for each line parseLine() accepts. Rows are held through pointers, which lets sortBy() reorder
 * them without touching their cells.
 */
#include "CCSVTable.h"

#include "CArray.h"
#include "CTextReaderLine.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cmath>

namespace lumo {

namespace {

constexpr int ReadBufferBytes = 0x4000;

// Looks for the characters that parseLine() treats specially outside quotes; the two lists have to
// stay in step.
bool needsQuotes(const CString& cell)
{
    for (int i = 0; i < cell.getLength(); ++i) {
        const int c = cell[i];
        if (c == ',' || c == ';' || c == '"' || c == '#')
            return true;
    }
    return false;
}

bool loadLines(CTextReaderLine& reader, CStructArray<CCSVTable::CRow, 32>& rows)
{
    CString line;
    for (;;) {
        int terminator = 0;
        if (isError(reader.readLine(line, terminator)))
            return false;
        // A fresh row per line is needed because parseLine() appends cells and does not clear what
        // it is given.
        CCSVTable::CRow row;
        if (CCSVTable::parseLine(line, row))
            rows.add(row);
        // Checked after the line is parsed, so a last line without a line break still gives its
        // row.
        if (terminator == 0)
            return true;
    }
}

} // namespace

bool CCSVTable::parseLine(const CString& text, CRow& row)
{
    const CString line = text.trim();
    if (line.isEmpty() || line[0] == '#')
        return false;
    bool quoted = false;
    // A quote closed a quoted stretch at the previous character.
    bool justClosed = false;
    CString cell;
    for (int i = 0; i < line.getLength(); ++i) {
        const int c = line[i];
        // Quotes never reach the cell directly. In "a""b" the second quote closes the stretch and
        // the third reopens it at once, which adds one literal quote and yields a"b.
        if (c == '"') {
            if (quoted) {
                quoted = false;
                justClosed = true;
            } else {
                quoted = true;
                if (justClosed)
                    cell += '"';
                justClosed = false;
            }
            continue;
        }
        justClosed = false;
        if (quoted) {
            cell += c;
            continue;
        }
        // Reached only outside quotes, so a quoted separator stays in its cell.
        if (c == ',' || c == ';') {
            row.add(cell.trim());
            cell.clear();
            continue;
        }
        if (c == '#')
            break;
        cell += c;
    }
    // Stores the cell still being collected: "a," gives two cells, the second empty, and "a,b #
    // note" gives a and b.
    row.add(cell.trim());
    return true;
}

bool CCSVTable::loadFromFile(const CString& fileName)
{
    CTextReaderLine reader;
    reader.setEncoding(CTextReaderLine::EncodingUTF8);
    reader.setBufferSize(ReadBufferBytes);
    if (isError(reader.open(fileName)))
        return false;
    return loadLines(reader, rows);
}

bool CCSVTable::loadFromStream(CInputStream& stream)
{
    CTextReaderLine reader;
    reader.setEncoding(CTextReaderLine::EncodingUTF8);
    reader.setBufferSize(ReadBufferBytes);
    reader.setStream(stream);
    return loadLines(reader, rows);
}

CString CCSVTable::getAsString() const
{
    CString out;
    for (int r = 0; r < rows.getCount(); ++r) {
        const CRow& row = rows[r];
        for (int c = 0; c < row.getCount(); ++c) {
            if (c > 0)
                out += ',';
            const CString& cell = row[c];
            if (needsQuotes(cell)) {
                CString quoted = cell;
                // Doubling comes before the enclosing quotes are added, or those would be doubled
                // too.
                quoted.replace("\"", "\"\"");
                out += '"';
                out += quoted;
                out += '"';
            } else
                out += cell;
        }
        out += "\r\n";
    }
    return out;
}

void CCSVTable::sortBy(int column, bool ascending)
{
    const int count = rows.getCount();
    CArray<CCSVItem, 32> items;
    items.setItemCount(count);
    for (int r = 0; r < count; ++r) {
        const CRow& row = rows[r];
        // Stays 0 for a row too short for the column; with a column outside all rows, every key is
        // equal.
        double value = 0;
        if (column >= 0 && column < row.getCount()) {
            const CString& cell = row[column];
            value = cell.isWideChar() ? CString::stofInner(cell.getWideCharPtr(), nullptr)
                                      : CString::stofInner(reinterpret_cast<const unsigned char*>(cell.getASCIIPtr()),
                                                           nullptr);
            // A value that orders against nothing would break the sort's ordering.
            if (std::isnan(value))
                value = 0;
        }
        items[r].row = r;
        items[r].value = value;
    }
    std::sort(items.begin(), items.end(), [ascending](const CCSVItem& a, const CCSVItem& b) {
        // Descending order negates the comparison instead of inverting its result, so equal values
        // still compare as not less, as std::sort requires.
        const int order = a.value > b.value ? 1 : (a.value < b.value ? -1 : 0);
        return (ascending ? order : -order) < 0;
    });
    // The rows are separate objects: reordering their pointers moves them without copying.
    CArray<CRow*, 32> order;
    // The pointers are gathered in a second array first, since writing them in place would
    // overwrite some not yet read. Sorted indices 2, 0, 1 put the old third row first.
    for (int i = 0; i < count; ++i)
        order.add(rows.getStorage()[items[i].row]);
    for (int i = 0; i < count; ++i)
        rows.getStorage()[i] = order[i];
}

int CCSVTable::addRow()
{
    rows.add();
    return rows.getCount() - 1;
}

void CCSVTable::addValue(int row, int column, const CString& text)
{
    if (row < 0 || row >= rows.getCount() || column < 0)
        return;
    CRow& cells = rows[row];
    // Setting column 3 in a row of one cell adds three cells, making index 3 valid.
    while (cells.getCount() <= column)
        cells.add();
    cells[column] = text;
}

int CCSVTable::getColumnCount(int row) const
{
    return row >= 0 && row < rows.getCount() ? rows[row].getCount() : 0;
}

CString CCSVTable::getValue(int row, int column) const
{
    if (row < 0 || row >= rows.getCount())
        return CString();
    const CRow& cells = rows[row];
    if (column < 0 || column >= cells.getCount())
        return CString();
    return cells[column];
}

} // namespace lumo
