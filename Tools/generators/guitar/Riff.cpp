#include "Riff.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace lumo::guitar {

namespace {

constexpr int Eighth = TicksPerBeat / 2;

// Low string first, each a few ticks after the one below; all end together.
void strum(std::vector<RiffNote>& out, int start, int length, std::initializer_list<int> notes, int velocity,
           int spacing = 8)
{
    int offset = 0;
    for (int note : notes) {
        out.push_back({ start + offset, length - offset, note, velocity, false });
        offset += spacing;
    }
}

void muted(std::vector<RiffNote>& out, int start, int count, int note)
{
    for (int i = 0; i < count; ++i)
        out.push_back({ start + i * Eighth, 200, note, 90, true });
}

} // namespace

const std::vector<RiffNote>& riffNotes()
{
    static const std::vector<RiffNote> notes = [] {
        std::vector<RiffNote> out;
        const int bar = 4 * TicksPerBeat;
        // Bar 1: E5, four muted E, G5, A5.
        strum(out, 0, 2 * Eighth, { 40, 47, 52 }, 110);
        muted(out, 2 * Eighth, 4, 40);
        strum(out, 6 * Eighth, Eighth, { 43, 50, 55 }, 105);
        strum(out, 7 * Eighth, Eighth, { 45, 52, 57 }, 105);
        // Bar 2: A5, four muted E, C5, D5.
        strum(out, bar, 2 * Eighth, { 45, 52, 57 }, 110);
        muted(out, bar + 2 * Eighth, 4, 40);
        strum(out, bar + 6 * Eighth, Eighth, { 48, 55, 60 }, 105);
        strum(out, bar + 7 * Eighth, Eighth, { 50, 57, 62 }, 105);
        // Bar 3: E minor pentatonic up and back.
        int at = 2 * bar;
        for (int note : { 52, 55, 57, 59, 62, 64, 62, 59 }) {
            out.push_back({ at, Eighth - 10, note, 96, false });
            at += Eighth;
        }
        // Bar 4: open E major, ringing to the end.
        strum(out, 3 * bar, bar, { 40, 47, 52, 56, 59, 64 }, 100, 12);
        std::stable_sort(out.begin(), out.end(),
                         [](const RiffNote& a, const RiffNote& b) { return a.startTick < b.startTick; });
        return out;
    }();
    return notes;
}

std::vector<RiffNote> palmMutedRiffNotes()
{
    std::vector<RiffNote> notes;
    for (int i = 0; i < 4; ++i)
        notes.push_back({ i * Eighth, 200, 40, 100, true });
    for (const auto& [start, root] : { std::pair { 4 * Eighth, 40 }, std::pair { 6 * Eighth, 43 } }) {
        int offset = 0;
        for (int interval : { 0, 7, 12 }) {
            notes.push_back({ start + offset, 2 * Eighth - offset, root + interval, 112, false });
            offset += 8;
        }
    }
    return notes;
}

} // namespace lumo::guitar
