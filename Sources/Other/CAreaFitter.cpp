/*
 * Searches depth first, without recursion, for the placement of areas on pages with the least
 * total extent. fitUnfittedAreas loops over steps, each naming the next, and stack[top] holds the
 * choice being tried: placeCandidate descends by pushing a level, returnToPreviousLevel pops one
 * and varies or undoes the choice below. All levels work on the same free and unfitted lists, so
 * changes must be undone in the reverse of the order they were made. The budget and the best
 * layout in CGlobals are touched only under its lock.
 */
#include "CAreaFitter.h"

#include "CSyncKeeperSpin.h"

#include <algorithm>
#include <climits>

namespace lumo {

CAreaFitter::CAreaFitter(CGlobals& sharedRecord, CFitArea* fitAreas, int count)
    : globals(sharedRecord), areas(fitAreas), areaCount(count)
{
    // Sized once: the free list runs through the levels' rectangles, which must never move.
    stack.setItemCount(count);
    // Page 0 exists from the start and each level opens at most one more. A lone area 1500 wide
    // does not fit page 0 and goes on page 1, so one area can need two entries.
    data.extents.setItemCount(count + 1);
}

bool CAreaFitter::FitAreasOutSortFn(const CFitArea& a, const CFitArea& b)
{
    if (a.page != b.page)
        return a.page < b.page;
    if (a.x != b.x)
        return a.x < b.x;
    return a.y < b.y;
}

void CAreaFitter::fitUnfittedAreas()
{
    if (areaCount == 0)
        return;
    data.firstPage = COutArea{0, 0, 0, newPageMinWidth, newPageMinHeight, nullptr};
    data.freeHead.next = &data.firstPage;
    data.extents[0] = COutImage{};
    data.pageCount = 1;
    data.totalArea = 0;
    unfittedHead.next = &areas[0];
    for (int i = 0; i < areaCount; ++i)
        areas[i].next = i + 1 < areaCount ? &areas[i + 1] : nullptr;
    top = -1;
    pushStack();

    for (Step step = Step::Take; step != Step::End;) {
        CFitAreaStackItem& level = stack[top];
        switch (step) {
        case Step::Take:
            if (level.candidate == nullptr || !withinBounds()) {
                step = Step::Back;
                break;
            }
            if ((step = takeStep()) != Step::Scan)
                break;
            // Both ways out above come before the candidate is unlinked, so a level is left with
            // the unfitted list as it found it.
            level.candidatePrev->next = level.candidate->next;
            level.tried = 0;
            level.openedPage = false;
            level.grewExtent = false;
            level.rectPrev = &data.freeHead;
            break;
        case Step::Scan:
            step = scanFreeList(level);
            break;
        case Step::Place:
            step = placeCandidate(level);
            break;
        case Step::Refused:
            step = afterRefused(level);
            break;
        case Step::NextCandidate:
            // The candidate kept its own next, so setting its predecessor's link puts it back in
            // its old place.
            level.candidatePrev->next = level.candidate;
            level.candidatePrev = level.candidate;
            level.candidate = level.candidate->next;
            step = Step::Take;
            break;
        case Step::Back:
            step = returnToPreviousLevel();
            break;
        case Step::End:
            break;
        }
    }

    // Steps drawn but not used go back to the record: after 100 steps of a first chunk of 512, 412
    // return.
    CSyncKeeperSpin keep(&globals.lock);
    globals.budget += localBudget;
    localBudget = 0;
}

// The new top equals the number of areas placed. The last area is recorded without a push, so top
// stays below areaCount.
void CAreaFitter::pushStack()
{
    CFitAreaStackItem& level = stack[++top];
    level.candidatePrev = &unfittedHead;
    level.candidate = unfittedHead.next;
    level.tried = 0;
    level.openedPage = false;
    level.grewExtent = false;
    level.splitCount = 0;
    level.state = 0;
}

CAreaFitter::Step CAreaFitter::takeStep()
{
    if (localBudget == 0) {
        CSyncKeeperSpin keep(&globals.lock);
        // Another search sharing the record may have found better: this branch cannot win.
        if (globals.bestArea < data.areaBound || globals.bestPages < data.pageBound) {
            data.areaBound = globals.bestArea;
            data.pageBound = globals.bestPages;
            return Step::Back;
        }
        if (globals.budget == 0)
            return Step::End;
        localBudget = std::min(StepChunk, globals.budget);
        globals.budget -= localBudget;
    }
    --localBudget;
    return Step::Scan;
}

CAreaFitter::Step CAreaFitter::scanFreeList(CFitAreaStackItem& level)
{
    const CFitArea& candidate = *level.candidate;
    COutArea* rect = level.rectPrev->next;
    while (rect != nullptr && (rect->width < candidate.width || rect->height < candidate.height)) {
        level.rectPrev = rect;
        rect = rect->next;
    }
    if (rect == nullptr) {
        // A new page only when no free rectangle can hold the area at all.
        if (level.tried > 0 || data.pageCount == data.pageBound)
            return Step::NextCandidate;
        // The page has at least the minimum size: an area of 1500 x 200 opens one of 1500 x 1024.
        level.pageRect = COutArea{data.pageCount, 0, 0, std::max(candidate.width, newPageMinWidth),
                                  std::max(candidate.height, newPageMinHeight), nullptr};
        insertFree(&level.pageRect, level.rectPrev);
        data.extents[data.pageCount] = COutImage{};
        ++data.pageCount;
        level.openedPage = true;
        rect = &level.pageRect;
    }
    level.rect = rect;
    return Step::Place;
}

CAreaFitter::Step CAreaFitter::placeCandidate(CFitAreaStackItem& level)
{
    CFitArea& candidate = *level.candidate;
    const COutArea& rect = *level.rect;
    COutImage& extent = data.extents[rect.page];
    const int width = std::max(extent.width, rect.x + candidate.width);
    const int height = std::max(extent.height, rect.y + candidate.height);
    // Counted even if the bound then refuses it: a free rectangle that holds the area, at whatever
    // cost, rules out a new page.
    ++level.tried;
    if (width != extent.width || height != extent.height) {
        // Only the growth counts: with 300 x 200 used, a 100 x 250 area at (300, 0) makes it 400 x
        // 250, 40000 more. A tie with the bound is refused.
        const long long total = data.totalArea - extent.area + 1LL * width * height;
        if (total >= data.areaBound)
            return Step::Refused;
        level.savedExtent = extent;
        level.savedTotal = data.totalArea;
        level.grewExtent = true;
        extent = COutImage{width, height, 1LL * width * height};
        data.totalArea = total;
    }
    candidate.page = rect.page;
    candidate.x = rect.x;
    candidate.y = rect.y;

    if (unfittedHead.next == nullptr) {
        recordSolution();
        undoExtent(level);
        return Step::Refused;
    }

    // A part narrower or lower than every remaining area could hold none of them, so these
    // minimums decide which parts are kept.
    level.minWidth = INT_MAX;
    level.minHeight = INT_MAX;
    for (const CFitArea* area = unfittedHead.next; area != nullptr; area = area->next) {
        level.minWidth = std::min(level.minWidth, area->width);
        level.minHeight = std::min(level.minHeight, area->height);
    }
    // For a 300 x 200 area in a free 1024 x 1024 rectangle, 724 and 824 are spare: the first
    // choice leaves parts of 724 x 1024 and 300 x 824, the second 724 x 200 and 1024 x 824.
    level.spareWidth = rect.width - candidate.width;
    level.spareHeight = rect.height - candidate.height;
    level.rectPrev->next = rect.next;
    // First choice: the right part keeps the rectangle's height, the bottom part the area's width.
    if (level.spareWidth >= level.minWidth && rect.height >= level.minHeight)
        addSplit(level, rect.x + candidate.width, rect.y, level.spareWidth, rect.height);
    if (candidate.width >= level.minWidth && level.spareHeight >= level.minHeight)
        addSplit(level, rect.x, rect.y + candidate.height, candidate.width, level.spareHeight);
    level.state = 2;
    pushStack();
    return Step::Take;
}

CAreaFitter::Step CAreaFitter::afterRefused(CFitAreaStackItem& level)
{
    if (level.openedPage) {
        // The page's rectangle was the last choice of the scan.
        level.rectPrev->next = level.pageRect.next;
        --data.pageCount;
        level.openedPage = false;
        return Step::NextCandidate;
    }
    // Leaves through NextCandidate, not Back, so that the candidate is linked in again; Take then
    // finds the bounds exceeded and goes back.
    if (!withinBounds())
        return Step::NextCandidate;
    level.rectPrev = level.rect;
    return Step::Scan;
}

CAreaFitter::Step CAreaFitter::returnToPreviousLevel()
{
    if (top == 0)
        return Step::End;
    CFitAreaStackItem& level = stack[--top];
    // The splits go first: only then is rectPrev followed by what followed the rectangle, which
    // the relinking below relies on.
    removeSplits(level);
    if (level.state == 2 && withinBounds()) {
        // Second choice: the right part keeps the area's height, the bottom part the rectangle's width.
        const CFitArea& candidate = *level.candidate;
        const COutArea& rect = *level.rect;
        if (level.spareWidth >= level.minWidth && candidate.height >= level.minHeight)
            addSplit(level, rect.x + candidate.width, rect.y, level.spareWidth, candidate.height);
        if (rect.width >= level.minWidth && level.spareHeight >= level.minHeight)
            addSplit(level, rect.x, rect.y + candidate.height, rect.width, level.spareHeight);
        // Without a part, the second choice would offer no more room than the first, already
        // searched.
        if (level.splitCount > 0) {
            level.state = 3;
            pushStack();
            return Step::Take;
        }
    }
    level.state = 0;
    level.rect->next = level.rectPrev->next;
    level.rectPrev->next = level.rect;
    undoExtent(level);
    return Step::Refused;
}

void CAreaFitter::recordSolution()
{
    CSyncKeeperSpin keep(&globals.lock);
    // Needs a smaller total without more pages. Either way the local bounds become the shared
    // ones, which tightens the cuts that follow.
    if (globals.bestArea > data.totalArea && globals.bestPages >= data.pageCount) {
        globals.bestArea = data.areaBound = data.totalArea;
        globals.bestPages = data.pageBound = data.pageCount;
        globals.bestAreas.setItemCount(areaCount);
        for (int i = 0; i < areaCount; ++i)
            globals.bestAreas[i] = areas[i];
        globals.bestExtents.setItemCount(data.pageCount);
        for (int i = 0; i < data.pageCount; ++i)
            globals.bestExtents[i] = data.extents[i];
    } else {
        data.areaBound = globals.bestArea;
        data.pageBound = globals.bestPages;
    }
}

void CAreaFitter::undoExtent(CFitAreaStackItem& level)
{
    if (!level.grewExtent)
        return;
    data.extents[level.rect->page] = level.savedExtent;
    data.totalArea = level.savedTotal;
    level.grewExtent = false;
}

// Ascending height makes the scan meet the shortest fitting rectangle first. The predecessor is
// returned in after, so that taking the node out needs no search.
void CAreaFitter::insertFree(COutArea* rect, COutArea*& after)
{
    // After every rectangle of equal or smaller height.
    COutArea* previous = &data.freeHead;
    while (previous->next != nullptr && previous->next->height <= rect->height)
        previous = previous->next;
    rect->next = previous->next;
    previous->next = rect;
    after = previous;
}

// The node lives in the level and must stay put while linked; splitAfter at the same index keeps
// its predecessor.
void CAreaFitter::addSplit(CFitAreaStackItem& level, int x, int y, int width, int height)
{
    COutArea& split = level.splits[level.splitCount];
    split = COutArea{level.rect->page, x, y, width, height, nullptr};
    insertFree(&split, level.splitAfter[level.splitCount]);
    ++level.splitCount;
}

void CAreaFitter::removeSplits(CFitAreaStackItem& level)
{
    // Last first: each was inserted after a node that is again its predecessor by then.
    for (int i = level.splitCount - 1; i >= 0; --i)
        level.splitAfter[i]->next = level.splits[i].next;
    // Lets the second choice fill the same two slots again.
    level.splitCount = 0;
}

} // namespace lumo
