// Parameter definitions of the shared tree: what init reads from the attributes into the
// description, its exact messages, the state-name syntax, and state names read from a shared
// preset list in application data.
// Before the parameter-model helpers: its fixture names the global testing namespace, which
// lumo::streamtest would hide once declared.
#include "TestAppDataFolders.h"

#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CAudioParamDef.h"
#include "CAudioPresetBank.h"
#include "Converters/ConverterTestSupport.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace lumo {
namespace {

using namespace paramtest;

// Flattens a group into one list, element after element, so two elements of size 3 give six
// values. A null pointer from the storage gives an empty list.
std::vector<double> run(const CAudioParamStorage& storage, int group)
{
    const double* values = storage.getGroupValues(group);
    const int count = storage.getElementCount(group) * storage.getInfo().elementSize;
    return values != nullptr ? std::vector<double>(values, values + count) : std::vector<double>();
}

class AudioParamDefTest : public ConverterTest {
protected:
    void SetUp() override
    {
        ConverterTest::SetUp();
        // Children are made by their type name, so the creator has to be registered before a test
        // adds its first "audio:param".
        CObject::Creators[CString("audio:param")] = CObject::CObjectCreator{ &CAudioParamDef::create, &CObject::DefHandlers };
        // The definitions are made under this folder, which is why full names and error positions
        // read "defs." followed by the name.
        defs = addInitialised(CObject::SharedObject.get(), "test:folder", "defs", {});
    }
    void TearDown() override
    {
        // The creators are static and shared by all tests in the program, so the entry is taken
        // out again and does not reach tests of other fixtures.
        CObject::Creators.erase(CString("audio:param"));
        ConverterTest::TearDown();
    }

    // A definition made through every phase; null when it failed.
    CAudioParamDef* define(const char* name, Attrs attrs)
    {
        // Stays null if making the child fails. The cast then gives null too, so a caller has to
        // assert the result before using it. The check is an EXPECT because a fatal assertion
        // cannot be used in a function that returns a value.
        CObject* made = nullptr;
        EXPECT_EQ(firstLine(makeChild(made, defs, "audio:param", name, attrs)), "") << name;
        return dynamic_cast<CAudioParamDef*>(made);
    }

    // The lines of init's error for a definition with these attributes.
    std::vector<std::string> initLines(const std::string& name, Attrs attrs)
    {
        // Goes through the phases by hand where define uses makeChild: add the child, set its
        // attributes, then call init. The attributes have to be in place first because init reads
        // them. Only the error of init is returned, and an error from adding the child is reported
        // on the spot.
        CObject* child = nullptr;
        EXPECT_EQ(firstLine(defs->addChild(child, CString("audio:param"), CString(name.c_str()), false)), "");
        for (const auto& [key, value] : attrs)
            child->setAttribute(CString(key), CString(value), false);
        // The first line is the message, and the lines after it are the source positions the error
        // was passed through, innermost first.
        return streamtest::allLines(child->init());
    }

    CObject* defs = nullptr;
};

TEST_F(AudioParamDefTest, InitMessagesAreExact)
{
    const std::string enumPath = "shared::audio.paramcvt.enum";
    struct Case {
        Attrs attrs;
        std::string message;
        // Where the message is made: the definition names itself there; a description's message
        // carries no name and gets the definition's position line after it.
        const char* source;
    };
    // Element size is quoted as the text given, so a missing attribute leaves two spaces in the
    // message. With size 3, "converter2" is absent and is reported as ''. "shared::audio.paramcvt"
    // is only the first part of the converters' paths and counts as not found. One minimum for
    // size 2 is too few, and equal bounds of 5 leave a range of zero. In "0,,1" the gap between
    // the commas is the parsing error.
    const Case cases[] = {
        { {}, "Invalid element size  specified.", "Def" },
        { { { "element-size", "0" } }, "Invalid element size 0 specified.", "Def" },
        { { { "element-size", "-1" } }, "Invalid element size -1 specified.", "Def" },
        { { { "element-size", "one" } }, "Invalid element size one specified.", "Def" },
        { { { "element-size", "2" }, { "data-type", "str" } }, "Invalid element size 2 for non-float data specified.",
          "Def" },
        { { { "element-size", "3" }, { "data-type", "raw" } }, "Invalid element size 3 for non-float data specified.",
          "Def" },
        { { { "element-size", "3" }, { "converter", "shared::audio.paramcvt.real" },
            { "converter3", "shared::audio.paramcvt.real" } },
          "Audio parameter converter '' not found.", "Info" },
        { { { "element-size", "1" }, { "converter", "shared::audio.paramcvt.nothing" } },
          "Audio parameter converter 'shared::audio.paramcvt.nothing' not found.", "Info" },
        { { { "element-size", "1" }, { "converter", "shared::audio.paramcvt" } },
          "Audio parameter converter 'shared::audio.paramcvt' not found.", "Info" },
        { { { "element-size", "2" }, { "converter", "shared::audio.paramcvt.real" },
            { "converter2", "shared::audio.paramcvt.real" }, { "min-values", "0" }, { "max-values", "1 1" } },
          "Not enough minimum values defined 1 (should be 2).", "Info" },
        { { { "element-size", "1" }, { "converter", "shared::audio.paramcvt.real" }, { "min-values", "5" },
            { "max-values", "5" } },
          "Zero default min-max values difference detected in element 0.", "Info" },
        // An empty "def-values" is a parsing error, not a missing group.
        { { { "element-size", "1" }, { "converter", "shared::audio.paramcvt.real" }, { "min-values", "0" },
            { "max-values", "1" } },
          "Default values parsing error.", "Storage" },
        { { { "element-size", "1" }, { "converter", "shared::audio.paramcvt.real" }, { "min-values", "0" },
            { "max-values", "1" }, { "def-values", "0,,1" } },
          "Default values parsing error.", "Storage" },
        { { { "element-size", "1" }, { "converter", enumPath.c_str() }, { "min-values", "0" }, { "max-values", "1" },
            { "def-values", "0" }, { "state-names", "@NoSuchList" } },
          "No state names data available in '@NoSuchList'.", "Def" },
    };
    // Gives each case its own definition name, init0, init1 and so on, because all of them are
    // added to the same folder.
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "init" + std::to_string(n++);
        const std::vector<std::string> lines = initLines(name, c.attrs);
        // Fatal, because the second line is read below without a further check.
        ASSERT_GE(lines.size(), 2u) << name;
        EXPECT_EQ(lines[0], c.message) << name;
        // A position line has the form of source name, "( ", line number, " )" and the object's
        // name. The start and the end are compared separately, so the line number may change
        // without breaking the test.
        const std::string own = "Sources/Audio/CAudioParamDef( ";
        const std::string named = " ) // defs." + name;
        if (std::strcmp(c.source, "Def") == 0) {
            EXPECT_EQ(lines[1].rfind(own, 0), 0u) << name << ": " << lines[1];
            EXPECT_EQ(lines[1].substr(lines[1].find(" ) ")), named) << name;
        } else {
            const std::string source = std::string("Sources/Audio/CAudioParam") + c.source + "( ";
            // A message from the description or the storage has that source as its innermost
            // position, with no object name. The definition then adds its own position as the last
            // line, and only there can the name be found.
            EXPECT_EQ(lines[1].rfind(source, 0), 0u) << name << ": " << lines[1];
            EXPECT_EQ(lines[1].find(" // "), std::string::npos) << name << ": " << lines[1];
            EXPECT_EQ(lines.back().rfind(own, 0), 0u) << name << ": " << lines.back();
            EXPECT_EQ(lines.back().substr(lines.back().find(" ) ")), named) << name;
        }
    }
}

TEST_F(AudioParamDefTest, DataTypeAndFlagsFollowTheirRules)
{
    struct TypeCase {
        const char* text;
        int type;
    };
    // The comparison is case-sensitive. "1" is accepted for strings, but "2" is not accepted for
    // raw data. A text that is not recognised gives 0, the number type, without an error.
    const TypeCase types[] = { { "string", 1 }, { "str", 1 }, { "1", 1 }, { "raw", 2 }, { "String", 0 },
                               { "RAW", 0 },    { "2", 0 },     { "", 0 },  { "float", 0 } };
    for (const TypeCase& c : types)
        EXPECT_EQ(CAudioParamDef::parseDataType(CString(c.text)), c.type) << c.text;

    struct FlagCase {
        const char* persistent;
        const char* storable;
        const char* global;
        bool isPersistent, isStorable, isGlobal;
    };
    // Persistent wins over storable: with both set, only persistent remains. Either one makes the
    // parameter global, even though "is-global" says false in the first three rows. The last two
    // rows show that "is-global" decides only when neither is set.
    const FlagCase flags[] = {
        { "true", "true", "false", true, false, true },
        { "true", "false", "false", true, false, true },
        { "false", "true", "false", false, true, true },
        { "false", "false", "true", false, false, true },
        { "false", "false", "false", false, false, false },
    };
    int n = 0;
    for (const FlagCase& c : flags) {
        const std::string name = "flags" + std::to_string(n++);
        // "String" with a capital is not recognised, so these definitions hold numbers and the
        // default "0.5" is read as one.
        CAudioParamDef* def = define(name.c_str(),
            { { "element-size", "1" }, { "data-type", "String" }, { "converter", "shared::audio.paramcvt.real" },
              { "min-values", "0" }, { "max-values", "1" }, { "def-values", "0.5" }, { "is-persistent", c.persistent },
              { "is-storable", c.storable }, { "is-global", c.global }, { "is-single-group", "true" } });
        ASSERT_NE(def, nullptr);
        EXPECT_EQ(def->info.isPersistent, c.isPersistent) << name;
        EXPECT_EQ(def->info.isStorable, c.isStorable) << name;
        EXPECT_EQ(def->info.isGlobal, c.isGlobal) << name;
        EXPECT_EQ(def->info.storageInfo.dataType, 0) << "'String' is not a string type";
        EXPECT_TRUE(def->info.storageInfo.isSingleGroup);
        // The attribute for this flag is not given, and a missing flag reads as false.
        EXPECT_FALSE(def->info.storageInfo.isSingleElement);
        EXPECT_EQ(str(def->info.fullName), "defs." + name);
    }
}

// Blanks separate the components of an element, commas the elements and semicolons the groups.
// Each text goes through the converter of its own component, so "0 1k 50" becomes 1, 1000 and 0.5.
// The minimum list has a fourth value, 99, which lies beyond the element size and is ignored
// without an error.
TEST_F(AudioParamDefTest, ComponentsReadTheirConvertersUpToTheElementSize)
{
    // "converter4" lies beyond the element size and is not read.
    CAudioParamDef* def = define("eq", { { "element-size", "3" }, { "converter", "shared::audio.paramcvt.gain" },
                                         { "converter2", "shared::audio.paramcvt.freq" },
                                         { "converter3", "shared::audio.paramcvt.percent" },
                                         { "converter4", "shared::audio.paramcvt.nothing" },
                                         { "min-values", "-15 20 0 99" }, { "max-values", "6 16k 100" },
                                         { "def-values", "0 1k 50,-6 2.5k 25;6 16k 100" },
                                         { "visual-name", "EQ band" }, { "param-registry", "reg.bands" } });
    ASSERT_NE(def, nullptr);
    const CAudioParamInfo& info = def->info;
    // The names are kept beside the resolved converters, in the same order. A fourth entry here
    // would mean that "converter4" was read, and its unknown name would have made init fail.
    EXPECT_EQ(names(info.converterNames), (Names{ "shared::audio.paramcvt.gain", "shared::audio.paramcvt.freq",
                                                  "shared::audio.paramcvt.percent" }));
    ASSERT_EQ(info.converters.getCount(), 3);
    EXPECT_EQ(info.converters[0], gain);
    EXPECT_EQ(info.converters[1], freq);
    EXPECT_EQ(info.converters[2], percent);
    ASSERT_EQ(info.minValues.getCount(), 3);
    // A gain bound is stored as a factor: -15 gives 10 to the power -0.75, about 0.178. The
    // logarithmic results are compared with a small tolerance, since two ways of computing them
    // may differ in the last bits. The others are exact.
    EXPECT_DOUBLE_EQ(info.minValues[0], std::pow(10.0, -15.0 / 20.0));
    EXPECT_EQ(info.minValues[1], 20);
    EXPECT_EQ(info.minValues[2], 0);
    EXPECT_DOUBLE_EQ(info.maxValues[0], std::pow(10.0, 6.0 / 20.0));
    EXPECT_EQ(info.maxValues[1], 16000);
    // 100 percent is stored as 1, so the stored range of this component is 0 to 1.
    EXPECT_EQ(info.maxValues[2], 1);
    EXPECT_EQ(info.defaultValues.getGroupCount(), 2);
    const std::vector<double> group0 = run(info.defaultValues, 0);
    // Two elements of three components. The index of a value is element x 3 + component, so index
    // 4 is the frequency of the second element.
    ASSERT_EQ(group0.size(), 6u);
    EXPECT_EQ(group0[0], 1);
    EXPECT_EQ(group0[1], 1000);
    EXPECT_EQ(group0[2], 0.5);
    EXPECT_DOUBLE_EQ(group0[3], std::exp(-6 / CAudioParamConverterGain::K));
    EXPECT_EQ(group0[4], 2500);
    EXPECT_EQ(group0[5], 0.25);
    // This count covers group 0 only. Together with the three values of group 1 it would be 9.
    EXPECT_EQ(info.defaultValues.getDefaultValueCount(), 6);
    EXPECT_EQ(str(info.visualName), "EQ band");
    EXPECT_EQ(str(info.registryName), "reg.bands");
}

TEST_F(AudioParamDefTest, PlainStateNamesAreTrimmedAndCut)
{
    struct Case {
        const char* text;
        Names names;
        Names shortNames;
    };
    // Semicolons separate states and a bar separates the long from the short name. In "Beta |b1|
    // b2" the short name ends at the second bar. Empty states are skipped, so ";;" gives none. A
    // missing or empty short name is taken from the long one, and short names are cut to seven
    // characters: "Very long state" gives "Very lo". Blanks are trimmed before the cut, so " Long
    // short name " gives "Long sh". With nothing in front of the first bar, "|||" itself is the
    // name and the short name is empty.
    const Case cases[] = {
        { "Alpha; Beta |b1| b2;;Gamma", { "Alpha", "Beta", "Gamma" }, { "Alpha", "b1", "Gamma" } },
        { "Very long state|", { "Very long state" }, { "Very lo" } },
        { " Solo ", { "Solo" }, { "Solo" } },
        { "|||", { "|||" }, { "" } },
        { "A| Long short name ", { "A" }, { "Long sh" } },
        { ";;", {}, {} },
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "states" + std::to_string(n++);
        CAudioParamDef* def = define(name.c_str(), { { "element-size", "1" }, { "converter", "shared::audio.paramcvt.enum" },
                                                     { "min-values", "0" }, { "max-values", "3" }, { "def-values", "0" },
                                                     { "state-names", c.text } });
        ASSERT_NE(def, nullptr);
        // Both lists get one entry for each state, even if the short name is empty, so that one
        // index works for both.
        EXPECT_EQ(names(def->info.stateNames), c.names) << c.text;
        EXPECT_EQ(names(def->info.stateShortNames), c.shortNames) << c.text;
    }
}

TEST_F(AudioParamDefTest, TheProductsKindsOfDefinition)
{
    // The two pieces of the state list are joined into one string, so the semicolon at the end of
    // the first piece is needed. Without it two filter types would run together and the count
    // below would be 10.
    CAudioParamDef* type = define("type", {
        { "element-size", "1" }, { "is-global", "true" }, { "is-storable", "true" }, { "min-values", "0" },
        { "max-values", "10" }, { "def-values", "0" }, { "converter", "shared::audio.paramcvt.enum" },
        { "state-names", "Off;Peaking;Lo-shelf|Lo-shlf;Hi-shelf|Hi-shlf;Lo-pass 6|LP6;Hi-pass 6|HP6;Lo-pass 12|LP12;"
                         "Hi-pass 12|HP12;Lo-pass 24|LP24;Hi-pass 24|HP24;Bandpass|BPass" } });
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->info.stateNames.getCount(), 11);
    EXPECT_EQ(type->info.stateShortNames.getCount(), 11);
    EXPECT_EQ(str(type->info.stateNames[2]), "Lo-shelf");
    EXPECT_EQ(str(type->info.stateShortNames[2]), "Lo-shlf");
    EXPECT_EQ(str(type->info.stateNames[1]), "Peaking");
    // A state without a bar uses its long name as the short one. "Peaking" has exactly seven
    // characters and so is not cut.
    EXPECT_EQ(str(type->info.stateShortNames[1]), "Peaking");
    EXPECT_EQ(str(type->info.stateShortNames[10]), "BPass");
    EXPECT_TRUE(type->info.isGlobal && type->info.isStorable);
    EXPECT_EQ(run(type->info.defaultValues, 0), std::vector<double>{ 0 });
    // The enumeration shows and reads the description's names.
    EXPECT_EQ(str(enumeration->convertRealToString(type->info, 0, 2, nullptr, 2)), "Lo-shlf");
    // The text is matched without regard to case, and short names are accepted too. Counting from
    // Off as 0, HP24 is state 9.
    EXPECT_EQ(enumeration->convertStringToReal(type->info, 0, CString("hp24"), nullptr), 9);

    // With element size 1 each comma starts a new element, so the five frequencies form one group
    // of five elements. Semicolons would have made five groups.
    CAudioParamDef* bands = define("bands", { { "element-size", "1" }, { "converter", "shared::audio.paramcvt.freq" },
                                              { "min-values", "20" }, { "max-values", "16000" },
                                              { "def-values", "31.25,125,500,2000,8000" } });
    ASSERT_NE(bands, nullptr);
    EXPECT_EQ(bands->info.defaultValues.getGroupCount(), 1);
    EXPECT_EQ(run(bands->info.defaultValues, 0), (std::vector<double>{ 31.25, 125, 500, 2000, 8000 }));
    EXPECT_EQ(bands->info.defaultValues.getDefaultValueCount(), 5);

    // Strings: the bounds are item keys and the minimum and maximum texts are not read.
    CAudioParamDef* channels = define("channels", {
        { "element-size", "1" }, { "data-type", "string" }, { "converter", "shared::audio.paramcvt.text" },
        { "def-values", "L,R,IN3,IN4,IN5,IN6,IN7,IN8,IN9,IN10,IN11,IN12,IN13,IN14,IN15,IN16" } });
    ASSERT_NE(channels, nullptr);
    EXPECT_EQ(channels->info.storageInfo.dataType, 1);
    // No bounds are given here, and still init does not complain about too few minimum values as
    // it does for numbers. The range set instead is 0 to 8388608, which is 2 to the power 23.
    EXPECT_EQ(channels->info.minValues[0], 0);
    EXPECT_EQ(channels->info.maxValues[0], 8388608);
    // The values in the group are item keys and not texts. The channel names are found through the
    // item table of the same storage, which is why the converter is given that table as well.
    const std::vector<double> keys = run(channels->info.defaultValues, 0);
    ASSERT_EQ(keys.size(), 16u);
    const CAudioParamData& items = channels->info.defaultValues.getData();
    EXPECT_EQ(str(text->convertRealToString(channels->info, 0, keys[0], &items, 0)), "L");
    // Index 15 is the last of the sixteen names, which shows that the list is read to its end and
    // stays in order.
    EXPECT_EQ(str(text->convertRealToString(channels->info, 0, keys[15], &items, 0)), "IN16");

    // Raw data cannot be written as attribute text. The word "palette" still makes one element
    // with an item of its own, but the item is empty.
    CAudioParamDef* palette = define("palette", { { "element-size", "1" }, { "data-type", "raw" },
                                                  { "converter", "shared::audio.paramcvt.text" },
                                                  { "def-values", "palette" } });
    ASSERT_NE(palette, nullptr);
    EXPECT_EQ(palette->info.storageInfo.dataType, 2);
    EXPECT_EQ(palette->info.maxValues[0], 8388608);
    const std::vector<double> rawKeys = run(palette->info.defaultValues, 0);
    ASSERT_EQ(rawKeys.size(), 1u);
    // The key is looked up in the definition's own storage. An unknown key would give the same
    // empty buffer, so this line checks the content and not that the item exists.
    EXPECT_EQ(palette->info.defaultValues.getData().getRawData(static_cast<int>(rawKeys[0])).getCapacity(), 0);
}

// State names from a shared preset list, in temporary application-data folders.
class AudioParamDefListTest : public AudioParamDefTest {
protected:
    // The order matters: the base first, as it builds the object tree, then the temporary folders,
    // and only then the reset of both stores. A store reset earlier could still be working with
    // the folders from before.
    void SetUp() override
    {
        AudioParamDefTest::SetUp();
        root = apptest::makePrefsFolders("lumo-paramdef");
        // A fatal failure in SetUp keeps the test body from running, so no test writes lists when
        // the temporary folder could not be made.
        ASSERT_FALSE(root.empty());
        AppDataGlobal.reset();
        AppDataLocal.reset();
    }
    void TearDown() override
    {
        // Both stores are global and outlive the test, so they have to let go of the temporary
        // data before its folder is removed.
        AppDataGlobal.reset();
        AppDataLocal.reset();
        std::filesystem::remove_all(root);
        AudioParamDefTest::TearDown();
    }

    static void store(CAppData& appData, const char* key, const Bytes& bytes)
    {
        CAppData::CByteBuffer block;
        // The block gets exactly the size of the given bytes, so a list that is cut short is
        // stored with its cut. The two-byte list below is later reported with size 2.
        block.allocinit(static_cast<int>(bytes.size()));
        std::memcpy(block.getPtr(), bytes.data(), bytes.size());
        appData.setData(CString(key), block, nullptr, CAudioPresetBank::ListTag);
        // Read back from the file, not from the cache.
        appData.reset();
    }

    static Bytes listOf(std::vector<std::vector<const char*>> presetNames)
    {
        // Builds real banks and lets the bank's own export write them, so these tests do not
        // depend on the details of the list format. Each inner vector becomes one bank, and its
        // strings become the preset names in the same order.
        CAudioPresetBank::CBankList banks;
        for (const auto& bankNames : presetNames) {
            CAudioPresetBank& bank = banks.add();
            bank.setName(CString("User"));
            for (const char* name : bankNames)
                bank.presets.add().name = CString(name);
        }
        return written([&](COutputStream& out) { return CAudioPresetBank::exportList(out, banks); });
    }

    // The definition is valid apart from its state names, so a failure can only come from reading
    // them.
    CAudioParamDef* defineWithStates(const char* name, const char* states)
    {
        return define(name, { { "element-size", "1" }, { "converter", "shared::audio.paramcvt.enum" },
                              { "min-values", "0" }, { "max-values", "9" }, { "def-values", "0" },
                              { "state-names", states } });
    }

    // As members these are constructed with the fixture, before SetUp calls makePrefsFolders, and
    // destroyed after TearDown has finished.
    apptest::SavedEnv savedUser{ "LUMO_PREFS_USER" };
    apptest::SavedEnv savedLocal{ "LUMO_PREFS_LOCAL" };
    std::filesystem::path root;
};

TEST_F(AudioParamDefListTest, StatesComeFromTheFirstBankOfTheList)
{
    // A preset name is read as a prefix up to the first colon, then the name and the short name
    // with a semicolon between them. "reg:a:b" loses only "reg" and "noid;short" has no prefix to
    // lose. A third part such as "x" is ignored. "reg:" gives an empty state and is not skipped as
    // in the plain syntax, so states keep the positions of their presets. The second bank adds
    // nothing.
    store(AppDataLocal, "CabList",
          listOf({ { "reg:Clean;Cln", "reg:Crunch", "Lead: heavy ;  Hvy ; x", "reg:", "reg:Very long name",
                     "noid;short", "reg:a:b" },
                   { "reg:Second bank" } }));
    CAudioParamDef* def = defineWithStates("local", "@CabList");
    ASSERT_NE(def, nullptr);
    EXPECT_EQ(names(def->info.stateNames), (Names{ "Clean", "Crunch", "heavy", "", "Very long name", "noid", "a:b" }));
    // Trimming, the fallback to the long name and the cut to seven characters work as for plain
    // names: "Very long name" becomes "Very lo".
    EXPECT_EQ(names(def->info.stateShortNames), (Names{ "Cln", "Crunch", "Hvy", "", "Very lo", "short", "a:b" }));

    // "@/" reads the store of all the maker's software; the local key is not there.
    store(AppDataGlobal, "SharedList", listOf({ { "x:One;1", "x:Two;2" } }));
    // The slash only selects the store and is not part of the key, as the list was saved under
    // "SharedList".
    CAudioParamDef* shared = defineWithStates("global", "@/SharedList");
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(names(shared->info.stateNames), (Names{ "One", "Two" }));
    EXPECT_EQ(names(shared->info.stateShortNames), (Names{ "1", "2" }));
    // The reverse case: "CabList" exists, but only in the local store. The slash form does not
    // fall back to that store, and the message quotes the attribute as written.
    const std::vector<std::string> lines = initLines("wrongStore", { { "element-size", "1" },
        { "converter", "shared::audio.paramcvt.enum" }, { "min-values", "0" }, { "max-values", "9" },
        { "def-values", "0" }, { "state-names", "@/CabList" } });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "No state names data available in '@/CabList'.");
}

TEST_F(AudioParamDefListTest, EmptyOrDamagedListsAreNoStatesOrTheReadersError)
{
    ByteTable noBanks;
    noBanks.i32(0);
    ByteTable negative;
    // The number after the negative count must not be read as a bank. A count below zero means no
    // banks, as zero does.
    negative.i32(-3).i32(99);
    store(AppDataLocal, "NoBanks", noBanks);
    store(AppDataLocal, "Negative", negative);
    for (const char* key : { "@NoBanks", "@Negative" }) {
        // Skipping the first character drops the "@", so the key also serves as the definition's
        // name. A list without banks is a valid definition with no states, while a list that does
        // not exist is an error.
        CAudioParamDef* def = defineWithStates(key + 1, key);
        ASSERT_NE(def, nullptr) << key;
        EXPECT_TRUE(def->info.stateNames.isEmpty()) << key;
        EXPECT_TRUE(def->info.stateShortNames.isEmpty()) << key;
    }

    // A bank whose preset count has no bytes behind it, and a count cut short.
    ByteTable damaged;
    // One bank named "User" that claims 1000 presets. The data ends right after that count, which
    // gives the "0 bytes remain" in the message.
    damaged.i32(1).text("User").i32(1000);
    store(AppDataLocal, "Damaged", damaged);
    ByteTable cut;
    // Only two of the four bytes of the bank count, so the very first read fails at position 0.
    cut.raw({ 1, 0 });
    store(AppDataLocal, "Cut", cut);
    const std::pair<const char*, const char*> refusals[] = {
        { "@Damaged", "Invalid preset count 1000 encountered (only 0 bytes remain)." },
        { "@Cut", "Premature end of memory resource while reading (pos 0, count 4, size 2)." },
    };
    for (const auto& [key, message] : refusals) {
        const std::string name = std::string(key + 1);
        const std::vector<std::string> lines = initLines(name, { { "element-size", "1" },
            { "converter", "shared::audio.paramcvt.enum" }, { "min-values", "0" }, { "max-values", "9" },
            { "def-values", "0" }, { "state-names", key } });
        // At least three lines are needed: the message and the two position lines of the
        // definition that are checked at the end.
        ASSERT_GE(lines.size(), 3u) << key;
        // The message of the reader has to arrive unchanged. It must not be replaced by the "No
        // state names data available" text, which is for lists that are not there.
        EXPECT_EQ(lines[0], message) << key;
        // The reader's chain, passed up with the definition's position twice: where the list is
        // read and where init passes it on.
        EXPECT_EQ(lines.back().rfind("Sources/Audio/CAudioParamDef( ", 0), 0u) << key << ": " << lines.back();
        EXPECT_EQ(lines.back().substr(lines.back().find(" ) ")), " ) // defs." + name) << key;
        // The line before the last is compared only by its source, not by the object name.
        EXPECT_EQ(lines[lines.size() - 2].rfind("Sources/Audio/CAudioParamDef( ", 0), 0u) << key;
    }
}

} // namespace
} // namespace lumo
