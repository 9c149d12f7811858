// The expression system: every token, the change threshold, constant sharing, id reuse,
// propagation order and depth, unregistration, the pending lists, and the guards at its limits.
#include "CExpressionSystem.h"
#include "ViewAreaSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <variant>
#include <vector>

namespace lumo {
namespace {

using CExpression = CExpressionSystem::CExpression;
using testsupport::LogCapture;

using E = CExpressionSystem;

// A variable read by a program.
struct V {
    unsigned short id;
};

// A program item: a number (pushed as a constant), a variable, an operator or a raw token.
using Item = std::variant<double, V, CExpressionSystem::EToken, int>;

// Builds the token list in item order, so operands precede their operator. A double goes through
// registerConstant and is stored by index, which ties the result to the system passed in. An int
// is added raw and unchecked, which lets a test write unknown codes or a token that lacks its
// operand.
CExpression program(CExpressionSystem& system, const std::vector<Item>& items)
{
    CExpression e;
    for (const Item& item : items) {
        if (const double* v = std::get_if<double>(&item))
            e.addConstant(system.registerConstant(*v));
        else if (const V* var = std::get_if<V>(&item))
            e.addVariable(var->id);
        else if (const auto* t = std::get_if<CExpressionSystem::EToken>(&item))
            e.addOperator(*t);
        else
            e.addToken(static_cast<unsigned short>(std::get<int>(item)));
    }
    return e;
}

// Binds the caller's pointer to the variable's stored value, so later changes are read through it
// without asking the system again. With the default null owner a change puts nothing in the update
// list.
unsigned short newVariable(CExpressionSystem& system, const float*& value, void* owner = nullptr)
{
    return system.registerVariable(owner, value);
}

// The expression is evaluated during the assignment, so tests read the new value on the next line.
// Constants are registered even if the expression is then refused.
void define(CExpressionSystem& system, unsigned short id, const std::vector<Item>& items)
{
    system.assignExpression(id, program(system, items));
}

TEST(ExpressionSystem, EveryTokenComputesInFloat)
{
    struct Case {
        const char* name;
        std::vector<Item> items;
        float expected;
    };
    // Operands stand in push order. MaxOfN rounds the count on top: with 9, 1, 4, 2 and count 2.5
    // it takes three values, gives 4, and Add makes 13. A count of 0 or less takes none and gives
    // 0. The maximum does not go below -1e20, and with crossed Clamp bounds the high one wins.
    const Case cases[] = {
        { "Const", { 2.5 }, 2.5f },
        { "Div", { 1.0, 3.0, E::Div }, 1.0f / 3.0f },
        { "DivOrElse at 0.0001 takes the fallback", { 5.0, 0.0001, 7.0, E::DivOrElse }, 7.0f },
        { "DivOrElse at -0.0001 takes the fallback", { 5.0, -0.0001, 7.0, E::DivOrElse }, 7.0f },
        { "DivOrElse at 0.00011 divides", { 5.0, 0.00011, 7.0, E::DivOrElse }, 5.0f / 0.00011f },
        { "Half", { 3.0, E::Half }, 1.5f },
        { "Floor of -2.5", { -2.5, E::Floor }, -3.0f },
        { "Floor of 2.5", { 2.5, E::Floor }, 2.0f },
        { "Max", { 2.0, 3.0, E::Max }, 3.0f },
        { "MaxOfN of 0 values", { 0.0, E::MaxOfN }, 0.0f },
        { "MaxOfN of 2.5 takes 3 values", { 9.0, 1.0, 4.0, 2.0, 2.5, E::MaxOfN, E::Add }, 13.0f },
        { "MaxOfN of 1.49 takes 1 value", { 9.0, 4.0, 1.49, E::MaxOfN, E::Add }, 13.0f },
        { "MaxOfN of values below -1e20", { -1e30, -1e25, 2.0, E::MaxOfN }, -1e20f },
        { "MaxOfN of a negative count", { 9.0, -3.0, E::MaxOfN, E::Add }, 9.0f },
        { "Min", { 2.0, 3.0, E::Min }, 2.0f },
        { "Clamp inside", { 7.0, 5.0, 10.0, E::Clamp }, 7.0f },
        { "Clamp below", { 1.0, 5.0, 10.0, E::Clamp }, 5.0f },
        { "Clamp with crossed bounds gives high", { 7.0, 10.0, 5.0, E::Clamp }, 5.0f },
        { "Clamp with crossed bounds, low value", { -7.0, 10.0, 5.0, E::Clamp }, 5.0f },
        { "Sub", { 2.0, 3.0, E::Sub }, -1.0f },
        { "Mul", { 2.0, 3.5, E::Mul }, 7.0f },
        { "Add", { 0.1, 0.2, E::Add }, 0.1f + 0.2f },
        { "Round of 2.5", { 2.5, E::Round }, 3.0f },
        { "Round of -2.5", { -2.5, E::Round }, -3.0f },
        { "Round of 2.4999", { 2.4999, E::Round }, 2.0f },
        { "unknown codes are skipped", { 2.0, 14, 3.0, 0xFFFE, E::Add, 99 }, 5.0f },
    };
    for (const Case& c : cases) {
        // A fresh system per case keeps constants apart. In a shared one 0.00011 would be given
        // the slot of the earlier 0.0001, as they differ by less than the threshold, and the case
        // that must divide would take its fallback.
        CExpressionSystem system;
        const float* value = nullptr;
        const unsigned short id = newVariable(system, value);
        define(system, id, c.items);
        // The comparison is exact because the expected values are float arithmetic too: 0.1f +
        // 0.2f must match to the last bit, which a sum computed in double and compared as such
        // would not.
        EXPECT_EQ(*value, c.expected) << c.name;
    }
}

TEST(ExpressionSystem, VarReadsTheCurrentValueAndPropagatesDepthFirst)
{
    CExpressionSystem system;
    const float* a;
    const float* b;
    const float* c;
    const float* d;
    const unsigned short ia = newVariable(system, a);
    const unsigned short ib = newVariable(system, b);
    const unsigned short ic = newVariable(system, c);
    const unsigned short id = newVariable(system, d);
    // b = a + 1, d = b * 2 and c = b + d: c reads d's value at that moment.
    define(system, ib, { V{ ia }, 1.0, E::Add });
    // At this point b is 1 and d has no expression and holds 0, so c becomes 1. Defining d as 2 on
    // the next line reaches c through its reference and lifts it to 3.
    define(system, ic, { V{ ib }, V{ id }, E::Add });
    define(system, id, { V{ ib }, 2.0, E::Mul });
    EXPECT_EQ(*c, 3.0f); // c was evaluated before d existed, then again when d changed

    // b becomes 11 and visits its readers in order. c comes first and gives 11 + 2 = 13 with the
    // old d, then d becomes 22 and visits c again, which ends at 33. The intermediate 13 is
    // expected, the final value is what counts.
    system.assignPermanentValue(ia, 10);
    EXPECT_EQ(*b, 11.0f);
    EXPECT_EQ(*d, 22.0f);
    EXPECT_EQ(*c, 33.0f);
    // Readers are listed in the order in which their expressions were assigned, and that order
    // decides who is evaluated first: c was defined before d.
    EXPECT_EQ(system.getReferrerCount(ib), 2);
    EXPECT_EQ(system.getReferrer(ib, 0), ic);
    EXPECT_EQ(system.getReferrer(ib, 1), id);
    // A variable read twice is listed once.
    define(system, ib, { V{ ia }, V{ ia }, E::Mul });
    EXPECT_EQ(system.getReferrerCount(ia), 1);
    // b is now 10 * 10 = 100, d follows with 200, and c ends at 100 + 200.
    EXPECT_EQ(*c, 300.0f);
}

TEST(ExpressionSystem, ChangesWithinTheThresholdStopPropagationAndQueueNothing)
{
    CExpressionSystem system;
    int ownerA = 0;
    int ownerB = 0;
    const float* a;
    const float* b;
    const unsigned short ia = system.registerVariable(&ownerA, a);
    const unsigned short ib = system.registerVariable(&ownerB, b);
    define(system, ib, { V{ ia } });
    EXPECT_EQ(system.getUpdateList(), nullptr);

    // A difference of exactly the threshold is still no change: the value is neither stored nor
    // passed on.
    system.setVariableValue(ia, 0.0001f, 0);
    EXPECT_EQ(*a, 0.0f);
    EXPECT_EQ(system.getUpdateList(), nullptr);

    // The difference is taken from the stored value, which is still 0 because the call before was
    // dropped. 0.00011 exceeds the threshold and goes through to b.
    system.setVariableValue(ia, 0.00011f, 0);
    EXPECT_EQ(*a, 0.00011f);
    EXPECT_EQ(*b, 0.00011f);
    ASSERT_NE(system.getUpdateList(), nullptr);
    EXPECT_EQ(system.getUpdateList()->getCount(), 2);
    EXPECT_EQ((*system.getUpdateList())[0], &ownerB); // the reader settles first
    EXPECT_EQ((*system.getUpdateList())[1], &ownerA);
    // Detaching hands the list to the caller, who must delete it. The system then has none until
    // the next request, which is why the later check can expect null.
    delete system.detachUpdateList();

    // An expression whose value is within the threshold of the stored one changes nothing.
    define(system, ib, { 0.00015 });
    // The new result 0.00015 is 0.00004 away from the stored 0.00011, so the old value stays
    // although the expression was replaced.
    EXPECT_EQ(*b, 0.00011f);
    EXPECT_EQ(system.getUpdateList(), nullptr);
}

TEST(ExpressionSystem, ConstantsAreSharedWithinTheThreshold)
{
    CExpressionSystem system;
    // The first value registered keeps the slot. 3.00005 and 2.9999 are both measured against 3.0
    // and share index 0, while 3.0002 is too far from it and opens index 1.
    EXPECT_EQ(system.registerConstant(3.0), 0);
    EXPECT_EQ(system.registerConstant(3.00005), 0);
    EXPECT_EQ(system.registerConstant(2.9999), 0);
    EXPECT_EQ(system.registerConstant(3.0002), 1);
    EXPECT_EQ(system.registerConstant(7.0), 2);
    EXPECT_EQ(system.getConstantCount(), 3);
    EXPECT_EQ(system.getConstant(1), 3.0002f);
}

TEST(ExpressionSystem, IdsAscendAndReleasedIdsReturnLastReleasedFirst)
{
    CExpressionSystem system;
    const float* v;
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(newVariable(system, v), i);
    // Released ids are handed out like a stack: 1 then 2 go, so 2 comes back before 1. Once none
    // is left, numbering goes on at 4.
    system.unregisterVariable(1);
    system.unregisterVariable(2);
    EXPECT_EQ(newVariable(system, v), 2);
    EXPECT_EQ(newVariable(system, v), 1);
    EXPECT_EQ(newVariable(system, v), 4);
    EXPECT_EQ(system.getPageCount(), 1);
    EXPECT_EQ(system.getAllocatedRecords(), CExpressionSystem::PageRecords);
    // Ids 0 to 4 are taken, so this fills the first page exactly. The registration after it must
    // open the second page and get the first id there.
    for (int i = 5; i < CExpressionSystem::PageRecords; ++i)
        newVariable(system, v);
    EXPECT_EQ(newVariable(system, v), CExpressionSystem::PageRecords);
    EXPECT_EQ(system.getPageCount(), 2);
}

TEST(ExpressionSystem, UnregisteringZeroesReadersWithoutNotifyingThem)
{
    CExpressionSystem system;
    int owner = 0;
    const float* a;
    const float* b;
    const unsigned short ia = system.registerVariable(&owner, a);
    const unsigned short ib = system.registerVariable(&owner, b);
    system.assignPermanentValue(ia, 5);
    define(system, ib, { V{ ia }, 1.0, E::Add });
    EXPECT_EQ(*b, 6.0f);
    // Empties the update list so that the null check after the release proves that zeroing b
    // queued nothing.
    delete system.detachUpdateList();

    system.unregisterVariable(ia);
    EXPECT_EQ(*b, 0.0f);
    EXPECT_FALSE(system.hasExpression(ib));
    EXPECT_EQ(system.getUpdateList(), nullptr);
    EXPECT_FALSE(system.isRegistered(ia));
    // b stays without expression: a new a does not reach it.
    const unsigned short again = system.registerVariable(&owner, a);
    // The same id comes back for a new variable. Had b kept its old expression, it would now read
    // an unrelated value under that id.
    EXPECT_EQ(again, ia);
    system.assignPermanentValue(again, 9);
    EXPECT_EQ(*b, 0.0f);
}

TEST(ExpressionSystem, AVariableZeroedByAReleasePassesItsNextValueOnEvenWhenZero)
{
    // An area whose last child goes gets the compact size 0, which its zeroed compact variable
    // already holds: its size, which read the old compact size, must still follow.
    CExpressionSystem system;
    int owner = 0;
    const float *u, *r, *s;
    const unsigned short iu = newVariable(system, u);
    const unsigned short ir = system.registerVariable(&owner, r);
    const unsigned short is = newVariable(system, s);
    system.assignPermanentValue(iu, 5);
    define(system, ir, { V{ iu } });
    define(system, is, { V{ ir }, 2.0, E::Mul });
    EXPECT_EQ(*s, 10.0f);
    delete system.detachUpdateList();

    // r drops to 0 without telling s, which therefore still shows 5 * 2 = 10. The system has to
    // remember that r's readers are behind.
    system.unregisterVariable(iu);
    EXPECT_EQ(*r, 0.0f);
    EXPECT_EQ(*s, 10.0f); // not told
    EXPECT_EQ(system.getUpdateList(), nullptr);
    // By the threshold alone 0 over 0 is no change. It is passed on here because the release left
    // s behind, and s becomes 0 * 2.
    system.assignPermanentValue(ir, 0);
    EXPECT_EQ(*s, 0.0f);
    ASSERT_NE(system.getUpdateList(), nullptr);
    // s was settled before r, but it has no owner, so r's owner is the first entry.
    EXPECT_EQ(system.getUpdateList()->find(&owner), 0);
    // Once passed on, the threshold holds again.
    delete system.detachUpdateList();
    system.assignPermanentValue(ir, 0);
    EXPECT_EQ(system.getUpdateList(), nullptr);
}

TEST(ExpressionSystem, AReaderZeroedByOneOperandLeavesTheOthersReferrerLists)
{
    // r = u + w; u goes, so r loses its expression. Were r still listed under w, then after r's
    // id went to a new variable, w's release would zero that unrelated variable.
    CExpressionSystem system;
    const float *u, *w, *r;
    const unsigned short iu = newVariable(system, u);
    const unsigned short iw = newVariable(system, w);
    const unsigned short ir = newVariable(system, r);
    define(system, ir, { V{ iu }, V{ iw }, E::Add });
    EXPECT_EQ(system.getReferrerCount(iw), 1);
    system.unregisterVariable(iu);
    // Losing one operand takes the whole expression of r away, so r must leave the list of w too,
    // not just that of u.
    EXPECT_EQ(system.getReferrerCount(iw), 0);
    system.unregisterVariable(ir);
    const float* reused;
    EXPECT_EQ(newVariable(system, reused), ir);
    system.assignPermanentValue(ir, 5);
    // w goes while the id once held by r belongs to another variable. A stale entry in the list of
    // w would set that variable from 5 to 0.
    system.unregisterVariable(iw);
    EXPECT_EQ(*reused, 5.0f);
}

TEST(ExpressionSystem, CyclesStopAtLevel201WithOneLogLine)
{
    struct Case {
        const char* name;
        int readers; // variables reading the first one, each read back by it
        double factor;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        { "two variables that keep changing", 1, 1.0, { "Too many recursions (level 201)" } },
        { "a cycle that branches at every level", 3, 1.0, { "Too many recursions (level 201)" } },
        { "values that settle stop silently", 1, 0.5, {} },
    };
    for (const Case& c : cases) {
        CExpressionSystem system;
        const float* v;
        const unsigned short first = newVariable(system, v);
        std::vector<unsigned short> readers;
        for (int i = 0; i < c.readers; ++i)
            readers.push_back(newVariable(system, v));
        // Each reader is first * factor + 1 and so starts at 1. The loop closes when first becomes
        // the sum of its readers. With factor 1 the values grow on every round. With 0.5 and one
        // reader they go 1, 1.5, 1.75 towards 2, and the step falls below the threshold after
        // about 14 halvings, long before level 201.
        for (unsigned short r : readers)
            define(system, r, { V{ first }, c.factor, E::Mul, 1.0, E::Add });
        std::vector<Item> sum;
        for (size_t i = 0; i < readers.size(); ++i) {
            sum.push_back(V{ readers[i] });
            if (i > 0)
                sum.push_back(E::Add);
        }
        // Capturing starts after the readers are defined, so the expected lines come from closing
        // the cycle alone. With three readers the limit could be reached on a huge number of
        // branches, yet one line is expected, so reaching it must end the whole run.
        LogCapture log;
        define(system, first, sum);
        EXPECT_EQ(log.lines, c.log) << c.name;
        // The system is usable afterwards: a fresh change propagates again.
        log.lines.clear();
        const float* x;
        const unsigned short other = newVariable(system, x);
        system.assignPermanentValue(other, 3);
        EXPECT_EQ(*x, 3.0f) << c.name;
    }
}

TEST(ExpressionSystem, PendingListsHoldEachOwnerOnceAndDetach)
{
    CExpressionSystem system;
    int a = 0, b = 0;
    using Queue = void (CExpressionSystem::*)(void*);
    using Get = CExpressionSystem::CPendingList* (CExpressionSystem::*)() const;
    using Detach = CExpressionSystem::CPendingList* (CExpressionSystem::*)();
    struct Lists {
        Queue queue;
        Get get;
        Detach detach;
    };
    // The four lists follow the same rules, so one table of member pointers runs the same steps on
    // each of them.
    const Lists lists[] = {
        { &CExpressionSystem::updateObject, &CExpressionSystem::getUpdateList, &CExpressionSystem::detachUpdateList },
        { &CExpressionSystem::rearrangeObject, &CExpressionSystem::getRearrangeList,
            &CExpressionSystem::detachRearrangeList },
        { &CExpressionSystem::redrawObject, &CExpressionSystem::getRedrawList, &CExpressionSystem::detachRedrawList },
        { &CExpressionSystem::recompactObject, &CExpressionSystem::getRecompactList,
            &CExpressionSystem::detachRecompactList },
    };
    for (const Lists& l : lists) {
        EXPECT_EQ((system.*l.get)(), nullptr);
        (system.*l.queue)(&a);
        (system.*l.queue)(&b);
        (system.*l.queue)(&a);
        // The second request for a is dropped, and the order of first requests stays. The caller
        // owns the detached list and deletes it below.
        CExpressionSystem::CPendingList* taken = (system.*l.detach)();
        ASSERT_NE(taken, nullptr);
        EXPECT_EQ(taken->getCount(), 2);
        EXPECT_EQ((*taken)[0], &a);
        EXPECT_EQ((*taken)[1], &b);
        // Requests made while a detached list is worked land in a fresh one.
        (system.*l.queue)(&a);
        ASSERT_NE((system.*l.get)(), nullptr);
        EXPECT_NE((system.*l.get)(), taken);
        EXPECT_EQ((system.*l.get)()->getCount(), 1);
        taken->removeFirst();
        taken->remove(&b);
        EXPECT_TRUE(taken->isEmpty());
        delete taken;
    }
    // Each of the four fresh lists still holds a from the loop. One call takes it out of them all,
    // as must happen before an owner dies, and leaves the lists in place but empty.
    system.removeObject(&a);
    for (const Lists& l : lists)
        EXPECT_TRUE((system.*l.get)()->isEmpty());
}

TEST(ExpressionSystem, UnknownIdsAndMalformedExpressionsAreRefusedWithALogLine)
{
    CExpressionSystem system;
    const float* v;
    const unsigned short id = newVariable(system, v);
    system.assignPermanentValue(id, 4);
    struct Case {
        const char* name;
        std::vector<Item> items;
        std::string line;
    };
    // The casts to int choose the raw token, so Const and Var can stand with a bad operand or
    // none. In the last row MaxOfN asks for three values and the stack holds two.
    const Case cases[] = {
        { "unregistered variable", { V{ 7 } }, "Expression of layout variable 0 names unknown variable 7" },
        { "unknown constant", { int(E::Const), 9 }, "Expression of layout variable 0 names unknown constant 9" },
        { "missing operand", { 1.0, int(E::Var) }, "Expression of layout variable 0 lacks its last operand" },
        { "too few operands", { 1.0, E::Add }, "Expression of layout variable 0 lacks operands" },
        { "too few operands for Clamp", { 1.0, 2.0, E::Clamp }, "Expression of layout variable 0 lacks operands" },
        { "MaxOfN beyond the stack", { 1.0, 2.0, 3.0, E::MaxOfN }, "Expression of layout variable 0 lacks operands" },
    };
    for (const Case& c : cases) {
        LogCapture log;
        define(system, id, c.items);
        EXPECT_EQ(log.lines, std::vector<std::string>{ c.line }) << c.name;
        // A refused expression must leave the value of 4 alone. No partial result such as the 1
        // already pushed may get through.
        EXPECT_EQ(*v, 4.0f) << c.name;
    }

    LogCapture log;
    system.assignPermanentValue(12, 1);
    system.setVariableValue(-1, 1, 0);
    system.unregisterVariable(300);
    system.evaluateVariable(5000, 0);
    system.processVariableReferrers(70000, true);
    EXPECT_EQ(log.lines, (std::vector<std::string>{ "Unknown layout variable 12", "Unknown layout variable -1",
                             "Unknown layout variable 300", "Unknown layout variable 5000",
                             "Unknown layout variable 70000" }));
    // The sentinel is ignored silently.
    log.lines.clear();
    system.assignPermanentValue(CExpressionSystem::NoVariable, 1);
    system.unregisterVariable(CExpressionSystem::NoVariable);
    system.assignExpression(CExpressionSystem::NoVariable, program(system, { 1.0 }));
    EXPECT_TRUE(log.lines.empty());
}

TEST(ExpressionSystem, AnExpressionDeeperThanTheStackIsAbandoned)
{
    CExpressionSystem system;
    const float* v;
    const unsigned short id = newVariable(system, v);
    system.assignPermanentValue(id, 4);
    for (int depth : { 256, 257, 1000 }) {
        CExpression deep;
        const unsigned short one = system.registerConstant(1);
        for (int i = 0; i < depth; ++i)
            deep.addConstant(one);
        // All constants are pushed before the first Add, so the stack needs as many entries as
        // depth says. One Add fewer than there are constants leaves a single sum equal to depth:
        // 256 just fits, 257 does not.
        for (int i = 1; i < depth; ++i)
            deep.addOperator(CExpressionSystem::Add);
        LogCapture log;
        system.assignExpression(id, deep);
        if (depth <= CExpressionSystem::StackSize) {
            EXPECT_TRUE(log.lines.empty());
            EXPECT_EQ(*v, static_cast<float>(depth));
            // Sets 4 again, so that the deeper rounds can show that an abandoned evaluation leaves
            // the value as it was.
            system.assignPermanentValue(id, 4);
        } else {
            EXPECT_EQ(log.lines,
                std::vector<std::string>{ "Expression of layout variable 0 needs more than 256 stack entries" });
            EXPECT_EQ(*v, 4.0f);
        }
    }
}

TEST(ExpressionSystem, The65536thRegistrationIsRefused)
{
    CExpressionSystem system;
    const float* v = nullptr;
    // Ids run from 0 to 65534 without a gap, which fills every page the system may have. v ends up
    // bound to the last one.
    for (int i = 0; i < CExpressionSystem::MaxVariables; ++i)
        ASSERT_EQ(newVariable(system, v), i);
    EXPECT_EQ(system.getPageCount(), CExpressionSystem::MaxPages);
    LogCapture log;
    const float* refused = nullptr;
    // A refused caller still gets a pointer it can read, to a value of 0, so code that reads its
    // layout value without checking the id does not follow null.
    EXPECT_EQ(newVariable(system, refused), CExpressionSystem::NoVariable);
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(*refused, 0.0f);
    EXPECT_EQ(log.lines, std::vector<std::string>{ "Too many layout variables (limit 65535)" });
    // The last id works, and a released id comes back.
    system.assignPermanentValue(65534, 2);
    EXPECT_EQ(*v, 2.0f);
    // The limit counts variables in use: releasing one while the system is full makes room for one
    // more.
    system.unregisterVariable(100);
    EXPECT_EQ(newVariable(system, v), 100);
}

TEST(ExpressionSystem, ExpressionBufferGrowsFromTwelveInlineTokens)
{
    CExpression e;
    for (int i = 0; i < 12; ++i)
        e.addToken(CExpressionSystem::Half);
    CExpression copy(e);
    // Appending twelve tokens to a copy that already holds twelve outgrows the inline room. The
    // assignment below then has to copy a grown buffer, and every token is compared to show that
    // none was lost on the way.
    copy.addExpression(e);
    EXPECT_EQ(copy.getTokenCount(), 24);
    CExpression assigned;
    assigned = copy;
    EXPECT_EQ(assigned.getTokenCount(), 24);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(assigned.getTokens()[i], CExpressionSystem::Half);
}

} // namespace
} // namespace lumo
