// Typed lookups: an object found by path or by the path in an attribute, checked against the
// class the caller needs, and the typed creation of children under a name already in use.
#include "TestObjectFixture.h"

namespace lumo::objtest {
namespace {

class LookupTest : public ObjectTest {
protected:
    void SetUp() override
    {
        ObjectTest::SetUp();
        ui = add(root, "core:object", "ui");
        main = probe(ui, "main");
        other = add(ui, "test:other", "other");
        CObject* links = add(root, "core:shortcut", "links");
        add(links, "core:object", "main")->setAttribute(CString("target"), CString("/ui.main"), true);
    }

    static bool endsWith(const std::string& text, const std::string& tail)
    {
        return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
    }

    // Two lines: the message, and a position in the object model naming the caller.
    static void expectError(long error, const std::string& message, const std::string& caller)
    {
        const std::vector<std::string> lines = errorLines(error);
        ASSERT_EQ(lines.size(), 2u) << message;
        EXPECT_EQ(lines[0], message);
        EXPECT_EQ(lines[1].rfind("Sources/Core/CObject( ", 0), 0u) << lines[1];
        EXPECT_TRUE(endsWith(lines[1], caller.empty() ? " )" : " ) // " + caller)) << lines[1];
    }

    CObject* ui = nullptr;
    CProbe* main = nullptr;
    CObject* other = nullptr;
};

TEST_F(LookupTest, FindObjectCheckedFindsObjectsOfTheClass)
{
    cptr<CObject*> any;
    EXPECT_EQ(main->findObjectChecked(any, CString("^other")), 0);
    EXPECT_EQ(any.get(), other);
    cptr<CProbe*> typed;
    EXPECT_EQ(root->findObjectChecked(typed, CString("ui.main")), 0);
    EXPECT_EQ(typed.get(), main);
    // Through a shortcut, and as a base class.
    typed = nullptr;
    EXPECT_EQ(other->findObjectChecked(typed, CString("links.main")), 0);
    EXPECT_EQ(typed.get(), main);
    cptr<CCheckedObject*> base;
    EXPECT_EQ(other->findObjectChecked(base, CString("^main")), 0);
    EXPECT_EQ(base.get(), static_cast<CCheckedObject*>(main));
}

TEST_F(LookupTest, FindObjectCheckedErrors)
{
    // Nothing found: the output is untouched; the second text is the name the path denotes.
    cptr<CObject*> any(ui);
    expectError(main->findObjectChecked(any, CString("^.missing.deeper")),
                "Unable to find object '^.missing.deeper' ('ui.missing.deeper')", "ui.main");
    EXPECT_EQ(any.get(), ui);
    cptr<CProbe*> typed(main);
    expectError(root->findObjectChecked(typed, CString("")), "Unable to find object '' ('')", "");
    EXPECT_EQ(typed.get(), main);
    // Another class: the output becomes null even though it held an object.
    expectError(ui->findObjectChecked(typed, CString(".other")), "Incompatible type of object '.other' ('ui.other')",
                "ui");
    EXPECT_EQ(typed.get(), nullptr);
}

TEST_F(LookupTest, FindObjectByAttrFindsTheObjectNamedByTheAttribute)
{
    other->setAttribute(CString("main-name"), CString("^.main"), true);
    cptr<CProbe*> typed;
    EXPECT_EQ(other->findObjectByAttr(typed, CString("main-name"), true), 0);
    EXPECT_EQ(typed.get(), main);
    // The const form, called on a const object.
    const CObject* constOther = other;
    cptr<const CProbe*> constTyped;
    EXPECT_EQ(constOther->findObjectByAttr(constTyped, CString("main-name"), false), 0);
    EXPECT_EQ(constTyped.get(), main);
    // A value that is not text is read in its text form.
    cptr<CObject*> any;
    CObject* numbered = add(root, "core:object", "5");
    other->setAttribute(CString("number"), 5, true);
    EXPECT_EQ(other->findObjectByAttr(any, CString("number"), true), 0);
    EXPECT_EQ(any.get(), numbered);
}

TEST_F(LookupTest, FindObjectByAttrOptionalLinkMayBeMissing)
{
    // Absent or empty and not required: success with a null output, whatever it held.
    cptr<CProbe*> typed(main);
    EXPECT_EQ(other->findObjectByAttr(typed, CString("absent"), false), 0);
    EXPECT_EQ(typed.get(), nullptr);
    other->setAttribute(CString("empty"), CString(""), true);
    typed = main;
    EXPECT_EQ(other->findObjectByAttr(typed, CString("empty"), false), 0);
    EXPECT_EQ(typed.get(), nullptr);
}

TEST_F(LookupTest, FindObjectByAttrErrors)
{
    cptr<CProbe*> typed(main);
    expectError(other->findObjectByAttr(typed, CString("absent"), true),
                "Object name attribute 'absent' cannot be empty.", "ui.other");
    EXPECT_EQ(typed.get(), nullptr);

    other->setAttribute(CString("bad"), CString("ui.main.knob"), true);
    typed = main;
    expectError(other->findObjectByAttr(typed, CString("bad"), true),
                "Name attribute 'bad' refers to a non-existent object 'ui.main.knob' ('ui.main.knob')", "ui.other");
    EXPECT_EQ(typed.get(), main);

    other->setAttribute(CString("self"), CString("."), true);
    expectError(other->findObjectByAttr(typed, CString("self"), false),
                "Name attribute 'self' refers to object '.' ('ui.other') of incompatible type.", "ui.other");
    EXPECT_EQ(typed.get(), nullptr);
}

TEST_F(LookupTest, CreateChildUnderAUsedNameTakesTheNextIndex)
{
    probe(ui, "dup");
    CProbe* made = nullptr;
    ASSERT_EQ(ui->createChild(made, CString("test:probe"), CString("dup"), false, nullptr, nullptr), 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(str(made->getFullName()), "ui.dup#1");
    EXPECT_EQ(ui->findObjectInternal(CString(".dup#")), made);

    // A child of the wrong class goes again; the message quotes the name as given, and the
    // name it had taken is free once more.
    cptr<CProbe*> typed;
    expectError(ui->createChild(typed, CString("test:other"), CString("dup"), false, nullptr, nullptr),
                "Object of invalid class created (child tag 'test:other', child name 'dup').", "ui");
    EXPECT_EQ(typed.get(), nullptr);
    EXPECT_EQ(ui->findObjectInternal(CString(".dup#2")), nullptr);
    EXPECT_EQ(ui->findObjectInternal(CString(".dup#")), made);
    EXPECT_EQ(childNames(ui), (std::vector<std::string>{"main", "other", "dup", "dup#1"}));
}

} // namespace
} // namespace lumo::objtest
