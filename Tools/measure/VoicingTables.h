#pragma once
// The bank README's tables, written from the measurement: one row per input (its part in the
// fitting, "Default"'s loudness and how far the presets spread on it) and one per preset (its
// class, tone, loudness re "Default" over the hard and the soft inputs, and its loudness at
// HighRate against 48 kHz). The README holds them between the two marker lines, which
// dravel-measure rewrites; nothing between them is written by hand.
#include "GuitarInputs.h"
#include "VoicingFigures.h"

#include <string>
#include <vector>

namespace dravelmeasure {

inline constexpr const char* TablesBegin = "<!-- Measured by dravel-measure presets: do not edit below. -->";
inline constexpr const char* TablesEnd = "<!-- End of the measured tables. -->";

// Loudness of presets[p] on inputs[i] re "Default" (presets[0]) on the same input, in LU.
double loudnessReDefault(const std::vector<PresetFigures>& presets, size_t p, size_t i);

// The output-gain change in dB that centres presets[p]'s loudness re "Default" over the inputs
// that fit (the middle of its lowest and highest).
double fittedGainChangeDb(const std::vector<PresetFigures>& presets, size_t p, const std::vector<GuitarInput>& inputs);

// Both tables as Markdown, the markers not included.
std::string voicingTables(const std::vector<PresetFigures>& presets, const std::vector<GuitarInput>& inputs);

// readme with the text between the markers replaced by tables; false when the markers are
// missing or out of order.
bool replaceTables(std::string& readme, const std::string& tables);
// The text between the markers; empty when they are missing.
std::string tablesOf(const std::string& readme);

} // namespace dravelmeasure
