#pragma once
// The multiband node, made for a definition with "is-multiband": it splits each input port into
// frequency bands with crossover nodes and runs one copy of its own definition per band, the
// copies being its outputs (the downstream combines them as its definition asks). The band
// count is the count parameter's value, rounded, less the split frequencies that are not
// accepted in order: the scan stops at a frequency below the previous accepted one (or below
// 0 for the first), at or above half the rate, or once count - 1 are accepted.
//
// Crossover nodes come from three definitions named by the multiband definition:
// "multiband-lp" (required), "multiband-hp" and "multiband-pre" (optional). With a high-pass
// node the bands form a cascade: band k low-passes what band k - 1's high-pass left and the
// last band takes that high-pass output whole. Without one every band low-passes the input
// itself. Band b and its crossover nodes read element b of their parameters.
//
// Threads: init where the node is made; update, which makes and destroys bands (and so
// allocates), process, clear and disconnect on the graph's thread. No lock.
#include "CArray.h"
#include "CAudioProcessBase.h"
#include "CPtrKeeper.h"
#include "CString.h"

#include <cstdint>

namespace lumo {

class CAudioProcessMB : public CAudioProcessBase {
public:
    struct CBand {
        int index = 0;
        CArray<bool, 4> ports;
        // Per input port; null where the band has no such node. Owned.
        CArray<CAudioProcessBase*, 4> pre;
        CArray<CAudioProcessBase*, 4> lp;
        CArray<CAudioProcessBase*, 4> hp;
        CAudioProcessBase* node = nullptr;
    };

    CAudioProcessMB();
    // Bands last first (each its node, then high-pass, low-pass and pre nodes, last first),
    // the lists, then the names the sub-nodes point at, then the node base.
    ~CAudioProcessMB() override;

    // Requires "multiband-freq-param", "multiband-count-param" and "multiband-lp".
    long init() override;
    void clear() override;
    // Recounts the bands and rewires them when the input configuration or a parameter changed.
    void update() override;
    void process() override;
    void disconnect() override;

    // The band count the parameters give for sampleRate.
    int getBandCount() const;
    void updateBandCount(int count);
    void addBand(bool isLast);
    void removeBand(int index);
    void updateBandInputPorts(CBand& band, bool isLast, const CArray<bool, 4>& wanted);
    void addBandInputPort(CBand& band, int port, bool isLast);
    void removeBandInputPort(CBand& band, int port, bool isLast);
    void updateProcessSeq();
    // A sub-node of def named nodeName into keeper, as an inner copy; an error is logged.
    void createProcess(const CAudioProcessDefBase* subDef, const CString& nodeName,
                       CPtrKeeper<CAudioProcessBase*>& keeper, int subElement);

    // ---- Fields ----

    CString lpName;
    CString hpName;
    CString preName;
    CString bandName;
    const CAudioParamStorage* freqStorage = nullptr;
    int32_t freqUpdateFlag = 0;
    const CAudioParamStorage* countStorage = nullptr;
    int32_t countUpdateFlag = 0;
    // Null-terminated.
    CArray<CAudioProcessBase*, 16> sequence;
    CArray<bool, 4> ports;
    CArray<CBand*, 4> bands;
    const CAudioProcessDefBase* preDef = nullptr;
    const CAudioProcessDefBase* lpDef = nullptr;
    const CAudioProcessDefBase* hpDef = nullptr;

private:
    // A crossover node of band (port p), made when missing.
    CAudioProcessBase* makeSubNode(const CAudioProcessDefBase* subDef, const CString& nodeName, int subElement);
    // Unwires every port, detaches and disconnects the band's node; the band stays.
    void unwireBand(CBand& band, bool isLast);
    static void deleteBand(CBand* band);
};

} // namespace lumo
