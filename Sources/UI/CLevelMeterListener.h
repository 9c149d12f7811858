#pragma once
// The meter data listener ("ui:level-meter-listener"): a non-visual child of a meter display that
// takes the meter records of one visualisation source, combines them by its owner's modes and
// reports every change to its owner (CLevelMeterListenerOwner).
//
// UI thread only.
#include "CArray.h"
#include "CMap.h"
#include "CObject.h"

namespace lumo {

class CValueList;

class CLevelMeterListener : public CObject {
public:
    static constexpr const char* Tag = "ui:level-meter-listener";

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    // Called by the owner's initListenerOwner: the listener's index among the owner's listeners
    // and the owner's channel-routing list (null: none).
    void setListenerId(int id, CValueList* list);

    // Activity by an outer and an inner key: band -> channel slot (bandActivity) and channel slot
    // -> band (channelActivity), mirroring each other.
    class CActivityMap {
    public:
        struct CActivityMapItem {
            bool isActive = false;
            double time = 0.0; // of the entry's last record
        };
        using CInner = CMap<int, CActivityMapItem>;

        // subKey >= 0: key -> subKey exists and is active, and is available in other (if given).
        // subKey < 0: some active inner item of key whose inner key is available in other (if
        // given). A missing key counts as empty.
        bool isAvailable(int key, const CActivityMap* other, int subKey) const
        {
            const CInner* inner = CObject::valueOf(items, key);
            if (inner == nullptr)
                return false;
            if (subKey >= 0) {
                const CActivityMapItem* item = CObject::valueOf(*inner, subKey);
                return item != nullptr && item->isActive && (other == nullptr || other->isAvailable(subKey, nullptr, -1));
            }
            for (auto it = inner->begin(); it != inner->end(); ++it)
                if (it.value().isActive && (other == nullptr || other->isAvailable(it.key(), nullptr, -1)))
                    return true;
            return false;
        }
        // The inner map of key, added empty when missing.
        CInner& operator[](int key) { return items[key]; }

        CMap<int, CInner> items;
    };

    // Index among the owner's listeners; -1 until assigned.
    int listenerId = -1;
    // The owner's channel-routing list, or null (not owned).
    CValueList* audioChannelsList = nullptr;
    CActivityMap bandActivity;
    CActivityMap channelActivity;
    // Per band, the combined RMS value (linear); its count is the band count.
    CArray<double, 32> bandLevels;
};

} // namespace lumo
