#pragma once
// The interface through which meter listeners hand combined channel and band values to the
// display that owns them, and the state they read: the two combination modes, the single accepted
// band, the show-all-channels flag, the listener children and the layout-changed flag.
//
// A mix-in beside CObject or CView. The implementing class calls initListenerOwner from its own
// initChilds with the object that holds the attributes and the listener children (itself); a
// listener may clear itself while it is given its id, so the handlers must already work then.
// The listeners are children of that object and go with it; the owner keeps plain pointers.
//
// UI thread only.
#include "CArray.h"
#include "CObject.h"

namespace lumo {

class CLevelMeterListener;

class CLevelMeterListenerOwner {
public:
    // The words of "combo-mode" and "combo-mode-peak", by value (case-sensitive).
    enum ComboMode { ComboSum = 0, ComboMax = 1, ComboMin = 2, ComboAvg = 3, ComboRms = 4 };
    static constexpr const char* ComboWords[] = {"sum", "max", "min", "avg", "rms"};
    static constexpr int ComboModeCount = 5;

    CLevelMeterListenerOwner() = default;
    virtual ~CLevelMeterListenerOwner() = default;
    CLevelMeterListenerOwner(const CLevelMeterListenerOwner&) = delete;
    CLevelMeterListenerOwner& operator=(const CLevelMeterListenerOwner&) = delete;

    // A batch of changes is complete; a non-zero result is an error chain the listener logs and
    // releases.
    virtual long exportValues() { return 0; }
    // band -1: every band was cleared or deactivated.
    virtual void handleNewBandValue(int listenerId, int band, double time);
    // channel -1: every channel was cleared.
    virtual void handleNewValue(int listenerId, int channel, double time);
    // Records of a raw-mode listener; channel -1 with zeros: cleared.
    virtual void handleNewValueRaw(int listenerId, int channel, double time, double rms, double peak);
    virtual bool getIsInverted() const { return false; }
    virtual bool getIsMultibandDisplay() const { return false; }
    // True: listeners keep combined channel values linear, not in decibels.
    virtual bool getIsRawData() const { return false; }
    virtual bool getIsShowAllChannels() const { return isShowAllChannels; }
    virtual bool getIsZeroBase() const { return false; }
    // The argument is the listener id, not the count.
    virtual void handleChannelCount(int listenerId);
    virtual void handleGroupPerChannelUpdate() {}

    // Reads "combo-mode", "combo-mode-peak", "use-channel-routing" and "audio-channels-list" of
    // object and gives every CLevelMeterListener child, in child order, its index and the list.
    // An invalid mode stops before any listener gets an id.
    long initListenerOwner(CObject* object);
    // The value of a combination word, or -1.
    static int parseComboMode(const CString& word);

    // The only band taken from meter records; -1 takes every band.
    int acceptSingleBand = -1;
    bool isShowAllChannels = false;
    // The listener children in child order; the index is the listener id.
    CArray<CLevelMeterListener*, 32> listeners;
    bool isLayoutChanged = true;
    int comboMode = ComboSum;
    int comboModePeak = ComboMax;
};

} // namespace lumo
