#pragma once
// The search that places the padded areas of one group of layers on atlas pages with the least
// total page area.
//
// A depth-first branch and bound over placements: at every level each area still unfitted is
// tried next, in every free rectangle that can hold it (shortest rectangle first), in the
// rectangle's top-left corner; the rest of the rectangle is split in two ways (a full-height
// right part and a bottom part as wide as the area, or a right part as high as the area and a
// full-width bottom part). A page opens only when no free rectangle holds the area; a page is
// 1024 x 1024, or larger for a larger area. Branches that cannot beat the best total found so
// far are cut. The first descent places the areas widest first, each in the shortest
// rectangle that holds it, so every group of up to StepBudget areas finds a layout.
//
// The search is bounded by StepBudget steps (one per area tried), drawn from the shared record
// in chunks of at most StepChunk under its spin lock; the shared record also keeps the best
// layout. All search state is allocated up front: one stack level per area, the split and page
// rectangles inside the levels, and the free and unfitted lists threaded through them.
#include "CArray.h"
#include "CInitArray.h"
#include "SpinLock.h"

namespace lumo {

class CImageLayerData;

class CAreaFitter {
public:
    static constexpr int StepBudget = 15000;
    static constexpr int StepChunk = 512;
    static constexpr long long NoSolution = 0x7FFFFFFF;

    // One area to place: the padded size of a record and, once placed, its page and the
    // position of its top-left corner.
    struct CFitArea {
        CImageLayerData* record = nullptr;
        int width = 0;
        int height = 0;
        int page = 0;
        int x = 0;
        int y = 0;
        CFitArea* next = nullptr; // in the unfitted list
    };

    // A free rectangle.
    struct COutArea {
        int page = 0;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        COutArea* next = nullptr; // in the free list, sorted by height
    };

    // The used extent of a page, from (0, 0).
    struct COutImage {
        int width = 0;
        int height = 0;
        long long area = 0;
    };

    // What searches share: the step budget and the best layout.
    struct CGlobals {
        SpinLock lock;
        int budget = StepBudget;
        long long bestArea = NoSolution;
        int bestPages = 0x7FFFFFFF;
        CArray<CFitArea, 32> bestAreas;     // with their page and position
        CArray<COutImage, 32> bestExtents;  // one per page
    };

    // The areas, in the order the search is to try them (widest first), stay owned by the
    // caller and must outlive the fitter.
    CAreaFitter(CGlobals& globals, CFitArea* areas, int count);
    CAreaFitter(const CAreaFitter&) = delete;
    CAreaFitter& operator=(const CAreaFitter&) = delete;

    // Runs the search; the result is the shared record's best layout (none when its best area
    // is still NoSolution).
    void fitUnfittedAreas();

    // Orders for the areas: wider first, and by page, then x, then y.
    static bool FitAreasInSortFn(const CFitArea& a, const CFitArea& b) { return a.width > b.width; }
    static bool FitAreasOutSortFn(const CFitArea& a, const CFitArea& b);

    int newPageMinWidth = 1024;
    int newPageMinHeight = 1024;

private:
    struct CFitData {
        COutArea freeHead;  // head node of the free list
        COutArea firstPage; // page 0's rectangle
        CInitArray<COutImage, 32> extents; // one per page that can exist
        int pageCount = 1;
        long long totalArea = 0;
        long long areaBound = 0x7FFFFFFE;
        int pageBound = 0x7FFFFFFF;
    };

    struct CFitAreaStackItem {
        CFitArea* candidate = nullptr;
        CFitArea* candidatePrev = nullptr;
        COutArea* rect = nullptr;      // the free rectangle in use
        COutArea* rectPrev = nullptr;  // its predecessor in the free list
        int tried = 0;
        int spareWidth = 0;
        int spareHeight = 0;
        bool openedPage = false;
        bool grewExtent = false;
        COutImage savedExtent;
        long long savedTotal = 0;
        int minWidth = 0;  // of the areas still unfitted
        int minHeight = 0;
        COutArea splits[2];
        COutArea* splitAfter[2] = {nullptr, nullptr};
        int splitCount = 0;
        COutArea pageRect; // the rectangle of a page this level opened
        int state = 0;     // 2 after the first split choice, 3 after the second
    };

    enum class Step { Take, Scan, Place, Refused, NextCandidate, Back, End };

    // Opens the next level with the first unfitted area as its candidate.
    void pushStack();
    // Draws one step: Scan when there is one, Back when the shared bounds cut this branch, End
    // when the budget is spent.
    Step takeStep();
    Step scanFreeList(CFitAreaStackItem& level);
    Step placeCandidate(CFitAreaStackItem& level);
    Step afterRefused(CFitAreaStackItem& level);
    Step returnToPreviousLevel();
    void recordSolution();
    void undoExtent(CFitAreaStackItem& level);
    bool withinBounds() const { return data.totalArea < data.areaBound && data.pageCount <= data.pageBound; }
    void insertFree(COutArea* rect, COutArea*& after);
    void addSplit(CFitAreaStackItem& level, int x, int y, int width, int height);
    void removeSplits(CFitAreaStackItem& level);

    CGlobals& globals;
    int localBudget = 0;
    CFitArea unfittedHead;
    CFitArea* areas;
    int areaCount;
    CFitData data;
    CInitArray<CFitAreaStackItem, 32> stack; // one level per area
    int top = -1;
};

} // namespace lumo
