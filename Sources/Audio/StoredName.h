#pragma once
// Names of banks and presets as stored: counted bytes that other programs may have written, in
// Latin-1, with a NUL inside or with stray, overlong or surrogate sequences. The string decoder
// drops or rewrites such bytes, so a name read through it and written back would lose them
// without anyone having touched it. Here every well-formed UTF-8 character (no NUL, overlong
// form, surrogate or code above 0x10FFFF) becomes its code, and every other byte b the code
// ByteBase + b, a lone low surrogate that no decoded text holds: the name keeps its bytes through
// any copy, and is written back exactly as read while no one changes it. Names the product writes
// are well formed and read exactly as the decoder reads them.
//
// Shown, each such code is one U+FFFD (shown()), so a malformed sequence is visible and what
// follows it is kept.
#include "CInputStream.h"
#include "COutputStream.h"
#include "CString.h"

namespace lumo::storedname {

// The code of the byte b (0 to 0xFF) that is not part of a well-formed character.
constexpr int ByteBase = 0xDC00;
// What a byte held as ByteBase + b is shown as.
constexpr int Replacement = 0xFFFD;

// Whether the code holds a byte not part of a well-formed character.
constexpr bool isHeldByte(long code)
{
    return code >= ByteBase && code <= ByteBase + 0xFF;
}

// The n bytes as a name.
void decode(const unsigned char* bytes, int n, CString& name);
// The bytes of the name: each held byte as itself, every other character in UTF-8 (codes that
// no UTF-8 text holds are left out, as CString::convertToUTF8 leaves them); no zero byte after.
void encode(const CString& name, CBuffer<unsigned char, 48, CLumoMemAllocator>& out);
// The bytes encode() gives, counted without holding them.
long long encodedBytes(const CString& name);

// A stored name: an int32 byte count and that many bytes. A count below zero or above
// CInputStream::MaxStringBytes is refused, as CInputStream::readRecordString refuses it.
long read(CInputStream& stream, CString& name);
// The name as read() reads it back; one whose bytes are longer than a reader accepts is refused
// and nothing is written.
long write(COutputStream& stream, const CString& name);

// The name with each held byte as U+FFFD, for lists, menus, titles and messages; a name without
// one comes back as it is.
CString shown(const CString& name);
// Whether the name holds a byte not part of a well-formed character.
bool holdsBytes(const CString& name);

} // namespace lumo::storedname
