/*
 * Builds a whole single-track MIDI file in memory as a byte string. Notes first become events at
 * absolute ticks, are sorted, and are then written with the ticks since the previous event. The
 * track is finished before its chunk header, because that header holds the track's byte count.
 */
#include "MidiFile.h"

#include <algorithm>
#include <cstdint>

namespace lumo::guitar {

namespace {

constexpr int ProgramCleanGuitar = 27;  // General MIDI program 28, counted from 0
constexpr int ProgramMutedGuitar = 28;

struct Event {
    int tick;
    int order;  // note-offs before note-ons at one tick
    std::string bytes;
};

void appendBigEndian(std::string& out, uint32_t value, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Seven bits a byte, most significant first, the high bit set on all but the last.
void appendVariableLength(std::string& out, uint32_t value)
{
    // Five groups of seven bits hold any 32-bit value.
    char groups[5];
    int count = 0;
    do {
        groups[count++] = static_cast<char>(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    // The groups were gathered lowest first, so they are written backwards: 200 becomes 0x81 0x48.
    // Zero still gives one byte.
    while (count > 1)
        out += static_cast<char>(groups[--count] | 0x80);
    out += groups[0];
}

std::string channelMessage(int status, int channel, int a, int b)
{
    return { static_cast<char>(status | channel), static_cast<char>(a), static_cast<char>(b) };
}

} // namespace

std::string encodeRiffMidi(const std::vector<RiffNote>& notes)
{
    return encodePhraseMidi(notes, ProgramCleanGuitar, ProgramMutedGuitar, "Dravel riff");
}

std::string encodePhraseMidi(const std::vector<RiffNote>& notes, int heldProgram, int mutedProgram,
                             const std::string& name)
{
    std::vector<Event> events;
    std::string tempo = "\xFF\x51\x03";
    // Microseconds per beat: 60000000 / 120 = 500000, written as 07 A1 20.
    appendBigEndian(tempo, 60000000u / BeatsPerMinute, 3);
    // Setup events have order 0, so at tick 0 they precede the notes that need their programs.
    events.push_back({ 0, 0, tempo });
    // A meta text holds at most 127 bytes in one length byte.
    const std::string title = name.substr(0, 127);
    events.push_back({ 0, 0, std::string("\xFF\x03", 2) + static_cast<char>(title.size()) + title });
    events.push_back({ 0, 0, { '\xC0', static_cast<char>(heldProgram & 0x7F) } });
    events.push_back({ 0, 0, { '\xC1', static_cast<char>(mutedProgram & 0x7F) } });
    for (const RiffNote& note : notes) {
        const int channel = note.palmMuted ? 1 : 0;
        events.push_back({ note.startTick, 2, channelMessage(0x90, channel, note.midiNote, note.velocity) });
        events.push_back({ note.startTick + note.lengthTicks, 1, channelMessage(0x80, channel, note.midiNote, 64) });
    }
    // A note ending at the tick where the same pitch starts again must be released first, or the
    // release would cut the new note. Stability keeps the setup events in the order pushed.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.tick != b.tick ? a.tick < b.tick : a.order < b.order;
    });

    std::string track;
    int tick = 0;
    for (const Event& event : events) {
        appendVariableLength(track, static_cast<uint32_t>(event.tick - tick));
        track += event.bytes;
        tick = event.tick;
    }
    appendVariableLength(track, 0);
    // The explicit length keeps the closing zero byte, which a plain literal would lose.
    track += std::string("\xFF\x2F\x00", 3);

    std::string file = "MThd";
    appendBigEndian(file, 6, 4);
    appendBigEndian(file, 0, 2);  // format 0
    appendBigEndian(file, 1, 2);  // one track
    appendBigEndian(file, TicksPerBeat, 2);
    file += "MTrk";
    appendBigEndian(file, static_cast<uint32_t>(track.size()), 4);
    return file + track;
}

} // namespace lumo::guitar
