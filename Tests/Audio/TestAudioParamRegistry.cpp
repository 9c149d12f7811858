// Parameter registries: set-up from attributes, banks from resources and application data,
// membership and offering order, and the activation of program 0 at enable.
#include "TestAppDataFolders.h"

#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CAudioParamDef.h"
#include "CAudioParamRegistry.h"
#include "CAudioRoutingInfoProvider.h"
#include "CResourceReader.h"
#include "ParamRoadSupport.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <filesystem>
#include <fstream>
#include <list>
#include <thread>
#include <vector>

namespace lumo {
namespace {

using namespace paramtest;
using Content = std::vector<std::vector<std::string>>;
using Attrs = std::vector<std::pair<const char*, const char*>>;

// Fixture for registries created as children of the "plugin" object. It owns what registries,
// parameters and the static resource list refer to by address, so those things outlive the
// instance that TearDown destroys first.
class AudioParamRegistryTest : public ParamRoadTest {
protected:
    void SetUp() override
    {
        ParamRoadTest::SetUp();
        // The type has to be known to CObject before the first createChild call names it. The
        // table of creators is static, so TearDown takes the entry out again.
        CObject::Creators[CString("audio:param-registry")] =
            CObject::CObjectCreator{ &CAudioParamRegistry::create, &CObject::DefHandlers };
        plugin = instance->findObject(CString("plugin"));
        ASSERT_NE(plugin, nullptr);
        root = apptest::makePrefsFolders("lumo-registry");
        ASSERT_FALSE(root.empty());
        // Both application data stores are global objects shared by every test of the process.
        // They are reset here and again in TearDown, so that a test starts without what an earlier
        // one stored or looked up.
        AppDataGlobal.reset();
        AppDataLocal.reset();
    }

    void TearDown() override
    {
        // The resource list is static while the bytes handed to it belong to this fixture. Entries
        // are withdrawn before the fixture goes, or a later test asking for the same file name
        // would find them.
        for (const std::string& name : resources)
            CResourceReader::MemoryResList.erase(CString(name.c_str()));
        // The instance goes first, while the parameter descriptions in infos, the creators and the
        // preference folders still exist. The base TearDown that ends this method then meets an
        // instance that is already empty.
        instance.reset();
        CObject::Creators.erase(CString("audio:param-registry"));
        AppDataGlobal.reset();
        AppDataLocal.reset();
        std::filesystem::remove_all(root);
        ParamRoadTest::TearDown();
    }

    // The error of the first failing phase, the registry in out (null on failure).
    long makeRegistry(CAudioParamRegistry*& out, const char* name, const Attrs& extra)
    {
        CObject::CAttributeMap map;
        map[CString("param-collector")] = CString("^param-collector");
        // The entries of extra are applied after the collector reference, so one with the same key
        // would replace it. The test of a registry without a collector therefore calls createChild
        // itself with an empty map.
        for (const auto& [key, value] : extra)
            map[CString(key)] = CString(value);
        CObject* child = nullptr;
        const long error = plugin->createChild(child, CString("audio:param-registry"), CString(name), false, nullptr, &map);
        // A cast of null gives null, so out is also set when the creation failed and a caller
        // never reads a pointer left from an earlier call.
        out = dynamic_cast<CAudioParamRegistry*>(child);
        return error;
    }

    CAudioParamRegistry* registry(const char* name, const Attrs& extra)
    {
        CAudioParamRegistry* out = nullptr;
        // A failed creation is recorded but does not end the test, and null is returned. Callers
        // that go on to use the registry therefore mostly follow with ASSERT_NE.
        EXPECT_EQ(firstLine(makeRegistry(out, name, extra)), "") << name;
        return out;
    }

    void embed(const std::string& name, const Bytes& bytes)
    {
        // The bytes are copied into kept first, and the resource list gets the address of that
        // copy, because the argument is usually a temporary. A std::list does not move its
        // elements when another resource is embedded, so the address stays valid.
        kept.push_back(bytes);
        resources.push_back(name);
        CResourceReader::addMemoryResource(CString(name.c_str()), kept.back().data(), static_cast<int>(bytes.size()));
    }

    static Bytes block(const Bytes& payload, int tag)
    {
        // Wraps the payload as a tagged compressed block, the form in which the tests supply
        // factory files, default preset files and state chunks. The reader must ask for the same
        // tag: FileTag of the bank for banks and FileTag of the preset for presets.
        CBuffer<unsigned char, 48> blob;
        streamtest::fillBuffer(blob, payload);
        return written([&](COutputStream& out) { return out.writeCompressedData(blob, tag); });
    }

    // The tag travels with the data. The tests pass the preset's FileTag for a user default and
    // the bank's ListTag for the lists that enumerated registries read.
    static void store(CAppData& appData, const char* key, const Bytes& bytes, int tag)
    {
        CAppData::CByteBuffer data;
        data.allocinit(static_cast<int>(bytes.size()));
        std::memcpy(data.getPtr(), bytes.data(), bytes.size());
        appData.setData(CString(key), data, nullptr, tag);
        appData.reset();
    }

    // A numeric parameter 0 ... 10 with a default, storable or persistent.
    CAudioParam* number(const char* name, const char* def, bool storable = true, bool persistent = false)
    {
        // The description is placed in a std::list so that its address survives later definitions.
        // The order matters as well: edit() takes infos.front() as the description of gain, and
        // other tests take infos.back() for the parameter just defined.
        CAudioParamInfo& info = infos.emplace_back();
        describe(info, 1, 0, 0.0, 10.0, def);
        info.isStorable = storable;
        info.isPersistent = persistent;
        return defined(name, info);
    }

    CAudioParam* text(const char* name, const char* def, bool storable = false, bool persistent = false)
    {
        // Works as number() does, but for one string element, and with other flags by default: a
        // text is neither storable nor persistent unless asked, so captures leave it out.
        CAudioParamInfo& info = infos.emplace_back();
        describe(info, 1, 1, 0.0, CAudioParamInfo::ItemKeyMaximum, def);
        info.isStorable = storable;
        info.isPersistent = persistent;
        return defined(name, info);
    }

    // The exported state of the parameter as a preset item's bytes.
    static void capture(CAudioPreset& preset, const char* key, CAudioParam* param)
    {
        // The key is the name below the registry's hierarchy and is not taken from the parameter.
        // The state of one parameter can thus be stored under a key that later reaches another
        // one, as the enumerated fixture does. Capturing twice under one key replaces the earlier
        // state.
        CBuffer<unsigned char, 48> blob;
        param->exportStorage(blob, nullptr, -1);
        preset.items[CString(key)].data.copy(blob);
    }

    static Bytes exported(const CAudioPresetBank& bank)
    {
        return written([&](COutputStream& out) { return bank.exportData(out); });
    }

    static void set(CAudioParam* param, double value)
    {
        // The change makes no undo step. Its event waits at the collector, which is why tests that
        // count hand-overs drain the collector after calling this.
        param->setSingleElement(value, nullptr, nullptr);
    }

    static std::string value(CAudioParam* param)
    {
        CAudioParamSync sync(param, nullptr);
        const Content groups = storageContent(sync.getStorage());
        return groups.empty() || groups[0].empty() ? "<none>" : groups[0][0];
    }

    // The core activation for all groups, its events handed to the audio thread.
    static long activate(CAudioParamRegistry* r, const CMap<CString, CAudioPresetItem>& items, bool asDefaults = false,
                         bool includePersistent = false)
    {
        // The empty CAudioParamDist brings neither an undo record nor an event list, so the
        // registry makes a list of its own and hands it to the collector. No preset id is compared
        // on this path, and no routing provider is called when loading defaults.
        return r->activatePresetData(items, asDefaults, includePersistent, CAudioParamDist(), -1, -1, false);
    }

    // Taking the events also empties the collector, and the result is 1 or 0, not the number of
    // events. A test calls this before the step it examines, so that the next call tells about
    // that step alone.
    int pendingEventLists()
    {
        CPtrKeeper<CAudioEventList*> list;
        collector->takePendingEvents(list);
        return list.isEmpty() ? 0 : 1;
    }

    CObject* plugin = nullptr;
    // Parameters keep referring to these descriptions, so the container must not move its elements
    // as more are added.
    std::list<CAudioParamInfo> infos;
    std::vector<std::string> resources;
    std::list<Bytes> kept;
    // Constructed with the fixture, and so before SetUp makes the preference folders, and
    // destroyed after TearDown has finished.
    apptest::SavedEnv savedUser{ "LUMO_PREFS_USER" };
    apptest::SavedEnv savedLocal{ "LUMO_PREFS_LOCAL" };
    std::filesystem::path root;
};

TEST_F(AudioParamRegistryTest, MembershipLiesStrictlyBelowTheHierarchy)
{
    CAudioParamRegistry* io = registry("param-registry-io", { { "hierarchy", "plugin.modMain.io-params" } });
    ASSERT_NE(io, nullptr);
    // The prefix is the hierarchy plus a dot, and a member needs at least one character after it.
    // So "plugin.modMain.io-params." itself is no member, "io-paramsX" fails at the dot, and the
    // comparison respects case.
    EXPECT_EQ(str(io->getHierarchyPrefix()), "plugin.modMain.io-params.");
    const struct {
        const char* name;
        bool member;
    } cases[] = {
        { "plugin.modMain.io-params", false },     { "plugin.modMain.io-params.", false },
        { "plugin.modMain.io-paramsX.gain", false }, { "plugin.modMain.io", false },
        { "Plugin.modMain.io-params.gain", false }, { "plugin.modMain.io-params.gain", true },
        { "plugin.modMain.io-params.in.routing", true },
    };
    CAudioParam dummy;
    std::vector<CString> names;
    // addParam is given the address of each name. Without the reservation the vector would move
    // its strings while growing and leave the registry with addresses of strings that are gone.
    names.reserve(std::size(cases));
    for (const auto& c : cases) {
        names.emplace_back(c.name);
        EXPECT_EQ(io->addParam(&names.back(), &dummy), c.member) << c.name;
    }
    EXPECT_EQ(io->getMemberCount(), 2);
    // Members are looked up by what follows the prefix. Further dots stay part of the key, as in
    // "in.routing".
    EXPECT_EQ(io->getMember(CString("gain")), &dummy);
    EXPECT_EQ(io->getMember(CString("in.routing")), &dummy);

    // Without a hierarchy only names beginning with "." belong.
    CAudioParamRegistry* none = registry("param-registry-none", {});
    const CString dotted(".x"), plain("x");
    EXPECT_TRUE(none->addParam(&dotted, &dummy));
    EXPECT_FALSE(none->addParam(&plain, &dummy));
}

TEST_F(AudioParamRegistryTest, RemapsSplitAtBlanksThenAtEquals)
{
    const struct {
        const char* text;
        std::vector<std::pair<std::string, std::string>> pairs;
    } good[] = {
        { "plugin=audio", { { "plugin", "audio" } } },
        { "  plugin=audio    mod=shared.mod  ", { { "plugin", "audio" }, { "mod", "shared.mod" } } },
        { "", {} },
    };
    int n = 0;
    // Runs of blanks count as one separator and blanks at either end are ignored, so the second
    // text gives two pairs. An empty text is valid and gives none.
    for (const auto& c : good) {
        const std::string name = "good-" + std::to_string(n++);
        CAudioParamRegistry* r = registry(name.c_str(), { { "def-name-remap", c.text } });
        ASSERT_NE(r, nullptr) << c.text;
        std::vector<std::pair<std::string, std::string>> pairs;
        for (int i = 0; i < r->getNameRemaps().getCount(); ++i)
            pairs.emplace_back(str(r->getNameRemaps()[i].first), str(r->getNameRemaps()[i].second));
        EXPECT_EQ(pairs, c.pairs) << c.text;
    }
    // Each piece needs exactly one equals sign with text on both sides. In "a=b c" the first piece
    // is sound, yet the whole definition is refused, and the message quotes the full attribute and
    // not the faulty piece.
    for (const char* bad : { "a=b=c", "=audio", "plugin=", "plugin", "a=b c" }) {
        const std::string name = "bad-" + std::to_string(n++);
        CAudioParamRegistry* r = nullptr;
        const std::string line = firstLine(makeRegistry(r, name.c_str(), { { "def-name-remap", bad } }));
        EXPECT_EQ(line, std::string("Invalid remapping string '") + bad + "' defined.") << bad;
    }
    // The collector is required.
    CObject* child = nullptr;
    CObject::CAttributeMap map;
    EXPECT_NE(firstLine(plugin->createChild(child, CString("audio:param-registry"), CString("no-collector"), false,
                                            nullptr, &map)),
              "");
}

TEST_F(AudioParamRegistryTest, MasterWithoutFactoryBankHasOneDefaultProgram)
{
    CAudioParamRegistry* master = nullptr;
    // No file name and a file that does not exist have the same outcome: the registry is created
    // without an error, its factory bank is empty, and a single program named after the id stands
    // in.
    for (const char* file : { "", "/nonexistent-lumo-folder/FactoryROM.cbf" }) {
        SCOPED_TRACE(file);
        // The second registry needs a name of its own because the first one still exists under
        // "plugin".
        const std::string name = std::string("param-registry") + (file[0] ? "-missing" : "");
        master = registry(name.c_str(), { { "hierarchy", "plugin.modMain" }, { "is-master", "true" }, { "id", "DRVL" },
                                          { "file", file } });
        ASSERT_NE(master, nullptr);
        ASSERT_NE(master->getProgramBank(), nullptr);
        ASSERT_EQ(master->getProgramBank()->getItemCount(), 1);
        EXPECT_EQ(str((*master->getProgramBank())[0].name), "DRVL:Default");
        EXPECT_EQ((*master->getProgramBank())[0].items.getCount(), 0);
        EXPECT_EQ(str(master->getProgramBank()->name), "Session Bank");
        EXPECT_EQ(str(master->getFactoryBank()->name), "Factory ROM");
        EXPECT_EQ(master->getFactoryBank()->getItemCount(), 0);
        // There is one undo slot for each program, so the single default program gives 1 here and
        // a factory bank of two presets gives 2.
        EXPECT_EQ(master->getProgramUndoSlotCount(), 1);
        EXPECT_FALSE(master->isUserDefaultLoaded());
    }
    // A nested registry has no banks.
    CAudioParamRegistry* nested = registry("nested", { { "hierarchy", "plugin.modMain.io-params" } });
    EXPECT_EQ(nested->getProgramBank(), nullptr);
    EXPECT_EQ(nested->getFactoryBank(), nullptr);
}

TEST_F(AudioParamRegistryTest, FactoryBankFromAResourceAndUserDefaultReplacingProgramZero)
{
    CAudioParam* gain = number("plugin.modMain.gain", "1");
    CAudioParam* instanceName = text("plugin.modMain.instance-name", "Dravel", false, true);
    set(gain, 7);
    // The captured values differ from those of the descriptions, 7 against 1 and "Mine" against
    // "Dravel", so each later check can tell whether a value came from the preset or from a reset.
    instanceName->setStringElement(0, 0, CString("Mine"), nullptr, nullptr, CAudioParamDist());
    CAudioPresetBank factory;
    factory.setName(CString("stored name"));
    for (const char* presetName : { "DRVL:Lead", "DRVL:Clean" }) {
        CAudioPreset& preset = factory.presets.add();
        preset.name = CString(presetName);
        capture(preset, "gain", gain);
        capture(preset, "instance-name", instanceName);
    }
    // No such file exists on disk. The registry finds the bank because the memory resource carries
    // the name given in its "file" attribute.
    embed("/nonexistent-lumo-folder/FactoryROM.cbf", block(exported(factory), CAudioPresetBank::FileTag));
    const Attrs attrs = { { "hierarchy", "plugin.modMain" }, { "is-master", "true" }, { "id", "DRVL" },
                          { "file", "/nonexistent-lumo-folder/FactoryROM.cbf" } };

    // No user default: the factory bank gives the programs, and enable resets the instance name.
    {
        CAudioParamRegistry* master = registry("param-registry", attrs);
        ASSERT_NE(master, nullptr);
        ASSERT_EQ(master->getProgramBank()->getItemCount(), 2);
        EXPECT_EQ(str((*master->getProgramBank())[1].name), "DRVL:Clean");
        // The programs are a copy under a name of their own: neither bank takes over the "stored
        // name" that the data carries.
        EXPECT_EQ(str(master->getProgramBank()->name), "Session Bank");
        EXPECT_EQ(master->getFactoryBank()->getItemCount(), 2);
        EXPECT_EQ(master->getProgramUndoSlotCount(), 2);
        set(gain, 2);
        // Enabling activates program 0 both as current values and as defaults. Gain was set to 2
        // just before, so a 7 can only come from the preset. The preset also holds "Mine", but
        // without a user default the instance name goes back to "Dravel".
        collector->enableRegistries();
        EXPECT_EQ(value(gain), "7") << "program 0 activated";
        EXPECT_EQ(storageContent(gain->getDefaultStorage())[0][0], "7") << "and loaded as the defaults";
        EXPECT_EQ(value(instanceName), "Dravel") << "reset without a user default";
        // The same attributes and the same name are used for a second registry below, so this one
        // is released before its instance goes.
        master->release();
    }

    // A user default in application data replaces program 0 and keeps the instance name it carries.
    CAudioPreset user;
    user.name = CString("DRVL:My default");
    set(gain, 4);
    instanceName->setStringElement(0, 0, CString("Mine"), nullptr, nullptr, CAudioParamDist());
    capture(user, "gain", gain);
    capture(user, "instance-name", instanceName);
    // The stored default is a bare preset under the key the registry looks up at creation, marked
    // with the preset's tag. Gain is 4 in it, a value found neither in the factory presets (7) nor
    // in the description (1).
    store(AppDataLocal, CAudioParamRegistry::DefPresetItemName,
          written([&](COutputStream& out) { return user.exportData(out); }), CAudioPreset::FileTag);
    {
        // Only the base versions are called. They renew the instance, while the preference folder,
        // the stored default, the embedded bank and the registered creator stay for the second
        // registry. The pointers into the old instance must all be fetched again.
        ParamRoadTest::TearDown();
        ParamRoadTest::SetUp();
        plugin = instance->findObject(CString("plugin"));
        gain = number("plugin.modMain.gain", "1");
        instanceName = text("plugin.modMain.instance-name", "Dravel", false, true);
        CAudioParamRegistry* master = registry("param-registry", attrs);
        ASSERT_NE(master, nullptr);
        // The default takes the place of program 0 in the program bank alone; program 1 and the
        // whole factory bank keep the stored presets.
        EXPECT_TRUE(master->isUserDefaultLoaded());
        EXPECT_EQ(str((*master->getProgramBank())[0].name), "DRVL:My default");
        EXPECT_EQ(str((*master->getProgramBank())[1].name), "DRVL:Clean");
        EXPECT_EQ(str((*master->getFactoryBank())[0].name), "DRVL:Lead") << "the factory bank keeps its own";
        collector->enableRegistries();
        EXPECT_EQ(value(gain), "4");
        EXPECT_EQ(value(instanceName), "Mine");
    }
}

// A stored default preset longer than a preset holds, with an item count of -1 or with bytes
// after its record is damage, not a default: program 0 stays the first factory preset.
TEST_F(AudioParamRegistryTest, ADamagedUserDefaultLeavesProgramZero)
{
    CAudioPresetBank factory;
    factory.setName(CString("Bank"));
    factory.presets.add().name = CString("DRVL:Lead");
    embed("/nonexistent-lumo-folder/FactoryROM.cbf", block(exported(factory), CAudioPresetBank::FileTag));
    const Attrs attrs = { { "hierarchy", "plugin.modMain" }, { "is-master", "true" }, { "id", "DRVL" },
                          { "file", "/nonexistent-lumo-folder/FactoryROM.cbf" } };
    CAudioPreset user;
    user.name = CString("DRVL:My default");
    const Bytes form = written([&](COutputStream& out) { return user.exportData(out); });
    struct Case {
        const char* name;
        Bytes file;
        bool loaded;
    };
    // The sound default is the control: it is written to the same place and in the same way, so
    // that false in the other rows means the data was refused and not that it was not found.
    const Case cases[] = {
        { "a sound default", block(form, CAudioPreset::FileTag), true },
        { "longer than a preset holds", block(Bytes(CAudioPreset::MaxFormBytes + 1, 0), CAudioPreset::FileTag), false },
        { "an item count of -1", block(ByteTable().text("DRVL:My default").i32(-1).bytes, CAudioPreset::FileTag), false },
        { "bytes after the record", block(ByteTable().raw(form).raw({ 0, 0, 0, 0 }).bytes, CAudioPreset::FileTag), false },
    };
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The base folder has to be assigned before getUserFolder can name it. The file is written
        // directly and not through store(), because the cases need control over the complete
        // block.
        ASSERT_TRUE(AppDataLocal.assignBaseFolder());
        const std::filesystem::path file = str(AppDataLocal.getUserFolder()) + CAudioParamRegistry::DefPresetItemName;
        std::filesystem::create_directories(file.parent_path());
        // Opening the stream this way cuts off what the previous case wrote. The temporary stream
        // is closed at the end of the statement, so the file is complete before the registry reads
        // it.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(c.file.data()),
                                                    static_cast<std::streamsize>(c.file.size()));
        AppDataLocal.reset();
        // A damaged default does not make the creation fail. The registry comes up as if none were
        // stored, with "DRVL:Lead" as program 0. The earlier registries still exist, hence the
        // serial number in the name.
        CAudioParamRegistry* master = registry(("param-registry-" + std::to_string(serial++)).c_str(), attrs);
        ASSERT_NE(master, nullptr);
        EXPECT_EQ(master->isUserDefaultLoaded(), c.loaded);
        EXPECT_EQ(str((*master->getProgramBank())[0].name), c.loaded ? "DRVL:My default" : "DRVL:Lead");
    }
}

TEST_F(AudioParamRegistryTest, EnumeratedStoreGivesItsFirstBank)
{
    auto list = [](int count, std::vector<const char*> names) {
        // Writes the number of banks and then at most one bank. With a count of 0 nothing follows,
        // which is a valid list and differs from one that is cut short.
        return written([&](COutputStream& out) {
            if (long error = out.writeInt32(count))
                return error;
            CAudioPresetBank bank;
            for (const char* n : names)
                bank.presets.add().name = CString(n);
            return count > 0 ? bank.exportData(out) : 0L;
        });
    };
    store(AppDataLocal, "rezuze-presets", list(1, { "QLXT:Warm", "QLXT:Hot" }), CAudioPresetBank::ListTag);
    store(AppDataGlobal, "shared-modes", list(1, { "QLXT:Global" }), CAudioPresetBank::ListTag);
    store(AppDataLocal, "empty-modes", list(0, {}), CAudioPresetBank::ListTag);
    // Two bytes are too few even for the 32-bit count, so creating a registry over this key must
    // fail. An empty list or an unknown key merely leaves the registry without a bank.
    store(AppDataLocal, "cut-modes", Bytes{ 1, 0 }, CAudioPresetBank::ListTag);

    // A leading slash sends the look-up to the global store, and a plain key goes to the local
    // one: "/shared-modes" finds the list stored in AppDataGlobal as "shared-modes".
    const struct {
        const char* store;
        int presets; // -1: no bank
    } cases[] = { { "rezuze-presets", 2 }, { "/shared-modes", 1 }, { "empty-modes", -1 }, { "no-such-key", -1 } };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "enum-" + std::to_string(n++);
        CAudioParamRegistry* r = registry(name.c_str(), { { "is-enumerated", "true" }, { "store-name", c.store } });
        ASSERT_NE(r, nullptr) << c.store;
        if (c.presets < 0) {
            EXPECT_EQ(r->getEnumBank(), nullptr) << c.store;
            continue;
        }
        ASSERT_NE(r->getEnumBank(), nullptr) << c.store;
        EXPECT_EQ(r->getEnumBank()->getItemCount(), c.presets) << c.store;
    }
    CAudioParamRegistry* cut = nullptr;
    EXPECT_NE(firstLine(makeRegistry(cut, "enum-cut", { { "is-enumerated", "true" }, { "store-name", "cut-modes" } })), "");
}

TEST_F(AudioParamRegistryTest, OnlyASingleRealValueSelectsPresetsOfTheRegistryItNames)
{
    // The key holds no data, so this registry has no bank. Parameters can be linked to it all the
    // same, since the link depends on the parameter's shape and on the name it gives.
    CAudioParamRegistry* modes =
        registry("modes", { { "is-enumerated", "true" }, { "store-name", "no-such-key" } });
    ASSERT_NE(modes, nullptr);
    const struct {
        const char* name;
        const char* registryName;
        int elementSize;
        int dataType;
        bool selects;
    } cases[] = {
        { "mode", "^modes", 1, CAudioParamStorageInfo::DataTypeReal, true },
        { "mode-pair", "^modes", 2, CAudioParamStorageInfo::DataTypeReal, false },
        { "mode-text", "^modes", 1, CAudioParamStorageInfo::DataTypeString, false },
        { "mode-unnamed", "", 1, CAudioParamStorageInfo::DataTypeReal, false },
        { "mode-not-a-registry", "^param-collector", 1, CAudioParamStorageInfo::DataTypeReal, false },
        { "mode-missing", "^no-such-registry", 1, CAudioParamStorageInfo::DataTypeReal, false },
    };
    for (const auto& c : cases) {
        CAudioParamInfo& info = infos.emplace_back();
        describe(info, c.elementSize, c.dataType, 0.0, 10.0, c.elementSize == 2 ? "" : "0");
        info.registryName = CString(c.registryName);
        CAudioParam* param = defined(c.name, info);
        // A parameter that does not qualify gets a null registry and no error. That covers two
        // elements, a string type, no name, a name that leads to an object of another kind and a
        // name that leads nowhere.
        EXPECT_EQ(param->getEnumRegistry(), c.selects ? modes : nullptr) << c.name;
    }
}

TEST_F(AudioParamRegistryTest, OfTwoPendingItemsWithOneKeyTheFirstStays)
{
    CAudioParamRegistry* r = registry("dup", { { "hierarchy", "plugin.modMain" } });
    CAudioParam first, second;
    // Two separate strings with equal text, so the duplicate has to be noticed by its key and not
    // by the address of the name.
    const CString a("plugin.modMain.gain"), b("plugin.modMain.gain");
    ASSERT_TRUE(r->addParam(&a, &first));
    // The result only says that the name lies below the hierarchy, so the duplicate is accepted as
    // well. It is dropped when the pending items are taken in, and the first parameter keeps the
    // key.
    ASSERT_TRUE(r->addParam(&b, &second));
    EXPECT_EQ(r->getMember(CString("gain")), &first);
    EXPECT_EQ(r->getMemberCount(), 1);
}

TEST_F(AudioParamRegistryTest, OfferingGoesLongestPrefixFirstAndEnumeratedRegistriesTakeAlone)
{
    // Registered out of order; equal lengths keep their order of registration.
    const struct {
        const char* name;
        const char* hierarchy;
        bool enumerated;
    } made[] = {
        { "param-registry-io", "plugin.modMain.io-params", false },
        { "param-registry", "plugin.modMain", false },
        { "param-registry-rezuze", "plugin.modMain.modDravel.rezuze-params", true },
        { "param-registry-spectrum", "plugin.modMain.modDravel.spectrum-params", false },
        { "param-registry-uicolor", "plugin.modMain.uicolor-params", false },
        { "param-registry-satbeta", "plugin.modMain.modDravel.vizuvez-params", true },
    };
    // Made before any registry exists, so nothing can offer it at its creation. It has to wait
    // until enableRegistries goes through the parameters already present.
    CAudioParam* early = collector->getParam(CString("plugin.modMain.modDravel.rezuze-params.mode"));
    for (const auto& m : made)
        ASSERT_NE(registry(m.name, { { "hierarchy", m.hierarchy }, { "is-enumerated", m.enumerated ? "true" : "false" } }),
                  nullptr);
    std::vector<int> lengths;
    for (int i = 0; i < collector->getRegistryCount(); ++i)
        lengths.push_back(collector->getRegistryAt(i)->getHierarchyPrefix().getLength());
    // The lengths include the closing dot: "plugin.modMain." has 15 characters and
    // "plugin.modMain.io-params." has 25. Longest first means that the most specific registry is
    // asked before the ones that enclose it.
    EXPECT_EQ(lengths, (std::vector<int>{ 41, 40, 39, 30, 25, 15 }));
    CAudioParamRegistry* master = collector->getRegistry(CString("plugin.param-registry"));
    CAudioParamRegistry* rezuze = collector->getRegistry(CString("plugin.param-registry-rezuze"));
    CAudioParamRegistry* io = collector->getRegistry(CString("plugin.param-registry-io"));
    ASSERT_NE(master, nullptr);
    ASSERT_NE(rezuze, nullptr);
    EXPECT_EQ(collector->getRegistry(CString("plugin.no-such")), nullptr);

    // Nothing is offered before enableRegistries.
    EXPECT_EQ(rezuze->getMemberCount(), 0);
    collector->enableRegistries();
    // The enumerated registry comes before the master in the offering order and ends the walk when
    // it accepts. The master's prefix covers the name too, but it never gets to see it.
    EXPECT_EQ(rezuze->getMember(CString("mode")), early);
    EXPECT_EQ(master->getMember(CString("modDravel.rezuze-params.mode")), nullptr) << "taken by the enumerated one";
    // Created after enabling: offered at once, to every non-enumerated registry that covers it.
    CAudioParam* late = collector->getParam(CString("plugin.modMain.io-params.in-routing"));
    // The io registry is not enumerated, so accepting the parameter does not end the walk. The
    // master takes it too, under the longer key.
    EXPECT_EQ(io->getMember(CString("in-routing")), late);
    EXPECT_EQ(master->getMember(CString("io-params.in-routing")), late);

    // Releasing a registry takes it out of the collector at once, for the look-up by full name as
    // well as for the count.
    io->release();
    EXPECT_EQ(collector->getRegistry(CString("plugin.param-registry-io")), nullptr);
    EXPECT_EQ(collector->getRegistryCount(), 5);
}

TEST_F(AudioParamRegistryTest, StorableFollowsTheDescriptionFlags)
{
    CAudioParamRegistry* plain = registry("plain", { { "hierarchy", "plugin.modMain" } });
    CAudioParamRegistry* globals = registry("globals", { { "hierarchy", "plugin.modMain" }, { "is-global-param-storable", "true" } });
    // A storable parameter is always taken. A persistent one is taken when the second argument of
    // isParamStorable includes persistent members, and a global one when the registry has
    // is-global-param-storable set. With no flag set the answer is false everywhere.
    const struct {
        bool storable, persistent, global;
        bool plainIncl, plainExcl, globalsExcl;
    } cases[] = {
        { true, false, false, true, true, true },
        { false, true, false, true, false, false },
        { false, false, true, false, false, true },
        { false, false, false, false, false, false },
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = "plugin.modMain.p" + std::to_string(n++);
        CAudioParamInfo& info = infos.emplace_back();
        describe(info, 1, 0, 0.0, 1.0, "0");
        info.isStorable = c.storable;
        info.isPersistent = c.persistent;
        info.isGlobal = c.global;
        CAudioParam* param = defined(name.c_str(), info);
        CAudioParamSync sync(param, nullptr);
        EXPECT_EQ(plain->isParamStorable(sync, true), c.plainIncl) << name;
        EXPECT_EQ(plain->isParamStorable(sync, false), c.plainExcl) << name;
        EXPECT_EQ(globals->isParamStorable(sync, false), c.globalsExcl) << name;
    }
    // getParam creates the parameter when the name is unknown, here without a description that
    // could carry any flag.
    CAudioParam* undefined = collector->getParam(CString("plugin.modMain.undefined"));
    CAudioParamSync sync(undefined, nullptr);
    EXPECT_FALSE(plain->isParamStorable(sync, true)) << "no description, not storable";
}

TEST_F(AudioParamRegistryTest, NestedRegistryNamesItsPresetUserOnEditUntilReleased)
{
    CAudioParam* modeName = text("plugin.modMain.uicolor-params.mode-name", "Dark");
    CAudioParam* hue = number("plugin.modMain.uicolor-params.hue", "1");
    CAudioParam* persistent = number("plugin.modMain.uicolor-params.size", "1", false, true);
    // The preset name parameter is given by its full name and is itself found below the hierarchy.
    // Editing another storable member means that the values no longer match the named preset, so
    // the name becomes "User".
    CAudioParamRegistry* uicolor =
        registry("param-registry-uicolor", { { "hierarchy", "plugin.modMain.uicolor-params" },
                                             { "preset-name-param", "plugin.modMain.uicolor-params.mode-name" } });
    ASSERT_NE(uicolor, nullptr);
    EXPECT_EQ(uicolor->getPresetNameParam(), modeName);
    collector->enableRegistries();
    // Attached before the first touch, so the count of 1 further down covers all of them. Once the
    // name is "User", the second touch of hue changes nothing and is not heard.
    RecordListener heard(modeName);
    {
        CAudioParamSync sync(persistent, nullptr);
        persistent->touchPresetName(sync, 0, nullptr);
    }
    EXPECT_EQ(value(modeName), "Dark") << "a persistent member leaves the name";
    for (int i = 0; i < 2; ++i) {
        CAudioParamSync sync(hue, nullptr);
        hue->touchPresetName(sync, 0, nullptr);
    }
    EXPECT_EQ(value(modeName), "User");
    EXPECT_EQ(heard.heard.size(), 1u) << "once";
    {
        CAudioParamSync sync(modeName, nullptr);
        modeName->touchPresetName(sync, 0, nullptr);
    }
    // A name other than "User" is put in before the release. If the released registry were still
    // reached, touching hue would overwrite it.
    modeName->setStringElement(0, 0, CString("Light"), nullptr, nullptr, CAudioParamDist());
    uicolor->release();
    CAudioParamSync sync(hue, nullptr);
    hue->touchPresetName(sync, 0, nullptr);
    EXPECT_EQ(value(modeName), "Light") << "released registries are no longer touched";
}

TEST_F(AudioParamRegistryTest, ActivationResetsUnseenMembersAndRefusesADamagedPresetWhole)
{
    CAudioParam* gain = number("plugin.modMain.gain", "1");
    CAudioParam* drive = number("plugin.modMain.drive", "2");
    CAudioParam* size = number("plugin.modMain.size", "3", false, true);
    CAudioParamRegistry* master = registry("param-registry", { { "hierarchy", "plugin.modMain" }, { "is-master", "true" } });
    collector->enableRegistries();
    // Defining the parameters and enabling the registries left events at the collector. They are
    // drained here so that the later counts belong to the activation.
    ASSERT_EQ(pendingEventLists(), 1);

    set(gain, 6);
    CAudioPreset preset;
    capture(preset, "gain", gain);
    set(gain, 5);
    set(drive, 8);
    set(size, 9);
    ASSERT_EQ(pendingEventLists(), 1);
    // The preset holds gain at 6 and nothing else, while the live values are 5, 8 and 9. Gain is
    // loaded, drive falls back to 2 from its description, and size stays at 9 because persistent
    // members are excluded by default.
    ASSERT_EQ(firstLine(activate(master, preset.items)), "");
    EXPECT_EQ(value(gain), "6");
    EXPECT_EQ(value(drive), "2") << "reset: not in the preset";
    EXPECT_EQ(value(size), "9") << "persistent, excluded";
    EXPECT_EQ(pendingEventLists(), 1);

    // As defaults nothing is reset and no value changes.
    set(drive, 8);
    ASSERT_EQ(pendingEventLists(), 1);
    // Loading as defaults writes gain's 6 into the default storage and leaves everything else
    // alone. Drive is missing from the preset, yet it keeps its 8.
    ASSERT_EQ(firstLine(activate(master, preset.items, true)), "");
    EXPECT_EQ(value(drive), "8");
    EXPECT_EQ(storageContent(gain->getDefaultStorage())[0][0], "6");

    // A damaged item after a good one: nothing changes, one (empty) hand-over.
    set(gain, 1);
    CAudioPreset damaged;
    // This item is sound and holds 8, while drive is set to 4 right after. If items were applied
    // as they are read, the failure of the gain item would come too late and drive would show 8.
    capture(damaged, "drive", drive);
    set(drive, 4);
    capture(damaged, "gain", gain);
    CAudioPresetItem& broken = damaged.items[CString("gain")];
    broken.data.copy(CBuffer<unsigned char, 48>());
    // The item has a sound key but too few bytes for a stored state, so it fails on reading and
    // not on looking up the parameter.
    streamtest::fillBuffer(broken.data, Bytes{ 1, 0, 0, 0, 'x', 7 });
    set(gain, 3);
    ASSERT_EQ(pendingEventLists(), 1);
    EXPECT_NE(firstLine(activate(master, damaged.items)), "");
    EXPECT_EQ(value(gain), "3");
    EXPECT_EQ(value(drive), "4");
    CPtrKeeper<CAudioEventList*> list;
    // The list itself is taken and not just counted, since the check needs its content. A refused
    // activation still hands its list over, but with no event in it, so the audio side sees no
    // change either.
    collector->takePendingEvents(list);
    ASSERT_FALSE(list.isEmpty()) << "the activation's own list is handed over";
    EXPECT_EQ(list->head, nullptr) << "holding no event";
}

// Counts the registry's updates and the senders they carry.
class RegistryUpdates : public CUpdateListener {
public:
    // Attaches itself for its own lifetime. The destructor detaches it, so a local instance must
    // end before the registry does; as a local of a test body it does, because the instance goes
    // in TearDown.
    explicit RegistryUpdates(CAudioParamRegistry* registry) { setUpdateNotifier(registry, nullptr); }
    ~RegistryUpdates() override { setUpdateNotifier(nullptr, nullptr); }
    void onUpdate(const CUpdateData* data) override { senders.push_back(data->sender); }

    // Senders are compared by address. Tests pass the address of a local variable as their own
    // sender, and the registry names itself when a change did not come with one.
    std::vector<const void*> senders;
};

TEST(AudioParamRegistryNames, SeparateIdAndNameSplitsAtTheFirstColon)
{
    const struct {
        const char* full;
        const char* id;
        const char* name;
    } cases[] = {
        { "DRVL:Lead", "DRVL", "Lead" }, { "Lead", "", "Lead" },     { "DRVL:A:B", "DRVL", "A:B" },
        { ":Lead", "", "Lead" },         { "DRVL:", "DRVL", "" },   { "", "", "" },
    };
    for (const auto& c : cases) {
        // Starting from other text shows that both results are assigned in each case, also when a
        // part is empty. Only the first colon counts, so "DRVL:A:B" gives the name "A:B".
        CString id("stale"), name("stale");
        CAudioParamRegistry::separateIdAndName(CString(c.full), id, name);
        EXPECT_EQ(str(id), c.id) << c.full;
        EXPECT_EQ(str(name), c.name) << c.full;
    }
}

// Fixture with a master registry over three factory programs: "Lead" holds gain 3, "Clean" holds
// gain 5 and "Crunch" holds no items. Undo object and preset name parameter are connected, and the
// registries are enabled, so each test starts on program 0 with gain at 3.
class AudioParamRegistryPrograms : public AudioParamRegistryTest {
protected:
    void SetUp() override
    {
        AudioParamRegistryTest::SetUp();
        CObject::Creators[CString("test:undo")] = CObject::CObjectCreator{ &CountingUndo::create, &CObject::DefHandlers };
        // The undo object is made before the registry, whose "param-undo" attribute refers to it
        // by name when the registry is initialised.
        undo = dynamic_cast<CountingUndo*>(
            addInitialised(plugin, "test:undo", "interface-base", { { "param-collector", "^param-collector" } }));
        ASSERT_NE(undo, nullptr);
        // Gain has to be the first parameter defined, because edit() and the redefinition test
        // take its description from infos.front().
        gain = number("plugin.modMain.gain", "1");
        // The default equals the name part of program 0, so activating that program at enable
        // leaves parameter and program name in agreement.
        presetName = text("plugin.modMain.preset-name", "Lead", false, true);
        CAudioPresetBank factory;
        for (const char* n : { "DRVL:Lead", "DRVL:Clean", "DRVL:Crunch" }) {
            CAudioPreset& preset = factory.presets.add();
            preset.name = CString(n);
        }
        set(gain, 3);
        // Only the first two presets receive an item. The third stays empty, to show what a switch
        // does to members that a program does not mention.
        capture(factory.presets[0], "gain", gain);
        set(gain, 5);
        capture(factory.presets[1], "gain", gain);
        embed("/nonexistent-lumo-folder/Programs.cbf", block(exported(factory), CAudioPresetBank::FileTag));
        master = registry("param-registry", { { "hierarchy", "plugin.modMain" }, { "is-master", "true" }, { "id", "DRVL" },
                                              { "file", "/nonexistent-lumo-folder/Programs.cbf" },
                                              { "param-undo", "^interface-base" }, { "preset-naming", "Master preset" },
                                              { "preset-name-param", "plugin.modMain.preset-name" } });
        ASSERT_NE(master, nullptr);
        ASSERT_EQ(master->getUndo(), undo);
        collector->enableRegistries();
    }
    void TearDown() override
    {
        // The undo objects and registries must be gone before their creator is withdrawn. The base
        // TearDown resets the instance again, which then has no effect.
        instance.reset();
        CObject::Creators.erase(CString("test:undo"));
        AudioParamRegistryTest::TearDown();
    }

    // One edit of gain recorded as an undo step.
    void edit(double to)
    {
        // Does by hand what an edit with undo needs: the change writes itself into the record, and
        // the record then goes to the undo object, which takes it over through detach().
        CPtrKeeper<CAudioParamUndoData*> record(new CAudioParamUndoData);
        record->name = CString("edit");
        {
            // The inner block ends the sync before the record is added, so the undo object is not
            // entered while the parameter is still held.
            CAudioParamSync sync(gain, nullptr);
            CAudioParamInfo& info = infos.front();
            const std::vector<double> v{ to };
            gain->setElements(change(info.storageInfo, 0, 0, v), &sync, CAudioParamDist(record.get(), nullptr, false));
        }
        undo->addUndoData(record.detach());
    }

    std::vector<std::string> history()
    {
        // Gives the names of the steps followed by the current position as text. A fresh history
        // is { "Undo history start", "0" }, hence a size of 2, and after one edit it is { "Undo
        // history start", "edit", "1" }, a size of 3.
        CStructArray<CString, 32> names;
        int position = 0;
        undo->getUndoHistory(names, position);
        std::vector<std::string> out;
        for (int i = 0; i < names.getCount(); ++i)
            out.push_back(str(names[i]));
        out.push_back(std::to_string(position));
        return out;
    }

    CountingUndo* undo = nullptr;
    CAudioParam* gain = nullptr;
    CAudioParam* presetName = nullptr;
    CAudioParamRegistry* master = nullptr;
};

TEST_F(AudioParamRegistryPrograms, SwitchingAwayAndBackRestoresValuesAndUndoHistory)
{
    EXPECT_EQ(master->getProgramCount(), 3);
    EXPECT_EQ(value(gain), "3");
    edit(8);
    const std::vector<std::string> firstHistory = history();
    ASSERT_EQ(firstHistory.size(), 3u);
    RegistryUpdates updates(master);
    const int sender = 0;
    // The switch first stores the current state and history with program 0, where gain is 8 by the
    // edit, and then loads program 1 with gain 5 and a history of its own.
    master->setCurrentProgram(1, &sender);
    EXPECT_EQ(master->getCurrentProgram(), 1);
    EXPECT_EQ(value(gain), "5");
    EXPECT_EQ(value(presetName), "Clean");
    EXPECT_EQ(history(), (std::vector<std::string>{ "Undo history start", "0" })) << "a fresh history";
    // The name listener hears the new name too and renames the program to what it is.
    ASSERT_FALSE(updates.senders.empty());
    EXPECT_EQ(updates.senders.back(), &sender);
    EXPECT_EQ(str(master->getCurrentProgramName()), "DRVL:Clean");
    set(gain, 7);
    master->setCurrentProgram(2, nullptr);
    // Enabling loaded program 0 into the default storage, yet a member that a program lacks does
    // not go to that value. It returns to the default of its description, which is 1 and not 3.
    EXPECT_EQ(value(gain), "1") << "program 2 has no items: reset to the description's default";
    master->setCurrentProgram(0, nullptr);
    // The saved 8 is restored and not the factory value 3, so switching works on the session's
    // programs and not on the factory bank.
    EXPECT_EQ(value(gain), "8") << "the edit was stored into program 0";
    EXPECT_EQ(history(), firstHistory);
    EXPECT_EQ(str(master->getCurrentProgramName()), "DRVL:Lead");
    CStructArray<CString, 32> names;
    // Starts at a value that neither call returns, so both results below must have been written.
    // The session bank reports the current program, and the factory bank reports -1 because it has
    // none.
    int current = -2;
    master->getPresetNames(false, names, current);
    EXPECT_EQ(names.getCount(), 3);
    EXPECT_EQ(current, 0);
    master->getPresetNames(true, names, current);
    EXPECT_EQ(current, -1);
    EXPECT_EQ(str(names[2]), "DRVL:Crunch");
}

TEST_F(AudioParamRegistryPrograms, OutOfRangeOrCurrentSwitchesDoNothing)
{
    RegistryUpdates updates(master);
    RecordListener heard(gain);
    // Index 0 is in range but already current, so the switch has nothing to do. For the rename 0
    // is replaced by -1, since renaming program 0 would be a valid request.
    for (int index : { 0, -1, 3, 99 }) {
        master->setCurrentProgram(index, nullptr);
        master->setPresetName(index == 0 ? -1 : index, CString("X"), nullptr);
        EXPECT_EQ(master->getCurrentProgram(), 0) << index;
    }
    EXPECT_TRUE(updates.senders.empty());
    EXPECT_TRUE(heard.heard.empty());
    EXPECT_EQ(str(master->getProgramName(3)), "");
    EXPECT_EQ(str(master->getProgramName(-1)), "");
}

TEST_F(AudioParamRegistryPrograms, RenamesAndTheNameListener)
{
    RegistryUpdates updates(master);
    const int sender = 0;
    // Not current: the name changes and an update goes out; the parameter stays.
    presetName->setStringElement(0, 0, CString("Lead"), master, nullptr, CAudioParamDist());
    // The new name is given without an id, and the registry keeps the program's own. The colon
    // within "Heavy: v2" does not start an id, so the stored name becomes "DRVL:Heavy: v2".
    master->setPresetName(2, CString("Heavy: v2"), &sender);
    EXPECT_EQ(str(master->getProgramName(2)), "DRVL:Heavy: v2");
    EXPECT_EQ(value(presetName), "Lead");
    EXPECT_EQ(updates.senders, (std::vector<const void*>{ &sender }));
    EXPECT_EQ(history().size(), 2u);

    // Current: the parameter follows as one undo step; the registry's own change does not echo.
    updates.senders.clear();
    // Renaming the current program also sets the name parameter, which the registry listens to. It
    // recognises its own change, so a single update with the caller's sender goes out and not a
    // second one from the listener.
    master->setPresetName(0, CString("Mine"), &sender);
    EXPECT_EQ(str(master->getProgramName(0)), "DRVL:Mine");
    EXPECT_EQ(value(presetName), "Mine");
    EXPECT_EQ(history(), (std::vector<std::string>{ "Undo history start", "Program name change", "1" }));
    EXPECT_EQ(updates.senders, (std::vector<const void*>{ &sender }));

    // Someone else's change renames the current program; undo brings the name back.
    updates.senders.clear();
    // No sender is given, so the listener treats this as a change from outside: it renames the
    // program, keeps the id and sends an update with the registry as the sender.
    presetName->setStringElement(0, 0, CString("Edited"), nullptr, nullptr, CAudioParamDist());
    EXPECT_EQ(str(master->getCurrentProgramName()), "DRVL:Edited");
    EXPECT_EQ(updates.senders, (std::vector<const void*>{ master }));
    // The undo step was recorded when "Lead" became "Mine", so undoing it writes "Lead" back into
    // the parameter whatever its value is now. The listener then carries the name on to the
    // program.
    undo->setUndoHistoryPos(0, false);
    EXPECT_EQ(str(master->getCurrentProgramName()), "DRVL:Lead");
    // Another group is not the preset's name.
    presetName->setStringElement(1, 0, CString("Group one"), nullptr, nullptr, CAudioParamDist());
    EXPECT_EQ(str(master->getCurrentProgramName()), "DRVL:Lead");
}

TEST_F(AudioParamRegistryPrograms, CaptureTakesStorableAndPersistentMembers)
{
    CAudioParam* size = number("plugin.modMain.size", "2", false, true);
    number("plugin.modMain.volatile", "2", false, false);
    set(size, 6);
    set(gain, 9);
    CAudioPreset preset;
    // With index -1 the live values of all groups are taken under the current program's name.
    // Persistent members are included, also the preset name parameter itself, while a member with
    // neither flag is left out.
    master->acquirePreset(preset, -1);
    EXPECT_EQ(str(preset.name), "DRVL:Lead");
    std::vector<std::string> keys;
    for (auto it = preset.items.begin(); it != preset.items.end(); ++it)
        keys.push_back(str(it.key()));
    EXPECT_EQ(keys, (std::vector<std::string>{ "gain", "preset-name", "size" })) << "no \"volatile\"";
    set(gain, 1);
    set(size, 1);
    // The last argument includes persistent members. Without it size would stay at 1 although the
    // preset holds 6.
    ASSERT_EQ(firstLine(activate(master, preset.items, false, true)), "");
    EXPECT_EQ(value(gain), "9");
    EXPECT_EQ(value(size), "6");
}

Bytes bytesOf(const CAudioPresetItem& item)
{
    return Bytes(item.data.getPtr(), item.data.getPtr() + item.data.getCapacity());
}

// The preset read back from what acquirePreset wrote.
CAudioPreset readPreset(const Bytes& bytes)
{
    ExactReader in(bytes);
    CAudioPreset preset;
    EXPECT_EQ(firstLine(preset.importData(in.reader)), "");
    return preset;
}

TEST_F(AudioParamRegistryPrograms, ChunksCaptureTheCurrentProgramStoredOnesAsStored)
{
    set(gain, 9);
    // The state chunk right after an edit: current program captured, into the chunk and the program.
    const CAudioPreset chunk = readPreset(written([&](COutputStream& out) { return master->acquirePreset(false, -1, -1, out); }));
    EXPECT_EQ(str(chunk.name), "DRVL:Lead");
    set(gain, 0);
    ASSERT_EQ(firstLine(activate(master, chunk.items)), "");
    EXPECT_EQ(value(gain), "9");
    EXPECT_EQ(bytesOf((*master->getProgramBank())[0].items.findNode(CString("gain"))->value), bytesOf(chunk.items.findNode(CString("gain"))->value));

    // A stored program is written as stored, without capturing.
    const Bytes stored = written([&](COutputStream& out) { return (*master->getProgramBank())[1].exportData(out); });
    // An index from 0 on writes that program as it stands in the bank. The same call on the
    // factory bank gives the factory preset of that index.
    EXPECT_EQ(written([&](COutputStream& out) { return master->acquirePreset(false, 1, -1, out); }), stored);
    EXPECT_EQ(written([&](COutputStream& out) { return master->acquirePreset(true, 2, -1, out); }),
              written([&](COutputStream& out) { return (*master->getFactoryBank())[2].exportData(out); }));

    // The factory bank has no current program, so -1 is invalid there although the session bank
    // accepts it. Any number below -1 or beyond the last preset is refused before a single byte is
    // written.
    for (auto [factory, index] : { std::pair{ true, -1 }, std::pair{ true, 3 }, std::pair{ false, 3 }, std::pair{ false, -2 } }) {
        streamtest::RecordingStream out;
        EXPECT_EQ(firstLine(master->acquirePreset(factory, index, -1, out)),
                  "Invalid preset index " + std::to_string(index) + " specified.")
            << factory << index;
        EXPECT_TRUE(out.bytes.empty());
    }
}

TEST_F(AudioParamRegistryPrograms, BanksSpreadPersistentValuesOverEveryProgram)
{
    CAudioParam* size = number("plugin.modMain.size", "2", false, true);
    set(size, 6);
    set(gain, 4);
    // Size was never stored in programs 1 and 2. Acquiring the bank captures the current program
    // and puts the live values of persistent members into every program, so that a persistent
    // value does not change with the program chosen later.
    ExactReader in(written([&](COutputStream& out) { return master->acquireBank(false, out); }));
    CAudioPresetBank bank;
    ASSERT_EQ(firstLine(bank.importData(in.reader)), "");
    ASSERT_EQ(bank.getItemCount(), 3);
    EXPECT_EQ(str(bank.name), "Session Bank");
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(bank[i].items.findNode(CString("size")), nullptr) << i;
        set(size, 0);
        ASSERT_EQ(firstLine(activate(master, bank[i].items, false, true)), "");
        EXPECT_EQ(value(size), "6") << i;
    }
    // Only persistent members are spread. Storable ones such as gain stay as each program had
    // them, and the live 4 goes into the current program alone.
    EXPECT_NE(bank[1].items.findNode(CString("gain")), nullptr) << "program 1 keeps its own gain";
    ASSERT_EQ(firstLine(activate(master, bank[0].items)), "");
    EXPECT_EQ(value(gain), "4");

    CAudioParamRegistry* nested = registry("nested", { { "hierarchy", "plugin.modMain.io-params" } });
    streamtest::RecordingStream out;
    EXPECT_EQ(firstLine(nested->acquireBank(false, out)), "Acquiring bank in a non-master registry is an error.");
}

TEST_F(AudioParamRegistryPrograms, AGroupCaptureSkipsMembersWithoutElementsInIt)
{
    CAudioParam* wide = number("plugin.modMain.wide", "1");
    // The description of wide is the one defined last. The value is put into group 1, a group that
    // gain does not have.
    CAudioParamInfo& info = infos.back();
    const std::vector<double> v{ 5 };
    wide->setElements(change(info.storageInfo, 1, 0, v), nullptr, CAudioParamDist());
    CAudioParamRegistry* nested = registry("nested", { { "hierarchy", "plugin.modMain" }, { "id", "QLIO" } });
    // Made after the registries were enabled: offered by hand.
    for (CAudioParam* member : { gain, wide, collector->getParam(CString("plugin.modMain.undefined")) })
        ASSERT_TRUE(nested->addParam(&member->getName(), member));
    CAudioPreset preset;
    // For a single group, members without elements in it are skipped: gain has only group 0, and
    // the undefined parameter has no description at all. The registry has no program to take a
    // name from, so the preset name is the id and the colon alone.
    nested->acquirePreset(preset, 1);
    std::vector<std::string> keys;
    for (auto it = preset.items.begin(); it != preset.items.end(); ++it)
        keys.push_back(str(it.key()));
    EXPECT_EQ(keys, (std::vector<std::string>{ "wide" }));
    EXPECT_EQ(str(preset.name), "QLIO:");
}

// The instance core's part: every call recorded, and a routing parameter outside the registry
// set through the record and list it is given.
class RecordingRoutingProvider : public CAudioRoutingInfoProvider {
public:
    struct Call {
        CAudioParamUndoData* undo;
        CAudioEventList* events;
    };

    explicit RecordingRoutingProvider(CAudioParam* routing) : routing(routing) { }
    void acquireRoutingInfo(CAudioParamUndoData* undo, CAudioEventList* events) override
    {
        calls.push_back({ undo, events });
        // The value is the number of calls so far, so the routing parameter itself shows whether
        // and how often the provider ran. It is a local variable that the change record points to,
        // which suffices while setElements runs.
        const double v = ++applied;
        CAudioParamSync sync(routing, nullptr);
        CAudioParamChangeData record;
        record.storageInfo = routing->getInfo()->storageInfo;
        record.elementCount = 1;
        record.isReplacing = true;
        record.values = &v;
        // Using the record and list passed in makes the routing change part of the activation's
        // own undo step and hand-over. With lists of its own it would not be undone together with
        // the preset.
        routing->setElements(record, &sync, CAudioParamDist(undo, events, false));
    }

    CAudioParam* routing;
    int applied = 0;
    std::vector<Call> calls;
};

Bytes presetBytes(const CAudioPreset& preset)
{
    return written([&](COutputStream& out) { return preset.exportData(out); });
}

// Presets are passed by address and copied into the bank, so the same preset can appear several
// times, as the bank tests need.
Bytes bankBytes(const std::vector<const CAudioPreset*>& presets)
{
    CAudioPresetBank bank;
    for (const CAudioPreset* p : presets)
        bank.presets.add() = *p;
    return written([&](COutputStream& out) { return bank.exportData(out); });
}

// Adds drive as a second member and a routing parameter that lies outside "plugin.modMain" and is
// therefore reached through the provider alone. The provider belongs to the fixture, so it lasts
// until after TearDown has destroyed the registry that uses it.
class AudioParamRegistryActivation : public AudioParamRegistryPrograms {
protected:
    void SetUp() override
    {
        AudioParamRegistryPrograms::SetUp();
        // Defined after the registries were enabled, so it is offered to the master at once. The
        // factory presets hold no drive item, which makes every program reset it to 2.
        drive = number("plugin.modMain.drive", "2");
        routing = number("plugin.host.routing", "0");
        provider = std::make_unique<RecordingRoutingProvider>(routing);
        master->setRoutingInfoProvider(provider.get());
    }

    // A preset of that full name holding the given values of gain (and of drive unless absent).
    CAudioPreset preset(const char* name, double gainValue, double driveValue = NAN)
    {
        // The presets are made by moving the live parameters and capturing them, so the values
        // found on entry are put back at the end. Callers can set up gain and drive first and
        // build the preset later. NAN for drive means that the preset has no such item.
        const std::string savedGain = value(gain), savedDrive = value(drive);
        CAudioPreset out;
        out.name = CString(name);
        set(gain, gainValue);
        capture(out, "gain", gain);
        if (!std::isnan(driveValue)) {
            set(drive, driveValue);
            capture(out, "drive", drive);
        }
        set(gain, std::stod(savedGain));
        set(drive, std::stod(savedDrive));
        return out;
    }

    long activateStream(CAudioParamRegistry* r, const Bytes& bytes, int group = -1)
    {
        ExactReader in(bytes);
        return r->activatePreset(in.reader, false, group);
    }

    long activateBank(const Bytes& bytes)
    {
        ExactReader in(bytes);
        return master->activateBank(in.reader, false);
    }

    std::vector<std::string> programNames()
    {
        std::vector<std::string> out;
        for (int i = 0; i < master->getProgramCount(); ++i)
            out.push_back(str(master->getProgramName(i)));
        return out;
    }

    CAudioParam* drive = nullptr;
    CAudioParam* routing = nullptr;
    std::unique_ptr<RecordingRoutingProvider> provider;
};

TEST_F(AudioParamRegistryActivation, APresetIsOneUndoStepResettingWhatItLacks)
{
    set(gain, 9);
    set(drive, 8);
    RegistryUpdates updates(master);
    // The preset lacks drive, so drive goes from 8 to 2 although nothing in the stream mentions
    // it. The part of the name after the id goes into the name parameter, and one update with the
    // registry as the sender is sent.
    ASSERT_EQ(firstLine(activateStream(master, presetBytes(preset("DRVL:Warm", 4)))), "");
    EXPECT_EQ(value(gain), "4");
    EXPECT_EQ(value(drive), "2") << "not in the preset: reset to its description's default";
    EXPECT_EQ(value(presetName), "Warm");
    EXPECT_EQ(str(master->getCurrentProgramName()), "DRVL:Warm");
    EXPECT_EQ(updates.senders, (std::vector<const void*>{ master }));
    ASSERT_EQ(provider->calls.size(), 1u);
    EXPECT_NE(provider->calls[0].undo, nullptr);
    EXPECT_NE(provider->calls[0].events, nullptr);
    EXPECT_EQ(value(routing), "1");
    EXPECT_EQ(history(), (std::vector<std::string>{ "Undo history start", "Master preset activate", "1" }));

    // The whole activation, routing and name included, is undone as one step.
    undo->setUndoHistoryPos(0, false);
    // The reset of drive, the provider's routing change and the renaming were recorded together
    // with gain, so a single step back restores all of them.
    EXPECT_EQ(value(gain), "9");
    EXPECT_EQ(value(drive), "8");
    EXPECT_EQ(value(routing), "0");
    EXPECT_EQ(value(presetName), "Lead");
    EXPECT_EQ(str(master->getCurrentProgramName()), "DRVL:Lead");
}

TEST_F(AudioParamRegistryActivation, AsDefaultsResetsNothingAndChangesNoValue)
{
    set(drive, 8);
    const CAudioPreset p = preset("OTHR:Anything", 6);
    // The foreign id "OTHR" plays no part, since ids are compared where a preset is read from a
    // stream and not in the core activation.
    ASSERT_EQ(firstLine(activate(master, p.items, true)), "");
    EXPECT_EQ(value(gain), "3");
    EXPECT_EQ(value(drive), "8");
    EXPECT_EQ(storageContent(gain->getDefaultStorage())[0][0], "6");
    EXPECT_TRUE(provider->calls.empty()) << "no routing call for defaults";
}

TEST_F(AudioParamRegistryActivation, AGroupActivationIsNamedAfterTheGroup)
{
    // Without a group-names parameter the group's number from 1 stands in.
    ASSERT_EQ(firstLine(activateStream(master, presetBytes(preset("DRVL:Side", 6)), 2)), "");
    EXPECT_EQ(history().end()[-2], "Master preset activate (3)");
    CAudioParamSync gainSync(gain, nullptr);
    EXPECT_EQ(storageContent(gainSync.getStorage()).at(2), (std::vector<std::string>{ "6" }));

    CAudioParam* groupNames = text("plugin.modMain.io-params.group-names", "Main");
    groupNames->setStringElement(0, 1, CString("Aux"), nullptr, nullptr, CAudioParamDist());
    // Element i of the names parameter is the name of group i, so activating group 2 is recorded
    // as "Side B".
    groupNames->setStringElement(0, 2, CString("Side B"), nullptr, nullptr, CAudioParamDist());
    CAudioParam* ioGain = number("plugin.modMain.io-params.gain", "1");
    CAudioParamRegistry* io = registry("param-registry-io", { { "hierarchy", "plugin.modMain.io-params" },
                                                             { "id", "QLIO" }, { "preset-naming", "Routing preset" },
                                                             { "param-undo", "^interface-base" },
                                                             { "group-names-param", "plugin.modMain.io-params.group-names" } });
    ASSERT_NE(io, nullptr);
    // The registry was made after enabling, when existing parameters are no longer offered, so its
    // member is added by hand.
    ASSERT_TRUE(io->addParam(&ioGain->getName(), ioGain));
    CAudioPreset routingPreset;
    routingPreset.name = CString("QLIO:Wide");
    set(ioGain, 7);
    capture(routingPreset, "gain", ioGain);
    set(ioGain, 1);
    ASSERT_EQ(firstLine(activateStream(io, presetBytes(routingPreset), 2)), "");
    EXPECT_EQ(history().end()[-2], "Routing preset activate (Side B)");
    ASSERT_EQ(firstLine(activateStream(io, presetBytes(routingPreset), -1)), "");
    EXPECT_EQ(history().end()[-2], "Routing preset activate");
    EXPECT_EQ(value(ioGain), "7");
}

TEST_F(AudioParamRegistryActivation, RefusedPresetsChangeNothing)
{
    set(gain, 9);
    set(drive, 8);
    CAudioPreset damaged = preset("DRVL:Damaged", 4, 5);
    // The first item reads; the second is cut short inside its data set.
    CAudioPresetItem& cut = damaged.items[CString("gain")];
    const Bytes whole = bytesOf(cut);
    CBuffer<unsigned char, 48> shorter;
    // Taking three bytes off the end leaves the start of the item readable. The failure appears
    // while reading the gain data set, after the drive item has been read without trouble.
    streamtest::fillBuffer(shorter, Bytes(whole.begin(), whole.end() - 3));
    cut.data.copy(shorter);
    const Bytes good = presetBytes(preset("DRVL:Good", 4));
    const struct {
        const char* name;
        Bytes bytes;
        const char* message; // empty: any error
    } cases[] = {
        { "another id", presetBytes(preset("QLXT:Good", 4)), "Incompatible preset." },
        { "no id", presetBytes(preset("Good", 4)), "Incompatible preset." },
        { "a damaged item", presetBytes(damaged), "" },
        { "a cut stream", Bytes(good.begin(), good.end() - 2), "" },
        { "an empty stream", Bytes{}, "" },
    };
    RegistryUpdates updates(master);
    const std::vector<std::string> before = history();
    for (const auto& c : cases) {
        const std::string line = firstLine(activateStream(master, c.bytes));
        // An empty message stands for any error, because for damaged data the point is that the
        // preset is refused and not at which byte.
        if (c.message[0] != 0)
            EXPECT_EQ(line, c.message) << c.name;
        else
            EXPECT_NE(line, "") << c.name;
        EXPECT_EQ(value(gain), "9") << c.name;
        // The damaged preset carries a sound drive item with 5. An 8 here shows that a sound item
        // is not applied when another one fails.
        EXPECT_EQ(value(drive), "8") << c.name;
        EXPECT_EQ(value(presetName), "Lead") << c.name;
        EXPECT_EQ(str(master->getCurrentProgramName()), "DRVL:Lead") << c.name;
        // A refused activation leaves no undo step behind, not even an empty one.
        EXPECT_EQ(history(), before) << c.name;
    }
    EXPECT_TRUE(updates.senders.empty());
    EXPECT_TRUE(provider->calls.empty());
}

// The state chunk's block holds one preset and nothing more: a block longer than a preset holds
// is refused at its head, and bytes after the preset are damage; neither changes anything.
TEST_F(AudioParamRegistryActivation, ChunkBlocksPastThePresetAreRefused)
{
    set(gain, 9);
    const Bytes good = presetBytes(preset("DRVL:Good", 4));
    const struct {
        const char* name;
        Bytes payload;
        std::string message;
    } cases[] = {
        { "bytes after the preset", ByteTable().raw(good).raw({ 1, 2, 3 }).bytes,
          "Invalid data after the preset encountered (3 bytes remain)." },
        { "longer than a preset holds", ByteTable().raw(good).raw(Bytes(CAudioPreset::MaxFormBytes, 0)).bytes,
          "Length " + std::to_string(good.size() + CAudioPreset::MaxFormBytes) +
              " encountered when reading compressed data is above the limit of 4194304 bytes." },
    };
    const std::vector<std::string> before = history();
    for (const auto& c : cases) {
        CBuffer<unsigned char, 48> payload;
        streamtest::fillBuffer(payload, c.payload);
        const Bytes chunk = written([&](COutputStream& out) { return out.writeCompressedData(payload, CAudioPreset::FileTag); });
        ExactReader in(chunk);
        EXPECT_EQ(firstLine(master->activatePresetBlock(in.reader, CAudioPreset::FileTag, true, -1)), c.message) << c.name;
        EXPECT_EQ(value(gain), "9") << c.name;
        EXPECT_EQ(history(), before) << c.name;
    }
    // The same preset in the same kind of block, without anything after it, is accepted. This
    // shows that the refusals above come from the extra bytes alone.
    CBuffer<unsigned char, 48> payload;
    streamtest::fillBuffer(payload, good);
    const Bytes chunk = written([&](COutputStream& out) { return out.writeCompressedData(payload, CAudioPreset::FileTag); });
    ExactReader in(chunk);
    EXPECT_EQ(firstLine(master->activatePresetBlock(in.reader, CAudioPreset::FileTag, true, -1)), "");
    EXPECT_EQ(value(gain), "4");
}

TEST_F(AudioParamRegistryActivation, AFailingItemHandsTheListOverOnce)
{
    // A member made and defined on the way: its definition's events still reach the audio thread.
    CObject::Creators[CString("audio:param")] = CObject::CObjectCreator{ &CAudioParamDef::create, &CObject::DefHandlers };
    CObject* audio = CObject::SharedObject->findObject(CString("audio"));
    CObject* mod = addInitialised(audio, "test:folder", "modMain", {});
    // The description lives in the shared tree under "audio.modMain", while the registry's members
    // are named "plugin.modMain". The remap "plugin=audio" below leads from the one to the other.
    addInitialised(mod, "audio:param", "fresh",
                   { { "element-size", "1" }, { "converter", Lin }, { "min-values", "0" }, { "max-values", "10" },
                     { "def-values", "5" }, { "is-storable", "true" } });
    CAudioParamRegistry* remapped = registry("remapped", { { "hierarchy", "plugin.modMain" }, { "id", "DRVL" },
                                                          { "def-name-remap", "plugin=audio" } });
    ASSERT_NE(remapped, nullptr);
    // Made after the registries were enabled: offered by hand.
    for (CAudioParam* member : { gain, drive })
        ASSERT_TRUE(remapped->addParam(&member->getName(), member));

    CAudioPreset p = preset("DRVL:Fresh", 4);
    CBuffer<unsigned char, 48> freshState;
    {
        CAudioParamInfo& info = infos.emplace_back();
        describe(info, 1, 0, 0.0, 10.0, "7");
        info.fullName = CString("audio.modMain.fresh");
        // The registry's own parameter does not exist yet, so the item is exported from a scratch
        // parameter. Its default of 7 differs from the 5 of the shared description, so the value
        // shows whether the item was loaded or the parameter was merely defined.
        CAudioParam scratch;
        scratch.assignParamInfo(info, nullptr, CAudioParamDist());
        scratch.exportStorage(freshState, nullptr, -1);
    }
    p.items[CString("fresh")].data.copy(freshState);
    ASSERT_EQ(pendingEventLists(), 1);

    // Good: the parameter is made through the collector, defined through the remaps and loaded.
    ASSERT_EQ(firstLine(activate(remapped, p.items)), "");
    CAudioParam* fresh = remapped->getMember(CString("fresh"));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh, collector->getParam(CString("plugin.modMain.fresh")));
    EXPECT_EQ(value(fresh), "7");
    EXPECT_EQ(value(gain), "4");
    ASSERT_EQ(pendingEventLists(), 1);

    // Damaged after a member that is defined on the way: no value changes, the list still goes.
    collector->getParam(CString("plugin.modMain.fresh2"));
    addInitialised(mod, "audio:param", "fresh2",
                   { { "element-size", "1" }, { "converter", Lin }, { "min-values", "0" }, { "max-values", "10" },
                     { "def-values", "5" }, { "is-storable", "true" } });
    CAudioPreset damaged = preset("DRVL:Damaged", 6);
    // By the order of the keys, "fresh2" comes before the broken "gain" item. It is defined during
    // the walk before the failure is found.
    damaged.items[CString("fresh2")].data.copy(freshState);
    CBuffer<unsigned char, 48> broken;
    streamtest::fillBuffer(broken, Bytes{ 1, 0, 0, 0, 'x', 7 });
    damaged.items[CString("gain")].data.copy(broken);
    damaged.items[CString("zzz")].data.copy(freshState);
    set(fresh, 3);
    ASSERT_EQ(pendingEventLists(), 1);
    EXPECT_NE(firstLine(activate(remapped, damaged.items)), "");
    EXPECT_EQ(value(gain), "4");
    EXPECT_EQ(value(fresh), "3");
    CAudioParam* fresh2 = remapped->getMember(CString("fresh2"));
    ASSERT_NE(fresh2, nullptr);
    // The definition stays, with the described default 5, while the stored 7 is not loaded.
    // Defining a member is not undone by a refusal, so its event has to reach the audio thread
    // too.
    EXPECT_EQ(value(fresh2), "5") << "defined, not loaded";
    CPtrKeeper<CAudioEventList*> list;
    collector->takePendingEvents(list);
    ASSERT_FALSE(list.isEmpty());
    EXPECT_EQ(list->getCount(), 1) << "the definition of fresh2, handed over";
    // The fixture's TearDown does not know this entry, so the test withdraws it itself.
    CObject::Creators.erase(CString("audio:param"));
}

TEST_F(AudioParamRegistryActivation, BanksReplaceTheFirstProgramsOrNothing)
{
    const CAudioPreset b0 = preset("DRVL:B0", 6), b1 = preset("DRVL:B1", 7, 4), other = preset("QLXT:Other", 1);
    const std::vector<std::string> before = programNames();
    RegistryUpdates updates(master);
    // Refused whole: another id among the presets taken, or an item that does not read.
    CAudioPreset damaged = b1;
    CBuffer<unsigned char, 48> broken;
    streamtest::fillBuffer(broken, Bytes{ 1, 0, 0, 0, 'x', 7 });
    damaged.items[CString("drive")].data.copy(broken);
    const struct {
        const char* name;
        Bytes bytes;
        const char* message;
    } refused[] = {
        { "another id", bankBytes({ &b0, &other }), "Incompatible bank." },
        { "a damaged item", bankBytes({ &b0, &damaged }), "" },
        { "a cut stream", [&] { Bytes b = bankBytes({ &b0, &b1 }); b.resize(b.size() - 1); return b; }(), "" },
    };
    for (const auto& c : refused) {
        const std::string line = firstLine(activateBank(c.bytes));
        if (c.message[0] != 0)
            EXPECT_EQ(line, c.message) << c.name;
        else
            EXPECT_NE(line, "") << c.name;
        EXPECT_EQ(programNames(), before) << c.name;
        EXPECT_EQ(value(gain), "3") << c.name;
    }
    EXPECT_TRUE(updates.senders.empty());

    // Presets beyond the programs are ignored, their ids unexamined.
    edit(8);
    // The bank has four presets and the master has three programs. The fourth belongs to another
    // id and would make the bank incompatible, but it lies beyond the programs and is not looked
    // at.
    ASSERT_EQ(firstLine(activateBank(bankBytes({ &b0, &b1, &b0, &other }))), "");
    EXPECT_EQ(programNames(), (std::vector<std::string>{ "DRVL:B0", "DRVL:B1", "DRVL:B0" }));
    EXPECT_EQ(value(gain), "6");
    // Unlike a single preset, a bank is not recorded as an undo step. The histories of the
    // replaced programs, the current one included, are dropped, so the earlier edit is gone from
    // it.
    EXPECT_EQ(history(), (std::vector<std::string>{ "Undo history start", "0" })) << "the current history emptied";

    // A short bank replaces only the first programs; a current program beyond it is not activated.
    master->setCurrentProgram(2, nullptr);
    set(gain, 9);
    updates.senders.clear();
    // The bank holds one preset while program 2 is current. Program 0 is replaced, the live gain
    // keeps its 9, and one update still goes out because the names changed.
    ASSERT_EQ(firstLine(activateBank(bankBytes({ &b1 }))), "");
    EXPECT_EQ(programNames(), (std::vector<std::string>{ "DRVL:B1", "DRVL:B1", "DRVL:B0" }));
    EXPECT_EQ(value(gain), "9");
    EXPECT_EQ(updates.senders, (std::vector<const void*>{ master }));

    // The saved history of a replaced program goes with it.
    master->setCurrentProgram(1, nullptr);
    edit(5);
    // Leaving program 1 stores its history with the edit. Replacing the program must drop that
    // stored history too, or the switch back would bring up steps that belong to values no longer
    // there.
    master->setCurrentProgram(0, nullptr);
    ASSERT_EQ(firstLine(activateBank(bankBytes({ &b0, &b0 }))), "");
    master->setCurrentProgram(1, nullptr);
    EXPECT_EQ(value(gain), "6");
    EXPECT_EQ(history(), (std::vector<std::string>{ "Undo history start", "0" }));
}

TEST_F(AudioParamRegistryActivation, FactoryPresetsByIndex)
{
    RegistryUpdates updates(master);
    for (int index : { -1, 3, 99 })
        master->activateFactoryPreset(index);
    // An index outside the factory bank is ignored without a report: there is no update, and the
    // history stays at its start entry and position.
    EXPECT_TRUE(updates.senders.empty());
    EXPECT_EQ(history().size(), 2u);
    set(drive, 8);
    // Loads the factory preset into the current program instead of switching to program 1. It is a
    // normal undo step that also resets drive, and the name of the current program becomes that of
    // the preset.
    master->activateFactoryPreset(1);
    EXPECT_EQ(value(gain), "5");
    EXPECT_EQ(value(drive), "2");
    EXPECT_EQ(str(master->getCurrentProgramName()), "DRVL:Clean");
    EXPECT_EQ(value(presetName), "Clean");
    EXPECT_EQ(history(), (std::vector<std::string>{ "Undo history start", "ROM preset activate", "1" }));
    undo->setUndoHistoryPos(0, false);
    EXPECT_EQ(value(gain), "3");
    EXPECT_EQ(value(drive), "8");
}

TEST_F(AudioParamRegistryActivation, UserDefaultsAndTheMasterReset)
{
    // The id is not compared; only the reset values change.
    ASSERT_EQ(str(master->getCurrentProgramName()), "DRVL:Lead");
    set(drive, 8);
    {
        ExactReader in(presetBytes(preset("OTHR:Defaults", 6, 4)));
        // Writes into the default storage alone. The live values 3 and 8 stay, and the 6 and 4 are
        // used at the next master reset.
        master->setDefaultPreset(in.reader);
    }
    EXPECT_EQ(value(gain), "3");
    EXPECT_EQ(value(drive), "8");
    EXPECT_EQ(storageContent(gain->getDefaultStorage())[0][0], "6");
    EXPECT_EQ(storageContent(drive->getDefaultStorage())[0][0], "4");
    // An unreadable stream changes no default.
    for (const Bytes& bad : { Bytes{}, Bytes{ 9, 0, 0, 0, 'D' } }) {
        ExactReader in(bad);
        // The call returns nothing to check, so the test looks at its effect: neither an empty
        // stream nor one that ends within the name may touch the defaults set before.
        master->setDefaultPreset(in.reader);
        EXPECT_EQ(storageContent(gain->getDefaultStorage())[0][0], "6");
    }

    master->setPresetName(0, CString("Mine"), nullptr);
    edit(9);
    const std::vector<std::string> before = history();
    // This reset takes the values of the default storage, 6 and 4, and not those of the
    // descriptions, 1 and 2, to which an activation resets members missing in a preset.
    master->activateDefaultPreset();
    EXPECT_EQ(value(gain), "6");
    EXPECT_EQ(value(drive), "4");
    EXPECT_EQ(value(presetName), "Lead") << "its reset value";
    EXPECT_EQ(str(master->getCurrentProgramName()), "DRVL:Lead") << "renamed through the name listener";
    ASSERT_EQ(provider->calls.size(), 1u);
    EXPECT_NE(provider->calls[0].undo, nullptr);
    std::vector<std::string> expected = before;
    // The last entry of before is the position, so it is overwritten with the new step's name and
    // the new position is appended. With a rename and an edit before it, before has 4 entries
    // ending in "2"; the expected list ends in "Master reset" and "3".
    expected.back() = "Master reset";
    expected.push_back(std::to_string(before.size() - 1));
    EXPECT_EQ(history(), expected);
    // The size less 2 is the position held before the reset, 2 in this test. Going there undoes
    // the master reset alone and keeps the rename and the edit.
    undo->setUndoHistoryPos(static_cast<int>(before.size()) - 2, false);
    EXPECT_EQ(value(gain), "9");
    EXPECT_EQ(value(drive), "8");
    EXPECT_EQ(value(routing), "0");
    EXPECT_EQ(str(master->getCurrentProgramName()), "DRVL:Mine");
}

TEST_F(AudioParamRegistryActivation, TwoExchangesRestoreValuesNameAndHistory)
{
    // The first exchange changes no values.
    edit(8);
    const std::vector<std::string> aHistory = history();
    // The shadow starts out as a copy of the current state, so the first exchange swaps two equal
    // sides. Values and history look the same afterwards.
    master->exchangeShadowPreset();
    EXPECT_EQ(value(gain), "8");
    EXPECT_EQ(history(), aHistory);

    // Makes both sides equal once more, now with the edit to 8 included. All that follows changes
    // the current side alone, so the next exchange has to bring back exactly this state.
    master->updateShadowPreset();
    master->setPresetName(0, CString("B side"), nullptr);
    edit(2);
    set(drive, 7);
    const std::vector<std::string> bHistory = history();
    ASSERT_NE(bHistory, aHistory);
    const int reportsBefore = undo->reports;
    master->exchangeShadowPreset();
    EXPECT_EQ(value(gain), "8");
    // Drive was set to 7 without an undo step. It still changes with the side, so an exchange
    // restores complete states and does not replay the history.
    EXPECT_EQ(value(drive), "2");
    EXPECT_EQ(str(master->getCurrentProgramName()), "DRVL:Lead");
    EXPECT_EQ(value(presetName), "Lead");
    EXPECT_EQ(history(), aHistory);
    EXPECT_GT(undo->reports, reportsBefore);
    master->exchangeShadowPreset();
    EXPECT_EQ(value(gain), "2");
    EXPECT_EQ(value(drive), "7");
    EXPECT_EQ(str(master->getCurrentProgramName()), "DRVL:B side");
    EXPECT_EQ(history(), bHistory);
    // Each side's own steps still undo on it.
    undo->setUndoHistoryPos(static_cast<int>(bHistory.size()) - 3, false);
    EXPECT_EQ(value(gain), "8");
}

// Enumerated registries over a stored list of four presets whose "drive" items hold 1 ... 4.
class AudioParamRegistryEnumerated : public AudioParamRegistryTest {
protected:
    // Stores one bank of four presets and makes two registries over it, one that is chosen as a
    // whole group and one that is chosen element by element. Preset m0 holds drive 1 and preset m3
    // holds drive 4, so a selector value n that finds a preset gives n + 1.
    void SetUp() override
    {
        AudioParamRegistryTest::SetUp();
        CAudioParam* source = number("plugin.source.drive", "0");
        CAudioPresetBank bank;
        for (int i = 0; i < 4; ++i) {
            CAudioPreset& preset = bank.presets.add();
            preset.name = CString(("QLXT:m" + std::to_string(i)).c_str());
            set(source, i + 1);
            // The state comes from a parameter outside both registries. It applies to their
            // members because the key "drive" decides, not the parameter that was captured.
            capture(preset, "drive", source);
        }
        store(AppDataLocal, "modes", written([&](COutputStream& out) {
                  CAudioPresetBank::CBankList list;
                  list.add() = bank;
                  return CAudioPresetBank::exportList(out, list);
              }),
              CAudioPresetBank::ListTag);
        // The default 5 is a value that none of the presets holds, so the tests can tell a reset
        // member from one that a preset has set.
        drive = number("plugin.modMain.whole.drive", "5");
        elementDrive = number("plugin.modMain.each.drive", "5");
        whole = registry("whole", { { "hierarchy", "plugin.modMain.whole" }, { "is-enumerated", "true" },
                                    { "store-name", "modes" }, { "id", "QLXT" } });
        each = registry("each", { { "hierarchy", "plugin.modMain.each" }, { "is-enumerated", "true" },
                                  { "is-element-enum", "true" }, { "store-name", "modes" }, { "id", "QLXT" } });
        ASSERT_NE(whole, nullptr);
        ASSERT_NE(each, nullptr);
        ASSERT_NE(whole->getEnumBank(), nullptr);
        collector->enableRegistries();
        // Selectors whose default (-1) chooses no preset, so that the members keep their defaults.
        selector = selectorOf("plugin.selector", "^whole");
        elementSelector = selectorOf("plugin.element-selector", "^each");
        ASSERT_EQ(whole->getMember(CString("drive")), drive);
    }

    CAudioParam* selectorOf(const char* name, const char* registryName)
    {
        CAudioParamInfo& info = infos.emplace_back();
        // The range extends far beyond the presets on both sides, so that selectors can take
        // values for which no preset exists.
        describe(info, 1, 0, -100.0, 100.0, "-1");
        info.isStorable = true;
        info.registryName = CString(registryName);
        CAudioParam* param = defined(name, info);
        EXPECT_NE(param->getEnumRegistry(), nullptr) << name;
        return param;
    }

    void select(CAudioParam* param, int group, int offset, const std::vector<double>& values, bool replacing,
                const CAudioParamDist& dist = CAudioParamDist())
    {
        // Goes through setElements and not through set(), because the tests need to choose group,
        // offset and replacing, and an empty list of values as well.
        param->setElements(change(param->getInfo()->storageInfo, group, offset, values, replacing), nullptr, dist);
    }

    static Content content(CAudioParam* param)
    {
        CAudioParamSync sync(param, nullptr);
        return storageContent(sync.getStorage());
    }

    CAudioParam* drive = nullptr;
    CAudioParam* elementDrive = nullptr;
    CAudioParam* selector = nullptr;
    CAudioParam* elementSelector = nullptr;
    CAudioParamRegistry* whole = nullptr;
    CAudioParamRegistry* each = nullptr;
};

TEST_F(AudioParamRegistryEnumerated, ASelectorValueChoosesThePresetOfItsGroup)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int group, offset;
        Content drive; // after drive was set to 9 in groups 0 and 1
    } cases[] = {
        { 2.5, 0, 0, { { "4" }, { "9" } } },   // half away from zero: preset 3
        { -0.4, 0, 0, { { "1" }, { "9" } } },  // preset 0
        { 1.49, 0, 0, { { "2" }, { "9" } } },
        { 3, 1, 0, { { "9" }, { "4" } } },     // the change's group only
        { 4, 0, 0, { { "5" }, { "9" } } },     // beyond the bank: reset
        { -1, 0, 0, { { "5" }, { "9" } } },
        { 1e300, 0, 0, { { "5" }, { "9" } } },
        { -2.5, 1, 0, { { "9" }, {} } },       // a reset empties another group
        { NAN, 0, 0, { { "9" }, { "9" } } },   // not finite: nothing at all
        { inf, 0, 0, { { "9" }, { "9" } } },
        { -inf, 0, 0, { { "9" }, { "9" } } },
        { 2, 0, 1, { { "9" }, { "9" } } },     // not at element 0: ignored
    };
    for (const auto& c : cases) {
        const std::vector<double> nine{ 9 };
        // Both groups are set to 9 before every case, a value that neither a preset nor a reset
        // gives. A remaining 9 therefore means that the group was left alone.
        for (int g : { 0, 1 })
            drive->setElements(change(drive->getInfo()->storageInfo, g, 0, nine, true), nullptr, CAudioParamDist());
        select(selector, c.group, c.offset, { c.value }, c.offset == 0);
        EXPECT_EQ(content(drive), c.drive) << c.value << " in group " << c.group << " at " << c.offset;
    }
    // A change without elements chooses none: the group is reset.
    select(selector, 1, 0, {}, true);
    // Group 1 was still at 9 from the last case. A change without elements counts as choosing no
    // preset and not as nothing to do, so the group is emptied.
    EXPECT_EQ(content(drive), (Content{ { "9" }, {} }));
}

TEST_F(AudioParamRegistryEnumerated, ARestoredSelectorChoosesAsAnEditedOne)
{
    select(selector, 0, 0, { 2 }, true);
    CBuffer<unsigned char, 48> state;
    selector->exportStorage(state, nullptr, -1);
    const struct {
        const char* name;
        int group;
    } imports[] = { { "all groups", -1 }, { "one group", 0 } };
    for (const auto& import : imports) {
        select(selector, 0, 0, { 0 }, true);
        // Moves the selector to preset 0 first, so that the 3 seen after the import must come from
        // the restored selector value 2.
        ASSERT_EQ(content(drive), (Content{ { "1" } })) << import.name;
        ASSERT_EQ(firstLine(selector->importStorage(state, nullptr, false, CAudioParamDist(), import.group, -1, false)), "");
        EXPECT_EQ(content(drive), (Content{ { "3" } })) << import.name;
    }
}

TEST_F(AudioParamRegistryEnumerated, TheSelectorsChangeIsTheUndoStepAndCarriesTheEvents)
{
    CAudioParamUndoData record;
    CAudioEventList events;
    // Drains what the definitions and earlier changes left at the collector, so that the 0 at the
    // end speaks of this selection alone.
    pendingEventLists();
    select(selector, 0, 0, { 1 }, true, CAudioParamDist(&record, &events, false));
    EXPECT_EQ(content(drive), (Content{ { "2" } }));
    EXPECT_NE(record.findParamRecord(selector->getName()), nullptr);
    // The change of drive follows from the selector and is not recorded beside it. The undo step
    // names the selector alone, while the events of both go into the caller's list, the selector's
    // first.
    EXPECT_EQ(record.findParamRecord(drive->getName()), nullptr);
    ASSERT_EQ(events.getCount(), 2) << "the selector's event, then the preset's";
    EXPECT_EQ(events.head->param, selector);
    EXPECT_EQ(events.head->next->param, drive);
    EXPECT_EQ(pendingEventLists(), 0) << "nothing queued beside the caller's list";
}

TEST_F(AudioParamRegistryEnumerated, EachElementOfAnElementSelectorChoosesForItsElement)
{
    const struct {
        const char* name;
        int offset;
        std::vector<double> values;
        bool replacing;
        std::vector<std::string> drive;
    } steps[] = {
        { "two elements, the last replacing", 0, { 1, 2.5 }, true, { "2", "4" } },
        { "not finite: that element stays", 1, { NAN }, false, { "2", "4" } },
        { "beyond the bank: that element reset", 1, { 9 }, false, { "2", "5" } },
        { "one element", 0, { 0 }, false, { "1", "5" } },
        { "an emptied group resets it", 0, {}, true, { "5" } },
    };
    for (const auto& step : steps) {
        select(elementSelector, 0, step.offset, step.values, step.replacing);
        EXPECT_EQ(content(elementDrive), Content{ step.drive }) << step.name;
    }
    EXPECT_EQ(content(drive), (Content{ { "5" } })) << "the other registry's member untouched";
}

TEST_F(AudioParamRegistryEnumerated, ASelectorAmongItsOwnMembersStartsNoSecondRound)
{
    CAudioParam* member = number("plugin.modMain.self.drive", "5");
    CAudioParamRegistry* self = registry("self", { { "hierarchy", "plugin.modMain.self" }, { "is-enumerated", "true" },
                                                   { "store-name", "modes" }, { "id", "QLXT" } });
    ASSERT_NE(self, nullptr);
    // The selector lies below the hierarchy of the very registry it selects from, which makes it a
    // member of the presets' scope.
    CAudioParam* mode = selectorOf("plugin.modMain.self.mode", "^self");
    for (CAudioParam* p : { member, mode })
        ASSERT_TRUE(self->addParam(&p->getName(), p));
    // The preset lacks the selector, so the activation resets it, which selects again.
    select(mode, 0, 0, { 2 }, true);
    // Value 2 chooses preset m2 with drive 3. That preset has no item for the selector, so the
    // selector is reset to -1, which by itself would choose no preset and reset drive to 5. The 3
    // shows that no second activation ran.
    EXPECT_EQ(content(member), (Content{ { "3" } }));
    EXPECT_EQ(content(mode), (Content{ { "-1" } })) << "reset by the preset it chose";
}

TEST(AudioParamRegistryFeatures, StoredRoutingUsesFeatures)
{
    CAudioParamInfo info;
    info.fullName = CString("plugin.modMain.io-params.routing");
    info.storageInfo = CAudioParamStorageInfo();
    info.defaultValues.setInfo(info.storageInfo);
    // A state item: the name, then a data set of group 0 holding values.
    auto item = [&](const std::vector<double>& values) {
        CAudioParam param;
        param.assignParamInfo(info, nullptr, CAudioParamDist());
        CAudioParamChangeData record;
        record.storageInfo = info.storageInfo;
        record.elementCount = static_cast<int>(values.size());
        record.isReplacing = true;
        record.values = values.empty() ? nullptr : values.data();
        CAudioParamStorage storage;
        storage.setInfo(info.storageInfo);
        storage.setElements(record);
        // Writes the item in the order in which a state is read, the full name and then the
        // storage, without needing a collector or a registry.
        const Bytes stored = written([&](COutputStream& out) {
            if (long error = out.writeString(info.fullName))
                return error;
            return storage.store(out, -1);
        });
        CAudioPresetItem out;
        streamtest::fillBuffer(out.data, stored);
        return out;
    };
    const struct {
        const char* name;
        std::vector<double> values;
        bool f0, f1, f2, f3;
    } cases[] = {
        { "identity", { 0, 1, 2, 3 }, true, false, true, false },
        { "zeros", { 0, 0, 0 }, false, true, false, false },
        { "rounded to the identity", { 0.4, 1.4, 1.5 }, true, false, true, false },
        { "half away from zero", { 0, 1, 2.5 }, true, true, true, false },
        { "negative half", { -0.5 }, true, true, true, false },
        { "one zero", { 0 }, false, false, false, false },
        { "empty group", {}, false, false, false, false },
    };
    for (const auto& c : cases) {
        const CAudioPresetItem stored = item(c.values);
        EXPECT_EQ(CAudioParamRegistry::isPresetFeatureUsed(stored.data, 0), c.f0) << c.name;
        EXPECT_EQ(CAudioParamRegistry::isPresetFeatureUsed(stored.data, 1), c.f1) << c.name;
        EXPECT_EQ(CAudioParamRegistry::isPresetFeatureUsed(stored.data, 2), c.f2) << c.name;
        EXPECT_EQ(CAudioParamRegistry::isPresetFeatureUsed(stored.data, 3), c.f3) << c.name;
    }
    // Items that do not read use nothing.
    const CAudioPresetItem good = item({ 1, 1 });
    const Bytes whole(good.data.getPtr(), good.data.getPtr() + good.data.getCapacity());
    // The cuts leave nothing, a part of the name's start, and all but the last byte. The uncut
    // item uses feature 0, so false here comes from the damage.
    for (size_t cut : { size_t(0), size_t(3), whole.size() - 1 }) {
        CAudioPresetItem damaged;
        streamtest::fillBuffer(damaged.data, Bytes(whole.begin(), whole.begin() + static_cast<long>(cut)));
        EXPECT_FALSE(CAudioParamRegistry::isPresetFeatureUsed(damaged.data, 0)) << cut;
    }

    // Compatibility: what is used must be allowed.
    const CAudioPresetItem on = item({ 1, 1 }), off = item({ 0, 0 }), identity = item({ 0, 1 });
    const struct {
        const char* name;
        std::vector<std::pair<const char*, const CAudioPresetItem*>> items;
        bool none, msOnly, sidechainOnly, both;
    } presets[] = {
        { "nothing stored", {}, true, true, true, true },
        { "ms pairs used", { { "ms-pairs", &on } }, false, true, false, true },
        { "ms pairs stored off", { { "ms-pairs", &off } }, true, true, true, true },
        { "side chain routed", { { "sidechain", &on } }, false, false, true, true },
        { "side chain identity", { { "sidechain", &identity } }, true, true, true, true },
        { "side chain unmuted", { { "sidechain-mute", &on }, { "sidechain", &identity } }, false, false, true, true },
        { "both used", { { "ms-pairs", &on }, { "sidechain", &off } }, false, false, false, true },
    };
    for (const auto& c : presets) {
        CMap<CString, CAudioPresetItem> items;
        for (const auto& [key, stored] : c.items)
            items[CString(key)] = *stored;
        // The two flags say what the target allows, first ms pairs and then the side chain.
        // Allowing more than a preset uses does no harm, so the column with both is true in every
        // row.
        EXPECT_EQ(CAudioParamRegistry::isRoutingPresetCompatible(items, false, false), c.none) << c.name;
        EXPECT_EQ(CAudioParamRegistry::isRoutingPresetCompatible(items, true, false), c.msOnly) << c.name;
        EXPECT_EQ(CAudioParamRegistry::isRoutingPresetCompatible(items, false, true), c.sidechainOnly) << c.name;
        EXPECT_EQ(CAudioParamRegistry::isRoutingPresetCompatible(items, true, true), c.both) << c.name;
    }
}

// ---- Data from outside: unknown keys, numbers, groups and limits ----

// An item of a one-real parameter holding the given groups, written as exportStorage writes one.
CAudioPresetItem numberItem(const std::vector<std::vector<double>>& groups)
{
    // Builds the item from a bare storage and not from a live parameter, so it can hold values,
    // groups and element counts that the tests need the parameter to refuse.
    CAudioParamStorageInfo shape;
    shape.elementSize = 1;
    CAudioParamStorage storage;
    storage.setInfo(shape);
    for (size_t g = 0; g < groups.size(); ++g) {
        CAudioParamChangeData record;
        record.group = static_cast<int>(g);
        record.elementCount = static_cast<int>(groups[g].size());
        record.isReplacing = true;
        record.storageInfo = shape;
        // The record points into the vector and is used up by setElements within the same pass, so
        // nothing has to be kept beyond the loop.
        record.values = groups[g].data();
        storage.setElements(record);
    }
    const Bytes bytes = written([&](COutputStream& out) {
        long error = out.writeString(CString("plugin.modMain.gain"));
        return error != 0 ? error : storage.store(out, -1);
    });
    CBuffer<unsigned char, 48> blob;
    streamtest::fillBuffer(blob, bytes);
    CAudioPresetItem item;
    item.data.copy(blob);
    return item;
}

TEST_F(AudioParamRegistryActivation, UnknownKeysAreSkippedWithoutBecomingParameters)
{
    set(gain, 9);
    const int members = master->getMemberCount();
    CAudioPreset many = preset("DRVL:Many", 4);
    // Naming a key is enough to add an item without data to the preset. No description can be
    // found for such keys, so the activation passes over them instead of failing on their empty
    // data.
    for (int i = 0; i < 1000; ++i)
        many.items[CString(("zz" + std::to_string(i)).c_str())];
    ASSERT_EQ(firstLine(activateStream(master, presetBytes(many))), "");
    EXPECT_EQ(value(gain), "4");
    // Looking up an unknown key must not leave a parameter behind. Otherwise a stored preset could
    // add members without limit, here a thousand at once.
    EXPECT_EQ(master->getMemberCount(), members);
    EXPECT_EQ(master->getMember(CString("zz0")), nullptr);
    // A program or bank goes through the same walk.
    set(gain, 9);
    ASSERT_EQ(firstLine(activate(master, many.items)), "");
    EXPECT_EQ(value(gain), "4");
    EXPECT_EQ(master->getMemberCount(), members);
}

TEST_F(AudioParamRegistryActivation, NumbersThatAreNotFiniteAreSkippedAndTheRestClamped)
{
    const struct {
        const char* name;
        double stored;
        // A number that is not finite leaves gain at its live 9 and does not reset it to 1, since
        // the key is present in the preset. Finite numbers are brought into the range, so 1e300
        // gives 10 and -1e300 gives 0.
        const char* gainAfter; // gain's range is 0 ... 10
    } cases[] = {
        { "NaN", NAN, "9" },         { "+inf", INFINITY, "9" }, { "-inf", -INFINITY, "9" },
        { "+1e300", 1e300, "10" },   { "-1e300", -1e300, "0" }, { "zero", 0.0, "0" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set(gain, 9);
        set(drive, 8);
        CAudioPreset p = preset("DRVL:Stored", 4, 5);
        p.items[CString("gain")] = numberItem({ { c.stored } });
        ASSERT_EQ(firstLine(activateStream(master, presetBytes(p))), "");
        EXPECT_EQ(value(gain), c.gainAfter);
        EXPECT_EQ(value(drive), "5") << "the other items still apply";
    }
    // A direct import refuses it with an error and changes nothing.
    set(gain, 9);
    CAudioParamSync sync(gain, nullptr);
    // The same item imported straight into the parameter is an error. Skipping it and carrying on
    // is what the preset activation does, so that one bad number does not cost the other items.
    EXPECT_EQ(firstLine(gain->importStorage(numberItem({ { NAN } }).data, &sync, false, CAudioParamDist(), -1, -1, false)),
              "The stored values hold a number that is not finite.");
    EXPECT_EQ(value(gain), "9");
}

TEST_F(AudioParamRegistryActivation, GroupsOutsideTheInstancesAreRefused)
{
    collector->setChannelGroupCount(2);
    set(gain, 9);
    const Bytes good = presetBytes(preset("DRVL:Good", 4));
    const std::vector<std::string> before = history();
    // With two groups the valid arguments are -1 for all groups, 0 and 1. So 2 is the first one
    // beyond, and -2 is refused and not taken as another way to say all.
    for (int group : { 2, 9999, -2, INT_MAX, INT_MIN }) {
        EXPECT_EQ(firstLine(activateStream(master, good, group)),
                  "Invalid channel group " + std::to_string(group) + " specified.");
        EXPECT_EQ(value(gain), "9") << group;
        EXPECT_EQ(history(), before) << group;
    }
    ASSERT_EQ(firstLine(activateStream(master, good, 1)), "");
    CAudioParamSync sync(gain, nullptr);
    EXPECT_EQ(storageContent(sync.getStorage()).at(1), (std::vector<std::string>{ "4" }));
}

TEST_F(AudioParamRegistryActivation, StoredValuesBeyondTheLimitsAreRefusedWhole)
{
    collector->setChannelGroupCount(2);
    set(gain, 9);
    set(drive, 8);
    // The first number follows the group count set above, and the second is the bound on elements
    // within a group.
    const std::string limits = "The stored values exceed the parameter's 2 groups of 1024 elements.";
    const struct {
        const char* name;
        std::vector<std::vector<double>> groups;
    } cases[] = {
        { "three groups", { { 1 }, { 1 }, { 1 } } },
        { "1025 elements", { std::vector<double>(1025, 1.0) } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CAudioPreset p = preset("DRVL:Wide", 4, 5);
        p.items[CString("gain")] = numberItem(c.groups);
        EXPECT_EQ(firstLine(activateStream(master, presetBytes(p))), limits);
        EXPECT_EQ(value(gain), "9");
        // Exceeding the limits refuses the whole preset, unlike a number that is not finite, which
        // costs a single item. The sound drive item with 5 is therefore not applied.
        EXPECT_EQ(value(drive), "8");
    }
    // Within them it reads; the target group and element are bounded too.
    CAudioParamSync sync(gain, nullptr);
    // Uses both limits to the full, two groups and 1024 elements, to show that the bounds
    // themselves are still accepted.
    const CAudioPresetItem within = numberItem({ std::vector<double>(1024, 1.0), { 2 } });
    EXPECT_EQ(firstLine(gain->importStorage(within.data, &sync, false, CAudioParamDist(), -1, -1, false)), "");
    EXPECT_EQ(firstLine(gain->importStorage(within.data, &sync, false, CAudioParamDist(), 2, -1, false)),
              "Group 2, element -1 lies beyond the parameter's limits.");
    // Elements count from 0, so 1024 is the first one beyond the limit, just as 2 is the first
    // group beyond it.
    EXPECT_EQ(firstLine(gain->importStorage(within.data, &sync, false, CAudioParamDist(), 0, 1024, false)),
              "Group 0, element 1024 lies beyond the parameter's limits.");
    // The two refused imports left the 1024 elements of the successful one in place.
    EXPECT_EQ(sync.getStorage().getElementCount(0), 1024);
}

TEST_F(AudioParamRegistryPrograms, UndoAndRedoOfARedefinitionReplayTheWholeStorage)
{
    const CAudioParamStorageInfo shape = infos.front().storageInfo;
    {
        CAudioParamSync sync(gain, nullptr);
        // Gives gain a second group, so that a redefinition has more than group 0 to discard and
        // an undo has more than group 0 to bring back.
        gain->setElements(change(shape, 1, 0, { 7, 8 }), &sync, CAudioParamDist());
    }
    // The control-side groups and default elements, and the audio-side groups once delivered.
    const auto snapshot = [&] {
        CPtrKeeper<CAudioEventList*> list;
        // The audio-side storage follows only when events are distributed. Delivering them here
        // lets one snapshot compare both sides, and it also leaves the collector empty for the
        // next one.
        collector->takePendingEvents(list);
        if (!list.isEmpty())
            collector->distributeEvents(list);
        CAudioParamSync sync(gain, nullptr);
        const CAudioParamStorage& storage = sync.getStorage();
        Content defaults(1);
        for (int i = 0; i < storage.getDefaultValueCount(); ++i)
            defaults[0].push_back(std::to_string(storage.getDefaultValues()[i]));
        return std::vector<Content>{ storageContent(storage), defaults, storageContent(gain->getAudioStorage()) };
    };
    const std::vector<Content> before = snapshot();
    ASSERT_EQ(before[0].size(), 2u);
    CPtrKeeper<CAudioParamUndoData*> record(new CAudioParamUndoData);
    record->name = CString("Redefine");
    {
        CAudioParamSync sync(gain, nullptr);
        const CAudioParamDist dist(record.get(), nullptr, false);
        // The redefinition and the later change to group 1 go into the same record, so undo has to
        // return to the storage before both and redo has to arrive at the storage after both.
        gain->setElements(change(shape, CAudioParamChangeData::RedefinitionGroup, 0, { 4, 5 }, true), &sync, dist);
        gain->setElements(change(shape, 1, 0, { 6 }), &sync, dist);
    }
    undo->addUndoData(record.detach());
    const std::vector<Content> after = snapshot();
    ASSERT_NE(after, before);
    // The redefinition's values form group 0, and the second change then gives group 1 its 6. The
    // former content of group 1, 7 and 8, is gone, so the redefinition replaced the whole storage
    // and not just one group.
    EXPECT_EQ(after[0], (Content{ { "4", "5" }, { "6" } }));
    undo->setUndoHistoryPos(0, false);
    // Compares the groups, the default elements and the audio-side storage at once. An undo that
    // restored the visible values alone would fail here.
    EXPECT_EQ(snapshot(), before);
    undo->setUndoHistoryPos(1, false);
    EXPECT_EQ(snapshot(), after);
}

// The program lock and the name parameter's lock taken from two threads in the orders their
// callers need: a rename of the program and a change of the name parameter, side by side.
TEST_F(AudioParamRegistryPrograms, RenamesFromTwoThreadsFinishAndAgree)
{
    constexpr int Rounds = 20000;
    // A rename enters through the registry and reaches the name parameter, while the loop below
    // enters through the parameter and reaches the registry. Locks taken in opposite orders would
    // sooner or later stop both threads, and the test would hang instead of failing.
    std::thread renamer([&] {
        for (int i = 0; i < Rounds; ++i)
            master->setPresetName(0, CString(("R" + std::to_string(i)).c_str()), nullptr);
    });
    for (int i = 0; i < Rounds; ++i)
        presetName->setStringElement(0, 0, CString(("P" + std::to_string(i)).c_str()), nullptr, nullptr,
                                     CAudioParamDist());
    renamer.join();
    // Which thread comes last is open, so no fixed name can be expected. What must hold is that
    // the program's name and the parameter agree once both threads have finished.
    EXPECT_EQ(str(master->getCurrentProgramName()), "DRVL:" + value(presetName));
}

} // namespace
} // namespace lumo
