// Storage, assignment, comparison and concatenation of the string.
#include "CString.h"

#include "Fatal.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <cwchar>

namespace lumo {

// The member templates are defined in this source and not in the header, so a string type with
// other arguments needs its own explicit instantiation beside the one for CString.
#define LUMO_STRING_TEMPLATE template <class Allocator, int InlineBytes, class Derived>
#define LUMO_STRING CStringBase<Allocator, InlineBytes, Derived>

namespace {

// Bytes a text of n characters needs with its terminator; refuses sizes the int32 capacity
// cannot record.
unsigned long bytesNeeded(int n, bool wide, int spare)
{
    // Computed in unsigned long, so that neither the terminator nor the factor 4 can overflow an
    // int. 26 characters need 27 bytes as 8-bit text and 108 as wide text.
    const unsigned long chars = static_cast<unsigned long>(n) + 1;
    const unsigned long bytes = (wide ? chars * 4 : chars) + static_cast<unsigned long>(spare);
    if (bytes > static_cast<unsigned long>(INT_MAX))
        fatalError("a string longer than its capacity can record");
    return bytes;
}

// A block of at least this many bytes that a kept text outgrows grows by half, not by the few
// spare characters: appending a character or a piece at a time to a long text would otherwise
// copy the whole text at every step.
constexpr unsigned long ProportionalGrowthBytes = 256;

} // namespace

LUMO_STRING_TEMPLATE
LUMO_STRING::CStringBase(const CStringBase& other) : CStringBase()
{
    // The copy is sized for the text, not for the other string's capacity. The byte counts include
    // the terminator.
    if (other.wide)
        std::memcpy(setLengthInitWideChar(other.length), other.data, (static_cast<size_t>(other.length) + 1) * 4);
    else
        std::memcpy(setLengthInitASCII(other.length), other.data, static_cast<size_t>(other.length) + 1);
}

LUMO_STRING_TEMPLATE
LUMO_STRING::CStringBase(CStringBase&& other) noexcept : CStringBase()
{
    takeOver(other);
}

// Moves the other string's text here and leaves that string empty and 8-bit. This string must not
// own a heap block when called, because data is overwritten without being freed.
LUMO_STRING_TEMPLATE
void LUMO_STRING::takeOver(CStringBase& other)
{
    wide = other.wide;
    length = other.length;
    // Inline text lives inside the other object and has to be copied. A heap block just changes
    // owner, and the other string returns to its inline buffer so that the block is not freed
    // twice. Capacity 0 goes with inline storage.
    if (other.data == other.inlineBuffer) {
        std::memcpy(inlineBuffer, other.inlineBuffer, sizeof inlineBuffer);
        data = inlineBuffer;
        capacity = 0;
    } else {
        data = other.data;
        capacity = other.capacity;
        other.data = other.inlineBuffer;
        other.capacity = 0;
    }
    other.length = 0;
    other.wide = 0;
    other.inlineBuffer[0] = 0;
}

LUMO_STRING_TEMPLATE
LUMO_STRING& LUMO_STRING::operator=(const CStringBase& other)
{
    if (&other == this)
        return *this;
    if (!other.wide) {
        assign(other.data, other.length);
        return *this;
    }
    // An 8-bit target is emptied before it is widened, so that only the terminator is converted
    // and not text about to be replaced.
    if (!wide) {
        setLength(0, false);
        forceWideCharNoCheck();
    }
    setLength(other.length, false);
    std::memcpy(data, other.data, static_cast<size_t>(other.length) * 4);
    return *this;
}

LUMO_STRING_TEMPLATE
LUMO_STRING& LUMO_STRING::operator=(CStringBase&& other) noexcept
{
    if (&other == this)
        return *this;
    // Freeing the block and going back to the inline buffer establishes what takeOver() requires.
    if (data != inlineBuffer)
        Allocator::freemem(data);
    data = inlineBuffer;
    takeOver(other);
    return *this;
}

// Tells assign() and append() that their source lies in the very storage they are about to
// overwrite or replace. The whole storage counts, also the bytes behind the terminator; its size
// comes from the array while the text is inline, because capacity is 0 then.
LUMO_STRING_TEMPLATE
bool LUMO_STRING::pointsIntoStorage(const void* p) const
{
    const char* c = static_cast<const char*>(p);
    const size_t size = data == inlineBuffer ? sizeof inlineBuffer : static_cast<size_t>(capacity);
    return c >= data && c < data + size;
}

LUMO_STRING_TEMPLATE
void LUMO_STRING::assign(const char* text, int n)
{
    if (n < 0)
        n = 0;
    if (pointsIntoStorage(text) && text != nullptr) {
        // A piece of our own text: it stays where it is as long as we do not grow.
        const CStringBase copy(*this);
        // The same offset in the copy leads to the same character, and since the copy has storage
        // of its own, the nested call takes the ordinary path.
        assign(copy.data + (text - data), n);
        return;
    }
    // The width is switched before setLength(), which counts bytes by it.
    wide = 0;
    setLength(n, false);
    if (n > 0)
        std::memcpy(data, text, static_cast<size_t>(n));
}

LUMO_STRING_TEMPLATE
void LUMO_STRING::assignWideChar(const wchar_t* text, int n)
{
    if (n < 0)
        n = 0;
    if (pointsIntoStorage(text) && text != nullptr) {
        const CStringBase copy(*this);
        assignWideChar(reinterpret_cast<const wchar_t*>(copy.data + (reinterpret_cast<const char*>(text) - data)), n);
        return;
    }
    setLength(0, false);
    if (!wide)
        forceWideCharNoCheck();
    setLength(n, false);
    if (n > 0)
        std::memcpy(data, text, static_cast<size_t>(n) * 4);
}

// Sets the length in characters of the current width and writes the terminator; added characters
// are left for the caller to fill. With keep false the old text may be lost. Storage never shrinks
// here: a string that has moved to the heap stays there, even at length 0.
LUMO_STRING_TEMPLATE
void LUMO_STRING::setLength(int n, bool keep)
{
    if (n < 0)
        n = 0;
    const unsigned long needed = bytesNeeded(n, wide, 0);
    const int spare = wide ? SpareBytesWide : SpareBytesASCII;
    if (data == inlineBuffer) {
        // With 27 inline bytes, 26 characters of 8-bit text or 5 wide ones (24 bytes) stay inline;
        // a sixth wide character needs 28 bytes and moves the text to the heap.
        if (needed > static_cast<unsigned long>(InlineBytes)) {
            const unsigned long size = bytesNeeded(n, wide, spare);
            char* block = static_cast<char*>(Allocator::allocmem(size));
            // length still holds the old count at this point, which is why it is updated only
            // after the storage is settled.
            if (keep)
                std::memcpy(block, data, (static_cast<size_t>(length) + 1) * charBytes());
            data = block;
            capacity = static_cast<int>(size);
        }
    } else if (needed > static_cast<unsigned long>(capacity)) {
        unsigned long size = bytesNeeded(n, wide, spare);
        // Building a long text costs amortised constant time per character.
        if (keep && static_cast<unsigned long>(capacity) >= ProportionalGrowthBytes) {
            // A 1000-byte block outgrown by one character becomes 1500 bytes, unless the needed
            // size with its spare bytes is larger. The cap keeps the result within the int that
            // records it.
            const unsigned long grown = static_cast<unsigned long>(capacity) + static_cast<unsigned long>(capacity) / 2;
            const unsigned long most = static_cast<unsigned long>(INT_MAX);
            size = std::max(size, std::min(grown, most));
        }
        if (keep) {
            data = static_cast<char*>(Allocator::reallocmem(data, size));
        } else {
            // The old text is not wanted, so freeing first spares the copy that a reallocation
            // could make.
            Allocator::freemem(data);
            data = static_cast<char*>(Allocator::allocmem(size));
        }
        capacity = static_cast<int>(size);
    }
    length = n;
    if (wide)
        reinterpret_cast<wchar_t*>(data)[n] = 0;
    else
        data[n] = 0;
}

// Drops the old text and its width without converting anything. The caller fills n characters
// through the returned pointer, which holds until the storage is next replaced; the terminator is
// already written.
LUMO_STRING_TEMPLATE
char* LUMO_STRING::setLengthInitASCII(int n)
{
    wide = 0;
    setLength(n, false);
    return data;
}

LUMO_STRING_TEMPLATE
wchar_t* LUMO_STRING::setLengthInitWideChar(int n)
{
    wide = 1;
    setLength(n, false);
    return reinterpret_cast<wchar_t*>(data);
}

// Converts the text in place to wide characters. The string must be 8-bit: wide text would be read
// as single bytes. The block gets exactly the size needed, without spare bytes.
LUMO_STRING_TEMPLATE
void LUMO_STRING::forceWideCharNoCheck()
{
    const unsigned long needed = bytesNeeded(length, true, 0);
    const char* from = data;
    // When inline text outgrows its buffer, from keeps pointing at the inline bytes while data
    // moves to the new block. Five characters widen to 24 bytes in place; six need 28 and go to
    // the heap.
    if (data == inlineBuffer) {
        if (needed > static_cast<unsigned long>(InlineBytes)) {
            data = static_cast<char*>(Allocator::allocmem(needed));
            capacity = static_cast<int>(needed);
        }
    } else if (needed > static_cast<unsigned long>(capacity)) {
        data = static_cast<char*>(Allocator::reallocmem(data, needed));
        capacity = static_cast<int>(needed);
        // The reallocation may have moved the block, and the 8-bit text moved with it.
        from = data;
    }
    // From the end backwards, so that the widened characters never overwrite bytes still to read
    // when source and destination are the same storage.
    wchar_t* to = reinterpret_cast<wchar_t*>(data);
    // Starting at length widens the terminator too. Bytes are zero-extended, so 0xE9 becomes 233
    // and not a negative code.
    for (int i = length; i >= 0; --i)
        to[i] = static_cast<unsigned char>(from[i]);
    wide = 1;
}

// Cuts the length at the first zero character, which then serves as the terminator: length 7
// holding "abc", a zero and "xyz" becomes 3. Without a zero the length stays, and the storage is
// untouched in both cases.
LUMO_STRING_TEMPLATE
void LUMO_STRING::findZeroAndShrink()
{
    if (wide) {
        const wchar_t* w = reinterpret_cast<const wchar_t*>(data);
        if (const wchar_t* z = std::wmemchr(w, 0, static_cast<size_t>(length)))
            length = static_cast<int>(z - w);
    } else if (const void* z = std::memchr(data, 0, static_cast<size_t>(length))) {
        length = static_cast<int>(static_cast<const char*>(z) - data);
    }
}

// ---- Comparison ----

namespace {

inline int sign(int v)
{
    return (v > 0) - (v < 0);
}

// Code by code up to the first difference or terminator, 8-bit bytes zero-extended.
template <class A, class B>
int compareCodes(const A* a, const B* b)
{
    for (;; ++a, ++b) {
        // Widening both sides to long lets an 8-bit 0xE9 equal a wide 0xE9. "ab" against "abc"
        // meets 0 against "c" and gives -1.
        const long ca = static_cast<long>(*a);
        const long cb = static_cast<long>(*b);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        if (ca == 0)
            return 0;
    }
}

} // namespace

// Callers should rely on the sign alone, since two wide strings return the library's own value.
// Each branch stops at the first zero code, so text behind an embedded zero takes no part.
LUMO_STRING_TEMPLATE
int LUMO_STRING::compare(const CStringBase& other) const
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(data);
    const auto* otherBytes = reinterpret_cast<const unsigned char*>(other.data);
    if (wide) {
        if (other.wide)
            return std::wcscmp(getWideCharPtr(), other.getWideCharPtr());
        return compareCodes(getWideCharPtr(), otherBytes);
    }
    if (other.wide)
        return compareCodes(bytes, other.getWideCharPtr());
    return sign(std::strcmp(data, other.data));
}

LUMO_STRING_TEMPLATE
int LUMO_STRING::compare(const char* text) const
{
    if (wide)
        return compareCodes(getWideCharPtr(), reinterpret_cast<const unsigned char*>(text));
    return std::strcmp(data, text);
}

// ---- Concatenation ----

LUMO_STRING_TEMPLATE
void LUMO_STRING::append(const CStringBase& other)
{
    if (!wide && other.wide)
        forceWideCharNoCheck();
    // Both counts are read before setLength(), because appending a string to itself changes
    // other.length as well. For "ab" appended to itself, start and count are 2 and the first two
    // bytes are copied behind themselves.
    const int start = length;
    const int count = other.length;
    // When other is this string, its storage may move here; it is read afterwards.
    setLength(start + count, true);
    if (!wide) {
        std::memcpy(data + start, other.data, static_cast<size_t>(count));
        return;
    }
    wchar_t* to = reinterpret_cast<wchar_t*>(data) + start;
    if (other.wide) {
        std::memcpy(to, other.data, static_cast<size_t>(count) * 4);
    } else {
        // Once this string is wide it stays wide, so 8-bit text is widened while it is appended.
        const auto* from = reinterpret_cast<const unsigned char*>(other.data);
        for (int i = 0; i < count; ++i)
            to[i] = from[i];
    }
}

LUMO_STRING_TEMPLATE
void LUMO_STRING::append(const char* text)
{
    // Growing may free the block that text points into, so a piece of this string is appended from
    // a copy.
    if (pointsIntoStorage(text)) {
        const CStringBase copy(*this);
        append(copy.data + (text - data));
        return;
    }
    const size_t count = std::strlen(text);
    // Compared with the room left below INT_MAX, so that the sum passed to setLength() cannot
    // overflow.
    if (count > static_cast<size_t>(INT_MAX - length))
        fatalError("a string longer than its capacity can record");
    const int start = length;
    setLength(start + static_cast<int>(count), true);
    if (!wide) {
        std::memcpy(data + start, text, count);
        return;
    }
    wchar_t* to = reinterpret_cast<wchar_t*>(data) + start;
    const auto* from = reinterpret_cast<const unsigned char*>(text);
    for (size_t i = 0; i < count; ++i)
        to[i] = from[i];
}

LUMO_STRING_TEMPLATE
Derived& LUMO_STRING::operator+=(char c)
{
    // setLength() has already raised length, so the new character belongs at length - 1, in front
    // of the terminator.
    setLength(length + 1, true);
    if (wide)
        reinterpret_cast<wchar_t*>(data)[length - 1] = static_cast<unsigned char>(c);
    else
        data[length - 1] = c;
    return static_cast<Derived&>(*this);
}

// Appends one character by its code: 10 adds a line feed, not the digits "10".
LUMO_STRING_TEMPLATE
Derived& LUMO_STRING::operator+=(int code)
{
    if (!wide) {
        // Codes 0 to 255 fit the 8-bit form. The unsigned cast turns negative codes into large
        // ones, so they take the wide path like 0x20AC does.
        if (static_cast<unsigned>(code) < 256) {
            setLength(length + 1, true);
            data[length - 1] = static_cast<char>(code);
            return static_cast<Derived&>(*this);
        }
        forceWideCharNoCheck();
    }
    setLength(length + 1, true);
    reinterpret_cast<wchar_t*>(data)[length - 1] = code;
    return static_cast<Derived&>(*this);
}

LUMO_STRING_TEMPLATE
Derived LUMO_STRING::operator+(const char* text) const
{
    Derived result;
    // The cast selects the base class's copy assignment, since *this is known here only as the
    // base.
    static_cast<CStringBase&>(result) = *this;
    result.append(text);
    return result;
}

LUMO_STRING_TEMPLATE
Derived LUMO_STRING::operator+(const CStringBase& other) const
{
    Derived result;
    static_cast<CStringBase&>(result) = *this;
    result.append(other);
    return result;
}

// ---- CString ----

template <>
constinit const CString CStringBase<CLumoMemAllocator, 27, CString>::EmptyString{};

// Generates the members for CString. The specialisation of EmptyString has to stand before it, as
// a specialisation may not follow an instantiation of the same member.
template class CStringBase<CLumoMemAllocator, 27, CString>;

CString::CString(const char* text)
{
    const size_t n = std::strlen(text);
    if (n > static_cast<size_t>(INT_MAX))
        fatalError("a string longer than its capacity can record");
    std::memcpy(setLengthInitASCII(static_cast<int>(n)), text, n + 1);
}

CString::CString(const wchar_t* text)
{
    const size_t n = std::wcslen(text);
    if (n > static_cast<size_t>(INT_MAX))
        fatalError("a string longer than its capacity can record");
    std::memcpy(setLengthInitWideChar(static_cast<int>(n)), text, (n + 1) * 4);
}

CString& CString::operator=(const char* text)
{
    const size_t n = std::strlen(text);
    if (n > static_cast<size_t>(INT_MAX))
        fatalError("a string longer than its capacity can record");
    // assign() recognises a pointer into this string's own storage, so a string can be set to its
    // own tail.
    assign(text, static_cast<int>(n));
    return *this;
}

CString operator+(const char* text, const CString& other)
{
    // Starts from the left text as an 8-bit string; append() widens it when the right one is wide.
    CString result(text);
    result.append(other);
    return result;
}

} // namespace lumo
