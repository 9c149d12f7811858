#pragma once
// The editor's scales: a real value (a frequency, a gain, a time) to a position on a scale and
// back, a value to its display title, and a frequency to its note name. A scale is four values
// every caller passes along: its ends min and max, a logarithmic flag and a power (1: none).
// Positions are nominally 0..1 and are clamped nowhere; on 0..1 the two conversions are inverse.
//
// Inputs a scale cannot map give fixed answers instead of NaN: a value at or below 0 on a
// logarithmic scale, an empty range (linear ends within DoubleEpsilon, logarithmic ends of ratio
// 1) and a logarithmic scale with an end at or below 0 give position 0; a negative position with
// a power other than 1 maps back like 0; any position on a logarithmic scale with an end at or
// below 0 maps back to min.
//
// Title formats may come from data and go to printf: one that holds more than literal text, "%%"
// and one floating conversion is replaced by FallbackFormat. Where a format is taken from data,
// checkTitleFormat logs that replacement, once.
//
// Pure functions of their arguments, safe on any thread; a value list is only read, on the thread
// that owns it (the UI thread).
#include "CString.h"
#include "DoubleEpsilon.h"

namespace lumo {

class CValueList;

class CValueConverter {
public:
    // Titles are printed into this many bytes: the text is cut at one less.
    static constexpr int TitleBytes = 64;
    // Printed values above this are shown in thousands when the caller asks for it.
    static constexpr double ThousandsAbove = 999.9;
    static constexpr const char* FallbackFormat = "%g";
    // Semitones per natural-log unit of frequency ratio (12 / ln 2).
    static constexpr double SemitonesPerLog = 17.312340490667562;
    static constexpr double ReferenceA4 = 440.0;
    // Indexed by semitones above A modulo 12: the letter, and '#' where it is that letter's sharp.
    static constexpr const char* NoteChars = "AABCCDDEFFGG";
    static constexpr const char* NoteSharps = " #  # #  # #";
    // Ends and powers this close count as equal.
    static constexpr double Epsilon = DoubleEpsilon;

    CValueConverter() = delete;

    // The position of value: (value - min) / (max - min), or ln(value / min) / ln(max / min) when
    // logarithmic; then, unless power is 1, raised to power after a negative position became 0.
    static double convertRealToAutomation(double value, double min, double max, bool logarithmic, double power);
    // The real value at position, undoing the power first (x^(1 / power)).
    static double convertAutomationToReal(double position, double min, double max, bool logarithmic, double power);

    // With a list: its display entry at round(p * (n - 1)), p the linear position of value on
    // min..max clamped to 0..1; empty when the list has no entries. Without one: value printed with
    // format (32-bit text narrowed first), divided by 1000 with "k" appended when thousands is not 0
    // (NaN counts as on) and value lies above ThousandsAbove; the exact text "-0" becomes "0".
    static CString convertValueToTitle(double value, double thousands, const CString& format, const CValueList* list,
                                       double min, double max);
    // The nearest equal-tempered note name ("A4", "C#3", "C-1", the octave changing between B and
    // C) and the distance to it in cents, -50..50. A frequency at or below 0, not finite, or so
    // small that its ratio to A4 underflows has no note: empty name, detune 0.
    static void convertFreqToNote(double frequency, CString& note, int& detune);

    // Whether printf may print one double with format: literal text, any "%%" and exactly one
    // floating conversion (flags, width and precision, no length modifier).
    static bool isTitleFormatSafe(const CString& format);
    // The format to print titles with: format itself when safe, else FallbackFormat after one log
    // line naming ownerName and the refused format.
    static CString checkTitleFormat(const CString& format, const CString& ownerName);
};

} // namespace lumo
