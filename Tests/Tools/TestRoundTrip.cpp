#include "DescriptionReader.h"
#include "DescriptionWriter.h"
#include "SourceParser.h"
#include "SourcePrinter.h"
#include "XmlcTestSupport.h"

#include <gtest/gtest.h>

using namespace lumo::xmlc;
using namespace xmlc_test;

namespace {

Record read(const Bytes& bytes)
{
    Record root;
    std::string error;
    EXPECT_TRUE(readDescription(bytes.data(), bytes.size(), root, error)) << error;
    return root;
}

std::string dump(const Bytes& bytes)
{
    std::string xml, error;
    EXPECT_TRUE(printDescriptionSource(read(bytes), xml, error)) << error;
    return xml;
}

Record element(std::string tag, std::string name, std::vector<std::pair<std::string, std::string>> attributes,
               std::vector<Record> children = {})
{
    Record r;
    r.tag = std::move(tag);
    r.name = std::move(name);
    r.node.attributes = std::move(attributes);
    r.node.children = std::move(children);
    return r;
}

Record templateRecord(std::string tag, std::string name, std::string base, unsigned char kind, Record body)
{
    Record r;
    r.tag = std::move(tag);
    r.name = std::move(name);
    r.node.kind = kind;
    r.node.baseTag = std::move(base);
    r.node.body.push_back(std::move(body));
    return r;
}

Record content(std::string value)
{
    return element("content", "", {{"value", std::move(value)}});
}

} // namespace

TEST(RoundTrip, RichFixtureCompilesDumpsAndCompilesToIdenticalBytes)
{
    const Bytes first = compile(readFixture("rich.xml"));
    const std::string xml = dump(first);
    const Bytes second = compile(xml);
    EXPECT_EQ(first, second) << xml;
    EXPECT_EQ(dump(second), xml); // the dump is a fixed point
    EXPECT_EQ(read(first), parse(readFixture("rich.xml")));
}

TEST(RoundTrip, DumpUsesThePlainFormForOrdinaryTrees)
{
    const std::string xml = dump(compile(R"(<d v="1"><core:object name="p">Added gate module.</core:object>
        <template name="plugin"><core:object><x name="a" k="a &amp; b"/></core:object></template></d>)"));
    EXPECT_EQ(xml, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<description v=\"1\">\n"
                   "  <core:object name=\"p\">Added gate module.</core:object>\n"
                   "  <template name=\"plugin\">\n"
                   "    <core:object>\n"
                   "      <x name=\"a\" k=\"a &amp; b\"/>\n"
                   "    </core:object>\n"
                   "  </template>\n"
                   "</description>\n");
}

TEST(RoundTrip, TreesOutsideTheWriterConventionsSurviveWriteReadAndDump)
{
    // Everything the plain form cannot say: a named, tagged root; an element tagged "template";
    // an empty tag and one that is no XML name; attributes named "name", repeated or empty;
    // content that the parser would trim or merge; texts with line breaks, tabs and non-ASCII;
    // a template with its own tag, a base other than the body's tag, a kind other than 1 and a
    // named body; a template as a body and a template record directly in a template.
    Record root = element("root-tag", "root-name", {{"name", "n"}, {"k", "1"}, {"k", "2"}, {"", "empty name"}});
    root.node.children = {
        element("template", "plain element", {}),
        element("", "", {{"a", "b"}}),
        element("has space", "x", {}, {content("text")}),
        element("\xC3\xA9l\xC3\xA9ment", "", {}),
        element("xmlc:node", "", {}),
        element("p", "", {}, {content("a"), content("b"), content(" padded "), content("c"), content("line\r\nbreak")}),
        element("q", "", {{"t", "tab\there\nline\rcr\"quote' <&>"}}, {content("x\ty")}),
        element("r", "", {}, {element("content", "named", {{"value", "v"}}), element("content", "", {{"value", "v"}, {"w", "1"}}),
                              element("content", "", {{"value", ""}})}),
        templateRecord("tpl", "t1", "base-tag", 9, element("body", "body-name", {{"k", "v"}}, {content("inside")})),
        templateRecord("template", "", "", 1, templateRecord("template", "inner", "leaf", 1, element("leaf", "", {}))),
    };
    Bytes bytes;
    std::string error, xml;
    ASSERT_TRUE(writeDescription(root, bytes, error)) << error;
    EXPECT_EQ(read(bytes), root);
    ASSERT_TRUE(printDescriptionSource(root, xml, error)) << error;
    EXPECT_EQ(parse(xml), root) << xml;
    EXPECT_EQ(compile(xml), bytes) << xml;
}

// A foreign file whose root is a template is still printed, for the reader to see; the compiler
// refuses it, since the loader reads the root as an element.
TEST(RoundTrip, TemplateAsTheRootIsPrintedButNotCompiled)
{
    const Record root = templateRecord("", "", "b", 1, element("b", "", {{"k", "v"}}));
    std::string xml, error;
    ASSERT_TRUE(printDescriptionSource(root, xml, error)) << error;
    EXPECT_NE(xml.find("<template>"), std::string::npos) << xml;
    EXPECT_NE(compileError(xml).find("the document element cannot be a template"), std::string::npos) << xml;
}

TEST(RoundTrip, DumpRefusesTextsThatXmlCannotCarry)
{
    const std::string bad[] = {
        std::string("\x01", 1),   // control character
        "\x1F",                   // control character
        "\xFF",                   // never valid in UTF-8
        "\xC3",                   // truncated sequence
        "\xC0\xA9",               // overlong form
        "\xED\xA0\x80",           // surrogate
        "\xEF\xBF\xBE",           // U+FFFE
        "\xF4\x90\x80\x80",       // above U+10FFFF
    };
    for (const std::string& text : bad) {
        for (int place = 0; place < 4; ++place) {
            Record root = element("", "", {});
            Record child = element("c", "", {});
            if (place == 0)
                child.name = text;
            else if (place == 1)
                child.node.attributes = {{"a", text}};
            else if (place == 2)
                child.tag = text;
            else
                child.node.children = {content(text)};
            root.node.children.push_back(child);
            std::string xml, error;
            EXPECT_FALSE(printDescriptionSource(root, xml, error)) << "place " << place;
            EXPECT_NE(error.find("XML cannot carry"), std::string::npos) << error;
            EXPECT_TRUE(xml.empty());
        }
    }
}

TEST(RoundTrip, NonAsciiTextsAndCharactersBesideTheForbiddenOnesAreDumped)
{
    // U+FFFD, U+10FFFF and U+E000 sit right beside forbidden characters.
    const Record root = element("", "", {{"a", "\xEF\xBF\xBD\xF4\x8F\xBF\xBF\xEE\x80\x80 caf\xC3\xA9"}});
    std::string xml, error;
    ASSERT_TRUE(printDescriptionSource(root, xml, error)) << error;
    EXPECT_EQ(parse(xml), root);
}
