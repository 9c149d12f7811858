#pragma once
// The value of an object's attribute or of an event parameter: one value of one stored type,
// converted on demand into the other forms, each converted form kept until the next assignment.
// Two more bits belong to the owning object: whether the attribute waits in the object's list
// of deferred handler calls, and whether its handler has been looked up.
#include "CString.h"

namespace lumo {

class CObject;

class CAttribute {
public:
    using AttrHandler = long (*)(CObject*, CAttribute&);
    // Writes the wanted form through the target and tells whether the conversion is defined.
    using ConvertProc = bool (CAttribute::*)(void*) const;

    enum EType : unsigned char { Bool = 0, Double = 1, Int = 2, String = 3, Pointer = 4, Undef = 5 };

    enum : unsigned char {
        FlagBool = 0x01,
        FlagDouble = 0x02,
        FlagInt = 0x04,
        FlagString = 0x08,
        FlagPointer = 0x10,
        FlagPending = 0x20,
        FlagHandlerCached = 0x40,
        ValueFlags = 0x1F,
        OwnerFlags = FlagPending | FlagHandlerCached,
    };

    // Rows: stored type; columns: wanted form (Bool, Double, Int, String used).
    static const ConvertProc Converters[6][6];

    CAttribute() {}
    CAttribute(const CAttribute& other) { assignValuesInit(other); }
    CAttribute& operator=(const CAttribute& other)
    {
        assignValues(other);
        return *this;
    }
    ~CAttribute() { deleteString(); }

    // ---- Reading ----

    bool getBool(bool def);
    int getInt(int def);
    double getDouble(double def);
    // The text form, converted once and kept; the shared empty string when not defined. Valid
    // until the next assignment.
    const CString& getString();
    // The text form written into out without touching the attribute; def when not defined.
    void getStringConst(CString& out, const CString& def) const;
    // The text form as a copy; empty when not defined.
    CString getText() const;

    EType getType() const { return static_cast<EType>(type); }
    unsigned char getFlags() const { return flags; }
    bool isUndef() const { return type == Undef; }
    // The stored pointer, or null when the attribute holds none.
    void* getPointer() const { return (flags & FlagPointer) != 0 ? pointerValue : nullptr; }
    // The owned text object, or null while the text form is not kept.
    const CString* getOwnedString() const { return (flags & FlagString) != 0 ? stringValue : nullptr; }

    // ---- Assignment (every one keeps the pending and handler-cached bits) ----

    // Text under its most fitting type: Int for the canonical decimal form of a 32-bit integer,
    // Undef for the empty text, Bool for exactly "true" or "false", String otherwise.
    void assignOptimal(const CString& text);
    CAttribute& operator=(const char* text);
    CAttribute& operator=(const CString& text)
    {
        assignOptimal(text);
        return *this;
    }
    CAttribute& operator=(int value);
    CAttribute& operator=(double value);
    void assignBool(bool value);
    // An untyped pointer, not owned.
    void assignPointer(void* value);
    // A String holding exactly this text, whatever it looks like.
    void assignString(const CString& text);
    // Type and value forms of other; the text as a copy of its own.
    void assignValues(const CAttribute& other);
    // The same for an attribute that has no owner state yet.
    void assignValuesInit(const CAttribute& other);
    // Frees the owned text object; the flags are left to the caller.
    void deleteString();

    // ---- The conversion table's entries ----

    bool convertBoolToDouble(void* target) const;
    bool convertBoolToInt(void* target) const;
    bool convertBoolToString(void* target) const;
    bool convertDoubleToBool(void* target) const;
    bool convertDoubleToInt(void* target) const;
    bool convertDoubleToString(void* target) const;
    bool convertIntToBool(void* target) const;
    bool convertIntToDouble(void* target) const;
    bool convertIntToString(void* target) const;
    bool convertStringToBool(void* target) const;
    bool convertStringToDouble(void* target) const;
    bool convertStringToInt(void* target) const;
    bool convertPointerToBool(void* target) const;
    bool convertPointerToDouble(void* target) const;
    bool convertPointerToInt(void* target) const;
    bool convertPointerToString(void* target) const;
    bool convertUndefToBool(void* target) const;
    bool convertUndefToDouble(void* target) const;
    bool convertUndefToInt(void* target) const;
    bool convertUndefToString(void* target) const;

    // The text of a Double: the value times 10000 rounded half away from zero, with exactly
    // four decimals. Values too large for that integer are written by the C library with four
    // decimals; "nan", "inf" and "-inf" stand for the non-finite values.
    static CString formatDouble(double value);
    // A Double rounded half away from zero to an int; NaN gives false, values beyond the int
    // range give its nearest end.
    static bool roundToInt(double value, int& out);
    // Whether text is the canonical decimal form of a 32-bit integer (no sign on 0, no leading
    // zeros, no prefix), and its value.
    static bool isCanonicalInt(const CString& text, int& value);

    // ---- Owner bookkeeping (the object's deferred handler list) ----

    bool isPending() const { return (flags & FlagPending) != 0; }
    void setPending(bool on)
    {
        flags = static_cast<unsigned char>(on ? flags | FlagPending : flags & ~FlagPending);
    }
    bool hasCachedHandler() const { return (flags & FlagHandlerCached) != 0; }
    void cacheHandler(AttrHandler h)
    {
        handler = h;
        flags |= FlagHandlerCached;
    }

    CAttribute* nextPending = nullptr;
    AttrHandler handler = nullptr;

private:
    void setType(EType t, unsigned char formFlag)
    {
        type = t;
        flags = static_cast<unsigned char>((flags & OwnerFlags) | formFlag);
    }
    const CString& ownString() const { return *stringValue; }
    static CString* newString(const CString& text);
    static void freeString(CString* s);

    double doubleValue = 0.0;
    union {
        CString* stringValue;
        void* pointerValue = nullptr;
    };
    int intValue = 0;
    bool boolValue = false;
    unsigned char flags = 0;
    unsigned char type = Undef;
};

} // namespace lumo
