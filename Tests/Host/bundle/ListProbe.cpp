// The entry points of ListProbe.h, compiled into the probed product bundle.
#include "CAppDataLocal.h"
#include "CDynList.h"
#include "CPresetManager.h"
#include "CTextView.h"
#include "CValueList.h"
#include "EditorTreeAccess.h"
#include "ListProbe.h"
#include "ListProbeWatcher.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

using namespace lumo;
using bundleprobe::ListProbeWatcher;

// Name and path must change together: the watcher is created under "ui" by its name and found
// again by its path. If they disagreed, the lookup would miss and a later watch would try to
// create another child.
constexpr const char* ListProbeWatcherName = "list-probe-watcher";
constexpr const char* ListProbeWatcherPath = "ui.list-probe-watcher";

// CObject::Creators keeps the address of this table, so it has static storage and stays valid for
// each watcher made later, whichever editor asks for it.
CObjectHandlers& listProbeWatcherHandlers()
{
    static CObjectHandlers handlers;
    return handlers;
}

// The editor's watcher, made under "ui" at the first watch.
ListProbeWatcher* listProbeWatcher(HostEffectGUI* editor, bool make)
{
    CObject* root = bundleprobe::editorRoot(editor);
    CObject* ui = root != nullptr ? root->findObject(CString("ui")) : nullptr;
    if (ui == nullptr)
        return nullptr;
    // With make false a missing watcher gives null and nothing is created, so reading a count
    // never changes the tree.
    if (auto* found = dynamic_cast<ListProbeWatcher*>(root->findObject(CString(ListProbeWatcherPath))); found != nullptr || !make)
        return found;
    // Creators is shared by the editors of the process, so the tag is registered just once,
    // although each editor gets a watcher of its own. The handler table is filled before the
    // creator that points to it is entered.
    if (CObject::Creators.findNode(CString(ListProbeWatcher::Tag)) == nullptr) {
        ListProbeWatcher::registerHandlers(listProbeWatcherHandlers());
        CObject::Creators[CString(ListProbeWatcher::Tag)] =
            CObject::CObjectCreator{&ListProbeWatcher::create, &listProbeWatcherHandlers()};
    }
    CObject* made = nullptr;
    // The tag picks the creator registered above; the name places the object where
    // ListProbeWatcherPath finds it next time.
    if (const long error = ui->createChild(made, CString(ListProbeWatcher::Tag), CString(ListProbeWatcherName), false, nullptr, nullptr); error != 0) {
        echoErrorChain(error);
        return nullptr;
    }
    return dynamic_cast<ListProbeWatcher*>(made);
}

} // namespace

extern "C" __attribute__((visibility("default"))) bool DravelListWatch(lumo::HostEffectGUI* editor, const char* sender,
                                                                     const char* event)
{
    if (sender == nullptr || event == nullptr)
        return false;
    ListProbeWatcher* watcher = listProbeWatcher(editor, true);
    CObject* root = bundleprobe::editorRoot(editor);
    // A non-null watcher implies a non-null root, since the helper needs the root to find "ui";
    // the order of the two tests is what protects the call on root.
    if (watcher == nullptr || root->findObject(CString(sender)) == nullptr)
        return false;
    watcher->listenObject(CString(sender), CString(event), CString("on-heard"));
    // Adds an entry with count 0, so that DravelListHeard can tell "watched, nothing heard yet"
    // (true, 0) from "not watched" (false). A second watch of the same pair finds the old entry
    // and leaves its count as it is.
    watcher->expect(sender, event);
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelListHeard(lumo::HostEffectGUI* editor, const char* sender,
                                                                     const char* event, DravelListHeard* heard)
{
    ListProbeWatcher* watcher = listProbeWatcher(editor, false);
    if (watcher == nullptr || sender == nullptr || event == nullptr || heard == nullptr)
        return false;
    // The pointer leads into the watcher's vector, which may move when a new pair is added; the
    // fields are therefore copied out at once and the pointer is not kept.
    const ListProbeWatcher::Heard* entry = watcher->heard(sender, event);
    if (entry == nullptr)
        return false;
    heard->count = entry->count;
    heard->loop = entry->loop;
    // Before the first call no thread is on record, so the answer is 0 without comparing ids.
    heard->onCallingThread = entry->count > 0 && entry->thread == std::this_thread::get_id() ? 1 : 0;
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelListItems(lumo::HostEffectGUI* editor, const char* path,
                                                                     int listId, char* text, int size)
{
    CObject* root = bundleprobe::editorRoot(editor);
    CObject* object = root != nullptr && path != nullptr ? root->findObject(CString(path)) : nullptr;
    if (object == nullptr || text == nullptr || size <= 0)
        return false;
    CStructArray<CString, 32> items;
    // The two kinds of list give their items through different calls; both fill the same array, so
    // the text below is built one way. Any other type is refused before text is touched.
    if (auto* list = dynamic_cast<CDynList*>(object))
        list->getListItems(listId, items, true);
    else if (auto* values = dynamic_cast<CValueList*>(object))
        items = values->getValues(false);
    else
        return false;
    std::string out;
    char line[512];
    for (int i = 0; i < items.getCount(); ++i) {
        bundleprobe::copyText(line, sizeof line, items[i]);
        out += line;
        out += "\n";
    }
    // Items "a" and "b" give "a\nb\n", which needs size 5 with the terminator. A longer text is
    // cut at size - 1 bytes and still terminated, and an object with no items gives an empty
    // string and true.
    std::snprintf(text, static_cast<size_t>(size), "%s", out.c_str());
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelListStore(const char* key, const char* tag,
                                                                     const unsigned char* bytes, int size)
{
    // Bytes may be null only together with size 0, which stores an empty block. The tag must have
    // exactly four characters, since the next line reads tag[0] to tag[3] and adds the terminator
    // itself.
    if (key == nullptr || tag == nullptr || std::strlen(tag) != 4 || size < 0 || (bytes == nullptr && size > 0))
        return false;
    const char tagText[5] = {tag[0], tag[1], tag[2], tag[3], 0};
    CAppData::CByteBuffer block;
    block.allocinit(size);
    // memcpy must not get a null pointer even for length 0, so the empty block skips it.
    if (size > 0)
        std::memcpy(block.getPtr(), bytes, static_cast<size_t>(size));
    const CString name(key);
    const int blockTag = makeTag(tagText);
    // The lambda holds name, block and blockTag by reference, so the join has to come before they
    // go out of scope. It also means that setData has returned when the caller goes on.
    std::thread writer([&] { AppDataLocal.setData(name, block, nullptr, blockTag); });
    writer.join();
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelListCreate(lumo::HostEffectGUI* editor, const char* path,
                                                                      const char* tag, const char* name,
                                                                      const char* attrs)
{
    CObject* root = bundleprobe::editorRoot(editor);
    CObject* parent = root != nullptr && path != nullptr ? root->findObject(CString(path)) : nullptr;
    if (parent == nullptr || tag == nullptr || name == nullptr || attrs == nullptr)
        return false;
    CObject::CAttributeMap map;
    std::string rest(attrs);
    // Each pass cuts one pair off the front: "a=1;b=;c" sets a to "1" and b to an empty text, and
    // skips c, which has no "=". Only the first "=" splits, so a value may contain more of them
    // but never a ";". A name given twice keeps its last value.
    while (!rest.empty()) {
        const size_t end = rest.find(';');
        const std::string pair = rest.substr(0, end);
        rest = end == std::string::npos ? std::string() : rest.substr(end + 1);
        const size_t equals = pair.find('=');
        if (equals != std::string::npos)
            map[CString(pair.substr(0, equals).c_str())] = CString(pair.substr(equals + 1).c_str());
    }
    CObject* child = nullptr;
    // The order matters: the child gets its attributes before init, and initAttrs and initChilds
    // follow on the initialised object. Each step runs only while error is 0, so child is not used
    // after a failed addChild, and the first error is the one logged.
    long error = parent->addChild(child, CString(tag), CString(name), false);
    if (error == 0)
        error = child->setAttributes(map, false);
    if (error == 0)
        error = child->init();
    if (error == 0)
        error = child->initAttrs();
    if (error == 0)
        error = child->initChilds();
    if (error != 0) {
        echoErrorChain(error);
        return false;
    }
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelListLayout(lumo::HostEffectGUI* editor, const char* path,
                                                                      int* paragraphs, int* laidOut, int* lines)
{
    CObject* root = bundleprobe::editorRoot(editor);
    // A null root or path turns into a null object inside the cast, so the test below covers
    // these, a missing object and one that is no text view.
    auto* view = dynamic_cast<CTextView*>(root != nullptr && path != nullptr ? root->findObject(CString(path)) : nullptr);
    if (view == nullptr || view->getEditor() == nullptr || paragraphs == nullptr || laidOut == nullptr || lines == nullptr)
        return false;
    // Only reads counters and asks for no layout itself, so a test can compare how much was laid
    // out before and after a step of its own.
    const CTextEditor& text = *view->getEditor();
    *paragraphs = text.getParagraphCount();
    *laidOut = text.getLaidOutParagraphCount();
    *lines = text.lineMap.getCount();
    return true;
}

extern "C" __attribute__((visibility("default"))) bool DravelListFactoryNames(lumo::HostEffectGUI* editor, const char* path,
                                                                            int count, const char* format)
{
    CObject* root = bundleprobe::editorRoot(editor);
    auto* manager = dynamic_cast<CPresetManager*>(root != nullptr && path != nullptr ? root->findObject(CString(path)) : nullptr);
    if (manager == nullptr || format == nullptr || count < 0)
        return false;
    const CString id = manager->getRegistryId();
    CPresetManager::Strings names;
    // Sized before the loop so that names[i] exists when it is assigned; count 0 hands the manager
    // an empty list.
    names.setItemCount(count);
    char name[256];
    for (int i = 0; i < count; ++i) {
        // The format must take exactly one int. With "Bank %d" and count 2 the names are the id
        // followed by ":Bank 1" and ":Bank 2"; the part after the colon is cut at 255 characters.
        std::snprintf(name, sizeof name, format, i + 1);
        names[i] = id + ":" + name;
    }
    // Through the listener's interface, as the client calls it.
    static_cast<CParamInterfaceRegistryListener*>(manager)->onRegistryChange(true, id, names, -1);
    return true;
}
