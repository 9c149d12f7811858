#include "CPresetManagerPick.h"

#include "COutputHashStream.h"
#include "ErrorCodes.h"

namespace lumo {

namespace {

// The entry at index among count entries, told by its name and print: how many share both, and
// its place among them. Prints are taken of the entries of its name only.
template <class Mark, class NameAt, class PrintAt>
void markPickAmong(int count, int index, Mark& mark, NameAt nameAt, PrintAt printAt)
{
    mark.isSet = true;
    mark.name = nameAt(index);
    mark.print = printAt(index);
    mark.alike = 0;
    mark.place = 0;
    for (int i = 0; i < count; ++i)
        if (nameAt(i) == mark.name && (i == index || printAt(i) == mark.print)) {
            if (i < index)
                ++mark.place;
            ++mark.alike;
        }
}

template <class Mark, class NameAt, class PrintAt>
CPresetManagerPick::EFound findPickAmong(int count, const Mark& mark, NameAt nameAt, PrintAt printAt, int& index)
{
    int named = 0;
    int lastNamed = -1;
    int alike = 0;
    int firstAlike = -1;
    int alikeAtPlace = -1;
    for (int i = 0; i < count; ++i) {
        if (nameAt(i) != mark.name)
            continue;
        ++named;
        lastNamed = i;
        if (printAt(i) != mark.print)
            continue;
        if (alike == 0)
            firstAlike = i;
        if (alike == mark.place)
            alikeAtPlace = i;
        ++alike;
    }
    index = -1;
    if (alike == 1) {
        index = firstAlike;
        return CPresetManagerPick::EFound::Same;
    }
    if (alike > 1) {
        // Entries alike are interchangeable but for their places: the place tells them apart
        // while none has come or gone.
        if (alike != mark.alike)
            return CPresetManagerPick::EFound::Ambiguous;
        index = alikeAtPlace;
        return CPresetManagerPick::EFound::Same;
    }
    if (named == 1) {
        index = lastNamed;
        return CPresetManagerPick::EFound::Changed;
    }
    return named == 0 ? CPresetManagerPick::EFound::Gone : CPresetManagerPick::EFound::Ambiguous;
}

} // namespace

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

void CPresetManagerPick::mark(const CAudioPresetBank::CBankList& banks)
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
    if (!isBankFixed)
        markPickAmong(
            banks.getCount(), bankIndex, bankMark, [&](int i) -> const CString& { return banks[i].name; },
            [&](int i) { return printOf(banks[i]); });
    else
        bankMark.name = banks[bankIndex].name;
    const CAudioPresetBank& bank = banks[bankIndex];
    const bool hasPreset = presetIndex >= 0 && presetIndex < bank.getItemCount();
    presetFound = hasPreset ? EFound::Same : EFound::Nothing;
    if (!hasPreset) {
        presetIndex = -1;
        return;
    }
    markPickAmong(
        bank.getItemCount(), presetIndex, presetMark, [&](int i) -> const CString& { return bank[i].name; },
        [&](int i) { return printOf(bank[i]); });
}

void CPresetManagerPick::find(const CAudioPresetBank::CBankList& banks)
{
    if (bankFound != EFound::Same && bankFound != EFound::Changed)
        return;
    if (isBankFixed) {
        bankFound = bankIndex < banks.getCount() ? EFound::Same : EFound::Gone;
    } else {
        bankFound = findPickAmong(
            banks.getCount(), bankMark, [&](int i) -> const CString& { return banks[i].name; },
            [&](int i) { return printOf(banks[i]); }, bankIndex);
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
    presetFound = findPickAmong(
        bank.getItemCount(), presetMark, [&](int i) -> const CString& { return bank[i].name; },
        [&](int i) { return printOf(bank[i]); }, presetIndex);
}

} // namespace lumo
