#include "CAudioPreset.h"

#include "CAudioParamReader.h"
#include "CCompressedBlockReader.h"
#include "CMemoryReader.h"
#include "COutputSizeStream.h"
#include "CRecordFileRefusal.h"
#include "PresetPlainForm.h"
#include "CResourceReader.h"
#include "ErrorCodes.h"
#include "StoredName.h"

#include <algorithm>
#include <cstring>
#include <optional>

LUMO_SOURCE_FILE("Sources/Audio/CAudioPreset")

namespace lumo {

namespace {

using namespace presetform;

// The longest run of items walked in place before the next run: their bytes stay in the
// nearest cache between the check and the copy.
constexpr int ItemRunBytes = 16384;

// The presets one plain run reads side by side: each walks its own entries, so their cache
// misses overlap instead of following one another.
constexpr int PresetRunWidth = 16;

void assignPlainString(CString& out, const unsigned char* data)
{
    const int length = loadInt32(data);
    char* text = out.setLengthInitASCII(length);
    if (length > 0)
        std::memcpy(text, data + 4, static_cast<size_t>(length));
}

bool isSameKey(const CString& key, const unsigned char* text, int length)
{
    return !key.isWideChar() && key.getLength() == length &&
           std::memcmp(key.getASCIIPtr(), text, static_cast<size_t>(length)) == 0;
}

// What readBytes leaves: exactly the bytes, inline up to the buffer's own area. Storage of the
// same length is written over, not given back and taken again.
void assignItemBytes(CBuffer<unsigned char, 48, CLumoMemAllocator>& out, const unsigned char* bytes, int length)
{
    if (out.getPtr() == nullptr || out.getCapacity() != length)
        out.allocinit(length);
    if (length > 0)
        std::memcpy(out.getPtr(), bytes, static_cast<size_t>(length));
}

// Reading over the entries already there: they are overwritten in order while the keys read
// match theirs, as they do when a list is read again over its last reading, so no entry is
// freed and made anew. From the first key that differs on, the rest go and the items are
// entered as usual.
class PresetItemOverwriter {
public:
    explicit PresetItemOverwriter(CMap<CString, CAudioPresetItem>& items) : items(items), reuse(items.begin()) {}

    // The entry whose bytes the item with that key gets.
    CAudioPresetItem& entry(const CString& key)
    {
        settle();
        if (reuse != items.end() && mapkey::compare(key, reuse.key()) == 0)
            return taken();
        dropRest();
        return items.insertNodeLast(key)->value;
    }
    // entry() for a key of plain ASCII in place, made into a string only when it is new.
    CAudioPresetItem& entry(const unsigned char* text, int length)
    {
        settle();
        if (reuse != items.end() && isSameKey(reuse.key(), text, length))
            return taken();
        CString key;
        if (length > 0)
            std::memcpy(key.setLengthInitASCII(length), text, static_cast<size_t>(length));
        return entry(key);
    }
    // Steps past the entry last given out. entry() does it on its own; readers walking several
    // presets call it for all of them in a row, so that the steps' cache misses overlap.
    void settle()
    {
        if (!isTaken)
            return;
        isTaken = false;
        ++reuse;
        if (reuse != items.end()) {
            const auto* node = reinterpret_cast<const char*>(reuse.getNode());
            __builtin_prefetch(node + 64);
            __builtin_prefetch(node + 128);
        }
    }
    // What was not read over goes.
    void dropRest()
    {
        settle();
        while (reuse != items.end()) {
            auto gone = reuse;
            ++reuse;
            items.erase(gone);
        }
    }

private:
    CAudioPresetItem& taken()
    {
        isTaken = true;
        return reuse.value();
    }

    CMap<CString, CAudioPresetItem>& items;
    CMap<CString, CAudioPresetItem>::iterator reuse;
    bool isTaken = false;
};

} // namespace

long CAudioPreset::exportData(COutputStream& stream) const
{
    long error = storedname::write(stream, name);
    if (error == 0)
        error = stream.writeInt32(items.getCount());
    for (auto it = items.begin(); error == 0 && it != items.end(); ++it) {
        const CBuffer<unsigned char, 48>& bytes = it.value().data;
        error = stream.writeString(it.key());
        if (error == 0)
            error = stream.writeInt32(bytes.getCapacity());
        if (error == 0 && bytes.getCapacity() > 0)
            error = stream.write(bytes.getPtr(), bytes.getCapacity());
    }
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long long CAudioPreset::formBytes() const
{
    COutputSizeStream size;
    // The size stream never fails: an export failing on its own (a name no reader takes) is
    // met again where the preset is written.
    isError(exportData(size));
    return size.getSize();
}

long CAudioPreset::CHeldCost::take(long long bytes)
{
    held += bytes;
    return held > most ? CAudioParamReader::checkRange(held, "memory cost", 0, most) : 0;
}

long long CAudioPreset::heldBytes(const CString& text)
{
    const int length = text.getLength();
    if (text.isWideChar())
        for (int i = 0; i < length; ++i)
            if (text[i] > 255)
                return 4LL * length;
    return length;
}

long long CAudioPreset::heldBytes(const unsigned char* utf8, int n)
{
    int length = 0;
    bool wide = false;
    CInputStream::measureString(utf8, n, length, wide);
    return wide ? 4LL * length : length;
}

long long CAudioPreset::heldBytes() const
{
    long long held = heldBytes(name);
    for (auto it = items.begin(); it != items.end(); ++it)
        held += heldBytes(it.key()) + it.value().data.getCapacity() + ItemHeldBytes;
    return held;
}

long CAudioPreset::importData(CInputStream& stream)
{
    int dropped = 0;
    int itemsLeft = MaxItemCount;
    return importItems(stream, nullptr, dropped, itemsLeft);
}

long CAudioPreset::importData(CInputStream& stream, const ItemFilter& keep, int& dropped)
{
    int itemsLeft = MaxItemCount;
    return importItems(stream, &keep, dropped, itemsLeft);
}

long CAudioPreset::importBounded(CInputStream& stream, int& itemsLeft, const ItemFilter* keep, bool checked,
                                 CHeldCost* cost)
{
    int dropped = 0;
    return importItems(stream, keep, dropped, itemsLeft, checked, cost);
}

long CAudioPreset::importItems(CInputStream& stream, const ItemFilter* keep, int& dropped, int& itemsLeft,
                               bool checked, CHeldCost* cost)
{
    dropped = 0;
    // Bytes found plain as a whole list have had their cost counted with them.
    CHeldCost* const counted = checked ? nullptr : cost;
    CAudioParamReader reader(stream);
    int count = 0;
    long error = storedname::read(stream, name);
    if (error == 0 && counted != nullptr)
        error = counted->take(heldBytes(name));
    if (error == 0)
        error = stream.readInt32(count);
    // A count below zero is damage, never "no items": such a preset would wipe the registry's
    // stored state when it is activated.
    // Each item costs a map node in memory, whatever its bytes: the record holding the preset
    // bounds the items of all its presets, before any of them is made.
    if (error == 0)
        error = reader.checkRange(count, "item count", 0, std::min(MaxItemCount, itemsLeft));
    if (error == 0)
        error = reader.checkBytes(count, "item count", MinRecordBytes);
    if (error == 0)
        itemsLeft -= count;
    PresetItemOverwriter overwriter(items);
    const bool keepsNone = keep != nullptr && !*keep;
    int done = 0;
    auto* memory = dynamic_cast<CMemoryReader*>(&stream);
    // Items nothing takes, in bytes checked before: only their lengths are followed.
    if (memory != nullptr && error == 0 && checked && keepsNone && count > 0) {
        int available = 0;
        const unsigned char* data = memory->peek(available);
        int used = 0;
        skipCheckedItems(data, used, count);
        dropped = count;
        done = count;
        error = memory->skip(used);
    }
    CString key;
    CBuffer<unsigned char, 48> bytes;
    while (error == 0 && done < count) {
        // Bytes in memory are walked in place, a run of plain items at a time: no call per field,
        // and a key that matches its entry is never made into a string.
        if (memory != nullptr) {
            int available = 0;
            const unsigned char* data = memory->peek(available);
            int used = 0;
            const int run = countPlainItems(data, available, used, count - done, ItemRunBytes);
            if (run > 0) {
                // Plain keys cost their bytes: the run's bytes without its lengths.
                if (counted != nullptr)
                    error = counted->take(used - 8LL * run + static_cast<long long>(ItemHeldBytes) * run);
                if (error != 0)
                    break;
                // No item taken: the run is passed over whole.
                for (int i = 0; !keepsNone && i < run; ++i) {
                    const int keyLength = loadInt32(data);
                    const unsigned char* text = data + 4;
                    const int length = loadInt32(text + keyLength);
                    const unsigned char* itemBytes = text + keyLength + 4;
                    data = itemBytes + length;
                    if (keep != nullptr) {
                        CString itemKey;
                        if (keyLength > 0)
                            std::memcpy(itemKey.setLengthInitASCII(keyLength), text, static_cast<size_t>(keyLength));
                        if (!(*keep)(itemKey)) {
                            ++dropped;
                            continue;
                        }
                    }
                    assignItemBytes(overwriter.entry(text, keyLength).data, itemBytes, length);
                }
                if (keepsNone)
                    dropped += run;
                done += run;
                error = memory->skip(used);
                continue;
            }
        }
        // One item through the stream's reading, which refuses a damaged one with its exact
        // message: a key that is not plain, or an item not yet whole in memory.
        int length = 0;
        error = stream.readRecordString(key);
        if (error == 0)
            error = reader.readCount(length, "item length", 0, INT32_MAX, 1);
        if (error == 0 && counted != nullptr)
            error = counted->take(heldBytes(key) + length + ItemHeldBytes);
        if (error == 0)
            error = reader.readBytes(bytes, length);
        // An item cut off inside its bytes is not entered. The stored form is in key order.
        if (error != 0)
            break;
        ++done;
        if (keep != nullptr && (keepsNone || !(*keep)(key))) {
            ++dropped;
            continue;
        }
        overwriter.entry(key).data.moveFrom(bytes);
    }
    // As if the preset had been cleared first.
    overwriter.dropRest();
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

int CAudioPreset::importPlainRun(CMemoryReader& stream, CAudioPreset* const* presets, int count, int& itemsLeft,
                                 bool checked, CHeldCost* cost)
{
    struct Slot {
        const unsigned char* name;
        const unsigned char* item;
        int left;
    };
    Slot slots[PresetRunWidth];
    int available = 0;
    const unsigned char* data = stream.peek(available);
    int at = 0;
    int taken = 0;
    for (; taken < count && taken < PresetRunWidth; ++taken) {
        int head = at;
        int items = 0;
        int end = 0;
        if (checked) {
            head += 4 + loadInt32(data + head);
            items = loadInt32(data + head);
            head += 4;
            end = head;
            skipCheckedItems(data, end, items);
        } else {
            if (!isPlainString(data, available, head) ||
                !isPlainCount(data, available, head, items, std::min(MaxItemCount, itemsLeft)))
                break;
            end = head;
            if (countPlainItems(data, available, end, items, INT32_MAX) != items)
                break;
            // Plain strings cost their bytes: the preset's bytes without its lengths and counts.
            const long long held = (end - at) - 8LL - 8LL * items + static_cast<long long>(ItemHeldBytes) * items;
            if (cost != nullptr && cost->held + held > cost->most)
                break;
            if (cost != nullptr)
                cost->held += held;
        }
        slots[taken] = Slot{ data + at, data + head, items };
        itemsLeft -= items;
        at = end;
    }
    if (taken == 0)
        return 0;
    // Every byte of the run has been checked: nothing below can fail.
    std::optional<PresetItemOverwriter> overwriters[PresetRunWidth];
    for (int s = 0; s < taken; ++s) {
        assignPlainString(presets[s]->name, slots[s].name);
        overwriters[s].emplace(presets[s]->items);
    }
    for (bool more = true; more;) {
        more = false;
        for (int s = 0; s < taken; ++s) {
            Slot& slot = slots[s];
            if (slot.left == 0)
                continue;
            const int keyLength = loadInt32(slot.item);
            const unsigned char* key = slot.item + 4;
            const int length = loadInt32(key + keyLength);
            const unsigned char* bytes = key + keyLength + 4;
            slot.item = bytes + length;
            assignItemBytes(overwriters[s]->entry(key, keyLength).data, bytes, length);
            more = --slot.left > 0 || more;
        }
        for (int s = 0; s < taken; ++s)
            overwriters[s]->settle();
    }
    for (int s = 0; s < taken; ++s)
        overwriters[s]->dropRest();
    // Within the bytes checked above: the skip cannot fail.
    (void)stream.skip(at);
    return taken;
}

long CAudioPreset::readFileBlock(const CString& name, int tag, CBuffer<unsigned char, 48>& out, int maxLength,
                                 const CFormHead* head, long long* after)
{
    CResourceReader reader;
    long error = reader.open(name);
    if (error == 0)
        error = head != nullptr ? readHeadFirst(reader, tag, maxLength, *head, out, after)
                                : reader.readCompressedData(out, tag, maxLength);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioPreset::readHeadFirst(CPosInputStream& source, int tag, int maxLength, const CFormHead& head,
                                 CBuffer<unsigned char, 48>& out, long long* after)
{
    out.freeData();
    CCompressedBlockReader block;
    long long size = 0;
    long error = block.open(source, tag, maxLength);
    if (error == 0)
        error = block.getSize(size);
    const int length = static_cast<int>(size);
    // The name's length, the name and the count; a head of another shape is left to the form's
    // reader, which refuses it with its own message.
    CBuffer<unsigned char, 48> first;
    int done = 0;
    if (error == 0 && length >= 8) {
        unsigned char bytes[4];
        error = block.read(bytes, 4);
        const int nameLength = static_cast<int32_t>(loadLE32(bytes));
        const bool shaped = nameLength >= 0 && nameLength <= CInputStream::MaxStringBytes && nameLength <= length - 8;
        first.allocinit(shaped ? nameLength + 8 : 4);
        std::memcpy(first.getPtr(), bytes, 4);
        done = 4;
        if (error == 0 && shaped) {
            error = block.read(first.getPtr() + 4, nameLength + 4);
            done = nameLength + 8;
            if (error == 0)
                error = CAudioParamReader::checkRange(loadInt32(first.getPtr() + nameLength + 4), head.field, 0, head.most);
        }
    }
    if (error == 0) {
        out.allocinit(length);
        if (done > 0)
            std::memcpy(out.getPtr(), first.getPtr(), static_cast<size_t>(done));
        error = block.read(out.getPtr() + done, length - done);
    }
    if (error == 0)
        error = block.finish();
    // The file ends with its block: bytes after it are no part of a file of the form.
    if (const long long beyond = error == 0 ? CRecordFileRefusal::bytesAfter(source, block) : 0; beyond > 0) {
        if (after != nullptr)
            *after = beyond;
        error = LUMO_ERROR(0, getFullName(),
            "@lumostr_CAudioPreset_readFileBlock_BytesAfter The file goes on for %1 bytes after its block.",
            CString::itos(beyond));
    }
    if (error != 0) {
        out.freeData();
        return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CAudioPreset::checkEnd(CInputStream& stream, const char* field)
{
    if (long error = CAudioParamReader(stream).checkEnd(field))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioPreset::load(const CString& name)
{
    const auto import = [this](CInputStream& stream) { return importData(stream); };
    const CFormHead head{ "item count", MaxItemCount };
    if (long error = CAudioPreset::readFile(name, FileTag, MaxFormBytes, &head, import))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CAudioPreset::load(const CString& name, CRecordFileRefusal& why)
{
    why = CRecordFileRefusal::probe(name, FileTag, MaxFormBytes);
    if (why.why != CRecordFileRefusal::EWhy::None)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CAudioPreset_load_Refused Preset file '%1' refused.", name);
    CBuffer<unsigned char, 48> bytes;
    const CFormHead head{ "item count", MaxItemCount };
    long error = readFileBlock(name, FileTag, bytes, MaxFormBytes, &head, &why.after);
    CMemoryReader reader(bytes);
    if (error == 0)
        error = importData(reader);
    if (error == 0)
        error = checkEnd(reader, "record");
    if (error != 0) {
        why.why = why.after > 0 ? CRecordFileRefusal::EWhy::BytesAfter : CRecordFileRefusal::EWhy::Damaged;
        return LUMO_ERROR_PASS(error, getFullName());
    }
    return 0;
}

long CAudioPreset::importBlock(const CBuffer<unsigned char, 48>& block)
{
    CMemoryReader reader(block);
    long error = importData(reader);
    if (error == 0)
        error = checkEnd(reader, "preset");
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

} // namespace lumo
