/*
 * Turns measured figures into the two Markdown tables and places them in a README's text. Relative
 * figures subtract presets[0] on the same input, so "Default" must come first, and
 * presets[p].inputs must match inputs entry for entry. A caller builds the text with voicingTables
 * and passes it to replaceTables; tablesOf reads the same span back. Only strings are handled
 * here, so reading and writing the file is the caller's part.
 */
#include "VoicingTables.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace dravelmeasure {

namespace {

std::string format(const char* pattern, double a, double b = 0.0)
{
    char text[64];
    // One-number patterns leave b unused, which printf allows. Text beyond 63 characters is cut
    // off.
    std::snprintf(text, sizeof text, pattern, a, b);
    return text;
}

// The mean of a figure re "Default" over the hard inputs.
template<class Figure>
double meanReDefault(const std::vector<PresetFigures>& presets, size_t p, const std::vector<GuitarInput>& inputs,
                     Figure figure)
{
    // Only hard inputs carry tonal figures. Differences of +2, +1 and +3 dB give +2.0; with no
    // hard input the mean is 0.0.
    double sum = 0.0;
    int count = 0;
    for (size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i].peakDbfs == HardPeakDbfs) {
            sum += figure(presets[p].inputs[i]) - figure(presets[0].inputs[i]);
            ++count;
        }
    return count > 0 ? sum / count : 0.0;
}

// The lowest and highest loudness re "Default" over the inputs picked at peakDbfs.
std::pair<double, double> rangeReDefault(const std::vector<PresetFigures>& presets, size_t p,
                                         const std::vector<GuitarInput>& inputs, double peakDbfs)
{
    // Starting from the infinities, the first matching input sets both ends; if none matches, lo
    // stays above hi.
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i].peakDbfs == peakDbfs) {
            lo = std::min(lo, loudnessReDefault(presets, p, i));
            hi = std::max(hi, loudnessReDefault(presets, p, i));
        }
    return {lo, hi};
}

} // namespace

double loudnessReDefault(const std::vector<PresetFigures>& presets, size_t p, size_t i)
{
    return presets[p].inputs[i].lufs - presets[0].inputs[i].lufs;
}

double fittedGainChangeDb(const std::vector<PresetFigures>& presets, size_t p, const std::vector<GuitarInput>& inputs)
{
    // The middle of the range, not the mean, makes the largest deviation as small as one shift
    // can: a range of -1 to +3 LU gives -1 dB, which would move it to -2 to +2.
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (size_t i = 0; i < inputs.size(); ++i)
        if (inputs[i].fits) {
            lo = std::min(lo, loudnessReDefault(presets, p, i));
            hi = std::max(hi, loudnessReDefault(presets, p, i));
        }
    // lo above hi means that no input took part in the fit, and the gain is left alone.
    return lo <= hi ? -0.5 * (lo + hi) : 0.0;
}

std::string voicingTables(const std::vector<PresetFigures>& presets, const std::vector<GuitarInput>& inputs)
{
    std::string out = "| input | used to | Default LUFS | presets re Default LU | spread LU |\n|---|---|---|---|---|\n";
    for (size_t i = 0; i < inputs.size(); ++i) {
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        // "Default" itself takes part at 0.0, so other presets at +0.5 to +1.2 give a row of +0.0
        // to +1.2 and a spread of 1.2.
        for (size_t p = 0; p < presets.size(); ++p) {
            lo = std::min(lo, loudnessReDefault(presets, p, i));
            hi = std::max(hi, loudnessReDefault(presets, p, i));
        }
        out += "| " + inputs[i].name + " | " + (inputs[i].fits ? "fit" : "check") + " | "
               + format("%.1f", presets[0].inputs[i].lufs) + " | " + format("%+.1f to %+.1f", lo, hi) + " | "
               + format("%.1f", hi - lo) + " |\n";
    }
    out += "\n| preset | class | THD+N % | tone | brightness re Default dB | mids re Default dB "
           "| hard re Default LU | soft re Default LU | 384 kHz re 48 kHz dB |\n"
           "|---|---|---|---|---|---|---|---|---|\n";
    for (size_t p = 0; p < presets.size(); ++p) {
        const PresetFigures& f = presets[p];
        const VoiceClass* voice = classOfPreset(f.name);
        const Tone tone = toneOfPreset(f.name);
        const auto hard = rangeReDefault(presets, p, inputs, HardPeakDbfs);
        const auto soft = rangeReDefault(presets, p, inputs, SoftPeakDbfs);
        // Keeps the sign of the largest difference: +0.3 and -0.7 give -0.7. An empty list leaves
        // 0.0.
        double worst = 0.0;
        for (double d : f.rateDiffDb)
            worst = std::fabs(d) > std::fabs(worst) ? d : worst;
        out += "| " + f.name + " | " + (voice != nullptr ? voice->name : "none") + " | " + format("%.1f", 100.0 * f.thdN)
               + " | " + (tone == Tone::None ? "-" : toneName(tone)) + " | "
               + format("%+.1f", meanReDefault(presets, p, inputs, [](const InputFigures& x) { return x.brightnessDb; }))
               + " | " + format("%+.1f", meanReDefault(presets, p, inputs, [](const InputFigures& x) { return x.midsDb; }))
               + " | " + format("%+.1f to %+.1f", hard.first, hard.second) + " | "
               + format("%+.1f to %+.1f", soft.first, soft.second) + " | " + format("%+.1f", worst) + " |\n";
    }
    return out;
}

bool replaceTables(std::string& readme, const std::string& tables)
{
    const size_t begin = readme.find(TablesBegin);
    const size_t end = readme.find(TablesEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return false;
    const size_t from = begin + std::char_traits<char>::length(TablesBegin);
    // Both markers stay in place, so the next run finds them again. The tables already end in a
    // newline, so the one added here makes a blank line before the end marker.
    readme.replace(from, end - from, "\n\n" + tables + "\n");
    return true;
}

std::string tablesOf(const std::string& readme)
{
    const size_t begin = readme.find(TablesBegin);
    const size_t end = readme.find(TablesEnd);
    if (begin == std::string::npos || end == std::string::npos || end < begin)
        return {};
    const size_t from = begin + std::char_traits<char>::length(TablesBegin);
    // Includes the line breaks that replaceTables puts around the tables, so this is not equal to
    // the bare text from voicingTables.
    return readme.substr(from, end - from);
}

} // namespace dravelmeasure
