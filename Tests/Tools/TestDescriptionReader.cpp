/*
 * Checks that readDescription rebuilds a record tree from compiled bytes and refuses damaged ones
 * with a telling message. Several tests compile one small fixture, then cut, patch or extend its
 * bytes and pass them to readError, which hands back the message. Others write the text pool and
 * nodes by hand with put16, put32 and putText, to reach layouts, depths and sizes the fixture
 * lacks. Patch positions are derived from NodesAt, so a change to FixtureXml has to be carried
 * into TextCount, NodesAt and the indices used in the damage tables.
 */
#include "DescriptionReader.h"
#include "DescriptionWriter.h"
#include "XmlcTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lumo::xmlc;
using namespace xmlc_test;

namespace {

// Texts: 0 "", 1 "a", 2 "1", 3 "obj", 4 "content", 5 "value", 6 "hi", 7 "template", 8 "t".
// Block: 36 bytes of offsets, then "" "1" "a" "content" "hi" "obj" "t" "template" "value".
constexpr std::string_view FixtureXml =
    R"(<d a="1"><obj>hi</obj><template name="t"><obj a="1"/></template><obj/></d>)";
constexpr std::size_t TextCount = 9;
// Count and block size take 8 bytes, the offsets 36 and the texts 37, each with its terminating
// zero, so the nodes start at byte 81.
constexpr std::size_t NodesAt = 8 + 4 * TextCount + (1 + 2 + 2 + 8 + 3 + 4 + 2 + 9 + 6);

// Returns the reader's message, or "" when the bytes are accepted. A refusal must also leave the
// caller's record as it was, which the marker tag shows.
std::string readError(const Bytes& bytes)
{
    Record root;
    root.tag = "untouched";
    std::string error;
    if (readDescription(bytes.data(), bytes.size(), root, error))
        return "";
    EXPECT_EQ(root.tag, "untouched");
    EXPECT_FALSE(error.empty());
    return error;
}

// Overwrites four bytes in place, in the byte order put32 writes. The caller keeps at + 4 within
// b, since nothing here checks it.
void set32(Bytes& b, std::size_t at, std::int32_t v)
{
    Bytes four;
    put32(four, v);
    std::copy(four.begin(), four.end(), b.begin() + std::ptrdiff_t(at));
}

} // namespace

TEST(DescriptionReader, ReadsTheFixtureWithItsFigures)
{
    const Bytes bytes = compile(FixtureXml);
    ASSERT_EQ(bytes[0], TextCount);
    ASSERT_EQ(NodesAt, 81u);
    Record root;
    std::string error;
    DescriptionStats stats;
    ASSERT_TRUE(readDescription(bytes.data(), bytes.size(), root, error, &stats)) << error;
    EXPECT_EQ(root, parse(FixtureXml));
    EXPECT_EQ(stats.bytes, bytes.size());
    EXPECT_EQ(stats.texts, TextCount);
    EXPECT_EQ(stats.blockBytes, NodesAt - 8);
    EXPECT_EQ(stats.elementNodes, 5u); // root, obj, its content, the body, the last obj
    EXPECT_EQ(stats.templateRecords, 1u);
    EXPECT_EQ(stats.mostAttributes, 1u);
    // The root has the most children: obj, the template record and the last obj.
    EXPECT_EQ(stats.mostChildren, 3u);
}

TEST(DescriptionReader, EveryTruncationIsRefused)
{
    const Bytes bytes = compile(FixtureXml);
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        // A copy of exactly the prefix, so that the sanitizer sees any read past it.
        const Bytes prefix(bytes.begin(), bytes.begin() + std::ptrdiff_t(size));
        const std::string error = readError(prefix);
        // rfind from position 0 can match only at the start, so this tests for a prefix.
        EXPECT_EQ(error.rfind("damaged description: ", 0), 0u) << "size " << size << ": " << error;
    }
}

TEST(DescriptionReader, DamagedPoolsAreRefused)
{
    struct Case {
        const char* what;
        void (*damage)(Bytes&);
        const char* message;
    };
    // Each case breaks one field of a pool whose block is 73 bytes. An offset of 73 is the first
    // one outside it, and byte 80 is the zero that ends "value", the last text, so overwriting it
    // leaves that text open up to the block's end.
    const Case cases[] = {
        {"negative count", [](Bytes& b) { set32(b, 0, -1); }, "negative string count -1"},
        {"negative block size", [](Bytes& b) { set32(b, 4, -8); }, "negative block size -8"},
        {"block past the data", [](Bytes& b) { set32(b, 4, std::int32_t(b.size())); }, "runs past the"},
        {"table larger than block", [](Bytes& b) { set32(b, 0, 10000); }, "offset table of 10000 texts needs 40000 bytes"},
        {"offset past the block", [](Bytes& b) { set32(b, 8 + 4 * 3, std::int32_t(NodesAt - 8)); },
         "text 3 starts at offset"},
        {"negative offset", [](Bytes& b) { set32(b, 8 + 4 * 2, -1); }, "text 2 starts at offset -1, outside the block"},
        {"missing terminator", [](Bytes& b) { b[NodesAt - 1] = 'X'; }, "has no terminating zero inside the block"},
    };
    for (const Case& c : cases) {
        // Compiled afresh for each case, so that damage doesn't add up.
        Bytes bytes = compile(FixtureXml);
        c.damage(bytes);
        const std::string error = readError(bytes);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST(DescriptionReader, DamagedNodesAreRefused)
{
    // Node layout from NodesAt: root tag, root name, kind, attribute count, a="1", child count,
    // obj record (tag, name, kind, counts, content child), template record.
    const std::size_t rootKind = NodesAt + 4;
    const std::size_t rootAttributeCount = rootKind + 1;
    const std::size_t rootAttributeValue = rootAttributeCount + 4;
    const std::size_t rootChildCount = rootAttributeCount + 6;
    const std::size_t objRecord = rootChildCount + 2;
    // The obj record with its content child takes 22 bytes, which puts the template record at 94 +
    // 22 = 116.
    const std::size_t templateRecord = objRecord + 4 + 1 + 2 + 2 + 4 + 1 + 2 + 4 + 2;
    // Past the template's tag, name, kind and base tag, at byte 123. The body there is 13 bytes
    // long, hence the patches 14 and 12 below.
    const std::size_t bodyLength = templateRecord + 4 + 1 + 2;
    struct Case {
        const char* what;
        std::size_t at;
        std::vector<unsigned char> patch;
        const char* message;
    };
    // Patches are little-endian: {0x00, 0x30} claims 12288 children. With the root's kind set to
    // 1, its attribute count is taken for a base tag and the indices 1 and 2 of a="1" for a body
    // length of 0x00020001 = 131073, far more than the data holds.
    const Case cases[] = {
        {"root tag index", NodesAt, {9, 0}, "a tag index at byte 81 is text 9, not below the string count 9"},
        {"attribute value index", rootAttributeValue, {0xFF, 0xFF}, "an attribute value index at byte"},
        {"attribute count", rootAttributeCount, {0xFF, 0xFF}, "the attribute list at byte"},
        {"child count", rootChildCount, {0x00, 0x30}, "the child list at byte"},
        {"child tag index", objRecord, {200, 0}, "is text 200"},
        {"body length past the data", bodyLength, {0xFF, 0, 0, 0}, "runs past the"},
        {"negative body length", bodyLength, {0xFF, 0xFF, 0xFF, 0xFF}, "negative template body length -1"},
        {"body longer than its record", bodyLength, {14, 0, 0, 0}, "holds 1 bytes after its record"},
        {"body shorter than its record", bodyLength, {12, 0, 0, 0}, "in the template body"},
        {"element read as template", rootKind, {1}, "runs past the"},
    };
    for (const Case& c : cases) {
        Bytes bytes = compile(FixtureXml);
        ASSERT_LE(c.at + c.patch.size(), bytes.size()) << c.what;
        std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + std::ptrdiff_t(c.at));
        const std::string error = readError(bytes);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
}

TEST(DescriptionReader, TrailingBytesAreRefused)
{
    Bytes bytes = compile(FixtureXml);
    bytes.push_back(0);
    EXPECT_NE(readError(bytes).find("1 more bytes follow"), std::string::npos);
}

TEST(DescriptionReader, NestingIsBoundedAtOneThousandRecords)
{
    // A pool of the empty text only, then a chain of single children.
    const auto chain = [](int levels) {
        Bytes b;
        put32(b, 1);
        put32(b, 5);
        put32(b, 4);
        b.push_back(0);
        put16(b, 0);
        put16(b, 0);
        // Each level writes kind, attribute count and child count; all but the last then write the
        // tag and name of their only child. The root counts as level 1.
        for (int level = 1; level <= levels; ++level) {
            b.push_back(0);
            put16(b, 0);
            put16(b, level < levels ? 1 : 0);
            if (level < levels) {
                put16(b, 0);
                put16(b, 0);
            }
        }
        return b;
    };
    // Exactly MaxNesting levels are still accepted; one more is refused.
    EXPECT_EQ(readError(chain(MaxNesting)), "");
    EXPECT_NE(readError(chain(MaxNesting + 1)).find("deeper than 1000 levels"), std::string::npos);
    EXPECT_NE(readError(chain(100000)).find("deeper than 1000 levels"), std::string::npos);
}

TEST(DescriptionReader, ForeignPoolLayoutsWithinTheBlockAreRead)
{
    // The reader relies on the offsets only: texts in index order, one shared by two indices,
    // an unused text, and the smallest pool (one empty text in five bytes).
    Bytes b;
    put32(b, 3);
    put32(b, 12 + 2 + 2);
    put32(b, 12); // 0 ""
    put32(b, 13); // 1 "x"
    put32(b, 13); // 2 "x" again
    putText(b, "");
    putText(b, "x");
    // Brings the block to the declared 16 bytes: 12 of offsets, 1 for "", 2 for "x" and this one.
    b.push_back(0); // a gap
    put16(b, 1);
    put16(b, 2);
    b.push_back(0);
    put16(b, 1);
    put16(b, 1);
    put16(b, 2);
    put16(b, 0);
    Record root;
    std::string error;
    ASSERT_TRUE(readDescription(b.data(), b.size(), root, error)) << error;
    EXPECT_EQ(root.tag, "x");
    EXPECT_EQ(root.name, "x");
    EXPECT_EQ(root.node.attributes.at(0), std::make_pair(std::string("x"), std::string("x")));

    Bytes smallest;
    put32(smallest, 1);
    put32(smallest, 5);
    put32(smallest, 4);
    smallest.push_back(0);
    // Two zero indices, the root's tag and name; kind and both counts follow.
    for (int i = 0; i < 4; ++i)
        smallest.push_back(0);
    smallest.push_back(0);
    put16(smallest, 0);
    put16(smallest, 0);
    ASSERT_TRUE(readDescription(smallest.data(), smallest.size(), root, error)) << error;
    // root still held the tree read above, so this also shows that a successful read replaces it
    // whole.
    EXPECT_EQ(root, Record{});
}

// Texts are shared by index: one long text named by every attribute of a small file would
// otherwise be copied into gigabytes of values. The dumper keeps the loader's budget.
TEST(DescriptionReader, RefusesRecordsThatReferToMoreTextThanTheLoadersBudget)
{
    const std::string longText(60000, 'x');
    Bytes bytes;
    put32(bytes, 3);
    // The offsets end at 12, "" takes one byte and "a" two, so the long text starts at 15.
    put32(bytes, static_cast<std::int32_t>(12 + 1 + 2 + longText.size() + 1));
    put32(bytes, 12);
    put32(bytes, 13);
    put32(bytes, 15);
    putText(bytes, "");
    putText(bytes, "a");
    putText(bytes, longText);
    put16(bytes, 0); // root tag
    put16(bytes, 0); // root name
    bytes.push_back(0);
    // The largest count 16 bits can hold. At 60000 characters a value, the budget is used up after
    // about 1118 attributes.
    put16(bytes, 65535);
    for (int i = 0; i < 65535; ++i) {
        put16(bytes, 1);
        put16(bytes, 2);
    }
    put16(bytes, 0);
    const std::string error = readError(bytes);
    // The expected text stops before the byte position, which is left open.
    EXPECT_EQ(error.rfind("damaged description: its records refer to more than 67108864 characters of text (at byte ",
                  0),
        0u)
        << error;
}

