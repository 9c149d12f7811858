#pragma once
// An in-process clipboard: one item holding data under one or more plain-text flavours, kept
// as the bytes given (UTF-8 stays UTF-8, UTF-16 is 16-bit units in native order). There is no
// display server to share it with, so it serves the process alone. Thread-safe.
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace lumo {

enum class ClipboardFlavor {
    Utf16PlainText,
    Utf8PlainText,
    PlainText, // bytes of an unspecified 8-bit encoding
};

class ClipboardStore {
public:
    // The process's clipboard.
    static ClipboardStore& shared();

    // Empties the clipboard. Returns whether it is empty afterwards (always, here).
    bool clear();

    // Adds the data under a flavour, replacing earlier data of that flavour. Flavours keep the
    // order in which they were first put.
    void putData(ClipboardFlavor flavor, std::string_view bytes);

    // False, leaving `bytes` alone, when the flavour is absent.
    bool copyData(ClipboardFlavor flavor, std::string& bytes) const;

    std::vector<ClipboardFlavor> flavors() const;
    bool isEmpty() const;

    // Replaces the whole content by UTF-8 text, as one item with the UTF-8 flavour only.
    void setText(std::string_view utf8);

    // The data of the first flavour put (every flavour here is a text flavour), with that
    // flavour; false when the clipboard is empty.
    bool getText(std::string& bytes, ClipboardFlavor& flavor) const;

private:
    struct Entry {
        ClipboardFlavor flavor;
        std::string bytes;
    };

    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

} // namespace lumo
