// Drives the layout engine with operation sequences decoded from the bytes: on a bare expression
// system (registrations and releases, token programs with unknown codes, bad ids and stacks deeper
// than the evaluation stack, values at any level, the pending lists), and on a tree of view areas
// (areas made, released, hidden and shown; placements, sizes, limits, borders, alignment, flow,
// scrolling, spread, unclip levels, match targets; drains, some of them with failing handlers).
// Nothing may crash or trip a sanitizer, and every drain must end.
#include "CConsole.h"
#include "CExpressionSystem.h"
#include "CViewArea.h"
#include "CViewAreaUpdateHandler.h"
#include "ErrorCodes.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

using namespace lumo;

namespace {

// A forward-only cursor over the fuzz bytes. It doesn't own them, so they must outlive it. Once
// they run out, byte() keeps answering 0 instead of failing, so an operation cut off in the middle
// still gets operands.
class Input {
public:
    Input(const std::uint8_t* d, std::size_t n) : data(d), size(n) {}
    bool more() const { return pos < size; }
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    std::uint16_t word() { return static_cast<std::uint16_t>(byte() | byte() << 8); }
    // Takes one byte for any positive count, so no result above 255 can come out. A count of zero
    // or less answers 0 and consumes nothing.
    int pick(int count) { return count <= 0 ? 0 : byte() % count; }
    // Values a layout meets, limits and values that are not numbers included.
    double value()
    {
        // The 23 entries are chosen by b % 23 for bytes below 128, so 20 and 43 both pick the NaN.
        // Exhausted input gives entry 0, the value 0.
        static const double table[] = { 0, 1, -1, 0.5, 1.5, 2.45, 10, 10.5, 30, 100, 101, 999999, 1e6, -20, 1e-5,
            0.0001, 0.00011, 1e-9, 1e30, -1e30, std::numeric_limits<double>::quiet_NaN(),
            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
        const std::uint8_t b = byte();
        if (b < 128)
            return table[b % (sizeof table / sizeof table[0])];
        // Maps a word to steps of 1/16: 0 gives -2048, 32768 gives 0 and 65535 gives 2047.9375.
        return (static_cast<int>(word()) - 32768) / 16.0;
    }

private:
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos = 0;
};

// ---- The bare expression system ----

constexpr int MaxTracked = 16;

void runExpressionOp(Input& in, CExpressionSystem& system, std::vector<unsigned short>& ids, int* owners)
{
    // Gives a tracked id in about seven of eight calls and a raw word otherwise. With no ids
    // tracked the test stops at empty(), so no selector byte is consumed.
    auto someId = [&]() -> int {
        if (ids.empty() || in.byte() < 32)
            return in.word(); // often unregistered, sometimes the sentinel
        return ids[in.pick(static_cast<int>(ids.size()))];
    };
    switch (in.pick(9)) {
    case 0:
        if (ids.size() < MaxTracked) {
            const float* value = nullptr;
            // The address of one of four ints serves as the owner. The default case draws from the
            // same four, so its calls can hit objects that own variables. A newly registered
            // variable must read zero, or the run traps.
            const unsigned short id = system.registerVariable(&owners[in.pick(4)], value);
            if (*value != 0.0f)
                __builtin_trap();
            ids.push_back(id);
        }
        break;
    case 1: {
        if (ids.empty())
            break;
        const int i = in.pick(static_cast<int>(ids.size()));
        system.unregisterVariable(ids[i]);
        // Dropping the id keeps the list to registered ones. A released id can still come back
        // through the raw word in someId.
        ids.erase(ids.begin() + i);
        break;
    }
    case 2: {
        CExpressionSystem::CExpression e;
        // Builds up to 39 tokens with no regard for whether they form a valid program.
        for (int n = in.pick(40); n > 0; --n) {
            const unsigned short code = in.byte() % 16;
            e.addToken(code);
            // Const and Var are followed by an operand token. For Const it is sometimes a raw word
            // instead of a registered constant. For Var it is left out when the byte is 250 or
            // more, so whatever token comes next stands in its place.
            if (code == CExpressionSystem::Const)
                e.addToken(in.byte() < 200 ? system.registerConstant(in.value()) : in.word());
            else if (code == CExpressionSystem::Var && in.byte() < 250)
                e.addToken(static_cast<unsigned short>(someId()));
        }
        system.assignExpression(someId(), e);
        break;
    }
    case 3: {
        // Deeper than the evaluation stack, or just within it.
        CExpressionSystem::CExpression e;
        // Gives 250 to 261 ones, followed by a count that is 0 to 2 less than their number. With
        // depth 255, for example, 256 constants precede the operator and the count is 255, 254 or
        // 253.
        const int depth = 250 + in.pick(12);
        const unsigned short one = system.registerConstant(1);
        for (int i = 0; i < depth; ++i)
            e.addConstant(one);
        e.addConstant(system.registerConstant(depth - in.pick(3)));
        e.addOperator(CExpressionSystem::MaxOfN);
        system.assignExpression(someId(), e);
        break;
    }
    case 4:
        system.assignPermanentValue(someId(), in.value());
        break;
    case 5:
        system.setVariableValue(someId(), static_cast<float>(in.value()), in.byte());
        break;
    case 6:
        system.evaluateVariable(someId(), in.byte());
        break;
    case 7:
        system.processVariableReferrers(someId(), in.byte() & 1);
        break;
    default: {
        void* owner = &owners[in.pick(4)];
        switch (in.pick(6)) {
        case 0: system.updateObject(owner); break;
        case 1: system.rearrangeObject(owner); break;
        case 2: system.redrawObject(owner); break;
        case 3: system.recompactObject(owner); break;
        case 4: system.removeObject(owner); break;
        default:
            // The detached lists belong to the caller, so they are deleted here, with their
            // pending entries left unprocessed.
            delete system.detachUpdateList();
            delete system.detachRearrangeList();
            delete system.detachRedrawList();
            delete system.detachRecompactList();
            break;
        }
    }
    }
}

// ---- The area tree ----

constexpr int MaxAreas = 48;

class FuzzHandler : public CViewAreaUpdateHandler {
public:
    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override
    {
        // The base runs first even when the update is about to be refused, so a failure arrives
        // after its work is done.
        CViewAreaUpdateHandler::handleViewAreaUpdate(total, clip);
        return fail ? createErrorCode(0, "Tests/Fuzz/fuzz_layout", 1, "", "refused") : 0;
    }
    long updateCompactSize() override
    {
        // Changes the area's size from inside a drain. The comparison drops NaN, zero and negative
        // measures but lets infinity through. The area is null until addArea links it, which is
        // after the CViewArea constructor has run.
        if (area != nullptr && measure > 0)
            area->setCompactSizeX(measure);
        return fail ? createErrorCode(0, "Tests/Fuzz/fuzz_layout", 2, "", "refused") : 0;
    }
    CViewArea* area = nullptr;
    bool fail = false;
    double measure = 0;
};

// Owns the handler but not the area, which release() must delete. The handler sits on the heap, so
// the pointer held by the area survives when the vector moves its nodes.
struct Node {
    std::unique_ptr<FuzzHandler> handler;
    CViewArea* area;
};

// An area counts as its own descendant, which lets release() delete the top along with its
// subtree.
bool descendsFrom(const CViewArea* a, const CViewArea* ancestor)
{
    for (; a != nullptr; a = a->getParent())
        if (a == ancestor)
            return true;
    return false;
}

// Releases the area and its subtree, children first (they were made after their parents).
void release(std::vector<Node>& nodes, std::size_t index)
{
    // Kept apart from the node, which gets erased. Walking backwards deletes the top last, so the
    // parent chains checked before it are still alive. With 1 and 2 under 0, and 3 under 1,
    // releasing 1 deletes 3, skips 2, then deletes 1. Erasing shifts only nodes already visited.
    const CViewArea* top = nodes[index].area;
    for (std::size_t i = nodes.size(); i-- > index;)
        if (descendsFrom(nodes[i].area, top)) {
            delete nodes[i].area;
            nodes.erase(nodes.begin() + static_cast<std::ptrdiff_t>(i));
        }
}

void addArea(std::vector<Node>& nodes, CViewArea* parent, bool scrollable, double scale)
{
    Node node{ std::make_unique<FuzzHandler>(), nullptr };
    node.area = new CViewArea(node.handler.get(), parent, scrollable, scale);
    node.handler->area = node.area;
    nodes.push_back(std::move(node));
}

void runAreaOp(Input& in, std::vector<Node>& nodes)
{
    // This reference points into the vector, so adding or releasing nodes can invalidate it. Cases
    // 0 and 1 therefore return without touching it again.
    Node& node = nodes[in.pick(static_cast<int>(nodes.size()))];
    CViewArea& a = *node.area;
    using A = CViewArea;
    switch (in.pick(20)) {
    case 0:
        if (nodes.size() < MaxAreas)
            addArea(nodes, &a, in.byte() & 1, in.byte() < 200 ? 1.0 : 1.5);
        return;
    case 1: {
        // The index comes from the node's position in contiguous storage. Index 0 is refused,
        // because the drains always start from the root.
        const std::size_t index = static_cast<std::size_t>(&node - nodes.data());
        if (index > 0)
            release(nodes, index);
        return;
    }
    case 2:
        a.setVisibility(in.byte() & 1);
        return;
    case 3:
        // Casts -1 to 13, whether or not the enum names the value.
        a.setPlacement(static_cast<A::EPlacement>(in.pick(15) - 1));
        return;
    case 4:
        // The target may be the area itself, an ancestor or a descendant, so circular matches can
        // occur.
        a.setMatchTarget(nodes[in.pick(static_cast<int>(nodes.size()))].area);
        return;
    case 5:
    case 6: {
        const bool x = in.byte() & 1;
        // Read before the mode is picked, so modes that take no value consume its bytes too.
        const double v = in.value();
        switch (in.pick(5)) {
        case 0: x ? a.setSizeXManual(v) : a.setSizeYManual(v); break;
        case 1: x ? a.setSizeXPercent(v) : a.setSizeYPercent(v); break;
        case 2: x ? a.setSizeXBalanced() : a.setSizeYBalanced(); break;
        case 3: x ? a.setSizeXCompact() : a.setSizeYCompact(); break;
        default: x ? a.setSizeXFullCompact() : a.setSizeYFullCompact(); break;
        }
        return;
    }
    case 7: {
        const bool x = in.byte() & 1;
        const double v = in.value();
        switch (in.pick(7)) {
        case 0: x ? a.setMinSizeXManual(v) : a.setMinSizeYManual(v); break;
        case 1: x ? a.setMinSizeXPercent(v) : a.setMinSizeYPercent(v); break;
        case 2: x ? a.setMinSizeXCompact() : a.setMinSizeYCompact(); break;
        case 3: x ? a.setMinSizeXBalanced() : a.setMinSizeYBalanced(); break;
        case 4: x ? a.setMaxSizeXManual(v) : a.setMaxSizeYManual(v); break;
        case 5: x ? a.setMaxSizeXPercent(v) : a.setMaxSizeYPercent(v); break;
        default: x ? a.setCompactSizeX(v) : a.setCompactSizeY(v); break;
        }
        return;
    }
    case 8: {
        using Setter = void (A::*)(double);
        // The pick below must equal the number of entries, here 12; the setter tables in the next
        // cases follow the same rule.
        static const Setter borders[] = { &A::setInnerBorderBottom, &A::setInnerBorderLeft, &A::setInnerBorderRight,
            &A::setInnerBorderTop, &A::setOuterBorderBottom, &A::setOuterBorderLeft, &A::setOuterBorderRight,
            &A::setOuterBorderTop, &A::setSpreadBottom, &A::setSpreadLeft, &A::setSpreadRight, &A::setSpreadTop };
        (a.*borders[in.pick(12)])(in.value());
        return;
    }
    case 9: {
        using Setter = void (A::*)(int);
        static const Setter alignments[] = { &A::setAlignmentX, &A::setAlignmentY, &A::setInlineAlignmentX,
            &A::setInlineAlignmentY };
        (a.*alignments[in.pick(4)])(static_cast<int>(in.word()) - 32768);
        return;
    }
    case 10:
        if (in.byte() & 1)
            a.setInlineChildsVertical(in.byte() & 1);
        else
            a.setNewInlineRow(in.byte() & 1);
        return;
    case 11: {
        using Setter = void (A::*)(double);
        static const Setter scrolling[] = { &A::setScrollerSizeX, &A::setScrollerSizeY, &A::setVirtualOffsetX,
            &A::setVirtualOffsetY, &A::setVirtualRatioX, &A::setVirtualRatioY, &A::setVirtualMinRatioX,
            &A::setVirtualMinRatioY };
        (a.*scrolling[in.pick(8)])(in.value());
        return;
    }
    case 12: {
        // The two int extremes test level arithmetic at its limits.
        static const int levels[] = { -2, -1, 0, 1, 2, 3, std::numeric_limits<int>::min(),
            std::numeric_limits<int>::max() };
        a.setUnclipLevel(levels[in.pick(8)]);
        return;
    }
    case 13:
        // These settings stay with the handler until this operation picks the same node again, so
        // one choice can affect many drains. About one in six makes it fail, and half leave the
        // measure off.
        node.handler->fail = in.byte() < 40;
        node.handler->measure = in.byte() < 128 ? 0 : in.value();
        node.handler->setViewAreaDebug(in.byte() < 8);
        return;
    case 14:
        a.getSystem()->recompactObject(&a);
        return;
    // Picks 15 to 19 land here, so a quarter of the operations drain, from the root whichever node
    // was chosen. An error is an accepted outcome, since handlers may refuse.
    default: {
        const long err = nodes.front().area->updateDelayedOperations();
        isError(err);
        return;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool quiet = CConsole::setLogFileName("/dev/null");
    (void)quiet;
    if (size > 4096)
        return 0;
    Input in(data, size);

    CExpressionSystem system;
    std::vector<unsigned short> ids;
    // Only the addresses matter here, as owner identities.
    int owners[4] = {};

    std::vector<Node> nodes;
    addArea(nodes, nullptr, in.byte() & 1, 1.0);
    nodes.front().area->setSizeXManual(200);
    nodes.front().area->setSizeYManual(150);

    // Each pass consumes at least one byte, so the loop ends. Selector bytes below 64, a quarter
    // of the range, go to the expression system.
    while (in.more()) {
        if (in.byte() < 64)
            runExpressionOp(in, system, ids, owners);
        else
            runAreaOp(in, nodes);
    }
    // Stops the handlers refusing, so the last drain can work through what failed ones left
    // pending. Their measures stay in force.
    for (Node& node : nodes)
        node.handler->fail = false;
    if (long err = nodes.front().area->updateDelayedOperations())
        isError(err);
    // Each area descends from the root, so this deletes them all. Clearing the vector alone would
    // free the handlers but leak the areas.
    release(nodes, 0);
    return 0;
}
