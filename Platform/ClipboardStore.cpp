/*
 * Keeps the clipboard as a short list of entries behind one mutex, which each read or change holds
 * from start to end. Bytes are copied in by putData and setText and copied out by copyData and
 * getText, so no caller holds a reference into the list. A flavour is found by linear search, and
 * the list's order decides which entry getText returns.
 */
#include "ClipboardStore.h"

namespace lumo {

ClipboardStore& ClipboardStore::shared()
{
    // Never destroyed: a copy during static destruction still finds it.
    static ClipboardStore* instance = new ClipboardStore;
    return *instance;
}

bool ClipboardStore::clear()
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.clear();
    return true;
}

void ClipboardStore::putData(ClipboardFlavor flavor, std::string_view bytes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (Entry& entry : entries_) {
        if (entry.flavor == flavor) {
            // Overwriting in place keeps the entry's position, so replacing data does not change
            // which flavour getText picks.
            entry.bytes.assign(bytes);
            return;
        }
    }
    entries_.push_back(Entry{flavor, std::string(bytes)});
}

bool ClipboardStore::copyData(ClipboardFlavor flavor, std::string& bytes) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (const Entry& entry : entries_) {
        if (entry.flavor == flavor) {
            bytes = entry.bytes;
            return true;
        }
    }
    return false;
}

std::vector<ClipboardFlavor> ClipboardStore::flavors() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<ClipboardFlavor> result;
    result.reserve(entries_.size());
    for (const Entry& entry : entries_)
        result.push_back(entry.flavor);
    return result;
}

bool ClipboardStore::isEmpty() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.empty();
}

void ClipboardStore::setText(std::string_view utf8)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Clearing and adding under one lock keeps other threads from seeing an empty clipboard in
    // between.
    entries_.clear();
    entries_.push_back(Entry{ClipboardFlavor::Utf8PlainText, std::string(utf8)});
}

bool ClipboardStore::getText(std::string& bytes, ClipboardFlavor& flavor) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.empty())
        return false;
    bytes = entries_.front().bytes;
    flavor = entries_.front().flavor;
    return true;
}

} // namespace lumo
