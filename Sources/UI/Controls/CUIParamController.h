#pragma once
// The gesture controller of a value control ("ui:ui-param-controller"): an invisible child view
// of every knob, slider and read-out that turns drags, wheel steps, one-step scales, resets and
// typed values into writes of the elements of one editor-side handle ("ui-param"), in
// normalised (automation) units of the working sub-value (sub-value 1 when the element size is
// exactly 2, else 0).
//
// What a gesture makes:
// - One undo step, opened at its first write (startChange records, the first write opens) and
//   submitted by finish. A follower whose master uses the same bridge opens none: its writes
//   land in the master's step.
// - While the owner has armed the multi-group change, every other group listed by
//   "active-audio-groups" (items "label;n", n counted from 1) receives the same difference, not
//   the same value; the bridge clamps each group's result to 0..1.
// - With an update rate ("update-fps" > 0, or the control surface's own) writes wait in a map,
//   one per element, for the next tick of a child timer; finish writes what waits. Turning the
//   rate off writes what waits first, inside the open step.
//
// Objects named by "control-surface", "drag-modifier", "ui-param" and "ui-param-count" are looked
// up at each operation until found; a failed lookup is logged and tried again. Without a handle
// every operation does nothing. Without "ui.global-settings" the shared default factors hold.
//
// Limits: a count handle's value is rounded half away from zero, a value that is no number is 0,
// and counts are held within 0..MaxElementCount, the limit of outside parameter data. Every
// write holds the own group's value within 0..1, whatever the target: a handle bound to an
// attribute has no bridge to clamp it.
//
// UI thread only; nothing is locked.
#include "CArray.h"
#include "CDragInfo.h"
#include "CMap.h"
#include "CTarget.h"
#include "CView.h"
#include "DoubleEpsilon.h"

namespace lumo {

class CControlSurfaceExtern;
class CDragModifier;
class CGlobalSettings;
class CUIParam;

class CUIParamController : public CView {
public:
    enum EChangeMode : int { ChangeModeScale = 0, ChangeModeShift = 1, ChangeModeManual = 2 };

    static constexpr const char* Tag = "ui:ui-param-controller";
    // The most elements one operation covers.
    static constexpr int MaxElementCount = 65536;
    // A scale drag's value beyond these makes a hold-at-ends drag hold its distance.
    static constexpr double HoldLow = -0.0001;
    static constexpr double HoldHigh = 1.0001;
    // A scale factor this close to -1 mirrors around the middle of the values.
    static constexpr double MirrorEpsilon = DoubleEpsilon;
    // Wheel steps at or below this count as a step downwards on a discrete parameter.
    static constexpr double DiscreteStepThreshold = 0.01;

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);
    static long _attrUpdateFPS(CObject* object, CAttribute& attr);
    static long _onAdvanceScale(CObject* object, CAttributeMap& params);
    static long _onAdvanceShift(CObject* object, CAttributeMap& params);
    static long _onFinishScale(CObject* object);
    static long _onFinishShift(CObject* object);
    static long _onScale(CObject* object, CAttributeMap& params);
    static long _onStartScale(CObject* object, CAttributeMap& params);
    static long _onStartShift(CObject* object, CAttributeMap& params);
    static long _onUpdateTimer(CObject* object);

    ~CUIParamController() override;

    // Reads the five flags and the sensitivity once, binds the forced master and the settings.
    long init() override;
    // A timer or handle released on its own is forgotten.
    void removeChild(CObject* child) override;

    // Ignored while a control surface is bound; otherwise setFPS with the value (0 unread).
    virtual long attrUpdateFPS(CAttribute& attr);
    virtual long onAdvanceScale(CAttributeMap& params);
    virtual long onAdvanceShift(CAttributeMap& params);
    virtual long onFinishScale();
    virtual long onFinishShift();
    virtual long onScale(CAttributeMap& params);
    virtual long onStartScale(CAttributeMap& params);
    virtual long onStartShift(CAttributeMap& params);
    // Writes the waiting values in ascending element order, then forgets them.
    virtual long onUpdateTimer();

    // ---- Gestures (first or count -1: every element) ----
    // A drag that is still running is finished first, so that its step is not left open.
    void startDrag(EChangeMode mode, int first, int count, CUIParamController* master);
    // Writes (or queues) the dragged values. holdAtEnds: a shift drag's distance stops where the
    // first value reaches an end, so moving back answers at once (a scale drag's stops one move
    // past it).
    void move(bool fine, bool invert, bool holdAtEnds);
    void finish();
    void setValueManually(double value);
    // A wheel step on first..first+count-1; refused while a drag's step is open.
    void shift(double steps, int first, int count, bool fine);
    void reset(int first, int count);
    void scale(double factor, int first, int count);
    // > 0: writes wait for the ticks of a child timer; <= 0: writes go at once. The timer child
    // that fails to initialise is released, and writes stay immediate.
    long setFPS(int fps);

    // ---- The steps of the gestures ----
    double getParamAutomation(int element);
    double getParamReal(int element);
    // The own group's value is held within 0..1; other groups get value - old, unclamped.
    void setParamAutomation(int element, double value);
    int getUIElementCount();
    double calcAxis(bool forceMiddle);
    void prepareMultiChange();
    void startUIParamChange();
    void updateUIParams();

    // ---- State, read by owners and tests ----
    CDragInfo& getDragInfo() { return dragInfo; }
    // The factor from pointer distance to automation units; the owner may overwrite it after
    // startDrag.
    double getPrecision() const { return dragInfo.scale; }
    void setPrecision(double value) { dragInfo.scale = value; }
    double getAxis() const { return axis; }
    double getSensitivity() const { return sensitivity; }
    EChangeMode getChangeMode() const { return changeMode; }
    bool getIsChangeOpen() const { return isChangeOpen; }
    bool getIsDragging() const { return isDragging; }
    bool getIsVertical() const { return isVertical; }
    int getFirstElement() const { return firstElement; }
    const CArray<double>& getStartValues() const { return startValues; }
    const CMap<int, double>& getPendingValues() const { return pendingValues; }
    const CArray<int>& getMultiGroupIndexes() const { return multiGroupIndexes; }
    CObject* getUpdateTimer() const { return updateTimer; }
    CUIParam* getUIParam() const { return uiParam; }
    CControlSurfaceExtern* getControlSurface() const { return controlSurface; }
    CUIParamController* getMasterController() const { return masterController; }

    // Set only by the owning knob while its multi-group overlay shows.
    bool isMultiGroupArmed = false;

private:
    // first and count made concrete: -1 (any negative) gives every element from 0; the count is
    // held to MaxElementCount and to the int range of the last element.
    void resolveRange(int& first, int& count);
    // The working sub-value of the handle's elements.
    int workingSubValue() const { return isSecondSubValue ? 1 : 0; }
    // The drag, wheel and shift factors of the settings, or of their shared defaults.
    double dragFactor();
    double wheelFactor();
    double shiftFactor();
    // The read-out's title for the scale factor 1 - d.
    void showScale(double d);
    // Holds a shift drag's distance where the first dragged value reaches 0 or 1 (perUnit: d per
    // unit of the tracker's position), so that the value stops at the end and turns back at once.
    void holdAtValueEnds(double perUnit);
    template <class T>
    void bindLazily(T*& field, const char* attrName);

    double axis = 0.5;
    EChangeMode changeMode = ChangeModeShift;
    CControlSurfaceExtern* controlSurface = nullptr;
    CMap<int, double> pendingValues;
    CDragInfo dragInfo;
    CDragModifier* dragModifier = nullptr;
    CArray<double> startValues;
    int32_t firstElement = 0;
    CTarget<CUIParamController*> forcedMaster;
    CTarget<CGlobalSettings*> settings;
    bool isAxisZero = false;
    bool isChangeOpen = false;
    bool isDragging = false;
    bool isPointerHandling = false;
    bool isParamMinMaxEnabled = false;
    bool isSecondSubValue = false;
    bool isUseFirstElementReset = false;
    bool isVertical = false;
    CUIParamController* masterController = nullptr;
    CArray<int> multiGroupIndexes;
    CObject* scaleReadout = nullptr;
    double sensitivity = 1.0;
    CUIParam* uiParam = nullptr;
    CUIParam* countParam = nullptr;
    CObject* updateTimer = nullptr;
};

} // namespace lumo
