/*
 * Checks how XML text becomes a tree of records and which sources are refused with what message.
 * The accepting tests parse a short document and compare tags, names, attributes, children and
 * template bodies on the resulting tree. The refusals and the size limits go through compileError,
 * which also runs the writer once parsing succeeds, so an empty string there means that both
 * stages passed.
 */
#include "SourceParser.h"
#include "XmlcTestSupport.h"

#include <gtest/gtest.h>

using namespace lumo::xmlc;
using namespace xmlc_test;

namespace {

using Attributes = std::vector<std::pair<std::string, std::string>>;

// The record expected for a run of text: the text sits in a "value" attribute and everything else
// keeps its default. Comparing a whole record with it therefore checks more than the text.
Record contentRecord(const std::string& text)
{
    Record r;
    r.tag = "content";
    r.node.attributes = {{"value", text}};
    return r;
}

} // namespace

TEST(SourceParser, DocumentElementIsTheUnnamedRootAndNameIsTheRecordName)
{
    // The tag "anything" leaves no trace, but the attributes of the document element are kept on
    // the root.
    const Record root = parse(R"(<anything a="1"><core:object name="project" x="y" z=""/></anything>)");
    EXPECT_EQ(root.tag, "");
    EXPECT_EQ(root.name, "");
    EXPECT_EQ(root.node.attributes, (Attributes{{"a", "1"}}));
    // This has to be an ASSERT, because front() on an empty vector is undefined behaviour.
    ASSERT_EQ(root.node.children.size(), 1u);
    const Record& child = root.node.children.front();
    EXPECT_EQ(child.tag, "core:object");
    EXPECT_EQ(child.name, "project");
    EXPECT_FALSE(child.node.isTemplate());
    EXPECT_EQ(child.node.attributes, (Attributes{{"x", "y"}, {"z", ""}})); // document order, "name" left out
    EXPECT_TRUE(child.node.children.empty());
}

TEST(SourceParser, ElementTextBecomesTrimmedContentChildrenInPlace)
{
    // Elements split the text into runs, comments do not. References are decoded into the run, so
    // &#x20AC; arrives as the three UTF-8 bytes E2 82 AC. Only the ends of a run are trimmed: the
    // tab before "second" goes, the blank after "half" stays.
    const Record root = parse("<d><p>\n   first  line \r\n <br/>\tsecond<!-- c -->half &amp; &#x20AC;<i/>  \n  </p></d>");
    const Record& p = root.node.children.at(0);
    ASSERT_EQ(p.node.children.size(), 4u); // the blank run after <i/> places nothing
    EXPECT_EQ(p.node.children[0], contentRecord("first  line")); // inner blanks stay
    EXPECT_EQ(p.node.children[1].tag, "br");
    EXPECT_EQ(p.node.children[2], contentRecord("secondhalf & \xE2\x82\xAC")); // one run across the comment
    EXPECT_EQ(p.node.children[3].tag, "i");
}

TEST(SourceParser, WhitespaceOnlyTextPlacesNothing)
{
    // Indentation between elements must not turn into content records, or the child count would
    // depend on how the source is laid out.
    const Record root = parse("<d>\n  <a/>\n\t<b/>\r\n</d>");
    ASSERT_EQ(root.node.children.size(), 2u);
    EXPECT_EQ(root.node.children[0].tag, "a");
    EXPECT_EQ(root.node.children[1].tag, "b");
}

TEST(SourceParser, TemplateRecordHoldsItsBodyWithTheBodyTagAsBaseTag)
{
    // No kind, base or tag is given, so this shows the defaults: kind 1, the tag "template", and
    // the base tag taken from the body element. The body goes into node.body, not into the
    // children.
    const Record root = parse(R"(<d><template name="plugin"><core:object k="v"><x name="c"/></core:object></template></d>)");
    const Record& t = root.node.children.at(0);
    EXPECT_EQ(t.tag, "template");
    EXPECT_EQ(t.name, "plugin");
    EXPECT_EQ(t.node.kind, 1);
    EXPECT_EQ(t.node.baseTag, "core:object");
    EXPECT_TRUE(t.node.attributes.empty());
    ASSERT_EQ(t.node.body.size(), 1u);
    const Record& body = t.node.body.front();
    EXPECT_EQ(body.tag, "core:object");
    EXPECT_EQ(body.name, "");
    EXPECT_EQ(body.node.attributes, (Attributes{{"k", "v"}}));
    ASSERT_EQ(body.node.children.size(), 1u);
    EXPECT_EQ(body.node.children.front().name, "c");
}

TEST(SourceParser, TemplateOverridesAndNestedTemplates)
{
    // Each attribute replaces one default: "template" becomes "tpl", kind 1 becomes 7, and the
    // base tag is "b" although the body element is <body>. The body's name comes from body-name,
    // since a name on the body element itself is refused. The line break before <body> does not
    // count as text inside the template.
    const Record root = parse(R"(<d><template name="a" tag="tpl" base="b" kind="7" body-name="n">
        <body><template name="inner"><y/></template></body></template></d>)");
    const Record& t = root.node.children.at(0);
    EXPECT_EQ(t.tag, "tpl");
    EXPECT_EQ(t.node.kind, 7);
    EXPECT_EQ(t.node.baseTag, "b");
    const Record& body = t.node.body.at(0);
    EXPECT_EQ(body.tag, "body");
    EXPECT_EQ(body.name, "n");
    // A template may be a child of the body element; it takes its own base tag from its own body.
    const Record& inner = body.node.children.at(0);
    EXPECT_TRUE(inner.node.isTemplate());
    EXPECT_EQ(inner.node.baseTag, "y");
}

TEST(SourceParser, EscapesWriteAnyTagAndAttributeName)
{
    // The escapes reach what plain XML cannot write: a tag with a blank in it, an empty tag or
    // attribute name, and the same attribute twice.
    const Record root = parse(R"(<xmlc:node tag="root tag" name="r">
        <xmlc:attr name="name" value="a"/><xmlc:attr name="name" value="b"/>
        <xmlc:node tag="template"/><xmlc:node tag=""/>
        <e first="1"><xmlc:attr name="" value="v"/></e></xmlc:node>)");
    EXPECT_EQ(root.tag, "root tag");
    EXPECT_EQ(root.name, "r");
    // An attribute written through xmlc:attr is never taken as the record's name, so both "name"
    // entries stay in the list while the record is still called "r".
    EXPECT_EQ(root.node.attributes, (Attributes{{"name", "a"}, {"name", "b"}}));
    ASSERT_EQ(root.node.children.size(), 3u);
    EXPECT_EQ(root.node.children[0].tag, "template");
    // Written through xmlc:node, the tag "template" is just a tag: the record is no template and
    // needs no body.
    EXPECT_FALSE(root.node.children[0].node.isTemplate());
    EXPECT_EQ(root.node.children[1].tag, "");
    // Attributes added by xmlc:attr follow those of the start tag.
    EXPECT_EQ(root.node.children[2].node.attributes, (Attributes{{"first", "1"}, {"", "v"}}));
}

TEST(SourceParser, RefusesMalformedSourcesWithPosition)
{
    struct Case {
        const char* xml;
        // A fragment that the error must contain; the position is spelled out only where a case is
        // about it.
        const char* message;
    };
    // Columns count from 1: in <d><a></d> the name in the closing tag is the ninth character,
    // hence 1:9.
    const Case cases[] = {
        {"<d><a></d>", "test.xml:1:9: mismatched tag"},
        {"", "test.xml:1:1: no element found"},
        {"<d><template name=\"t\"/></d>", "template \"t\" has no body element"},
        {"<d><template><a/><b/></template></d>", "holds exactly one body element"},
        {"<d><template>text<a/></template></d>", "text inside a template record"},
        {"<d><template name=\"t\" x=\"1\"><a/></template></d>", "not \"x\""},
        {"<d><template name=\"t\"><a name=\"t\"/></template></d>", "a template body is unnamed"},
        {"<d><template><template name=\"inner\"><a/></template></template></d>", "a template body is unnamed"},
        {"<d><template kind=\"0\"><a/></template></d>", "kind \"0\" is not a number from 1 to 255"},
        {"<d><template kind=\"256\"><a/></template></d>", "kind \"256\""},
        {"<d><template kind=\"+1\"><a/></template></d>", "kind \"+1\""},
        {"<d><template><xmlc:attr name=\"a\" value=\"b\"/><a/></template></d>", "<xmlc:attr> belongs inside an element"},
        {"<xmlc:attr name=\"a\" value=\"b\"/>", "<xmlc:attr> belongs inside an element"},
        {"<d><xmlc:attr name=\"a\"/></d>", "needs both \"name\" and \"value\""},
        {"<d><xmlc:attr name=\"a\" value=\"b\">x</xmlc:attr></d>", "<xmlc:attr> holds no content"},
        {"<d><xmlc:attr name=\"a\" value=\"b\"><e/></xmlc:attr></d>", "<xmlc:attr> holds no elements"},
        {"<d><xmlc:node tag=\"t\" k=\"v\"/></d>", "takes the attributes \"tag\" and \"name\" only"},
        {"<d><xmlc:other/></d>", "unknown element <xmlc:other>"},
        {"<d><e xmlc:tag=\"t\"/></d>", "unknown attribute \"xmlc:tag\""},
        // The loader reads the root as an element; a template there would be read as nothing.
        {"<template name=\"t\"><a/></template>", "test.xml:1:1: the document element cannot be a template"},
        // An entity the compiler does not read must not vanish silently.
        {"<!DOCTYPE d [<!ENTITY e SYSTEM \"other.xml\">]><d>&e;</d>",
         "the external entity \"other.xml\" is not read"},
        {"<!DOCTYPE d [<!ENTITY e SYSTEM \"other.xml\">]><d v=\"x\"><a>&e;</a></d>", "the external entity"},
        {"<!DOCTYPE d SYSTEM \"d.dtd\"><d>&unknown;</d>", "the entity \"unknown\" is not defined"},
    };
    for (const Case& c : cases) {
        const std::string error = compileError(c.xml);
        EXPECT_NE(error.find(c.message), std::string::npos) << c.xml << " gave: " << error;
        // Searching backwards from index 0 can match only at the start, so this tests that the
        // error begins with the source's name.
        EXPECT_EQ(error.rfind("test.xml:", 0), 0u) << error;
    }
}

TEST(SourceParser, NestingIsBoundedAtOneThousandRecords)
{
    // Builds a chain of elements, one inside the other. The document element counts as a level, so
    // nested(1) is a single <e>.
    const auto nested = [](int levels) {
        std::string xml;
        for (int i = 0; i < levels; ++i)
            xml += "<e>";
        xml += "<xmlc:attr name=\"n\" value=\"v\"/>"; // an attribute of the innermost is no extra level
        for (int i = 0; i < levels; ++i)
            xml += "</e>";
        return xml;
    };
    // Exactly 1000 levels pass both the parser and the writer, and one more is refused. The
    // innermost xmlc:attr would make it 1001 if it were counted as a record.
    EXPECT_EQ(compileError(nested(MaxNesting)), "");
    EXPECT_NE(compileError(nested(MaxNesting + 1)).find("deeper than 1000 levels"), std::string::npos);
}

TEST(SourceParser, ChildAndAttributeCountsAreBoundedBySixteenBits)
{
    const auto children = [](std::size_t n, const char* element) {
        std::string xml = "<d>";
        for (std::size_t i = 0; i < n; ++i)
            xml += element;
        return xml + "</d>";
    };
    // 65535 is the largest count that sixteen bits hold, so the limit itself must pass and 65536
    // must not.
    EXPECT_EQ(compileError(children(MaxCount, "<c/>")), "");
    EXPECT_NE(compileError(children(MaxCount + 1, "<c/>")).find("more than 65535 children"), std::string::npos);
    // Each xmlc:attr counts towards the attributes of <d> and not its children, and repeats of one
    // name count separately.
    EXPECT_NE(compileError(children(MaxCount + 1, "<xmlc:attr name=\"a\" value=\"\"/>")).find("more than 65535 attributes"),
              std::string::npos);
}

TEST(SourceParser, EntityExpansionBombIsRefused)
{
    // Entity "a" is 16 characters long, and each of the eight that follow refers 16 times to the
    // one before. "b" is thus 256 characters, and "i" would be 16 to the ninth power, about 69
    // billion, from a source of about a kilobyte.
    std::string xml = "<!DOCTYPE d [<!ENTITY a \"aaaaaaaaaaaaaaaa\">";
    const char* previous = "a";
    const char* names[] = {"b", "c", "d", "e", "f", "g", "h", "i"};
    for (const char* name : names) {
        xml += std::string("<!ENTITY ") + name + " \"";
        for (int i = 0; i < 16; ++i)
            xml += std::string("&") + previous + ";";
        xml += "\">";
        previous = name;
    }
    xml += "]><d v=\"&i;\"/>";
    // Any error will do here; the test does not depend on the wording of the refusal.
    EXPECT_NE(compileError(xml), "");
}
