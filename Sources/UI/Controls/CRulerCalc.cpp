/*
 * Turns a value range into label positions, titles and tick coordinates along one axis.
 * updatePositions clears the former results, picks one layout and runs its steps, which share the
 * result arrays and, for the grids, one walk record. In the stepped layout the order matters: the
 * ends and zero are placed first, then the major, labelled and fine passes fill what room is left,
 * then repeated integer titles are merged and waveform labels mirrored. Titles pass through
 * formatTitle, which prints with a "%d" format only after classifyFormat has named its conversion.
 */
#include "CRulerCalc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CConsole.h"
#include "CParamBridge.h"
#include "CUIParam.h"
#include "CValueConverter.h"
#include "NumericHelpers.h"

namespace lumo {

namespace {

enum class FormatKind { Invalid, Floating, Integer };

// The one conversion a title format may hold decides how the value is passed to it: a varargs
// call with the wrong type is undefined, so anything else is refused before printing. Floating
// formats are the value converter's; a ruler may also label integers with one "%d".
FormatKind classifyFormat(const CString& narrow)
{
    if (CValueConverter::isTitleFormatSafe(narrow))
        return FormatKind::Floating;
    FormatKind kind = FormatKind::Invalid;
    int conversions = 0;
    for (const char* p = narrow.getASCIIPtr(); *p != 0; ++p) {
        if (*p != '%')
            continue;
        ++p;
        if (*p == '%')
            continue;
        while (*p != 0 && std::strchr("-+ #0", *p) != nullptr)
            ++p;
        while (*p >= '0' && *p <= '9')
            ++p;
        if (*p == '.') {
            ++p;
            while (*p >= '0' && *p <= '9')
                ++p;
        }
        // Here "%ld" and "%*d" are refused, since both would read something other than a single
        // int from the argument list. A format that breaks off inside a conversion ends here too,
        // before the loop steps past its terminator.
        if (*p != 'd')
            return FormatKind::Invalid;
        kind = FormatKind::Integer;
        if (++conversions > 1)
            return FormatKind::Invalid;
    }
    return conversions == 1 ? kind : FormatKind::Invalid;
}

CString formatTitle(double value, bool thousands, const CString& format, CValueList* list, double lo, double hi)
{
    const CString narrow = format.isWideChar() ? format.convertToASCII() : format;
    const FormatKind kind = classifyFormat(narrow);
    // Integer labels and the empty format are the ruler's own; every other title is the
    // converter's, which prints a refused format with the same fallback.
    if (list != nullptr || (kind != FormatKind::Integer && !narrow.isEmpty()))
        return CValueConverter::convertValueToTitle(value, thousands ? 1.0 : 0.0, format, list, lo, hi);
    if (kind != FormatKind::Integer)
        return CString();
    double v = value;
    const bool divided = thousands && v > CValueConverter::ThousandsAbove;
    if (divided)
        v /= 1000.0;
    char text[CRulerCalc::TitleBytes] = {};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // By now the format holds exactly one "%d", matched by the one int passed; a wide field is cut
    // to the buffer rather than written past it.
    std::snprintf(text, sizeof text, narrow.getASCIIPtr(), roundToIntSaturated(v));
#pragma GCC diagnostic pop
    CString title(text);
    if (divided)
        title += "k";
    return title;
}

} // namespace

bool CRulerCalc::isValidLabelFormat(const CString& format)
{
    const CString narrow = format.isWideChar() ? format.convertToASCII() : format;
    return classifyFormat(narrow) != FormatKind::Invalid;
}

bool CRulerCalc::setLabelFormat(const CString& format, const CString& fullName)
{
    if (format.isEmpty() || isValidLabelFormat(format)) {
        labelFormat = format;
        return true;
    }
    CConsole::log(fullName, "CRulerCalc :: label format '%s' refused, using '%s'", format.convertToASCII().getASCIIPtr(),
                  FallbackFormat);
    labelFormat = FallbackFormat;
    return false;
}

// The value is first normalised to 0..1, then laid between the ends, whichever is larger. With
// coordMax 0 and coordMin 199 the maximum lands on 0 and the minimum on 199; with coordMin 0 and
// coordMax 299 the maximum lands on 299. A waveform scale uses half the axis, the other half being
// its mirror image.
double CRulerCalc::convertValueToCoord(double value, bool inverted, bool absolute) const
{
    double pos = CValueConverter::convertRealToAutomation(value, minValue, maxValue, isLog, scalePower);
    if (inverted)
        pos = 1.0 - pos;
    const double f = (isWaveform ? 0.5 : 1.0) * (coordMin - coordMax);
    const double base = absolute ? std::min(0.0, f) + coordMax : 0.0;
    return coordMin > coordMax ? (1.0 - pos) * f + base : base - pos * f;
}

CString CRulerCalc::convertValueToTitle(double value)
{
    CValueList* list = titles.get();
    if (list != nullptr || scaleParam == nullptr)
        return formatTitle(value, isLog, labelFormat, list, minValue, maxValue);
    const double pos = CValueConverter::convertRealToAutomation(value, minValue, maxValue, isLog, 1.0);
    const double d = scaleParam->getDisplayValue(pos, 0);
    return formatTitle(d, isLog, labelFormat, nullptr, 0.0, 1.0);
}

bool CRulerCalc::isZeroInRange() const
{
    return maxValue > minValue ? (minValue <= 0.0 && 0.0 <= maxValue) : (maxValue <= 0.0 && 0.0 <= minValue);
}

void CRulerCalc::addHairline(int level, double absCoord, bool isFine)
{
    CHairlineItem& h = hairlines[level].add();
    h.coord = absCoord;
    h.isFine = isFine;
}

void CRulerCalc::addLabel(double absCoord, double value)
{
    labelValues.add(value);
    labels.add(Label(absCoord, convertValueToTitle(value)));
}

void CRulerCalc::updatePositions(bool vertical)
{
    hairlines.clear();
    labels.clear();
    labelValues.clear();
    const double d = coordMin - coordMax;
    startCoord = std::min(0.0, d) + coordMax;
    span = isWaveform ? d * 0.5 : d;
    if (std::fabs(minValue) <= Epsilon && std::fabs(maxValue) <= Epsilon)
        return;
    // No position exists on such a scale: every value would collapse onto one end.
    if (isLog && (minValue <= 0.0 || maxValue <= 0.0))
        return;
    if (std::fabs(span) <= Epsilon) {
        labels.add(Label(coordMax, convertValueToTitle(maxValue)));
        return;
    }
    if (lineCount >= 2) {
        lineCountPass = 0;
        updateLineCountMode(0.0, 1.0 / (lineCount - 1), true);
        return;
    }
    if (isLabelsLinear) {
        updateLinearPositions();
        return;
    }
    addMainLabels();
    for (CRulerSteppingItem& item : stepping)
        for (int k = 0; k < 3; ++k)
            if (item.isPercent[k])
                item.step[k] = item.percent[k] * (maxValue - minValue);
    const int itemCount = stepping.getCount();
    if (itemCount == 0)
        return;
    // Takes the first item whose labelled step is wide enough at the maximum, else the last one.
    // If 100 units span 200 pixels evenly and the least distance is 25, a step of 10 (20 pixels)
    // is passed over and 20 (40 pixels) is taken, so narrower steps have to come first in the
    // list.
    int chosen = itemCount - 1;
    for (int i = 0; i < itemCount; ++i)
        if (std::fabs(coord(maxValue) - coord(maxValue - stepping[i].step[1])) > minLabelDistance) {
            chosen = i;
            break;
        }
    const int firstOther = labelValues.getCount();
    addOtherLabels(true, 0.0, vertical, chosen);
    addOtherLabels(false, 0.0, vertical, chosen);
    addOtherLabels(false, 1.0, vertical, chosen);
    // Formats without a dot, such as "%d", and those ending in ".0f" can print neighbouring values
    // alike, so repeats are merged. This must come before the mirroring, whose copies carry the
    // same titles on purpose.
    if (!labelFormat.doPatternMatch(CString("*.*")) || labelFormat.doPatternMatch(CString("*.0f")))
        processIntegerLabels(firstOther);
    if (isWaveform) {
        const int count = labels.getCount();
        for (int i = firstOther; i < count; ++i) {
            const Label mirrored(coordMin - labels[i].first + coordMax, labels[i].second);
            labels.add(mirrored);
        }
    }
}

void CRulerCalc::addMainLabels()
{
    const int level = isLog ? LevelLabel : LevelMain;
    addHairline(level, coordMax, false);
    addLabel(coordMax, maxValue);
    if (isWaveform) {
        addHairline(level, coordMin, false);
        addLabel(coordMin, maxValue);
    }
    addHairline(level, coordMax + span, false);
    addLabel(coordMax + span, minValue);
    if (isLog || !isZeroInRange())
        return;
    const double z = coord(0.0);
    const double zMin = coord(minValue);
    const double zMax = coord(maxValue);
    addHairline(level, startCoord + z, false);
    if (std::fabs(zMin - z) > 0.5 * labelSize && std::fabs(zMax - z) > 0.5 * labelSize)
        addLabel(startCoord + z, 0.0);
    if (isWaveform)
        addHairline(level, coordMin - startCoord + coordMax - z, false);
}

// Tests one grid value for a hairline and, apart from fine walks, for a label; the two are decided
// separately, so a value may get either, both or none. The ends and zero are turned away first, as
// addMainLabels has placed them.
void CRulerCalc::placeCandidate(double v, bool major, int level, bool fine, bool vertical)
{
    const bool descending = minValue > maxValue;
    const double lo = descending ? maxValue : minValue;
    const double hi = descending ? minValue : maxValue;
    if (std::fabs(v - minValue) <= Epsilon || std::fabs(v - maxValue) <= Epsilon || std::fabs(v) <= Epsilon)
        return;
    if (v < lo || v > hi)
        return;
    const double c = coord(v);
    if (std::fabs(walk.lastHair - c) > 2.0 && std::fabs(walk.cZero - c) > 3.0 && std::fabs(walk.cMin - c) > 3.0 &&
        std::fabs(walk.cMax - c) > 3.0) {
        bool blocked = false;
        if (!major) {
            const Hairlines& majors = hairlines[LevelMajor];
            for (int i = 0; i < majors.getCount() && !blocked; ++i)
                blocked = std::fabs(1.0 - startCoord - c + majors[i].coord) < 2.0;
        }
        if (vertical && startCoord + c > coordMax + span)
            blocked = true;
        if (!blocked) {
            walk.lastHair = c;
            addHairline(level, startCoord + c, fine);
            if (isWaveform)
                addHairline(level, coordMin - startCoord + coordMax - c, fine);
        }
    }
    if (fine)
        return;
    if (std::fabs(walk.lastLabel - c) > labelSize && std::fabs(walk.cMin - c) > labelSize &&
        std::fabs(walk.cMax - c) > labelSize && std::fabs(walk.cZero - c) > labelSize) {
        if (!major)
            for (int i = 0; i < labels.getCount(); ++i)
                if (std::fabs(labels[i].first - startCoord - c) < labelSize)
                    return;
        walk.lastLabel = c;
        addLabel(startCoord + c, v);
    }
}

void CRulerCalc::addLogCandidates(bool major, double fine, bool vertical)
{
    const bool isFineWalk = fine != 0.0;
    // Gives 1000000 down to 10000 in steps of 10000, then nine values for each decade down to 1.
    // Scale values beyond either end get no grid lines.
    int n = 100;
    double decade = 10000.0;
    bool first = true;
    double v = maxValue;
    // A fixed grid from 10^6 down: the walk ends by itself.
    for (;;) {
        const double t = n * decade;
        bool advance = true;
        if (first && v > maxValue && maxValue > t) {
            // The maximum is labelled already; the grid value just below it is dropped when the
            // two would touch.
            first = false;
            v = maxValue;
            // False keeps n, so the same grid value is tried on the next turn. With a maximum of
            // 22000 the crossing comes at 20000: if both labels have room, 20000 is tried next,
            // otherwise the walk goes on to 10000.
            advance = std::fabs(coord(maxValue) - coord(t)) <= labelSize;
        } else {
            v = t;
        }
        placeCandidate(v, major, LevelLabel, isFineWalk, vertical);
        if (advance && --n == 0) {
            n = 9;
            decade /= 10.0;
            if (decade < 0.9)
                break;
        }
    }
}

void CRulerCalc::addOtherLabels(bool major, double fine, bool vertical, int item)
{
    walk.cMin = coord(minValue);
    walk.cMax = coord(maxValue);
    walk.cZero = isZeroInRange() ? coord(0.0) : -1e20;
    walk.lastHair = walk.lastLabel = 2.0 * span;
    const bool isFineWalk = fine != 0.0;
    if (isLog) {
        addLogCandidates(major, fine, vertical);
        return;
    }
    double step = major ? stepping[item].step[2] : (isFineWalk ? stepping[item].step[0] : stepping[item].step[1]);
    // A zero or non-finite step would never reach the end of the range: that grid is left out.
    if (step == 0.0 || !std::isfinite(step))
        return;
    const bool descending = minValue > maxValue;
    if (descending)
        step = -step;
    const int level = major ? LevelMajor : (isFineWalk ? LevelFine : LevelLabel);
    // Starts on a multiple of the step beyond the maximum, so labels fall on multiples and not on
    // offsets from the end. For 0 to 10 in steps of 3 this gives 15; the walk then passes over 12
    // and offers 9, 6 and 3.
    double v = (std::round(maxValue / step) + 2.0) * step;
    if (!std::isfinite(v))
        return;
    // The grid has about |range / step| points; a step below the spacing of doubles near v would
    // leave v in place, so the turns are counted too.
    const double expected = std::fabs((maxValue - minValue) / step) + 4.0;
    // The comparison comes before the cast because a double too large for long can't be converted
    // with a defined result; an expected count that is not a number also ends up with the limit.
    const long turns = expected < static_cast<double>(MaxWalkTurns) ? static_cast<long>(expected) : MaxWalkTurns;
    for (long turn = 0; turn < turns; ++turn) {
        if (std::fabs(v - minValue) <= Epsilon || (descending ? v > minValue : v < minValue))
            break;
        v -= step;
        if (descending ? v < maxValue : v > maxValue)
            continue;
        placeCandidate(v, major, level, isFineWalk, vertical);
    }
}

// Values that print alike, such as 1.5 and 2 under "%.0f", share a title; of such a group the
// label whose value is nearest to the printed number stays. The first firstOther labels (ends and
// zero) are kept as they are and win over later repeats.
void CRulerCalc::processIntegerLabels(int firstOther)
{
    CStructArray<Label, 32> kept;
    const int count = labels.getCount();
    const int head = std::min(firstOther, count);
    for (int i = 0; i < head; ++i)
        kept.add(labels[i]);
    for (int i = head; i < count; ++i) {
        // A copy is needed: the clearing loop below empties labels[i].second, and a reference
        // would lose the text it still compares with.
        const CString title = labels[i].second;
        if (title.isEmpty())
            continue;
        bool repeatsHead = false;
        for (int j = 0; j < head; ++j)
            if (labels[j].second == title) {
                repeatsHead = true;
                break;
            }
        if (repeatsHead)
            continue;
        bool ok = false;
        double shown = title.stof(&ok);
        if (!ok)
            shown = -999.0;
        int best = i;
        double bestDistance = 999.0;
        for (int j = 0; j < count; ++j) {
            if (labels[j].second != title || j >= labelValues.getCount())
                continue;
            const double distance = std::fabs(labelValues[j] - shown);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = j;
            }
        }
        kept.add(labels[best]);
        for (int j = 0; j < count; ++j)
            if (labels[j].second == title)
                labels[j].second.clear();
    }
    // From here labels may be shorter or reordered while labelValues is not, so their indexes need
    // no longer match.
    labels = kept;
}

// Places lines at start + k * step, then calls itself with the midpoints while the visible part
// holds too few. Five lines start as 0, 0.25, 0.5, 0.75 and 1; if zooming leaves fewer in view,
// the next pass starts at 0.125 with step 0.25, the one after at 0.0625 with step 0.125.
void CRulerCalc::updateLineCountMode(double start, double step, bool first)
{
    ++lineCountPass;
    CStructArray<Label, 32> lines;
    const int existing = labels.getCount();
    // Only the positions inside the visible window are visited: a zoomed view may leave most of
    // a fine pass outside it.
    const double lo = visibleStart - 0.1;
    const double hi = visibleEnd + 0.1;
    const double pA = 1.0 - (lo - coordMax) / span;
    const double pB = 1.0 - (hi - coordMax) / span;
    const double kFirst = std::max(0.0, std::floor((std::min(pA, pB) - start) / step) - 1.0);
    const double kLast = std::floor((std::min(std::max(pA, pB), 1.0001) - start) / step) + 1.0;
    for (double k = kFirst; k <= kLast; k += 1.0) {
        const double p = start + k * step;
        if (!(p < 1.0001))
            break;
        const double c = (1.0 - p) * span + coordMax;
        if (c < lo || c > hi)
            continue;
        CString title;
        if (lineCountParam != nullptr && lineCountParam->getBridge() != nullptr)
            title = lineCountParam->getBridge()->convertAutomationToStringValue(
                p, lineCountParam->getElementSize() == 2 ? 1 : 0, 0);
        lines.add(Label(c, title));
        // The lines wait in a local list until the pass is known to fit: with room for 5 and 3
        // already placed, a third new line drops the whole pass rather than showing part of it.
        if (lines.getCount() + existing > lineCount)
            return;
    }
    for (int i = 0; i < lines.getCount(); ++i) {
        labels.add(lines[i]);
        addHairline(first ? LevelLabel : LevelFine, lines[i].first, false);
    }
    if (labels.getCount() >= lineCount || lineCountPass >= MaxLineCountPasses)
        return;
    // With five lines on a span of 200 the offset shrinks by halves from 25 pixels to 0.78; the
    // next, 0.39, ends the search.
    const double nextStart = first ? 0.5 * step : 0.5 * start;
    // Midpoints closer than this to the lines already there cannot be told apart.
    if (std::fabs(nextStart * span) < MinLineGap)
        return;
    if (first)
        updateLineCountMode(nextStart, step, false);
    else
        updateLineCountMode(nextStart, 0.5 * step, false);
}

// Spreads the titles evenly by index, whatever their values, and adds no hairlines. With coordMax
// 0 and a span of 200, three entries fall on 0, 100 and 200; a single one goes to the middle,
// which also avoids dividing by n - 1 = 0.
void CRulerCalc::updateLinearPositions()
{
    CValueList* list = titles.get();
    if (list == nullptr)
        return;
    const int n = list->getValues(false).getCount();
    if (n <= 0)
        return;
    for (int i = 0; i < n; ++i) {
        const double a = n == 1 ? 0.0 : static_cast<double>(i) / (n - 1);
        const double c = n == 1 ? coordMax + 0.5 * span : coordMax + span * a;
        labels.add(Label(c, convertValueToTitle(minValue + a * (maxValue - minValue))));
    }
}

} // namespace lumo
