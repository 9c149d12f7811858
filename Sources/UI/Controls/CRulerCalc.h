#pragma once
// The scale of one ruler: which values get a label, what each label says, and where every tick
// hairline goes. The ruler fills the inputs (range, ends, visible window, parameters) before each
// updatePositions and turns the results into label views and ticks; other views call
// convertValueToCoord to put their own marks on the same scale.
//
// Coordinates are pixels along the axis in the ruled view's full area. "Relative" coordinates
// are measured from startCoord, "absolute" ones add startCoord. Every stored coordinate is
// absolute.
//
// Four layouts, tried in order: one label when the axis has no length; evenly spaced lines
// (lineCount >= 2); one label per titles entry (isLabelsLinear); else labels at the ends and at
// zero, then grids from the stepping list (linear) or the 1..9 decade grid (logarithmic).
//
// What makes a layout empty: a range of 0..0, a logarithmic range with an end at or below 0, a
// stepping field of 0 or not finite (that field's grid is skipped). Every walk is bounded, so no
// input makes updatePositions loop for long. UI thread only.
#include <map>

#include "CArray.h"
#include "CPair.h"
#include "CString.h"
#include "CStructArray.h"
#include "CTarget.h"
#include "CValueList.h"
#include "DoubleEpsilon.h"

namespace lumo {

class CUIParam;

class CRulerCalc {
public:
    struct CHairlineItem {
        double coord = 0.0;
        // From the finest stepping field: drawn, but no grid line for graphs.
        bool isFine = false;
    };

    // Field 0 is the fine step, 1 the labelled step (it selects the item), 2 the major step.
    struct CRulerSteppingItem {
        bool isPercent[3] = {false, false, false};
        double step[3] = {0.0, 0.0, 0.0};
        double percent[3] = {0.0, 0.0, 0.0};
    };

    using Hairlines = CStructArray<CHairlineItem, 32>;
    using Label = CPair<double, CString>;

    // Values closer than this are equal.
    static constexpr double Epsilon = DoubleEpsilon;
    // Hairline levels: ends and zero, major step, labelled step, fine step.
    static constexpr int LevelMain = 3;
    static constexpr int LevelMajor = 2;
    static constexpr int LevelLabel = 1;
    static constexpr int LevelFine = 0;
    // A linear grid walk takes at most this many turns, whatever the step.
    static constexpr long MaxWalkTurns = 1000000;
    // Line-count halving stops after this many passes, or once new lines would come closer than
    // MinLineGap pixels to the ones already there.
    static constexpr int MaxLineCountPasses = 30;
    static constexpr double MinLineGap = 0.5;
    // Titles are printed into this many bytes (the text is cut at one less).
    static constexpr int TitleBytes = 64;
    // Used in place of a refused label format.
    static constexpr const char* FallbackFormat = "%g";

    CRulerCalc() = default;
    CRulerCalc(const CRulerCalc&) = delete;
    CRulerCalc& operator=(const CRulerCalc&) = delete;

    // The coordinate of a value with the current inputs; absolute adds the lesser end.
    double convertValueToCoord(double value, bool inverted, bool absolute) const;
    // The title of a value: a titles entry, or the value printed with labelFormat ("k" above
    // 999.9 on logarithmic scales, "-0" read as "0"), or through scaleParam's display value.
    CString convertValueToTitle(double value);
    // Rebuilds hairlines, labels and labelValues from the inputs.
    void updatePositions(bool vertical);

    // Sets labelFormat when it holds one floating conversion or one "%d" (plus any "%%");
    // otherwise stores FallbackFormat, logs the refusal under fullName and returns false.
    bool setLabelFormat(const CString& format, const CString& fullName);
    // Whether format is one that setLabelFormat accepts.
    static bool isValidLabelFormat(const CString& format);

    // The steps of updatePositions.
    void addMainLabels();
    void addOtherLabels(bool major, double fine, bool vertical, int item);
    void processIntegerLabels(int firstOther);
    void updateLineCountMode(double start, double step, bool first);
    void updateLinearPositions();

    double coordMax = 0.0;
    double coordMin = 0.0;
    std::map<int, Hairlines> hairlines;
    bool isLabelsLinear = false;
    bool isLog = false;
    bool isWaveform = false;
    CString labelFormat;
    double labelSize = 0.0;
    CStructArray<Label, 32> labels;
    int lineCount = 0;
    CUIParam* lineCountParam = nullptr;
    CUIParam* scaleParam = nullptr;
    CArray<CRulerSteppingItem, 32> stepping;
    double minLabelDistance = 0.0;
    double scalePower = 1.0;
    CTarget<CValueList*> titles;
    double minValue = 0.0;
    double maxValue = 1.0;
    double visibleStart = 0.0;
    double visibleEnd = 0.0;
    double startCoord = 0.0;
    CArray<double, 32> labelValues;
    double span = 0.0;

private:
    bool isZeroInRange() const;
    double coord(double value) const { return convertValueToCoord(value, false, false); }
    void addHairline(int level, double absCoord, bool isFine);
    void addLabel(double absCoord, double value);
    void addLogCandidates(bool major, double fine, bool vertical);
    void placeCandidate(double v, bool major, int level, bool fine, bool vertical);

    // Walk state of one addOtherLabels call.
    struct Walk {
        double cMin = 0.0, cMax = 0.0, cZero = 0.0;
        double lastHair = 0.0, lastLabel = 0.0;
    };
    Walk walk;
    int lineCountPass = 0;
};

} // namespace lumo
