#pragma once
// Derives the values of destination parameters from source parameters: every change of a
// source, inside that change and under its lock, gives new destination values set through the
// destinations' own change road. Derived changes carry no undo; undoing the source re-derives
// them.
//
// Locks: the changed source's lock is held; the other sources and then the destinations are
// locked in list order. A filter re-entered on the same thread while its change runs (a cycle
// of filters through their parameters) does nothing the second time.
#include "CArray.h"
#include "CAudioParamDist.h"
#include "CAudioParamSync.h"
#include "CCheckedObject.h"
#include "CStructArray.h"

namespace lumo {

class CAudioParam;
class CAudioParamChangeData;
class CAudioParamCollector;
class CAudioParamFilterDef;
class CAudioParamInfo;
class CAudioParamStorage;
class CString;

class CAudioParamFilter : public CCheckedObject {
public:
    static constexpr int MaxParamCount = 9;

    // The lock and view of one parameter while a filtered change runs; closing it releases the
    // parameter.
    class CAudioParamAcquirer {
    public:
        // Nested under changed when param is the parameter it locks, else locked on its own.
        // False when the parameter's values are not defined.
        bool acquire(CAudioParam* param, CAudioParamSync& changed);

        CAudioParamSync sync;
        CAudioParam* param = nullptr;
        const CAudioParamInfo* info = nullptr;
        const CAudioParamStorage* storage = nullptr;
    };

    CAudioParamFilter() = default;
    // Detached from the sources when attached; the destinations keep their last values.
    virtual ~CAudioParamFilter();
    CAudioParamFilter(const CAudioParamFilter&) = delete;
    CAudioParamFilter& operator=(const CAudioParamFilter&) = delete;

    // Checks the counts (sources first, at most MaxParamCount each) and resolves the names
    // through the collector's remaps.
    virtual long init(const CAudioParamFilterDef* definition, CAudioParamCollector* owner,
                      const CStructArray<CString, 32>& srcNames, const CStructArray<CString, 32>& dstNames);
    virtual int getReqSrcParamCount() const = 0;
    virtual int getReqDstParamCount() const = 0;
    // Computes and sets the destinations for one change; the acquirers are those of
    // srcParams and dstParams, in order.
    virtual void onChange(CAudioParamAcquirer* sources, CAudioParamAcquirer* destinations,
                          const CAudioParamChangeData& record, const CAudioParamDist& dist);
    // The first destination values at (group, element), written to out; their number. The
    // destinations beyond it keep their values.
    virtual int getDstValues(CAudioParamAcquirer* sources, int group, int element, double* out);

    // Starts following the sources: the destinations take the sources' present state at once.
    void attach();
    // Runs for every change of a source, sync being that source's.
    void filterChange(CAudioParamSync& sync, const CAudioParamChangeData& record, const CAudioParamDist& dist);

    bool isAttached() const { return attached; }
    const CAudioParamFilterDef* getDef() const { return def; }
    const CArray<CAudioParam*, 16>& getSrcParams() const { return srcParams; }
    const CArray<CAudioParam*, 16>& getDstParams() const { return dstParams; }

private:
    bool attached = false;
    const CAudioParamFilterDef* def = nullptr;
    CAudioParamCollector* collector = nullptr;
    CArray<CAudioParam*, 16> srcParams;
    CArray<CAudioParam*, 16> dstParams;
};

} // namespace lumo
