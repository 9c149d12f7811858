/*
 * Moves text between CString and the clipboard store through one shared pointer. Both directions
 * first call init, which fills the pointer once, and give up quietly if it is still null. Reading
 * walks the store's flavours in the order offered and decodes the first text one whose bytes can
 * be copied; writing empties the store and then puts in a single UTF-8 entry.
 */
#include "CClipboard.h"

#include "CBuffer.h"
#include "ClipboardStore.h"

#include <cstring>
#include <string>
#include <string_view>

namespace lumo {

ClipboardStore* CClipboard::theClipboard = nullptr;

namespace {

bool isTextFlavor(ClipboardFlavor flavor)
{
    return flavor == ClipboardFlavor::Utf16PlainText || flavor == ClipboardFlavor::Utf8PlainText ||
           flavor == ClipboardFlavor::PlainText;
}

void decodeUtf16(const std::string& bytes, CString& text)
{
    // An odd last byte is dropped: 5 bytes give 2 units.
    const size_t units = bytes.size() / 2;
    for (size_t i = 0; i < units; ++i) {
        uint16_t unit;
        // Copied rather than cast, since the bytes need not be aligned for a uint16_t; they are
        // taken in the machine's own byte order.
        std::memcpy(&unit, bytes.data() + 2 * i, 2);
        // Each unit is one character; surrogate pairs stay two characters.
        text += static_cast<int>(unit);
    }
}

void decodeUtf8(const std::string& bytes, CString& text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(bytes.data());
    int left = static_cast<int>(bytes.size());
    // A zero from readCharUTF8 ends the loop, so a zero character never reaches the text.
    for (int c = readCharUTF8(p, left); c != 0; c = readCharUTF8(p, left))
        text += c;
}

void decodePlain(const std::string& bytes, CString& text)
{
    text.assign(bytes.data(), static_cast<int>(bytes.size()));
}

} // namespace

void CClipboard::init()
{
    if (theClipboard == nullptr)
        theClipboard = &ClipboardStore::shared();
}

void CClipboard::getText(CString& text)
{
    text.clear();
    init();
    if (theClipboard == nullptr)
        return;
    for (ClipboardFlavor flavor : theClipboard->flavors()) {
        if (!isTextFlavor(flavor))
            continue;
        std::string bytes;
        // A flavour that cannot be copied is passed over, and a later text flavour may still
        // serve.
        if (!theClipboard->copyData(flavor, bytes))
            continue;
        switch (flavor) {
        case ClipboardFlavor::Utf16PlainText:
            decodeUtf16(bytes, text);
            break;
        case ClipboardFlavor::Utf8PlainText:
            decodeUtf8(bytes, text);
            break;
        case ClipboardFlavor::PlainText:
            decodePlain(bytes, text);
            break;
        }
        return;
    }
}

void CClipboard::setText(const CString& text)
{
    init();
    if (theClipboard == nullptr || !theClipboard->clear())
        return;
    // Codes that are not Unicode scalar values are left out; a zero character inside the text
    // becomes the first zero byte, where the clipboard's text ends.
    CBuffer<unsigned char, 48> utf8;
    text.convertToUTF8(utf8);
    const char* bytes = reinterpret_cast<const char*>(utf8.getPtr());
    theClipboard->putData(ClipboardFlavor::Utf8PlainText, std::string_view(bytes, std::strlen(bytes)));
}

} // namespace lumo
