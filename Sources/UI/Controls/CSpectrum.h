#pragma once
// One spectrum curve over the equalizer graph ("ui:spectrum"). A live view listens to one
// visualisation source of the editor's exchange (this instance's analyser, or an export slot of
// another instance), keeps the latest spectrum of every channel of the current channel group and
// hands them to its builder, which makes one curve point per visible pixel column. A static view
// ("is-static") shows only what the storage operations load into it.
//
// Changes only mark the curve; prepareDraw rebuilds it at most once per frame, and draw only
// reads the built points. Channels silent for longer than "inactive-timeout" are dropped at the
// next tick of the view's update timer (strictly longer: a channel silent for exactly the
// timeout stays). A frozen view keeps its curve; a clear that arrives meanwhile runs when the
// freeze ends.
//
// UI thread only, except draw, which renderer threads may run for several sectors at once.
#include "CAudioVizData.h"
#include "CColorSwatch.h"
#include "CFileReplacer.h"
#include "CInitArray.h"
#include "CMinMax.h"
#include "CParamGroupSelector.h"
#include "CPtrKeeper.h"
#include "CRefCountVariable.h"
#include "CSpectrumBuilder.h"
#include "CTarget.h"
#include "CUIParamUpdateHandler.h"
#include "CValueList.h"
#include "CView.h"
#include "CVizExchange.h"
#include "CVizListener.h"
#include "DoubleEpsilon.h"

namespace lumo {

class CButton;
class CIntervalTimer;
class CProgressBar;
class CSpectrumData;
class CUIParam;
class CWaveFile;

class CSpectrum : public CView, public CUIParamUpdateHandler, public CVizListener {
public:
    static constexpr const char* Tag = "ui:spectrum";
    static constexpr double Epsilon = DoubleEpsilon;
    // A timeout at or below this makes no update timer.
    static constexpr double MinInactiveTimeout = 0.01;
    // A view narrower or lower than this has no area to build for.
    static constexpr double MinExtent = 1e-5;
    // Channel index c of the instance's own data is listed as the one-character name c + 67.
    static constexpr int ChannelNameBase = 67;
    // Export-slot data names a channel below the engine's channel limit.
    static constexpr int MaxExportChannels = 16;
    static constexpr double FillOpacity = 0.45;
    static constexpr double LineOpacity = 0.95;
    static constexpr double GradientTop = 1.35;
    static constexpr double GradientBottom = 0.85;
    static constexpr double FillDepth = 1.0;

    // The stored spectrum data set's kind, also the tag of its compressed block in a file.
    static constexpr int SpectrumFileTag = 0x63707361;
    // Wave-file analysis: frames read per channel per chunk, progress steps per file, FFT sizes.
    static constexpr int WaveChunkFrames = 8192;
    static constexpr int WaveProgressSteps = 100;
    static constexpr int MinWaveBlockLength = 2;
    static constexpr int MaxWaveBlockLength = 65536;
    // The fastest rate a stored spectrum may carry: the most a wave file's rate field can state,
    // so that whatever the wave analysis stores reads back, and nothing absurd reaches the axis.
    static constexpr double MaxSpectrumSampleRate = 4294967295.0;

    // What readFromWaveFile did.
    enum class EWaveResult { Stored, Cancelled };

    static CObject* create();
    static void registerHandlers(CObjectHandlers& handlers);

    CSpectrum();
    ~CSpectrum() override;

    long init() override;
    long initChilds() override;
    void performRelease() override;
    long handleViewAreaUpdate(const CRectangle& total, const CRectangle& clip) override;
    bool prepareDraw() override;
    void draw(const CSector& sector) const override;

    // ---- Own virtual operations ----
    void registerParam(CUIParam* param) override;
    long updateParamState(CUIParam* param, int elementOffset, int elementCount) override;
    void onClear() override;
    void onData(const CString& name, CAudioVizData* data) override;
    virtual long attrColorIndex(CAttribute& attr);
    virtual long attrGainShift(CAttribute& attr);
    virtual long onAudioChannelListUpdate();
    virtual long onAudioChannelNamesUpdate();
    virtual long onAudioGroupNameUpdate();
    virtual long onFreeze(CAttributeMap& params);
    virtual long onGroupChange();
    virtual long onMinMaxUpdate();
    virtual long onMinMaxFreqUpdate();
    virtual long onUpdateTimer();

    // ---- For owners ----
    // Exactly n channels: new ones empty (type spectrum, no data, time 0), extra ones dropped
    // from the end.
    void setChannelCount(int n);
    int getChannelCount() const;
    bool getChannelHasData(int channel) const;
    // The first channel's record of a static view with a channel; else null.
    CAudioVizDataSpectrum* getStaticSpectrumData();
    bool isSpectrumSumAvailable() const;
    void updateSpectrum();
    void updateArea();
    // Rebuilds every builder now; the last build's result.
    long updateGraph();
    void initSpecBuilder(CSpectrumBuilder& builder);
    void setIsFrozen(bool frozen);
    bool getIsFrozen() const { return isFrozen; }
    bool getIsStatic() const { return isStatic; }
    // The swatch's colour name for "color-index"; empty when it has none.
    const CString& getColorName();
    CSpectrumBuilder* getBuilder() const { return builders.getCount() > 0 ? builders[0].get() : nullptr; }
    const CString& getGroupName() const { return groupName; }
    const CString& getChannelNamesText() const { return channelNamesText; }
    const CColor* getCurveColor() const { return curveColor; }
    bool getIsRebuildPending() const { return isRebuildPending; }
    CIntervalTimer* getUpdateTimer() const { return updateTimer; }

    // ---- Storage (CSpectrumStorage.cpp) ----
    // The first builder's summed spectrum into raw data item 0 of the element; nothing without
    // a summed spectrum. Magnitudes while smoothing is on, levels otherwise (what the builder
    // leaves in its sum).
    long storeToUIParam(CUIParam* param, int element);
    // The element into channel 0 (the only one). An empty element, or one that holds no
    // readable spectrum of this version, leaves the channel without data and succeeds (the
    // second is logged).
    long readFromUIParam(CUIParam* param, int element);
    // The first channel into the file, one compressed block; the file is replaced only once the
    // new content is complete. Fails without a channel.
    long storeToFile(const CString& path);
    // What storeToFile replaces files with (tests make its steps fail).
    CFileReplacer& getFileReplacer() { return fileReplacer; }
    // The file's block into the element, after checking that it holds a usable spectrum.
    long readFromFile(const CString& path, CUIParam* param, int element);
    // The whole file analysed with a windowed FFT of blockLength, blocks overlapping by the
    // fraction overlap, into the element. progress may be null. result tells a cancel (nothing
    // stored) from a store.
    long readFromWaveFile(CWaveFile& wave, CProgressBar* progress, int mode, int blockLength, double overlap, double,
                          CUIParam* param, int element, CRefCountVariable<bool> cancel, EWaveResult* result = nullptr);

    // Whether a loaded data set is a spectrum a view can show: a block length that is a power of
    // two from 2 to 65536, a value per bin and a positive rate no faster than MaxSpectrumSampleRate.
    static bool isUsableSpectrumData(const CSpectrumData& data);
    // The periodic Hann window of the wave analysis, scaled so that its n values add up to sqrt 2.
    static void makeAnalysisWindow(double* window, int n);
    // The analysis behind readFromWaveFile, up to the combined bins (blockLength / 2 + 1 into
    // bins): mode is changed to the combination stored (0 becomes 2, 3 becomes 1); cancelled
    // tells a stop through the flag or the progress window (bins then hold nothing useful).
    static long analyseWave(CWaveFile& wave, CProgressBar* progress, int& mode, int blockLength, double overlap,
                            CRefCountVariable<bool>& cancel, CBuffer<double, 48>& bins, bool& cancelled);

private:
    void markRebuild();
    int findCurveIndex(int channel);
    int audioChannelCount();

    CTarget<CValueList*> audioChannelList;
    CTarget<CValueList*> audioChannelNames;
    CTarget<CValueList*> audioGroupName;
    CString channelNamesText;
    CTarget<CColorSwatch*> colorSwatch;
    double inactiveTimeout = 0.0;
    int exportSlot = -1;
    int exportGroup = -1;
    // The button that froze the view, by full name: it may go before this view does.
    CString freezeButtonName;
    const CColor* curveColor = nullptr;
    CString groupName;
    bool isClearPending = false;
    bool isFilledDisplay = false;
    bool isFrozen = false;
    bool isStatic = false;
    bool isStaticFilledDisplay = false;
    CArray<double, 32> channelTimes;
    CTarget<CMinMax*> levelRange;
    CTarget<CMinMax*> freqRange;
    bool isAreaCheckPending = true;
    bool isRebuildPending = true;
    CTarget<CParamGroupSelector*> groupSelector;
    CInitArray<CPtrKeeper<CSpectrumBuilder*>, 32> builders;
    CUIParam* filledDisplayParam = nullptr;
    CUIParam* staticFilledDisplayParam = nullptr;
    CUIParam* slopeParam = nullptr;
    CUIParam* smoothingParam = nullptr;
    CIntervalTimer* updateTimer = nullptr;
    CTarget<CVizExchange*> vizExchange;
    CString vizName;
    bool isListening = false;
    CFileReplacer fileReplacer;
    // The first builder's points in the form the drawing takes, copied once per build.
    CBuffer<CPoint, 48> drawPoints;
};

} // namespace lumo
