// Shared attributes over the process's application-data stores: the key and default they take,
// values written by one tree reaching every tree through the bridges, and damaged or missing
// stored values.
#include "CAppDataGlobal.h"
#include "CAppDataGroup.h"
#include "CAppDataLocal.h"
#include "CFileReplacer.h"
#include "CMemoryReader.h"
#include "CSharedAttribute.h"
#include "CWriteSeqBuffer.h"
#include "TestEventFixture.h"

#include <cstdlib>
#include <filesystem>
#include <list>

namespace lumo::evtest {
namespace {

using Lines = std::vector<std::string>;

// The stores are the process's own and keep the folders they first saw: every test of this
// process gets temporary Preferences folders before any test runs, removed when all have run.
class PreferencesEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "lumo-shared-attr-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        root = pattern;
        std::filesystem::create_directories(root / "local");
        setenv("LUMO_PREFS_USER", (root / "user").c_str(), 1);
        setenv("LUMO_PREFS_LOCAL", (root / "local").c_str(), 1);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    std::filesystem::path root;
};

[[maybe_unused]] ::testing::Environment* const Preferences =
    ::testing::AddGlobalTestEnvironment(new PreferencesEnvironment);

// Keys stay cached for the life of the process: each test takes keys of its own.
std::string uniqueKey(const char* base)
{
    static int counter = 0;
    return std::string(base) + "-" + std::to_string(++counter);
}

class SharedAttributeTest : public EventTest {
protected:
    static CObjectHandlers& sharedHandlers()
    {
        static CObjectHandlers handlers;
        return handlers;
    }

    void SetUp() override
    {
        EventTest::SetUp();
        CObject* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        CSharedAttribute::registerHandlers(sharedHandlers());
        CObject::Creators[CString("core:shared-attribute")] =
            CObject::CObjectCreator{&CSharedAttribute::create, &sharedHandlers()};
    }

    void TearDown() override
    {
        for (CObjectKeeper<CObject*>& keeper : otherRoots)
            keeper.reset();
        EventTest::TearDown();
        CObject::SharedObject = nullptr;
        CObject::Creators.erase(CString("core:shared-attribute"));
    }

    // A shared attribute under parent, set up as a description sets it up; returns the error
    // lines of its initialisation.
    Lines makeShared(CSharedAttribute*& out, CObject* parent, const char* name, const char* storage,
                     const char* attribute, const std::string& dataName, const char* def)
    {
        out = dynamic_cast<CSharedAttribute*>(add(parent, "core:shared-attribute", name));
        EXPECT_NE(out, nullptr);
        out->setAttribute(CString("storage-type"), CString(storage), false);
        out->setAttribute(CString("attribute"), CString(attribute), false);
        out->setAttribute(CString("data-name"), CString(dataName.c_str()), false);
        out->setAttribute(CString("def-value"), CString(def), false);
        long error = out->init();
        if (error == 0)
            error = out->initAttrs();
        if (error == 0)
            error = out->initChilds();
        return errorLines(error);
    }

    // Another editor tree: a root with its own server and its bridge "ui".
    CObject* makeOtherRoot()
    {
        auto* other = new CObject;
        other->initRoot(CNotifyServer::createRegistered());
        otherRoots.emplace_back();
        otherRoots.back() = other;
        EXPECT_NE(add(other, CStdEventBridge::Tag, "ui"), nullptr);
        return other->findObject(CString("ui"));
    }

    static std::string get(const CObject* object, const char* name)
    {
        return str(object->getStringAttribute(CString(name)));
    }

    static std::string storedBytes(CAppData& store, const std::string& key)
    {
        CAppData::CByteBuffer block;
        store.getData(CString(key.c_str()), block, CAppData::StringTag, false);
        return std::string(reinterpret_cast<const char*>(block.getPtr()), static_cast<size_t>(block.getCapacity()));
    }

    std::list<CObjectKeeper<CObject*>> otherRoots;
};

TEST_F(SharedAttributeTest, KeyIsTheObjectsNameAndNothingStoredGivesTheDefault)
{
    CObject* group = add(ui, "test:plain", "global-data");
    CSharedAttribute* fps = nullptr;
    const std::string name = uniqueKey("frames-per-second");
    ASSERT_EQ(makeShared(fps, group, name.c_str(), "global", "frames-per-second", "", "40"), Lines());
    EXPECT_EQ(str(fps->getKey()), name);
    EXPECT_EQ(fps->getStore(), &AppDataGlobal);
    EXPECT_EQ(get(fps, "frames-per-second"), "40");
}

TEST_F(SharedAttributeTest, StoresByScope)
{
    const struct {
        const char* storage;
        CAppData* store;
    } cases[] = {{"local", &AppDataLocal}, {"group", &AppDataGroup}, {"global", &AppDataGlobal}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.storage);
        CSharedAttribute* attr = nullptr;
        ASSERT_EQ(makeShared(attr, ui, c.storage, c.storage, "value", uniqueKey("scope"), "d"), Lines());
        EXPECT_EQ(attr->getStore(), c.store);
    }
}

TEST_F(SharedAttributeTest, ValueWrittenComesBackThroughTheBridge)
{
    const std::string key = uniqueKey("oversampling-level");
    CSharedAttribute* level = nullptr;
    ASSERT_EQ(makeShared(level, ui, "oversampling-level", "group", "level", key, "1"), Lines());
    ASSERT_EQ(get(level, "level"), "1");

    EXPECT_EQ(level->setValue(CString("1.5")), 0);
    // Stored at once as one string: its 32-bit count, then the bytes.
    EXPECT_EQ(storedBytes(AppDataGroup, key), std::string("\x03\x00\x00\x00" "1.5", 7));
    // The attribute itself follows only when the bridge's thread runs the posted update.
    EXPECT_EQ(get(level, "level"), "1");
    loop.pump();
    EXPECT_EQ(get(level, "level"), "1.5");
}

// A value the store refuses (a full disk): setValue says so with the text for the user, naming
// the folder, and the attribute keeps what is stored, also after the bridge has run.
TEST_F(SharedAttributeTest, AValueTheStoreRefusesIsAnErrorAndTheAttributeKeepsTheStoredOne)
{
    const std::string key = uniqueKey("wheel-steps");
    CSharedAttribute* wheel = nullptr;
    ASSERT_EQ(makeShared(wheel, ui, "wheel-steps", "global", "value", key, "false"), Lines());
    AppDataGlobal.getReplacer().setFailingStep(CFileReplacer::Step::Write);
    const Lines lines = errorLines(wheel->setValue(CString("true")));
    AppDataGlobal.getReplacer().setFailingStep(CFileReplacer::Step::None);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], "File write error. The change was not stored. No change can be kept until this folder can be "
                        "written:");
    EXPECT_EQ(lines[1], str(AppDataGlobal.getUserFolder()));
    loop.pump();
    EXPECT_EQ(get(wheel, "value"), "false");
    EXPECT_EQ(storedBytes(AppDataGlobal, key), "");
}

TEST_F(SharedAttributeTest, ValueSetInOneTreeReachesEveryTree)
{
    const std::string key = uniqueKey("ui-scale");
    CSharedAttribute* here = nullptr;
    CSharedAttribute* there = nullptr;
    ASSERT_EQ(makeShared(here, ui, "ui-scale", "local", "scale", key, "1.0"), Lines());
    ASSERT_EQ(makeShared(there, makeOtherRoot(), "ui-scale", "local", "scale", key, "1.0"), Lines());
    // A follower elsewhere in the second tree takes the value through a live link.
    CObject* view = add(there->getParent(), "test:plain", "view");
    ASSERT_EQ(view->setAttribute(CString("scale"), CString("{*/ui.ui-scale scale}"), true), 0);
    ASSERT_EQ(get(view, "scale"), "1.0");

    EXPECT_EQ(there->setValue(CString("2.0")), 0);
    loop.pump();
    EXPECT_EQ(get(here, "scale"), "2.0");
    EXPECT_EQ(get(there, "scale"), "2.0");
    EXPECT_EQ(get(view, "scale"), "2.0");
}

TEST_F(SharedAttributeTest, WithoutABridgeTheValueIsReadOnce)
{
    const std::string key = uniqueKey("drag-precision");
    CSharedAttribute* bridged = nullptr;
    CSharedAttribute* loose = nullptr;
    ASSERT_EQ(makeShared(bridged, ui, "bridged", "global", "precision", key, "0.5"), Lines());
    ASSERT_EQ(makeShared(loose, root, "loose", "global", "precision", key, "0.5"), Lines());
    bridged->setValue(CString("0.25"));
    loop.pump();
    EXPECT_EQ(get(bridged, "precision"), "0.25");
    EXPECT_EQ(get(loose, "precision"), "0.5");
}

TEST_F(SharedAttributeTest, UnreadableBlockGivesTheEmptyValue)
{
    const std::string key = uniqueKey("damaged");
    CSharedAttribute* attr = nullptr;
    ASSERT_EQ(makeShared(attr, ui, "damaged", "local", "value", key, "default"), Lines());
    // Two bytes: too short for a string's count.
    CAppData::CByteBuffer block;
    block.allocinit(2);
    block.getPtr()[0] = 7;
    block.getPtr()[1] = 0;
    AppDataLocal.setData(CString(key.c_str()), block, nullptr, CAppData::StringTag);
    loop.pump();
    const CAttribute* value = attr->findAttribute(CString("value"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(get(attr, "value"), "");
}

TEST_F(SharedAttributeTest, ReleasedAttributeHearsNoMore)
{
    const std::string key = uniqueKey("released");
    CSharedAttribute* gone = nullptr;
    CSharedAttribute* writer = nullptr;
    ASSERT_EQ(makeShared(gone, ui, "gone", "global", "value", key, "a"), Lines());
    ASSERT_EQ(makeShared(writer, ui, "writer", "global", "value", key, "a"), Lines());
    gone->release();
    writer->setValue(CString("b"));
    loop.pump();
    EXPECT_EQ(get(writer, "value"), "b");
}

TEST_F(SharedAttributeTest, InitErrors)
{
    const struct {
        const char* storage;
        const char* attribute;
        const char* message;
    } cases[] = {
        {"shared", "value", "Invalid storage type \"shared\" specified."},
        {"", "value", "Invalid storage type \"\" specified."},
        {"Local", "value", "Invalid storage type \"Local\" specified."},
        {"local", "", "No attached attribute name specified."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        CSharedAttribute* attr = nullptr;
        const Lines lines = makeShared(attr, ui, "broken", c.storage, c.attribute, uniqueKey("broken"), "d");
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ(lines[0], c.message);
        EXPECT_TRUE(startsWith(lines[1], "Sources/Core/CSharedAttribute( ") && endsWith(lines[1], " ) // ui.broken"))
            << lines[1];
        // It follows nothing and never set its attribute.
        EXPECT_EQ(attr->findAttribute(CString("value")), nullptr);
        attr->release();
    }
}

} // namespace
} // namespace lumo::evtest
