#include "CValueConverter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "CConsole.h"
#include "CValueList.h"
#include "CValueListAudio.h"
#include "NumericHelpers.h"

namespace lumo {

namespace {

bool isEqual(double a, double b)
{
    return std::fabs(a - b) <= CValueConverter::Epsilon;
}

// printf reads 8-bit text; a 32-bit format keeps the low byte of each character, and is checked
// only after that, since the cut can turn a character into '%'.
CString narrowed(const CString& format)
{
    return format.isWideChar() ? format.convertToASCII() : format;
}

} // namespace

double CValueConverter::convertRealToAutomation(double value, double min, double max, bool logarithmic, double power)
{
    double position = 0.0;
    if (logarithmic) {
        // ln(max / min) is 0 for ends of ratio 1, however far apart their bits are.
        const double span = min > 0.0 && max > 0.0 ? std::log(max / min) : 0.0;
        if (value > 0.0 && span != 0.0)
            position = std::log(value / min) / span;
    } else if (!isEqual(max, min)) {
        position = (value - min) / (max - min);
    }
    if (isEqual(power, 1.0))
        return position;
    return position < 0.0 ? 0.0 : std::pow(position, power);
}

double CValueConverter::convertAutomationToReal(double position, double min, double max, bool logarithmic,
                                                double power)
{
    if (logarithmic && (min <= 0.0 || max <= 0.0))
        return min;
    double x = position;
    if (!isEqual(power, 1.0))
        x = x < 0.0 ? 0.0 : std::pow(x, 1.0 / power);
    if (logarithmic)
        return std::exp(std::log(min) + x * std::log(max / min));
    return min + x * (max - min);
}

CString CValueConverter::convertValueToTitle(double value, double thousands, const CString& format,
                                             const CValueList* list, double min, double max)
{
    if (list != nullptr) {
        const double p = isEqual(max, min) ? 0.0 : std::clamp((value - min) / (max - min), 0.0, 1.0);
        const CValueList::Strings& entries = list->getValues(false);
        const int index = roundToIntSaturated(p * (entries.getCount() - 1));
        return index >= 0 && index < entries.getCount() ? entries[index] : CString();
    }
    double v = value;
    // A NaN flag compares unequal to 0, so it counts as on.
    const bool divided = thousands != 0.0 && v > ThousandsAbove;
    if (divided)
        v /= 1000.0;
    const CString narrow = narrowed(format);
    const char* f = CValueListAudio::isFormatSafe(narrow) ? narrow.getASCIIPtr() : FallbackFormat;
    char text[TitleBytes] = {};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    // f holds one floating conversion and nothing else that reads an argument.
    std::snprintf(text, sizeof text, f, v);
#pragma GCC diagnostic pop
    if (std::strcmp(text, "-0") == 0)
        return CString("0");
    CString title(text);
    if (divided)
        title += "k";
    return title;
}

void CValueConverter::convertFreqToNote(double frequency, CString& note, int& detune)
{
    note.clear();
    detune = 0;
    if (!(frequency > 0.0) || !std::isfinite(frequency))
        return;
    const double s = std::log(frequency / ReferenceA4) * SemitonesPerLog;
    // The ratio of a frequency below about 2e-321 Hz underflows to 0: such a frequency has no
    // note either. Any other lies within about 13,000 semitones of A4.
    if (!std::isfinite(s))
        return;
    const int n = roundToIntSaturated(s);
    const int k = n >= 0 ? n % 12 : (n + 1) % 12 + 11;
    note += NoteChars[k];
    if (NoteSharps[k] != ' ')
        note += NoteSharps[k];
    // Octaves are counted from C, nine semitones below A; division truncates toward zero.
    const int octave = n >= 0 ? (n + 9) / 12 + 4 : (n - 2) / 12 + 4;
    note += CString::itos(octave);
    detune = roundToIntSaturated((s - n) * 100.0);
}

bool CValueConverter::isTitleFormatSafe(const CString& format)
{
    return CValueListAudio::isFormatSafe(narrowed(format));
}

CString CValueConverter::checkTitleFormat(const CString& format, const CString& ownerName)
{
    if (isTitleFormatSafe(format))
        return format;
    CConsole::log(ownerName, "CValueConverter :: title format '%s' refused, using '%s'",
                  narrowed(format).getASCIIPtr(), FallbackFormat);
    return CString(FallbackFormat);
}

} // namespace lumo
