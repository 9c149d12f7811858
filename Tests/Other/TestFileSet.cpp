// File sets (named binary files by id, listed in name order): the list order, round trips with
// borrowed and copied bytes, replaced ids, other versions, and damaged streams refused whole.
#include "CFileSet.h"
#include "GraphicSetHelpers.h"

#include <climits>

namespace lumo::gfxtest {
namespace {

// Gives the stored bytes of one id as a string. An id the set does not hold gives "<absent>", so
// it can be told from a file of zero bytes, which gives "".
std::string bytesOf(const CFileSet& set, int id)
{
    const unsigned char* bytes = nullptr;
    int count = -1;
    if (!set.getFile(id, bytes, count))
        return "<absent>";
    // The string is built from the count, not up to a terminator, so zero bytes inside a file are
    // kept and compared.
    return std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(count));
}

// Copies fileList in the order it stands and does not sort it, so a comparison with the result
// also checks the order. Characters from 128 up are written as their decimal code in angle
// brackets: U+00E9 becomes "<233>".
std::vector<std::pair<std::string, int>> listOf(const CFileSet& set)
{
    std::vector<std::pair<std::string, int>> items;
    for (int index = 0; index < set.fileList.getCount(); ++index) {
        const CFileSet::CFileListItem& item = set.fileList[index];
        std::string name;
        for (int i = 0; i < item.name.getLength(); ++i)
            name += item.name[i] < 128 ? std::string(1, static_cast<char>(item.name[i])) : "<" + std::to_string(item.name[i]) + ">";
        items.push_back({name, item.id});
    }
    return items;
}

// Appends one file record in stream order: id, name, byte count, then the bytes. The count is
// taken from the bytes, so damaged records with a false count have to be written by hand.
Writer& file(Writer& w, int id, const std::string& name, const std::string& bytes)
{
    return w.i32(id).str(name).i32(static_cast<int>(bytes.size())).raw(Bytes(bytes.begin(), bytes.end()));
}

TEST(FileSet, ListIsInNameOrderByCharacterCode)
{
    CFileSet set;
    EXPECT_EQ(set.getDataSetId(), 0x736C6966);
    set.setFile(7, "b", nullptr, 0);
    set.setFile(3, "c", nullptr, 0);
    set.setFile(5, "a", nullptr, 0);
    // A prefix sorts first; upper case codes come before lower case; a wide name mixes in.
    set.setFile(9, "ab", nullptr, 0);
    set.setFile(10, "B", nullptr, 0);
    set.setFile(11, CString(L"\u00e9"), nullptr, 0);
    set.sort();
    const std::vector<std::pair<std::string, int>> expected = {
        {"B", 10}, {"a", 5}, {"ab", 9}, {"b", 7}, {"c", 3}, {"<233>", 11}};
    EXPECT_EQ(listOf(set), expected);
    set.reset();
    EXPECT_EQ(set.files.getCount(), 0);
    EXPECT_TRUE(set.fileList.isEmpty());
}

TEST(FileSet, RoundTripsInAscendingIdWithBorrowedOrCopiedBytes)
{
    Writer w;
    w.i32(1).i32(3);
    file(w, 9, "nine", "RIFF9");
    file(w, 2, "two", "");
    // The length 3 is needed because a string made from the literal alone would end at its leading
    // zero and be empty.
    file(w, 4, "four", std::string("\0\1\2", 3));
    for (Via via : AllVias) {
        SCOPED_TRACE(nameOf(via));
        CFileSet set;
        ASSERT_EQ(loadVia(set, w.bytes, via), "");
        EXPECT_EQ(bytesOf(set, 9), "RIFF9");
        EXPECT_EQ(bytesOf(set, 2), "");
        EXPECT_EQ(bytesOf(set, 4), std::string("\0\1\2", 3));
        EXPECT_EQ(bytesOf(set, 5), "<absent>");
        const std::vector<std::pair<std::string, int>> expected = {{"four", 4}, {"nine", 9}, {"two", 2}};
        EXPECT_EQ(listOf(set), expected);
        // Three orders differ here: the stream came as 9, 2, 4, the list is by name (four, nine,
        // two), and storing must write the ids as 2, 4, 9.
        Writer ascending;
        ascending.i32(1).i32(3);
        file(ascending, 2, "two", "");
        file(ascending, 4, "four", std::string("\0\1\2", 3));
        file(ascending, 9, "nine", "RIFF9");
        EXPECT_EQ(storeOf(set), ascending.bytes);
    }
}

TEST(FileSet, RepeatedIdReplacesAndOtherVersionsLoadEmpty)
{
    Writer w;
    w.i32(1).i32(2);
    file(w, 3, "first", "aaaa");
    file(w, 3, "second", "bb");
    CFileSet set;
    ASSERT_EQ(loadVia(set, w.bytes, Via::Copying), "");
    EXPECT_EQ(bytesOf(set, 3), "bb");
    EXPECT_EQ(listOf(set), (std::vector<std::pair<std::string, int>>{{"second", 3}}));

    // These streams end after the count, with no file record, so loading succeeds only if the
    // reader stops without asking for the announced file. The file set beforehand must be gone
    // too.
    for (int version : {0, 2, -1}) {
        CFileSet other;
        other.setFile(1, "old", nullptr, 0);
        EXPECT_EQ(loadVia(other, Writer().i32(version).i32(1).bytes, Via::Copying), "");
        EXPECT_EQ(other.files.getCount(), 0);
        EXPECT_TRUE(other.fileList.isEmpty());
    }
}

// An empty error means that loading has to fail but the wording is left open.
struct DamagedCase {
    const char* name;
    Bytes stream;
    std::string error;
};

TEST(FileSet, DamagedStreamsFailAndKeepNothing)
{
    // This record takes 17 bytes: 4 for the id, 6 for the name, 4 for the byte count and 3 for
    // "abc". That is the 17 in the first message.
    Writer good;
    file(good, 1, "ok", "abc");
    const DamagedCase cases[] = {
        {"count beyond the data", Writer().i32(1).i32(1000).raw(good.bytes).bytes,
         "File count 1000 cannot come from the 17 bytes that remain."},
        {"negative count", Writer().i32(1).i32(-1).bytes, "File count -1 is negative."},
        {"byte count beyond the data", Writer().i32(1).i32(2).raw(good.bytes).i32(2).str("x").i32(INT_MAX).raw({1, 2}).bytes,
         "Byte count 2147483647 cannot come from the 2 bytes that remain."},
        {"negative byte count", Writer().i32(1).i32(1).i32(2).str("x").i32(-5).bytes, "File byte count -5 is negative."},
        {"name beyond the data", Writer().i32(1).i32(1).i32(2).i32(100).raw(Bytes(8, 'n')).bytes, ""},
        {"cut in the id", Writer().i32(1).i32(2).raw(good.bytes).raw({1, 2}).bytes, ""},
    };
    for (const DamagedCase& c : cases)
        for (Via via : AllVias) {
            SCOPED_TRACE(std::string(c.name) + " " + nameOf(via));
            CFileSet set;
            const std::string error = loadVia(set, c.stream, via);
            EXPECT_NE(error, "");
            // The exact text is compared only outside Via::Streaming; there any error is enough.
            if (!c.error.empty() && via != Via::Streaming) {
                EXPECT_EQ(error, c.error);
            }
            // The good file before the damage is not kept either.
            EXPECT_EQ(set.files.getCount(), 0);
            EXPECT_TRUE(set.fileList.isEmpty());
        }
}

} // namespace
} // namespace lumo::gfxtest
