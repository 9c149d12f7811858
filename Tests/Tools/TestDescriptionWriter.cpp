#include "DescriptionWriter.h"
#include "XmlcTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace lumo::xmlc;
using namespace xmlc_test;

namespace {

// Root attribute, a named child with element text, and a template record.
constexpr std::string_view TinyXml = R"(<?xml version="1.0"?>
<description b="x">
  <obj name="n1" a="x">hi</obj>
  <template name="t">
    <obj c="1"/>
  </template>
</description>
)";

} // namespace

TEST(DescriptionWriter, TinyDescriptionMatchesHandWrittenBytes)
{
    // Indices by first use: 0 "" (root tag and name), 1 "b", 2 "x", 3 "obj", 4 "n1", 5 "a",
    // 6 "content", 7 "value", 8 "hi", 9 "template", 10 "t", 11 "c", 12 "1".
    // Bytewise order in the block, from 4 x 13 = 52 on:
    //   "" 52, "1" 53, "a" 55, "b" 57, "c" 59, "content" 61, "hi" 69, "n1" 72, "obj" 75,
    //   "t" 79, "template" 81, "value" 90, "x" 96; block size 98.
    Bytes expected;
    put32(expected, 13);
    put32(expected, 98);
    for (int offset : {52, 57, 96, 75, 72, 55, 61, 90, 69, 81, 79, 59, 53})
        put32(expected, offset);
    for (const char* text : {"", "1", "a", "b", "c", "content", "hi", "n1", "obj", "t", "template", "value", "x"})
        putText(expected, text);
    ASSERT_EQ(expected.size(), 8u + 98u);

    put16(expected, 0); // root tag
    put16(expected, 0); // root name
    expected.push_back(0);
    put16(expected, 1); // b="x"
    put16(expected, 1);
    put16(expected, 2);
    put16(expected, 2); // two children

    put16(expected, 3); // <obj name="n1">
    put16(expected, 4);
    expected.push_back(0);
    put16(expected, 1);
    put16(expected, 5); // a="x"
    put16(expected, 2);
    put16(expected, 1);
    put16(expected, 6); // "content" child, empty name, value="hi"
    put16(expected, 0);
    expected.push_back(0);
    put16(expected, 1);
    put16(expected, 7);
    put16(expected, 8);
    put16(expected, 0);

    put16(expected, 9); // "template" record named "t"
    put16(expected, 10);
    expected.push_back(1);
    put16(expected, 3);   // base tag "obj"
    put32(expected, 13);  // body length
    put16(expected, 3);   // body: tag "obj", empty name
    put16(expected, 0);
    expected.push_back(0);
    put16(expected, 1);
    put16(expected, 11); // c="1"
    put16(expected, 12);
    put16(expected, 0);

    EXPECT_EQ(compile(TinyXml), expected);
}

TEST(DescriptionWriter, TextsAreStoredOnceAndSortedBytewiseWithOffsetsInIndexOrder)
{
    // "\xC3\xA9" (é) sorts after every ASCII text; "Z" before "a"; "ab" after its prefix "a".
    const Bytes bytes = compile("<d><x a=\"ab\" b=\"\xC3\xA9\" c=\"Z\" d=\"a\" e=\"ab\">ab</x></d>");
    // First use: 0 "", 1 "x", 2 "a", 3 "ab", 4 "b", 5 "é", 6 "c", 7 "Z", 8 "d", 9 "e",
    // 10 "content", 11 "value".
    const std::vector<std::string> byIndex = {"", "x", "a", "ab", "b", "\xC3\xA9", "c", "Z", "d", "e", "content", "value"};
    ASSERT_GE(bytes.size(), 8u);
    const auto i32 = [&](std::size_t at) {
        return int(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | bytes[at + 3] << 24);
    };
    ASSERT_EQ(i32(0), int(byIndex.size()));
    const int block = i32(4);
    std::vector<std::pair<int, std::string>> laidOut;
    for (std::size_t i = 0; i < byIndex.size(); ++i) {
        const int offset = i32(8 + 4 * i);
        const std::string text(reinterpret_cast<const char*>(bytes.data()) + 8 + offset);
        EXPECT_EQ(text, byIndex[i]) << "text " << i;
        laidOut.emplace_back(offset, text);
    }
    std::sort(laidOut.begin(), laidOut.end());
    int expectedOffset = 4 * int(byIndex.size()); // no gaps, right after the offset table
    for (std::size_t i = 0; i < laidOut.size(); ++i) {
        EXPECT_EQ(laidOut[i].first, expectedOffset);
        expectedOffset += int(laidOut[i].second.size()) + 1;
        if (i > 0) {
            EXPECT_LT(laidOut[i - 1].second, laidOut[i].second);
        }
    }
    EXPECT_EQ(block, expectedOffset);
    EXPECT_EQ(laidOut.front().second, "");
    EXPECT_EQ(laidOut.back().second, "\xC3\xA9");
}

TEST(DescriptionWriter, TemplateBodyTextsFollowTheBaseTagInWalkOrder)
{
    // Base tag first, then the body's tag (the same text), name and node, then the next sibling.
    const Bytes bytes = compile("<d><template name=\"tp\"><base k=\"v\"/></template><after/></d>");
    const std::vector<std::string> byIndex = {"", "template", "tp", "base", "k", "v", "after"};
    ASSERT_GE(bytes.size(), 8 + 4 * byIndex.size());
    EXPECT_EQ(bytes[0], byIndex.size());
    for (std::size_t i = 0; i < byIndex.size(); ++i) {
        const std::size_t at = 8 + 4 * i;
        const int offset = bytes[at] | bytes[at + 1] << 8;
        EXPECT_STREQ(reinterpret_cast<const char*>(bytes.data()) + 8 + offset, byIndex[i].c_str()) << "text " << i;
    }
}

TEST(DescriptionWriter, RefusesWhatTheFormCannotHold)
{
    std::vector<unsigned char> bytes;
    std::string error;

    Record tooManyAttributes;
    tooManyAttributes.node.attributes.resize(MaxCount + 1);
    EXPECT_FALSE(writeDescription(tooManyAttributes, bytes, error));
    EXPECT_NE(error.find("at most 65535"), std::string::npos) << error;

    Record zeroByte;
    zeroByte.node.attributes.emplace_back("a", std::string("x\0y", 3));
    EXPECT_FALSE(writeDescription(zeroByte, bytes, error));
    EXPECT_NE(error.find("zero byte"), std::string::npos) << error;

    Record bodiless;
    bodiless.node.children.resize(1);
    bodiless.node.children.front().node.kind = 1;
    EXPECT_FALSE(writeDescription(bodiless, bytes, error));
    EXPECT_NE(error.find("exactly one body record"), std::string::npos) << error;

    Record tooDeep;
    Record* at = &tooDeep;
    for (int level = 1; level <= MaxNesting; ++level) {
        at->node.children.resize(1);
        at = &at->node.children.front();
    }
    EXPECT_FALSE(writeDescription(tooDeep, bytes, error));
    EXPECT_NE(error.find("deeper than 1000"), std::string::npos) << error;
    EXPECT_TRUE(bytes.empty());
}

TEST(DescriptionWriter, SixtyFiveThousandFiveHundredThirtySixTextsFitButNoMore)
{
    // "" and "c" plus n values of distinct texts.
    const auto build = [](int values) {
        Record root;
        for (int i = 0; i < values; ++i)
            root.node.attributes.emplace_back("c", "v" + std::to_string(i));
        return root;
    };
    std::vector<unsigned char> bytes;
    std::string error;
    EXPECT_TRUE(writeDescription(build(65534), bytes, error)) << error;
    EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16, 65536);
    EXPECT_FALSE(writeDescription(build(65535), bytes, error));
    EXPECT_NE(error.find("65537 distinct texts"), std::string::npos) << error;
}
