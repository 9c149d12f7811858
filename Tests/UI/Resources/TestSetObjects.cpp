// The set objects of the shared tree: "imageset" and "brushset" load their set from "file"
// (embedded resource, else file) and keep the previous set on failure; "font" loads its style
// children in initChilds; findImage finds an image by set path and range name.
#include "CBrushSetObject.h"
#include "CFileSetObject.h"
#include "CFontObject.h"
#include "CImageSetObject.h"
#include "CResourceReader.h"
#include "GraphicSetHelpers.h"
#include "TestObjectFixture.h"

#include <list>
#include <map>
#include <tuple>

namespace lumo::objtest {
namespace {

using gfxtest::Bytes;
using gfxtest::Record;
using gfxtest::Writer;
using testsupport::positionless;
using Lines = std::vector<std::string>;

// An image set whose image `index` has one layer of colour slot `slot`, with ranges.
Bytes imageSetBytes(const std::vector<std::pair<int, int>>& images, const std::vector<gfxtest::Range>& ranges = {})
{
    // The indexes need not be consecutive: {0, 10} and {2, 12} write images 0 and 2 and leave
    // image 1 empty, which the "Gap" range of FindImage relies on.
    std::vector<std::pair<int, Bytes>> entries;
    for (const auto& [index, slot] : images) {
        Record r;
        r.width = 1;
        r.height = 1;
        r.pixels = gfxtest::runLengthRows({{0x0A}});
        entries.push_back({index, gfxtest::imageBytes({gfxtest::layerBytes(slot, {r})})});
    }
    return gfxtest::setBytes(ranges, false, {}, entries);
}

// One brush, with the width as the second of the two doubles. It comes back as findBrush()->width,
// so a test can tell from 1.5 or 2.5 which resource was loaded.
Bytes brushSetBytes(double width)
{
    return Writer().i32(1).i32(1).f64(width / 2).f64(width).i32(1).i32(0).i32(1).raw({255}).bytes;
}

// The glyphs are an image set holding image 65 alone, so getGlyph(65) finds a glyph after a load.
// The ascent follows the set directly and differs per resource (14 for regular, 15 for bold),
// which shows the file behind a style slot.
Bytes fontBytes(int ascent)
{
    return Writer().i32(1).raw(imageSetBytes({{65, 0}})).i32(ascent).i32(3).i32(3).bytes;
}

// Fixture for objects that load a set through "file". SetUp fills static tables of creators and
// memory resources, and TearDown must empty them again for the next test. Resources are removed by
// the names that resource() recorded, but a newly registered tag has to be added to TearDown's
// list by hand.
class SetObjects : public ObjectTest {
protected:
    // The creators keep the address of their table, so it must not move. A std::map leaves its
    // nodes in place when further tags are inserted, and being static, the tables outlive the
    // single test.
    static CObjectHandlers& handlersOf(const char* tag)
    {
        static std::map<std::string, CObjectHandlers> tables;
        return tables[tag];
    }

    void SetUp() override
    {
        ObjectTest::SetUp();
        registerTag("imageset", &CImageSetObject::create, &CImageSetObject::registerHandlers);
        registerTag("brushset", &CBrushSetObject::create, &CBrushSetObject::registerHandlers);
        registerTag("font", &CFontObject::create, &CFontObject::registerHandlers);
        registerTag("fileset", &CFileSetObject::create, &CFileSetObject::registerHandlers);
        resource("is/one", imageSetBytes({{0, 1}}));
        resource("is/two", imageSetBytes({{0, 2}}));
        // Cuts into the last block of the set: its count still says 7 while 6 bytes are left,
        // which gives the message the image set test expects.
        Bytes damaged = imageSetBytes({{0, 1}});
        damaged.pop_back();
        resource("is/damaged", damaged);
        resource("bs/one", brushSetBytes(1.5));
        resource("bs/two", brushSetBytes(2.5));
        // The leading fields match brushSetBytes(2), but zeros stand where that writes 1, 0 and 1,
        // so the load fails on the range check of the stamp size and not on missing data.
        resource("bs/damaged", Writer().i32(1).i32(1).f64(1).f64(2).i32(0).i32(0).i32(0).bytes);
        resource("fs/one", Writer().i32(1).i32(1).i32(4).str("cab").i32(2).raw({7, 8}).bytes);
        // The same entry as "fs/one" with the byte count raised from 2 to 9 while two bytes
        // follow.
        resource("fs/damaged", Writer().i32(1).i32(1).i32(4).str("cab").i32(9).raw({7, 8}).bytes);
        resource("fnt/regular", fontBytes(14));
        resource("fnt/bold", fontBytes(15));
        // Stops right after the ascent, so the next four-byte read fails. The set takes 77 bytes,
        // and with the leading and the trailing integer the stream is 4 + 77 + 4 = 85 bytes long.
        resource("fnt/damaged", Writer().i32(1).raw(imageSetBytes({{65, 0}})).i32(1).bytes);
    }

    // Runs while stored still holds the bytes, since members are destroyed after TearDown. No
    // entry registered with their address is therefore left behind when they go.
    void TearDown() override
    {
        for (const std::string& name : resources)
            CResourceReader::MemoryResList.erase(CString(name.c_str()));
        for (const char* tag : {"imageset", "brushset", "font", "fileset"})
            CObject::Creators.erase(CString(tag));
        ObjectTest::TearDown();
    }

    void registerTag(const char* tag, CObject* (*create)(), void (*fill)(CObjectHandlers&))
    {
        fill(handlersOf(tag));
        CObject::Creators[CString(tag)] = CObject::CObjectCreator{create, &handlersOf(tag)};
    }

    void resource(const std::string& name, const Bytes& bytes)
    {
        // The copy is made first because the resource is registered with a pointer to the bytes
        // and the argument is often a temporary. A list keeps its elements in place, so earlier
        // pointers stay valid as more are added.
        stored.push_back(bytes);
        CResourceReader::addMemoryResource(CString(name.c_str()), stored.back().data(), static_cast<int>(bytes.size()));
        resources.push_back(name);
    }

    // A child as a description makes it: attributes first (handlers deferred), then initialised.
    Lines make(CObject*& object, CObject* parent, const char* tag, const char* name,
               const std::vector<std::pair<const char*, const char*>>& attributes)
    {
        // The object is handed out through the reference before it is initialised, so a caller has
        // it even when the returned lines report an error.
        object = add(parent, tag, name);
        for (const auto& [attr, value] : attributes)
            object->setAttribute(CString(attr), CString(value), false);
        // Success compares equal to an empty Lines. On failure the source positions are replaced
        // by "n", as in "SetObjectLoading( n )", so expected texts survive edits to the sources.
        return positionless(errorLines(initialise(object)));
    }

    // Passing true runs the attribute's handler at once, unlike in make, so the load happens
    // inside this call and its error is what comes back.
    static Lines setFile(CObject* object, const char* file)
    {
        return positionless(errorLines(object->setAttribute(CString("file"), CString(file), true)));
    }

    std::list<Bytes> stored;
    std::vector<std::string> resources;
};

// Identifies the loaded set: 1 for "is/one", 2 for "is/two". The object must already have a set
// whose image 0 has a layer, as nothing on the way is checked for null.
int slotOf(const CImageSetObject* object)
{
    return object->getImageSet()->getImage(0)->getFirstLayer()->colorSlot;
}

TEST_F(SetObjects, ImageSetFileLoadsAndAFailedLoadKeepsThePreviousSet)
{
    CObject* made = nullptr;
    ASSERT_EQ(make(made, root, "imageset", "knob", {{"file", "is/one"}}), Lines());
    auto* object = dynamic_cast<CImageSetObject*>(made);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(slotOf(object), 1);
    // Kept to compare addresses: after the empty name the very same set object must still be
    // there, not an equal one loaded again.
    const CImageSet* first = object->getImageSet();

    // An empty name keeps the set.
    EXPECT_EQ(setFile(object, ""), Lines());
    EXPECT_EQ(object->getImageSet(), first);

    EXPECT_EQ(setFile(object, "is/two"), Lines());
    EXPECT_EQ(slotOf(object), 2);

    // Neither a resource nor a file: the file error, with a line naming the object.
    const Lines missing = setFile(object, "is/missing");
    // Error 2 is the system's code for a file that does not exist. The line naming the object is
    // searched for, not indexed, so its place among the lines may change.
    ASSERT_GE(missing.size(), 3u);
    EXPECT_EQ(missing[0], "Unable to open file 'is/missing' for reading (error 2).");
    EXPECT_NE(std::find(missing.begin(), missing.end(), "Sources/Other/SetObjectLoading( n ) // knob"), missing.end());
    EXPECT_EQ(slotOf(object), 2);

    const Lines damaged = setFile(object, "is/damaged");
    ASSERT_FALSE(damaged.empty());
    EXPECT_EQ(damaged[0], "Byte count 7 cannot come from the 6 bytes that remain.");
    EXPECT_EQ(slotOf(object), 2);
}

TEST_F(SetObjects, BrushSetFileLoadsAndAFailedLoadKeepsThePreviousSet)
{
    CObject* made = nullptr;
    ASSERT_EQ(make(made, root, "brushset", "brushes", {{"file", "bs/one"}}), Lines());
    auto* object = dynamic_cast<CBrushSetObject*>(made);
    ASSERT_NE(object, nullptr);
    // The set has a single brush, so asking for 1.5 returns it whatever its width. After "bs/two"
    // the same request yields 2.5, which proves the replacement.
    EXPECT_EQ(object->getBrushSet()->findBrush(1.5)->width, 1.5);
    EXPECT_EQ(setFile(object, "bs/two"), Lines());
    EXPECT_EQ(object->getBrushSet()->findBrush(1.5)->width, 2.5);
    const Lines damaged = setFile(object, "bs/damaged");
    ASSERT_FALSE(damaged.empty());
    EXPECT_EQ(damaged[0], "Brush stamp size 0 or sub-pixel bits 0 out of range (1 to 64, 0 to 8).");
    EXPECT_EQ(object->getBrushSet()->findBrush(1.5)->width, 2.5);
    EXPECT_EQ(setFile(object, ""), Lines());
    EXPECT_EQ(object->getBrushSet()->getBrushCount(), 1);
}

// Covers the object in both states: first outside the building of a shared tree, where "file"
// loads at any time, then built as part of one, where it is ignored.
TEST_F(SetObjects, FileSetFileLoadsKeepsThePreviousSetAndIsIgnoredOnceBuilt)
{
    CObject* made = nullptr;
    ASSERT_EQ(make(made, root, "fileset", "impulses", {}), Lines());
    auto* object = dynamic_cast<CFileSetObject*>(made);
    ASSERT_NE(object, nullptr);
    // Without a "file" attribute initialisation succeeds and leaves the set null, so callers have
    // to expect an object with no set.
    EXPECT_EQ(object->getFileSet(), nullptr);
    EXPECT_EQ(setFile(object, "fs/one"), Lines());
    const CFileSet* first = object->getFileSet();
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->fileList.getCount(), 1);
    EXPECT_EQ(first->fileList[0].id, 4);
    const Lines damaged = setFile(object, "fs/damaged");
    ASSERT_FALSE(damaged.empty());
    EXPECT_EQ(damaged[0], "Byte count 9 cannot come from the 2 bytes that remain.");
    EXPECT_EQ(object->getFileSet(), first);

    // With SharedObject empty, the object made next counts as part of a shared tree under
    // construction and turns read-only when initialised. The real tree is put back straight
    // afterwards.
    CObjectKeeper<CObject*> keptShared(CObject::SharedObject.detach());
    CObject* shared = nullptr;
    ASSERT_EQ(make(shared, root, "fileset", "shared", {{"file", "fs/one"}}), Lines());
    CObject::SharedObject = keptShared.detach();
    const CFileSet* built = dynamic_cast<CFileSetObject*>(shared)->getFileSet();
    // The damaged resource makes this a sharp check: an attempt to load it would return the byte
    // count error, so empty lines show that the load was never tried.
    EXPECT_EQ(setFile(shared, "fs/damaged"), Lines());
    EXPECT_EQ(dynamic_cast<CFileSetObject*>(shared)->getFileSet(), built);
}

TEST_F(SetObjects, ObjectsOfTheSharedTreeIgnoreFileOnceBuilt)
{
    // While the shared tree itself is built (no shared tree yet), finished objects turn read-only.
    CObjectKeeper<CObject*> keptShared(CObject::SharedObject.detach());
    CObject* made = nullptr;
    ASSERT_EQ(make(made, root, "imageset", "frame", {{"file", "is/one"}}), Lines());
    CObject* brushes = nullptr;
    ASSERT_EQ(make(brushes, root, "brushset", "brushes", {{"file", "bs/one"}}), Lines());
    CObject::SharedObject = keptShared.detach();
    auto* object = dynamic_cast<CImageSetObject*>(made);
    ASSERT_TRUE(object->isReadOnly());

    EXPECT_EQ(setFile(object, "is/two"), Lines());
    CAttribute file;
    file = CString("is/two");
    // Calls the handler directly, past setAttribute, to show that the handler itself refuses a
    // read-only object quietly: it returns 0, not an error, and the set stays.
    EXPECT_EQ(object->attrFile(file), 0);
    EXPECT_EQ(slotOf(object), 1);
    EXPECT_EQ(setFile(brushes, "bs/two"), Lines());
    EXPECT_EQ(dynamic_cast<CBrushSetObject*>(brushes)->getBrushSet()->findBrush(1.5)->width, 1.5);
}

// A font object with style children (name, whether marked, file), initialised.
class FontObjects : public SetObjects {
protected:
    // The font is added first but initialised last, because its initialisation is what loads the
    // style children, and these must already carry their attributes. The font member is set before
    // that, so tests can inspect the slots after a failure too.
    Lines makeFont(const std::vector<std::tuple<const char*, bool, const char*>>& styles)
    {
        font = dynamic_cast<CFontObject*>(add(root, "font", "base"));
        for (const auto& [name, marked, file] : styles) {
            CObject* child = add(font, "core:object", name);
            if (marked)
                child->setAttribute(CString("is-font-style"), CString("true"), false);
            child->setAttribute(CString("file"), CString(file), false);
            EXPECT_EQ(initialise(child), 0);
        }
        return positionless(errorLines(initialise(font)));
    }

    // Lists slots in ascending order whatever the order of the children, so expectations need not
    // follow the order of makeFont's arguments.
    std::vector<int> loadedSlots() const
    {
        std::vector<int> slots;
        for (int i = 0; i < CFontObject::StyleCount; ++i)
            if (font->getFont(i) != nullptr)
                slots.push_back(i);
        return slots;
    }

    CFontObject* font = nullptr;
};

// The italic child names a valid file, so its slot stays empty for want of the mark alone and not
// because of a failed load.
TEST_F(FontObjects, OnlyChildrenMarkedAsStylesAreLoaded)
{
    ASSERT_EQ(makeFont({{"bold", true, "fnt/bold"}, {"italic", false, "fnt/regular"}}), Lines());
    EXPECT_EQ(loadedSlots(), std::vector<int>{CFontObject::Bold});
    EXPECT_EQ(font->getFont(CFontObject::Bold)->ascent, 15);
    EXPECT_NE(font->getFont(CFontObject::Bold)->getGlyph(65), nullptr);
}

// The children are given out of slot order, so a slot must come from the style's name and not from
// its position. The last check shows that names are case-sensitive: "Regular" gives -1.
TEST_F(FontObjects, EveryStyleHasItsSlot)
{
    ASSERT_EQ(makeFont({{"superscript", true, "fnt/regular"}, {"regular", true, "fnt/regular"},
                        {"italic", true, "fnt/regular"}, {"bold-italic", true, "fnt/bold"}, {"bold", true, "fnt/bold"}}),
              Lines());
    EXPECT_EQ(loadedSlots(), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(font->getFont(CFontObject::BoldItalic)->ascent, 15);
    EXPECT_EQ(font->getFont(CFontObject::Regular)->ascent, 14);
    EXPECT_EQ(CFontObject::findStyle(CString("Regular")), -1);
}

// Children load in order: "regular" is done before "oblique" fails, and "bold" is not reached
// although its file is good.
TEST_F(FontObjects, AnUnknownStyleStopsTheRemainingChildren)
{
    EXPECT_EQ(makeFont({{"regular", true, "fnt/regular"}, {"oblique", true, "fnt/regular"}, {"bold", true, "fnt/bold"}}),
              (Lines{"Unknown font style 'oblique'.", "Sources/UI/Resources/CFontObject( n ) // base"}));
    EXPECT_EQ(loadedSlots(), std::vector<int>{CFontObject::Regular});
}

// The failure is reported by the font as a whole, yet "regular", loaded before it, keeps its slot.
TEST_F(FontObjects, AStyleThatFailsToLoadLeavesItsSlotEmpty)
{
    const Lines lines = makeFont({{"regular", true, "fnt/regular"}, {"bold", true, "fnt/damaged"}});
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "Premature end of memory resource while reading (pos 85, count 4, size 85).");
    EXPECT_EQ(lines.back(), "Sources/UI/Resources/CFontObject( n ) // base");
    EXPECT_EQ(loadedSlots(), std::vector<int>{CFontObject::Regular});
}

class FindImage : public SetObjects {
protected:
    void SetUp() override
    {
        SetObjects::SetUp();
        // Image 1 is empty; the button set's ranges start at 0 and 2.
        resource("is/button", imageSetBytes({{0, 10}, {2, 12}}, {{"", 0, 0}, {"GlyphClose", 2, 2}, {"Gap", 1, 1}}));
        // The sets go below the real shared tree because findImage resolves paths such as
        // "is.button" from there. The objects made here have no "refuse to load" state, as that
        // tree already exists.
        CObject* shared = CObject::SharedObject.get();
        CObject* is = add(shared, "core:object", "is");
        ASSERT_EQ(initialise(is), 0);
        CObject* made = nullptr;
        ASSERT_EQ(make(made, is, "imageset", "button", {{"file", "is/button"}}), Lines());
        ASSERT_EQ(make(made, is, "imageset", "unloaded", {}), Lines());
        // Drops whatever building the objects logged, so the tests see the lines of findImage
        // alone.
        console.lines.clear();
    }

    // Hides the slotOf of the enclosing namespace inside this fixture. Null becomes -1, so a
    // missing image fails a comparison and does not crash the test.
    static int slotOf(const CImage* image) { return image != nullptr ? image->getFirstLayer()->colorSlot : -1; }
};

// "GlyphClose" starts at 2, giving the image with slot 12, and the range with the empty name
// starts at 0, giving slot 10. The flag matters just for a range that exists but starts at an
// empty image, and that case logs nothing.
TEST_F(FindImage, FindsTheImageAtTheStartOfTheRange)
{
    EXPECT_EQ(slotOf(CImageSetObject::findImage(CString("is.button"), CString("GlyphClose"), true)), 12);
    EXPECT_EQ(slotOf(CImageSetObject::findImage(CString("is.button"), CString(""), false)), 10);
    // An empty slot: none without fallback, image 0 with it.
    EXPECT_EQ(CImageSetObject::findImage(CString("is.button"), CString("Gap"), false), nullptr);
    EXPECT_EQ(slotOf(CImageSetObject::findImage(CString("is.button"), CString("Gap"), true)), 10);
    EXPECT_TRUE(console.lines.empty());
}

// Unlike an empty image, an unknown range yields image 0 even with the flag false, and logs one
// line per call.
TEST_F(FindImage, AMissingRangeLogsAndGivesImageZero)
{
    EXPECT_EQ(slotOf(CImageSetObject::findImage(CString("is.button"), CString("GlyphOpen"), true)), 10);
    EXPECT_EQ(slotOf(CImageSetObject::findImage(CString("is.button"), CString("GlyphOpen"), false)), 10);
    EXPECT_EQ(console.lines, (Lines{"Range not found <GlyphOpen>", "Range not found <GlyphOpen>"}));
}

// Four ways to have no set: no object at the path, an object of another type, an image set that
// never loaded a file, and no shared tree at all.
TEST_F(FindImage, NoSetGivesNone)
{
    EXPECT_EQ(CImageSetObject::findImage(CString("is.missing"), CString("GlyphClose"), true), nullptr);
    EXPECT_EQ(CImageSetObject::findImage(CString("is"), CString("GlyphClose"), true), nullptr);
    EXPECT_EQ(CImageSetObject::findImage(CString("is.unloaded"), CString("GlyphClose"), true), nullptr);
    CObjectKeeper<CObject*> keptShared(CObject::SharedObject.detach());
    EXPECT_EQ(CImageSetObject::findImage(CString("is.button"), CString("GlyphClose"), true), nullptr);
    // Put back before TearDown, which runs with the shared tree in place as in the other tests.
    CObject::SharedObject = keptShared.detach();
}

} // namespace
} // namespace lumo::objtest
