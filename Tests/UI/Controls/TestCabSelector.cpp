// The cabinet impulse selector on the real engine side, built from a compiled description with
// the children the editor gives it: the "name;id" list in the set's name order, the drop-down
// button's three attributes in order, stepping with wrap-around, picks from the pop-up (an id
// that does not read is ignored), a file from the scripted chooser written before index 0, the
// status view following the status parameter, and the steps a missing view skips.
#include "CCabSelector.h"
#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "CFileSetObject.h"
#include "CResourceReader.h"
#include "CTextView.h"
#include "CValueList.h"
#include "ParamBridgeFixture.h"
#include "TempPrefsFolders.h"
#include "ViewTestSupport.h"
#include "WindowSystem.h"

#include <algorithm>

extern "C" const unsigned char lumo_test_description_controls[];
extern "C" const size_t lumo_test_description_controls_size;

LUMO_SOURCE_FILE("Tests/UI/Controls/TestCabSelector")

namespace lumo::bridgetest {
namespace {

// The embedded impulse set's names in id order (ids 1 to 61).
const char* const ImpulseNames[] = {
    "Cab B - Beta52 Bright", "Cab B - Beta52", "Cab B - SM57 Off Axis", "Cab B - U87 Bright", "Cab B - U87",
    "Cab 2 - AT4050", "Cab 2 - SM57 Off Axis", "Cab 2 - SM57", "Cab 2 - U87", "Cab C - AT4050",
    "Cab C - SM57 Off Axis", "Cab C - SM57", "Cab C - U87", "Cab 1 - AT4050", "Cab 1 - SM57 Off Axis",
    "Cab 1 - SM57", "Cab 1 - U87", "Cab 3 - SM57 Off Axis", "Cab 3 - SM57", "Cab 4 - SM57 Off Axis",
    "Cab 4 - SM57", "Cab 5 - SM57 Off Axis", "Cab 5 - SM57", "Cab D - AT4050", "Cab D - MD441 Center",
    "Cab D - MD441 Edge", "Cab D - Ribbon Center", "Cab D - Ribbon Edge", "Cab D - Ribbon Off Axis",
    "Cab D - SM57 Center", "Cab D - SM57 Edge", "Cab 6 - AT4050 Center", "Cab 6 - AT4050 Edge",
    "Cab 6 - MD441 Center", "Cab 6 - MD441 Edge", "Cab 6 - Ribbon Edge", "Cab 6 - Ribbon Off Axis",
    "Cab 6 - SM57 Edge", "Cab 6 - SM57 Off Axis", "Cab 7 - AT4050 On Axis", "Cab 7 - MD441 Center",
    "Cab 7 - MD441 Edge", "Cab 7 - Ribbon Center", "Cab 7 - Ribbon Edge", "Cab 7 - Ribbon Off Axis",
    "Cab 7 - SM57 Center", "Cab 7 - SM57 Edge", "Cab 7 - SM57 Off Axis", "Cab 8 - AT4050 Off Axis",
    "Cab 8 - AT4050 On Axis", "Cab 8 - MD441 Off Axis", "Cab 8 - MD441 On Axis", "Cab 8 - Ribbon Center",
    "Cab 8 - Ribbon Edge", "Cab 8 - Ribbon Off Axis", "Cab 8 - SM57 Center", "Cab 8 - SM57 Edge",
    "Cab 9 - MD441 Edge", "Cab 9 - MD441 On Axis", "Cab A - AT4050 Off Axis", "Cab A - AT4050 On Axis",
};
constexpr int ImpulseCount = static_cast<int>(sizeof(ImpulseNames) / sizeof(ImpulseNames[0]));

// What the engine applied to a parameter, in one journal with others.
class OrderedListener : public RecordListener {
public:
    OrderedListener(CAudioParam* param, std::vector<std::string>& journal, const char* name)
        : RecordListener(param), journal(journal), name(name)
    {
    }
    void onUpdate(const CUpdateData* data) override
    {
        RecordListener::onUpdate(data);
        journal.push_back(name);
    }

private:
    std::vector<std::string>& journal;
    std::string name;
};

class CabSelectorTest : public ParamLayerTest {
protected:
    static CObjectHandlers& tables(int which)
    {
        static CObjectHandlers t[6];
        return t[which];
    }

    void SetUp() override
    {
        ASSERT_TRUE(prefs.make("lumo-cab-selector"));
        AppDataLocal.reset();
        AppDataGlobal.reset();
        ParamLayerTest::SetUp();
        system.makeCurrent();
        describe(indexInfo, 1, 0, 0.0, 256.0, "1");
        indexInfo.visualName = CString("Cabinet index");
        cabIndex = defined(CabIndex, indexInfo);
        textDescription(fileInfo, CAudioParamStorageInfo::DataTypeString, "Default");
        fileInfo.visualName = CString("External impulse filename");
        cabFile = defined(CabFile, fileInfo);
        textDescription(statusInfo, CAudioParamStorageInfo::DataTypeString, "Not loaded yet");
        statusInfo.visualName = CString("Cabinet status");
        cabStatus = defined(CabStatus, statusInfo);

        CView::registerHandlers(tables(0));
        CCabSelector::registerHandlers(tables(1));
        CValueList::registerHandlers(tables(2));
        CTextView::registerHandlers(tables(3));
        CObject::registerHandlers(tables(4));
        CFileSetObject::registerHandlers(tables(5));
        creator(CWindowSharedData::Tag, &CWindowSharedData::create, &tables(4));
        creator(CView::Tag, &CView::create, &tables(0));
        creator(CCabSelector::Tag, &CCabSelector::create, &tables(1));
        creator(CValueList::Tag, &CValueList::create, &tables(2));
        creator(CTextView::Tag, &CTextView::create, &tables(3));
        creator("fileset", &CFileSetObject::create, &tables(5));
        creator("test:palette-object", &viewtest::CTestPaletteObject::create, &tables(4));
        CResourceReader::addMemoryResource(CString("plt/test-theme"), viewtest::testThemeBytes().data(),
                                           static_cast<int>(viewtest::testThemeBytes().size()));
        CResourceReader::addMemoryResource(CString("controls.xml"), lumo_test_description_controls,
                                           static_cast<int>(lumo_test_description_controls_size));
        gfxtest::Writer set;
        set.i32(1).i32(ImpulseCount);
        for (int id = 1; id <= ImpulseCount; ++id)
            set.i32(id).str(ImpulseNames[id - 1]).i32(2).raw({ 1, 2 });
        setBytes = set.bytes;
        CResourceReader::addMemoryResource(CString("fs/impulses"), setBytes.data(), static_cast<int>(setBytes.size()));
        CObject* palettes = addInitialised(CObject::SharedObject, "test:folder", "pal", {});
        CObject* themeObject = nullptr;
        ASSERT_EQ(palettes->addChild(themeObject, CString("test:palette-object"), CString("test-theme"), false), 0);
        CAttribute file;
        file = CString("plt/test-theme");
        ASSERT_EQ(firstLine(dynamic_cast<viewtest::CTestPaletteObject*>(themeObject)->attrFile(file)), "");
        CObject* sets = addInitialised(CObject::SharedObject, "test:folder", "fs", {});
        auto* impulses = dynamic_cast<CFileSetObject*>(addInitialised(sets, "fileset", "impulses", {}));
        ASSERT_NE(impulses, nullptr);
        ASSERT_EQ(firstLine(impulses->setAttribute(CString("file"), CString("fs/impulses"), true)), "");
        ASSERT_NE(impulses->getFileSet(), nullptr);
        addInitialised(ui, CWindowSharedData::Tag, "window-shared-data", {});
        rootView = addInitialised(ui, CView::Tag, "main",
                                  { { "is-root-view", "true" }, { "palette", "test-theme" }, { "width", "400" },
                                    { "height", "300" } });
        ASSERT_NE(rootView, nullptr);
        indexBridge = bridge("cab-index-bridge", CabIndex);
        fileBridge = bridge("cab-filename-bridge", CabFile);
        statusBridge = bridge("cab-status-bridge", CabStatus);
        ASSERT_EQ(firstLine(ui->loadXMLData(CString("controls.xml"), true)), "");
        console.take();
    }

    void TearDown() override
    {
        for (int i = 0; i < 4; ++i)
            loop.pump();
        ParamLayerTest::TearDown();
        for (const char* name : { "plt/test-theme", "controls.xml", "fs/impulses" })
            CResourceReader::MemoryResList.erase(CString(name));
        for (const char* tag : { CWindowSharedData::Tag, CView::Tag, CCabSelector::Tag, CValueList::Tag, CTextView::Tag,
                                 "fileset", "test:palette-object" })
            CObject::Creators.erase(CString(tag));
        AppDataLocal.reset();
        AppDataGlobal.reset();
        prefs.remove();
    }

    CCabSelector* selector(const char* templateName = "test:cab-selector")
    {
        CObject* made = nullptr;
        EXPECT_EQ(firstLine(rootView->createChild(made, CString(templateName), CString("cab"), true, nullptr, nullptr)),
                  "");
        return dynamic_cast<CCabSelector*>(made);
    }

    // The engine's index and file name, and the undo history, after the requests are drained.
    std::string engineIndex()
    {
        drain();
        return stored(cabIndex, 0).at(0);
    }

    // The engine's index as a preset or another editor writes it: the bridge hears the change.
    void engineSetsIndex(double id)
    {
        indexBridge->onParamChange(change(indexInfo.storageInfo, 0, 0, { id }));
    }

    // The index written through the selector's own handle and applied by the engine.
    void setIndex(CCabSelector* s, double id)
    {
        auto* handle = dynamic_cast<CUIParam*>(s->findObject(CString(".ui-param-cab-index")));
        ASSERT_NE(handle, nullptr);
        ASSERT_EQ(firstLine(handle->setRealValue(0, CSubDouble(id), -1)), "");
        drain();
    }

    static std::string attr(CObject* object, const char* name)
    {
        return str(object->getStringAttribute(CString(name)));
    }

    static std::vector<std::string> listItems(CCabSelector* s)
    {
        std::vector<std::string> out;
        auto* list = dynamic_cast<CValueList*>(s->findObject(CString(".impulse-list")));
        if (list != nullptr)
            for (int i = 0; i < list->getValues(true).getCount(); ++i)
                out.push_back(str(list->getValues(true)[i]));
        return out;
    }

    static long runEvent(CCabSelector* s, const char* name, std::initializer_list<std::pair<const char*, const char*>> params = {})
    {
        CObject::CAttributeMap map;
        for (const auto& p : params)
            map[CString(p.first)] = CString(p.second);
        return s->runEvent(CString(name), map);
    }

    static constexpr const char* CabIndex = "plugin.modMain.cab-index";
    static constexpr const char* CabFile = "plugin.modMain.cab-filename";
    static constexpr const char* CabStatus = "plugin.modMain.cab-status";
    testsupport::TempPrefsFolders prefs;
    WindowSystem system;
    gfxtest::Bytes setBytes;
    CAudioParamInfo indexInfo, fileInfo, statusInfo;
    CAudioParam *cabIndex = nullptr, *cabFile = nullptr, *cabStatus = nullptr;
    CObject* rootView = nullptr;
    CParamBridge *indexBridge = nullptr, *fileBridge = nullptr, *statusBridge = nullptr;
};

TEST_F(CabSelectorTest, TheListFollowsTheSetsNameOrder)
{
    CCabSelector* s = selector();
    ASSERT_NE(s, nullptr);
    const std::vector<std::string> items = listItems(s);
    ASSERT_EQ(items.size(), static_cast<size_t>(ImpulseCount));
    const struct {
        int position;
        const char* item;
    } cases[] = {
        { 0, "Cab 1 - AT4050;14" }, { 1, "Cab 1 - SM57;16" }, { 2, "Cab 1 - SM57 Off Axis;15" },
        { 3, "Cab 1 - U87;17" },    { 4, "Cab 2 - AT4050;6" }, { 45, "Cab B - Beta52 Bright;1" },
        { 44, "Cab B - Beta52;2" }, { 60, "Cab D - SM57 Edge;31" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(items.at(static_cast<size_t>(c.position)), c.item) << c.position;
    // The default id 1 shows at its position, centred, with the prefix.
    CView* button = dynamic_cast<CView*>(s->findObject(CString(".dropdown-button")));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(s->getCurrentImpulseId(), 1);
    EXPECT_EQ(attr(button, "selected-item"), "45");
    EXPECT_EQ(attr(button, "text-alignment"), "center");
    EXPECT_EQ(attr(button, "title"), "Internal: Cab B - Beta52 Bright");
    // The status view shows the engine's status.
    CTextView* status = dynamic_cast<CTextView*>(s->findObject(CString(".status")));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(attr(status, "title"), "Not loaded yet");
}

TEST_F(CabSelectorTest, SteppingWrapsAroundTheNameOrder)
{
    CCabSelector* s = selector();
    ASSERT_NE(s, nullptr);
    const struct {
        double from;
        const char* event;
        const char* to;
    } cases[] = {
        { 31, "next-impulse", "14" }, { 14, "prev-impulse", "31" }, { 14, "next-impulse", "16" },
        { 2, "next-impulse", "1" },   { 1, "prev-impulse", "2" },  { 17, "next-impulse", "6" },
        { 0, "next-impulse", "0" },   { 0, "prev-impulse", "0" },  { 99, "next-impulse", "99" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " " + c.event);
        setIndex(s, c.from);
        ASSERT_EQ(engineIndex(), std::to_string(static_cast<int>(c.from)));
        ASSERT_EQ(s->getCurrentImpulseId(), static_cast<int>(c.from));
        ASSERT_EQ(firstLine(runEvent(s, c.event)), "");
        EXPECT_EQ(engineIndex(), c.to);
    }
    EXPECT_EQ(console.take(), Strings{});
}

TEST_F(CabSelectorTest, TheButtonShowsTheChoiceInItsThreeAttributes)
{
    CCabSelector* s = selector();
    ASSERT_NE(s, nullptr);
    CView* button = dynamic_cast<CView*>(s->findObject(CString(".dropdown-button")));
    ASSERT_NE(button, nullptr);
    engineSetsIndex(31);
    EXPECT_EQ(attr(button, "selected-item"), "60");
    EXPECT_EQ(attr(button, "title"), "Internal: Cab D - SM57 Edge");
    // An id the set lacks leaves the button as it was.
    engineSetsIndex(200);
    EXPECT_EQ(s->getCurrentImpulseId(), 200);
    EXPECT_EQ(attr(button, "selected-item"), "60");
    EXPECT_EQ(attr(button, "title"), "Internal: Cab D - SM57 Edge");
    // The user's file: its path, right-aligned, nothing selected; a new path shows at once.
    fileBridge->onParamChange(change(fileInfo.storageInfo, 0, 0, {}));
    ASSERT_EQ(firstLine(dynamic_cast<CUIParam*>(s->findObject(CString(".ui-param-cab-filename")))
                            ->setStringValue(0, CString("/irs/room.wav"), 0)),
              "");
    drain();
    engineSetsIndex(0);
    EXPECT_EQ(attr(button, "selected-item"), "-1");
    EXPECT_EQ(attr(button, "text-alignment"), "right");
    EXPECT_EQ(attr(button, "title"), "/irs/room.wav");
    // A file name change while an embedded impulse is chosen rewrites the same title.
    engineSetsIndex(14);
    EXPECT_EQ(attr(button, "title"), "Internal: Cab 1 - AT4050");
    EXPECT_EQ(attr(button, "text-alignment"), "center");

    // Without "is-show-file-button" the names are bare.
    CCabSelector* bare = selector("test:cab-selector-bare");
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getCurrentImpulseId(), 14);
    EXPECT_EQ(console.take(), (Strings{ "Target object not found: .impulse-list (attr: impulse-list-path)",
                                         "Owner: " + str(bare->getFullName()) }));
}

TEST_F(CabSelectorTest, PopupPicksTable)
{
    CCabSelector* s = selector();
    ASSERT_NE(s, nullptr);
    const struct {
        const char* text;
        const char* index;
    } cases[] = {
        { "Cab 1 - SM57;16", "16" },       // a pick
        { "Cab D - SM57 Edge;31", "31" },  //
        { "Cab 1 - SM57;x", "31" },        // no number after ";": ignored
        { "Cab 1 - SM57;", "31" },         // an empty id: ignored
        { "A;1;2", "31" },                 // three pieces: ignored
        { "Cab 1 - SM57", "31" },          // one piece: ignored
        { "", "31" },                      // no piece
        { ";0", "0" },                     // the user's file by its own id
        { "Named;0x2", "2" },              // the framework's integer forms
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_EQ(firstLine(runEvent(s, "select-impulse", { { "text", c.text }, { "index", "3" } })), "");
        EXPECT_EQ(engineIndex(), c.index);
    }
    EXPECT_EQ(history(), Strings{});
}

TEST_F(CabSelectorTest, AChosenFileIsWrittenBeforeIndexZero)
{
    CCabSelector* s = selector();
    ASSERT_NE(s, nullptr);
    std::vector<std::string> applied;
    OrderedListener fileWrites(cabFile, applied, "file");
    OrderedListener indexWrites(cabIndex, applied, "index");
    system.fileChooser().queueChoice("/irs/My Room.wav");
    ASSERT_EQ(firstLine(runEvent(s, "load-impulse")), "");
    for (int i = 0; i < 4; ++i)
        loop.pump();
    ASSERT_EQ(system.fileChooser().requests().size(), 1u);
    const FileChooserRequest& shown = system.fileChooser().requests().back();
    EXPECT_EQ(shown.allowedExtensions, std::vector<std::string>{ "wav" });
    drain();
    EXPECT_EQ(stored(cabFile, 0), std::vector<std::string>{ "/irs/My Room.wav" });
    EXPECT_EQ(stored(cabIndex, 0), std::vector<std::string>{ "0" });
    EXPECT_EQ(applied, (std::vector<std::string>{ "file", "index" }));
    CView* button = dynamic_cast<CView*>(s->findObject(CString(".dropdown-button")));
    EXPECT_EQ(attr(button, "title"), "/irs/My Room.wav");
    // A cancelled dialog changes nothing; the same file again still writes index 0.
    system.fileChooser().queueCancel();
    ASSERT_EQ(firstLine(runEvent(s, "load-impulse")), "");
    for (int i = 0; i < 4; ++i)
        loop.pump();
    drain();
    EXPECT_EQ(stored(cabIndex, 0), std::vector<std::string>{ "0" });
    const size_t before = indexWrites.heard.size();
    ASSERT_EQ(firstLine(runEvent(s, "perform-load-impulse", { { "path", "/irs/" }, { "filename", "My Room.wav" } })), "");
    drain();
    EXPECT_EQ(indexWrites.heard.size(), before + 1);
    // No file name: nothing.
    ASSERT_EQ(firstLine(runEvent(s, "perform-load-impulse", { { "path", "/irs/" } })), "");
    drain();
    EXPECT_EQ(indexWrites.heard.size(), before + 1);
    EXPECT_EQ(history(), Strings{});
}

TEST_F(CabSelectorTest, TheStatusViewFollowsTheEngine)
{
    CCabSelector* s = selector();
    ASSERT_NE(s, nullptr);
    CTextView* status = dynamic_cast<CTextView*>(s->findObject(CString(".status")));
    ASSERT_NE(status, nullptr);
    for (const char* text : { "Loaded (44100, 24-bit, 0.464 s)", "[B]Load error[/B]" }) {
        ASSERT_EQ(firstLine(dynamic_cast<CUIParam*>(s->findObject(CString(".ui-param-cab-status")))
                                ->setStringValue(0, CString(text), 0)),
                  "");
        drain();
        EXPECT_EQ(attr(status, "title"), text);
    }
}

TEST_F(CabSelectorTest, MissingViewsSkipTheirStepsAndTheSetMustExist)
{
    CCabSelector* bare = selector("test:cab-selector-bare");
    ASSERT_NE(bare, nullptr);
    console.take();
    setIndex(bare, 31);
    ASSERT_EQ(firstLine(runEvent(bare, "next-impulse")), "");
    EXPECT_EQ(engineIndex(), "14");
    ASSERT_EQ(firstLine(runEvent(bare, "select-impulse", { { "text", "x;5" } })), "");
    EXPECT_EQ(engineIndex(), "5");
    ASSERT_EQ(firstLine(bare->updateStatus()), "");
    ASSERT_EQ(firstLine(bare->updateImpulseList()), "");

    const struct {
        const char* fileset;
        const char* message;
    } cases[] = {
        { "", "Object name attribute 'fileset' cannot be empty." },
        { "shared::fs.nothing", "Name attribute 'fileset' refers to a non-existent object" },
        { "shared::pal.test-theme", "of incompatible type." },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileset);
        CObject* made = nullptr;
        CObject::CAttributeMap attrs;
        attrs[CString("fileset")] = CString(c.fileset);
        const std::string error =
            firstLine(rootView->createChild(made, CString(CCabSelector::Tag), CString("broken"), false, nullptr, &attrs));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

} // namespace
} // namespace lumo::bridgetest
