// Run-time templates: a template record in a compiled description becomes a template object;
// objects made from it take the template's attributes first, the creation attributes after
// them, and build the template's children. Also the typed creation of children.
#include "CObjectTemplateData.h"
#include "TestObjectFixture.h"

#include <memory>
#include <tuple>

namespace lumo::objtest {
namespace {

// A node of a compiled description, written by Description below.
struct Node {
    // A vector and not a map, because a description may give the same name twice and the order
    // decides which value wins.
    std::vector<std::pair<std::string, std::string>> attrs;
    // Each entry is the tag, the name and the node of one child, in the order in which they are
    // written.
    std::vector<std::tuple<std::string, std::string, Node>> children;
    // A template node: its base tag and its body (an element under the base tag).
    bool isTemplate = false;
    std::string baseTag;
    // Held by pointer because a Node cannot contain another by value. Copies of a template node
    // share one body.
    std::shared_ptr<Node> body;
};

Node element(std::vector<std::pair<std::string, std::string>> attrs,
             std::vector<std::tuple<std::string, std::string, Node>> children = {})
{
    Node n;
    n.attrs = std::move(attrs);
    n.children = std::move(children);
    return n;
}

// Only baseTag and body are used for such a node; writeNode returns before it looks at attrs and
// children.
Node templateNode(const std::string& baseTag, Node body)
{
    Node n;
    n.isTemplate = true;
    n.baseTag = baseTag;
    n.body = std::make_shared<Node>(std::move(body));
    return n;
}

// Writes nodes in the compiled form and keeps the string pool that goes with them.
class Description {
public:
    // Puts the empty string at position 0 of the pool, before any other string.
    Description() { index(""); }

    // Writing adds new strings to the pool, so makePool has to be called afterwards. Strings are
    // only appended, so the indexes in descriptions written earlier stay valid.
    std::vector<unsigned char> write(const Node& node)
    {
        std::vector<unsigned char> out;
        writeNode(out, node);
        return out;
    }

    // The caller owns the returned pool. It is a copy of the strings so far, in index order.
    CObject::CStringMap* makePool() const
    {
        auto* pool = new CObject::CStringMap;
        pool->count = static_cast<int>(strings.size());
        for (const std::string& s : strings)
            pool->strings.add(CString(s.c_str()));
        return pool;
    }

private:
    // Returns the position of s and appends it if it is new, so equal strings share one index.
    int index(const std::string& s)
    {
        for (size_t i = 0; i < strings.size(); ++i)
            if (strings[i] == s)
                return static_cast<int>(i);
        strings.push_back(s);
        return static_cast<int>(strings.size() - 1);
    }
    // Low byte first: 300 is written as 0x2C, 0x01. A value above 65535 would lose its upper bits.
    static void u16(std::vector<unsigned char>& out, int v)
    {
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
    }
    // An element is a 0 byte, the attribute count with pairs of string indexes, then the child
    // count with tag, name and node for each child. An empty element takes five bytes. A template
    // is a 1 byte, its base tag, a four-byte length and the body.
    void writeNode(std::vector<unsigned char>& out, const Node& node)
    {
        if (node.isTemplate) {
            out.push_back(1);
            u16(out, index(node.baseTag));
            // The length stands before the body, so the body is first written into a buffer of its
            // own.
            std::vector<unsigned char> body;
            u16(body, index(node.baseTag));
            u16(body, index(""));
            writeNode(body, *node.body);
            // The length also covers the tag and the empty name in front of the body's node: with
            // an empty element it is 2 + 2 + 5 = 9.
            const uint32_t n = static_cast<uint32_t>(body.size());
            for (int i = 0; i < 4; ++i)
                out.push_back(static_cast<unsigned char>(n >> (8 * i)));
            out.insert(out.end(), body.begin(), body.end());
            return;
        }
        out.push_back(0);
        u16(out, static_cast<int>(node.attrs.size()));
        for (const auto& [name, value] : node.attrs) {
            u16(out, index(name));
            u16(out, index(value));
        }
        u16(out, static_cast<int>(node.children.size()));
        for (const auto& [tag, name, child] : node.children) {
            u16(out, index(tag));
            u16(out, index(name));
            writeNode(out, child);
        }
    }

    std::vector<std::string> strings;
};

class TemplateTest : public ObjectTest {
protected:
    // Loads node onto target as the loader does for a description's root.
    long load(CObject* target, const Node& node, bool inPlace = true)
    {
        // The buffer stays in the fixture, because a template loaded in place goes on using these
        // bytes after load has returned.
        bytes.push_back(std::make_unique<std::vector<unsigned char>>(description.write(node)));
        // Made after write, which fills the pool. The keeper is local, so load does not hold on to
        // the pool after it returns.
        CPtrKeeperRef<CObject::CStringMap*> pool(description.makePool());
        const unsigned char* cursor = bytes.back()->data();
        const long error = target->loadXMLDataInner(cursor, pool, inPlace, false, false, false, false);
        // The loader moves the cursor. A misread count or body length would leave it somewhere
        // other than the end.
        EXPECT_EQ(cursor, bytes.back()->data() + bytes.back()->size());
        return error;
    }

    // A template "box" of probes: width 10 and a title, with one child "inner".
    Node boxTemplate(const char* baseTag = "test:probe")
    {
        // The child inner is a probe whatever base tag the box gets.
        return templateNode(baseTag, element({{"width", "10"}, {"title", "T"}},
                                             {{"test:probe", "inner", element({{"a", "1"}})}}));
    }

    Description description;
    // Members are destroyed after TearDown has released the trees, so templates in place have
    // their bytes until then.
    std::vector<std::unique_ptr<std::vector<unsigned char>>> bytes;
};

TEST_F(TemplateTest, CreationAttributesOverrideTheTemplateWithOneHandlerCall)
{
    ASSERT_EQ(load(root, element({}, {{"template", "box", boxTemplate()}})), 0);
    ASSERT_TRUE(root->isTemplateAvailable(CString("box")));

    CObject::CAttributeMap createAttrs;
    // Given as a number, while the template has the string "10"; getIntAttribute reads either.
    createAttrs[CString("width")] = 20;
    journal().clear();
    cptr<CProbe*> made;
    ASSERT_EQ(root->createChild(made, CString("box"), CString("made"), true, &createAttrs, nullptr), 0);
    ASSERT_NE(made.get(), nullptr);
    EXPECT_EQ(str(made->getTag()), "test:probe");
    // The object keeps a link to the template record, although its tag is the base tag and not
    // "box".
    EXPECT_EQ(made->getTemplateObject(), root->findTemplate(CString("box")));
    EXPECT_EQ(made->getIntAttribute(CString("width")), 20);
    EXPECT_EQ(str(made->getStringAttribute(CString("title"))), "T");
    // createChild leaves the new object at state 3, while the child built from the template is
    // already at 4. In the journal width comes after title: the overriding value takes the later
    // place, and the 10 reaches no handler.
    EXPECT_EQ(made->getInitState(), 3);
    // One handler call per attribute, with the overriding value; then the template's children.
    EXPECT_EQ(journal(), (std::vector<std::string>{"init made", "made.title=T", "made.width=20",
                                                   "performAddChild made.inner", "init made.inner",
                                                   "made.inner.a=1"}));
    ASSERT_EQ(made->getChilds().getCount(), 1);
    EXPECT_EQ(str(made->getChilds()[0]->getFullName()), "made.inner");
    EXPECT_EQ(made->getChilds()[0]->getInitState(), 4);

    // Every object made from the template gets its own children.
    CProbe* again = nullptr;
    // The name is taken, so the object becomes made#1. It has no creation attributes, and its
    // width of 10 shows that the earlier 20 did not change the template.
    ASSERT_EQ(root->createChild(again, CString("box"), CString("made"), true, nullptr, nullptr), 0);
    EXPECT_EQ(str(again->getFullName()), "made#1");
    EXPECT_EQ(again->getIntAttribute(CString("width")), 10);
    EXPECT_EQ(str(again->getChilds()[0]->getFullName()), "made#1.inner");
}

TEST_F(TemplateTest, TemplateRecordIsAPlainFinishedChild)
{
    // Objects made by SetUp may already have written lines, and the check below is about the
    // record alone.
    console.lines.clear();
    ASSERT_EQ(load(root, element({}, {{"template", "box", boxTemplate()}})), 0);
    EXPECT_TRUE(console.lines.empty());
    ASSERT_EQ(root->getChilds().getCount(), 1);
    CObject* record = root->getChilds()[0];
    // Compares the exact class, which dynamic_cast would not do: the record is a plain CObject
    // even though its base tag belongs to probes.
    EXPECT_EQ(typeid(*record), typeid(CObject));
    EXPECT_EQ(str(record->getTag()), "template");
    EXPECT_EQ(record->getInitState(), 4);
    ASSERT_NE(record->getTemplateData(), nullptr);
    EXPECT_EQ(str(record->getTemplateData()->baseTag), "test:probe");
    EXPECT_TRUE(record->getTemplateData()->isInPlace);
    EXPECT_EQ(*CObject::valueOf(root->getTemplateHolders(), CString("box")), record);

    // Releasing the record takes it out of the templates map.
    record->release();
    // The map must drop the record along with the child, or a later search would find a released
    // object.
    EXPECT_TRUE(root->getTemplateHolders().isEmpty());
    EXPECT_FALSE(root->isTemplateAvailable(CString("box")));
}

TEST_F(TemplateTest, CopiedBodyOutlivesTheDescription)
{
    ASSERT_EQ(load(root, element({}, {{"template", "box", boxTemplate()}}), false), 0);
    EXPECT_FALSE(root->findTemplate(CString("box"))->getTemplateData()->isInPlace);
    // Overwrites the description, so a template that still read from it would not give the width
    // and the child checked below.
    std::fill(bytes.back()->begin(), bytes.back()->end(), 0xEE);
    CProbe* made = nullptr;
    ASSERT_EQ(root->createChild(made, CString("box"), CString("m"), true, nullptr, nullptr), 0);
    EXPECT_EQ(made->getIntAttribute(CString("width")), 10);
    EXPECT_EQ(made->getChilds().getCount(), 1);
}

TEST_F(TemplateTest, NearestTemplateWinsAndTemplatesCanBeBypassed)
{
    // The shared tree offers "box" as a COther; the panel has its own "box" of probes.
    ASSERT_EQ(load(CObject::SharedObject.get(), element({}, {{"template", "box", boxTemplate("test:other")}})), 0);
    CObject* panel = add(root, "core:object", "panel");
    ASSERT_EQ(load(panel, element({}, {{"template", "box", boxTemplate()}})), 0);
    // The search starts at the parent that is asked and goes up: deep finds the box of panel,
    // while root has none of its own and gets the one in the shared tree.
    CObject* deep = add(panel, "core:object", "deep");

    CObject* child = nullptr;
    ASSERT_EQ(deep->addChild(child, CString("box"), CString("b"), true), 0);
    EXPECT_NE(dynamic_cast<CProbe*>(child), nullptr);
    // The variable is used again; the child made before stays in the tree under deep.
    ASSERT_EQ(root->addChild(child, CString("box"), CString("b"), true), 0);
    EXPECT_NE(dynamic_cast<COther*>(child), nullptr);
    EXPECT_EQ(str(child->getTag()), "test:other");

    // Without templates the tag goes straight to the creator table.
    console.lines.clear();
    ASSERT_EQ(deep->addChild(child, CString("box"), CString("c"), false), 0);
    // "box" is not in the creator table, so a plain CObject is made. That is no error, but the
    // console gets a line that names the parent.
    EXPECT_EQ(typeid(*child), typeid(CObject));
    EXPECT_EQ(child->getTemplateObject(), nullptr);
    EXPECT_EQ(console.lines, (std::vector<std::string>{"Creating CObject 'c' (tag 'box') // panel.deep"}));
}

TEST_F(TemplateTest, TemplateWithUnknownBaseTagMakesAPlainObject)
{
    ASSERT_EQ(load(root, element({}, {{"template", "odd", templateNode("ui:unheard", element({{"x", "1"}}))}})), 0);
    console.lines.clear();
    CObject* child = nullptr;
    ASSERT_EQ(root->createChild(child, CString("odd"), CString("o"), true, nullptr, nullptr), 0);
    EXPECT_EQ(str(child->getTag()), "ui:unheard");
    // The attributes of the template are applied to the plain object as well.
    EXPECT_EQ(child->getIntAttribute(CString("x")), 1);
    // The parent is root with its empty full name, so the line ends without the "// panel.deep"
    // part seen in the test before.
    EXPECT_EQ(console.lines, (std::vector<std::string>{"Creating CObject 'o' (tag 'ui:unheard')"}));
}

// ---- Typed creation ----

TEST_F(TemplateTest, CreateChildErrors)
{
    ASSERT_EQ(load(root, element({}, {{"template", "other-box", boxTemplate("test:other")}})), 0);
    // Counted after loading, so the template record is included.
    const int before = root->getChilds().getCount();

    // A registered tag that is no run-time template.
    CProbe* out = reinterpret_cast<CProbe*>(0x1);
    std::vector<std::string> lines =
        errorLines(root->createChild(out, CString("test:probe"), CString("x"), true, nullptr, nullptr));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Run-time template 'test:probe' does not exist.");
    // The marker is compared and not followed. It is still there, so createChild leaves out alone
    // when it finds no template.
    EXPECT_EQ(out, reinterpret_cast<CProbe*>(0x1));
    EXPECT_EQ(root->getChilds().getCount(), before);

    // An object of another class is made, released again and reported.
    journal().clear();
    cptr<CProbe*> typed;
    lines = errorLines(root->createChild(typed, CString("other-box"), CString("y"), true, nullptr, nullptr));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Object of invalid class created (child tag 'other-box', child name 'y').");
    EXPECT_EQ(typed.get(), nullptr);
    // Here the template was found and a COther made, so an equal count shows that the object was
    // taken out again.
    EXPECT_EQ(root->getChilds().getCount(), before);
    // The name must be given up as well, or a lookup of "y" would lead to the released object.
    EXPECT_TRUE(root->getNamedChilds().find(CString("y")) == root->getNamedChilds().end());
}

TEST_F(TemplateTest, CreateChildWithoutTemplateAppliesAttributesDeferred)
{
    CObject::CAttributeMap attrs;
    attrs[CString("width")] = "5";
    attrs[CString("a")] = "6";
    CObject::CAttributeMap createAttrs;
    createAttrs[CString("a")] = "7";
    CProbe* made = nullptr;
    // The name a is given twice, 6 in attrs and 7 in createAttrs. Both are stored before any
    // handler runs, so the handler sees 7 alone.
    ASSERT_EQ(root->createChild(made, CString("test:probe"), CString("p"), false, &createAttrs, &attrs), 0);
    // Creation attributes, applied by init, override the ones set before it.
    EXPECT_EQ(journal(), (std::vector<std::string>{"init p", "p.width=5", "p.a=7"}));
    EXPECT_EQ(made->getInitState(), 3);
    EXPECT_EQ(made->getIntAttribute(CString("a")), 7);
}

TEST_F(TemplateTest, CreateChildFailureLeavesThePartlyBuiltChild)
{
    CObjectHandlers failing;
    CProbe::registerHandlers(failing);
    // Takes the place of the width handler that CProbe registered a line earlier.
    failing.regAttribute("width", [](CObject*, CAttribute&) -> long { return testError("@x No width."); });
    CObject::Creators[CString("test:failing")] = CObject::CObjectCreator{&CProbe::create, &failing};
    CObject::CAttributeMap attrs;
    attrs[CString("width")] = 1;
    CProbe* made = nullptr;
    const std::vector<std::string> lines =
        errorLines(root->createChild(made, CString("test:failing"), CString("f"), false, nullptr, &attrs));
    // Creators holds the address of a local table, so the entry goes before the ASSERT lines,
    // which could end the test early.
    CObject::Creators.erase(CString("test:failing"));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "No width.");
    // Position lines: updateState and initAttrs name the child, createChild the parent.
    EXPECT_EQ(lines[2].substr(lines[2].size() - 7), " ) // f");
    EXPECT_EQ(lines[3].substr(lines[3].size() - 7), " ) // f");
    // The parent is root, whose full name is empty, so nothing follows the bracket.
    EXPECT_EQ(lines[4].substr(lines[4].size() - 2), " )");
    ASSERT_NE(made, nullptr);
    // The object got past init, but the failing width handler kept it from the state 3 that a
    // successful call reaches.
    EXPECT_EQ(made->getInitState(), 1);
    EXPECT_EQ(root->getChilds().getCount(), 1);
    // After a failure the child stays in the tree and out points to it, so the caller has to
    // release it. Here that happens while the local handler table still exists.
    made->release();
}

// ---- Attributes read from a description ----

TEST_F(TemplateTest, EmptyOrFalseValuesOnlyReplaceExistingAttributes)
{
    // The probe is added but not initialised, so the values set and loaded below are stored
    // without a handler call.
    CProbe* target = probe(root, "t");
    target->setAttribute(CString("had"), CString("yes"), true);
    target->setAttribute(CString("had-too"), CString("yes"), true);
    ASSERT_EQ(load(target, element({{"had", "false"}, {"had-too", ""}, {"new", "false"}, {"new-empty", ""},
                                    {"kept", "False"}, {"zero", "0"}, {"blank", " "}, {"width", "1"},
                                    {"width", "2"}})),
              0);
    // On an existing attribute "false" becomes a Bool and an empty string makes it undefined, yet
    // the entry itself stays. The same values create nothing under a new name. "False", "0" and a
    // single space are ordinary values.
    EXPECT_EQ(target->findAttribute(CString("had"))->getType(), CAttribute::Bool);
    EXPECT_TRUE(target->findAttribute(CString("had-too"))->isUndef());
    EXPECT_EQ(target->findAttribute(CString("new")), nullptr);
    EXPECT_EQ(target->findAttribute(CString("new-empty")), nullptr);
    EXPECT_EQ(str(target->getStringAttribute(CString("kept"))), "False");
    EXPECT_EQ(target->getIntAttribute(CString("zero")), 0);
    EXPECT_EQ(str(target->getStringAttribute(CString("blank"))), " ");
    // The later value of a name wins; its handler waits for initialisation.
    EXPECT_EQ(target->getIntAttribute(CString("width")), 2);
    // The value 2 can be read although no handler has seen it yet.
    EXPECT_EQ(journal(), (std::vector<std::string>{}));
    EXPECT_EQ(target->updateState(), 0);
    // The 1 given first reaches no handler. The other names have none registered, so this is the
    // whole journal.
    EXPECT_EQ(journal(), (std::vector<std::string>{"t.width=2"}));
}

} // namespace
} // namespace lumo::objtest
