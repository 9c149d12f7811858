#include "NewBankTrace.h"

#include "COutputHashStream.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <climits>

namespace lumo::newbanktrace {

namespace {

CBankShape shapeOf(const CAudioPresetBank& bank)
{
    CBankShape shape;
    shape.name = bank.name;
    shape.presets = bank.getItemCount();
    // A form the writer refuses is printed as far as it went, the same on both sides.
    COutputHashStream hash;
    for (int p = 0; p < shape.presets; ++p)
        isError(bank[p].exportData(hash));
    shape.content = hash.getHash();
    return shape;
}

constexpr int Unreached = INT_MAX / 4;

// The explanations of after by before, as a grid of the fewest gestures from the start to each
// pair of places (forward) and from each pair to the end (backward). A place's second index says
// whether the bank of after just before it was added: an add of a bank alike the one of before
// that comes next (banks deleted between them aside) is no explanation, for that add would have
// taken the place after it.
class CTrace {
public:
    CTrace(const std::vector<CBankShape>& before, const std::vector<CBankShape>& after, int followed)
        : before(before), after(after), added(before[static_cast<size_t>(followed)]), followed(followed),
          n(static_cast<int>(before.size())), m(static_cast<int>(after.size())), forward(cells(), Unreached),
          backward(cells(), Unreached)
    {
        while (firstFixed < m && (after[static_cast<size_t>(firstFixed)] == added ||
                                  std::find(before.begin(), before.end(), after[static_cast<size_t>(firstFixed)]) ==
                                      before.end()))
            ++firstFixed;
        forward[at(0, 0, 0)] = 0;
        for (int a = 0; a <= n; ++a)
            for (int b = 0; b <= m; ++b)
                for (int s = 0; s < 2; ++s) {
                    const int cost = forward[at(a, b, s)];
                    if (cost == Unreached)
                        continue;
                    if (a < n && b < m && !isAddedBefore(s, a, b))
                        lower(forward[at(a + 1, b + 1, 0)], cost + kept(a, b));
                    if (a < n)
                        lower(forward[at(a + 1, b, s)], cost + 1);
                    if (b < m)
                        lower(forward[at(a, b + 1, 1)], cost + addCost(b));
                }
        for (int a = n; a >= 0; --a)
            for (int b = m; b >= 0; --b)
                for (int s = 0; s < 2; ++s) {
                    int& cost = backward[at(a, b, s)];
                    if (a == n && b == m) {
                        cost = 0;
                        continue;
                    }
                    if (a < n && b < m && !isAddedBefore(s, a, b))
                        lower(cost, kept(a, b) + backward[at(a + 1, b + 1, 0)]);
                    if (a < n)
                        lower(cost, 1 + backward[at(a + 1, b, s)]);
                    if (b < m)
                        lower(cost, addCost(b) + backward[at(a, b + 1, 1)]);
                }
    }

    EFate fateOf(int index, int& now) const
    {
        const int fewest = backward[at(0, 0, 0)];
        EFate fate = EFate::Gone;
        int found = -1;
        int explanations = 0;
        // Gone or renamed, however explained: lost to this editor either way.
        bool isThereAmong = false;
        const auto take = [&](EFate each, int place) {
            isThereAmong = isThereAmong || each != EFate::Gone;
            if (explanations > 0 && each == fate && place == found)
                return;
            ++explanations;
            fate = each;
            found = place;
        };
        for (int b = 0; b < m; ++b)
            for (int s = 0; s < 2; ++s) {
                const int cost = forward[at(index, b, s)];
                if (cost == Unreached || isAddedBefore(s, index, b))
                    continue;
                if (cost + kept(index, b) + backward[at(index + 1, b + 1, 0)] == fewest)
                    take(fateAt(b), b);
            }
        for (int b = 0; b <= m; ++b)
            for (int s = 0; s < 2; ++s) {
                const int cost = forward[at(index, b, s)];
                if (cost != Unreached && cost + 1 + backward[at(index + 1, b, s)] == fewest)
                    take(EFate::Gone, -1);
            }
        if (explanations > 1 && !isThereAmong)
            fate = EFate::Gone;
        else if (explanations > 1)
            fate = EFate::Ambiguous;
        now = explanations == 1 ? found : -1;
        return fate;
    }

private:
    const std::vector<CBankShape>& before;
    const std::vector<CBankShape>& after;
    const CBankShape& added;
    int followed;
    int n;
    int m;
    std::vector<int> forward;
    std::vector<int> backward;
    // The first bank of after that stood, as it is and unlike the one followed, in before: an add
    // at the top never passes it.
    int firstFixed = 0;

    size_t cells() const { return static_cast<size_t>(n + 1) * static_cast<size_t>(m + 1) * 2; }
    size_t at(int a, int b, int s) const
    {
        return (static_cast<size_t>(a) * static_cast<size_t>(m + 1) + static_cast<size_t>(b)) * 2 +
               static_cast<size_t>(s);
    }
    static void lower(int& cost, int candidate) { cost = std::min(cost, candidate); }

    // What became of the bank followed, kept as after[b].
    EFate fateAt(int b) const
    {
        if (added == after[b])
            return EFate::Same;
        return added.name == after[b].name ? EFate::Filled : EFate::Gone;
    }
    // A bank changed since (filled, or named by its adder) may have been changed before an add
    // alike it came at the top, which then stood before it: only where nothing that keeps its place
    // stands in between. Ruling that out would leave the changes that did happen unexplained, and
    // a cheaper explanation elsewhere unchallenged.
    bool isAddedBefore(int s, int a, int b) const
    {
        if (s != 1 || b == 0 || !(after[b - 1] == before[a]))
            return false;
        return after[b] == before[a] || b > firstFixed;
    }
    int addCost(int b) const { return after[b] == added ? 0 : 1; }
    // The fewest gestures that make before[a] into after[b]. The bank followed is named by its own
    // editor, which has not: another editor's new name for it counts one more than for another
    // bank, so that its owner's naming of a bank alike beside it is the better explanation. Presets
    // changed count one, however many: fewer than a delete and an add in the bank's place, which
    // would leave the bank followed nothing to be told by. Another adder's bank (alike the one
    // followed) named and then filled counts one as well: a bank of that name and those presets
    // loaded above the run of alike ones costs one, and would otherwise explain the list better
    // while moving the bank followed one place down the run, onto another adder's bank.
    int kept(int a, int b) const
    {
        const CBankShape& from = before[a];
        const CBankShape& to = after[b];
        if (from == to)
            return 0;
        if (a != followed && from == added)
            return 1;
        int cost = 0;
        if (from.name != to.name)
            cost += a == followed ? 2 : 1;
        if (from.presets == to.presets && from.content == to.content)
            return cost;
        return cost + 1;
    }
};

} // namespace

std::vector<CBankShape> shapesOf(const CAudioPresetBank::CBankList& banks)
{
    std::vector<CBankShape> shapes;
    shapes.reserve(static_cast<size_t>(banks.getCount()));
    for (int k = 0; k < banks.getCount(); ++k)
        shapes.push_back(shapeOf(banks[k]));
    return shapes;
}

EFate follow(const std::vector<CBankShape>& before, int index, const std::vector<CBankShape>& after, int& now)
{
    now = -1;
    if (index < 0 || index >= static_cast<int>(before.size()))
        return EFate::Gone;
    return CTrace(before, after, index).fateOf(index, now);
}

int runEndOf(const CAudioPresetBank::CBankList& banks, int index)
{
    if (index < 0 || index >= banks.getCount())
        return index;
    const CBankShape added = shapeOf(banks[index]);
    int end = index;
    while (end + 1 < banks.getCount() && banks[end + 1].name == added.name &&
           banks[end + 1].getItemCount() == added.presets && shapeOf(banks[end + 1]) == added)
        ++end;
    return end;
}

} // namespace lumo::newbanktrace
