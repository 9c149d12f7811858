/*
 * Keeps one value under a stored type and derives its other forms on demand. Plain assignments
 * reset the type and flags to a single form, and assignValues() also carries over the numeric
 * forms already converted. A getter tests its form's flag and, if it is clear, runs the Converters
 * entry for the stored type, keeps the result and sets the flag. A flag thus vouches for its value
 * field, so code changing a value must reset the flags with it. The owned text object shares its
 * slot with the raw pointer, and FlagString tells which of them is there.
 */
#include "CAttribute.h"

#include "NumericHelpers.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <new>

namespace lumo {

// Indexed by the stored type, then the wanted form, so both dimensions must follow the numbering
// of EType. The first four diagonal entries can be null because a stored type has its own form
// flag set and the getters return before looking here. No getter asks for the last two columns.
const CAttribute::ConvertProc CAttribute::Converters[6][6] = {
    // Bool
    {nullptr, &CAttribute::convertBoolToDouble, &CAttribute::convertBoolToInt, &CAttribute::convertBoolToString,
     nullptr, nullptr},
    // Double
    {&CAttribute::convertDoubleToBool, nullptr, &CAttribute::convertDoubleToInt, &CAttribute::convertDoubleToString,
     nullptr, nullptr},
    // Int
    {&CAttribute::convertIntToBool, &CAttribute::convertIntToDouble, nullptr, &CAttribute::convertIntToString, nullptr,
     nullptr},
    // String
    {&CAttribute::convertStringToBool, &CAttribute::convertStringToDouble, &CAttribute::convertStringToInt, nullptr,
     nullptr, nullptr},
    // Pointer
    {&CAttribute::convertPointerToBool, &CAttribute::convertPointerToDouble, &CAttribute::convertPointerToInt,
     &CAttribute::convertPointerToString, nullptr, nullptr},
    // Undef
    {&CAttribute::convertUndefToBool, &CAttribute::convertUndefToDouble, &CAttribute::convertUndefToInt,
     &CAttribute::convertUndefToString, nullptr, nullptr},
};

// Placement new into allocator memory; such an object has to be released through freeString(), not
// with delete.
CString* CAttribute::newString(const CString& text)
{
    return new (CLumoMemAllocator::allocmem(sizeof(CString))) CString(text);
}

// The destructor is run by hand because freemem() receives just the raw block.
void CAttribute::freeString(CString* s)
{
    s->~CString();
    CLumoMemAllocator::freemem(s);
}

// ---- Reading ----

bool CAttribute::getBool(bool def)
{
    if ((flags & FlagBool) != 0)
        return boolValue;
    const ConvertProc proc = Converters[type][Bool];
    bool value;
    if (proc == nullptr || !(this->*proc)(&value))
        return def;
    // A result is kept only after a successful conversion. A failure leaves the flag clear, so a
    // later call tries again and may pass another default.
    boolValue = value;
    flags |= FlagBool;
    return value;
}

int CAttribute::getInt(int def)
{
    if ((flags & FlagInt) != 0)
        return intValue;
    // An Undef attribute converts successfully, so getInt(7) on it gives 0, not 7; its type stays
    // Undef although FlagInt is then set.
    const ConvertProc proc = Converters[type][Int];
    int value;
    if (proc == nullptr || !(this->*proc)(&value))
        return def;
    intValue = value;
    flags |= FlagInt;
    return value;
}

double CAttribute::getDouble(double def)
{
    if ((flags & FlagDouble) != 0)
        return doubleValue;
    // The converter of a stored Bool reports false for this form, so the caller gets def, while a
    // stored Int of 3 gives 3.0.
    const ConvertProc proc = Converters[type][Double];
    double value;
    if (proc == nullptr || !(this->*proc)(&value))
        return def;
    doubleValue = value;
    flags |= FlagDouble;
    return value;
}

const CString& CAttribute::getString()
{
    if ((flags & FlagString) != 0)
        return *stringValue;
    const ConvertProc proc = Converters[type][String];
    if (proc == nullptr)
        return CString::EmptyString;
    // Converting into a local first means that a failed conversion allocates nothing and leaves
    // the shared slot as it was.
    CString text;
    if (!(this->*proc)(&text))
        return CString::EmptyString;
    // A Pointer never converts, so the slot is free for the text.
    stringValue = newString(text);
    flags |= FlagString;
    return *stringValue;
}

CString CAttribute::getText() const
{
    CString text;
    getStringConst(text, CString());
    return text;
}

void CAttribute::getStringConst(CString& out, const CString& def) const
{
    if ((flags & FlagString) != 0) {
        out = *stringValue;
        return;
    }
    // The result goes straight to the caller and is not kept, so repeated calls convert again
    // until getString() has stored the text.
    const ConvertProc proc = Converters[type][String];
    if (proc == nullptr || !(this->*proc)(&out))
        out = def;
}

// ---- Assignment ----

void CAttribute::deleteString()
{
    // The flag is tested rather than the pointer, because the same slot may hold a raw pointer
    // that the attribute does not own. The flag stays set here, so an assignment must rewrite the
    // flags afterwards.
    if ((flags & FlagString) != 0) {
        freeString(stringValue);
        stringValue = nullptr;
    }
}

void CAttribute::assignOptimal(const CString& text)
{
    int value;
    // The number is extracted before the old text is freed, since text may be this attribute's own
    // string object. "42" becomes an Int, while "042" and "+42" fall through to String.
    if (isCanonicalInt(text, value)) {
        deleteString();
        setType(Int, FlagInt);
        intValue = value;
    } else if (text.isEmpty()) {
        deleteString();
        setType(Undef, 0);
    } else if (text == "true" || text == "false") {
        // Compared before deleteString() for the same reason: text may refer to the object about
        // to be freed.
        const bool b = text == "true";
        deleteString();
        setType(Bool, FlagBool);
        boolValue = b;
    } else
        assignString(text);
}

void CAttribute::assignString(const CString& text)
{
    // An existing text object is reused, even one that is merely the converted form of a number.
    // Assigning the object to itself is skipped.
    if ((flags & FlagString) != 0) {
        if (&text != stringValue)
            *stringValue = text;
    } else
        stringValue = newString(text);
    // Drops the flags of the other forms, so numbers converted from the previous text are not
    // served for the new one.
    setType(String, FlagString);
}

CAttribute& CAttribute::operator=(const char* text)
{
    assignOptimal(CString(text));
    return *this;
}

CAttribute& CAttribute::operator=(int value)
{
    deleteString();
    setType(Int, FlagInt);
    intValue = value;
    return *this;
}

CAttribute& CAttribute::operator=(double value)
{
    deleteString();
    setType(Double, FlagDouble);
    doubleValue = value;
    return *this;
}

void CAttribute::assignBool(bool value)
{
    deleteString();
    setType(Bool, FlagBool);
    boolValue = value;
}

void CAttribute::assignPointer(void* value)
{
    deleteString();
    setType(Pointer, FlagPointer);
    pointerValue = value;
}

void CAttribute::assignValues(const CAttribute& other)
{
    if (&other == this)
        return;
    // FlagString is left out because the text needs a copy of its own, and the owner bits because
    // they describe the source's place in its object.
    const unsigned char forms = other.flags & (FlagBool | FlagDouble | FlagInt | FlagPointer);
    if (other.type == String) {
        // Copy before the flags change: the text object may be reused.
        if ((flags & FlagString) != 0)
            *stringValue = *other.stringValue;
        else
            stringValue = newString(*other.stringValue);
        type = String;
        // Numeric forms the source had already converted stay valid, as the text is the same.
        // setType() would keep just one form flag.
        flags = static_cast<unsigned char>((flags & OwnerFlags) | forms | FlagString);
    } else {
        // A converted text of the source is not taken over; it is made again on demand.
        deleteString();
        type = other.type;
        // Also clears the FlagString that deleteString() left standing; otherwise the null slot
        // would be taken for an owned text.
        flags = static_cast<unsigned char>((flags & OwnerFlags) | forms);
        if ((forms & FlagPointer) != 0)
            pointerValue = other.pointerValue;
    }
    boolValue = other.boolValue;
    doubleValue = other.doubleValue;
    intValue = other.intValue;
}

// Used by the copy constructor. Nothing held before is freed, so the target must not own a text.
// The copy starts neither pending nor with a cached handler.
void CAttribute::assignValuesInit(const CAttribute& other)
{
    nextPending = nullptr;
    handler = nullptr;
    type = other.type;
    flags = other.flags & (FlagBool | FlagDouble | FlagInt | FlagPointer);
    if (other.type == String) {
        stringValue = newString(*other.stringValue);
        flags |= FlagString;
    } else if ((flags & FlagPointer) != 0)
        pointerValue = other.pointerValue;
    else
        pointerValue = nullptr;
    boolValue = other.boolValue;
    doubleValue = other.doubleValue;
    intValue = other.intValue;
}

// ---- Number helpers ----

bool CAttribute::isCanonicalInt(const CString& text, int& value)
{
    const int n = text.getLength();
    int i = 0;
    const bool negative = n > 0 && text[0] == '-';
    if (negative)
        i = 1;
    // With at least one digit guaranteed, the read of text[i] below stays inside the text.
    const int digits = n - i;
    // At most 10 digits; a leading zero only for "0" itself, which takes no sign.
    if (digits < 1 || digits > 10)
        return false;
    if (text[i] == '0' && (digits > 1 || negative))
        return false;
    // Ten digits reach at most 9999999999, which fits a long long, so the range can be checked
    // after the loop. "2147483648" passes the loop and fails there, while "-2147483648" is
    // accepted because the sign is applied first.
    long long v = 0;
    for (; i < n; ++i) {
        const int c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + (c - '0');
    }
    if (negative)
        v = -v;
    if (v < INT_MIN || v > INT_MAX)
        return false;
    // Written on success alone; a rejected text leaves the caller's variable untouched.
    value = static_cast<int>(v);
    return true;
}

bool CAttribute::roundToInt(double value, int& out)
{
    // NaN has no nearest integer, so it is refused before the saturating helper sees it.
    if (std::isnan(value))
        return false;
    out = roundToIntSaturated(value);
    return true;
}

CString CAttribute::formatDouble(double value)
{
    if (std::isnan(value))
        return CString("nan");
    if (std::isinf(value))
        return CString(value > 0 ? "inf" : "-inf");
    // The scaled integer carries the four decimals: 1.23456 becomes 12345.6, rounds to 12346 and
    // is written as "1.2346".
    const double scaled = std::round(value * 10000.0);
    // Exactly representable bounds of a signed 64-bit integer.
    if (scaled > -9223372036854775808.0 && scaled < 9223372036854775808.0)
        return CString::convertIntToStringDec(static_cast<long long>(scaled), 4);
    // The largest finite double has 309 digits before the point; with sign, point, four decimals
    // and terminator that fits in 400.
    char text[400];
    std::snprintf(text, sizeof text, "%.4f", value);
    return CString(text);
}

// ---- Conversions ----

bool CAttribute::convertBoolToDouble(void*) const { return false; }

bool CAttribute::convertBoolToInt(void* target) const
{
    *static_cast<int*>(target) = boolValue ? 1 : 0;
    return true;
}

bool CAttribute::convertBoolToString(void* target) const
{
    *static_cast<CString*>(target) = boolValue ? "true" : "false";
    return true;
}

bool CAttribute::convertDoubleToBool(void*) const { return false; }

bool CAttribute::convertDoubleToInt(void* target) const { return roundToInt(doubleValue, *static_cast<int*>(target)); }

bool CAttribute::convertDoubleToString(void* target) const
{
    *static_cast<CString*>(target) = formatDouble(doubleValue);
    return true;
}

bool CAttribute::convertIntToBool(void* target) const
{
    *static_cast<bool*>(target) = intValue != 0;
    return true;
}

bool CAttribute::convertIntToDouble(void* target) const
{
    *static_cast<double*>(target) = intValue;
    return true;
}

bool CAttribute::convertIntToString(void* target) const
{
    *static_cast<CString*>(target) = CString::itos(static_cast<long long>(intValue), 0, 10);
    return true;
}

bool CAttribute::convertStringToBool(void* target) const
{
    // The reference is valid because a stored type of String implies an owned text object. Other
    // spellings, such as "TRUE" or "2", are not converted and give the caller's default.
    const CString& s = ownString();
    if (s == "1" || s == "true")
        *static_cast<bool*>(target) = true;
    else if (s == "0" || s == "false")
        *static_cast<bool*>(target) = false;
    else
        return false;
    return true;
}

bool CAttribute::convertStringToDouble(void* target) const
{
    bool ok = false;
    const double v = ownString().stof(&ok);
    // The target is written only when the whole call reports success, so a failed parse cannot
    // leak a partial number into the cache.
    if (ok)
        *static_cast<double*>(target) = v;
    return ok;
}

bool CAttribute::convertStringToInt(void* target) const
{
    bool ok = false;
    const int v = ownString().stoi(&ok);
    if (ok)
        *static_cast<int*>(target) = v;
    return ok;
}

// A pointer has no other form: each getter falls back to its default, or to the empty string for
// text.
bool CAttribute::convertPointerToBool(void*) const { return false; }
bool CAttribute::convertPointerToDouble(void*) const { return false; }
bool CAttribute::convertPointerToInt(void*) const { return false; }
bool CAttribute::convertPointerToString(void*) const { return false; }

bool CAttribute::convertUndefToBool(void* target) const
{
    *static_cast<bool*>(target) = false;
    return true;
}

bool CAttribute::convertUndefToDouble(void* target) const
{
    *static_cast<double*>(target) = 0.0;
    return true;
}

bool CAttribute::convertUndefToInt(void* target) const
{
    *static_cast<int*>(target) = 0;
    return true;
}

bool CAttribute::convertUndefToString(void* target) const
{
    // Clears the target, as getStringConst() passes the caller's string, which may still hold
    // earlier text.
    static_cast<CString*>(target)->clear();
    return true;
}

} // namespace lumo
