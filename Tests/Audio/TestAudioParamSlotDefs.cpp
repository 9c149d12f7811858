// The small definitions beside the parameter definitions: slot allocation, name remaps and
// shared storage. What init and initChilds keep, and their exact messages with the object's
// full name.
#include "CAppDataGlobal.h"
#include "CAppDataGroup.h"
#include "CAppDataLocal.h"
#include "CAudioParamAllocDef.h"
#include "CAudioParamRemapDef.h"
#include "CAudioParamSharedStorage.h"
#include "ParamTestSupport.h"

#include <string>
#include <utility>
#include <vector>

namespace lumo {
namespace {

using namespace paramtest;
// A vector, not an initializer list: the tables keep their cases' attributes alive.
using Attrs = std::vector<std::pair<const char*, const char*>>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Puts the three definition classes under their tags in the shared creator table for the length of
// one test and makes a folder "defs" to hold the objects. The tests add objects without
// initialising them and call init or initChilds themselves, so the error those return is the thing
// compared. A result whose first line is empty counts as success.
class AudioParamSlotDefsTest : public ParamModelTest {
protected:
    void SetUp() override
    {
        ParamModelTest::SetUp();
        // Must come before any object is added, since the tests name their objects by tag alone.
        for (const auto& [tag, create] : Tags)
            CObject::Creators[CString(tag)] = CObject::CObjectCreator{ create, &CObject::DefHandlers };
        // The folder's name becomes the front of each object's full name, which is why
        // expectMessage looks for "defs." before the name.
        defs = addInitialised(CObject::SharedObject.get(), "test:folder", "defs", {});
    }
    void TearDown() override
    {
        // The creator table is static and outlives the fixture, so the entries made in SetUp are
        // taken out again here, before the base class tears down.
        for (const auto& entry : Tags)
            CObject::Creators.erase(CString(entry.first));
        ParamModelTest::TearDown();
    }

    // An object of that tag with the attributes set, not yet initialised.
    CObject* add(CObject* parent, const char* tag, const std::string& name, Attrs attrs)
    {
        CObject* child = nullptr;
        // EXPECT and not ASSERT, because a fatal assertion of the test library can only stand in a
        // function that returns void.
        EXPECT_EQ(firstLine(parent->addChild(child, CString(tag), CString(name.c_str()), false)), "");
        // The attributes go in before the caller runs init, which is what reads them. A name left
        // out of the list stays unset, which is a different case from one set to an empty text.
        for (const auto& [key, value] : attrs)
            child->setAttribute(CString(key), CString(value), false);
        return child;
    }

    // The message line, and that the last line comes from the class's file and names the object.
    void expectMessage(long error, const std::string& message, const char* file, const std::string& name)
    {
        // An error reads as several lines: the message comes first and the place that reported it
        // last. At least two are required so that both checks don't look at the same line.
        const std::vector<std::string> lines = streamtest::allLines(error);
        ASSERT_GE(lines.size(), 2u) << name;
        EXPECT_EQ(lines[0], message) << name;
        // Searching backwards from position 0 can match only at the very start, so a result of 0
        // means "starts with".
        EXPECT_EQ(lines.back().rfind(std::string("Sources/Audio/") + file + "( ", 0), 0u) << lines.back();
        // What stands between the brackets is not compared, so code may move within its file
        // without breaking the tests. The rest must match to the end: for "alloc0" it is exactly "
        // ) // defs.alloc0".
        const size_t tail = lines.back().find(" ) ");
        ASSERT_NE(tail, std::string::npos) << lines.back();
        EXPECT_EQ(lines.back().substr(tail), " ) // defs." + name);
    }

    // Copies the remaps into standard strings so that whole lists can be compared and printed.
    // Their order is kept, so a wrong order fails too.
    static Pairs pairs(const CAudioParamRemapDef& def)
    {
        Pairs out;
        for (int i = 0; i < def.remaps.getCount(); ++i)
            out.emplace_back(str(def.remaps[i].first), str(def.remaps[i].second));
        return out;
    }

    // SetUp and TearDown both walk this one table, so a tag added here is registered and erased
    // without further changes.
    static constexpr std::pair<const char*, CObject* (*)()> Tags[] = {
        { "audio:param-alloc", &CAudioParamAllocDef::create },
        { "audio:param-remap", &CAudioParamRemapDef::create },
        { "audio:param-shared-storage", &CAudioParamSharedStorage::create },
    };
    CObject* defs = nullptr;
    // Gives each table row its own object name below the one folder. The test library builds a new
    // fixture for each test, so counting starts at 0 again.
    int serial = 0;
};

TEST_F(AudioParamSlotDefsTest, AllocationKeepsSlotAndFlags)
{
    // Both "true" and "1" must read as true. The all-groups flag is left out on purpose to show
    // that it stays false while its neighbours are set.
    auto* def = dynamic_cast<CAudioParamAllocDef*>(add(defs, "audio:param-alloc", "a",
        { { "param-name", "freq" }, { "index", "2" }, { "use-all-elements", "true" }, { "is-smooth-update", "1" } }));
    ASSERT_NE(def, nullptr);
    ASSERT_EQ(firstLine(def->init()), "");
    EXPECT_EQ(str(def->paramName), "freq");
    EXPECT_EQ(def->index, 2);
    EXPECT_FALSE(def->useAllGroups);
    EXPECT_TRUE(def->useAllElements);
    EXPECT_TRUE(def->isSmoothUpdate);

    // With the name alone, init succeeds: the index falls back to 0 and the three flags to false.
    auto* plain = dynamic_cast<CAudioParamAllocDef*>(add(defs, "audio:param-alloc", "b", { { "param-name", "gain" } }));
    ASSERT_EQ(firstLine(plain->init()), "");
    EXPECT_EQ(plain->index, 0);
    EXPECT_FALSE(plain->useAllGroups || plain->useAllElements || plain->isSmoothUpdate);
}

TEST_F(AudioParamSlotDefsTest, AllocationMessages)
{
    // A missing name and an empty one give the same message. The last row has two faults, an empty
    // name and index -3, and expects the name's message, so the name has to be checked before the
    // index.
    const std::pair<Attrs, std::string> cases[] = {
        { { { "param-name", "freq" }, { "index", "-3" } }, "Invalid parameter's 'freq' index '-3' specified." },
        { { { "index", "1" } }, "Invalid parameter name specified." },
        { { { "param-name", "" }, { "index", "-3" } }, "Invalid parameter name specified." },
    };
    for (const auto& [attrs, message] : cases) {
        const std::string name = "alloc" + std::to_string(serial++);
        expectMessage(add(defs, "audio:param-alloc", name, attrs)->init(), message, "CAudioParamAllocDef", name);
    }
}

TEST_F(AudioParamSlotDefsTest, RemapTextTable)
{
    // An empty orig or target means that the attribute is not set at all; the texts become
    // "content" children. An empty message means that initChilds must succeed, and the pairs are
    // compared in either case.
    struct Case {
        const char* orig;
        const char* target;
        std::vector<const char*> texts;
        Pairs pairs;
        std::string message;
    };
    // With a semicolon in the text, blanks around the names are dropped and empty pieces are
    // skipped. Without one, blanks separate the pairs, so "a=b c=d" gives two pairs while "a = b"
    // falls apart and is refused. The message quotes the whole text and not just the bad piece.
    // Half an attribute pair, "x" without a target, counts as no remapping.
    const Case cases[] = {
        { "", "", { "a=b;c = d" }, { { "a", "b" }, { "c", "d" } }, "" },
        { "", "", { "a=b c=d" }, { { "a", "b" }, { "c", "d" } }, "" },
        { "", "", { " a = b ;\t c=\nd\r;;" }, { { "a", "b" }, { "c", "d" } }, "" },
        { "", "", { "a=b=c" }, {}, "Invalid remapping string 'a=b=c' defined." },
        { "", "", { "a=" }, {}, "Invalid remapping string 'a=' defined." },
        { "", "", { "a = b" }, {}, "Invalid remapping string 'a = b' defined." },
        // Pairs found before the bad piece stay.
        { "", "", { "a=b;x;c=d" }, { { "a", "b" } }, "Invalid remapping string 'a=b;x;c=d' defined." },
        { "x", "y", {}, { { "x", "y" } }, "" },
        { "x", "", {}, {}, "No remappings defined." },
        { "", "", { "" }, {}, "No remappings defined." },
        // The attribute pair first, then every text child in order.
        { "x", "y", { "a=^p.q", "routing=^io-params.in-routing" },
          { { "x", "y" }, { "a", "^p.q" }, { "routing", "^io-params.in-routing" } }, "" },
    };
    for (const Case& c : cases) {
        const std::string name = "remap" + std::to_string(serial++);
        CObject* object = add(defs, "audio:param-remap", name, {});
        if (*c.orig != 0)
            object->setAttribute(CString("orig"), CString(c.orig), false);
        if (*c.target != 0)
            object->setAttribute(CString("new"), CString(c.target), false);
        // Numbered names keep several text children of one object apart.
        int n = 0;
        for (const char* text : c.texts)
            add(object, "content", "text" + std::to_string(n++), { { "value", text } });
        // A child of another type is no text, whatever its value.
        add(object, "test:folder", "other", { { "value", "p=q" } });
        auto* def = dynamic_cast<CAudioParamRemapDef*>(object);
        ASSERT_NE(def, nullptr);
        // Called without init before it: the attribute pair is expected from this call too,
        // together with the children's texts.
        const long error = def->initChilds();
        if (c.message.empty())
            EXPECT_EQ(firstLine(error), "") << name;
        else
            expectMessage(error, c.message, "CAudioParamRemapDef", name);
        // Checked after failures as well, because pairs read before the error are expected to
        // remain.
        EXPECT_EQ(pairs(*def), c.pairs) << name;
    }
}

TEST_F(AudioParamSlotDefsTest, SharedStorageChoosesStore)
{
    // The addresses are compared below, so the definition must point to the very store object and
    // not to one like it.
    const std::pair<const char*, CAppData*> stores[] = {
        { "local", &AppDataLocal }, { "group", &AppDataGroup }, { "global", &AppDataGlobal } };
    for (const auto& [type, store] : stores) {
        auto* def = dynamic_cast<CAudioParamSharedStorage*>(add(defs, "audio:param-shared-storage",
            "s" + std::to_string(serial++), { { "param", "meter-rmstime" }, { "data-name", "integration-time" },
                                              { "storage-type", type } }));
        ASSERT_NE(def, nullptr);
        ASSERT_EQ(firstLine(def->init()), "") << type;
        EXPECT_EQ(def->appData, store) << type;
        EXPECT_EQ(str(def->paramName), "meter-rmstime");
        EXPECT_EQ(str(def->dataName), "integration-time");
    }
}

TEST_F(AudioParamSlotDefsTest, SharedStorageMessages)
{
    // Each row spoils one attribute and leaves the other two valid, so its message can come from
    // that attribute alone. "Local" and "global " show that the type is matched with its case and
    // without trimming, and a missing type is reported as an empty one.
    const std::pair<Attrs, std::string> cases[] = {
        { { { "data-name", "k" }, { "storage-type", "local" } }, "Invalid parameter name specified." },
        { { { "param", "p" }, { "storage-type", "local" } }, "Invalid shared data name specified." },
        { { { "param", "p" }, { "data-name", "k" }, { "storage-type", "Local" } },
          "Invalid storage type \"Local\" specified." },
        { { { "param", "p" }, { "data-name", "k" } }, "Invalid storage type \"\" specified." },
        { { { "param", "p" }, { "data-name", "k" }, { "storage-type", "global " } },
          "Invalid storage type \"global \" specified." },
    };
    for (const auto& [attrs, message] : cases) {
        const std::string name = "store" + std::to_string(serial++);
        expectMessage(add(defs, "audio:param-shared-storage", name, attrs)->init(), message,
                      "CAudioParamSharedStorage", name);
    }
}

} // namespace
} // namespace lumo
