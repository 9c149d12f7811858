#pragma once
// A named reference from a holder object to another object, CTarget<T*>. The target is named by
// a literal path or by the value of one of the holder's attributes and resolved against the
// holder afresh at every use, with a check that the object found is a T; the holder listens
// through the reference to chosen events of whatever object bears the name, and an owner (the
// holder unless another is given) runs a change event whenever the object found changes.
//
// The reference owns only its strings and its table of events; holder and owner must outlive a
// bound reference. A copy resolves like its source but owns no listenings: destroying it
// withdraws nothing.
#include "CCheckedObject.h"
#include "CMap.h"
#include "CObject.h"
#include "CString.h"

#include <type_traits>

namespace lumo {

namespace target {

// Log lines and errors of references, kept out of the template.
void logNotFound(const CString& name, const CString& attrName, const CObject* holder);
void logNullUse(const CString& name, const CObject* holder);
void runLogged(CObject* object, const CString& eventName);
long missingTargetError(const CString& name, const CObject* holder);

} // namespace target

template <class P>
class CTarget;

template <class T>
class CTarget<T*> : public CCheckedObject {
public:
    CTarget() = default;

    CTarget(const CTarget& other) { copyConfiguration(other); }

    // Withdraws this reference's own listenings, then takes other's configuration without
    // listenings, as the copy constructor does.
    CTarget& operator=(const CTarget& other)
    {
        if (&other != this) {
            reset();
            copyConfiguration(other);
        }
        return *this;
    }

    virtual ~CTarget() { reset(); }

    // (Re)binds the reference: withdraws the listenings under the former name, listens under the
    // new one and announces the change to the owner. owner null: the holder.
    void bind(CObject* holderObject, const CString& literal, const CString& changeEventName, CObject* ownerObject,
              const CString& attributeName)
    {
        // The listenings under the former name were made by the former holder: withdrawn
        // through it, before a new holder takes its place.
        if (holder != nullptr && !boundName.isEmpty()) {
            const CString formerPath = holder->buildObjectName(boundName);
            for (auto it = events.begin(); it != events.end(); ++it)
                holder->unlistenObject(formerPath, it.key());
        }
        attrName = attributeName;
        changeEvent = changeEventName;
        literalName = literal;
        owner = ownerObject != nullptr ? ownerObject : holderObject;
        required = false;
        object = nullptr;
        holder = holderObject;
        const CString name = getObjectName();
        listenPath = holder != nullptr ? holder->buildObjectName(name) : CString();
        if (holder != nullptr && !name.isEmpty()) {
            for (auto it = events.begin(); it != events.end(); ++it)
                holder->listenObject(listenPath, it.key(), it.value());
        }
        boundName = name;
        handleObjectPtrChange();
    }

    void bindRequired(CObject* holderObject, const CString& literal, const CString& changeEventName,
                      CObject* ownerObject, const CString& attributeName)
    {
        bind(holderObject, literal, changeEventName, ownerObject, attributeName);
        required = true;
    }

    void bindByAttr(CObject* holderObject, const CString& attributeName, const CString& changeEventName,
                    CObject* ownerObject)
    {
        bind(holderObject, CString(), changeEventName, ownerObject, attributeName);
    }

    // The holder listens to eventName of the target with its handler handlerName; before a
    // bind the listening is only recorded, and the next bind registers it.
    void listen(const CString& eventName, const CString& handlerName)
    {
        events[eventName] = handlerName;
        const CString name = getObjectName();
        if (!name.isEmpty() && holder != nullptr) {
            listenPath = holder->buildObjectName(name);
            holder->listenObject(listenPath, eventName, handlerName);
        }
        if (eventName == "view-area-update")
            requestViewArea = true;
    }

    // Resolves the name now; null when nothing, or an object of another class, bears it.
    T* get()
    {
        if (holder == nullptr) {
            if (required)
                target::logNotFound(getObjectName(), attrName, nullptr);
            return nullptr;
        }
        T* found = cast(holder->findObjectInternal(getObjectName()));
        if (found != object) {
            object = found;
            handleObjectPtrChange();
        }
        if (required && object == nullptr)
            target::logNotFound(getObjectName(), attrName, holder);
        return object;
    }

    operator T*() { return get(); }

    // get(), logging a missing target. The result may be null: test it, or use use().
    T* operator->()
    {
        T* found = get();
        if (found == nullptr)
            target::logNullUse(getObjectName(), holder);
        return found;
    }

    // For callers that cannot go on without the target: out = the target; when it is missing,
    // logs as operator-> does and returns an error naming the target.
    long use(T*& out)
    {
        out = operator->();
        if (out != nullptr)
            return 0;
        return target::missingTargetError(getObjectName(), holder);
    }

    // The holder's attribute value when an attribute names the target, else the literal.
    CString getObjectName() const
    {
        if (holder != nullptr && !attrName.isEmpty())
            return holder->getStringAttribute(attrName);
        return literalName;
    }

    // Runs the owner's change event, and asks a new target for its view area when the holder
    // follows it; errors are logged and dropped.
    void handleObjectPtrChange()
    {
        if (!changeEvent.isEmpty() && owner != nullptr)
            target::runLogged(owner, changeEvent);
        if (requestViewArea && object != nullptr)
            if (CObject* asObject = toObject(object))
                target::runLogged(asObject, CString("request-view-area-updates"));
    }

    // Withdraws the listenings and returns to the unbound state; the bound name is kept.
    void reset()
    {
        if (!listenPath.isEmpty() && holder != nullptr) {
            for (auto it = events.begin(); it != events.end(); ++it)
                holder->unlistenObject(listenPath, it.key());
        }
        listenPath = CString();
        attrName = CString();
        changeEvent = CString();
        literalName = CString();
        owner = nullptr;
        object = nullptr;
        holder = nullptr;
        required = false;
        requestViewArea = false;
        events.clear();
    }

    // Equal configuration: the objects found, the events and the listenings are not compared.
    bool operator==(const CTarget& other) const
    {
        return attrName == other.attrName && changeEvent == other.changeEvent && owner == other.owner &&
               required == other.required && literalName == other.literalName && holder == other.holder;
    }

    void setRequired(bool value) { required = value; }
    bool isRequired() const { return required; }
    CObject* getHolder() const { return holder; }
    CObject* getOwner() const { return owner; }
    // The object found by the latest resolution, without resolving again.
    T* getStoredObject() const { return object; }
    const CString& getListenPath() const { return listenPath; }
    const CString& getBoundName() const { return boundName; }
    const CMap<CString, CString>& getEvents() const { return events; }

private:
    // Interfaces that objects implement beside CObject (a dynamic list) reach the object by a
    // cross cast.
    static CObject* toObject(T* found)
    {
        if constexpr (std::is_base_of_v<CObject, T>)
            return found;
        else
            return dynamic_cast<CObject*>(found);
    }

    static T* cast(CObject* found)
    {
        if constexpr (std::is_same_v<T, CObject>)
            return found;
        else
            return dynamic_cast<T*>(found);
    }

    void copyConfiguration(const CTarget& other)
    {
        attrName = other.attrName;
        changeEvent = other.changeEvent;
        owner = other.owner;
        required = other.required;
        listenPath = CString();
        object = other.object;
        events = other.events;
        requestViewArea = other.requestViewArea;
        literalName = other.literalName;
        boundName = CString();
        holder = other.holder;
    }

    CString attrName;
    CString changeEvent;
    CObject* owner = nullptr;
    bool required = false;
    // The full name the holder's listenings are registered under; empty when it has none.
    CString listenPath;
    T* object = nullptr;
    CMap<CString, CString> events;
    bool requestViewArea = false;
    CString literalName;
    CString boundName;
    CObject* holder = nullptr;
};

} // namespace lumo
