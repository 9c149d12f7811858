#pragma once
// The layout solver of one window: a store of float variables, each holding either a value set
// directly (a permanent variable) or the result of a small postfix expression over constants and
// other variables. Changing a variable re-evaluates, depth first, every variable that reads it,
// and so on down the chain, until a change is no larger than ChangeThreshold; so the layout of a
// whole view tree follows any change without a layout pass.
//
// Every variable has an owner (the layout area that registered it); a variable whose value
// changes queues its owner on the update list. Three more pending lists (rearrange, recompact,
// redraw) collect owners for the layout areas and the window renderer. A consumer detaches a list
// before working through it, so owners queued meanwhile land in a fresh list.
//
// Limits (the id 0xFFFF is reserved as NoVariable, which every operation ignores):
// - at most MaxVariables variables, in pages of PageRecords records that never move, so the
//   value pointer handed out at registration stays valid until the variable is unregistered;
// - at most MaxConstants shared constants;
// - an expression may need at most StackSize stack entries;
// - a propagation deeper than MaxLevel levels is refused with "Too many recursions (level %i)".
// Requests beyond a limit, unregistered ids and malformed expressions are refused with one log
// line each; nothing is returned as an error.
//
// Arithmetic is single-precision float in the stated order; "round" takes halves away from zero.
// UI thread only: no locks, not reentrant across threads. Copying is deleted.
#include "CArray.h"
#include "CBuffer.h"
#include "CCheckedObject.h"

#include <cstdint>

namespace lumo {

class CExpressionSystem : public CCheckedObject {
public:
    // Token codes; Const and Var are followed by one operand word, the others stand alone. a is
    // the value below the top of the stack, b the top; each operator pops its operands and
    // pushes its result. Any other code is skipped.
    enum EToken : unsigned short {
        Const = 0,     // operand: constant index; pushes the constant
        Div = 1,       // a / b
        DivOrElse = 2, // a, b, f: f when |b| <= ChangeThreshold, else a / b
        Half = 3,      // x * 0.5
        Floor = 4,     // the largest whole number not above x
        Max = 5,       // a when a > b, else b
        MaxOfN = 6,    // x1 .. xn, n: the largest of the n values (from -1e20); n = 0 pushes 0
        Min = 7,       // a when a < b, else b
        Clamp = 8,     // value, low, high: min(high, max(low, value)); high wins when crossed
        Sub = 9,       // a - b
        Mul = 10,      // a * b
        Add = 11,      // a + b
        Round = 12,    // halves away from zero
        Var = 13,      // operand: variable id; pushes its current value
    };

    static constexpr int PageRecords = 512;
    static constexpr int MaxPages = 128;
    static constexpr unsigned short NoVariable = 0xFFFF;
    static constexpr int MaxVariables = MaxPages * PageRecords - 1;
    static constexpr unsigned short NoConstant = 0xFFFF;
    static constexpr int MaxConstants = 0xFFFF;
    static constexpr int StackSize = 256;
    // The deepest level a change may reach; level MaxLevel + 1 is refused.
    static constexpr int MaxLevel = 200;
    // A change no larger than this stops propagation; constants this close are shared, and a
    // DivOrElse divisor this small takes the fallback.
    static constexpr float ChangeThreshold = 1e-4f;
    // The starting point of MaxOfN's search.
    static constexpr float MaxOfNFloor = -1e20f;

    // An expression being built by the layout code, usually on the stack, then copied into a
    // variable by assignExpression(). Up to InlineTokens tokens need no allocation.
    class CExpression {
    public:
        static constexpr int InlineTokens = 12;

        CExpression() { tokens.allocinit(InlineTokens); }
        CExpression(const CExpression& other) : CExpression() { addExpression(other); }
        CExpression& operator=(const CExpression& other)
        {
            if (&other != this) {
                tokenCount = 0;
                addExpression(other);
            }
            return *this;
        }

        void addExpression(const CExpression& other);
        void addToken(unsigned short token)
        {
            if (tokenCount == tokens.getCapacity()) [[unlikely]]
                tokens.updateCapacity(tokenCount + 1);
            tokens[tokenCount++] = token;
        }
        void addOperator(EToken token) { addToken(token); }
        void addConstant(unsigned short index)
        {
            addToken(Const);
            addToken(index);
        }
        void addVariable(unsigned short id)
        {
            addToken(Var);
            addToken(id);
        }
        void clear() { tokenCount = 0; }

        int getTokenCount() const { return tokenCount; }
        const unsigned short* getTokens() const { return tokens.getPtr(); }
        bool isEmpty() const { return tokenCount == 0; }

    private:
        int32_t tokenCount = 0;
        CBuffer<unsigned short, InlineTokens * 2> tokens;
    };

    // A pending list of owners, each held once, in the order they were first queued. A list
    // being drained is worked from its front or its end; taking either is O(1). Whether an owner
    // is queued already is answered by an index of the owners once the list is long, so that a
    // resize queueing thousands of areas, each many times, stays linear.
    class CPendingList : public CCheckedObject {
    public:
        CPendingList() = default;
        ~CPendingList();
        CPendingList(const CPendingList&) = delete;
        CPendingList& operator=(const CPendingList&) = delete;

        int getCount() const { return items.getCount() - head; }
        bool isEmpty() const { return getCount() == 0; }
        void* operator[](int i) const { return items[head + i]; }
        void* getFirst() const { return items[head]; }
        void* getLast() const { return items[items.getCount() - 1]; }
        // The position of owner, -1 when it is not queued.
        int find(const void* owner) const;
        bool contains(const void* owner) const;
        // Appends owner unless it is queued already.
        void addUnique(void* owner);
        void removeFirst();
        void removeLast();
        void remove(const void* owner);

    private:
        // Up to this many owners a scan is faster than the index.
        static constexpr int ScanLimit = 16;

        void forget(const void* owner);
        void rebuildIndex(int slots);
        int slotOf(const void* owner) const;

        CArray<void*, 64> items;
        int32_t head = 0;
        // Open addressing over owner pointers: null for free, Vacated for a removed entry.
        void** index = nullptr;
        int32_t indexSlots = 0;
        int32_t indexUsed = 0; // entries and vacated slots
    };

    CExpressionSystem();
    // Frees the pages (last first), the pending lists and the constant pool. The areas of the
    // tree have unregistered their variables by then.
    ~CExpressionSystem();
    CExpressionSystem(const CExpressionSystem&) = delete;
    CExpressionSystem& operator=(const CExpressionSystem&) = delete;

    // A new variable of value 0 without expression, owned by owner; value points at its value
    // until it is unregistered. Ids ascend on a fresh page, released ids come back last-released
    // first. Beyond MaxVariables: NoVariable, value pointing at a constant 0, and a log line.
    unsigned short registerVariable(void* owner, const float*& value);
    // The variables that read id lose their expressions and fall to 0, without notifying their
    // owners; id's record is freed and its id may be handed out again. Such a variable passes its
    // next value on to its readers even when that value is 0 too, since they still hold what
    // they computed from its old value.
    void unregisterVariable(unsigned short id);
    // The index of a constant within ChangeThreshold of value (the first such), else of value
    // appended to the pool. The pool never shrinks; beyond MaxConstants: NoConstant and a log line.
    unsigned short registerConstant(double value);

    // Makes the expression id's definition and evaluates it at once. An expression naming an
    // unregistered variable or an unknown constant, or whose last Const or Var lacks its operand,
    // is refused with a log line and id is left as it was.
    void assignExpression(int id, const CExpression& expression);
    // Drops id's expression and sets it to the float nearest to value.
    void assignPermanentValue(int id, double value);
    // Stores a value and propagates it (see the file comment); level is the depth of the change.
    void setVariableValue(int id, float value, int level);
    // Runs id's expression and stores its result at level + 1. An expression that would need more
    // than StackSize entries, or pops more than it pushed, is abandoned with a log line.
    void evaluateVariable(int id, int level);
    // For every Var operand of id's expression, removes id from that operand's referrer list
    // (remove) or adds it when absent.
    void processVariableReferrers(int id, bool remove);

    // Append owner to a pending list unless it is already there, creating the list on first use.
    void updateObject(void* owner) { addToList(updateList, owner); }
    void rearrangeObject(void* owner) { addToList(rearrangeList, owner); }
    void redrawObject(void* owner) { addToList(redrawList, owner); }
    void recompactObject(void* owner) { addToList(recompactList, owner); }
    // Removes the first occurrence of owner from each of the four lists.
    void removeObject(const void* owner);

    // The current lists, null before the first request. Detaching hands the list to the caller,
    // who frees it (delete); the next request starts a fresh list.
    CPendingList* getUpdateList() const { return updateList; }
    CPendingList* getRearrangeList() const { return rearrangeList; }
    CPendingList* getRedrawList() const { return redrawList; }
    CPendingList* getRecompactList() const { return recompactList; }
    CPendingList* detachUpdateList() { return detach(updateList); }
    CPendingList* detachRearrangeList() { return detach(rearrangeList); }
    CPendingList* detachRedrawList() { return detach(redrawList); }
    CPendingList* detachRecompactList() { return detach(recompactList); }

    // Inspection, for the layout code's callers and tests.
    bool isRegistered(int id) const;
    float getValue(int id) const;
    bool hasExpression(int id) const;
    void* getOwner(int id) const;
    // The Var operands of id's expression point back at id through these.
    int getReferrerCount(int id) const;
    unsigned short getReferrer(int id, int index) const;
    int getConstantCount() const { return constants.getCount(); }
    float getConstant(int index) const { return constants[index]; }
    int getAllocatedRecords() const { return allocatedRecords; }
    int getPageCount() const { return pageCount; }

private:
    static constexpr int InlineReferrers = 4;
    static constexpr int ReferrerGrowth = 2;

    // A variable's record; its value lives in its page's value array.
    struct CVariable {
        int32_t tokenCount = 0;
        CBuffer<unsigned short, CExpression::InlineTokens * 2> tokens;
        int32_t referrerCount = 0;
        bool registered = false;
        // Zeroed by the release of a variable it read, without its readers hearing of it.
        bool silentlyZeroed = false;
        CBuffer<unsigned short, InlineReferrers * 2> referrers;
        void* owner = nullptr;
        int32_t nextFree = -1;
    };

    // The values of a page are kept together, apart from the records: evaluation reads the
    // values of other variables far more often than anything else, and dense values keep those
    // reads within a few cache lines per area.
    struct CPage {
        float values[PageRecords];
        CVariable records[PageRecords];
    };

    CVariable& record(unsigned id) const { return pages[id / PageRecords]->records[id % PageRecords]; }
    float& valueOf(unsigned id) const { return pages[id / PageRecords]->values[id % PageRecords]; }
    bool checkId(int id) const;
    bool isValidExpression(int id, const CExpression& expression) const;
    void addPage();
    void addReferrer(CVariable& operand, unsigned short referrer);
    void removeReferrer(CVariable& operand, unsigned short referrer);
    // processVariableReferrers without the id check; skip names an operand left alone.
    void updateReferrers(int id, bool remove, int skip);
    void setValue(int id, float value, int level);
    void evaluate(int id, int level);
    void clearExpression(CVariable& v);
    static void addToList(CPendingList*& list, void* owner);
    static CPendingList* detach(CPendingList*& list)
    {
        CPendingList* taken = list;
        list = nullptr;
        return taken;
    }

    CArray<float, 64> constants;
    int32_t freeHead = -1;
    CPendingList* rearrangeList = nullptr;
    CPendingList* recompactList = nullptr;
    CPendingList* redrawList = nullptr;
    float stack[StackSize];
    CPendingList* updateList = nullptr;
    int32_t allocatedRecords = 0;
    int32_t pageCount = 0;
    CPage* pages[MaxPages] = {};
    // Nesting of setVariableValue; a refusal for depth ends the rest of the outermost propagation.
    int32_t propagationDepth = 0;
    bool propagationRefused = false;
};

} // namespace lumo
