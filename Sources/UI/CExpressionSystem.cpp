/*
 * Keeps layout variables whose values come from postfix expressions over constants and other
 * variables. Assigning an expression enters the variable as a referrer of its operands and
 * evaluates it. evaluate hands its result to setValue, which stores a real change, evaluates the
 * referrers and queues the variable's owner in the update list. Variables sit in pages of records,
 * the free ones chained by id through nextFree. Referrer lists must mirror the stored tokens, so
 * links are removed before tokens change and added again afterwards.
 */
#include "CExpressionSystem.h"

#include "CConsole.h"
#include "CMemoryBlockPoolAllocator.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <new>

namespace lumo {

namespace {

// What a refused registration points its caller at: reading it is safe and gives 0.
const float NoValue = 0.0f;

// The format must hold exactly one %i; text beyond 127 characters is cut off.
void logLine(const char* format, int value)
{
    char line[128];
    std::snprintf(line, sizeof line, format, value);
    CConsole::writeToLog(line);
}

} // namespace

// ---- CExpression ----

void CExpressionSystem::CExpression::addExpression(const CExpression& other)
{
    // The count is read first and both pointers are fetched after the capacity change, so an
    // expression can be appended to itself.
    const int n = other.tokenCount;
    if (tokenCount + n > tokens.getCapacity())
        tokens.updateCapacity(tokenCount + n);
    const unsigned short* from = other.tokens.getPtr();
    unsigned short* to = tokens.getPtr() + tokenCount;
    for (int i = 0; i < n; ++i)
        to[i] = from[i];
    tokenCount += n;
}

// ---- CPendingList ----

namespace {

// Marks an index slot whose owner was removed. Null would end a probe there and hide owners stored
// further along the same chain.
void* const Vacated = reinterpret_cast<void*>(std::uintptr_t(1));

std::uint32_t hashOf(const void* owner)
{
    // The low four bits are dropped because aligned addresses hardly differ in them. The product's
    // upper half is kept, and callers mask it to the table size.
    const auto bits = reinterpret_cast<std::uintptr_t>(owner);
    return static_cast<std::uint32_t>((bits >> 4) * 0x9E3779B97F4A7C15ull >> 32);
}

} // namespace

CExpressionSystem::CPendingList::~CPendingList()
{
    if (index != nullptr)
        CMemoryBlockPoolAllocator::freemem_inner(index);
}

int CExpressionSystem::CPendingList::find(const void* owner) const
{
    // The index can prove absence at once, but it stores no positions, so an owner that is present
    // still needs the scan. The result counts from head, not from the start of items.
    if (index != nullptr && slotOf(owner) < 0)
        return -1;
    for (int i = head; i < items.getCount(); ++i)
        if (items[i] == owner)
            return i - head;
    return -1;
}

bool CExpressionSystem::CPendingList::contains(const void* owner) const
{
    if (index != nullptr)
        return slotOf(owner) >= 0;
    for (int i = items.getCount() - 1; i >= head; --i)
        if (items[i] == owner)
            return true;
    return false;
}

int CExpressionSystem::CPendingList::slotOf(const void* owner) const
{
    // Masking works as a modulo only while indexSlots is a power of two. The probe stops at the
    // owner or at a null slot, so the table must keep at least one null.
    const std::uint32_t mask = static_cast<std::uint32_t>(indexSlots - 1);
    for (std::uint32_t s = hashOf(owner) & mask;; s = (s + 1) & mask) {
        if (index[s] == owner)
            return static_cast<int>(s);
        if (index[s] == nullptr)
            return -1;
    }
}

// Builds the table afresh from the live items, which discards vacated slots and makes indexUsed
// equal to the number of live entries. The items must already be free of duplicates, as none are
// looked for here.
void CExpressionSystem::CPendingList::rebuildIndex(int slots)
{
    if (index != nullptr)
        CMemoryBlockPoolAllocator::freemem_inner(index);
    index = static_cast<void**>(CMemoryBlockPoolAllocator::allocmem(sizeof(void*) * static_cast<unsigned>(slots)));
    for (int s = 0; s < slots; ++s)
        index[s] = nullptr;
    indexSlots = slots;
    indexUsed = 0;
    const std::uint32_t mask = static_cast<std::uint32_t>(slots - 1);
    for (int i = head; i < items.getCount(); ++i) {
        std::uint32_t s = hashOf(items[i]) & mask;
        while (index[s] != nullptr)
            s = (s + 1) & mask;
        index[s] = items[i];
        ++indexUsed;
    }
}

void CExpressionSystem::CPendingList::addUnique(void* owner)
{
    // The variables of one area tend to change one after the other.
    if (getCount() > 0 && items[items.getCount() - 1] == owner)
        return;
    if (contains(owner))
        return;
    // The owner goes into items before any rebuild, so rebuildIndex enters it too and both rebuild
    // branches can return at once.
    items.add(owner);
    if (index == nullptr) {
        if (getCount() > ScanLimit)
            rebuildIndex(4 * ScanLimit);
        return;
    }
    // At most half full, vacated slots counted, so that every probe ends soon.
    if (2 * (indexUsed + 1) > indexSlots) {
        // Doubles only if live owners need the room. With 64 slots, 32 of them used, 17 live
        // owners give 68 > 64 and 128 slots; 16 give 64, so the same size is rebuilt just to clear
        // vacated slots.
        rebuildIndex(4 * getCount() > indexSlots ? 2 * indexSlots : indexSlots);
        return;
    }
    const std::uint32_t mask = static_cast<std::uint32_t>(indexSlots - 1);
    std::uint32_t s = hashOf(owner) & mask;
    // A vacated slot can be reused because contains has already ruled out the owner further along.
    // It is still counted in indexUsed, so only a null slot raises the count.
    while (index[s] != nullptr && index[s] != Vacated)
        s = (s + 1) & mask;
    if (index[s] == nullptr)
        ++indexUsed;
    index[s] = owner;
}

void CExpressionSystem::CPendingList::forget(const void* owner)
{
    if (index == nullptr)
        return;
    const int s = slotOf(owner);
    if (s >= 0)
        index[s] = Vacated;
}

void CExpressionSystem::CPendingList::removeFirst()
{
    // The list must not be empty. Advancing head avoids shifting the remaining items; the entry
    // stays in items but no longer counts as part of the list.
    forget(items[head]);
    ++head;
}

void CExpressionSystem::CPendingList::removeLast()
{
    forget(items[items.getCount() - 1]);
    items.erase(items.getCount() - 1);
}

void CExpressionSystem::CPendingList::remove(const void* owner)
{
    // Removing the front owner this way needs no scan and no shifting.
    if (head < items.getCount() && items[head] == owner) {
        removeFirst();
        return;
    }
    const int i = find(owner);
    if (i < 0)
        return;
    // Must follow find, which consults the index and would report a forgotten owner as absent.
    forget(owner);
    items.erase(head + i);
}

// ---- CExpressionSystem ----

CExpressionSystem::CExpressionSystem() = default;

CExpressionSystem::~CExpressionSystem()
{
    // The records were built by placement new in raw pool memory, so their destructors have to be
    // called by hand before the page is released.
    for (int p = pageCount - 1; p >= 0; --p) {
        for (int r = PageRecords - 1; r >= 0; --r)
            pages[p]->records[r].~CVariable();
        CMemoryBlockPoolAllocator::freemem_inner(pages[p]);
    }
    delete rearrangeList;
    delete recompactList;
    delete redrawList;
    delete updateList;
}

// Call with an empty free list and room in pages: freeHead is overwritten, so a remaining chain
// would be lost.
void CExpressionSystem::addPage()
{
    auto* page = static_cast<CPage*>(CMemoryBlockPoolAllocator::allocmem(sizeof(CPage)));
    const int first = allocatedRecords;
    for (int r = 0; r < PageRecords; ++r) {
        page->values[r] = 0.0f;
        CVariable* v = new (page->records + r) CVariable;
        // Each record links to the next id; the last usable one is reset to -1 below to end the
        // chain.
        v->nextFree = first + r + 1;
    }
    // The last id of the last page is the NoVariable sentinel and is never handed out.
    const int usable = first + PageRecords > MaxVariables ? MaxVariables - first : PageRecords;
    page->records[usable - 1].nextFree = -1;
    pages[pageCount++] = page;
    allocatedRecords += PageRecords;
    freeHead = first;
}

// Returns the id and points value at the variable's stored float. When all pages are in use, the
// caller gets NoVariable and a pointer to a constant 0 instead.
unsigned short CExpressionSystem::registerVariable(void* owner, const float*& value)
{
    if (freeHead < 0) {
        if (pageCount == MaxPages) {
            logLine("Too many layout variables (limit %i)", MaxVariables);
            value = &NoValue;
            return NoVariable;
        }
        addPage();
    }
    const int id = freeHead;
    CVariable& v = record(id);
    freeHead = v.nextFree;
    v.nextFree = -1;
    v.registered = true;
    // A reused record may still have the inline buffers that unregisterVariable leaves in place;
    // they are allocated only when missing.
    if (v.tokens.getPtr() == nullptr)
        v.tokens.allocinit(CExpression::InlineTokens);
    if (v.referrers.getPtr() == nullptr)
        v.referrers.allocinit(InlineReferrers);
    v.tokenCount = 0;
    v.referrerCount = 0;
    valueOf(id) = 0.0f;
    v.silentlyZeroed = false;
    v.owner = owner;
    value = &valueOf(id);
    return static_cast<unsigned short>(id);
}

void CExpressionSystem::unregisterVariable(unsigned short id)
{
    if (!checkId(id))
        return;
    CVariable& v = record(id);
    // A reader leaves the referrer lists of its other operands too: an entry left behind would
    // outlive the reader, and when its id is handed out again, the release of that operand would
    // zero an unrelated variable.
    for (int i = 0; i < v.referrerCount; ++i) {
        const int r = v.referrers[i];
        // A variable that reads itself is left to the updateReferrers call after the loop, so its
        // own list does not shrink while being walked.
        if (r == id || !isRegistered(r))
            continue;
        CVariable& reader = record(r);
        // Skipping id keeps v.referrers unchanged during this loop. If C = A + B and A is
        // released, C leaves B's list here, then loses its expression and becomes 0.
        updateReferrers(r, true, id);
        reader.tokenCount = 0;
        valueOf(r) = 0.0f;
        // The reader's own readers are not told about the 0. The flag makes the next setValue go
        // through even if the new value is also 0.
        reader.silentlyZeroed = true;
    }
    // Needs the tokens and the registered state, so it comes before both are cleared.
    updateReferrers(id, true, -1);
    v.tokenCount = 0;
    v.referrerCount = 0;
    if (!v.tokens.isInline())
        v.tokens.freeData();
    if (!v.referrers.isInline())
        v.referrers.freeData();
    valueOf(id) = 0.0f;
    v.owner = nullptr;
    v.registered = false;
    v.nextFree = freeHead;
    // The released id becomes the head of the chain and is the next one handed out.
    freeHead = id;
}

unsigned short CExpressionSystem::registerConstant(double value)
{
    // Returns the first stored constant within ChangeThreshold, so nearly equal values share one
    // entry and the caller may get the earlier number. The index is what follows a Const token.
    const float f = static_cast<float>(value);
    const int n = constants.getCount();
    for (int i = 0; i < n; ++i) {
        const float d = constants[i] - f;
        if (std::fabs(static_cast<double>(d)) <= static_cast<double>(ChangeThreshold))
            return static_cast<unsigned short>(i);
    }
    if (n >= MaxConstants) {
        logLine("Too many layout constants (limit %i)", MaxConstants);
        return NoConstant;
    }
    constants.add(f);
    return static_cast<unsigned short>(n);
}

bool CExpressionSystem::isRegistered(int id) const
{
    return id >= 0 && id < allocatedRecords && record(id).registered;
}

bool CExpressionSystem::checkId(int id) const
{
    // NoVariable is what a refused registration returns, already logged there, so it is turned
    // down silently.
    if (id == NoVariable)
        return false;
    if (isRegistered(id))
        return true;
    logLine("Unknown layout variable %i", id);
    return false;
}

float CExpressionSystem::getValue(int id) const
{
    return isRegistered(id) ? valueOf(id) : 0.0f;
}

bool CExpressionSystem::hasExpression(int id) const
{
    return isRegistered(id) && record(id).tokenCount > 0;
}

void* CExpressionSystem::getOwner(int id) const
{
    return isRegistered(id) ? record(id).owner : nullptr;
}

int CExpressionSystem::getReferrerCount(int id) const
{
    return isRegistered(id) ? record(id).referrerCount : 0;
}

unsigned short CExpressionSystem::getReferrer(int id, int index) const
{
    // Nothing is checked here: id must be registered and index must be below getReferrerCount.
    return record(id).referrers[index];
}

// Checks operands only. Missing operator inputs and stack overflow show up in evaluate.
bool CExpressionSystem::isValidExpression(int id, const CExpression& expression) const
{
    const unsigned short* t = expression.getTokens();
    const int n = expression.getTokenCount();
    for (int i = 0; i < n; ++i) {
        if (t[i] != Const && t[i] != Var)
            continue;
        if (i + 1 == n) {
            logLine("Expression of layout variable %i lacks its last operand", id);
            return false;
        }
        // Steps over the operand, whose number could equal Const or Var and would otherwise be
        // read as a token.
        const int operand = t[++i];
        if (t[i - 1] == Const ? operand >= constants.getCount() : !isRegistered(operand)) {
            char line[128];
            std::snprintf(line, sizeof line, "Expression of layout variable %i names unknown %s %i", id,
                t[i - 1] == Const ? "constant" : "variable", operand);
            CConsole::writeToLog(line);
            return false;
        }
    }
    return true;
}

void CExpressionSystem::addReferrer(CVariable& operand, unsigned short referrer)
{
    // A reader that uses the operand twice is listed once, so one change evaluates it once and one
    // removal is enough.
    for (int i = 0; i < operand.referrerCount; ++i)
        if (operand.referrers[i] == referrer)
            return;
    if (operand.referrerCount == operand.referrers.getCapacity())
        operand.referrers.increaseCapacity(operand.referrerCount + ReferrerGrowth);
    operand.referrers[operand.referrerCount++] = referrer;
}

void CExpressionSystem::removeReferrer(CVariable& operand, unsigned short referrer)
{
    for (int i = 0; i < operand.referrerCount; ++i)
        if (operand.referrers[i] == referrer) {
            // Shifting instead of swapping keeps the order in which the remaining readers are
            // evaluated.
            for (int j = i + 1; j < operand.referrerCount; ++j)
                operand.referrers[j - 1] = operand.referrers[j];
            --operand.referrerCount;
            return;
        }
}

// Adds or removes id in the referrer list of each variable its stored tokens name. The operand
// given as skip is left alone; -1 matches no id and skips none.
void CExpressionSystem::updateReferrers(int id, bool remove, int skip)
{
    const CVariable& v = record(id);
    const unsigned short* t = v.tokens.getPtr();
    for (int i = 0; i < v.tokenCount; ++i) {
        if (t[i] == Const) {
            ++i;
            continue;
        }
        if (t[i] != Var)
            continue;
        const int operand = t[++i];
        if (operand == skip || !isRegistered(operand))
            continue;
        if (remove)
            removeReferrer(record(operand), static_cast<unsigned short>(id));
        else
            addReferrer(record(operand), static_cast<unsigned short>(id));
    }
}

void CExpressionSystem::processVariableReferrers(int id, bool remove)
{
    if (checkId(id))
        updateReferrers(id, remove, -1);
}

void CExpressionSystem::assignExpression(int id, const CExpression& expression)
{
    // Checking comes before any change, so a refused expression leaves the old one and its links
    // working.
    if (!checkId(id) || !isValidExpression(id, expression))
        return;
    // Unlinks the old operands while the old tokens still name them; the second call links the new
    // ones after the copy.
    updateReferrers(id, true, -1);
    CVariable& v = record(id);
    const int n = expression.getTokenCount();
    if (v.tokens.getCapacity() < n)
        v.tokens.increaseCapacity(n);
    const unsigned short* from = expression.getTokens();
    for (int i = 0; i < n; ++i)
        v.tokens[i] = from[i];
    v.tokenCount = n;
    updateReferrers(id, false, -1);
    evaluate(id, 0);
}

void CExpressionSystem::assignPermanentValue(int id, double value)
{
    if (!checkId(id))
        return;
    // Without links and tokens, later operand changes no longer reach this variable. Its own
    // readers stay listed and are updated by setValue.
    updateReferrers(id, true, -1);
    record(id).tokenCount = 0;
    setValue(id, static_cast<float>(value), 0);
}

void CExpressionSystem::setVariableValue(int id, float value, int level)
{
    // The expression is kept, so a later change of one of its operands can overwrite this value.
    if (checkId(id))
        setValue(id, value, level);
}

void CExpressionSystem::evaluateVariable(int id, int level)
{
    if (checkId(id))
        evaluate(id, level);
}

void CExpressionSystem::setValue(int id, float value, int level)
{
    CVariable& v = record(id);
    float& stored = valueOf(id);
    // Changes within the threshold stop here, which also ends a cycle once its values settle.
    if (std::fabs(stored - value) <= ChangeThreshold && !v.silentlyZeroed)
        return;
    if (propagationRefused)
        return;
    // Each evaluate adds one level: assigning an expression sets its variable at level 1, its
    // readers at 2 and their readers at 3. A cycle that does not settle is cut off here.
    if (level > MaxLevel) {
        logLine("Too many recursions (level %i)", level);
        // The rest of this propagation is dropped too: a cycle whose variables have several
        // readers would otherwise branch at every level and retry the refused depth again and
        // again, each time with another log line.
        propagationRefused = propagationDepth > 0;
        return;
    }
    // Stored before the loop because the readers fetch this value while evaluating.
    stored = value;
    v.silentlyZeroed = false;
    ++propagationDepth;
    // Depth first: each referrer's own readers settle before the next referrer runs.
    const int readers = v.referrerCount;
    // The readers' records are scattered over the pages; fetching them ahead hides most of the
    // cost of a wide fan-out such as a panel's width read by all its children.
    for (int i = 0; i < readers && i < 4; ++i)
        __builtin_prefetch(&record(v.referrers[i]));
    for (int i = 0; i < readers && !propagationRefused; ++i) {
        if (i + 4 < readers)
            __builtin_prefetch(&record(v.referrers[i + 4]));
        evaluate(v.referrers[i], level);
    }
    // The refusal lasts until the outermost call unwinds, so the next propagation starts without
    // it.
    if (--propagationDepth == 0)
        propagationRefused = false;
    // Reached after the readers have run, and also when the propagation was cut short, since this
    // value did change.
    if (v.owner != nullptr)
        addToList(updateList, v.owner);
}

void CExpressionSystem::evaluate(int id, int level)
{
    // The stack entries each operator takes (MaxOfN: its count; its values are checked apart).
    static constexpr unsigned char Arity[] = { 0, 2, 3, 1, 1, 2, 1, 2, 3, 2, 2, 2, 1, 0 };
    // Runs the tokens on a stack. For Var 3, Const 0, Sub, with variable 3 at 10 and constant 0 at
    // 4, the stack goes 10, then 10 4, then 6, and 6 is stored.
    const CVariable& v = record(id);
    const int n = v.tokenCount;
    // A variable without an expression keeps the value it was given.
    if (n == 0)
        return;
    const unsigned short* t = v.tokens.getPtr();
    const float* pool = constants.getItems();
    int top = 0; // entries in use
    const char* fault = nullptr;
    for (int i = 0; i < n; ++i) {
        const unsigned short token = t[i];
        // Numbers above Var are ignored, which also bounds the Arity lookup below.
        if (token > Var)
            continue;
        if (token == Const || token == Var) {
            if (top == StackSize) {
                fault = "Expression of layout variable %i needs more than 256 stack entries";
                break;
            }
            // Operands were checked when the expression was assigned, and a released variable
            // takes its readers' expressions with it; the bound only keeps a broken invariant
            // from reading outside the pages.
            const unsigned operand = t[++i];
            if (token == Const)
                stack[top++] = pool[operand];
            else
                stack[top++] = operand < static_cast<unsigned>(allocatedRecords) ? valueOf(operand) : 0.0f;
            continue;
        }
        const int arity = Arity[token];
        if (top < arity) {
            fault = "Expression of layout variable %i lacks operands";
            break;
        }
        // Points at the operator's lowest operand, where its result is written. With top 5 and
        // arity 3, x is stack + 2 and top ends at 3.
        float* x = stack + top - arity;
        switch (token) {
        case Div: x[0] = x[0] / x[1]; break;
        // With 10, 4, 7 the result is 2.5; with 10, 0, 7 it is the fallback 7.
        case DivOrElse: x[0] = std::fabs(x[1]) <= ChangeThreshold ? x[2] : x[0] / x[1]; break;
        case Half: x[0] = x[0] * 0.5f; break;
        case Floor: x[0] = std::floor(x[0]); break;
        case Max: x[0] = x[0] > x[1] ? x[0] : x[1]; break;
        case Min: x[0] = x[0] < x[1] ? x[0] : x[1]; break;
        case Clamp: {
            // The lower bound is applied first, so the upper one wins if they cross: value 5 with
            // bounds 10 and 8 gives 8.
            const float low = x[1] > x[0] ? x[1] : x[0];
            x[0] = x[2] < low ? x[2] : low;
            break;
        }
        case Sub: x[0] = x[0] - x[1]; break;
        case Mul: x[0] = x[0] * x[1]; break;
        case Add: x[0] = x[0] + x[1]; break;
        case Round: x[0] = std::round(x[0]); break;
        default: {
            // MaxOfN. A count that is not a positive whole number after rounding (0, negative,
            // NaN) takes nothing and leaves 0 in its place.
            const float count = std::round(x[0]);
            if (!(count > 0.0f)) {
                x[0] = 0.0f;
                break;
            }
            // Compared as a float before the cast, because converting a count too large for int
            // would be undefined. The count itself takes one entry, hence top - 1.
            if (count > static_cast<float>(top - 1)) {
                fault = "Expression of layout variable %i lacks operands";
                break;
            }
            const int k = static_cast<int>(count);
            // The result cannot fall below MaxOfNFloor. With 3, 9, 5 and count 2 on the stack, 9
            // and 5 are compared; if 9 exceeds the floor, 3 and 9 remain.
            float largest = MaxOfNFloor;
            for (int j = top - 1 - k; j < top - 1; ++j)
                if (stack[j] > largest)
                    largest = stack[j];
            top -= k;
            stack[top - 1] = largest;
            break;
        }
        }
        // The break inside the switch leaves only the switch, so a fault found there ends the loop
        // here.
        if (fault != nullptr)
            break;
        top -= arity - 1;
    }
    if (fault != nullptr) {
        logLine(fault, id);
        return;
    }
    // Any other number of leftover entries keeps the old value without a log line. The result is
    // passed by value, so the readers evaluated from setValue can overwrite the shared stack.
    if (top == 1)
        setValue(id, stack[0], level + 1);
}

void CExpressionSystem::addToList(CPendingList*& list, void* owner)
{
    // Lists are created on first use, so a null list means nothing has been queued in it.
    if (list == nullptr)
        list = new CPendingList;
    list->addUnique(owner);
}

void CExpressionSystem::removeObject(const void* owner)
{
    // Only the lists are cleared. Variables still registered for this owner keep its pointer, and
    // their next change would queue it again, so they must be unregistered too.
    for (CPendingList* list : { rearrangeList, recompactList, redrawList, updateList })
        if (list != nullptr)
            list->remove(owner);
}

} // namespace lumo
