#include "CPresetManagerPick.h"

#include "CAudioParamRegistry.h"
#include "COutputHashStream.h"
#include "ErrorCodes.h"
#include "LittleEndian.h"
#include "PresetShownName.h"
#include "ShownName.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace lumo {

namespace {

// Names as a list held for showing holds them (a bank's by presetname::shown, a preset's by
// presetname::heldForShowing): a list read whole and one read for showing name their entries
// alike, and a pick marked in one is found in the other.
CString bankNameAt(const CAudioPresetBank::CBankList& banks, int k)
{
    return presetname::shown(banks[k].name);
}

CString presetNameAt(const CAudioPresetBank& bank, int p)
{
    return presetname::heldForShowing(bank[p].name);
}

// The entry at index among count entries, told by its name and print: how many share both and its
// place among them. Prints are taken of the entries of its name only.
template <class Mark, class NameAt, class PrintAt>
void markPickAmong(int count, int index, Mark& mark, NameAt nameAt, PrintAt printAt)
{
    mark.isSet = true;
    mark.name = nameAt(index);
    mark.print = printAt(index);
    mark.row = index;
    mark.alike = 0;
    mark.place = 0;
    for (int i = 0; i < count; ++i) {
        if (nameAt(i) != mark.name)
            continue;
        const std::uint64_t print = i == index ? mark.print : printAt(i);
        if (print != mark.print)
            continue;
        if (i < index)
            ++mark.place;
        ++mark.alike;
    }
}

template <class Mark, class NameAt, class PrintAt>
CPresetManagerPick::EFound findPickAmong(int count, Mark& mark, NameAt nameAt, PrintAt printAt, bool isAnyAlike,
                                         int& index)
{
    int named = 0;
    int lastNamed = -1;
    int alike = 0;
    int alikeAtPlace = -1;
    int nearest = -1;
    bool isRowAlike = false;
    for (int i = 0; i < count; ++i) {
        if (nameAt(i) != mark.name)
            continue;
        ++named;
        lastNamed = i;
        const std::uint64_t print = printAt(i);
        if (print != mark.print)
            continue;
        if (alike == mark.place)
            alikeAtPlace = i;
        if (nearest < 0 || std::abs(i - mark.row) < std::abs(nearest - mark.row))
            nearest = i;
        isRowAlike = isRowAlike || i == mark.row;
        ++alike;
    }
    mark.alikeNow = alike;
    mark.isLostAmongAlike = false;
    index = -1;
    if (alike > 0) {
        // Entries alike are interchangeable but for their places: the place tells them apart
        // while none has come or gone.
        if (alike == mark.alike) {
            index = alikeAtPlace;
            return CPresetManagerPick::EFound::Same;
        }
        // Their number changed: one alike where the user saw the pick is, in every byte, what
        // the user picked, where it was picked.
        if (isRowAlike) {
            index = mark.row;
            return CPresetManagerPick::EFound::Same;
        }
        // Every one alike holds what a use of its content needs.
        if (isAnyAlike) {
            index = nearest;
            return CPresetManagerPick::EFound::Same;
        }
        // Any other: the one picked deleted, renamed or changed and one alike left leaves the list
        // as the other deleted, renamed or changed would, and acting on it acts on a row the user
        // may never have clicked.
        mark.isLostAmongAlike = true;
        return CPresetManagerPick::EFound::Ambiguous;
    }
    if (named == 1) {
        index = lastNamed;
        return CPresetManagerPick::EFound::Changed;
    }
    return named == 0 ? CPresetManagerPick::EFound::Gone : CPresetManagerPick::EFound::Ambiguous;
}

// A print of bytes, eight at a time: a list of tens of MB is printed in milliseconds.
std::uint64_t printOfBytes(const unsigned char* data, int count, std::uint64_t seed)
{
    constexpr std::uint64_t Mix = 0x9E3779B97F4A7C15ull;
    std::uint64_t hash = (seed ^ static_cast<std::uint64_t>(count)) * Mix;
    const auto step = [&](std::uint64_t word) {
        hash = (hash ^ word) * Mix;
        hash ^= hash >> 29;
    };
    int at = 0;
    for (; at + 8 <= count; at += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + at, 8);
        step(word);
    }
    std::uint64_t tail = 0;
    std::memcpy(&tail, data + at, static_cast<size_t>(count - at));
    step(tail);
    return hash;
}

// Steps over one stored string (int32 length, bytes) or a length and its bytes; false past the end.
bool skipFormCounted(const unsigned char* data, int size, int& at)
{
    if (size - at < 4)
        return false;
    const int length = static_cast<int32_t>(loadLE32(data + at));
    if (length < 0 || length > size - at - 4)
        return false;
    at += 4 + length;
    return true;
}

bool readFormCount(const unsigned char* data, int size, int& at, int& count)
{
    if (size - at < 4)
        return false;
    count = static_cast<int32_t>(loadLE32(data + at));
    at += 4;
    // Each entry takes 8 bytes at the least: a count past that is no whole form.
    return count >= 0 && count <= (size - at) / 8;
}

} // namespace

void CPresetManagerPick::CListPrints::clear()
{
    banks.clear();
    presets.clear();
}

bool CPresetManagerPick::CListPrints::take(const unsigned char* data, int size)
{
    clear();
    int at = 0;
    int bankCount = 0;
    bool whole = readFormCount(data, size, at, bankCount);
    for (int k = 0; whole && k < bankCount; ++k) {
        const int bankStart = at;
        int presetCount = 0;
        whole = skipFormCounted(data, size, at) && readFormCount(data, size, at, presetCount);
        if (!whole)
            break;
        // The bank's print: its name and count, then its presets' prints.
        std::uint64_t bankPrint = printOfBytes(data + bankStart, at - bankStart, 0);
        std::vector<std::uint64_t>& bankPresets = presets.emplace_back();
        for (int p = 0; whole && p < presetCount; ++p) {
            const int presetStart = at;
            int items = 0;
            whole = skipFormCounted(data, size, at) && readFormCount(data, size, at, items);
            for (int i = 0; whole && i < items; ++i)
                whole = skipFormCounted(data, size, at) && skipFormCounted(data, size, at);
            if (whole) {
                bankPresets.push_back(printOfBytes(data + presetStart, at - presetStart, 1));
                bankPrint = printOfBytes(reinterpret_cast<const unsigned char*>(&bankPresets.back()), 8, bankPrint);
            }
        }
        banks.push_back(bankPrint);
    }
    if (!whole || at != size) {
        clear();
        return false;
    }
    return true;
}

std::uint64_t CPresetManagerPick::printOf(const CAudioPresetBank& bank)
{
    // A form the writer refuses is fingerprinted as far as it went, the same on both sides.
    COutputHashStream hash;
    isError(bank.exportData(hash));
    return hash.getHash();
}

std::uint64_t CPresetManagerPick::printOf(const CAudioPreset& preset)
{
    COutputHashStream hash;
    isError(preset.exportData(hash));
    return hash.getHash();
}

namespace {

// A record's print: of its stored bytes when the list came with prints, else of the record.
std::uint64_t bankPrintAt(const CAudioPresetBank::CBankList& banks, const CPresetManagerPick::CListPrints* prints,
                          int k)
{
    if (prints == nullptr)
        return CPresetManagerPick::printOf(banks[k]);
    return k < static_cast<int>(prints->banks.size()) ? prints->banks[static_cast<size_t>(k)] : 0;
}

std::uint64_t presetPrintAt(const CAudioPresetBank::CBankList& banks, const CPresetManagerPick::CListPrints* prints,
                            int k, int p)
{
    if (prints == nullptr)
        return CPresetManagerPick::printOf(banks[k][p]);
    if (k >= static_cast<int>(prints->presets.size()))
        return 0;
    const std::vector<std::uint64_t>& bank = prints->presets[static_cast<size_t>(k)];
    return p < static_cast<int>(bank.size()) ? bank[static_cast<size_t>(p)] : 0;
}

} // namespace

void CPresetManagerPick::mark(const CAudioPresetBank::CBankList& banks, const CListPrints* prints)
{
    if (isBankLost())
        return;
    bankMark = CMark();
    presetMark = CMark();
    const bool hasBank = bankIndex >= 0 && bankIndex < banks.getCount();
    bankFound = hasBank ? EFound::Same : EFound::Nothing;
    if (!hasBank) {
        bankIndex = -1;
        presetIndex = -1;
        presetFound = EFound::Nothing;
        return;
    }
    if (!isBankFixed) {
        markPickAmong(
            banks.getCount(), bankIndex, bankMark, [&](int i) { return bankNameAt(banks, i); },
            [&](int i) { return bankPrintAt(banks, prints, i); });
        if (isNewBank)
            newBankList = newbanktrace::shapesOf(banks);
    } else
        bankMark.name = bankNameAt(banks, bankIndex);
    const CAudioPresetBank& bank = banks[bankIndex];
    const bool hasPreset = presetIndex >= 0 && presetIndex < bank.getItemCount();
    presetFound = hasPreset ? EFound::Same : EFound::Nothing;
    if (!hasPreset) {
        presetIndex = -1;
        return;
    }
    const int k = bankIndex;
    markPickAmong(
        bank.getItemCount(), presetIndex, presetMark, [&](int i) { return presetNameAt(bank, i); },
        [&](int i) { return presetPrintAt(banks, prints, k, i); });
}

void CPresetManagerPick::find(const CAudioPresetBank::CBankList& banks, const CListPrints* prints)
{
    if (bankFound != EFound::Same && bankFound != EFound::Changed)
        return;
    if (isBankFixed) {
        bankFound = bankIndex < banks.getCount() ? EFound::Same : EFound::Gone;
    } else {
        if (isNewBank)
            bankFound = findNewBank(banks);
        else
            bankFound = findPickAmong(
                banks.getCount(), bankMark, [&](int i) { return bankNameAt(banks, i); },
                [&](int i) { return bankPrintAt(banks, prints, i); }, isAnyAlike, bankIndex);
    }
    if (isBankLost()) {
        bankIndex = -1;
        presetIndex = -1;
        if (presetMark.isSet)
            presetFound = bankFound;
        return;
    }
    if (!presetMark.isSet)
        return;
    const CAudioPresetBank& bank = banks[bankIndex];
    const int k = bankIndex;
    presetFound = findPickAmong(
        bank.getItemCount(), presetMark, [&](int i) { return presetNameAt(bank, i); },
        [&](int i) { return presetPrintAt(banks, prints, k, i); }, isAnyAlike, presetIndex);
}

CPresetManagerPick::EFound CPresetManagerPick::findNewBank(const CAudioPresetBank::CBankList& banks)
{
    // One alike found where it was is no proof: another editor's add may stand where this one's
    // was deleted. Only the changes between the two lists tell.
    const std::vector<newbanktrace::CBankShape> now = newbanktrace::shapesOf(banks);
    switch (newbanktrace::follow(newBankList, bankIndex, now, bankIndex)) {
    case newbanktrace::EFate::Same:
        return EFound::Same;
    case newbanktrace::EFate::Filled:
        return EFound::Changed;
    case newbanktrace::EFate::Gone:
        return EFound::Gone;
    case newbanktrace::EFate::Ambiguous:
        break;
    }
    return EFound::Ambiguous;
}

namespace {

// Why a pick among entries alike in every byte cannot be found: their number changed, and neither
// the row it was shown at nor a single one left says which it is.
CString lostAmongAlikeText(const char* kind, const CString& quotedName, int before, int now)
{
    const auto count = [](int n) { return n == 1 ? CString("one") : CString::itos(n); };
    return CString("The ") + kind + "s were changed in another window: of the " + kind + "s " + quotedName +
           " alike in every byte there " + (before == 1 ? "was " : "were ") + count(before) + ", now " + count(now) +
           (now == 1 ? ", not" : ", none") + " at the row picked: the one picked cannot be told.";
}

} // namespace

CString CPresetManagerPick::lostText(bool isBankAlike, bool isPresetAlike, bool isBankNamed) const
{
    // A name may be far longer than a message shows.
    const auto quoted = [](const CString& name) { return "\"" + shownname::of(name) + "\""; };
    const CString bankName = "The bank " + quoted(getBankName());
    if (bankFound == EFound::Gone)
        return isBankNamed ? bankName + " was deleted or renamed in another window."
                           : CString("The presets were deleted in another window.");
    if (bankFound == EFound::Ambiguous && bankMark.isLostAmongAlike)
        return lostAmongAlikeText("bank", quoted(getBankName()), bankMark.alike, bankMark.alikeNow);
    if (bankFound == EFound::Ambiguous)
        return "The banks were changed in another window: the bank " + quoted(getBankName()) +
               " cannot be told apart from another of that name any more.";
    if (bankFound == EFound::Changed && isBankAlike)
        return bankName + " was changed in another window.";
    CString id;
    CString part;
    CAudioParamRegistry::separateIdAndName(getPresetName(), id, part);
    const CString name = quoted(part);
    if (presetFound == EFound::Gone)
        return "The preset " + name + " was deleted or renamed in another window.";
    if (presetFound == EFound::Ambiguous && presetMark.isLostAmongAlike)
        return lostAmongAlikeText("preset", name, presetMark.alike, presetMark.alikeNow);
    if (presetFound == EFound::Ambiguous)
        return "The presets were changed in another window: the preset " + name +
               " cannot be told apart from another of that name any more.";
    if (presetFound == EFound::Changed && isPresetAlike)
        return "The preset " + name + " was changed in another window.";
    return CString();
}

} // namespace lumo
