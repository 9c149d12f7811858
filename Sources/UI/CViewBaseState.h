#pragma once
// The state layer of a view: named states ("hover", "pushed", ...) declared by "ui:view-state"
// children, evaluated whenever the set of states changes. Plain attributes follow at once;
// "opacity", "width" and "height" glide along an ease-in-out curve; "color-state" and
// "image-set-range" change through a morph, a cross-fade of the whole view that the drawing
// layer blends. The layer also keeps the view commands registered per event name and runs
// them ("ui:view-command", the small action language of the description).
//
// The state data exists only on views that asked for it (colour states, image ranges, view
// states or commands). Transitions advance on the "render" event of the view's window, which
// the view listens to only while one runs. UI thread only, no locks.
#include "CArray.h"
#include "CMap.h"
#include "CViewBasePlacement.h"

#include <memory>

namespace lumo {

class CViewBaseState : public CViewBasePlacement {
public:
    // A look of the view: the set states that led to it, its colour state and image range.
    struct CMorphState {
        CString key;
        CString colorState;
        CString imageSetRange;
    };

    struct CMorphTransition {
        CMorphState current;     // what the view shows when no morph runs
        double blendFactor = 0.0; // weight of next while a step runs
        CMorphState next;        // what the current step fades toward
        CMorphState finalState;  // the latest target
    };

    struct CSimpleTransition {
        CString attrName;
        double value = 0.0;
        bool finished = true;
        bool percent = false;
        bool targetPercent = false;
        double from = 0.0;
        double to = 0.0;
        double start = 0.0;
        double end = 0.0;
    };

    struct CSimpleTransitions {
        CSimpleTransition opacity;
        CSimpleTransition width;
        CSimpleTransition height;
    };

    class CStateData : public CCheckedObject {
    public:
        CMap<CString, CArray<CObject*, 4>> commands;
        CMap<CString, bool> setStates;
        CMorphState baseMorphState;
        CObject::CAttributeMap baseAttributes;
        bool morphRunning = false;
        bool simpleRunning = false;
        CMorphTransition morphTransition;
        double morphDuration = 0.0;
        double morphStart = 0.0;
        double morphEnd = 0.0;
        CSimpleTransitions simpleTransitions;
        CMap<CString, CObject*> viewStates;
    };

    // A morph step is done once its curve passes this.
    static constexpr double MorphStepDone = 0.95;
    static constexpr double Pi = 3.141592653589793;

    static void registerHandlers(CObjectHandlers& handlers);

    CViewBaseState();
    ~CViewBaseState() override;

    long init() override;
    long initChilds() override;

    // Seconds of the editor clock; this layer has no clock and answers 0.
    virtual double getTime();
    virtual long onSetState(CAttributeMap& params);
    virtual long onTimer();
    virtual long onUnsetState(CAttributeMap& params);

    void createStateData();
    CStateData* getStateData() const { return stateData.get(); }
    long addViewState(const CString& name, CObject* state);
    void removeViewState(const CString& name);
    void addViewCommand(const CString& event, CObject* command);
    void removeViewCommand(const CString& event, CObject* command);
    // The state's "duration", "morph-duration" and the attributes its "state-attrs" lists.
    long getViewStateAttrs(CObject* state, CAttributeMap& out);

    // names separated by blanks; immediate gives every transition a duration of 0.
    long setState(const CString& names, bool immediate);
    long unsetState(const CString& names, bool immediate);
    long toggleState(const CString& name, bool immediate);
    bool getIsStateSet(const CString& name) const;
    long parseState(bool immediate);

    // Runs the commands of the event; params is the incoming event's map or null.
    long runCommand(const CString& event, CAttributeMap* params);

    long startSimpleTransition(CSimpleTransition& record, const CString& attribute, const CString& value,
                               double duration);
    long advanceSimpleTransition(CSimpleTransition& record, bool& running);
    long advanceSimpleTransitions();
    long startMorphTransition(const CMorphState& target, double duration);
    void advanceMorphTransition();
    double calcTransition(double from, double to, double start, double end);

    // Whether a morph or a simple transition runs.
    bool getIsTransitionRunning() const
    {
        return stateData && (stateData->morphRunning || stateData->simpleRunning);
    }
    bool getIsMorphRunning() const { return stateData && stateData->morphRunning; }
    // The look drawn when no morph runs; empty texts without state data.
    const CString& getCurrentColorState() const;
    const CString& getCurrentImageSetRange() const;

private:
    // Shared by the view and its command runs in progress: false once the view is destroyed,
    // so that a run learns whether an action released the view under it.
    using CRunGuard = std::shared_ptr<bool>;

    long runCommandActions(CObject* command, const CString& event, CAttributeMap* params, const CRunGuard& guard);
    long runEventAction(CObject* command, const CString& eventName, CAttributeMap* params, const CRunGuard& guard,
                        const CString& event);
    // Whether the run may go on after an action: the view, its list and the command are there.
    // Callers test the guard first: once the view is released, none of its members may be called.
    bool isRunAlive(const CRunGuard& guard, const CString& event, CObject* command) const;
    void subscribeRender();
    void unsubscribeRender();

    CPtrKeeper<CStateData*> stateData;
    CRunGuard aliveFlag;
    CString renderSource;
    bool childsInitialised = false;
};

} // namespace lumo
