/*
 * Renders the guitar signal, single plucked strings and the riff's MIDI file, then measures the
 * results instead of comparing them with stored numbers. Signals are judged by level over time
 * windows and by a spectral pitch estimate, the MIDI file by a small reader that walks its track
 * event by event. Two tests compare bytes: with a fixed dither seed, a render must equal both a
 * second render and the file the build made. Levels, frame counts and tick positions are tied
 * together by the tempo of 120 beats per minute, so a bar is 2 s or 1920 ticks.
 */
#include "GeneratorTestSupport.h"
#include "GuitarDI.h"
#include "MidiFile.h"
#include "MonoWave.h"
#include "TestFileHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

using namespace lumo;
using namespace lumo::generatortest;

namespace {

// Encodes a fresh render with the fixed dither seed 1, so two calls can be compared byte by byte.
// The check inside is an EXPECT because a fatal ASSERT cannot be used in a function that returns a
// value; after a failure the caller still gets whatever is in bytes.
std::string encodeDI(const testfiles::TempFolder& scratch)
{
    std::string bytes;
    EXPECT_EQ(testsupport::messageOf(
                  generators::encodeMonoWave24(guitar::renderGuitarDI(), guitar::DIRate, 1, scratch.path(), bytes)),
              "");
    return bytes;
}

// The strongest partial within 3 % of hz, refined by a parabola through the log magnitudes.
double measuredFundamental(const std::vector<double>& signal, double rate, double hz)
{
    // The transform has 2^18 = 262144 points. At 48000 Hz that puts the bins 0.183 Hz apart, still
    // about 3.8 cents at the low E of 82.4 Hz, which is why the parabola below is needed for a
    // limit of 1 cent.
    constexpr int Order = 18;
    std::vector<double> windowed(signal);
    // A Hann window fades both ends to zero. Without it the cut ends of the signal would smear
    // energy across neighbouring bins and pull the interpolated peak aside.
    for (size_t n = 0; n < windowed.size(); ++n)
        windowed[n] *= 0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(n) / static_cast<double>(windowed.size()));
    const auto power = powerSpectrum(windowed, Order);
    const double binHz = rate / std::ldexp(1.0, Order);
    // The search covers 3 % on either side, so 110 Hz looks from 106.7 to 113.3 Hz. That is about
    // half a semitone each way, and it keeps the other harmonics out. The lower bin must be at
    // least 1, since the bin before the best one is read too.
    const auto lo = static_cast<size_t>(hz * 0.97 / binHz);
    const auto hi = static_cast<size_t>(hz * 1.03 / binHz);
    size_t best = lo;
    for (size_t k = lo; k <= hi; ++k)
        if (power[k] > power[best])
            best = k;
    // Three points around the peak fix a parabola whose top lies at 0.5 (a - c) / (a - 2b + c)
    // bins from the middle. With a = 1, b = 3, c = 2 this is 0.5 * -1 / -3 = 0.17, a shift towards
    // the louder neighbour c.
    const double a = std::log(power[best - 1]), b = std::log(power[best]), c = std::log(power[best + 1]);
    return (static_cast<double>(best) + 0.5 * (a - c) / (a - 2.0 * b + c)) * binHz;
}

} // namespace

TEST(GuitarDI, IsAbout8sOfMono24BitAt48kWithItsPeakAtMinus6Db)
{
    testfiles::TempFolder scratch;
    ASSERT_TRUE(scratch.ok());
    const std::string bytes = encodeDI(scratch);
    const LoadedWave w = loadWave(bytes);
    expectMono24(w, 48000.0);
    // A fatal failure inside expectMono24 returns from that helper alone, so the test has to ask
    // for it before it goes on with the samples.
    ASSERT_FALSE(HasFatalFailure());
    // 8 s at 48000 frames per second. The size limit further down counts three bytes for each of
    // these frames plus 200 bytes for headers.
    EXPECT_EQ(w.samples.size(), 384000u);
    // -6 dB is a peak of about 0.501; the tolerance of 0.1 dB admits roughly 0.496 to 0.507.
    const double peakDb = 20.0 * std::log10(peakOf(w.samples));
    EXPECT_NEAR(peakDb, -6.0, 0.1);
    // Small: the samples and a header, nothing else.
    EXPECT_LT(bytes.size(), 384000u * 3 + 200);
}

TEST(GuitarDI, EveryBarSoundsAndTheLastChordRingsToTheEnd)
{
    const std::vector<double> di = guitar::renderGuitarDI();
    // The length is fatal because the windows below index di directly, up to the end of bar 4 at 8
    // s.
    ASSERT_EQ(di.size(), static_cast<size_t>(guitar::DIFrames));
    for (double v : di)
        ASSERT_TRUE(std::isfinite(v));
    // Mean power from one time to another in seconds, the end excluded; ten times the logarithm of
    // the mean square equals twenty times that of the RMS. The window must hold at least one frame
    // and lie inside di. Pure silence gives minus infinity, which fails the lower limit on each
    // bar.
    auto rmsDb = [&](double from, double to) {
        double sum = 0.0;
        const auto a = static_cast<size_t>(from * guitar::DIRate), b = static_cast<size_t>(to * guitar::DIRate);
        for (size_t n = a; n < b; ++n)
            sum += di[n] * di[n];
        return 10.0 * std::log10(sum / static_cast<double>(b - a));
    };
    for (int bar = 0; bar < 4; ++bar)
        EXPECT_GT(rmsDb(bar * 2.0, bar * 2.0 + 2.0), -30.0) << "bar " << bar + 1;
    // The ringing chord is still well audible in its last half second before the fade.
    EXPECT_GT(rmsDb(7.4, 7.9), rmsDb(6.0, 6.5) - 30.0);
    // A palm-muted note has died away before the next one: the gap just before the second
    // muted note (bar 1, beat 2.5) is far below the muted note's attack.
    EXPECT_LT(rmsDb(0.72, 0.745), rmsDb(0.5, 0.525) - 10.0);
}

// The comparisons use EXPECT_TRUE on == so that a mismatch does not print more than a megabyte of
// binary data. The MIDI file of the build is held against a fresh encoding in the same way.
TEST(GuitarDI, RenderingAgainAndTheBuildTimeFileGiveTheSameBytes)
{
    testfiles::TempFolder scratch;
    ASSERT_TRUE(scratch.ok());
    const std::string first = encodeDI(scratch);
    EXPECT_TRUE(encodeDI(scratch) == first);
    std::string built;
    ASSERT_EQ(testsupport::messageOf(generators::readFileBytes(DRAVEL_GUITAR_DI, built)), "");
    EXPECT_TRUE(built == first);
    ASSERT_EQ(testsupport::messageOf(generators::readFileBytes(DRAVEL_GUITAR_MIDI, built)), "");
    EXPECT_TRUE(built == guitar::encodeRiffMidi(guitar::riffNotes()));
}

TEST(PluckedString, PlaysInTuneAcrossTheNeck)
{
    // Without the allpass's fraction the high notes would be tens of cents off.
    for (int note : { 40, 45, 57, 64, 71, 76, 86 }) {
        // The seed differs from note to note, so the tuning is checked with several excitations.
        // The decay of 8 s is long against the measured signal, which keeps the partial narrow and
        // its peak easy to place.
        guitar::PluckSettings s;
        s.hz = guitar::midiNoteHz(note);
        s.decayS = 8.0;
        s.seed = static_cast<uint32_t>(note);
        guitar::PluckedString string(s);
        // One trip round the loop must last exactly one period, fraction included: 110 Hz at 48000
        // Hz needs 436.36 samples, which no whole number of samples can give.
        EXPECT_NEAR(string.loopDelay(), s.rate / s.hz, 1e-9);
        std::vector<double> out(96000);
        for (double& v : out)
            v = string.next();
        // There are 1200 cents to the octave, so the limit of 1 cent is a frequency ratio of about
        // 1.0006, or 0.25 Hz at 440 Hz.
        const double cents = 1200.0 * std::log2(measuredFundamental(out, s.rate, s.hz) / s.hz);
        EXPECT_NEAR(cents, 0.0, 1.0) << "note " << note;
    }
}

TEST(PluckedString, DecaysAtItsSetRateAndFasterOnceDamped)
{
    guitar::PluckSettings s;
    s.hz = 110.0;
    s.decayS = 1.0;
    // Both strings start from the same settings, seed included, so any later difference between
    // them comes from damp().
    guitar::PluckedString ringing(s);
    guitar::PluckedString damped(s);
    // Measuring advances the string by the given number of frames, so the order and the lengths of
    // these calls decide which stretch of the decay is seen.
    auto rms = [](guitar::PluckedString& string, int frames) {
        double sum = 0.0;
        for (int i = 0; i < frames; ++i) {
            const double v = string.next();
            sum += v * v;
        }
        return std::sqrt(sum / frames);
    };
    const double start = rms(ringing, 4800);
    // The result is dropped; the call just keeps the damped string in step with the ringing one
    // before the damping starts.
    rms(damped, 4800);
    damped.damp(0.05);
    // 4800 + 43200 = 48000 frames have passed after this, so the next window of the ringing string
    // lies one second after its first at 48000 Hz.
    rms(ringing, 43200);
    rms(damped, 43200);
    // One second on, 60 dB down (a little more: the averaging also takes the highs).
    const double later = rms(ringing, 4800);
    EXPECT_LT(20.0 * std::log10(later / start), -55.0);
    EXPECT_GT(20.0 * std::log10(later / start), -75.0);
    // A factor of 1e-3 is 60 dB, so damping must take the string at least that far below the one
    // left ringing.
    EXPECT_LT(rms(damped, 4800), later * 1e-3);
}

TEST(Riff, HasPowerChordsPalmMutesASingleNoteLineAndARingingChord)
{
    const auto& notes = guitar::riffNotes();
    std::map<int, std::vector<int>> chords;  // by start tick rounded down to the eighth
    int muted = 0;
    for (const guitar::RiffNote& n : notes) {
        // Integer division drops the remainder: a note at tick 250 gives 250 / 240 * 240 = 240.
        // Notes of one chord that start a few ticks apart therefore land under the same key.
        chords[n.startTick / 240 * 240].push_back(n.midiNote);
        muted += n.palmMuted ? 1 : 0;
        EXPECT_GT(n.lengthTicks, 0);
        EXPECT_LE(n.startTick + n.lengthTicks, guitar::RiffTicks);
        EXPECT_GE(n.velocity, 1);
        EXPECT_LE(n.velocity, 127);
    }
    EXPECT_EQ(muted, 8);
    int powerChords = 0, singles = 0;
    for (const auto& [tick, chord] : chords) {
        // A power chord is root, fifth and octave, for example 40, 47 and 52 with steps of 7 and
        // 12 from the root. The notes must stand in the list from low to high for this to match.
        if (chord.size() == 3 && chord[1] - chord[0] == 7 && chord[2] - chord[0] == 12)
            ++powerChords;
        // Ticks 3840 to 5760 are the third bar. It has 1920 / 240 = 8 eighths, so the 8 singles
        // expected below mean one lone note on each of them.
        if (chord.size() == 1 && tick >= 3840 && tick < 5760)
            ++singles;
    }
    EXPECT_EQ(powerChords, 6);
    EXPECT_EQ(singles, 8);
    // The map is sorted by tick, so its last entry is the chord that starts latest.
    const auto& last = chords.rbegin()->second;
    EXPECT_EQ(last.size(), 6u);
    EXPECT_EQ(notes.back().startTick + notes.back().lengthTicks, guitar::RiffTicks);
}

TEST(RiffMidi, IsAFormat0FileWithEveryNoteOnAndOff)
{
    const std::string midi = guitar::encodeRiffMidi(guitar::riffNotes());
    // Reads a big-endian number: the bytes 01 E0 give 480. The cast to unsigned char keeps bytes
    // from 0x80 up from turning negative, and at() throws on a short file instead of reading past
    // its end.
    auto be = [&](size_t at, int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | static_cast<unsigned char>(midi.at(at + static_cast<size_t>(i)));
        return v;
    };
    ASSERT_EQ(midi.substr(0, 4), "MThd");
    EXPECT_EQ(be(4, 4), 6u);
    EXPECT_EQ(be(8, 2), 0u);
    EXPECT_EQ(be(10, 2), 1u);
    EXPECT_EQ(be(12, 2), 480u);
    ASSERT_EQ(midi.substr(14, 4), "MTrk");
    // The header chunk takes 14 bytes and the track's name and length another 8, so the track must
    // fill everything from byte 22 to the end.
    ASSERT_EQ(be(18, 4), midi.size() - 22);

    size_t at = 22;
    uint32_t tick = 0;
    // A multiset, because the same note may be struck again on a channel before its first
    // note-off; each note-off then removes one entry.
    std::multiset<std::pair<int, int>> sounding;  // channel, note
    int ons = 0;
    bool ended = false;
    std::map<int, int> programs;
    uint32_t tempo = 0;
    while (at < midi.size() && !ended) {
        uint32_t delta = 0;
        unsigned char byte;
        // Delta times carry seven bits per byte, and a set top bit means another byte follows: 83
        // 60 gives 3 * 128 + 96 = 480 ticks.
        do {
            byte = static_cast<unsigned char>(midi.at(at++));
            delta = (delta << 7) | (byte & 0x7F);
        } while (byte & 0x80);
        tick += delta;
        // Each event is expected to bring its own status byte; running status, where it is left
        // out, is not understood by this reader.
        const auto status = static_cast<unsigned char>(midi.at(at++));
        if (status == 0xFF) {
            const auto type = static_cast<unsigned char>(midi.at(at++));
            // The length is read as one byte, which holds for meta events with less than 128 bytes
            // of data.
            const auto length = static_cast<unsigned char>(midi.at(at++));
            if (type == 0x51)
                tempo = be(at, 3);
            ended = type == 0x2F;
            // Skips the event's data whatever its type, so unknown meta events do not upset the
            // walk.
            at += length;
        } else if ((status & 0xF0) == 0xC0) {
            programs[status & 0x0F] = midi.at(at++);
        } else {
            ASSERT_TRUE((status & 0xF0) == 0x90 || (status & 0xF0) == 0x80) << int(status);
            const int channel = status & 0x0F, note = midi.at(at), velocity = midi.at(at + 1);
            at += 2;
            // A note-on with velocity 0 counts as a note-off, as MIDI defines it.
            if ((status & 0xF0) == 0x90 && velocity > 0) {
                ++ons;
                sounding.insert({ channel, note });
            } else {
                auto it = sounding.find({ channel, note });
                // Fatal, because erasing the end iterator in the next step would be undefined.
                ASSERT_NE(it, sounding.end()) << "note-off without its note-on at tick " << tick;
                sounding.erase(it);
            }
        }
    }
    EXPECT_TRUE(ended);
    // The end-of-track event must be the last thing in the file, and the deltas up to it must add
    // up to the riff's full length.
    EXPECT_EQ(at, midi.size());
    EXPECT_EQ(tick, static_cast<uint32_t>(guitar::RiffTicks));
    EXPECT_EQ(ons, static_cast<int>(guitar::riffNotes().size()));
    EXPECT_TRUE(sounding.empty());
    // Microseconds per quarter note: 500000 is 120 beats per minute.
    EXPECT_EQ(tempo, 500000u);
    EXPECT_EQ(programs[0], 27);  // clean electric guitar
    EXPECT_EQ(programs[1], 28);  // muted electric guitar
}

// Other phrases keep the riff's file layout with the programs and the track name they are given;
// the riff is the same file as before.
TEST(RiffMidi, APhraseNamesItsProgramsAndItsTrack)
{
    // One muted and one open note, so that both channels have something to play.
    const std::vector<guitar::RiffNote> notes = {{0, 240, 40, 90, true}, {240, 480, 64, 100, false}};
    const std::string midi = guitar::encodePhraseMidi(notes, 26, 29, "open chords");
    // The third byte is the length of the name: 0x0B = 11 characters in \"open chords\". In the
    // same way 0x1A is program 26 on channel 0 and 0x1D is program 29 on channel 1.
    EXPECT_NE(midi.find(std::string("\xFF\x03\x0B", 3) + "open chords"), std::string::npos);
    EXPECT_NE(midi.find(std::string("\xC0\x1A", 2)), std::string::npos);
    EXPECT_NE(midi.find(std::string("\xC1\x1D", 2)), std::string::npos);
    EXPECT_EQ(guitar::encodeRiffMidi(guitar::riffNotes()),
              guitar::encodePhraseMidi(guitar::riffNotes(), 27, 28, "Dravel riff"));
}

// A phrase rendered at another rate plays the same notes: its level and length follow the rate.
TEST(GuitarDI, APhraseRendersAtAnyRateToItsPeak)
{
    const std::vector<guitar::RiffNote> notes = {{0, 480, 45, 100, false}};
    for (const double rate : {44100.0, 96000.0}) {
        // Half a second at either rate, 22050 or 48000 frames, which is also the length of the
        // 480-tick note at 120 beats per minute.
        const std::vector<double> x = guitar::renderPhrase(notes, static_cast<size_t>(rate / 2), rate, 0.25);
        ASSERT_EQ(x.size(), static_cast<size_t>(rate / 2));
        double peak = 0.0;
        for (double v : x)
            peak = std::max(peak, std::abs(v));
        // The tolerance is this tight because the samples are still doubles; no 24-bit rounding or
        // dither has touched them.
        EXPECT_NEAR(peak, 0.25, 1e-12) << rate;
    }
}
