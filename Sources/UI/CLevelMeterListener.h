#pragma once
// The meter data listener ("ui:level-meter-listener"): a non-visual child of a meter display that
// takes the meter records of one visualisation source ("viz-name"), keeps the last RMS and peak
// per channel slot and band with the time each was refreshed, combines them by its owner's modes
// into one value per slot and per band, and reports every change to its owner
// (CLevelMeterListenerOwner, the parent).
//
// Channels reach slots through the owner's channel-routing list (each value a one-character key,
// 'C' + the channel index) or, without one, by their index. Entries that stop sending go
// inactive after "inactive-timeout" seconds on the editor clock, checked by an interval timer
// child; when a whole source stops, the owner first sees every band cleared, then a full clear.
// Frozen, the listener keeps its values and ignores records and clears.
//
// Channel values are decibels (20·log10(|x| + 1e-20), so 0 reads -400) unless the owner wants raw
// data; band values are kept linear. UI thread only; the exchange calls from its own timer there.
#include "CArray.h"
#include "CMap.h"
#include "CObject.h"
#include "CStructArray.h"
#include "CTarget.h"
#include "CVizListener.h"

namespace lumo {

class CLevelMeterListenerOwner;
class CParamGroupSelector;
class CValueList;
class CVizExchange;

// One level in decibels.
using CLevelDB = double;

class CLevelMeterListener : public CObject, public CVizListener {
public:
    using CObject::operator new;
    using CObject::operator delete;

    static constexpr const char* Tag = "ui:level-meter-listener";
    // Timeouts up to this make no inactivity timer.
    static constexpr double MinTimeout = 0.01;
    static constexpr double FloorDB = -400.0;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _onAudioChannelsListUpdate(CObject* object);
    static long _onGroupPerChannelListUpdate(CObject* object);
    static long _onUpdateTimer(CObject* object);

    ~CLevelMeterListener() override;

    long init() override;
    long initChilds() override;
    void performRelease() override;

    void onClear() override;
    void onData(const CString& name, CAudioVizData* data) override;
    virtual long onAudioChannelsListUpdate();
    virtual long onGroupPerChannelListUpdate();
    virtual long onUpdateTimer();

    // Called by the owner's initListenerOwner: the listener's index among the owner's listeners
    // and the owner's channel-routing list (null: none). Clears when a list is given or bands are
    // preset, so the owner must already take the clearing calls.
    void setListenerId(int id, CValueList* list);

    // slot -1 or no slots: -400 dB and false. A slot outside the slots also gives -400 and false
    // (callers need not check the count). Otherwise the slot's combined value and whether it is
    // available.
    bool getChannelValue(int slot, bool isPeak, CLevelDB& out) const;
    // The band's combined RMS (decibels unless the owner wants raw data) and whether it is
    // available; -400 and false outside the bands.
    bool getBandValueDB(int band, CLevelDB& out) const;
    // Over the available slots: mode 0 the mean, > 0 the maximum, < 0 the minimum; -400 when none.
    CLevelDB getAverageChannelValue(bool isPeak, int mode) const;

    // count entries; new bands read the floor and are inactive. fix: records of bands beyond it
    // are dropped and the bands are cleared.
    void setBandCount(int count, bool fix);
    // False when the slots already number n; else resizes them and tells the owner.
    bool setChannelCount(int n);
    // Unfreezing clears.
    void setIsFrozen(bool frozen);
    // Every band reads the floor and is inactive; every slot's band values go.
    void clearBands();

    // linear -> decibels; 0 gives -400.
    static double toDB(double linear);

    // Activity by an outer and an inner key: band -> channel slot (bandActivity) and channel slot
    // -> band (channelActivity), mirroring each other. Times are editor-clock seconds.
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
        // Every active item older than timeout seconds before now goes inactive; true when any did.
        bool checkTimeout(double timeout, double now);
        // Every item of key goes inactive with time 0.
        void deactivate(int key);
        // Outer keys available with respect to other.
        int getActiveCount(const CActivityMap* other) const;
        // The inner map of key, added empty when missing.
        CInner& operator[](int key) { return items[key]; }
        void clear() { items.clear(); }

        CMap<int, CInner> items;
    };

    // The combination of values by mode (CLevelMeterListenerOwner::ComboMode); an empty list gives
    // the floor and false.
    bool calcCombo(const CArray<double, 32>& values, double& out, int mode) const;
    bool calcChannelCombo(int slot, bool isPeak, double& out) const;
    bool calcBandCombo(int band, bool isPeak, double& out) const;

    int getBandCount() const { return bandLevels.getCount(); }
    int getChannelCount() const { return channelLevels.getCount(); }
    bool getIsFrozen() const { return isFrozen; }
    double getInactiveTimeout() const { return inactiveTimeout; }
    CObject* getInactivityTimer() const { return inactivityTimer; }
    const CString& getVizName() const { return vizName; }

    CValueList* audioChannelsList = nullptr;
    CActivityMap bandActivity;
    // Per band, combined peak and RMS (linear); the count is the band count.
    CArray<double, 32> bandPeaks;
    CArray<double, 32> bandLevels;
    CActivityMap channelActivity;
    // Per channel slot, per band, the last peak and RMS (linear).
    CStructArray<CArray<double, 32>, 32> channelBandPeaks;
    CStructArray<CArray<double, 32>, 32> channelBandLevels;
    double floorValue = 0.0;
    // Per channel slot, its channel group (-1: none).
    CArray<int, 32> groupPerChannel;
    CTarget<CValueList*> groupPerChannelList;
    double inactiveTimeout = 0.0;
    int initBandCount = 0;
    CArray<bool, 32> bandChanged;
    bool isFrozen = false;
    bool isIgnoreAllChannelMeters = false;
    bool isBandCountFixed = false;
    bool isRawMode = false;
    // Index among the owner's listeners; -1 until assigned.
    int listenerId = -1;
    CLevelMeterListenerOwner* owner = nullptr;
    CTarget<CParamGroupSelector*> groupSelector;
    // Per channel slot, combined peak and RMS; the count is the slot count.
    CArray<CLevelDB, 32> channelPeaks;
    CObject* inactivityTimer = nullptr;
    CArray<CLevelDB, 32> channelLevels;
    CTarget<CVizExchange*> vizExchange;
    CString vizName;

private:
    void updateBand(int band);
    void exportBandValues(double time, bool isClearing);
    // The owner's export; an error goes to the log.
    void exportLogged();
    // The selector's group, or -1 without a selector (logged once).
    bool getSelectedGroup(int& group);
    // Decibels unless the owner wants raw values.
    double ownerValue(double linear) const;

    bool isSelectorMissingLogged = false;
};

} // namespace lumo
