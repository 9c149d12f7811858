// The application object in-process, over creator tables and descriptions of the tests' own;
// each test leaves the framework's registries as it found them.
#include "BundleRegistry.h"
#include "CApplication.h"
#include "CAudioParamConverterBW.h"
#include "CAudioParamConverterEnum.h"
#include "CAudioParamConverterFreq.h"
#include "CAudioParamConverterGain.h"
#include "CAudioParamConverterPercent.h"
#include "CAudioParamConverterRatio.h"
#include "CAudioParamConverterReal.h"
#include "CAudioParamConverterText.h"
#include "CAudioParamConverterTime.h"
#include "CConsole.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CParamInterfaceUni.h"
#include "CResourceReader.h"
#include "CSystem.h"
#include "CTextView.h"
#include "CUpdateTimer.h"
#include "CWriteSeqBuffer.h"
#include "CWindowCloser.h"
#include "CWindowOpener.h"
#include "CWindowRenderer.h"
#include "CWindowSharedData.h"
#include "CWinErrorMessage.h"
#include "ErrorCodes.h"
#include "MainLoop.h"
#include "ManualLoopClock.h"
#include "NativeView.h"
#include "ProductTestResources.h"
#include "TestSupport.h"
#include "WindowSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern "C" {
// The sizes are defined in another unit, so their values are not constants here; the resource
// tables below store the address of each size instead of its value.
extern const unsigned char ProductTest_SharedTree[];
extern const size_t ProductTest_SharedTree_size;
extern const unsigned char ProductTest_StrangerTree[];
extern const size_t ProductTest_StrangerTree_size;
extern const unsigned char ProductTest_EditorTree[];
extern const size_t ProductTest_EditorTree_size;
extern const unsigned char ProductTest_ProductUserInterface[];
extern const size_t ProductTest_ProductUserInterface_size;
}

namespace lumo {
namespace {

using Lines = std::vector<std::string>;

using testsupport::str;

// The lines of an error chain, which is released; the position lines lose their numbers.
Lines errorLines(long error)
{
    // Stays empty when there is no error, so a test asserts success by comparing the result with
    // Lines().
    Lines lines;
    CString text;
    if (!isError(error, text, true))
        return lines;
    const std::string all = str(text);
    // Keeps only text that ends in a newline; start moves one past each newline found, and a tail
    // without one is dropped.
    for (size_t start = 0, end; (end = all.find('\n', start)) != std::string::npos; start = end + 1) {
        std::string line = all.substr(start, end - start);
        // A position line such as "Sources/Core/CObject( 123 )" has "( " at index 20 and " )" at
        // 25; the parts before 20 and from 27 on are kept around "( n )". Expected texts then
        // survive edits that shift lines in the framework's sources. A line without both marks
        // passes unchanged.
        const size_t open = line.find("( ");
        if (open != std::string::npos && line.find(" )", open) != std::string::npos)
            line = line.substr(0, open) + "( n )" + line.substr(line.find(" )", open) + 2);
        lines.push_back(line);
    }
    return lines;
}

// Stands in for the global console during a test, so that the tests can compare what the framework
// logs, line by line and in order.
class CaptureConsole : public CConsole {
public:
    // Stores a copy in a std::string, so the caller's buffer need not outlive the call.
    void echo(const char* line) override { lines.push_back(line); }
    Lines lines;
};

// Adds nothing to CObject but a type of its own, so a dynamic_cast can tell that an object was
// made through the "test:counted" row and not as a plain object.
class CCounted : public CObject {
public:
    // Static, so that its address fits the create column of a creator table; whoever calls it owns
    // the new object.
    static CObject* create() { return new CCounted; }
};

// Five rows and a terminator. Four rows share one create and one register function, so handler
// tables that differ between them can only come from the rows being handled separately.
// "test:counted" must stay at index 1, where a test looks for its handler table.
const CApplication::CCreatorInfo PlainObjectTable[] = {
    {"core:object", &CObject::create, &CObject::registerHandlers},
    {"test:counted", &CCounted::create, &CObject::registerHandlers},
    {"ui:param-data", &CObject::create, &CObject::registerHandlers},
    {"ui:state-data", &CObject::create, &CObject::registerHandlers},
    {"ui:textview-p", &CObject::create, &CObject::registerHandlers},
    {"", nullptr, nullptr},
};

// The third row repeats the first one's tag. Two good rows come before it and one after, so the
// number of registered creators shows where init stopped: 2 means that neither the repeat nor the
// row behind it was entered.
const CApplication::CCreatorInfo RepeatedTagTable[] = {
    {"core:object", &CObject::create, &CObject::registerHandlers},
    {"test:counted", &CCounted::create, &CObject::registerHandlers},
    {"core:object", &CObject::create, &CObject::registerHandlers},
    {"ui:state-data", &CObject::create, &CObject::registerHandlers},
    {"", nullptr, nullptr},
};

// Just the terminator, which the loops over resource tables recognise by its null data pointer.
// With it no "SharedData.xml" is registered.
const CApplication::CResourceInfo NoResources[] = {
    {nullptr, nullptr, ""},
};

// Four rows under three different names, hence the count of 3 expected of MemoryResList.
// "SharedData.xml" is the name init loads the shared tree from, and "test:EditorTree.xml" is
// loaded by name for a root.
const CApplication::CResourceInfo TestResources[] = {
    {ProductTest_StrangerTree, &ProductTest_StrangerTree_size, "test:SharedData.xml"},
    {ProductTest_EditorTree, &ProductTest_EditorTree_size, "test:EditorTree.xml"},
    // The same name twice: the later row wins.
    {ProductTest_StrangerTree, &ProductTest_StrangerTree_size, "SharedData.xml"},
    {ProductTest_SharedTree, &ProductTest_SharedTree_size, "SharedData.xml"},
    {nullptr, nullptr, ""},
};

// The other description under the name init loads, for the start in which no bundle path is found.
const CApplication::CResourceInfo StrangerResources[] = {
    {ProductTest_StrangerTree, &ProductTest_StrangerTree_size, "SharedData.xml"},
    {nullptr, nullptr, ""},
};

using producttest::ProductResources;

// The product's rows and the editor description. The row macro ends in a comma, so the next row
// follows it directly.
const CApplication::CResourceInfo EditorResources[] = {
    PRODUCT_TEST_PRODUCT_ROWS
    {ProductTest_ProductUserInterface, &ProductTest_ProductUserInterface_size, "UserInterface.xml"},
    {nullptr, nullptr, ""},
};

// Log lines with the figures of a description's load left out.
Lines withoutLoadFigures(Lines lines)
{
    // Works on its own copy, so the console's lines keep their figures. rfind with position 0
    // tests for a prefix. A load line is cut before " init time:", leaving for example loadXMLData
    // "SharedData.xml"; if that mark is absent, find gives npos and the whole line stays.
    for (std::string& line : lines)
        if (line.rfind("loadXMLData ", 0) == 0)
            line = line.substr(0, line.find(" init time:"));
    return lines;
}

// Isolates each test from the framework's global state: SetUp swaps in an empty creator registry
// and a capturing console, and TearDown removes what a start leaves behind. Tests start the
// application through startApplication, or build one by hand and release it themselves. TearDown
// does not stop a running application, so each test calls stopApplication at its end.
class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed before any application exists, so the first captured line is "Initializing
        // application...".
        CConsole::Console = &console;
        // Init refuses a tag that is already registered, so the registry has to be empty before a
        // table with the same tags is started. The saved copy goes back in TearDown.
        savedCreators = CObject::Creators;
        CObject::Creators.clear();
    }

    void TearDown() override
    {
        // Walks all four tables whichever one the test used. "SharedData.xml" stands in several of
        // them, so the same name is erased repeatedly, also when it is no longer there or never
        // was.
        for (const CApplication::CResourceInfo* table :
             {TestResources, StrangerResources, ProductResources, EditorResources})
            for (const CApplication::CResourceInfo* row = table; row->data != nullptr; ++row)
                CResourceReader::MemoryResList.erase(CString(row->name));
        BundleRegistry::unregisterBundle("com.quenlor.test-bundle");
        // The shared tree outlives the application's release, so it has to be dropped here;
        // otherwise the next start would meet "Shared object already exists."
        CObject::SharedObject = nullptr;
        // The test's creator entries point into ObjectHandlers, so they are replaced before those
        // tables are cleared.
        CObject::Creators = savedCreators;
        CApplication::ObjectHandlers.clear();
        // A module path left from one test could show up in the one that expects both strings to
        // be empty.
        CSystem::AppModuleName = CString();
        CSystem::AppModulePath = CString();
        // The console is a member of the fixture and dies with it, so the global pointer must not
        // stay. It is cleared last, so that anything logged during the steps above still has a
        // receiver.
        CConsole::Console = nullptr;
    }

    // Runs init on a new application object over the tables, releasing it when init fails.
    static long startApplication(const CApplication::CCreatorInfo* creators,
                                 const CApplication::CResourceInfo* resources = NoResources)
    {
        // On success the static pointer takes over the object until stopApplication; on failure it
        // is released here and the pointer stays as it was.
        auto* app = new CApplication(creators, resources);
        const long error = app->init();
        // Releasing after a failed init also logs "Finalizing application...", which the repeated
        // tag test counts on.
        if (error != 0)
            app->release();
        else
            application = app;
        // The error chain is handed on unreleased; the tests pass it to errorLines, which turns it
        // into text and releases it.
        return error;
    }

    static void stopApplication()
    {
        // Does nothing after a failed start or a second call, because the pointer is null then.
        if (application != nullptr)
            application->release();
        application = nullptr;
    }

    // Static because the two functions above are. GoogleTest makes a new fixture object for each
    // test, but this pointer is shared by all of them, so it has to be null again when a test
    // ends.
    static inline CApplication* application = nullptr;
    CMap<CString, CObject::CObjectCreator> savedCreators;
    CaptureConsole console;
};

TEST_F(ApplicationTest, EveryRowGetsItsOwnHandlerTable)
{
    // Comparing with an empty list, and not just testing for zero, makes a failing start print its
    // error chain.
    ASSERT_EQ(errorLines(startApplication(PlainObjectTable)), Lines());
    EXPECT_EQ(CObject::Creators.getCount(), 5);
    // An ASSERT, since an element of this list is addressed by index further down.
    ASSERT_EQ(CApplication::ObjectHandlers.getCount(), 5);

    // The four tags made by CObject::create: four tables, each filled alike.
    const char* const plainTags[] = {"core:object", "ui:param-data", "ui:state-data", "ui:textview-p"};
    // The first tag's table becomes the reference, and the other three are compared with it: a
    // different address, but equal numbers of handlers, since the same register function filled
    // them.
    const CObjectHandlers* first = nullptr;
    for (const char* tag : plainTags) {
        SCOPED_TRACE(tag);
        const CObject::CObjectCreator* creator = CObject::valueOf(CObject::Creators, CString(tag));
        ASSERT_NE(creator, nullptr);
        EXPECT_EQ(creator->create, &CObject::create);
        if (first == nullptr) {
            first = creator->handlers;
            continue;
        }
        EXPECT_NE(creator->handlers, first);
        EXPECT_EQ(creator->handlers->eventHandlers.getCount(), first->eventHandlers.getCount());
        EXPECT_EQ(creator->handlers->attrHandlers.getCount(), first->attrHandlers.getCount());
    }
    // Tables follow the rows in order.
    EXPECT_EQ(CObject::valueOf(CObject::Creators, CString("test:counted"))->handlers, &CApplication::ObjectHandlers[1]);
    stopApplication();
    EXPECT_EQ(console.lines.back(), "Finalizing application...");
}

TEST_F(ApplicationTest, RepeatedTagStopsInitAndKeepsEarlierRows)
{
    // The failed start has already released the application when this returns, so the checks below
    // see only what init left in the registries.
    const Lines lines = errorLines(startApplication(RepeatedTagTable));
    EXPECT_EQ(lines, (Lines{"Creator for 'core:object' has already been registered.", "Sources/Core/CObject( n )",
                            "Sources/Core/CApplication( n )"}));
    // "core:object" and "test:counted" remain; a failed init does not take its earlier rows back.
    EXPECT_EQ(CObject::Creators.getCount(), 2);
    EXPECT_EQ(CObject::SharedObject.get(), nullptr);
    // There is no loadXMLData line between the two: init stops at the creators, before it turns to
    // the shared description.
    EXPECT_EQ(console.lines, (Lines{"Initializing application...", "Finalizing application..."}));

    // A marker address that is never dereferenced. Finding it unchanged after the call proves that
    // a failing initRootObject leaves its output alone, which a null start value could not show.
    CObject* root = reinterpret_cast<CObject*>(0x10);
    EXPECT_EQ(errorLines(CApplication::initRootObject(root, CString())),
              (Lines{"No shared object created.", "Sources/Core/CApplication( n )"}));
    EXPECT_EQ(root, reinterpret_cast<CObject*>(0x10));
}

TEST_F(ApplicationTest, EmptyRootHasItsOwnNotifyServer)
{
    // Init is skipped and the shared tree is requested directly, so no creator row is registered
    // in this test.
    auto* app = new CApplication(PlainObjectTable, NoResources);
    // An empty name loads no description, so the project object is not found and an error comes
    // back. The shared object exists all the same, as the next check shows, and that is all
    // initRootObject needs.
    ASSERT_EQ(errorLines(app->initSharedObject(CString())),
              (Lines{"Unable to find object 'shared::project' ('.project')", "Sources/Core/CObject( n )",
                     "Sources/Core/CApplication( n )"}));
    ASSERT_NE(CObject::SharedObject.get(), nullptr);
    EXPECT_EQ(CObject::SharedObject->getNotifyServer(), nullptr);

    CObject* first = nullptr;
    CObject* second = nullptr;
    ASSERT_EQ(errorLines(CApplication::initRootObject(first, CString())), Lines());
    ASSERT_EQ(errorLines(CApplication::initRootObject(second, CString())), Lines());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // A root without a description ends at state 3; one loaded from a description reaches 4, as
    // RootsFromADescription checks.
    EXPECT_EQ(first->getInitState(), 3);
    EXPECT_TRUE(first->getChilds().isEmpty());
    EXPECT_EQ(first->getRoot(), first);
    EXPECT_NE(first->getNotifyServer(), nullptr);
    EXPECT_NE(first->getNotifyServer(), second->getNotifyServer());
    // Registered, so that services outside the tree reach it by its id; gone with its root.
    const int id = first->getNotifyServer()->getId();
    // The id was copied beforehand because the server cannot be asked for it once its root has
    // been released.
    EXPECT_TRUE(CNotifyServer::isServerRegistered(id));
    first->release();
    EXPECT_FALSE(CNotifyServer::isServerRegistered(id));
    second->release();
    app->release();
}

TEST_F(ApplicationTest, SecondSharedTreeIsRefused)
{
    auto* app = new CApplication(PlainObjectTable, NoResources);
    // This first call returns the missing project error, but creates the shared object that makes
    // the second call fail.
    isError(app->initSharedObject(CString()));
    CObject* shared = CObject::SharedObject.get();
    EXPECT_EQ(errorLines(app->initSharedObject(CString())),
              (Lines{"Shared object already exists.", "Sources/Core/CApplication( n )"}));
    // The refused call must not replace the tree: the same object is still in place.
    EXPECT_EQ(CObject::SharedObject.get(), shared);
    app->release();
}

TEST_F(ApplicationTest, SharedTreeComesFromTheDescriptionAndNamesTheModulePath)
{
    // Has to come before the start, because init takes the module path from this registration.
    BundleRegistry::registerBundle("com.quenlor.test-bundle", "/opt/plug-ins/Test.bundle");
    ASSERT_EQ(errorLines(startApplication(PlainObjectTable, TestResources)), Lines());
    EXPECT_EQ(withoutLoadFigures(console.lines),
              (Lines{"Initializing application...", "loadXMLData \"SharedData.xml\""}));

    // Every row registered by address; the repeated name keeps the later row.
    EXPECT_EQ(CResourceReader::MemoryResList.getCount(), 3);
    const CResourceReader::CResourceInfo* shared =
        CObject::valueOf(CResourceReader::MemoryResList, CString("SharedData.xml"));
    ASSERT_NE(shared, nullptr);
    // Equal addresses, not equal contents: the registry refers to the embedded bytes and makes no
    // copy. It also proves that the later of the two rows won, since the earlier one names
    // ProductTest_StrangerTree.
    EXPECT_EQ(shared->data, ProductTest_SharedTree);
    EXPECT_EQ(shared->size, static_cast<int>(ProductTest_SharedTree_size));

    CObject* tree = CObject::SharedObject.get();
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->getNotifyServer(), nullptr);
    EXPECT_NE(tree->findObject(CString("settings.colours")), nullptr);
    // The module name is the bundle's registered path, and the module path is its part up to and
    // including the last slash: "/opt/plug-ins/Test.bundle" gives "/opt/plug-ins/".
    EXPECT_EQ(str(CSystem::AppModuleName), "/opt/plug-ins/Test.bundle");
    EXPECT_EQ(str(CSystem::AppModulePath), "/opt/plug-ins/");
    stopApplication();
    // The shared tree stays for the unload of the statics.
    EXPECT_EQ(CObject::SharedObject.get(), tree);
}

TEST_F(ApplicationTest, UnknownBundleLeavesTheModulePathEmpty)
{
    // No bundle is registered in this test, and the start must succeed without one.
    ASSERT_EQ(errorLines(startApplication(PlainObjectTable, StrangerResources)), Lines());
    ASSERT_NE(CObject::SharedObject.get(), nullptr);
    // The tree did load with its project object, so the empty strings below do not come from a
    // failed description.
    EXPECT_NE(CObject::SharedObject->findObject(CString("project")), nullptr);
    EXPECT_EQ(str(CSystem::AppModuleName), "");
    EXPECT_EQ(str(CSystem::AppModulePath), "");
    stopApplication();
}

TEST_F(ApplicationTest, MissingSharedDescriptionIsLoggedAndDropped)
{
    // Uses the default NoResources, so the shared description cannot be found, yet init reports
    // success.
    ASSERT_EQ(errorLines(startApplication(PlainObjectTable)), Lines());
    // Start-up goes on with the root that was made.
    ASSERT_NE(CObject::SharedObject.get(), nullptr);
    ASSERT_GE(console.lines.size(), 2u);
    EXPECT_EQ(console.lines[0], "Initializing application...");
    // The dropped error's position line from the start-up: "Sources/Core/CApplication( <line> )".
    const std::vector<std::string> lines = testsupport::positionless(console.lines);
    // Looks for the line anywhere in the log and by its beginning only, so neither the lines
    // around it nor text after the position matter.
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                  [](const std::string& line) { return line.rfind("Sources/Core/CApplication( n )", 0) == 0; }),
        lines.end());
    stopApplication();
}

TEST_F(ApplicationTest, RootsFromADescription)
{
    ASSERT_EQ(errorLines(startApplication(PlainObjectTable, TestResources)), Lines());
    CObject* root = nullptr;
    ASSERT_EQ(errorLines(CApplication::initRootObject(root, CString("test:EditorTree.xml"))), Lines());
    ASSERT_NE(root, nullptr);
    // One step further than the 3 of a root without a description.
    EXPECT_EQ(root->getInitState(), 4);
    EXPECT_NE(root->getNotifyServer(), nullptr);
    // The cast succeeds only if the description's tag was resolved through the "test:counted" row.
    EXPECT_NE(dynamic_cast<CCounted*>(root->findObject(CString("ui.counted"))), nullptr);
    const CObject* state = root->findObject(CString("ui.state"));
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->getIntAttribute(CString("selected")), 2);
    root->release();

    // A description that cannot be loaded: the new root and its server go, the output stays.
    const int servers = CNotifyServer::NotifyServers.getCount();
    CObject* untouched = reinterpret_cast<CObject*>(0x20);
    const Lines lines = errorLines(CApplication::initRootObject(untouched, CString("test:Nowhere.xml")));
    // Guards the back() below. Only the last line, the outermost position, is compared; the ones
    // before it are left open.
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "Sources/Core/CApplication( n )");
    EXPECT_EQ(untouched, reinterpret_cast<CObject*>(0x20));
    EXPECT_EQ(CNotifyServer::NotifyServers.getCount(), servers);
    stopApplication();
}

// Each instantiation is a plain function, so the table below can hold one class test per converter
// as a function pointer. It gives false for null and true for classes derived from T as well.
template <class T>
bool isOf(const CObject* object)
{
    return dynamic_cast<const T*>(object) != nullptr;
}

TEST_F(ApplicationTest, ProductSharedTreeHoldsItsConvertersEachOfItsClass)
{
    ASSERT_EQ(errorLines(startApplication(CApplication::Creators, ProductResources)), Lines());
    // Every converter has its creator row and valid settings: nothing is logged.
    EXPECT_EQ(withoutLoadFigures(console.lines),
              (Lines{"Initializing application...", "loadXMLData \"SharedData.xml\""}));
    // The converters are the direct children of this folder, in the order in which the description
    // lists them.
    const CObject* folder = CObject::SharedObject->findObject(CString("audio.paramcvt"));
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(str(folder->getTag()), "core:object");
    struct Converter {
        const char* name;
        bool (*isOfClass)(const CObject*);
        const char* label;
        bool discrete;
    };
    // The order counts: entry i is compared with child i of the folder. A converter added to or
    // moved in the product's description needs the same change here.
    const Converter expected[] = {
        {"gain", &isOf<CAudioParamConverterGain>, "dB", false},
        {"gain-drive", &isOf<CAudioParamConverterGain>, "dB", false},
        {"gain-load", &isOf<CAudioParamConverterGain>, "dB", false},
        {"freq", &isOf<CAudioParamConverterFreq>, "Hz", false},
        {"freq-lowpass", &isOf<CAudioParamConverterFreq>, "Hz", false},
        {"bw", &isOf<CAudioParamConverterBW>, "Oct", false},
        {"ratio", &isOf<CAudioParamConverterRatio>, "", false},
        {"real", &isOf<CAudioParamConverterReal>, "", false},
        {"real-bias", &isOf<CAudioParamConverterReal>, "", false},
        {"percent", &isOf<CAudioParamConverterPercent>, "%", false},
        {"percent-bias", &isOf<CAudioParamConverterPercent>, "%", false},
        {"time", &isOf<CAudioParamConverterTime>, "ms", false},
        {"enum", &isOf<CAudioParamConverterEnum>, "", true},
        {"enum-enable", &isOf<CAudioParamConverterEnum>, "", true},
        {"text", &isOf<CAudioParamConverterText>, "", true},
    };
    // Must be an ASSERT, because the loop below indexes the children by the table's length, 15
    // entries.
    ASSERT_EQ(folder->getChilds().getCount(), static_cast<int>(std::size(expected)));
    // Finds a converter by name, independent of its place. An unknown name is recorded as a
    // failure and gives null.
    const auto child = [&](const char* name) {
        for (int i = 0; i < folder->getChilds().getCount(); ++i)
            if (str(folder->getChilds()[i]->getName()) == name)
                return folder->getChilds()[i].get();
        ADD_FAILURE() << "no converter " << name;
        // The cast gives both returns the type CObject*, which the lambda's deduced return type
        // requires.
        return static_cast<CObject*>(nullptr);
    };
    for (int i = 0; i < static_cast<int>(std::size(expected)); ++i) {
        const Converter& c = expected[i];
        SCOPED_TRACE(c.name);
        const CObject* made = folder->getChilds()[i].get();
        EXPECT_EQ(str(made->getFullName()), std::string("audio.paramcvt.") + c.name);
        EXPECT_TRUE(c.isOfClass(made));
        const auto* converter = dynamic_cast<const CAudioParamConverter*>(made);
        // Label and discreteness are read through the common base class, so a child that is no
        // converter ends the test here.
        ASSERT_NE(converter, nullptr);
        EXPECT_EQ(str(converter->label), c.label);
        EXPECT_EQ(converter->isDiscrete, c.discrete);
    }
    const auto* gain = dynamic_cast<const CAudioParamConverterGain*>(child("gain"));
    EXPECT_EQ(gain->getDecimals(), 1);
    // The amplifier knobs' tapers: the tube's input gain, second load line gain and input bias,
    // the saturation stage's low-pass and bias.
    const auto* drive = dynamic_cast<const CAudioParamConverterGain*>(child("gain-drive"));
    // 1.2 has no exact binary form; stored as a float it would be off by about 5e-8, well inside
    // the margin of 1e-6. Values such as 0.5 and 1.75 are exact in either type and are compared
    // for equality.
    EXPECT_NEAR(drive->getScalePower(), 1.2, 1e-6);
    EXPECT_LE(drive->getScaleThreshold(), 0.0);
    const auto* load = dynamic_cast<const CAudioParamConverterGain*>(child("gain-load"));
    EXPECT_NEAR(load->getScalePower(), 1.3, 1e-6);
    EXPECT_EQ(load->getScaleThreshold(), 0.5);
    const auto* bias = dynamic_cast<const CAudioParamConverterPercent*>(child("percent-bias"));
    EXPECT_EQ(bias->getCentrePower(), 2.3);
    const auto* lowPass = dynamic_cast<const CAudioParamConverterFreq*>(child("freq-lowpass"));
    EXPECT_NEAR(lowPass->getScalePower(), 0.7, 1e-6);
    const auto* saturationBias = dynamic_cast<const CAudioParamConverterReal*>(child("real-bias"));
    EXPECT_EQ(saturationBias->getScalePower(), 1.75);
    EXPECT_EQ(saturationBias->getDecimals(), 2);
    const auto* time = dynamic_cast<const CAudioParamConverterTime*>(child("time"));
    EXPECT_EQ(time->getScale(), 0.001);
    const auto* enable = dynamic_cast<const CAudioParamConverterEnum*>(child("enum-enable"));
    // Checked with an ASSERT because name 1 is read next; index 1 is the enabled state.
    ASSERT_EQ(enable->getNames().getCount(), 2);
    EXPECT_EQ(str(enable->getNames()[1]), "On");
    stopApplication();
}

TEST_F(ApplicationTest, ProductEditorDescriptionConnectsToTheEngineAndDrainsAtTheEditorsRate)
{
    // The editor's preferences live in application data: scratch folders, never the user's.
    char folder[] = "/tmp/lumo-editor-description-XXXXXX";
    // mkdtemp writes the final name over the X characters, so folder has to be a writable array
    // and not a pointer to a literal.
    ASSERT_NE(mkdtemp(folder), nullptr);
    const char* saved[2] = {std::getenv("LUMO_PREFS_USER"), std::getenv("LUMO_PREFS_LOCAL")};
    // The values are copied because setenv may invalidate what getenv returned. Afterwards the
    // saved pointers serve only to tell a variable that was unset from one that was set, possibly
    // to an empty text.
    const std::string keep[2] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : ""};
    setenv("LUMO_PREFS_USER", folder, 1);
    setenv("LUMO_PREFS_LOCAL", folder, 1);
    // Declared before the loop that holds its address, so it is destroyed after it. Time moves
    // only through advanceMs, which makes the timer checks below exact.
    ManualLoopClock clock;
    MainLoop loop(&clock);
    loop.bindToCurrentThread();
    loop.makeMain();
    ASSERT_EQ(errorLines(startApplication(CApplication::Creators, EditorResources)), Lines());
    {
        // An engine with its base connector, as the instance's "plugin" will hold it.
        CObjectKeeper<CObject*> engineKeeper;
        // The engine is a root of its own with no notify server, separate from the editor's tree.
        // Its keeper is declared before the editor's, so it is released last and the editor never
        // outlives the connector it uses.
        CObject* engine = new CObject;
        engine->initRoot(nullptr);
        engineKeeper = engine;
        CObject* plugin = nullptr;
        ASSERT_EQ(errorLines(engine->createChild(plugin, CString("core:object"), CString("plugin"), false, nullptr,
                                                 nullptr)),
                  Lines());
        CParamInterfaceBaseConnectorUni* base = nullptr;
        ASSERT_EQ(errorLines(plugin->createChild(base, CString(CParamInterfaceBaseConnectorUni::Tag),
                                                 CString("interface-base-connector"), false, nullptr, nullptr)),
                  Lines());

        CObjectKeeper<CObject*> editorKeeper;
        CObject* editor = new CObject;
        editor->initRoot(CNotifyServer::createRegistered());
        editorKeeper = editor;
        // Passes the address of the local pointer, not the engine itself, so the variable must
        // stay in scope as long as the editor may read through it. It is set before the
        // description is loaded, because the client connector made there finds its base through
        // it.
        ASSERT_EQ(errorLines(editor->setAttribute(CString(CParamInterfaceClientConnectorUni::BaseConnectorRootPtr),
                                                  static_cast<void*>(&engine), true)),
                  Lines());
        // The host's view the main window embeds into.
        auto hostView = std::make_shared<NativeView>(NativeRect{0.0, 0.0, 480.0, 646.0});
        // Only the raw pointer is handed over; the view stays owned by hostView, which must live
        // as long as the editor.
        ASSERT_EQ(errorLines(editor->setAttribute(CString("ParentWindow"), static_cast<void*>(hostView.get()), true)),
                  Lines());
        // Drops the start-up's lines, so the search below sees only what loading the editor logs.
        console.lines.clear();
        ASSERT_EQ(errorLines(editor->loadXMLData(CString("UserInterface.xml"), false)), Lines());
        // Every tag has its class: nothing was made as a plain object.
        for (const std::string& line : console.lines)
            EXPECT_EQ(line.find("Creating CObject"), std::string::npos) << line;

        for (const char* name : {"core:timer", "ui:update-timer", "ui:update-timer-group", "ui:interval-timer"})
            EXPECT_TRUE(editor->isTemplateAvailable(CString(name))) << name;
        EXPECT_NE(dynamic_cast<CWindowSharedData*>(editor->findObject(CString("ui.window-shared-data"))), nullptr);
        // Its closer and opener: polls on every frame ("0.2" read as a whole number), five seconds'
        // patience.
        EXPECT_NE(dynamic_cast<CWindowCloser*>(editor->findObject(CString("ui.window-shared-data.window-closer"))),
                  nullptr);
        auto* opener =
            dynamic_cast<CWindowOpener*>(editor->findObject(CString("ui.window-shared-data.window-opener")));
        ASSERT_NE(opener, nullptr);
        EXPECT_EQ(str(opener->getStringAttribute(CString("interval-timer-tag"))), "ui:interval-timer");
        EXPECT_EQ(opener->getIntAttribute(CString("update-interval")), 0);
        EXPECT_EQ(opener->getDoubleAttribute(CString("wait-timeout")), 5.0);
        // The main window opened inside the host's view at the editor's size.
        auto* mainWindow = dynamic_cast<CWindowRenderer*>(editor->findObject(CString("ui.main-window.window-renderer")));
        ASSERT_NE(mainWindow, nullptr);
        EXPECT_TRUE(mainWindow->getIsEmbedded());
        // Exactly one subview, and an ASSERT because front() is read next.
        ASSERT_EQ(hostView->subviews().size(), 1u);
        EXPECT_EQ(hostView->subviews().front()->frame(), (NativeRect{0.0, 0.0, 480.0, 646.0}));
        EXPECT_EQ(mainWindow->getRenderTimer()->getInterval(), 25);
        auto* connector = dynamic_cast<CParamInterfaceClientConnectorUni*>(
            editor->findObject(CString("ui.interface-client-connector")));
        ASSERT_NE(connector, nullptr);
        // The very connector created above: the editor found the engine through the attribute set
        // before loading.
        EXPECT_EQ(connector->getBaseConnector(), base);
        // The first client gets id 0, which the sending and queue checks below use.
        EXPECT_EQ(connector->getClientId(), 0);
        // The drain timer is the editor's update timer at the global rate of 40 per second.
        auto* timer = dynamic_cast<CUpdateTimer*>(connector->getTimer());
        ASSERT_NE(timer, nullptr);
        // 1000 ms / 40 per second = 25 ms, the same interval as the render timer's.
        EXPECT_EQ(timer->getInterval(), 25);

        CBuffer<unsigned char, 48> message;
        CWriteSeqBuffer writer(256);
        ASSERT_EQ(errorLines(writer.writeString(CString("update-undo-history"))), Lines());
        writer.moveToBuffer(message);
        // Sending only queues the message for client 0; it waits until the editor's timer fetches
        // it, so the count is 1 until the clock moves.
        base->sendDataToClient(0, message);
        EXPECT_EQ(base->getQueuedCount(0), 1);
        // Exactly one timer interval. The loop is pumped twice, so that work queued by the first
        // pass can run in the second, and then the queue must be empty.
        clock.advanceMs(25);
        loop.pump();
        loop.pump();
        EXPECT_EQ(base->getQueuedCount(0), 0);

        // A view's error opens the product's error window under it, with the message shown; the
        // window needs a window system beside the host's view.
        WindowSystem windows;
        windows.makeCurrent();
        auto* selector = dynamic_cast<CView*>(editor->findObject(CString("ui.main-window.cabinet-panel.cab-selector")));
        ASSERT_NE(selector, nullptr);
        console.lines.clear();
        selector->showError(CString("Disk full."), CString("Saving"), false);
        // No error chain was logged.
        for (const std::string& line : console.lines)
            EXPECT_EQ(line.find("Sources/"), std::string::npos) << line;
        CWinErrorMessage* shown = nullptr;
        // Stops at the first error window among the view's children, where showError is expected
        // to have put it.
        for (int i = 0; i < selector->getChilds().getCount() && shown == nullptr; ++i)
            shown = dynamic_cast<CWinErrorMessage*>(selector->getChilds()[i].get());
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(str(shown->getStringAttribute(CString("title"))), "Saving");
        auto* messageView = dynamic_cast<CTextView*>(shown->findObject(CString(".content.message")));
        ASSERT_NE(messageView, nullptr);
        EXPECT_EQ(str(messageView->getStringAttribute(CString("title"))), "Disk full.");
        auto* copy = dynamic_cast<CView*>(shown->findObject(CString(".content.buttons.copy-to-clipboard")));
        ASSERT_NE(copy, nullptr);
        EXPECT_FALSE(copy->getIsCumulativeVisible());
        // Runs one more frame with the error window open before everything is taken down.
        clock.advanceMs(25);
        loop.pump();
        loop.pump();
        // Released by hand because hostView and windows were declared after editorKeeper and would
        // be destroyed before it at the end of the scope; the editor has to go while both still
        // exist.
        editorKeeper.reset();
    }
    // Comes after the scope has closed, so the editor and the engine are gone before the
    // application is.
    stopApplication();
    for (int i = 0; i < 2; ++i) {
        const char* name = i == 0 ? "LUMO_PREFS_USER" : "LUMO_PREFS_LOCAL";
        // A variable that did not exist is removed again and not left behind as an empty one; the
        // others get their copied text back.
        if (saved[i] != nullptr)
            setenv(name, keep[i].c_str(), 1);
        else
            unsetenv(name);
    }
    // Done after the application has stopped, so that preferences stored during the shutdown would
    // be removed too.
    std::filesystem::remove_all(folder);
}

} // namespace
} // namespace lumo
