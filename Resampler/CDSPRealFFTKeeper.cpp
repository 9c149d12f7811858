/*
 * Keeps one linked free list per order, last returned first lent, with StateSync held while a list
 * changes; an object that fails isValid() is deleted, leaving the keeper holding null.
 */
#include "CDSPRealFFTKeeper.h"

#include "CSyncKeeper.h"

namespace q4s {

CDSPRealFFTKeeper::CDSPRealFFTKeeper(int order)
{
    if (order < 1 || order > MaxOrder) {
        return;
    }
    CSyncKeeper lock(StateSync);
    CDSPRealFFT* head = FFTObjects[order];
    if (head != nullptr) {
        FFTObjects[order] = head->nextFree;
        // Unlinked because deleting an object also deletes everything chained behind it, which
        // here would be the objects still on the free list.
        head->nextFree = nullptr;
        object = head;
        return;
    }
    CDSPRealFFT* created = new CDSPRealFFT(order);
    if (created != nullptr && !created->isValid()) {
        delete created;
        created = nullptr;
    }
    object = created;
}

CDSPRealFFTKeeper::~CDSPRealFFTKeeper()
{
    if (object == nullptr) {
        return;
    }
    CSyncKeeper lock(StateSync);
    object->nextFree = FFTObjects[object->order];
    FFTObjects[object->order] = object;
}

void CDSPRealFFTKeeper::destroyFreeLists()
{
    CSyncKeeper lock(StateSync);
    for (int order = MaxOrder; order >= 0; order--) {
        CDSPRealFFT* head = FFTObjects[order];
        FFTObjects[order] = nullptr;
        delete head;
    }
}

} // namespace q4s
