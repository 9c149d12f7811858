#pragma once
// The base of every object of the shared, audio and editor trees: a type tag, a name unique
// among its parent's children, a dotted full name, typed attributes with the handler tables of
// its class, and the children it owns.
//
// A tree is built top-down: a root gets its tables and notify server from initRoot; each child
// is made by addChild on its parent, receives its attributes (handlers deferred), then init,
// initAttrs, its own children and initChilds. A tree is torn down by release on any object of
// it, which also unlinks that object from its parent. No operation here locks: a tree is worked
// on by one thread at a time.
#include "CAttribute.h"
#include "CCheckedObject.h"
#include "CEventHandler.h"
#include "CInitArray.h"
#include "CMap.h"
#include "CObjectHandlers.h"
#include "CObjectKeeper.h"
#include "CPtrKeeper.h"
#include "CString.h"
#include "ErrorCodes.h"
#include "cptr.h"

#include <pthread.h>

#include <type_traits>

namespace lumo {

class CNotifyServer;
class CObjectEventBridge;

class CObject : public CCheckedObject {
public:
    using CAttributeMap = CMap<CString, CAttribute>;
    using CChildArray = CInitArray<cptr<CObject*>, 32>;
    using CIndexMap = CMap<int, cptr<CObject*>>;

    // The string pool of a compiled description and the record of one run-time template
    // (CObjectTemplateData.h).
    class CStringMap;
    class CTemplateData;

    // One row of the creator table: how a tag's objects are made and which handlers they get.
    struct CObjectCreator {
        CObject* (*create)() = nullptr;
        const CObjectHandlers* handlers = nullptr;
    };

    // Tag to creator; filled at start-up, read without a lock afterwards.
    static CMap<CString, CObjectCreator> Creators;
    // The handlers of every root and of objects whose tag has no creator.
    static CObjectHandlers DefHandlers;
    // The root of the shared tree, or null before the shared tree exists.
    static CObjectKeeper<CObject*> SharedObject;

    // The value stored under key in map, or null.
    template <class M, class K>
    static auto* valueOf(M& map, const K& key)
    {
        auto* node = map.findNode(key);
        return node != nullptr ? &node->value : nullptr;
    }

    // Positions in error chains name this file.
    static const CString& sourceFile();

    CObject();
    virtual ~CObject();

    // ---- Initialisation phases: each override calls its base's first ----

    // Applies the template body's attributes, then the creation attributes (handlers deferred).
    virtual long init();
    // Runs the deferred handlers, then builds the template body's children.
    virtual long initAttrs();
    // Ends initialisation; an object finished while no shared tree exists becomes read-only.
    virtual long initChilds();
    // Hook run by addChild after a child is linked in.
    virtual long performAddChild(CObject* child);
    // Unlinks a child from this object without releasing it.
    virtual void removeChild(CObject* child);
    // Stops listening and leaves every attribute link, at both ends.
    virtual void releaseListeners();
    // Asks the parent to unlink this object.
    virtual void performRelease();
    // A followed attribute of source changed: sets it here under name with its handler at once.
    virtual long onSchemeAttributeChange(CObject* source, const CString& name, const CAttribute& value);
    // Releases the child named by the parameter "sender".
    virtual long onReleaseChildBridged(CAttributeMap& params);

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onReleaseChildBridged(CObject* object, CAttributeMap& params);

    // ---- Construction ----

    void setHandlers(const CObjectHandlers* handlers);
    // Makes this object the root of a new tree served by server (may be null).
    void initRoot(CNotifyServer* server);
    // Joins server's tree: the object takes the server's next serial, or -1 without a server.
    void setNotifyServer(CNotifyServer* server);
    // Runs the deferred attribute handlers, most recently deferred first.
    long updateState();

    // ---- The tree ----

    // Creates a child by tag (a run-time template of that name first, with useTemplates), names
    // it uniquely and links it in; the child is not initialised.
    long addChild(CObject*& child, const CString& tag, const CString& name, bool useTemplates);
    // Creates, checks and fully initialises a child of class T. createAttrs must stay valid until
    // the child's init has run; attrs are stored at once with their handlers deferred.
    template <class T>
    long createChild(cptr<T*>& out, const CString& tag, const CString& name, bool checkTemplate,
                     const CAttributeMap* createAttrs, const CAttributeMap* attrs);
    template <class T>
    long createChild(T*& out, const CString& tag, const CString& name, bool checkTemplate,
                     const CAttributeMap* createAttrs, const CAttributeMap* attrs);
    // Removes the named-children entry of child, when that entry holds child.
    void removeNamedChild(CObject* child);
    // Releases this object and its subtree, unlinks it from its parent and deletes it.
    void release();
    // The run-time template of that name on this object, its ancestors or the shared root.
    CObject* findTemplate(const CString& name) const;
    bool isTemplateAvailable(const CString& name) const { return findTemplate(name) != nullptr; }

    // ---- Names and queries ----

    // The "full-name" attribute as text; empty for a root.
    const CString& getFullName() const;
    // The text after the last "." of the full name.
    CString getName() const;
    const CString& getTag() const { return tag; }
    const CChildArray& getChilds() const { return childs; }
    CObject* getParent() const { return parent; }
    CObject* getRoot() const { return root; }
    int getInitState() const { return initState; }
    bool isReadOnly() const { return readOnly; }
    bool isShortcutObject() const { return isShortcut; }
    CNotifyServer* getNotifyServer() const { return notifyServer; }
    int getNotifyId() const { return notifyId; }
    CObject* getTemplateObject() const { return templateObject; }
    CTemplateData* getTemplateData() const { return templateData.get(); }
    const CMap<CString, cptr<CObject*>>& getTemplateHolders() const { return templateHolders; }
    const CMap<CString, CIndexMap>& getNamedChilds() const { return namedChilds; }

    // Name tests: whether this object lies below (or is) the object of that full name.
    bool descendsFrom(const CObject* other) const;
    bool descendsFrom(const CString& fullName) const;
    bool descendsFromOrEqual(const CObject* other) const;
    bool descendsFromOrEqual(const CString& fullName) const;
    CObject* findObject(const CString& path) const { return findObjectInternal(path); }
    // Path resolution (CObjectPaths.cpp); null when the path is empty or a step finds nothing.
    CObject* findObjectInternal(const CString& path) const;

    // ---- Attributes ----

    // Each returns 0 and does nothing on a read-only object or with an empty name; otherwise it
    // stores the value, runs the handler (now, or deferred to updateState) and tells the
    // followers. Text values have their brace references expanded first.
    long setAttribute(const CString& name, const CAttribute& value, bool now);
    long setAttribute(const CString& name, const CString& text, bool now);
    long setAttribute(const CString& name, void* value, bool now);
    long setAttribute(const CString& name, int value, bool now);
    long setAttribute(const CString& name, double value, bool now);
    template <class T>
    long setAttributePlain(const CString& name, T value, bool now);
    // Sets every entry in key order with its handler deferred; with now the deferred handlers run.
    long setAttributes(const CAttributeMap& attrs, bool now);
    long callAttributeHandler(const CString& name, CAttribute& attr, bool now);
    long updateSchemedObjects(const CString& name, CAttribute& attr);

    // Reads of this object's own attributes (no ancestors); a conversion is kept in the entry.
    const CString& getStringAttribute(const CString& name) const;
    bool getBoolAttribute(const CString& name) const;
    int getIntAttribute(const CString& name) const;
    double getDoubleAttribute(const CString& name) const;
    // The attribute of that name, or null.
    CAttribute* findAttribute(const CString& name) const { return valueOf(attributes, name); }
    const CAttributeMap& getAttributes() const { return attributes; }

    // ---- Brace references ----

    // Expands the references of text, the value of attribute name; expanded tells whether one was
    // replaced. A value still holding references after MaxExpansionPasses is an error.
    long expandAttributeText(const CString& name, CString& text, bool& expanded);
    // The text of the referenced attribute on this object and, unless ownOnly, its ancestors.
    const CString& getSubstAttr(const CString& expr, const CString& attrName, const CString& def, bool ownOnly);
    // A live link to another object's attribute ("path attr"); returns its current text.
    const CString& attachScheme(const CString& attrName, const CString& linkText);

    // ---- Compiled descriptions ----

    // ---- Loading a description (CObjectXML.cpp, description loader) ----
    // Builds the description of that resource name (an embedded resource, else a file) under
    // this object, which its root record describes. Damaged data is refused before anything is
    // built. A failing child stops the load and is released with its subtree; what was built
    // before it stays.
    long loadXMLData(const CString& name, bool runInit);
    // ---- end of loading a description ----

    // Reads one node at the cursor onto this object (see CObjectTemplateData.h for the layout).
    long loadXMLDataInner(const unsigned char*& cursor, CStringMap* pool, bool inPlace, bool runInit,
                          bool skipHeader, bool skipAttrs, bool skipChildren);

    // Stops every listening of this object, keeping the sender entries.
    void unlistenAll();

    // ---- Events (CObjectEvents.cpp) ----

    // The id of the tree's notify server; 0 without one.
    int getNotifyServerId() const;
    // Listens to eventName of the object of full name senderName with this class's handler
    // handlerName; a second listening to the same event of the same sender changes nothing.
    void listenObject(const CString& senderName, const CString& eventName, const CString& handlerName);
    void unlistenObject(const CString& senderName, const CString& eventName);
    // Sends under this object's full name; force delivers through the bridges only.
    long sendEvent(const CString& eventName, bool force);
    long sendEvent(const CString& eventName, CAttributeMap& params, bool force);
    // Runs this object's own handler of that name at once, on the calling thread.
    long runEvent(const CString& eventName);
    long runEvent(const CString& eventName, CAttributeMap& params);
    // The nearest object, from this one up, that owns an event bridge, with its thread and bridge.
    CObject* locateEventBridge(pthread_t& thread, CObjectEventBridge*& bridge) const;
    // Runs this object's handler handlerName later on its bridge's thread; nothing without a bridge.
    void runEventBridged(const CString& senderName, const CString& handlerName, CAttributeMap& params);
    // Has the parent release this object on the parent's bridge thread.
    void releaseBridged();

    // ---- End of events ----

    // Greatest number of brace expansions in one value; a value needing more is refused.
    static constexpr int MaxExpansionPasses = 256;
    // Deepest chain of attribute links one change may run through before it is refused.
    static constexpr int MaxSchemeDepth = 64;

protected:
    long wrapError(long error, int line) const;

    const CObjectHandlers::AttrHandlerMap* attrHandlers = nullptr;
    mutable CAttributeMap attributes;
    CAttribute* pendingAttrs = nullptr;
    CChildArray childs;
    CObjectEventBridge* eventBridge = nullptr;
    const CObjectHandlers::EventHandlerMap* eventHandlers = nullptr;
    int32_t initState = 0;
    bool readOnly = false;
    bool isShortcut = false;
    CPtrKeeper<CTemplateData*> templateData;
    const CAttributeMap* createAttrs = nullptr;
    CObject* templateObject = nullptr;
    CMap<CString, CIndexMap> namedChilds;
    CMap<CString, CMap<CString, CEventHandler>> listens;
    CNotifyServer* notifyServer = nullptr;
    CObject* parent = nullptr;
    CObject* root = nullptr;
    int32_t notifyId = -1;
    CString tag;
    CMap<CString, cptr<CObject*>> templateHolders;
    pthread_t bridgeThread{};
    bool inheritBridge = true;
    CMap<cptr<CObject*>, CMap<CString, CString>> schemedObjects;
    CMap<cptr<CObject*>, int> schemeSources;

private:
    // The steps after a value is stored: its handler, then the objects that follow it.
    long attributeStored(const CString& name, CAttribute& attr, bool now);
    // Splits a child name at its first "#" into base name and index (0 when absent or unread).
    static void splitChildName(const CString& name, CString& base, int& index);
    // Whether addChild takes the name: anything after its first '#' must be an index that path
    // lookup reads back as the same child (a number, not negative, without a sign).
    static bool isValidChildName(const CString& name);
    CObject* makeChildObject(const CString& tag, const CString& name, bool useTemplates, CObject*& templ);
    void logUnknownTag(const CString& name, const CString& tagText) const;

    // ==== Paths, typed lookups and attribute links (CObjectPaths.cpp, CObjectLookup.h, CObjectLinks.cpp) ====
public:
    // Shortcuts one lookup follows at most; meeting one more finds nothing.
    static constexpr int MaxShortcuts = 10;
    // The child of that base name: lowest index without "#", highest with "#" alone, index k with
    // "#k", the k-th from the lowest with "#+k" and from the highest with "#-k".
    CObject* getNamedChild(const CString& name) const;
    // The absolute name a path denotes, for messages: where a step fails, the full name reached,
    // "." and the rest of the path; empty above a root or without a shared tree.
    CString buildObjectName(const CString& path) const;
    // The full name of the object the path finds, or the empty text.
    void expandObjectName(const CString& path, CString& out) const;
    // The object at path as T (any object for CObject). On failure an error naming the path and
    // the name it denotes; the output is untouched when nothing is found, null for another class.
    template <class T>
    long findObjectChecked(cptr<T*>& out, const CString& path) const;
    // The same for the path held in this object's attribute; an empty path gives a null output
    // and success, or an error when required.
    template <class T>
    long findObjectByAttr(cptr<T*>& out, const CString& attrName, bool required) const;
    // Follows another object's attributes: "name" or "/path" alone for all of them, under their
    // own names; followed by words "attr" or "attr=own" for chosen ones.
    long processSchemeAttribute(const CString& schemeText, bool now);

private:
    // "/path" from this object, or the lowest-index child of that base name of this object or of
    // its nearest ancestor that has one.
    CObject* findSchemeObject(const CString& word) const;
    // Enters the link at both ends (without attribute mapping).
    void linkScheme(CObject* scheme);
    // ==== end of paths, typed lookups and attribute links ====
};

// ---- Templates ----

template <class T>
long CObject::setAttributePlain(const CString& name, T value, bool now)
{
    if (readOnly || name.isEmpty())
        return 0;
    CAttribute& attr = attributes[name];
    attr = value;
    return attributeStored(name, attr, now);
}

template <class T>
long CObject::createChild(T*& out, const CString& tag, const CString& name, bool checkTemplate,
                          const CAttributeMap* createAttributes, const CAttributeMap* attrs)
{
    if (checkTemplate && !isTemplateAvailable(tag))
        return createErrorCode(0, sourceFile(), __LINE__, getFullName(),
                               "@lumostr_CObject_createChild_NoTemplate Run-time template '%1' does not exist.", tag);
    out = nullptr;
    CObject* child = nullptr;
    long error = addChild(child, tag, name, true);
    if (error != 0)
        return wrapError(error, __LINE__);
    T* typed;
    if constexpr (std::is_same_v<T, CObject>)
        typed = child;
    else {
        typed = dynamic_cast<T*>(child);
        if (typed == nullptr) {
            child->release();
            return createErrorCode(0, sourceFile(), __LINE__, getFullName(),
                                   "@lumostr_CObject_createChild_InvalidObjectClass Object of invalid class created "
                                   "(child tag '%1', child name '%2').",
                                   tag, name);
        }
    }
    out = typed;
    child->createAttrs = createAttributes;
    if (attrs != nullptr && (error = child->setAttributes(*attrs, false)) != 0)
        return wrapError(error, __LINE__);
    if ((error = child->init()) != 0)
        return wrapError(error, __LINE__);
    if ((error = child->initAttrs()) != 0)
        return wrapError(error, __LINE__);
    if ((error = child->initChilds()) != 0)
        return wrapError(error, __LINE__);
    return 0;
}

template <class T>
long CObject::createChild(cptr<T*>& out, const CString& tag, const CString& name, bool checkTemplate,
                          const CAttributeMap* createAttributes, const CAttributeMap* attrs)
{
    T* typed = out;
    const long error = createChild(typed, tag, name, checkTemplate, createAttributes, attrs);
    out = typed;
    return error;
}

} // namespace lumo

#include "CObjectLookup.h"
