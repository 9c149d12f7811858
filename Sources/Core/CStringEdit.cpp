// Searching, editing, placeholders and wildcard matching of the string.
#include "CString.h"

#include "CArray.h"
#include "CStructArray.h"

#include <cctype>
#include <cstring>
#include <cwchar>

namespace lumo {

// Shorthand for the head of each template member defined below. The searches narrow down to
// findInner and rfindInner, which pick a loop by the widths of text and pattern. The edits build
// their results with substr, append and appendRange, which settle the width of the result.
// Template bodies that live in a source file are invisible to other sources, so the explicit
// instantiations at the end are what other code links against. Splitting, joining and placeholder
// filling are ordinary members of CString built on the same pieces.
#define LUMO_STRING_TEMPLATE template <class Allocator, int InlineBytes, class Derived>
#define LUMO_STRING CStringBase<Allocator, InlineBytes, Derived>

namespace {

// The code of a character of either width (bytes zero-extended).
[[maybe_unused]] inline long codeOf(char c)
{
    // Plain char may be signed, so without the cast byte 0xE9 could become -23 and never equal the
    // 32-bit code 233.
    return static_cast<unsigned char>(c);
}
[[maybe_unused]] inline long codeOf(unsigned char c)
{
    return c;
}
[[maybe_unused]] inline long codeOf(wchar_t c)
{
    return c;
}

// First start in [from, length - n] where the n pattern codes occur, or -1.
template <class H, class P>
int searchCodes(const H* text, int length, const P* pattern, int n, int from)
{
    // Reads pattern[0] unconditionally, so callers must rule out an empty pattern first.
    const long first = codeOf(pattern[0]);
    // When the pattern is longer than the text, length - n is negative and the loop never runs,
    // given that from is at least 0.
    for (int i = from; i <= length - n; ++i) {
        if (codeOf(text[i]) != first)
            continue;
        int j = 1;
        while (j < n && codeOf(text[i + j]) == codeOf(pattern[j]))
            ++j;
        if (j == n)
            return i;
    }
    return -1;
}

// Last start at or below start where the n pattern codes occur, or -1.
template <class H, class P>
int searchCodesBackwards(const H* text, const P* pattern, int n, int start)
{
    // The caller must ensure start + n <= length, since text[i + j] is read without a bounds
    // check. A negative start skips the loop and gives -1.
    for (int i = start; i >= 0; --i) {
        int j = 0;
        while (j < n && codeOf(text[i + j]) == codeOf(pattern[j]))
            ++j;
        if (j == n)
            return i;
    }
    return -1;
}

inline bool isBlank(int code)
{
    // Tab, line feed, carriage return and space only; other Unicode blanks such as code 160 are
    // kept by trim().
    return code == 9 || code == 10 || code == 13 || code == 32;
}

} // namespace

// ---- Searching ----

LUMO_STRING_TEMPLATE
int LUMO_STRING::find(const char* pattern, int from) const
{
    return findInner(pattern, static_cast<int>(std::strlen(pattern)), from);
}

LUMO_STRING_TEMPLATE
int LUMO_STRING::find(const CStringBase& pattern, int from) const
{
    // The pattern's width picks the overload here, and findInner then branches on this string's
    // own width, so all four combinations are covered.
    if (pattern.wide)
        return findInner(pattern.getWideCharPtr(), pattern.length, from);
    return findInner(pattern.data, pattern.length, from);
}

LUMO_STRING_TEMPLATE
int LUMO_STRING::findInner(const char* pattern, int n, int from) const
{
    if (from < 0)
        from = 0;
    // Also keeps the lengths passed on below positive: past this point n is at least 1 and from
    // lies inside the text.
    if (n <= 0 || from >= length)
        return -1;
    if (wide)
        return searchCodes(getWideCharPtr(), length, pattern, n, from);
    // Both sides are bytes, so a plain memory search gives the same answer as comparing codes. It
    // works by length, so a zero character in the text does not stop it.
    const void* hit = memmem(data + from, static_cast<size_t>(length - from), pattern, static_cast<size_t>(n));
    return hit == nullptr ? -1 : static_cast<int>(static_cast<const char*>(hit) - data);
}

LUMO_STRING_TEMPLATE
int LUMO_STRING::findInner(const wchar_t* pattern, int n, int from) const
{
    if (from < 0)
        from = 0;
    if (n <= 0 || from >= length)
        return -1;
    if (wide)
        return searchCodes(getWideCharPtr(), length, pattern, n, from);
    // The pattern cannot be narrowed to bytes, because a code above 255 must fail to match rather
    // than be cut to its low byte.
    return searchCodes(data, length, pattern, n, from);
}

LUMO_STRING_TEMPLATE
int LUMO_STRING::rfind(const CStringBase& pattern, int from) const
{
    if (pattern.wide)
        return rfindInner(pattern.getWideCharPtr(), pattern.length, from);
    return rfindInner(pattern.data, pattern.length, from);
}

LUMO_STRING_TEMPLATE
template <class T>
int LUMO_STRING::rfindInner(const T* pattern, int n, int from) const
{
    if (n <= 0)
        return -1;
    int start = from;
    // A start too close to the end is pulled back to the last place where the pattern fits: with
    // length 5, n 2 and from 4 the search starts at 3. If the pattern is longer than the text,
    // start turns negative and the result is -1. The sum is done in long so that a large from
    // cannot overflow int.
    if (from < 0 || static_cast<long>(from) + n > length)
        start = length - n;
    if (wide)
        return searchCodesBackwards(getWideCharPtr(), pattern, n, start);
    return searchCodesBackwards(data, pattern, n, start);
}

LUMO_STRING_TEMPLATE
int LUMO_STRING::findChar(char c, int from) const
{
    if (from < 0)
        from = 0;
    if (from >= length)
        return -1;
    if (!wide) {
        const void* hit = std::memchr(data + from, c, static_cast<size_t>(length - from));
        return hit == nullptr ? -1 : static_cast<int>(static_cast<const char*>(hit) - data);
    }
    const wchar_t* w = getWideCharPtr();
    // Goes through unsigned char so that byte 0xE9 looks for code 233 and not for a negative
    // value.
    const wchar_t code = static_cast<unsigned char>(c);
    for (int i = from; i < length; ++i)
        if (w[i] == code)
            return i;
    return -1;
}

LUMO_STRING_TEMPLATE
int LUMO_STRING::rfindChar(char c, int from) const
{
    // For an empty string this sets from to -1, so the loop below does not run and the result is
    // -1.
    if (from < 0 || from >= length)
        from = length - 1;
    const long code = codeOf(c);
    for (int i = from; i >= 0; --i)
        if ((*this)[i] == code)
            return i;
    return -1;
}

LUMO_STRING_TEMPLATE
bool LUMO_STRING::isBeginningEqual(const char* prefix) const
{
    const size_t n = std::strlen(prefix);
    // Must come before the comparisons, which read n characters of this string.
    if (n > static_cast<size_t>(length))
        return false;
    if (!wide)
        return std::memcmp(data, prefix, n) == 0;
    // With start 0 the backward search makes a single attempt, at position 0, so it serves as a
    // prefix comparison across widths. An empty prefix matches there at once.
    return searchCodesBackwards(getWideCharPtr(), prefix, static_cast<int>(n), 0) == 0;
}

LUMO_STRING_TEMPLATE
bool LUMO_STRING::isBeginningEqual(const wchar_t* prefix) const
{
    const size_t n = std::wcslen(prefix);
    if (n > static_cast<size_t>(length))
        return false;
    if (n == 0)
        return true;
    if (wide)
        return std::wmemcmp(getWideCharPtr(), prefix, n) == 0;
    return searchCodesBackwards(data, prefix, static_cast<int>(n), 0) == 0;
}

// ---- Editing ----

LUMO_STRING_TEMPLATE
void LUMO_STRING::appendRange(const CStringBase& source, int pos, int count)
{
    // Widening has to come before setLength, which makes room in the current width. An 8-bit
    // source never narrows a 32-bit target; its bytes are zero-extended below.
    if (!wide && source.wide)
        forceWideCharNoCheck();
    // Remembered now because setLength changes length; the new characters go from the old end
    // onwards.
    const int start = length;
    setLength(start + count, true); // source is never this string
    if (!wide) {
        std::memcpy(data + start, source.data + pos, static_cast<size_t>(count));
        return;
    }
    wchar_t* to = getWideCharPtr() + start;
    if (source.wide) {
        std::memcpy(to, source.getWideCharPtr() + pos, static_cast<size_t>(count) * 4);
    } else {
        const auto* from = reinterpret_cast<const unsigned char*>(source.data) + pos;
        for (int i = 0; i < count; ++i)
            to[i] = from[i];
    }
}

LUMO_STRING_TEMPLATE
Derived LUMO_STRING::substr(int pos, int count) const
{
    // A negative pos is moved to 0 without shortening count, so substr(-2, 3) gives the first
    // three characters.
    if (pos < 0)
        pos = 0;
    if (pos > length)
        pos = length;
    // The sum is done in long, so a huge count means "to the end" instead of overflowing. Negative
    // counts other than -1 fall through to the empty result below.
    if (count == -1 || static_cast<long>(pos) + count > length)
        count = length - pos;
    Derived result;
    if (count < 1)
        return result;
    if (wide)
        std::memcpy(result.setLengthInitWideChar(count), getWideCharPtr() + pos, static_cast<size_t>(count) * 4);
    else
        std::memcpy(result.setLengthInitASCII(count), data + pos, static_cast<size_t>(count));
    return result;
}

LUMO_STRING_TEMPLATE
template <class Text>
void LUMO_STRING::replaceUnshared(int pos, int count, const Text& text)
{
    if (pos < 0)
        pos = 0;
    // The tail has to be copied out before the string is cut at pos. For "abcdef" with pos 1,
    // count 2 and text "X", the tail is "def", the string is cut to "a", and the two appends give
    // "aXdef". With a negative count the tail stays empty, so everything from pos on is replaced.
    Derived tail;
    if (count >= 0 && static_cast<long>(pos) + count < length)
        tail = substr(pos + count, -1);
    if (pos < length)
        setLength(pos, true);
    append(text);
    append(tail);
}

LUMO_STRING_TEMPLATE
void LUMO_STRING::replace(int pos, int count, const Derived& text)
{
    replace(pos, count, static_cast<const CStringBase&>(text));
}

LUMO_STRING_TEMPLATE
void LUMO_STRING::replace(int pos, int count, const CStringBase& text)
{
    // replaceUnshared cuts this string before it appends text, so a string replacing part of
    // itself must be copied first or its end would already be gone.
    if (&text == this) {
        const CStringBase copy(text);
        replace(pos, count, copy);
        return;
    }
    replaceUnshared(pos, count, text);
}

LUMO_STRING_TEMPLATE
void LUMO_STRING::replace(int pos, int count, const char* text)
{
    // The same hazard for a raw pointer into this string's buffer: cutting or growing the storage
    // would change or move the text before it is appended.
    if (pointsIntoStorage(text)) {
        const Derived copy(text);
        replace(pos, count, static_cast<const CStringBase&>(copy));
        return;
    }
    replaceUnshared(pos, count, text);
}

LUMO_STRING_TEMPLATE
void LUMO_STRING::replace(const char* what, const char* with)
{
    const int n = static_cast<int>(std::strlen(what));
    // An empty what is never found by findInner, so it leaves the string unchanged instead of
    // looping forever.
    int hit = findInner(what, n, 0);
    if (hit < 0)
        return;
    // The result is built in a separate string, so this one stays intact as the search text, and
    // what and with may even point into it.
    Derived result;
    if (wide)
        result.setLengthInitWideChar(0);
    int done = 0;
    while (hit >= 0) {
        result.appendRange(*this, done, hit - done);
        result.append(with);
        // The search resumes after the match in the original text, so matches do not overlap and
        // inserted text is not seen: replacing "aa" by "b" in "aaa" gives "ba".
        done = hit + n;
        hit = findInner(what, n, done);
    }
    result.appendRange(*this, done, length - done);
    *this = static_cast<CStringBase&&>(result);
}

LUMO_STRING_TEMPLATE
Derived LUMO_STRING::trim() const
{
    int first = 0;
    while (first < length && isBlank((*this)[first]))
        ++first;
    int last = length - 1;
    // The bound last >= first stops the scan when everything is blank. The count passed to substr
    // is then 0 and can never be -1, which would mean "to the end".
    while (last >= first && isBlank((*this)[last]))
        --last;
    return substr(first, last - first + 1);
}

LUMO_STRING_TEMPLATE
Derived LUMO_STRING::tolower() const
{
    // Only codes the C library defines tolower for are passed to it: a byte above 0x7F of an
    // 8-bit string would go in as a negative char, a code above 255 is outside its table.
    Derived result;
    if (wide) {
        wchar_t* to = result.setLengthInitWideChar(length);
        const wchar_t* from = getWideCharPtr();
        for (int i = 0; i < length; ++i)
            to[i] = from[i] >= 0 && from[i] <= 255 ? static_cast<wchar_t>(::tolower(static_cast<int>(from[i]))) : from[i];
    } else {
        char* to = result.setLengthInitASCII(length);
        for (int i = 0; i < length; ++i) {
            // Read as unsigned so that the test against 0x80 also works where char is signed.
            const unsigned char c = static_cast<unsigned char>(data[i]);
            to[i] = c < 0x80 ? static_cast<char>(::tolower(c)) : static_cast<char>(c);
        }
    }
    return result;
}

LUMO_STRING_TEMPLATE
bool LUMO_STRING::doPatternMatch(const CStringBase& pattern, int pos, int patternPos) const
{
    // Greedy matching with one back-tracking point, the last '*' met: it finds the same matches
    // as trying every split of the text at every '*', in time proportional to text × pattern
    // instead of exponential in the number of stars.
    int s = pos < 0 ? 0 : pos;
    int p = patternPos < 0 ? 0 : patternPos;
    const int n = length;
    const int m = pattern.length;
    int starPattern = -1;
    int starText = 0;
    while (s < n) {
        // Tested before the literal comparison, so a '*' in the pattern is a wildcard even when
        // the text holds a '*' at this place. The star first takes an empty run; the position
        // after it and the current text position are kept for retries.
        if (p < m && pattern[p] == '*') {
            starPattern = ++p;
            starText = s;
        } else if (p < m && (pattern[p] == '?' || pattern[p] == (*this)[s])) {
            ++s;
            ++p;
        } else if (starPattern >= 0) {
            // On a mismatch, or when the pattern ends before the text, the last star takes one
            // more character and matching resumes after it. With "*Xc" on "aXbXc", the X at 1
            // matches but 'b' is not 'c', so the star grows until the X at 3 is tried, and the
            // match succeeds.
            p = starPattern;
            s = ++starText;
        } else {
            return false;
        }
    }
    // The text is used up, so whatever is left of the pattern matches only if it is all stars,
    // each taking an empty run.
    while (p < m && pattern[p] == '*')
        ++p;
    return p >= m;
}

// ---- Splitting and joining ----

void CString::split(CStructArray<CString, 32>& out, int separator, bool skipEmpty, bool clearFirst) const
{
    if (clearFirst)
        out.clear();
    // An empty string yields no piece at all, not even an empty one when skipEmpty is false.
    if (length == 0)
        return;
    // The next separator at or after from, compared by code.
    const auto nextSeparator = [this, separator](int from) -> int {
        if (wide) {
            const wchar_t* w = getWideCharPtr();
            for (int i = from; i < length; ++i)
                if (w[i] == separator)
                    return i;
            return -1;
        }
        // memchr looks only at the low byte of its argument, so without this test code 300 would
        // match byte 44, a comma.
        if (separator < 0 || separator > 255)
            return -1;
        const void* hit = std::memchr(data + from, separator, static_cast<size_t>(length - from));
        return hit == nullptr ? -1 : static_cast<int>(static_cast<const char*>(hit) - data);
    };
    int start = 0;
    // start is below length at the top of each round, so the search range and the last piece are
    // never empty.
    for (;;) {
        const int at = nextSeparator(start);
        if (at < 0) {
            out.add(substr(start, -1));
            return;
        }
        if (start < at)
            out.add(substr(start, at - start));
        else if (!skipEmpty)
            out.add(EmptyString);
        start = at + 1;
        // Handled here because another round would start at the end of the text: "a," adds "a"
        // first and then the empty piece after the comma.
        if (start >= length) { // ended with a separator
            if (!skipEmpty)
                out.add(EmptyString);
            return;
        }
    }
}

void CString::join(const CStructArray<CString, 32>& items, int separator)
{
    // Reset before setLength, which works in the current width, so the result starts as 8-bit and
    // widens only if a separator or an item calls for it.
    wide = 0;
    setLength(0, false);
    for (int i = 0; i < items.getCount(); ++i) {
        // Separators go between items even when those are empty, so "a" and "" joined by a comma
        // give "a,".
        if (i > 0)
            *this += separator;
        append(items[i]);
    }
}

// ---- Placeholders ----

CString CString::substArgs(const CArray<const CString*, 32>& args) const
{
    // An empty list passes null for the array, which is never read because the count of 0 fails
    // the index test.
    return substArgs(args.getCount() > 0 ? args.getItems() : nullptr, args.getCount());
}

CString CString::substArgs(const CString* const* args, int count) const
{
    CString result;
    for (int i = 0; i < length; ++i) {
        const int c = (*this)[i];
        if (c != '%') {
            // c is an int, so this appends by character code and widens the result when the code
            // is above 255.
            result += c;
            continue;
        }
        // A lone '%' at the very end is dropped.
        if (i + 1 >= length)
            break;
        // Steps over the character after '%' whatever it is, so "%%1" gives "%1" and not '%'
        // followed by argument 1.
        const int next = (*this)[++i];
        if (next == '%') {
            result += '%';
        } else if (next >= '1' && next <= '9') {
            // Just one digit is read, so "%10" is argument 1 followed by '0'. The argument's text
            // goes straight to the result and is not scanned for placeholders itself.
            const int index = next - '1';
            if (index < count && args[index] != nullptr)
                result.append(*args[index]);
        }
    }
    return result;
}

using StringBase = CStringBase<CLumoMemAllocator, 27, CString>;
// The header declares the class instantiation extern, so a template member defined above needs its
// own line here, or calls from other sources fail to link. A member template such as rfindInner
// needs one line for each character type. replaceUnshared has none because the replace overloads
// here instantiate it themselves.
template int StringBase::find(const char*, int) const;
template int StringBase::find(const StringBase&, int) const;
template int StringBase::findInner(const char*, int, int) const;
template int StringBase::findInner(const wchar_t*, int, int) const;
template int StringBase::rfind(const StringBase&, int) const;
template int StringBase::rfindInner<char>(const char*, int, int) const;
template int StringBase::rfindInner<wchar_t>(const wchar_t*, int, int) const;
template int StringBase::findChar(char, int) const;
template int StringBase::rfindChar(char, int) const;
template bool StringBase::isBeginningEqual(const char*) const;
template bool StringBase::isBeginningEqual(const wchar_t*) const;
template void StringBase::appendRange(const StringBase&, int, int);
template CString StringBase::substr(int, int) const;
template void StringBase::replace(int, int, const CString&);
template void StringBase::replace(int, int, const StringBase&);
template void StringBase::replace(int, int, const char*);
template void StringBase::replace(const char*, const char*);
template CString StringBase::trim() const;
template CString StringBase::tolower() const;
template bool StringBase::doPatternMatch(const StringBase&, int, int) const;

} // namespace lumo
