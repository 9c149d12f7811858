#pragma once
// Where a bank this editor has just added stands in the shared banks read again after other
// editors wrote them. A new bank is named "Bank" and empty, so another editor's add at the same
// moment brings one alike in every byte: the store cannot tell them apart, only the changes that
// lead from the list this editor held to the list read can. The list read is explained by the
// fewest gestures (a bank deleted, added, renamed, its presets changed) that turn one into the
// other; the bank is where that explanation puts it, and past telling when explanations of as few
// gestures put it in different places.
//
// Two rules make the usual race come out one way. An add of a bank alike the new one costs no
// gesture: whoever added it, it was going to be there. And a bank added among banks alike it
// counts as standing after them: the list is the same wherever in the run it went, so every adder
// takes the last place of its run as its own (runEndOf), and every follower counts the others'
// adds behind its own, unless a bank it follows was changed (filled, named) before an add at the
// top passed it. A bank deleted out of a run of alike ones is past telling: any of them may be the
// one gone.
//
// A lower bound of the gestures is taken where a bank is changed in place (one for a new name,
// one for its presets changed, however many; one for both where the bank was alike the new one,
// as another adder's named and filled), so that a change that may have been cheaper than it
// looks makes a place past telling rather than wrong. The bank followed is its own editor's
// to name: another's new name for it counts one gesture more, and where it is explained as
// renamed or deleted it is lost. Another may fill it, though (store presets in it): that is one
// gesture, fewer than a delete and an add in its place, and the bank is still there to name.
#include "CAudioPresetBank.h"

#include <cstdint>
#include <vector>

namespace lumo::newbanktrace {

// A bank as far as telling it from another goes: its name, its preset count and a print of its
// presets' stream form.
struct CBankShape {
    CString name;
    int presets = 0;
    std::uint64_t content = 0;

    bool operator==(const CBankShape& other) const
    {
        return presets == other.presets && content == other.content && name == other.name;
    }
};

// The shapes of banks, in order. Prints every preset: a few milliseconds for the largest list.
std::vector<CBankShape> shapesOf(const CAudioPresetBank::CBankList& banks);

enum class EFate {
    Same,      // there, alike, at `now`
    Filled,    // its name kept, its presets changed, at `now`, and explained so alone
    Gone,      // deleted or renamed, however explained
    Ambiguous, // explained as well at different places, or there and gone
};

// The fate of before[index] in after, with `now` its index there (-1 unless Same or Filled).
EFate follow(const std::vector<CBankShape>& before, int index, const std::vector<CBankShape>& after, int& now);

// The place an adder takes as its own for the bank it put at index: the last of the banks alike
// it that stand from index on.
int runEndOf(const CAudioPresetBank::CBankList& banks, int index);

} // namespace lumo::newbanktrace
