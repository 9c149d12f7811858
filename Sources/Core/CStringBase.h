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

protected:
    int charBytes() const { return wide ? 4 : 1; }
    // Whether p points into this string's current storage (a source that moves when we grow).
    bool pointsIntoStorage(const void* p) const;
    // Moves other's content into this string, which holds no block.
    void takeOver(CStringBase& other);

    char* data;
    int capacity;
    int length;
    alignas(4) char inlineBuffer[InlineBytes];
    unsigned char wide;
};

} // namespace lumo
