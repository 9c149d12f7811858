#pragma once
// A table of text cells read from and written as comma- or semicolon-separated text. Rows may
// have different lengths. Loading is lenient: a file gives the rows it holds, whatever their
// shape; only a file that cannot be opened or read fails.
//
// Reading a line: it is trimmed; an empty line and one beginning with "#" add no row. A quote
// toggles quoting (two quotes in a row inside a quoted stretch stand for one quote); unquoted,
// "," and ";" end a cell and "#" starts a comment. Cells are trimmed.
#include "CString.h"
#include "CStructArray.h"

namespace lumo {

class CInputStream;

// The sort key of one row.
class CCSVItem {
public:
    int row;      // the row's index before sorting
    double value; // its cell in the sort column as a number
};

class CCSVTable {
public:
    using CRow = CStructArray<CString, 32>;

    CCSVTable() = default;
    CCSVTable(const CCSVTable&) = delete;
    CCSVTable& operator=(const CCSVTable&) = delete;

    // Appends the rows of the file; true when the whole file was read (the rows read before a
    // failure stay).
    bool loadFromFile(const CString& fileName);
    // The same from any stream.
    bool loadFromStream(CInputStream& stream);
    // Every row's cells joined by ",", each row ended by "\r\n"; cells holding ",", ";", a quote
    // or "#" are quoted, their quotes doubled.
    CString getAsString() const;
    // By the numeric value of the column; a missing cell or one that holds no number counts as
    // 0. Rows of equal value may come in any order.
    void sortBy(int column, bool ascending);

    // Appends a row with no cells and returns its index.
    int addRow();
    // Pads the row with empty cells up to the column; a row outside the table or a negative
    // column changes nothing.
    void addValue(int row, int column, const CString& text);
    int getRowCount() const { return rows.getCount(); }
    // 0 for a row outside the table.
    int getColumnCount(int row) const;
    // The empty string for a cell outside the table.
    CString getValue(int row, int column) const;
    void clear() { rows.clear(); }

    // Splits one line (not trimmed yet) into a row; false for a line that gives no row.
    static bool parseLine(const CString& line, CRow& row);

private:
    CStructArray<CRow, 32> rows;
};

} // namespace lumo
