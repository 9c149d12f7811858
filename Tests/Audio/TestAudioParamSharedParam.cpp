// Shared parameters over real application-data stores in temporary folders: the default taken
// when the key is empty, writes without echo, another instance's write arriving, texts the
// converter refuses, raw blocks, undefined parameters, and two instances changing one key on
// two threads.
// First: its fixture names the global testing namespace, which lumo::streamtest would hide.
#include "TestAppDataFolders.h"

#include "CAppDataLocal.h"
#include "CAttribute.h"
#include "CAudioParamCollectorSharedParam.h"
#include "CAudioParamInfo.h"
#include "CFileReplacer.h"
#include "ParamRoadSupport.h"

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace lumo {
namespace {

using namespace paramtest;

class AudioParamSharedParamTest : public ParamRoadTest {
protected:
    void SetUp() override
    {
        ParamRoadTest::SetUp();
        // In memory where there is such a folder: every change of a shared parameter is a synced
        // file write, and the two-thread case makes twenty thousand of them.
        const std::filesystem::path memory("/dev/shm");
        std::error_code ignored;
        const std::filesystem::path base =
            std::filesystem::is_directory(memory, ignored) ? memory : std::filesystem::temp_directory_path();
        root = apptest::makePrefsFolders("lumo-shared", base);
        ASSERT_FALSE(root.empty());
        AppDataLocal.reset();

        // A second instance of the plug-in, beside the fixture's.
        CObject* otherRoot = new CObject;
        otherRoot->initRoot(nullptr);
        other = otherRoot;
        CObject* plugin = addInitialised(otherRoot, "test:folder", "plugin", {});
        addInitialised(plugin, "audio:audio-env", "audio-env", {});
        otherCollector = dynamic_cast<CAudioParamCollector*>(
            addInitialised(plugin, "audio:param-collector", "param-collector", { { "env", "^audio-env" } }));
        ASSERT_NE(otherCollector, nullptr);

        describe(numInfo, 1, 0, 0.0, 100.0, "10");
        describe(textInfo, 1, 1, 0.0, 0.0, "Dark");
        describe(rawInfo, 1, 2, 0.0, 0.0, "x");
        numInfo.fullName = textInfo.fullName = rawInfo.fullName = CString("plugin.shared");
    }
    void TearDown() override
    {
        other.reset();
        AppDataLocal.reset();
        std::filesystem::remove_all(root);
        ParamRoadTest::TearDown();
    }

    // The parameter of that name in a collector, defined by info (applied directly).
    static CAudioParam* definedIn(CAudioParamCollector* owner, const char* name, const CAudioParamInfo& info)
    {
        CAudioParam* param = owner->getParam(CString(name));
        param->assignParamInfo(info, nullptr, CAudioParamDist(nullptr, nullptr, true));
        return param;
    }

    static double first(CAudioParam* param)
    {
        CAudioParamSync sync(param, nullptr);
        return param->getStorage().getElementValue(0, 0, -1.0);
    }

    static std::string stored(const char* key) { return str(AppDataLocal.getString(CString(key), CString("<none>"))); }

    static void setText(const char* key, const char* text, const void* sender = nullptr)
    {
        AppDataLocal.setString(CString(key), CString(text), sender);
    }

    static std::string rawOf(CAudioParam* param)
    {
        CAudioParamSync sync(param, nullptr);
        int key = 0;
        CAttribute::roundToInt(param->getStorage().getGroupValues(0)[0], key);
        const CBuffer<unsigned char, 48>& bytes = param->getStorage().getData().getRawData(key);
        return std::string(reinterpret_cast<const char*>(bytes.getPtr()), static_cast<size_t>(bytes.getCapacity()));
    }

    apptest::SavedEnv savedUser{ "LUMO_PREFS_USER" };
    apptest::SavedEnv savedLocal{ "LUMO_PREFS_LOCAL" };
    std::filesystem::path root;
    CObjectKeeper<CObject*> other;
    CAudioParamCollector* otherCollector = nullptr;
    CAudioParamInfo numInfo, textInfo, rawInfo;
};

TEST_F(AudioParamSharedParamTest, EmptyKeyGivesTheDefaultAndWritesGoOutWithoutEcho)
{
    CAudioParam* param = definedIn(collector, "plugin.shared", numInfo);
    RecordListener heard(param);
    auto* shared = collector->attachSharedParam(CString("plugin.shared"), &AppDataLocal, CString("meter-time"));
    EXPECT_EQ(str(shared->getDefaultText()), "10.000");
    EXPECT_EQ(first(param), 10.0);
    // Taken from the store: set once, with the binding as sender, and not written back.
    ASSERT_EQ(heard.heard.size(), 1u);
    EXPECT_EQ(heard.heard[0].sender, shared);
    EXPECT_EQ(stored("meter-time"), "<none>");

    heard.heard.clear();
    param->setSingleElement(42.5, nullptr, nullptr);
    EXPECT_EQ(stored("meter-time"), "42.500");
    // The store's notification of that write did not set the parameter again.
    EXPECT_EQ(heard.heard.size(), 1u);
    // Written to the user's folder: a fresh read finds it.
    AppDataLocal.reset();
    EXPECT_EQ(stored("meter-time"), "42.500");
    EXPECT_EQ(collector->getSharedParams().getCount(), 1);
}

TEST_F(AudioParamSharedParamTest, StoredValueIsTakenAndOtherWritesArrive)
{
    setText("meter-time", "25");
    CAudioParam* mine = definedIn(collector, "plugin.shared", numInfo);
    CAudioParam* theirs = definedIn(otherCollector, "plugin.shared", numInfo);
    collector->attachSharedParam(CString("plugin.shared"), &AppDataLocal, CString("meter-time"));
    otherCollector->attachSharedParam(CString("plugin.shared"), &AppDataLocal, CString("meter-time"));
    EXPECT_EQ(first(mine), 25.0);
    EXPECT_EQ(first(theirs), 25.0);

    theirs->setSingleElement(60, nullptr, nullptr);
    EXPECT_EQ(first(mine), 60.0);
    setText("meter-time", "75");
    EXPECT_EQ(first(mine), 75.0);
    EXPECT_EQ(first(theirs), 75.0);
    // Only element 0 of group 0 is shared.
    const std::vector<double> one{ 5 };
    mine->setElements(change(numInfo.storageInfo, 1, 0, one), nullptr, CAudioParamDist());
    EXPECT_EQ(stored("meter-time"), "75.000");
}

TEST_F(AudioParamSharedParamTest, RefusedTextChangesNothing)
{
    CAudioParam* param = definedIn(collector, "plugin.shared", numInfo);
    collector->attachSharedParam(CString("plugin.shared"), &AppDataLocal, CString("meter-time"));
    param->setSingleElement(30, nullptr, nullptr);
    RecordListener heard(param);
    setText("meter-time", "fast");
    EXPECT_EQ(first(param), 30.0);
    EXPECT_TRUE(heard.heard.empty());
    // The store keeps the refused text; the parameter writes its own on its next change.
    EXPECT_EQ(stored("meter-time"), "fast");
}

// A write the store refuses (a full disk) sets the parameter back to what the store holds, for
// numbers, strings and raw blocks alike, and leaves one notice for the editor to take; the other
// instance hears nothing. Once the store writes again, changes are stored as before.
TEST_F(AudioParamSharedParamTest, ARefusedWriteSetsTheParameterBackToWhatIsStored)
{
    setText("meter-time", "25");
    setText("uicolor-name", "Ocean");
    CAppData::CByteBuffer block;
    block.allocinit(3);
    std::memcpy(block.getPtr(), "abc", 3);
    AppDataLocal.setData(CString("uicolor-palette"), block, nullptr, CAudioParamCollector::CSharedParam::RawDataTag);
    CAudioParam* number = definedIn(collector, "plugin.shared", numInfo);
    CAudioParam* name = definedIn(collector, "plugin.name", textInfo);
    CAudioParam* palette = definedIn(collector, "plugin.palette", rawInfo);
    CAudioParam* theirs = definedIn(otherCollector, "plugin.shared", numInfo);
    collector->attachSharedParam(CString("plugin.shared"), &AppDataLocal, CString("meter-time"));
    collector->attachSharedParam(CString("plugin.name"), &AppDataLocal, CString("uicolor-name"));
    collector->attachSharedParam(CString("plugin.palette"), &AppDataLocal, CString("uicolor-palette"));
    otherCollector->attachSharedParam(CString("plugin.shared"), &AppDataLocal, CString("meter-time"));
    ASSERT_FALSE(AppDataLocal.takeUntoldWriteFailure());

    AppDataLocal.getReplacer().setFailingStep(CFileReplacer::Step::Write);
    RecordListener heard(theirs);
    number->setSingleElement(60, nullptr, nullptr);
    EXPECT_EQ(first(number), 25.0);
    EXPECT_TRUE(AppDataLocal.takeUntoldWriteFailure());
    EXPECT_FALSE(AppDataLocal.takeUntoldWriteFailure()) << "one notice, taken once";
    name->setStringElement(0, 0, CString("Forest"), nullptr, nullptr, CAudioParamDist());
    {
        CAudioParamSync sync(name, nullptr);
        EXPECT_EQ(str(name->getStringElement(0, 0, sync)), "Ocean");
    }
    CBuffer<unsigned char, 48> bytes;
    bytes.allocinit(2);
    std::memcpy(bytes.getPtr(), "pq", 2);
    palette->moveRawDataElement(0, 0, bytes, nullptr, nullptr, CAudioParamDist());
    EXPECT_EQ(rawOf(palette), "abc");
    EXPECT_TRUE(AppDataLocal.takeUntoldWriteFailure());
    EXPECT_EQ(first(theirs), 25.0);
    EXPECT_TRUE(heard.heard.empty());
    EXPECT_EQ(stored("meter-time"), "25");
    EXPECT_EQ(stored("uicolor-name"), "Ocean");

    AppDataLocal.getReplacer().setFailingStep(CFileReplacer::Step::None);
    number->setSingleElement(70, nullptr, nullptr);
    EXPECT_EQ(first(number), 70.0);
    EXPECT_EQ(first(theirs), 70.0);
    EXPECT_EQ(stored("meter-time"), "70.000");
    EXPECT_FALSE(AppDataLocal.takeUntoldWriteFailure());
}

TEST_F(AudioParamSharedParamTest, StringsAndRawBlocks)
{
    CAudioParam* name = definedIn(collector, "plugin.name", textInfo);
    CAudioParam* theirName = definedIn(otherCollector, "plugin.name", textInfo);
    auto* shared = collector->attachSharedParam(CString("plugin.name"), &AppDataLocal, CString("uicolor-name"));
    otherCollector->attachSharedParam(CString("plugin.name"), &AppDataLocal, CString("uicolor-name"));
    EXPECT_EQ(str(shared->getDefaultText()), "Dark");
    name->setStringElement(0, 0, CString("Ocean"), nullptr, nullptr, CAudioParamDist());
    EXPECT_EQ(stored("uicolor-name"), "Ocean");
    {
        CAudioParamSync sync(theirName, nullptr);
        EXPECT_EQ(str(theirName->getStringElement(0, 0, sync)), "Ocean");
    }

    CAudioParam* palette = definedIn(collector, "plugin.palette", rawInfo);
    CBuffer<unsigned char, 48> bytes;
    bytes.allocinit(3);
    std::memcpy(bytes.getPtr(), "abc", 3);
    palette->moveRawDataElement(0, 0, bytes, nullptr, nullptr, CAudioParamDist());
    // Nothing stored: the parameter keeps its value.
    auto* raw = collector->attachSharedParam(CString("plugin.palette"), &AppDataLocal, CString("uicolor-palette"));
    EXPECT_EQ(str(raw->getDefaultText()), "");
    EXPECT_EQ(rawOf(palette), "abc");
    // An empty block changes nothing either; a stored block is taken.
    CAppData::CByteBuffer block;
    AppDataLocal.setData(CString("uicolor-palette"), block, nullptr, CAudioParamCollector::CSharedParam::RawDataTag);
    EXPECT_EQ(rawOf(palette), "abc");
    block.allocinit(4);
    std::memcpy(block.getPtr(), "wxyz", 4);
    AppDataLocal.setData(CString("uicolor-palette"), block, nullptr, CAudioParamCollector::CSharedParam::RawDataTag);
    EXPECT_EQ(rawOf(palette), "wxyz");
    // And the parameter's bytes go out under "adat".
    bytes.allocinit(2);
    std::memcpy(bytes.getPtr(), "pq", 2);
    palette->moveRawDataElement(0, 0, bytes, nullptr, nullptr, CAudioParamDist());
    CAppData::CByteBuffer read;
    AppDataLocal.reset();
    AppDataLocal.getData(CString("uicolor-palette"), read, CAudioParamCollector::CSharedParam::RawDataTag, false);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(read.getPtr()), static_cast<size_t>(read.getCapacity())), "pq");
}

TEST_F(AudioParamSharedParamTest, UndefinedParameterNeitherReadsNorWrites)
{
    setText("lp-oversampling-enable", "1");
    auto* shared = collector->attachSharedParam(CString("plugin.nothing"), &AppDataLocal, CString("lp-oversampling-enable"));
    CAudioParam* param = shared->getParam();
    EXPECT_EQ(param, collector->getParam(CString("plugin.nothing")));
    EXPECT_FALSE(param->getStorage().isDefined());
    EXPECT_EQ(str(shared->getDefaultText()), "");
    setText("lp-oversampling-enable", "0");
    EXPECT_FALSE(param->getStorage().isDefined());
    // A change arriving on the undefined parameter's road writes nothing.
    const std::vector<double> one{ 1 };
    param->setElements(change(numInfo.storageInfo, 0, 0, one), nullptr, CAudioParamDist());
    EXPECT_EQ(stored("lp-oversampling-enable"), "0");
}

TEST_F(AudioParamSharedParamTest, TwoInstancesChangingOneKeyOnTwoThreadsFinish)
{
    CAudioParam* mine = definedIn(collector, "plugin.shared", numInfo);
    CAudioParam* theirs = definedIn(otherCollector, "plugin.shared", numInfo);
    collector->attachSharedParam(CString("plugin.shared"), &AppDataLocal, CString("meter-time"));
    otherCollector->attachSharedParam(CString("plugin.shared"), &AppDataLocal, CString("meter-time"));
    auto changeMany = [](CAudioParam* param, double base) {
        for (int i = 0; i < 10000; ++i)
            param->setSingleElement(base + (i % 10), nullptr, nullptr);
    };
    std::thread a(changeMany, mine, 20.0);
    std::thread b(changeMany, theirs, 40.0);
    a.join();
    b.join();
    mine->setSingleElement(77, nullptr, nullptr);
    EXPECT_EQ(first(theirs), 77.0);
    EXPECT_EQ(stored("meter-time"), "77.000");
}

} // namespace
} // namespace lumo
