// The cabinet impulse selector on the real engine side, built from a compiled description with
// the children the editor gives it: the "name;id" list in the set's name order, the drop-down
// button's three attributes in order, stepping with wrap-around, picks from the pop-up (an id
// that does not read is ignored), a file from the scripted chooser written before index 0, the
// status view following the status parameter, and the steps a missing view skips.
#include "CCabSelector.h"
#include "CAppDataGlobal.h"
#include "CAppDataLocal.h"
#include "ControlsFixture.h"
#include "TempPrefsFolders.h"
#include "WindowSystem.h"

#include <iterator>

LUMO_SOURCE_FILE("Tests/UI/Controls/TestCabSelector")

namespace lumo::bridgetest {
namespace {

// Entries of the product's impulse set (id, name), in id order: enough to show its name order
// (a prefix first, "1" before "B" before "D") and the wrap-around at both ends. The product's
// whole set is checked in the product's tests.
const struct {
    int id;
    const char* name;
} Impulses[] = {
    { 1, "Cab B - Beta52 Bright" }, { 2, "Cab B - Beta52" }, { 6, "Cab 2 - AT4050" },
    { 14, "Cab 1 - AT4050" },       { 15, "Cab 1 - SM57 Off Axis" }, { 16, "Cab 1 - SM57" },
    { 31, "Cab D - SM57 Edge" },
};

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

class CabSelectorTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(prefs.make("lumo-cab-selector"));
        AppDataLocal.reset();
        AppDataGlobal.reset();
        ControlsTest::SetUp();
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
        gfxtest::Writer set;
        set.i32(1).i32(static_cast<int>(std::size(Impulses)));
        for (const auto& impulse : Impulses)
            set.i32(impulse.id).str(impulse.name).i32(2).raw({ 1, 2 });
        setBytes = set.bytes;
        CResourceReader::addMemoryResource(CString("fs/impulses"), setBytes.data(), static_cast<int>(setBytes.size()));
        CObject* sets = addInitialised(CObject::SharedObject, "test:folder", "fs", {});
        auto* impulses = dynamic_cast<CFileSetObject*>(addInitialised(sets, "fileset", "impulses", {}));
        ASSERT_NE(impulses, nullptr);
        ASSERT_EQ(firstLine(impulses->setAttribute(CString("file"), CString("fs/impulses"), true)), "");
        ASSERT_NE(impulses->getFileSet(), nullptr);
        indexBridge = bridge("cab-index-bridge", CabIndex);
        fileBridge = bridge("cab-filename-bridge", CabFile);
        statusBridge = bridge("cab-status-bridge", CabStatus);
        console.take();
    }

    void TearDown() override
    {
        for (int i = 0; i < 4; ++i)
            loop.pump();
        ControlsTest::TearDown();
        CResourceReader::MemoryResList.erase(CString("fs/impulses"));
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

    static std::vector<std::string> listItems(CCabSelector* s)
    {
        std::vector<std::string> out;
        auto* list = dynamic_cast<CValueList*>(s->findObject(CString(".impulse-list")));
        if (list != nullptr)
            for (int i = 0; i < list->getValues(true).getCount(); ++i)
                out.push_back(str(list->getValues(true)[i]));
        return out;
    }

    static constexpr const char* CabIndex = "plugin.modMain.cab-index";
    static constexpr const char* CabFile = "plugin.modMain.cab-filename";
    static constexpr const char* CabStatus = "plugin.modMain.cab-status";
    testsupport::TempPrefsFolders prefs;
    WindowSystem system;
    gfxtest::Bytes setBytes;
    CAudioParamInfo indexInfo, fileInfo, statusInfo;
    CAudioParam *cabIndex = nullptr, *cabFile = nullptr, *cabStatus = nullptr;
    CParamBridge *indexBridge = nullptr, *fileBridge = nullptr, *statusBridge = nullptr;
};

TEST_F(CabSelectorTest, TheListFollowsTheSetsNameOrder)
{
    CCabSelector* s = selector();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(listItems(s), (std::vector<std::string>{ "Cab 1 - AT4050;14", "Cab 1 - SM57;16",
                                                         "Cab 1 - SM57 Off Axis;15", "Cab 2 - AT4050;6",
                                                         "Cab B - Beta52;2", "Cab B - Beta52 Bright;1",
                                                         "Cab D - SM57 Edge;31" }));
    // The default id 1 shows at its position, centred, with the prefix.
    CView* button = dynamic_cast<CView*>(s->findObject(CString(".dropdown-button")));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(s->getCurrentImpulseId(), 1);
    EXPECT_EQ(attr(button, "selected-item"), "5");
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
        { 2, "next-impulse", "1" },   { 1, "prev-impulse", "2" },  { 6, "next-impulse", "2" },
        { 16, "next-impulse", "15" }, { 15, "prev-impulse", "16" },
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
    EXPECT_EQ(attr(button, "selected-item"), "6");
    EXPECT_EQ(attr(button, "title"), "Internal: Cab D - SM57 Edge");
    // An id the set lacks leaves the button as it was.
    engineSetsIndex(200);
    EXPECT_EQ(s->getCurrentImpulseId(), 200);
    EXPECT_EQ(attr(button, "selected-item"), "6");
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
