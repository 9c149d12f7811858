// The CSV table: splitting lines into cells, loading files and streams, writing, sorting and
// setting cells.
#include "CCSVTable.h"
#include "CMemoryReader.h"
#include "ErrorCodes.h"
#include "TestSupport.h"

#include <algorithm>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>

// Checks the CSV table through its public calls. Text goes in by parseLine, loadFromStream,
// loadFromFile or addValue, and rowsOf turns the table back into nested vectors of UTF-8 strings,
// so a whole table compares in one assertion. The suites driven by case tables feed one text
// through two routes (a line alone and inside a file, a stream and a file) and expect the same
// rows from both. Single tests cover what a case table cannot hold: a failing stream, text longer
// than the read buffer, and places outside the table.
LUMO_SOURCE_FILE("Tests/Core/TestCSVTable")

namespace lumo {
namespace {

using Cells = std::vector<std::string>;
using Rows = std::vector<Cells>;

using testsupport::utf8Of;

// Passes a bare pointer without a length, so the closing zero of c_str() marks the end. A text
// with a zero byte inside has to go through loadText instead.
CString fromUTF8(const std::string& text)
{
    CString s;
    s.assignUTF8(reinterpret_cast<const unsigned char*>(text.c_str()));
    return s;
}

// Asks for the column count row by row, since rows may differ in length. A row without cells
// becomes an empty entry and is not left out.
Rows rowsOf(const CCSVTable& table)
{
    Rows rows;
    for (int r = 0; r < table.getRowCount(); ++r) {
        Cells cells;
        for (int c = 0; c < table.getColumnCount(r); ++c)
            cells.push_back(utf8Of(table.getValue(r, c)));
        rows.push_back(cells);
    }
    return rows;
}

// Hands over the size explicitly, so a zero byte inside the text reaches the loader. Rows are
// added to whatever the table already holds.
bool loadText(CCSVTable& table, const std::string& text)
{
    CMemoryReader reader(text.data(), static_cast<int>(text.size()));
    return table.loadFromStream(reader);
}

// A file in a temporary folder, removed with the fixture.
class TempFile {
public:
    // Writes the bytes exactly as given and closes the file, so the loader can open it by name.
    // The checks are EXPECT because gtest's ASSERT macros cannot be used in a constructor.
    explicit TempFile(const std::string& content)
    {
        // mkstemp overwrites the six X characters in place, so this has to be a writable array,
        // and the name is copied from it only after the call.
        char pattern[] = "/tmp/csv-test-XXXXXX";
        const int fd = ::mkstemp(pattern);
        EXPECT_GE(fd, 0);
        name = pattern;
        EXPECT_EQ(::write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        ::close(fd);
    }
    ~TempFile() { ::unlink(name.c_str()); }
    // Not copyable: the object owns the file on disk, and the first copy destroyed would delete it
    // for the other.
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    std::string name;
};

// ---- One line ----

struct LineCase {
    const char* name;
    std::string line;
    // False for a line that holds no cells at all. parseLine then returns false and the row stays
    // empty.
    bool givesRow;
    Cells cells;
};

class CSVLine : public testing::TestWithParam<LineCase> {};

TEST_P(CSVLine, SplitsIntoCells)
{
    const LineCase& c = GetParam();
    CCSVTable::CRow row;
    EXPECT_EQ(CCSVTable::parseLine(fromUTF8(c.line), row), c.givesRow) << c.name;
    Cells cells;
    for (int i = 0; i < row.getCount(); ++i)
        cells.push_back(utf8Of(row[i]));
    EXPECT_EQ(cells, c.cells) << c.name;

    // The same line inside a file gives the same row.
    CCSVTable table;
    // A line that gives no row is not an error: the load still succeeds and the table stays empty.
    ASSERT_TRUE(loadText(table, c.line + "\n")) << c.name;
    EXPECT_EQ(rowsOf(table), c.givesRow ? Rows{c.cells} : Rows{}) << c.name;
}

// Quotes switch quoting on and off anywhere in a cell, and inside them separators and # are plain
// text. For a,"b,c";d # comment, more the cells are a, then b,c with its quoted comma kept, then
// d, as the unquoted # ends the line. A doubled quote stands for one quote inside quotes ("x""y"
// gives x"y), but outside it just opens and closes (x""y gives xy). One separator is enough to
// make a row: a lone comma gives two empty cells, while blanks alone give none.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSVLine,
    testing::Values(
        LineCase{"plain commas", "1,2,3", true, {"1", "2", "3"}},
        LineCase{"both separators", "a;b,c", true, {"a", "b", "c"}},
        LineCase{"cells trimmed", " a ,\tb ; c\t", true, {"a", "b", "c"}},
        LineCase{"quoted stretch and a comment", "a,\"b,c\";d # comment, more", true, {"a", "b,c", "d"}},
        LineCase{"doubled quote inside quotes", "\"x\"\"y\",\"z\"", true, {"x\"y", "z"}},
        LineCase{"only a doubled quote", "\"\"\"\"", true, {"\""}},
        LineCase{"doubled quote at the end", "\"a\"\"\"", true, {"a\""}},
        LineCase{"empty quotes", "\"\",x", true, {"", "x"}},
        LineCase{"quotes stand anywhere", "ab\"c;d\"ef", true, {"abc;def"}},
        LineCase{"quotes closed and opened apart", "x\"\"y", true, {"xy"}},
        LineCase{"quoted comment sign", "\"#1\",x", true, {"#1", "x"}},
        LineCase{"blanks inside quotes are trimmed too", "\" a \",b", true, {"a", "b"}},
        LineCase{"a lone comma", ",", true, {"", ""}},
        LineCase{"a lone semicolon", ";", true, {"", ""}},
        LineCase{"empty cells between", "a,,b,", true, {"a", "", "b", ""}},
        LineCase{"unclosed quote keeps the rest", "a,\"b,c;d # e", true, {"a", "b,c;d # e"}},
        LineCase{"comment after a cell", "5#x", true, {"5"}},
        LineCase{"comment mid-line leaves an empty cell", "a,#x", true, {"a", ""}},
        LineCase{"empty line", "", false, {}},
        LineCase{"blanks only", " \t  ", false, {}},
        LineCase{"comment line", "# a,b", false, {}},
        LineCase{"indented comment line", "   # a,b", false, {}},
        LineCase{"UTF-8 cells", "\xC3\xA9,\xE2\x82\xAC", true, {"\xC3\xA9", "\xE2\x82\xAC"}},
        LineCase{"byte-order mark stays in the first cell", "\xEF\xBB\xBF" "a,b", true, {"\xEF\xBB\xBF" "a", "b"}}));

// ---- Whole texts ----

struct TextCase {
    const char* name;
    std::string text;
    Rows rows;
};

class CSVText : public testing::TestWithParam<TextCase> {};

// Loads the same text from memory and from disk into separate tables, because a second load into
// one table would append its rows.
TEST_P(CSVText, LoadsEveryRow)
{
    const TextCase& c = GetParam();
    CCSVTable fromStream;
    EXPECT_TRUE(loadText(fromStream, c.text)) << c.name;
    EXPECT_EQ(rowsOf(fromStream), c.rows) << c.name;

    TempFile file(c.text);
    CCSVTable fromFile;
    EXPECT_TRUE(fromFile.loadFromFile(file.name.c_str())) << c.name;
    EXPECT_EQ(rowsOf(fromFile), c.rows) << c.name;
}

// A CR is dropped wherever it stands, which makes CR LF work and turns 1,2 CR 3,4 into the cells
// 1, 23 and 4. Bytes that form no valid UTF-8 vanish too, so a last line made only of a cut
// character adds no row. The text with a zero byte states its length of 6, as a plain literal
// would end at the zero.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSVText,
    testing::Values(
        TextCase{"empty file", "", {}},
        TextCase{"last line without a line end", "1,2\n3,4", {{"1", "2"}, {"3", "4"}}},
        TextCase{"CR LF line ends", "1,2\r\n3,4\r\n", {{"1", "2"}, {"3", "4"}}},
        TextCase{"a lone CR joins its neighbours", "1,2\r3,4\n", {{"1", "23", "4"}}},
        TextCase{"skipped lines", "# head\n\n  \n1\n#2\n3\n", {{"1"}, {"3"}}},
        TextCase{"rows of different lengths", "a\nb,c,d\n,\n", {{"a"}, {"b", "c", "d"}, {"", ""}}},
        TextCase{"byte-order mark", "\xEF\xBB\xBF" "x,y\n", {{"\xEF\xBB\xBF" "x", "y"}}},
        TextCase{"zero byte is skipped", std::string("a\0b,c\n", 6), {{"ab", "c"}}},
        TextCase{"stray and cut UTF-8 bytes", "\x80" "a,\xFF" "b\n\xE2\x82", {{"a", "b"}}}));

TEST(CSVTable, LoadsAFileWrittenByHand)
{
    CCSVTable table;
    // The joined path is a temporary that lives until the end of this statement, long enough for
    // the call.
    ASSERT_TRUE(table.loadFromFile((std::string(LUMO_TEST_DATA_DIR) + "/text/points.csv").c_str()));
    // The byte-order mark is not stripped, so the first comment line is no comment: its mark
    // makes a row of one cell.
    EXPECT_EQ(rowsOf(table), (Rows{{"\xEF\xBB\xBF"},
                                   {"100", "-3.5", "Low, shelf"},
                                   {"1000", "0", "Mid \"bell\""},
                                   {"2500", "1.25", "High"},
                                   {"10000", "6", "#hash"}}));
}

TEST(CSVTable, LongLinesAndCharactersAcrossTheReadBuffer)
{
    // 3-byte characters after two ASCII bytes: the 16384-byte buffer ends inside a character.
    std::string cell = "xy";
    // The first 5460 of these characters end at byte 2 + 5460 * 3 = 16382, so the next one has two
    // bytes before the buffer's edge and one after it.
    for (int i = 0; i < 9000; ++i)
        cell += "\xE2\x82\xAC";
    const std::string text = cell + "," + cell + "\n1\n";
    CCSVTable table;
    ASSERT_TRUE(loadText(table, text));
    ASSERT_EQ(table.getRowCount(), 2);
    ASSERT_EQ(table.getColumnCount(0), 2);
    const CString first = table.getValue(0, 0);
    // Counts characters, not bytes: 2 + 9000. A character lost or doubled at a buffer edge would
    // change it.
    EXPECT_EQ(first.getLength(), 9002);
    EXPECT_EQ(first[5461], 0x20AC);
    EXPECT_EQ(first[9001], 0x20AC);
    EXPECT_EQ(utf8Of(table.getValue(0, 1)), cell);
    EXPECT_EQ(utf8Of(table.getValue(1, 0)), "1");
}

TEST(CSVTable, RowsAreAppendedToThoseHeld)
{
    CCSVTable table;
    table.addValue(table.addRow(), 0, "first");
    ASSERT_TRUE(loadText(table, "a,b\n"));
    ASSERT_TRUE(loadText(table, "c\n"));
    EXPECT_EQ(rowsOf(table), (Rows{{"first"}, {"a", "b"}, {"c"}}));
}

TEST(CSVTable, AMissingFileFails)
{
    CCSVTable table;
    EXPECT_FALSE(table.loadFromFile("/tmp/csv-test-missing-folder/none.csv"));
    EXPECT_EQ(table.getRowCount(), 0);
}

// A stream that fails once its first count bytes are delivered.
class FailingStream : public CInputStream {
public:
    // The count must not exceed the size of the text, since readStreamed copies up to that many
    // bytes without looking at the size.
    FailingStream(const std::string& text, int count) : text(text), count(count) {}
    // Fails at once, so the rows the test expects can only have come through readStreamed.
    long read(void*, int) override { return LUMO_ERROR(0, getFullName(), "broken"); }
    // On entry n is the room in data, on return the number of bytes delivered. It is cut to what
    // is left before the failure point, and the call after that point reports the error.
    long readStreamed(void* data, int& n) override
    {
        if (position >= count)
            return LUMO_ERROR(0, getFullName(), "broken");
        n = std::min(n, count - position);
        std::copy(text.data() + position, text.data() + position + n, static_cast<char*>(data));
        position += n;
        return 0;
    }

private:
    std::string text;
    int count;
    int position = 0;
};

TEST(CSVTable, AReadErrorFailsAndKeepsTheRowsReadBeforeIt)
{
    FailingStream stream("1\n2,x\n3\npartial,row", 8);
    CCSVTable table;
    EXPECT_FALSE(table.loadFromStream(stream));
    EXPECT_EQ(rowsOf(table), (Rows{{"1"}, {"2", "x"}, {"3"}}));
}

// ---- Writing ----

TEST(CSVTable, WritesQuotedCellsAndReadsThemBack)
{
    CCSVTable table;
    for (const Cells& row : Rows{{"1", "a;b"}, {"2", "say \"hi\""}, {"3", "#4", "x,y", "plain"}, {}, {"\xE2\x82\xAC"}}) {
        // The row is added before its cells, so the entry without cells gets a row as well.
        const int r = table.addRow();
        for (size_t c = 0; c < row.size(); ++c)
            table.addValue(r, static_cast<int>(c), fromUTF8(row[c]));
    }
    const std::string text = utf8Of(table.getAsString());
    // A cell is quoted only if it holds a separator, a quote or #, and quotes inside it are
    // doubled. Each row ends in CR LF, the last one included.
    EXPECT_EQ(text, "1,\"a;b\"\r\n"
                    "2,\"say \"\"hi\"\"\"\r\n"
                    "3,\"#4\",\"x,y\",plain\r\n"
                    "\r\n"
                    "\xE2\x82\xAC\r\n");

    CCSVTable again;
    ASSERT_TRUE(loadText(again, text));
    // The row without cells is an empty line, which adds no row when read.
    EXPECT_EQ(rowsOf(again), (Rows{{"1", "a;b"}, {"2", "say \"hi\""}, {"3", "#4", "x,y", "plain"}, {"\xE2\x82\xAC"}}));

    CCSVTable empty;
    EXPECT_TRUE(empty.getAsString().isEmpty());
}

// ---- Sorting ----

struct SortCase {
    const char* name;
    Rows rows;
    int column;
    bool ascending;
    // The sorted rows, in groups whose members may come in any order.
    std::vector<Rows> groups;
};

class CSVSort : public testing::TestWithParam<SortCase> {};

// Rows with equal numbers may come out in any order, so each group is compared with its rows
// sorted on both sides. A new case must put each of its rows in exactly one group: a row left out
// goes unchecked, and one too many runs past the end.
TEST_P(CSVSort, OrdersRowsByTheColumnsNumbers)
{
    const SortCase& c = GetParam();
    CCSVTable table;
    for (const Cells& row : c.rows) {
        const int r = table.addRow();
        for (size_t i = 0; i < row.size(); ++i)
            table.addValue(r, static_cast<int>(i), fromUTF8(row[i]));
    }
    table.sortBy(c.column, c.ascending);
    const Rows sorted = rowsOf(table);
    // Stops here on a wrong size, because the loop below builds iterators from the group sizes.
    ASSERT_EQ(sorted.size(), c.rows.size()) << c.name;
    size_t at = 0;
    for (const Rows& group : c.groups) {
        Rows got(sorted.begin() + static_cast<long>(at), sorted.begin() + static_cast<long>(at + group.size()));
        std::sort(got.begin(), got.end());
        Rows want = group;
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want) << c.name << " at row " << at;
        at += group.size();
    }
}

// Worked out, this is almost exactly 1, but its 400 digits exceed the largest double (about
// 1.8e308) before the exponent is applied. The sort is expected to count it as 0, next to x and
// not next to 1.
const std::string HugeNumber = std::string(400, '9') + "e-400";

// In the second-column case, b has no such cell and counts as 0, so it comes before 1 and 3. 1e1
// shares a group with 10 because the two are equal as numbers. For the negative column both rows
// are in one group, so the case asks only that no row is lost.
INSTANTIATE_TEST_SUITE_P(
    Cases, CSVSort,
    testing::Values(
        SortCase{"non-numbers and missing cells count as 0", {{"10"}, {"2"}, {"x"}, {}}, 0, true,
                 {{{"x"}, {}}, {{"2"}}, {{"10"}}}},
        SortCase{"descending", {{"10"}, {"2"}, {"x"}, {}}, 0, false, {{{"10"}}, {{"2"}}, {{"x"}, {}}}},
        SortCase{"numbers, not texts", {{"9", "a"}, {"10", "b"}, {"-1.5", "c"}, {"1e1", "d"}, {"2,5", "e"}}, 0, true,
                 {{{"-1.5", "c"}}, {{"2,5", "e"}}, {{"9", "a"}}, {{"10", "b"}, {"1e1", "d"}}}},
        SortCase{"second column", {{"a", "3"}, {"b"}, {"c", "1"}}, 1, true, {{{"b"}}, {{"c", "1"}}, {{"a", "3"}}}},
        SortCase{"a leading number counts", {{"3x"}, {"4"}, {"2"}}, 0, true, {{{"2"}}, {{"3x"}}, {{"4"}}}},
        SortCase{"a number too large for its exponent counts as 0", {{"1"}, {HugeNumber}, {"-1"}, {"x"}}, 0, true,
                 {{{"-1"}}, {{HugeNumber}, {"x"}}, {{"1"}}}},
        SortCase{"negative column", {{"2"}, {"1"}}, -1, true, {{{"2"}, {"1"}}}},
        SortCase{"empty table", {}, 0, true, {}}));

TEST(CSVTable, SortingKeepsEveryRowsCells)
{
    CCSVTable table;
    for (int i = 0; i < 200; ++i) {
        const int r = table.addRow();
        // 37 and 200 have no common factor, so the 200 keys are the numbers 0 to 199, each once,
        // in mixed order: i = 6 gives 222 % 200 = 22.
        table.addValue(r, 0, CString::itos<int>((i * 37) % 200));
        table.addValue(r, 1, CString::itos<int>(i));
    }
    table.sortBy(0, false);
    for (int r = 0; r < 200; ++r) {
        EXPECT_EQ(table.getValue(r, 0).stoi(), 199 - r);
        // Column 1 holds the i from which the key was made. Working the key out again shows that
        // both cells moved together.
        EXPECT_EQ((table.getValue(r, 1).stoi() * 37) % 200, 199 - r);
    }
}

// ---- Cells ----

TEST(CSVTable, AddValuePadsTheRowAndIgnoresPlacesOutsideTheTable)
{
    CCSVTable table;
    const int r = table.addRow();
    EXPECT_EQ(r, 0);
    table.addValue(0, 0, "a");
    // Column 3 of a row with one cell: columns 1 and 2 are filled with empty cells first.
    table.addValue(0, 3, "d");
    EXPECT_EQ(rowsOf(table), (Rows{{"a", "", "", "d"}}));
    table.addValue(0, 1, "b");
    EXPECT_EQ(rowsOf(table), (Rows{{"a", "b", "", "d"}}));

    // Row 1 does not exist yet, and addValue does not create it. The addRow below still returns 1,
    // which shows that these calls left no row behind.
    table.addValue(1, 0, "no row");
    table.addValue(-1, 0, "no row");
    table.addValue(0, -1, "no column");
    EXPECT_EQ(rowsOf(table), (Rows{{"a", "b", "", "d"}}));
    EXPECT_EQ(table.addRow(), 1);
    EXPECT_EQ(table.getColumnCount(1), 0);

    // One past the last cell, a negative column, a row without cells, one past the last row and a
    // negative row: each reads as empty text.
    for (const auto& [row, column] : std::vector<std::pair<int, int>>{{0, 4}, {0, -1}, {1, 0}, {2, 0}, {-1, 0}})
        EXPECT_TRUE(table.getValue(row, column).isEmpty()) << row << "," << column;
    EXPECT_EQ(utf8Of(table.getValue(0, 3)), "d");
}

} // namespace
} // namespace lumo
