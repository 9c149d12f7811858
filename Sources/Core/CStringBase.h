#pragma once
// The framework's one string type. A string holds 8-bit characters (codes 0 to 255) or 32-bit
// characters, chosen by content: it switches to 32-bit the moment a wider code is stored or a
// 32-bit string is appended. Up to InlineBytes bytes (terminator included) live inside the
// object; longer texts live in an Allocator block with a few spare characters, and a string
// never goes back to its inline buffer nor shrinks its block.
//
// Comparison is by character code whatever the widths, so an 8-bit and a 32-bit string with the
// same codes are equal. Positions and lengths count characters from 0; -1 means "not found" or
// "to the end".
//
// There is exactly one instance (CString); its members are compiled once in the string's own
// source files.
#include "CLumoMemAllocator.h"

namespace lumo {

template <class Allocator, int InlineBytes, class Derived>
class CStringBase {
public:
    static_assert(sizeof(wchar_t) == 4, "32-bit characters are stored as wchar_t");

    // Spare room kept when text leaves the inline buffer or outgrows its block.
    static constexpr int SpareBytesASCII = 8;
    static constexpr int SpareBytesWide = 32;
    // Longest texts that stay inline.
    static constexpr int InlineCharsASCII = InlineBytes - 1;
    static constexpr int InlineCharsWide = InlineBytes / 4 - 1;

    // A shared empty 8-bit string for defaults passed by reference. Constant-initialised, so it
    // is usable from any static initialiser.
    static const Derived EmptyString;

    constexpr CStringBase() : data(inlineBuffer), capacity(0), length(0), inlineBuffer{}, wide(0) {}
    CStringBase(const CStringBase& other);
    CStringBase(CStringBase&& other) noexcept;
    ~CStringBase()
    {
        if (data != inlineBuffer)
            Allocator::freemem(data);
    }

    // Strings made with new live in the allocator too.
    static void* operator new(size_t size) { return Allocator::allocmem(size); }
    static void operator delete(void* block) { Allocator::freemem(block); }
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void*, void*) noexcept {}

    // Takes over the source's width (an 8-bit source goes through assign()).
    CStringBase& operator=(const CStringBase& other);
    CStringBase& operator=(CStringBase&& other) noexcept;

    // ---- Content and storage ----

    // Replaces the content with n bytes (8-bit).
    void assign(const char* text, int n);
    // Replaces the content with n 32-bit codes; the string is 32-bit afterwards.
    void assignWideChar(const wchar_t* text, int n);

    // Makes room for n characters in the current width and writes the terminator at n. With
    // keep the old content stays; characters between the old and the new length are undefined.
    void setLength(int n, bool keep);
    // For a string being built: 8-bit (or 32-bit), room for n characters, content undefined.
    // Returns the storage; the caller writes n characters.
    char* setLengthInitASCII(int n);
    wchar_t* setLengthInitWideChar(int n);
    // Converts an 8-bit string to 32-bit in place; the caller has checked it is 8-bit.
    void forceWideCharNoCheck();
    // After outside code wrote into the buffer: cuts the length at the first zero character.
    void findZeroAndShrink();
    void clear() { setLength(0, false); }

    bool isEmpty() const { return length == 0; }
    int getLength() const { return length; }
    bool isWideChar() const { return wide != 0; }
    // The code at position i; no bounds check.
    int operator[](int i) const
    {
        return wide ? reinterpret_cast<const wchar_t*>(data)[i] : static_cast<unsigned char>(data[i]);
    }

    // The characters and their terminator: bytes of an 8-bit string, codes of a 32-bit one.
    const char* getASCIIPtr() const { return data; }
    char* getASCIIPtr() { return data; }
    const wchar_t* getWideCharPtr() const { return reinterpret_cast<const wchar_t*>(data); }
    wchar_t* getWideCharPtr() { return reinterpret_cast<wchar_t*>(data); }

    // Storage introspection: whether the text is in the inline buffer, and the size of the
    // block it is in otherwise.
    bool isInlineData() const { return data == inlineBuffer; }
    int getCapacity() const { return capacity; }

    // ---- Comparison ----

    // Negative, zero or positive by character codes; a prefix orders first.
    int compare(const CStringBase& other) const;
    int compare(const char* text) const;
    bool operator==(const CStringBase& other) const { return compare(other) == 0; }
    bool operator!=(const CStringBase& other) const { return compare(other) != 0; }
    bool operator<(const CStringBase& other) const { return compare(other) < 0; }
    bool operator==(const char* text) const { return compare(text) == 0; }
    bool operator!=(const char* text) const { return compare(text) != 0; }

    // ---- Concatenation ----

    // The result is 32-bit exactly when either operand was.
    void append(const CStringBase& other);
    void append(const char* text);
    Derived& operator+=(const CStringBase& other)
    {
        append(other);
        return static_cast<Derived&>(*this);
    }
    Derived& operator+=(const char* text)
    {
        append(text);
        return static_cast<Derived&>(*this);
    }
    // One byte; zero-extended in a 32-bit string.
    Derived& operator+=(char c);
    // One character by code: widens an 8-bit string for a code outside 0 to 255.
    Derived& operator+=(int code);
    Derived operator+(const char* text) const;
    Derived operator+(const CStringBase& other) const;

    // ---- Searching ----
    // First occurrence at or after from; -1 for an empty pattern or from at or past the end.
    int find(const char* pattern, int from = 0) const;
    int find(const CStringBase& pattern, int from = 0) const;
    int findInner(const char* pattern, int n, int from) const;
    int findInner(const wchar_t* pattern, int n, int from) const;
    // Last occurrence starting at or before from (-1: anywhere).
    int rfind(const CStringBase& pattern, int from = -1) const;
    template <class T>
    int rfindInner(const T* pattern, int n, int from) const;
    // The byte's code at or after from / at or before from (-1: from the last character).
    int findChar(char c, int from = 0) const;
    int rfindChar(char c, int from = -1) const;
    // Whether the string starts with the prefix; an empty prefix always matches.
    bool isBeginningEqual(const char* prefix) const;
    bool isBeginningEqual(const wchar_t* prefix) const;

    // ---- Editing ----
    // count characters from pos in this string's width; count -1 (or past the end) means to
    // the end; nothing left gives an empty 8-bit string.
    Derived substr(int pos, int count = -1) const;
    // Replaces count characters from pos (count -1: to the end) by text; a pos at or past the
    // end appends.
    void replace(int pos, int count, const Derived& text);
    void replace(int pos, int count, const CStringBase& text);
    void replace(int pos, int count, const char* text);
    // Replaces every occurrence of what, left to right; the inserted text is never searched.
    void replace(const char* what, const char* with);
    // A copy without leading and trailing tabs, line feeds, carriage returns and spaces.
    Derived trim() const;
    // A copy with the locale's lower case of every character in the byte range (bytes 0x80 to
    // 0xFF of an 8-bit string stay as they are).
    Derived tolower() const;
    // Whether the string from pos matches the pattern from patternPos: '*' any run of
    // characters, '?' exactly one, anything else itself (case counts).
    bool doPatternMatch(const CStringBase& pattern, int pos = 0, int patternPos = 0) const;

    // ---- Encodings ----
    // Replaces the content with the characters of zero-terminated UTF-8 (leniently decoded,
    // see readCharUTF8); 32-bit when a code above 255 occurs, else 8-bit.
    void assignUTF8(const unsigned char* text);
    // An 8-bit copy, each 32-bit character cut to its low byte.
    Derived convertToASCII() const;

    // ---- Numbers ----
    // Parsing is strict about the whole text (no blanks, nothing after the number); ok, which
    // may be null, tells whether the text was a number.

    // Integers: an optional '-', then '#', '$', "0x" or "0X" for base 16, else base 10; the
    // value wraps in 32-bit arithmetic. 0 when not a number.
    template <class T>
    static int stoiInner(const T* text, bool* ok);
    // Decimals: an optional sign, '.' or ',' as the separator, an optional exponent. When the
    // text is not a number, the value of the part read before the offending character.
    template <class T>
    static double stofInner(const T* text, bool* ok);
    int stoi(bool* ok = nullptr) const;
    double stof(bool* ok = nullptr) const;
    // The whole string as a number, or def when it is not one.
    int getInt(int def, bool* ok = nullptr) const;
    double getDouble(double def, bool* ok = nullptr) const;

    // The value in the radix (2 to 36, upper-case letters), zero-padded to at least width
    // characters counting the sign.
    template <class T>
    static Derived itos(T value, int width = 0, int radix = 10);
    // value / 10^decimals with exactly decimals fraction digits.
    static Derived convertIntToStringDec(long long value, int decimals);
    // The value rounded half away from zero to decimals (0 to 20) fraction digits; "nan", "inf"
    // and "-inf" for values that are not finite, and the nearest 64-bit integer (scaled) for
    // values beyond that range.
    static Derived ftos(double value, int decimals);

protected:
    int charBytes() const { return wide ? 4 : 1; }
    // Whether p points into this string's current storage (a source that moves when we grow).
    bool pointsIntoStorage(const void* p) const;
    // Moves other's content into this string, which holds no block.
    void takeOver(CStringBase& other);
    // Appends count characters of source from pos (in range), widening as append() does.
    void appendRange(const CStringBase& source, int pos, int count);
    // replace() for a text that does not lie in this string's storage.
    template <class Text>
    void replaceUnshared(int pos, int count, const Text& text);

    char* data;
    int capacity;
    int length;
    alignas(4) char inlineBuffer[InlineBytes];
    unsigned char wide;
};

} // namespace lumo
