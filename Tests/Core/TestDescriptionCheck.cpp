// The checks a compiled description passes before anything is built from it: the string pool
// (its header, offsets, terminators and text decoding) and the records after it.
#include "CMemoryReader.h"
#include "CompiledDescription.h"
#include "TestDescriptionSupport.h"

#include <functional>

namespace lumo::desctest {
namespace {

using Bytes = std::vector<unsigned char>;

// A pool holding the raw texts, each followed by its zero byte, offsets in index order.
Bytes poolBytes(const std::vector<std::string>& texts)
{
    Bytes block(4 * texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        DescriptionWriter::put32(block, 4 * i, static_cast<int32_t>(block.size()));
        block.insert(block.end(), texts[i].begin(), texts[i].end());
        block.push_back(0);
    }
    Bytes out(8);
    DescriptionWriter::put32(out, 0, static_cast<int32_t>(texts.size()));
    DescriptionWriter::put32(out, 4, static_cast<int32_t>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
    return out;
}

std::vector<int> codes(const CString& s)
{
    std::vector<int> out;
    for (int i = 0; i < s.getLength(); ++i)
        out.push_back(s[i]);
    return out;
}

// The first line of an error, or "" for success.
std::string firstLine(long error)
{
    const std::vector<std::string> lines = errorLines(error);
    return lines.empty() ? "" : lines.front();
}

struct TextCase {
    const char* label;
    std::string bytes;
    std::vector<int> expected;
    bool wide;
};

TEST(DescriptionPool, DecodesTextsAsUTF8StoppingAtAnyZeroByte)
{
    const std::vector<TextCase> cases = {
        {"empty", "", {}, false},
        {"ascii", "core:object", {'c', 'o', 'r', 'e', ':', 'o', 'b', 'j', 'e', 'c', 't'}, false},
        {"two bytes stay 8-bit", "\xC3\xA9", {0xE9}, false},
        {"three bytes make it wide", "\xE2\x82\xAC", {0x20AC}, true},
        {"four bytes", "a\xF0\x9F\x8E\xB8", {'a', 0x1F3B8}, true},
        {"stray bytes are dropped", "a\x9F" "b\xFF" "c", {'a', 'b', 'c'}, false},
        {"two-byte lead before the zero", "x\xC3", {'x'}, false},
        {"three-byte lead and one more before the zero", "\xE2\x82", {}, false},
        {"four-byte lead alone", "y\xF0", {'y'}, false},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.label);
        // The text is followed by another, which must come out whole: a sequence cut by the
        // terminating zero does not run into the next text.
        const Bytes data = poolBytes({c.bytes, "next"});
        CPtrKeeperRef<CObject::CStringMap*> borrowed(new CObject::CStringMap);
        int nodeOffset = -1;
        ASSERT_EQ(firstLine(borrowDescriptionPool(*borrowed, data.data(), static_cast<int>(data.size()), nodeOffset)), "");
        EXPECT_EQ(nodeOffset, static_cast<int>(data.size()));
        CPtrKeeperRef<CObject::CStringMap*> read(new CObject::CStringMap);
        CMemoryReader reader(data.data(), static_cast<int>(data.size()));
        ASSERT_EQ(firstLine(read->readData(reader)), "");
        for (CObject::CStringMap* pool : {borrowed.get(), read.get()}) {
            ASSERT_EQ(pool->strings.getCount(), 2);
            EXPECT_EQ(codes(pool->strings[0]), c.expected);
            EXPECT_EQ(pool->strings[0].isWideChar(), c.wide);
            EXPECT_EQ(str(pool->strings[1]), "next");
        }
    }
}

TEST(DescriptionPool, SmallestPoolHoldsOneEmptyText)
{
    // Count 1, a block of 5 bytes: offset 4, then a single zero byte.
    const Bytes data = {1, 0, 0, 0, 5, 0, 0, 0, 4, 0, 0, 0, 0};
    CPtrKeeperRef<CObject::CStringMap*> pool(new CObject::CStringMap);
    int nodeOffset = 0;
    ASSERT_EQ(firstLine(borrowDescriptionPool(*pool, data.data(), static_cast<int>(data.size()), nodeOffset)), "");
    EXPECT_EQ(nodeOffset, 13);
    ASSERT_EQ(pool->strings.getCount(), 1);
    EXPECT_TRUE(pool->strings[0].isEmpty());
    EXPECT_TRUE(pool->isBorrowed);
    EXPECT_EQ(pool->block, data.data() + 8);
}

TEST(DescriptionPool, OffsetsOutOfIndexOrderAndSharedTerminatorsAreAccepted)
{
    // Count 2, a block of 15 bytes: offsets 13 and 12, four spare bytes, then "ab" and its zero
    // at 12: text 0 is "b", inside text 1, and both end at the same zero byte.
    const Bytes data = {2, 0, 0, 0, 15, 0, 0, 0, 13, 0, 0, 0, 12, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 0};
    CPtrKeeperRef<CObject::CStringMap*> pool(new CObject::CStringMap);
    int nodeOffset = 0;
    ASSERT_EQ(firstLine(borrowDescriptionPool(*pool, data.data(), static_cast<int>(data.size()), nodeOffset)), "");
    EXPECT_EQ(str(pool->strings[0]), "b");
    EXPECT_EQ(str(pool->strings[1]), "ab");
}

struct DamageCase {
    const char* label;
    std::function<void(Bytes&)> damage;
    const char* message;
};

TEST(DescriptionPool, DamagedPoolsAreRefused)
{
    const Bytes good = poolBytes({"", "core:object", "name"});
    // Block: 12 bytes of offsets, then "\0" at 12, "core:object\0" at 13, "name\0" at 25; 30 bytes.
    ASSERT_EQ(DescriptionWriter::get32(good, 4), 30);
    const std::vector<DamageCase> cases = {
        {"no room for the header", [](Bytes& d) { d.resize(7); },
         "Damaged description: the string pool header needs 8 bytes, the data holds 7."},
        {"negative count", [](Bytes& d) { DescriptionWriter::put32(d, 0, -1); },
         "Invalid string pool: -1 texts in a block of 30 bytes."},
        {"negative block size", [](Bytes& d) { DescriptionWriter::put32(d, 4, -30); },
         "Invalid string pool: 3 texts in a block of -30 bytes."},
        {"block past the data", [](Bytes& d) { DescriptionWriter::put32(d, 4, 31); },
         "Damaged description: the string pool's block of 31 bytes runs past the 30 bytes after its header."},
        {"offset table past the block", [](Bytes& d) { DescriptionWriter::put32(d, 0, 8); },
         "Invalid string pool: 8 texts in a block of 30 bytes."},
        {"offset at the block's end", [](Bytes& d) { DescriptionWriter::put32(d, 8 + 4, 30); },
         "Invalid string pool: text 1 starts at offset 30, outside the block of 30 bytes."},
        {"negative offset", [](Bytes& d) { DescriptionWriter::put32(d, 8 + 8, -2); },
         "Invalid string pool: text 2 starts at offset -2, outside the block of 30 bytes."},
        {"last text without its zero", [](Bytes& d) { d.back() = 'x'; },
         "Invalid string pool: text 2 at offset 25 has no terminating zero inside the block."},
        {"texts overlapping beyond the block",
         [](Bytes& d) {
             // A block of 4 KB whose 1000 offsets all point at one text of 95 bytes.
             d.assign(8, 0);
             Bytes block(4000, 0);
             for (int i = 0; i < 1000; ++i)
                 DescriptionWriter::put32(block, 4 * i, 3900);
             for (int i = 3900; i < 3995; ++i)
                 block[i] = 'x';
             DescriptionWriter::put32(d, 0, 1000);
             DescriptionWriter::put32(d, 4, 4000);
             d.insert(d.end(), block.begin(), block.end());
         },
         "Invalid string pool: its texts hold more than the 4000 bytes of the block."},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes data = good;
        c.damage(data);
        CPtrKeeperRef<CObject::CStringMap*> pool(new CObject::CStringMap);
        int nodeOffset = -1;
        const long error = borrowDescriptionPool(*pool, data.data(), static_cast<int>(data.size()), nodeOffset);
        const std::vector<std::string> lines = errorLines(error);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front(), c.message);
        EXPECT_EQ(lines.back().rfind("Sources/Core/CompiledDescription( ", 0), 0u) << lines.back();
        EXPECT_EQ(nodeOffset, -1);
    }
}

TEST(DescriptionPool, ReadDataRefusesDamagedPoolsBeforeTakingMemoryForThem)
{
    const Bytes good = poolBytes({"", "core:object", "name"});
    struct Case {
        const char* label;
        std::function<void(Bytes&)> damage;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"no block size", [](Bytes& d) { d.resize(6); }, "Premature end of memory resource"},
        {"negative count", [](Bytes& d) { DescriptionWriter::put32(d, 0, -1); },
         "Invalid string pool: -1 texts in a block of 30 bytes."},
        {"negative block size", [](Bytes& d) { DescriptionWriter::put32(d, 4, -30); },
         "Invalid string pool: 3 texts in a block of -30 bytes."},
        {"offset table past the block", [](Bytes& d) { DescriptionWriter::put32(d, 0, 8); },
         "Invalid string pool: 8 texts in a block of 30 bytes."},
        {"block past the stream", [](Bytes& d) { DescriptionWriter::put32(d, 4, 31); },
         "Premature end of memory resource"},
        // Two gigabytes announced, thirty bytes there: the read fails after the first piece.
        {"huge block", [](Bytes& d) { DescriptionWriter::put32(d, 4, 0x7FFFFFFF); }, "Premature end of memory resource"},
        {"offset outside the block", [](Bytes& d) { DescriptionWriter::put32(d, 8 + 4, 30); },
         "Invalid string pool: text 1 starts at offset 30, outside the block of 30 bytes."},
        {"last text without its zero", [](Bytes& d) { d.back() = 'x'; },
         "Invalid string pool: text 2 at offset 25 has no terminating zero inside the block."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes data = good;
        c.damage(data);
        CPtrKeeperRef<CObject::CStringMap*> pool(new CObject::CStringMap);
        CMemoryReader reader(data.data(), static_cast<int>(data.size()));
        const std::vector<std::string> lines = errorLines(pool->readData(reader));
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.front().find(c.message), std::string::npos) << lines.front();
        // The chain ends at the pool's own position line.
        EXPECT_EQ(lines.back().rfind("Sources/Core/CObjectStringMap( ", 0), 0u) << lines.back();
    }
}

TEST(DescriptionPool, ReadDataReplacesABorrowedBlockWithOneOfItsOwn)
{
    static const Bytes resource = poolBytes({"", "borrowed"});
    CPtrKeeperRef<CObject::CStringMap*> pool(new CObject::CStringMap);
    int nodeOffset = 0;
    ASSERT_EQ(firstLine(borrowDescriptionPool(*pool, resource.data(), static_cast<int>(resource.size()), nodeOffset)), "");
    ASSERT_TRUE(pool->isBorrowed);

    const Bytes file = poolBytes({"x"});
    CMemoryReader reader(file.data(), static_cast<int>(file.size()));
    ASSERT_EQ(firstLine(pool->readData(reader)), "");
    EXPECT_FALSE(pool->isBorrowed);
    EXPECT_NE(pool->block, resource.data() + 8);
    EXPECT_EQ(pool->count, 1);
    ASSERT_EQ(pool->strings.getCount(), 1);
    EXPECT_EQ(str(pool->strings[0]), "x");
    // The borrowed bytes are untouched (and, under the sanitizer, were never freed).
    EXPECT_EQ(resource, poolBytes({"", "borrowed"}));
}

TEST(DescriptionPool, ReadDataTakesABlockLargerThanOnePiece)
{
    // Three megabytes of text in one pool, read in several pieces.
    std::vector<std::string> texts;
    for (int i = 0; i < 3; ++i)
        texts.push_back(std::string(1 << 20, static_cast<char>('a' + i)));
    const Bytes data = poolBytes(texts);
    CPtrKeeperRef<CObject::CStringMap*> pool(new CObject::CStringMap);
    CMemoryReader reader(data.data(), static_cast<int>(data.size()));
    ASSERT_EQ(firstLine(pool->readData(reader)), "");
    ASSERT_EQ(pool->strings.getCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(pool->strings[i].getLength(), 1 << 20);
        EXPECT_EQ(pool->strings[i][0], 'a' + i);
        EXPECT_EQ(pool->strings[i][(1 << 20) - 1], 'a' + i);
    }
}

// ---- Records ----

// Runs both checks as the loader does; returns the first error line or "".
std::string check(const Bytes& data)
{
    CPtrKeeperRef<CObject::CStringMap*> pool(new CObject::CStringMap);
    int nodeOffset = 0;
    long error = borrowDescriptionPool(*pool, data.data(), static_cast<int>(data.size()), nodeOffset);
    if (error == 0)
        error = checkDescriptionNodes(data.data() + nodeOffset, static_cast<int>(data.size()) - nodeOffset, *pool,
                                      nodeOffset);
    return firstLine(error);
}

const std::string P = "test:load-probe";

TEST(DescriptionRecords, WellFormedDescriptionsPass)
{
    EXPECT_EQ(check(compile(element("", ""))), "");
    EXPECT_EQ(check(compile(element("", "", {{"a", ""}, {"a", "false"}},
                                    {element(P, "x", {{"k", "v"}}, {element(P, "y"), element("content", "", {{"value", "t"}})}),
                                     templateRecord("row", P, {{"k", "w"}},
                                                    {element(P, "cell"), templateRecord("inner", P, {}, {element(P, "z")})})}))),
              "");
}

TEST(DescriptionRecords, DamagedRecordsAreRefusedWithTheirBytePosition)
{
    // Texts: "" 0, P 1, "child" 2, "k" 3, "v" 4. The root record starts at N:
    //   N+0 root tag, N+2 root name, N+4 kind, N+5 attribute count, N+7 child count (1),
    //   N+9 child tag, N+11 child name, N+13 kind, N+14 attribute count (1), N+16 name index,
    //   N+18 value index, N+20 child count (0); 22 bytes in all.
    const Bytes plain = compile(element("", "", {}, {element(P, "child", {{"k", "v"}})}));
    const size_t n = DescriptionWriter::nodeOffset(plain);
    ASSERT_EQ(plain.size(), n + 22);
    const std::string N = std::to_string(n);
    auto at = [&](int offset) { return std::to_string(n + offset); };

    // Texts: "" 0, "template" 1, "t" 2, P 3, "k" 4, "v" 5. Root as above; the template record:
    //   N+9 tag, N+11 name, N+13 kind (1), N+14 base tag, N+16 body length (13), N+20 body:
    //   tag, name, kind, attribute count (1), the pair, child count (0); 33 bytes in all.
    const Bytes withTemplate = compile(element("", "", {}, {templateRecord("t", P, {{"k", "v"}})}));
    const size_t t = DescriptionWriter::nodeOffset(withTemplate);
    ASSERT_EQ(withTemplate.size(), t + 33);
    ASSERT_EQ(DescriptionWriter::get32(withTemplate, t + 16), 13);
    auto tat = [&](int offset) { return std::to_string(t + offset); };

    struct Case {
        const char* label;
        const Bytes* base;
        std::function<void(Bytes&)> damage;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"no records at all", &plain, [&](Bytes& d) { d.resize(n); },
         "Damaged description: a tag index at byte " + N + " needs 2 bytes, 0 remain."},
        {"root tag beyond the texts", &plain, [&](Bytes& d) { DescriptionWriter::put16(d, n, 5); },
         "Damaged description: a tag index at byte " + N + " is text 5, not below the string count 5."},
        {"child name beyond the texts", &plain, [&](Bytes& d) { DescriptionWriter::put16(d, n + 11, 9); },
         "Damaged description: a name index at byte " + at(11) + " is text 9, not below the string count 5."},
        {"attribute value beyond the texts", &plain, [&](Bytes& d) { DescriptionWriter::put16(d, n + 18, 0xFFFF); },
         "Damaged description: an attribute value index at byte " + at(18) +
             " is text 65535, not below the string count 5."},
        {"attribute count beyond the data", &plain, [&](Bytes& d) { DescriptionWriter::put16(d, n + 14, 2); },
         "Damaged description: the attribute list at byte " + at(16) + " needs 8 bytes, 6 remain."},
        {"child count beyond the data", &plain, [&](Bytes& d) { DescriptionWriter::put16(d, n + 7, 3); },
         "Damaged description: the child list at byte " + at(9) + " needs 15 bytes, 13 remain."},
        {"last byte missing", &plain, [&](Bytes& d) { d.pop_back(); },
         "Damaged description: a child count at byte " + at(20) + " needs 2 bytes, 1 remain."},
        {"a byte after the root node", &plain, [&](Bytes& d) { d.push_back(0); },
         "Damaged description: 1 bytes follow the root node at byte " + at(22) + "."},
        {"negative body length", &withTemplate, [&](Bytes& d) { DescriptionWriter::put32(d, t + 16, -1); },
         "Damaged description: the template body length -1 at byte " + tat(16) +
             " does not fit the 13 bytes that remain."},
        {"body length past the data", &withTemplate, [&](Bytes& d) { DescriptionWriter::put32(d, t + 16, 14); },
         "Damaged description: the template body length 14 at byte " + tat(16) +
             " does not fit the 13 bytes that remain."},
        {"body length cutting the record", &withTemplate, [&](Bytes& d) { DescriptionWriter::put32(d, t + 16, 12); },
         "Damaged description: a child count at byte " + tat(31) + " needs 2 bytes, 1 remain."},
        {"body longer than its record", &withTemplate,
         [&](Bytes& d) {
             DescriptionWriter::put32(d, t + 16, 14);
             d.push_back(0);
         },
         "Damaged description: the template body at byte " + tat(20) + " holds 1 bytes after its record."},
        {"body that is a template", &withTemplate, [&](Bytes& d) { d[t + 24] = 1; },
         "Damaged description: the template body at byte " + tat(20) + " is not an element."},
        {"base tag beyond the texts", &withTemplate, [&](Bytes& d) { DescriptionWriter::put16(d, t + 14, 6); },
         "Damaged description: a template base tag index at byte " + tat(14) +
             " is text 6, not below the string count 6."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes data = *c.base;
        c.damage(data);
        EXPECT_EQ(check(data), c.message);
    }
}

// A chain of records: the root and levels - 1 nested children, or with a template record at
// the bottom whose body adds one more level.
Bytes chain(int levels, bool templateAtBottom)
{
    DRecord bottom = templateAtBottom ? templateRecord("t", P) : element(P, "c");
    for (int i = 1; i < levels; ++i) {
        std::vector<DRecord> children;
        children.push_back(std::move(bottom));
        bottom = element(i + 1 < levels ? P : "", i + 1 < levels ? "c" : "", {}, std::move(children));
    }
    return compile(levels == 1 ? element("", "") : bottom);
}

TEST(DescriptionRecords, NestingIsBoundedByMaxDescriptionNesting)
{
    EXPECT_EQ(check(chain(MaxDescriptionNesting, false)), "");
    EXPECT_NE(check(chain(MaxDescriptionNesting + 1, false)).find("records nest deeper than 1000 levels"), std::string::npos);
    // A template's body is one level below the template record.
    EXPECT_EQ(check(chain(MaxDescriptionNesting - 1, true)), "");
    EXPECT_NE(check(chain(MaxDescriptionNesting, true)).find("records nest deeper than 1000 levels"), std::string::npos);
}

TEST(DescriptionRecords, TextTheRecordsReferToIsBounded)
{
    // One element whose attributes all name text 1, 2048 characters long: a short description
    // that would copy that text into each value.
    auto build = [](int pairs) {
        Bytes d = poolBytes({"", std::string(2048, 'x')});
        const Bytes head = {0, 0, 0, 0, 0, static_cast<unsigned char>(pairs), static_cast<unsigned char>(pairs >> 8)};
        d.insert(d.end(), head.begin(), head.end());
        for (int i = 0; i < pairs; ++i)
            d.insert(d.end(), {1, 0, 1, 0});
        d.insert(d.end(), {0, 0});
        return d;
    };
    const long long perPair = 2 * 2048;
    const int fits = static_cast<int>(MaxDescriptionTextChars / perPair);
    EXPECT_EQ(check(build(fits)), "");
    EXPECT_NE(check(build(fits + 1)).find("refer to more than 67108864 characters of text"), std::string::npos);
}

} // namespace
} // namespace lumo::desctest
