// Feeds description texts to the attribute readers of a small view tree: borders, sizes and
// percentages, opacities, z-order texts, placement and alignment words, colour slots, state
// attribute lists and the target lists of commands, which are then run. The bytes are cut into
// (attribute, text) pairs; views, states and commands are made with some of them, the others
// are set on the made views, and the layout is drained after each. Nothing may crash or trip a
// sanitizer; errors are freed. Spotlights take fuzzed centres, offsets and radii and draw a
// sector. Popup toggles take fuzzed parameter texts, and requests reach the window opener
// with fuzzed tags, names, attributes and wait objects.
#include "CConsole.h"
#include "CObject.h"
#include "CPalette.h"
#include "CPaletteObject.h"
#include "CResourceReader.h"
#include "CSector.h"
#include "CSpotlightBase.h"
#include "CView.h"
#include "CViewCommand.h"
#include "CViewState.h"
#include "CWindowOpener.h"
#include "CWindowSharedData.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace lumo;

namespace {

// Swallows whatever is echoed to it, so the many error texts that malformed attributes can cause
// are not printed on every run.
class QuietConsole : public CConsole {
public:
    void echo(const char*) override {}
};

// Entries are picked by a byte modulo the table's length: with 35 names, byte 40 picks index 5,
// "inline-alignment-h". Adding, removing or reordering names therefore changes what an already
// saved input does, and names past the 256th could not be reached with one byte.
const char* const ViewAttributes[] = {
    "alignment-h", "alignment-v", "compact-width", "compact-height", "draw-opacity", "inline-alignment-h",
    "inline-alignment-v", "inner-border", "is-disabled", "is-hidden", "is-inline-vertical", "is-new-inline-row",
    "is-visible", "max-width", "max-height", "min-ratio-x", "min-ratio-y", "min-width", "min-height", "offset-x",
    "offset-y", "opacity", "outer-border", "placement", "ratio-x", "ratio-y", "scroller-width", "scroller-height",
    "spread", "width", "height", "color", "is-click-through", "placement-match", "hint"};

// The parameters of a popup toggle, all read as texts.
const char* const ToggleParameters[] = {"popup-tag", "is-popup-toggle-always-create", "do-showerror",
                                        "is-manual-coords", "is-same-width", "shift-x", "shift-y",
                                        "width-modif", "tag", "window-x", "window-y", "is-popup-window",
                                        "is-local-popup", "popup-width"};

// Words the readers look for, so that the fuzzer meets them often.
const char* const Words[] = {"full", "100%", "50%", "compact", "balanced", "full-compact", "auto", "inline", "top",
                             "match", "left", "center", "right", "LR2 B1 *LT1 *RB-1", "*T-3", "-1 ^", "2 .a",
                             "scroller-h", "true", "false", "^", ".", "A||B", "color-state width", "-75%", "30%",
                             "300", "nan", "1e308", "-0", "%"};

// Cuts the input into the choices and texts of a run. It only borrows the bytes, and it stays an
// aggregate so that it can be made as {data, size} with the position at zero.
struct Reader {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;

    bool more() const { return pos < size; }
    // Past the end this yields 0 instead of failing, so a step that starts on the last bytes still
    // completes, with its remaining texts empty and its remaining picks at index 0.
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    std::string text()
    {
        // The first byte chooses the form. From 0xF0 up it picks a whole word: 0xF8 is 248, and
        // 248 % 31 is 0, which gives "full". Below that it is a length of 0 to 23: 26 % 24 is 2,
        // so the next two bytes become the text.
        const std::uint8_t first = byte();
        if (first >= 0xF0)
            return Words[first % (sizeof Words / sizeof Words[0])];
        std::string out;
        const std::size_t length = first % 24;
        // Stops early when the input runs out, so the text may be shorter than its length byte
        // asked for. A zero byte may be stored too; callers pass c_str(), which ends the text
        // there.
        for (std::size_t i = 0; i < length && more(); ++i)
            out += static_cast<char>(byte());
        return out;
    }
};

// The palette "pal.fuzz" the root names: an empty palette, its default ramp only.
class CFuzzPaletteObject : public CPaletteObject {
public:
    static CObject* create() { return new CFuzzPaletteObject; }
};

// Stores an empty palette once per process and offers its bytes under the path that the palette
// object's file attribute names later. The two paths must stay equal.
void registerPalette()
{
    // Static, so the pointer given to the resource reader stays valid after this function returns.
    // A filled buffer also marks the work as done, which keeps later runs from registering the
    // resource again.
    static CBuffer<unsigned char, 48> bytes;
    if (bytes.getCapacity() != 0)
        return;
    CPalette empty;
    CWriteSeqBuffer out(1024);
    isError(empty.storeSetToStream(&out));
    out.moveToBuffer(bytes);
    CResourceReader::addMemoryResource(CString("fuzz/palette"), bytes.getPtr(), static_cast<int>(bytes.getCapacity()));
}

// Draws the view into sector (0, 0) as a frame does.
void drawSector(CView* view, int frame)
{
    // The sector belongs to this call: it is created, drawn into and deleted here, so no pixels or
    // dirty areas carry over from one spotlight to the next.
    CSector* made = nullptr;
    if (isError(CSector::create(made)))
        return;
    made->getIndex() = CPointInt{0, 0};
    made->getArea() = CRectangleInt{0, 0, CSector::SectorSize, CSector::SectorSize};
    // The whole sector is marked dirty, so the dirty area does not narrow what the view is asked
    // to draw.
    made->getLocalDirtyArea() = CRectangleInt{0, 0, CSector::SectorSize, CSector::SectorSize};
    // The sector draws into its own raster, as there is no window or screen behind it.
    made->setTargetRaster(&made->getDrawingRaster());
    // The view is asked first whether it has anything to draw in this frame, and drawAll is
    // skipped when it declines.
    if (view->getIsPrepareDraw(frame))
        view->drawAll(*made);
    delete made;
}

// Fills the creator table on the first call and returns one of the four handler tables; the index
// must be 0 to 3 and is not checked. The fuzz entry calls it only for the registration and ignores
// the result.
CObjectHandlers& handlersFor(int which)
{
    // Static because the creators registered below keep pointers to these tables, which must hold
    // for every later run in the process.
    static CObjectHandlers tables[4];
    static bool filled = false;
    if (!filled) {
        filled = true;
        CObject::registerHandlers(CObject::DefHandlers);
        CView::registerHandlers(tables[0]);
        CObject::registerHandlers(tables[1]);
        CObject::registerHandlers(tables[2]);
        CWindowOpener::registerHandlers(tables[3]);
        CObject::Creators[CString(CWindowOpener::Tag)] = CObject::CObjectCreator{&CWindowOpener::create, &tables[3]};
        CObject::Creators[CString(CView::Tag)] = CObject::CObjectCreator{&CView::create, &tables[0]};
        CObject::Creators[CString(CViewState::Tag)] = CObject::CObjectCreator{&CViewState::create, &tables[1]};
        CObject::Creators[CString(CViewCommand::Tag)] = CObject::CObjectCreator{&CViewCommand::create, &tables[1]};
        CObject::Creators[CString(CWindowSharedData::Tag)] =
            CObject::CObjectCreator{&CWindowSharedData::create, &tables[2]};
        // Spotlights share the handler table of plain views, so attributes registered for views
        // are found on them too.
        CObject::Creators[CString(CSpotlightBase::Tag)] = CObject::CObjectCreator{&CSpotlightBase::create, &tables[0]};
        CObject::Creators[CString("fuzz:palette")] = CObject::CObjectCreator{&CFuzzPaletteObject::create, &tables[2]};
    }
    return tables[which];
}

// Makes a view with its attributes given at creation, so they are read while the view is being set
// up and not through a later setAttribute. Returns null when creation is refused; the error is
// released here, so callers only test the pointer.
CView* makeView(CObject* parent, const char* name, const CObject::CAttributeMap& attrs)
{
    CView* view = nullptr;
    if (isError(parent->createChild(view, CString(CView::Tag), CString(name), false, nullptr, &attrs)))
        return nullptr;
    return view;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static QuietConsole console;
    // Attached again on each run, because the end of the run detaches it.
    CConsole::attachConsole(&console);
    handlersFor(0);

    // Must come before the palette object below is given its file, which names this resource.
    registerPalette();
    CObject* shared = new CObject;
    shared->initRoot(nullptr);
    CObject::SharedObject = shared;
    CObject* palettes = nullptr;
    CObject* palette = nullptr;
    if (shared->addChild(palettes, CString("core:object"), CString("pal"), false) == 0 &&
        palettes->addChild(palette, CString("fuzz:palette"), CString("fuzz"), false) == 0) {
        // With this object at "pal.fuzz" in the shared tree, the root view's palette attribute
        // needs only the short name "fuzz".
        CAttribute file;
        file = CString("fuzz/palette");
        isError(static_cast<CFuzzPaletteObject*>(palette)->attrFile(file));
    }
    CObject* tree = new CObject;
    tree->initRoot(nullptr);
    // Set before any view exists, so the whole view tree is built under a scale that is not 1.
    tree->setAttribute(CString("VisualScale"), 1.5, true);

    Reader in{data, size};
    CObject* ui = nullptr;
    CWindowSharedData* manager = nullptr;
    if (tree->addChild(ui, CString("core:object"), CString("ui"), false) == 0 &&
        !isError(ui->createChild(manager, CString(CWindowSharedData::Tag), CString("window-shared-data"), false,
                                 nullptr, nullptr))) {
        CObject::CAttributeMap openerAttrs;
        // The first texts of the input go to the opener's two timings, the next two to the root's
        // width and inner border; only then do the steps begin. Another read placed here would
        // shift the meaning of every saved input.
        openerAttrs[CString("wait-timeout")] = CString(in.text().c_str());
        openerAttrs[CString("update-interval")] = CString(in.text().c_str());
        CObject* opener = nullptr;
        isError(manager->createChild(opener, CString(CWindowOpener::Tag), CString("window-opener"), false, nullptr,
                                     &openerAttrs));
        CObject::CAttributeMap rootAttrs;
        rootAttrs[CString("is-root-view")] = CString("true");
        rootAttrs[CString("palette")] = CString("fuzz");
        rootAttrs[CString("width")] = CString(in.text().c_str());
        rootAttrs[CString("height")] = CString("200");
        rootAttrs[CString("inner-border")] = CString(in.text().c_str());
        // When the root is refused, the steps are skipped but the clean-up at the end still runs.
        if (CView* root = makeView(ui, "root", rootAttrs)) {
            // Views that later steps may pick as owner or wait object. The root is never removed,
            // so the list is never empty and the modulo by its size is always defined.
            std::vector<CView*> views{root};
            // A run ends with its bytes or after 48 steps, which bounds the size of the tree and
            // the time one input can take.
            for (int made = 0; in.more() && made < 48; ++made) {
                CView* owner = views[in.byte() % views.size()];
                // Values 5, 6 and 7 all fall to the default case, so setting an attribute on an
                // existing view gets three of the eight choices.
                switch (in.byte() % 8) {
                case 0: { // a view made with creation-time texts
                    CObject::CAttributeMap attrs;
                    attrs[CString("z-index")] = CString(in.text().c_str());
                    attrs[CString("color-slots")] = CString(in.text().c_str());
                    attrs[CString("shared-color")] = CString(in.text().c_str());
                    attrs[CString("unclip-level")] = CString(in.text().c_str());
                    attrs[CString("is-dynamic")] = CString(in.text().c_str());
                    attrs[CString("color-state")] = CString(in.text().c_str());
                    // Only views that were really made join the list; a refused one leaves it
                    // unchanged.
                    if (CView* view = makeView(owner, "v", attrs))
                        views.push_back(view);
                    break;
                }
                case 1: { // a state with a fuzzed attribute list
                    CObject::CAttributeMap attrs;
                    attrs[CString("state-name")] = CString(in.text().c_str());
                    attrs[CString("state-attrs")] = CString(in.text().c_str());
                    attrs[CString("width")] = CString(in.text().c_str());
                    attrs[CString("opacity")] = CString(in.text().c_str());
                    attrs[CString("color-state")] = CString(in.text().c_str());
                    CObject* state = nullptr;
                    // The state stays with its owner and is not put in the list, which holds views
                    // only.
                    isError(owner->createChild(state, CString(CViewState::Tag), CString("s"), false, nullptr, &attrs));
                    break;
                }
                case 2: { // a command with fuzzed targets, run at once
                    CObject::CAttributeMap attrs;
                    // The same event name is run below; if the two differed, the fuzzed targets
                    // would not be exercised.
                    attrs[CString("on-event")] = CString("go");
                    attrs[CString("run-event")] = CString("request-view-area-updates");
                    attrs[CString("run-event-target")] = CString(in.text().c_str());
                    attrs[CString("state-target")] = CString(in.text().c_str());
                    attrs[CString("set-state")] = CString(in.text().c_str());
                    attrs[CString("toggle-state")] = CString(in.text().c_str());
                    // The name comes from the table while value and target are fuzzed, so the
                    // value can reach the reader of a listed attribute.
                    attrs[CString("set-attr")] = CString(ViewAttributes[in.byte() % (sizeof ViewAttributes / sizeof ViewAttributes[0])]);
                    attrs[CString("set-attr-value")] = CString(in.text().c_str());
                    attrs[CString("set-attr-target")] = CString(in.text().c_str());
                    CObject* command = nullptr;
                    isError(owner->createChild(command, CString(CViewCommand::Tag), CString("c"), false, nullptr, &attrs));
                    isError(owner->runCommand(CString("go"), nullptr));
                    break;
                }
                case 3: { // a spotlight with fuzzed geometry, drawn at once
                    CObject::CAttributeMap attrs;
                    attrs[CString("placement")] = CString("overlay");
                    attrs[CString("width")] = CString(in.text().c_str());
                    attrs[CString("height")] = CString(in.text().c_str());
                    attrs[CString("brightness")] = CString(in.text().c_str());
                    attrs[CString("use-window-size-center")] = CString(in.text().c_str());
                    attrs[CString("center-x")] = CString(in.text().c_str());
                    attrs[CString("center-y")] = CString(in.text().c_str());
                    attrs[CString("offset-x")] = CString(in.text().c_str());
                    attrs[CString("offset-y")] = CString(in.text().c_str());
                    attrs[CString("radius")] = CString(in.text().c_str());
                    CView* spot = nullptr;
                    if (!isError(owner->createChild(spot, CString(CSpotlightBase::Tag), CString("spot"), false, nullptr,
                                                    &attrs))) {
                        // Drained before drawing, so the spotlight is drawn with the layout its
                        // fuzzed sizes lead to and not with one still pending.
                        isError(root->updateDelayedOperations());
                        // The step number plus one serves as the frame, so frames start at 1 and
                        // no two draws of a run share one.
                        drawSector(spot, made + 1);
                        views.push_back(spot);
                    }
                    break;
                }
                case 4: { // a popup toggle with fuzzed parameters, then a request made directly
                    CObject::CAttributeMap params;
                    const int count = in.byte() % 6;
                    // Up to five parameters; a name picked twice keeps the later text.
                    for (int i = 0; i < count; ++i)
                        params[CString(ToggleParameters[in.byte() % (sizeof ToggleParameters / sizeof ToggleParameters[0])])] =
                            CString(in.text().c_str());
                    isError(owner->runEvent(CString("popup-toggle"), params));
                    // An odd byte asks for a plain view, a tag that has a creator; an even one
                    // takes a fuzzed tag, which tests the refusal of unknown ones.
                    const CString tag = (in.byte() & 1) != 0 ? CString(CView::Tag) : CString(in.text().c_str());
                    // Likewise either the full name of a view in the list, a wait that can be met,
                    // or a fuzzed name that may match nothing.
                    const CString waitFor =
                        (in.byte() & 1) != 0 ? views[in.byte() % views.size()]->getFullName() : CString(in.text().c_str());
                    const bool showErrors = (in.byte() & 1) != 0;
                    isError(manager->openWindowDelayed(owner->getFullName(), tag, CString(in.text().c_str()), params,
                                                       waitFor, showErrors));
                    break;
                }
                default: { // an attribute set on a made view
                    const char* name = ViewAttributes[in.byte() % (sizeof ViewAttributes / sizeof ViewAttributes[0])];
                    isError(owner->setAttribute(CString(name), CString(in.text().c_str()), true));
                    break;
                }
                }
                // Drained after every step, so a failure shows up close to the step that caused
                // it.
                isError(root->updateDelayedOperations());
                // The root is tested first, so no byte is consumed for it. For other owners one
                // byte value in 256 releases the view.
                if (owner != root && in.byte() == 0xAB) {
                    // Released with its subtree; the views below it leave the list too.
                    std::vector<CView*> kept;
                    // The survivors are gathered before the release, since the walk reads each
                    // view and its ancestors, which would be freed memory afterwards.
                    for (CView* v : views)
                        if (!static_cast<CObject*>(v)->descendsFromOrEqual(owner))
                            kept.push_back(v);
                    owner->release();
                    views = kept;
                }
            }
        }
    }
    // The tree goes while the shared object is still set, because its root view names a palette
    // kept there.
    tree->release();
    CObject::SharedObject = nullptr;
    CConsole::attachConsole(nullptr);
    return 0;
}
