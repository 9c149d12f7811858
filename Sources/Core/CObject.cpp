/*
 * Carries a tree of tagged objects from creation, by tag or from compiled bytes, to release. A
 * stored attribute takes one path: braces in text are expanded, the value enters the attribute
 * map, its handler runs or is queued, and following objects receive the value. updateState works
 * off that queue, and initAttrs calls it before building a template's children. A template's bytes
 * are read twice per object made from it, for attributes in init and for children in initAttrs.
 * The creator map, default handlers and shared root serve all trees, while link depth is counted
 * per thread.
 */
#include "CObject.h"
#include "StaticInitOrder.h"

#include "CConsole.h"
#include "CNotifyServer.h"
#include "CObjectTemplateData.h"

#include <climits>
#include <cstring>

namespace lumo {

// Built in this order, so at unload the creator map and the handler table go before the shared
// tree is released.
LUMO_STATIC_ORDER(LUMO_ORDER_OBJECTS) CObjectKeeper<CObject*> CObject::SharedObject;
LUMO_STATIC_ORDER(LUMO_ORDER_OBJECTS) CObjectHandlers CObject::DefHandlers;
LUMO_STATIC_ORDER(LUMO_ORDER_OBJECTS) CMap<CString, CObject::CObjectCreator> CObject::Creators;

namespace {

// The key is built on first use, so it does not depend on the construction order of the statics
// above.
const CString& fullNameKey()
{
    static const CString key("full-name");
    return key;
}

// Reads two bytes, low byte first, and moves the cursor past them: 0x34 0x12 gives 0x1234. The
// caller must know that both bytes are there.
int readU16(const unsigned char*& cursor)
{
    const int v = cursor[0] | (cursor[1] << 8);
    cursor += 2;
    return v;
}

// The bytes are joined as unsigned values because shifting a high top byte into the sign bit of an
// int would be wrong; four 0xFF bytes come out as -1.
int32_t readI32(const unsigned char*& cursor)
{
    const uint32_t v = uint32_t(cursor[0]) | (uint32_t(cursor[1]) << 8) | (uint32_t(cursor[2]) << 16) |
                       (uint32_t(cursor[3]) << 24);
    cursor += 4;
    return static_cast<int32_t>(v);
}

// Depth of attribute-link propagation on this thread.
thread_local int SchemeDepth = 0;

} // namespace

const CString& CObject::sourceFile()
{
    static const CString file("Sources/Core/CObject");
    return file;
}

// Adds this object's name and the given line to an error passed up from a deeper call, so the
// chain shows the route the failure took.
long CObject::wrapError(long error, int line) const
{
    return createErrorCode(error, sourceFile(), line, getFullName(), CString::EmptyString);
}

// ---- Construction and destruction ----

CObject::CObject() = default;

// removeChild leaves the parent pointer set, so a released child still counts as a non-root here
// and does not delete the server it shares with the tree.
CObject::~CObject()
{
    // A root owns its tree's notify server.
    if (parent == nullptr)
        delete notifyServer;
}

CObject* CObject::create()
{
    return new CObject;
}

void CObject::registerHandlers(CObjectHandlers& handlers)
{
    handlers.regEvent("release-child-bridged", &CObject::_onReleaseChildBridged);
}

// Keeps pointers into the given tables, which must therefore outlive the object. The queue is
// dropped without clearing the marks of its entries, and a marked entry is not queued again, so
// call this before attributes are set.
void CObject::setHandlers(const CObjectHandlers* handlers)
{
    attrHandlers = &handlers->attrHandlers;
    eventHandlers = &handlers->eventHandlers;
    pendingAttrs = nullptr;
}

// The null parent set here is what makes the destructor delete the server, so the root takes
// ownership of it.
void CObject::initRoot(CNotifyServer* server)
{
    root = this;
    parent = nullptr;
    templateObject = nullptr;
    createAttrs = nullptr;
    setHandlers(&DefHandlers);
    setNotifyServer(server);
}

void CObject::setNotifyServer(CNotifyServer* server)
{
    notifyServer = server;
    notifyId = server != nullptr ? server->takeSerial() : -1;
}

// ---- Initialisation ----

long CObject::init()
{
    // First pass over the template body: attributes are read and children skipped. The cursor is a
    // local copy, so the same template can serve many objects.
    if (templateObject != nullptr && templateObject->templateData.get() != nullptr) {
        const CTemplateData* templ = templateObject->templateData.get();
        const unsigned char* cursor = templ->bodyData;
        const long error = loadXMLDataInner(cursor, templ->strings.get(), templ->isInPlace, false, true, false, true);
        if (error != 0)
            return wrapError(error, __LINE__);
    }
    // Applied after the template, so where both set a name the creation value remains. The
    // handlers stay queued until initAttrs.
    if (createAttrs != nullptr) {
        const long error = setAttributes(*createAttrs, false);
        if (error != 0)
            return wrapError(error, __LINE__);
    }
    initState = 1;
    return 0;
}

long CObject::initAttrs()
{
    // Handlers run before the children below are built, so children meet a parent whose attributes
    // have already taken effect.
    long error = updateState();
    if (error != 0)
        return wrapError(error, __LINE__);
    initState = 2;
    if (templateObject != nullptr && templateObject->templateData.get() != nullptr) {
        const CTemplateData* templ = templateObject->templateData.get();
        const unsigned char* cursor = templ->bodyData;
        // Second pass over the same body: the attributes were applied by init and are stepped
        // over, and the children are built, each with its full initialisation.
        error = loadXMLDataInner(cursor, templ->strings.get(), templ->isInPlace, false, true, true, false);
        if (error != 0)
            return wrapError(error, __LINE__);
    }
    return 0;
}

long CObject::initChilds()
{
    initState = 3;
    // Once this is set, addChild returns an error, while the attribute setters and updateState
    // return 0 without doing anything. It must therefore come after the object's children are
    // built.
    readOnly = SharedObject.get() == nullptr;
    return 0;
}

long CObject::updateState()
{
    if (readOnly)
        return 0;
    // The queue is detached before the walk, so attributes that handlers defer meanwhile form a
    // new list, which waits for the next call. An entry still ahead in this walk keeps its mark,
    // so setting it again changes its value without queuing it twice.
    CAttribute* attr = pendingAttrs;
    pendingAttrs = nullptr;
    while (attr != nullptr) {
        // A handler may queue this attribute again, which rewrites its link.
        CAttribute* next = attr->nextPending;
        attr->nextPending = nullptr;
        attr->setPending(false);
        if (attr->hasCachedHandler()) {
            const long error = attr->handler(this, *attr);
            if (error != 0) {
                // The rest of the walk is dropped; unmarked, a later change queues them again.
                while (next != nullptr) {
                    CAttribute* after = next->nextPending;
                    next->nextPending = nullptr;
                    next->setPending(false);
                    next = after;
                }
                return wrapError(error, __LINE__);
            }
        }
        attr = next;
    }
    return 0;
}

long CObject::performAddChild(CObject*)
{
    return 0;
}

// ---- The tree ----

void CObject::splitChildName(const CString& name, CString& base, int& index)
{
    // "knob#3" splits into base "knob" and index 3, while "knob" has index 0.
    const int hash = name.findChar('#', 0);
    if (hash < 0) {
        base = name;
        index = 0;
        return;
    }
    base = name.substr(0, hash);
    bool ok = false;
    index = name.substr(hash + 1, -1).stoi(&ok);
    if (!ok)
        index = 0;
}

// The nearest object holding an entry of that name decides, so a template close by hides one of
// the same name farther up. The shared root is asked last.
CObject* CObject::findTemplate(const CString& name) const
{
    for (const CObject* object = this; object != nullptr; object = object->parent) {
        const cptr<CObject*>* found = valueOf(object->templateHolders, name);
        if (found != nullptr) {
            if (found->get() != nullptr && found->get()->templateData.get() != nullptr)
                return found->get();
            // An entry without template data ends the climb: ancestors farther up are passed over
            // and the shared root is tried next.
            break;
        }
    }
    const CObject* shared = SharedObject.get();
    if (shared != nullptr) {
        const cptr<CObject*>* found = valueOf(shared->templateHolders, name);
        if (found != nullptr && found->get() != nullptr && found->get()->templateData.get() != nullptr)
            return found->get();
    }
    return nullptr;
}

void CObject::logUnknownTag(const CString& name, const CString& tagText) const
{
    CConsole::log(getFullName(), "Creating CObject '%s' (tag '%s')", name.convertToASCII().getASCIIPtr(),
                  tagText.convertToASCII().getASCIIPtr());
}

// A template's base tag, not its own name, selects the creator: for template "fader" with base tag
// "slider" the creator of "slider" is used. The base tag is looked up among creators alone, so it
// cannot name another template. A tag without a creator still yields a plain object, so the result
// is not null.
CObject* CObject::makeChildObject(const CString& tagText, const CString& name, bool useTemplates, CObject*& templ)
{
    templ = useTemplates ? findTemplate(tagText) : nullptr;
    const CString& creatorTag = templ != nullptr ? templ->templateData->baseTag : tagText;
    const CObjectCreator* creator = valueOf(Creators, creatorTag);
    CObject* object = creator != nullptr && creator->create != nullptr ? creator->create() : nullptr;
    if (object != nullptr) {
        object->setHandlers(creator->handlers != nullptr ? creator->handlers : &DefHandlers);
        return object;
    }
    object = new CObject;
    object->setHandlers(&DefHandlers);
    // Template records and text holders are always plain objects.
    if (creatorTag != "template" && creatorTag != "content")
        logUnknownTag(name, creatorTag);
    return object;
}

bool CObject::isValidChildName(const CString& name)
{
    // Path lookup reads what follows '#' as an index, or as a relative selector ("#", "#+k",
    // "#-k"): a suffix that is not read back as this child's own index would give an object
    // that its own full name cannot find.
    const int hash = name.findChar('#', 0);
    if (hash < 0)
        return true;
    const CString suffix = name.substr(hash + 1, -1);
    if (suffix.isEmpty() || suffix[0] == '+' || suffix[0] == '-')
        return false;
    bool ok = false;
    const int index = suffix.stoi(&ok);
    return ok && index >= 0;
}

// Both checks come before the object is made, so a refusal leaves nothing to release. If
// performAddChild fails, the child is already linked, is handed out through child and remains in
// this object's lists.
long CObject::addChild(CObject*& child, const CString& tagText, const CString& name, bool useTemplates)
{
    if (readOnly)
        return createErrorCode(0, sourceFile(), __LINE__, getFullName(),
                               "@lumostr_CObject_addChild_ReadOnly Error adding child to read-only object.");
    if (!isValidChildName(name))
        return createErrorCode(0, sourceFile(), __LINE__, getFullName(),
                               "@lumostr_CObject_addChild_InvalidName Invalid child name '%1': only an index may "
                               "follow '#'.",
                               name);
    CObject* templ = nullptr;
    CObject* object = makeChildObject(tagText, name, useTemplates, templ);

    // Parent, server and root are set before any initialisation, since lookups by name, templates
    // and references climb through them.
    object->parent = this;
    object->setNotifyServer(notifyServer);
    object->root = root;
    // An object made from a template reports the base tag; the template itself stays reachable
    // through templateObject.
    object->tag = templ != nullptr ? templ->templateData->baseTag : tagText;
    // The test reads this object's tag, not the child's: the children of a "core:shortcut" object
    // are the ones marked.
    object->isShortcut = tag == "core:shortcut";
    object->templateObject = templ;
    object->createAttrs = nullptr;
    child = object;

    CString base;
    int index;
    splitChildName(name, base, index);
    CIndexMap& indices = namedChilds[base];
    if (valueOf(indices, index) != nullptr) {
        // A free index is kept as asked, and a taken one becomes the greatest plus one: with 0 and
        // 4 in use, adding "knob" gives "knob#5", not "knob#1". Gaps are searched from 0 upwards
        // just when the greatest index is INT_MAX.
        const int greatest = indices.back().key();
        if (greatest < INT_MAX)
            index = greatest + 1;
        else
            for (index = 0; valueOf(indices, index) != nullptr; ++index) {
            }
    }
    indices[index] = object;

    // A root's name is empty, so its children get no leading dot. Index 0 is left out: under
    // "main", "knob" becomes "main.knob" at index 0 and "main.knob#5" at index 5.
    CString fullName = getFullName();
    if (!fullName.isEmpty())
        fullName += '.';
    fullName += base;
    if (index != 0) {
        fullName += '#';
        fullName += CString::itos(index);
    }
    // Written straight into the map, so no brace expansion, handler or follower is involved in
    // naming.
    object->attributes[fullNameKey()].assignOptimal(fullName);

    childs.add(cptr<CObject*>(object));
    // The hook runs last and so sees a child that is named and present in both child lists.
    const long error = performAddChild(object);
    if (error != 0)
        return createErrorCode(error, sourceFile(), __LINE__, getFullName(), CString::EmptyString);
    return 0;
}

// Takes the child out of the child list, the name index and, for a template, the holders. Its
// parent pointer is left as it is.
void CObject::removeChild(CObject* child)
{
    if (child == nullptr)
        return;
    const int i = childs.find(cptr<CObject*>(child));
    if (i >= 0)
        childs.erase(i);
    removeNamedChild(child);
    if (child->templateData.get() != nullptr) {
        const CString name = child->getName();
        const cptr<CObject*>* held = valueOf(templateHolders, name);
        // The entry is erased just when it holds this very child, since another object may be
        // registered under the same name.
        if (held != nullptr && held->get() == child)
            templateHolders.erase(name);
    }
}

void CObject::removeNamedChild(CObject* child)
{
    if (child == nullptr)
        return;
    CString base;
    int index;
    splitChildName(child->getName(), base, index);
    CIndexMap* indices = valueOf(namedChilds, base);
    if (indices != nullptr) {
        const cptr<CObject*>* held = valueOf(*indices, index);
        // The name may lead to a different object's entry, so identity is checked before erasing.
        if (held != nullptr && held->get() == child) {
            indices->erase(index);
            if (indices->isEmpty())
                namedChilds.erase(base);
            return;
        }
    }
    // A base name holding a "." hides its entry from the full name: look for the object itself.
    if (child->parent != this)
        return;
    // Example: a child added to "main" as "a.b" has the full name "main.a.b", so getName gives "b"
    // while its entry sits under "a.b". The search by name misses it and this scan finds it.
    for (auto byName = namedChilds.begin(); byName != namedChilds.end(); ++byName)
        for (auto byIndex = byName.value().begin(); byIndex != byName.value().end(); ++byIndex)
            if (byIndex.value().get() == child) {
                // The key is copied because erasing the entry destroys the original. Both
                // iterators are unusable after the erasures, hence the immediate return.
                const CString key = byName.key();
                byName.value().erase(byIndex);
                if (byName.value().isEmpty())
                    namedChilds.erase(key);
                return;
            }
}

// Links and listenings go first, then the children, then the entry in the parent, and last the
// object itself. It must have been made with new, and callers must not touch it afterwards.
void CObject::release()
{
    releaseListeners();
    // Each child's release removes it from childs, so the walk runs over a copy, from the last
    // added to the first.
    const CChildArray copy(childs);
    for (int i = copy.getCount() - 1; i >= 0; --i)
        copy[i]->release();
    performRelease();
    delete this;
}

void CObject::performRelease()
{
    if (parent != nullptr)
        parent->removeChild(this);
}

void CObject::unlistenAll()
{
    // The sender entries stay, emptied; the server must forget us before we can go.
    for (auto sender = listens.begin(); sender != listens.end(); ++sender) {
        if (notifyServer != nullptr)
            for (auto event = sender.value().begin(); event != sender.value().end(); ++event)
                notifyServer->unregisterListener(this, sender.key(), event.key());
        sender.value().clear();
    }
}

void CObject::releaseListeners()
{
    unlistenAll();
    // A link is recorded at both ends. Erasing the far end keeps sources from calling a deleted
    // follower and followers from reaching a deleted source.
    for (auto source = schemeSources.begin(); source != schemeSources.end(); ++source)
        source.key()->schemedObjects.erase(cptr<CObject*>(this));
    for (auto user = schemedObjects.begin(); user != schemedObjects.end(); ++user)
        user.key()->schemeSources.erase(cptr<CObject*>(this));
    // Both ends are gone now; a second call must not reach objects released meanwhile.
    schemeSources.clear();
    schemedObjects.clear();
}

long CObject::onReleaseChildBridged(CAttributeMap& params)
{
    CAttribute* sender = valueOf(params, CString("sender"));
    if (sender == nullptr)
        return 0;
    // The child may have gone before the request is handled; finding nothing counts as success.
    CObject* child = findObjectInternal(sender->getString());
    if (child != nullptr)
        child->release();
    return 0;
}

// The handler table takes this static function, which passes the call to the virtual method so
// that overrides are reached.
long CObject::_onReleaseChildBridged(CObject* object, CAttributeMap& params)
{
    const long error = object->onReleaseChildBridged(params);
    if (error != 0)
        return object->wrapError(error, __LINE__);
    return 0;
}

// ---- Names and queries ----

const CString& CObject::getFullName() const
{
    // The result refers to the stored attribute, so copy it if it must outlast this object.
    CAttribute* attr = valueOf(attributes, fullNameKey());
    return attr != nullptr ? attr->getString() : CString::EmptyString;
}

// "main.panel.knob#2" gives "knob#2"; a name without a dot is returned whole.
CString CObject::getName() const
{
    const CString& full = getFullName();
    const int dot = full.rfindChar('.');
    return dot < 0 ? full : full.substr(dot + 1, -1);
}

// Compares names, not parent pointers. The dot test keeps siblings apart: "main.knob" lies below
// "main", but "main2.knob" does not, because its character at position 4 is "2". An empty name
// stands for a root, so the answer is then true, even for the root itself.
bool CObject::descendsFrom(const CString& fullName) const
{
    if (fullName.isEmpty())
        return true;
    const CString& own = getFullName();
    const int n = fullName.getLength();
    if (own.getLength() <= n || own[n] != '.')
        return false;
    for (int i = 0; i < n; ++i)
        if (own[i] != fullName[i])
            return false;
    return true;
}

bool CObject::descendsFromOrEqual(const CString& fullName) const
{
    return fullName.isEmpty() || getFullName() == fullName || descendsFrom(fullName);
}

bool CObject::descendsFrom(const CObject* other) const
{
    return other != nullptr && descendsFrom(other->getFullName());
}

bool CObject::descendsFromOrEqual(const CObject* other) const
{
    return other != nullptr && (other == this || descendsFromOrEqual(other->getFullName()));
}

// ---- Attributes ----

long CObject::callAttributeHandler(const CString& name, CAttribute& attr, bool now)
{
    // A handler that is found is cached in the attribute, sparing later lookups. An attribute
    // without one is stored but not queued.
    if (!attr.hasCachedHandler()) {
        const CAttribute::AttrHandler* found = attrHandlers != nullptr ? valueOf(*attrHandlers, name) : nullptr;
        if (found == nullptr || *found == nullptr)
            return 0;
        attr.cacheHandler(*found);
    }
    // An immediate run does not take the attribute off the queue; if it was already deferred, its
    // handler runs again in updateState.
    if (now) {
        const long error = attr.handler(this, attr);
        if (error != 0)
            return wrapError(error, __LINE__);
        return 0;
    }
    // The mark keeps an entry from entering the list twice, which would break the chain. Two
    // deferred changes thus give one handler call, with the latest value. The list points into the
    // attribute map, so a queued entry must stay in place.
    if (!attr.isPending()) {
        attr.setPending(true);
        attr.nextPending = pendingAttrs;
        pendingAttrs = &attr;
    }
    return 0;
}

long CObject::updateSchemedObjects(const CString& name, CAttribute& attr)
{
    if (schemedObjects.isEmpty())
        return 0;
    // Two objects following each other would pass a change back and forth without end. Each hop
    // nests one call deeper on this thread, and at depth 64 the change is refused with an error.
    if (SchemeDepth >= MaxSchemeDepth) {
        CConsole::log(getFullName(), "Attribute links of '%s' run too deep (a cycle of links?).",
                      name.convertToASCII().getASCIIPtr());
        return createErrorCode(0, sourceFile(), __LINE__, getFullName(),
                               "@lumostr_CObject_updateSchemedObjects_LinkCycle Attribute links of '%1' run "
                               "too deep (a cycle of links?).",
                               name);
    }
    // Followers may come and go while they are told; each is checked again before its turn.
    CInitArray<cptr<CObject*>, 32> followers;
    for (auto user = schemedObjects.begin(); user != schemedObjects.end(); ++user)
        followers.add(user.key());
    ++SchemeDepth;
    long error = 0;
    for (int i = 0; i < followers.getCount() && error == 0; ++i) {
        // A follower released during the walk has erased itself from schemedObjects, so this
        // lookup fails and its old pointer is not used.
        const CMap<CString, CString>* names = valueOf(schemedObjects, followers[i]);
        if (names == nullptr)
            continue;
        // An empty map means that the follower takes all attributes under their own names.
        // Otherwise just the listed ones are passed on, under the name they map to.
        if (names->isEmpty()) {
            error = followers[i]->onSchemeAttributeChange(this, name, attr);
            if (error != 0)
                error = wrapError(error, __LINE__);
        } else if (const CString* mapped = valueOf(*names, name)) {
            // Copied because the follower's handler may change the links and destroy the map
            // entry.
            const CString followerName(*mapped);
            error = followers[i]->onSchemeAttributeChange(this, followerName, attr);
            if (error != 0)
                error = wrapError(error, __LINE__);
        }
    }
    // The loop ends through its error test instead of returning, so that the depth is restored on
    // failure too.
    --SchemeDepth;
    return error;
}

long CObject::onSchemeAttributeChange(CObject*, const CString& name, const CAttribute& value)
{
    const long error = setAttribute(name, value, true);
    if (error != 0)
        return wrapError(error, __LINE__);
    return 0;
}

long CObject::setAttribute(const CString& name, const CAttribute& value, bool now)
{
    if (readOnly || name.isEmpty())
        return 0;
    CString text;
    bool expanded = false;
    // Expansion is tried on string values that contain a brace; other values are stored as they
    // come.
    const CString* own = value.getType() == CAttribute::String ? value.getOwnedString() : nullptr;
    if (own != nullptr && own->findChar('{') >= 0) {
        text = *own;
        if (const long error = expandAttributeText(name, text, expanded))
            return wrapError(error, __LINE__);
    }
    // The entry is fetched after expansion, so a failed expansion neither creates an attribute nor
    // changes the old value.
    CAttribute& attr = attributes[name];
    if (expanded)
        attr.assignOptimal(text);
    else
        attr.assignValues(value);
    return attributeStored(name, attr, now);
}

long CObject::setAttribute(const CString& name, const CString& text, bool now)
{
    if (readOnly || name.isEmpty())
        return 0;
    CString expandedText;
    // Points at the caller's text unless a reference was replaced, so text without braces needs no
    // extra copy.
    const CString* value = &text;
    if (text.findChar('{', 0) >= 0) {
        expandedText = text;
        bool expanded = false;
        if (const long error = expandAttributeText(name, expandedText, expanded))
            return wrapError(error, __LINE__);
        if (expanded)
            value = &expandedText;
    }
    CAttribute& attr = attributes[name];
    attr.assignOptimal(*value);
    return attributeStored(name, attr, now);
}

long CObject::setAttribute(const CString& name, void* value, bool now)
{
    if (readOnly || name.isEmpty())
        return 0;
    CAttribute& attr = attributes[name];
    attr.assignPointer(value);
    return attributeStored(name, attr, now);
}

// If the handler fails, the new value stays stored but the followers are not told. With a deferred
// handler the followers receive the value before this object's own handler has run.
long CObject::attributeStored(const CString& name, CAttribute& attr, bool now)
{
    long error = callAttributeHandler(name, attr, now);
    if (error != 0)
        return wrapError(error, __LINE__);
    error = updateSchemedObjects(name, attr);
    if (error != 0)
        return wrapError(error, __LINE__);
    return 0;
}

// A number holds no brace references, so this goes to the plain setter, which skips expansion.
long CObject::setAttribute(const CString& name, int value, bool now)
{
    const long error = setAttributePlain(name, value, now);
    if (error != 0)
        return wrapError(error, __LINE__);
    return 0;
}

long CObject::setAttribute(const CString& name, double value, bool now)
{
    const long error = setAttributePlain(name, value, now);
    if (error != 0)
        return wrapError(error, __LINE__);
    return 0;
}

// Stops at the first failure and leaves earlier entries set. Since the queue runs newest first,
// entries a, b and c have their handlers run as c, b, a, followed by any that were deferred before
// this call.
long CObject::setAttributes(const CAttributeMap& attrs, bool now)
{
    if (readOnly)
        return 0;
    for (auto entry = attrs.begin(); entry != attrs.end(); ++entry) {
        const long error = setAttribute(entry.key(), entry.value(), false);
        if (error != 0)
            return wrapError(error, __LINE__);
    }
    if (now) {
        const long error = updateState();
        if (error != 0)
            return wrapError(error, __LINE__);
    }
    return 0;
}

const CString& CObject::getStringAttribute(const CString& name) const
{
    CAttribute* attr = valueOf(attributes, name);
    return attr != nullptr ? attr->getString() : CString::EmptyString;
}

bool CObject::getBoolAttribute(const CString& name) const
{
    CAttribute* attr = valueOf(attributes, name);
    return attr != nullptr ? attr->getBool(false) : false;
}

int CObject::getIntAttribute(const CString& name) const
{
    CAttribute* attr = valueOf(attributes, name);
    return attr != nullptr ? attr->getInt(0) : 0;
}

double CObject::getDoubleAttribute(const CString& name) const
{
    CAttribute* attr = valueOf(attributes, name);
    return attr != nullptr ? attr->getDouble(0.0) : 0.0;
}

// ---- Brace references ----

const CString& CObject::getSubstAttr(const CString& expr, const CString& attrName, const CString& def, bool ownOnly)
{
    // An empty expression asks for the attribute's own name, so it can pick up a value of that
    // name from an ancestor.
    const CString& key = expr.isEmpty() ? attrName : expr;
    const CObject* object = this;
    CString name;
    if (!key.isEmpty() && key[0] == '/') {
        // "/panel color" has its blank at 6: the path is the 5 characters "panel" and the name is
        // "color". "/panel" alone reads attrName from that object.
        const int blank = key.findChar(' ', 1);
        object = findObjectInternal(key.substr(1, blank < 0 ? -1 : blank - 1));
        if (object == nullptr)
            return def;
        name = blank < 0 ? attrName : key.substr(blank + 1, -1);
    } else
        name = key;
    // The climb starts at the object found, so after a path it is that object's ancestors that are
    // searched, not this one's.
    for (; object != nullptr; object = object->parent) {
        CAttribute* attr = valueOf(object->attributes, name);
        if (attr != nullptr)
            return attr->getString();
        if (ownOnly)
            break;
    }
    return def;
}

// ---- Compiled descriptions ----

long CObject::loadXMLDataInner(const unsigned char*& cursor, CStringMap* pool, bool inPlace, bool runInit,
                               bool skipHeader, bool skipAttrs, bool skipChildren)
{
    if (skipHeader)
        cursor += 4;
    const unsigned char kind = *cursor++;
    long error;

    // A non-zero kind marks a template record: its body is kept for later and nothing in it is
    // built now. The run and skip flags for attributes and children play no part here, and init is
    // not called.
    if (kind != 0) {
        CTemplateData* templ = new CTemplateData;
        templateData = templ;
        templ->strings = pool;
        pool->assignString(templ->baseTag, cursor);
        const int32_t length = readI32(cursor);
        // In place, the template points into the loaded data, which must then outlive it;
        // otherwise the body is copied.
        if (inPlace) {
            templ->isInPlace = true;
            templ->bodyData = cursor;
        } else {
            templ->body.allocinit(length);
            if (length > 0)
                std::memcpy(templ->body.getPtr(), cursor, static_cast<size_t>(length));
            templ->bodyData = templ->body.getPtr();
        }
        // Steps over the body in both cases, so the caller's next read starts at the following
        // record.
        cursor += length;
        if ((error = initAttrs()) != 0)
            return wrapError(error, __LINE__);
        if ((error = initChilds()) != 0)
            return wrapError(error, __LINE__);
        initState = 4;
        return 0;
    }

    const int attrCount = readU16(cursor);
    // Each attribute takes four bytes, a name and a value reference, so three attributes move the
    // cursor by 12.
    if (skipAttrs)
        cursor += 4 * attrCount;
    else {
        CString name;
        CString value;
        for (int i = 0; i < attrCount; ++i) {
            pool->assignString(name, cursor);
            pool->assignString(value, cursor);
            // An empty or "false" value only replaces a value the object already has.
            if ((value.isEmpty() || value == "false") && valueOf(attributes, name) == nullptr)
                continue;
            if ((error = setAttribute(name, value, false)) != 0)
                return wrapError(error, __LINE__);
        }
    }
    // Runs between attributes and children, so the object's template and handlers have been
    // applied before the children listed here are added.
    if (runInit) {
        if ((error = init()) != 0)
            return wrapError(error, __LINE__);
        if ((error = initAttrs()) != 0)
            return wrapError(error, __LINE__);
    }
    // When children are skipped, the cursor stops before their count and not at the end of the
    // record; init can do this because it discards its cursor.
    if (!skipChildren) {
        const int childCount = readU16(cursor);
        CString childTag;
        CString childName;
        for (int i = 0; i < childCount; ++i) {
            pool->assignString(childTag, cursor);
            pool->assignString(childName, cursor);
            CObject* child = nullptr;
            // Run-time templates are not consulted here, so a tag in a description resolves
            // through the creator map alone.
            if ((error = addChild(child, childTag, childName, false)) != 0)
                return wrapError(error, __LINE__);
            if ((error = child->loadXMLDataInner(cursor, pool, inPlace, true, false, false, false)) != 0) {
                child->release();
                return wrapError(error, __LINE__);
            }
            // Registered under the name addChild settled on, which may differ from the one read: a
            // second "fader" is held as "fader#1". From here findTemplate finds it for this object
            // and those below.
            if (child->templateData.get() != nullptr)
                templateHolders[child->getName()] = child;
        }
    }
    // This comes after the children because initChilds may make the object read-only, and addChild
    // would then refuse them.
    if (runInit) {
        if ((error = initChilds()) != 0)
            return wrapError(error, __LINE__);
        initState = 4;
    }
    return 0;
}

} // namespace lumo
