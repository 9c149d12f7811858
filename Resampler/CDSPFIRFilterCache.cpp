/*
 * Looks up filters by exact key in one linked list and designs those it lacks. Objects owns the
 * head and each filter links to the next, so hits and new designs go to the front and the tail is
 * the eviction candidate.
 */
#include "CDSPFIRFilterCache.h"

#include "CSyncKeeper.h"

namespace q4s {

namespace {

// prev must be f's direct predecessor, and the caller must hold StateSync. Moving B in A, B, C
// gives B, A, C.
void moveToHead(CDSPFIRFilter* prev, CDSPFIRFilter* f)
{
    if (prev == nullptr) {
        return; // already the head
    }
    prev->next = f->next;
    f->next = CDSPFIRFilterCache::Objects.unkeep();
    CDSPFIRFilterCache::Objects.assign(f);
}

} // namespace

CDSPFIRFilter* CDSPFIRFilterCache::getLPFilter(double normFreq, double transBand, double stopAtten,
    EDSPFilterPhaseResponse phase, double gain, const double* attCorrs)
{
    // Held through the design as well, so simultaneous requests for one key design it once.
    CSyncKeeper lock(StateSync);

    CDSPFIRFilter* prev = nullptr;
    CDSPFIRFilter* cur = Objects.get();
    while (cur != nullptr) {
        if (cur->normFreq == normFreq && cur->transBand == transBand && cur->stopAtten == stopAtten
            && cur->phase == phase && cur->gain == gain) {
            cur->refCount++;
            moveToHead(prev, cur);
            return cur;
        }
        // Stops on the tail, leaving cur and prev ready for eviction.
        if (cur->next == nullptr) {
            break;
        }
        prev = cur;
        cur = cur->next;
    }

    if (cur != nullptr && ObjCount >= MaxObjCount) {
        // A tail still in use is moved to the front instead, so the count can pass MaxObjCount.
        if (cur->refCount != 0) {
            moveToHead(prev, cur);
        } else {
            if (prev != nullptr) {
                prev->next = nullptr;
            } else {
                Objects.unkeep();
            }
            delete cur;
            ObjCount--;
        }
    }

    CDSPFIRFilter* f = new CDSPFIRFilter();
    if (f == nullptr) {
        return nullptr;
    }
    f->normFreq = normFreq;
    f->transBand = transBand;
    f->stopAtten = stopAtten;
    f->phase = phase;
    f->gain = gain;
    f->refCount = 1;
    if (!f->buildLPFilter(attCorrs)) {
        delete f;
        return nullptr;
    }
    ObjCount++;
    f->next = Objects.unkeep();
    Objects.assign(f);
    return f;
}

void CDSPFIRFilterCache::releaseFilter(CDSPFIRFilter* filter)
{
    if (filter == nullptr) {
        return;
    }
    CSyncKeeper lock(StateSync);
    // At zero the filter stays cached and can be handed out again until evicted.
    filter->refCount--;
}

} // namespace q4s
