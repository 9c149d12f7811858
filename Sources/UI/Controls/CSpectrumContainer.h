#pragma once
// The view over the equalizer graph that owns the spectrum views ("ui:spectrum-container"). It
// draws nothing; it makes each view from the run-time template named by "spectrum-tag" and keeps
// it in line with its record: the main record (this instance's live spectrum), the extra record
// (a second channel group), the static records (stored snapshots and reference curves held in
// editor parameters) and the import records (spectra other instances publish in export slots).
// A live record with a secondary source name also has a secondary view, drawn at 0.55 opacity.
//
// Up to nine UI params, recognised by exact name, drive colours, slots and the stored curves.
// Views are released through the deferred release, so a view never goes while it is running
// one of its own handlers. UI thread only.
#include "CColorSwatch.h"
#include "CSpectrum.h"
#include "CStructArray.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CView.h"
#include "CVizExchange.h"

namespace lumo {

class CSpectrumContainer : public CView, public CUIParamUpdateHandler {
public:
    static constexpr const char* Tag = "ui:spectrum-container";
    // Opacity of every secondary view.
    static constexpr double SecondaryOpacity = 0.55;
    // Stacking of views of imported data and of this instance's own data.
    static constexpr const char* ImportZIndex = "1 ^";
    static constexpr const char* OwnZIndex = "100 ^";

    // Reference curves: a record of 2049 bins of a 44100 Hz, 4096-sample spectrum through -45 dB
    // at 1 kHz.
    static constexpr double ReferenceRate = 44100.0;
    static constexpr int ReferenceBlockLength = 4096;
    static constexpr double ReferenceLevel = -45.0;

    struct CSpectrumStruct {
        int colorIndex = 0;
        double gainShift = 0.0;
        CString groupSelector;
        bool isEnabled = false;
        bool isStatic = false;
        bool isVisible = true;
        CSpectrum* spectrum = nullptr;
        CSpectrum* secondarySpectrum = nullptr;
        int builtExportSlot = 0;
        int exportSlot = -1;
        CString secondaryVizName;
    };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    CSpectrumContainer();
    ~CSpectrumContainer() override;

    long init() override;
    long initChilds() override;

    void registerParam(CUIParam* param) override;
    long updateParamState(CUIParam* param, int elementOffset, int elementCount) override;
    virtual long onFreeze(CAttributeMap& params);
    virtual long onSpecImportListReady();
    virtual long onSpecStaticListReady();
    virtual long onUpdateSlotNames();

    long createSpectrum(cptr<CSpectrum*>& view, const CString& groupSelector, const CString& vizName, int colorIndex,
                        int exportSlot, int exportGroup, bool isStatic, double gainShift, bool isVisible);
    long rebuildSingleSpectrum(CSpectrumStruct& record);
    long rebuildSpectrums();
    long clearAllSpectrums();

    // ---- Stored spectra (CSpectrumContainerStatic.cpp) ----
    long updateStaticSpectrums();
    CSpectrum* getStaticSpectrum(int i);
    bool isReadyToTakeSnapshot(bool useSecondary);
    long takeSnapshot(int slot, bool useSecondary);
    // type 0, 1, 2: -45 dB at 1 kHz with 0, -3, -6 dB per octave; 3, 4, 5: A, B, C weighting.
    long predefSnapshot(int slot, int type);
    // The level of reference curve type at frequency f (f > 0); false for an unknown type.
    static bool referenceLevel(int type, double f, double& level);

    // ---- Imported spectra (CSpectrumContainerImport.cpp) ----
    long updateImportSpectrums();

    CSpectrumStruct mainRecord;
    CSpectrumStruct extraRecord;
    CStructArray<CSpectrumStruct, 32> importRecords;
    CStructArray<CSpectrumStruct, 32> staticRecords;

private:
    long recolour();
    long updateImportSlots();
    // Element i of param rounded half away from zero, in group (-1: the param's own).
    static int roundedElement(CUIParam* param, int element, int group = -1);
    void growImportRecords(int count);

    CTarget<CColorSwatch*> colorSwatch;
    int importSlotCount = -1;
    bool isAlwaysShowImportSpectrums = false;
    bool isExtractImportColorFromSlotName = false;
    CTarget<CObject*> importList;
    CTarget<CObject*> staticList;
    CUIParam* importSlotsParam = nullptr;
    CUIParam* importColorParam = nullptr;
    CUIParam* underlayGroupParam = nullptr;
    CUIParam* showImportParam = nullptr;
    CUIParam* staticColorParam = nullptr;
    CUIParam* staticDataParam = nullptr;
    CUIParam* staticEnableParam = nullptr;
    CUIParam* staticNameParam = nullptr;
    CUIParam* staticShiftParam = nullptr;
    bool useUnderlay = false;
    CTarget<CVizExchange*> vizExchange;
};

} // namespace lumo
