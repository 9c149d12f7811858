#pragma once
// The level meter base ("ui:level-meter-base"): a view that owns meter listeners and turns what
// they report into exported texts: "sum-peak" and "sum-value" (peak and mean level over the
// available channel slots, decibels unless "is-raw-data"), and, with "out-value-list", one text
// per channel slot in that value list (an unavailable slot repeats the first available one's).
// It keeps one threshold per channel slot that has a group, read from "ui-param-threshold",
// follows the channel-group selection and passes a "freeze" on to its listeners. It draws
// nothing of its own; the lamp meter derives from it.
//
// The first listener child is the source of every value; without one, initChilds fails and the
// view exports nothing (0), has no rows and reads -400 dB.
//
// "out-format" comes from the description: it is used only when it holds exactly one floating
// conversion (and "%%"); any other format is replaced by the value converter's fallback ("%g")
// and logged.
//
// UI thread only.
#include "CLevelMeterListenerOwner.h"
#include "CMap.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CView.h"

namespace lumo {

class CLevelMeterListener;
class CParamGroupSelector;
class CValueList;

class CLevelMeterBase : public CView, public CLevelMeterListenerOwner, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:level-meter-base";
    // Values below this print as "-inf".
    static constexpr double InfLimit = -300.0;
    static constexpr int FormatBufferSize = 32;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrAcceptSingleBand(CObject* object, CAttribute& attr);
    static long _onFreeze(CObject* object, CAttributeMap& params);
    static long _onGroupChange(CObject* object);

    ~CLevelMeterBase() override;

    long init() override;
    long initChilds() override;
    void performRelease() override;
    void removeChild(CObject* child) override;

    void registerParam(CUIParam* param) override;
    long updateParamState(CUIParam* param, int, int) override;
    long exportValues() override;
    bool getIsInverted() const override { return isInverted; }
    bool getIsMultibandDisplay() const override { return isMultibandDisplay; }
    bool getIsRawData() const override { return isRawData; }
    bool getIsZeroBase() const override { return isZeroBase; }
    void handleGroupPerChannelUpdate() override;
    virtual long attrAcceptSingleBand(CAttribute& attr);
    virtual long onFreeze(CAttributeMap& params);
    virtual long onGroupChange();

    // "-inf" below -300; otherwise printed with the format, at most 31 characters, without the
    // minus of a value that prints as zero.
    CString formatValue(double v) const;

    // The first listener, or null.
    CLevelMeterListener* getFirstListener() const;
    const CMap<int, double>& getThresholds() const { return thresholds; }
    int getCurrentThresholdIndex() const { return currentThresholdIndex; }
    int getActiveChannelCount() const { return activeChannelCount; }
    double getSumPeak() const { return sumPeak; }
    double getSumValue() const { return sumValue; }
    const CString& getOutFormat() const { return outFormat; }
    bool getHasThreshold() const { return hasThreshold; }

protected:
    // The name after the last "." of the parameter's full name.
    static CString paramName(CUIParam* param);
    // Available slots of the first listener, and the first of them (-1: none).
    int countAvailableSlots(int& first) const;
    // Sets "is-active" of the freeze source false, when it resolves.
    long deactivateFreezeSource();

    bool isInverted = false;
    bool isMultibandDisplay = false;
    bool isThresholdInverse = false;
    bool hasThreshold = false;
    bool isZeroBase = false;
    int activeChannelCount = 0;
    CTarget<CParamGroupSelector*> groupSelector;
    int currentThresholdIndex = 0;
    CMap<int, double> thresholds;
    double sumPeak = -400.0;
    double sumValue = -400.0;
    CUIParam* corrFreqsParam = nullptr;
    CTarget<CObject*> freezeSource;
    bool isExportPeaks = false;
    bool isRawData = false;
    bool isShowAllChannelsDisabled = false;
    CString outFormat;
    CTarget<CValueList*> outValueList;
    CUIParam* showAllChannelsParam = nullptr;
    CUIParam* thresholdParam = nullptr;
    CUIParam* thresholdEnabledParam = nullptr;
};

} // namespace lumo
