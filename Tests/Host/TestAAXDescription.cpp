// The effect description written from a project object of the test's own, recorded by the
// host library's collection: components by channel count, names, categories and the package.
#include "AAXDescription.h"
#include "CObject.h"
#include "CObjectKeeper.h"
#include "RecordingCollection.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace dravelhost::test {
namespace {

using namespace lumo;

// Runs GetEffectDescriptions against a recording collection and compares the record with the
// expected components, names, categories and fields. SetUp puts a root object into CObject's
// static state, and describe creates a project with the chosen attributes under that root before
// making the call. GetEffectDescriptions is passed only the collection, so the project has to
// exist beforehand; with none, the call returns InitFailed. The creator entry and the shared
// object are static, so TearDown clears both between tests.
class AAXDescription : public ::testing::Test {
protected:
    void SetUp() override
    {
        CObject::registerHandlers(CObject::DefHandlers);
        // describe asks createChild for this type name, so the entry must be in the map before the
        // first project is made.
        CObject::Creators[CString("test:object")] = CObject::CObjectCreator{&CObject::create, &CObject::DefHandlers};
        CObject* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
    }
    void TearDown() override
    {
        CObject::SharedObject = nullptr;
        CObject::Creators.erase(CString("test:object"));
    }

    // Describes a project made of the product's attributes with the changes applied.
    RecordedDescription describe(const std::map<std::string, std::string>& changes)
    {
        // The changes are laid over these: a key already here is replaced, a new one such as
        // "use-sidechain" is added. A test names only what differs from the product.
        std::map<std::string, std::string> attrs = {
            {"bundle-id", "com.quenlor.dravel"},     {"app-vendor", "Quenlor"},
            {"plugin-code", "Drvl"},                 {"plugin-names-aax", "Dravel;Dravl;Drvl;Drv;Dv"},
            {"plugin-category-aax", "Harmonic"},     {"plugin-intchannel-count", "2"},
            {"is-symmetric-io", "true"},
        };
        for (const auto& [key, value] : changes)
            attrs[key] = value;
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key.c_str())] = CString(value.c_str());
        CObject* project = nullptr;
        EXPECT_EQ(CObject::SharedObject->createChild(project, CString("test:object"), CString("project"), false,
                                                     nullptr, &map),
                  0);
        RecordingCollection collection(log);
        // The return code is stored in the record itself, so a test gets the status and the
        // described effects as one value.
        collection.description().result = GetEffectDescriptions(&collection);
        // The project is let go only once the description is written; a test may describe several
        // projects in turn under the one root.
        project->release();
        return collection.description();
    }

    // Belongs to the fixture and not to describe, so the recorded calls can still be read after
    // describe's collection is gone.
    CallLog log;
};

// Gives each component's input and output stem format in the order recorded. Both start at 0, so a
// format that was not filled in shows as 0 in the comparison.
std::vector<std::pair<int, int>> formats(const RecordedEffect& effect)
{
    std::vector<std::pair<int, int>> found;
    for (const RecordedComponent& component : effect.components) {
        HostPropertyValue in = 0, out = 0;
        component.properties.get(HostProperties::InputStemFormat, in);
        component.properties.get(HostProperties::OutputStemFormat, out);
        found.emplace_back(in, out);
    }
    return found;
}

// Two internal channels give mono (0x1) and stereo (0x10002), each with the same format in and
// out; eight give the first 13 entries of AAXStemFormats, in table order.
TEST_F(AAXDescription, ComponentsCoverTheFormatsUpToTheInternalChannelCount)
{
    const RecordedDescription two = describe({});
    ASSERT_EQ(two.result, 0);
    ASSERT_EQ(two.effects.size(), 1u);
    EXPECT_EQ(formats(two.effects[0]), (std::vector<std::pair<int, int>>{{0x1, 0x1}, {0x10002, 0x10002}}));

    const RecordedDescription eight = describe({{"plugin-intchannel-count", "8"}});
    ASSERT_EQ(eight.effects.size(), 1u);
    const RecordedEffect& effect = eight.effects[0];
    ASSERT_EQ(effect.components.size(), 13u);
    for (int i = 0; i < 13; ++i) {
        const RecordedComponent& component = effect.components[static_cast<size_t>(i)];
        HostPropertyValue format = 0, native = 0, offline = 0;
        component.properties.get(HostProperties::InputStemFormat, format);
        component.properties.get(HostProperties::NativeTypeCode, native);
        component.properties.get(HostProperties::OfflineTypeCode, offline);
        EXPECT_EQ(format, AAXStemFormats[i]) << i;
        // 257 is 0x101, so each step raises both low bytes by one: component 1 has 0x41414242 and
        // component 12 has 0x41414D4D. The offline codes run the same way from their own base.
        EXPECT_EQ(native, 0x41414141 + 257 * i) << i;
        EXPECT_EQ(offline, 0x42414141 + 257 * i) << i;
    }

    // Without symmetric input and output, one more: mono in, stereo out.
    const RecordedDescription wide = describe({{"is-symmetric-io", "false"}});
    ASSERT_EQ(wide.effects.size(), 1u);
    EXPECT_EQ(formats(wide.effects[0]),
              (std::vector<std::pair<int, int>>{{0x1, 0x1}, {0x10002, 0x10002}, {0x1, 0x10002}}));
    HostPropertyValue native = 0;
    wide.effects[0].components[2].properties.get(HostProperties::NativeTypeCode, native);
    // The added component's code is 0x41414142, with unequal low bytes. The symmetric series keeps
    // those two bytes equal, so the codes cannot collide.
    EXPECT_EQ(native, 0x41414141 + 1);
}

// Empty pieces between semicolons are dropped: ";Dravel;;Dv;" leaves two names. With no name at
// all the package becomes "Noname" while the effect gets none. Categories match by exact case, so
// "harmonic" gives 0 where "Harmonic" gives 0x40.
TEST_F(AAXDescription, NamesAndCategoriesFollowTheirTables)
{
    struct Case {
        const char* name;
        std::map<std::string, std::string> changes;
        std::vector<std::string> packageNames;
        std::vector<std::string> effectNames;
        uint32_t category;
    } cases[] = {
        {"product", {}, {"Dravel", "Dravl", "Drvl", "Drv", "Dv"}, {"Dravel", "Dravl", "Drvl", "Drv", "Dv"}, 0x40},
        {"empty pieces dropped", {{"plugin-names-aax", ";Dravel;;Dv;"}, {"plugin-category-aax", "Reverb"}},
         {"Dravel", "Dv"}, {"Dravel", "Dv"}, 0x8},
        {"no names", {{"plugin-names-aax", ""}, {"plugin-category-aax", "WrappedPlugin"}}, {"Noname"}, {}, 0x1000},
        {"unknown category", {{"plugin-category-aax", "harmonic"}}, {"Dravel", "Dravl", "Drvl", "Drv", "Dv"},
         {"Dravel", "Dravl", "Drvl", "Drv", "Dv"}, 0},
    };
    for (const Case& c : cases) {
        const RecordedDescription d = describe(c.changes);
        ASSERT_EQ(d.result, 0) << c.name;
        EXPECT_EQ(d.packageNames, c.packageNames) << c.name;
        ASSERT_EQ(d.effects.size(), 1u) << c.name;
        EXPECT_EQ(d.effects[0].names, c.effectNames) << c.name;
        EXPECT_EQ(d.effects[0].categoryBits, c.category) << c.name;
        EXPECT_EQ(d.manufacturer, "Quenlor") << c.name;
        EXPECT_EQ(d.packageVersion, 1u) << c.name;
    }
}

TEST_F(AAXDescription, TheFactoriesAreRegisteredInstanceFirstAndASideChainAddsItsField)
{
    log.clear();
    const RecordedDescription d = describe({{"use-sidechain", "true"}});
    ASSERT_EQ(d.effects.size(), 1u);
    EXPECT_NE(d.effects[0].parametersFactory, nullptr);
    EXPECT_NE(d.effects[0].guiFactory, nullptr);
    EXPECT_EQ(log.linesStartingWith("Effect.AddProcPtr"),
              (std::vector<std::string>{"Effect.AddProcPtr(parameters, 0)", "Effect.AddProcPtr(gui, 1)"}));
    // Written as kind@index in the order the fields were added. The side chain comes second but
    // takes index 5, which leaves 0 to 4 to the other fields.
    std::vector<std::string> kinds;
    for (const RecordedField& field : d.effects[0].components[0].fields)
        kinds.push_back(field.kind + "@" + std::to_string(field.field));
    EXPECT_EQ(kinds, (std::vector<std::string>{"audio-in@0", "side-chain@5", "audio-out@1", "buffer-length@2",
                                               "sample-rate@3", "private-data@4"}));
}

// SetUp has made the shared root, but no project was created under it.
TEST_F(AAXDescription, AMissingProjectDescribesNothing)
{
    RecordingCollection collection(log);
    EXPECT_EQ(GetEffectDescriptions(&collection), HostResults::InitFailed);
}

} // namespace
} // namespace dravelhost::test
