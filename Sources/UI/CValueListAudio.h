#pragma once
// A value list generated from the engine side ("ui:value-list"): channel groups and their names,
// channel letters, inputs and outputs, evenly spaced scale labels, an enumeration's choices, a
// parameter's element values and the routing labels ("mode"). It reads the engine only through
// the interface client ("ui.interface-client", in the modes that count channels) and through the
// UI params it creates as its own children; every report of theirs rebuilds the list, which
// announces "values-changed" only when the items changed. "manual" behaves as the plain list.
//
// A UI param takes the slot its name's last part names. While a required slot has no UI param,
// or while any registered one is inactive, the list is empty ("---" and manual items too).
//
// Data-driven limits: the "audio-min-max" format must hold literal text, "%%" and one floating
// conversion (else it is logged once and "%g" is used); an enumeration lists at most
// MaxEnumItems items. The routing picture ignores channels, side-chain sources, pairs, groups
// and colour marks that its own counts do not cover.
//
// UI thread only; nothing is locked.
#include "CArray.h"
#include "CAudioInterfaceClient.h"
#include "CMap.h"
#include "CParamGroupSelector.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CValueList.h"

namespace lumo {

class CUIParam;

class CValueListAudio : public CValueList, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:value-list";
    // Beyond this many items an enumeration is cut (and logged).
    static constexpr int MaxEnumItems = 4096;
    // The upper end that marks an enumeration without a maximum.
    static constexpr int EnumNoMaximum = 8388608;
    static constexpr int FormatBufferSize = 128;
    static constexpr int FirstChannelLetter = 67; // 'C'
    // Side channels of a pair are coded as the pair number plus this.
    static constexpr int SidePairOffset = 1000;

    enum EParamSlot {
        SlotGrouping = 0,
        SlotGroupNames = 1,
        SlotInChannelNames = 2,
        SlotInRouting = 3,
        SlotMSPairs = 6,
        SlotSidechain = 7,
        SlotChannelMute = 8,
        SlotValue = 9,
        SlotGroupColor = 10,
    };

    enum EMode {
        ModeManual,
        ModeGroups,
        ModeCurGroup,
        ModeChannels,
        ModeIns,
        ModeMinMax,
        ModeOuts,
        ModeRoutingLabels,
        ModeEnumValue,
        ModeParamValues,
    };

    enum ERoutingLabelMode {
        RoutingFull,
        RoutingActiveChannels,
        RoutingActiveChannelNames,
        RoutingActiveGroups,
        RoutingActiveGroupsWithChannels,
        RoutingActiveGroupPerChannel,
    };

    struct CParamListItem {
        bool active = false;
        CUIParam* param = nullptr; // a child of the list, owned by the tree
    };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrRoutingLabelShowAllGroups(CObject* object, CAttribute& attr);
    static long _attrValueCount(CObject* object, CAttribute& attr);
    static long _onGroupChange(CObject* object, CAttributeMap& params);

    ~CValueListAudio() override;

    long init() override;
    long updateValues(Strings& out) override;

    void registerParam(CUIParam* param) override;
    void activateParam(CUIParam* param) override;
    void deactivateParam(CUIParam* param) override;
    long updateParamState(CUIParam* param, int elementOffset, int elementCount) override;
    virtual long attrRoutingLabelShowAllGroups(CAttribute& attr);
    virtual long attrValueCount(CAttribute& attr);
    virtual long onGroupChange(CAttributeMap& params);

    void requireParam(EParamSlot slot) { requiredSlots.add(slot); }
    void linkToGroupSelector();
    // The common body of activateParam and deactivateParam; an update's error, or 0.
    long checkParamActivation(CUIParam* param, bool active);
    long updateRoutingValues(Strings& out);

    // The slot a UI param's name takes, or -1.
    static int slotOfName(const CString& fullName);
    // Whether format prints one double safely: literal text, "%%" and exactly one conversion
    // %[flags][width][.precision] of f, F, e, E, g or G (width and precision of at most three
    // digits).
    static bool isFormatSafe(const CString& format);

    int getMode() const { return mode; }
    int getCurrentGroup() const { return currentGroup; }
    bool getAllParamsActive() const { return allParamsActive; }

private:
    // The param of a slot while it is registered and active, else null.
    CUIParam* activeParam(int slot) const;
    // The text of element i of a slot's param, "?" when it is empty or beyond its elements.
    CString elementText(int slot, int i) const;
    int roundedValue(CUIParam* param, int element) const;
    long createParamChild(const char* name, const CString& bridge, bool withGroupSelector);
    void addMinMaxValues(Strings& out);
    void addEnumValues(Strings& out);
    bool computeAllParamsActive() const;
    CAudioInterfaceClient* client();

    CMap<int, CParamListItem> params;
    int32_t currentGroup = -1;
    CString format;
    int32_t formatId = -1;
    CTarget<CParamGroupSelector*> groupSelector;
    CTarget<CAudioInterfaceClient*> interfaceClient;
    bool allParamsActive = true;
    bool hideReserve = false;
    bool showAllGroups = false;
    int32_t mode = ModeManual;
    CArray<EParamSlot, 32> requiredSlots;
    int32_t routingLabelMode = RoutingFull;
    int32_t valueCount = 0;
    double minValue = 0.0;
    double maxValue = 0.0;
    // The enumeration cap is logged once per list.
    bool enumCapLogged = false;
};

} // namespace lumo
