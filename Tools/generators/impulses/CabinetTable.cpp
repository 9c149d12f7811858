/*
 * Holds the fixed data of the cabinet model and joins it into the entries to render. The rows name
 * their cabinet and microphone by key; impulseTable() resolves those keys against the other two
 * tables on its first call and keeps pointers into them. Each table is a function-local static,
 * built once on first use, so callers may ask for them in any order and get the same objects each
 * time. describeTables() walks all three and prints them as Markdown, so the documentation follows
 * the data that is rendered.
 */
#include "CabinetTable.h"

#include <cstdio>
#include <cstring>

namespace lumo::impulses {

namespace {

// One entry as written by hand, before its keys are resolved. It holds keys rather than pointers
// because the cabinets and microphones live in tables that do not exist until their functions are
// first called.
struct Row {
    // Must rise strictly from row to row, because encodeFileSet() refuses ids that repeat or fall.
    // It is also handed to the wave encoder, so renumbering a row changes more than its place in
    // the set.
    int id;
    // The lookup never reads this text, so a change of cabinet, microphone or placement has to be
    // repeated here by hand. The --wav mode builds a file name from it, so two rows must not share
    // one.
    const char* name;
    // Matched against Cabinet::label as a character, not used as an index: 'B' finds the eleventh
    // cabinet, after '1' to '9' and 'A'.
    char cabinet;
    // Must equal a Microphone::name exactly, including upper and lower case.
    const char* microphone;
    // Copied unchanged into the entry; the braces in each row give offset, angle in degrees and
    // distance in centimetres, in that order.
    Placement placement;
};

// Microphone distances follow how each type is used on a cabinet: dynamics against the
// grille, ribbons a little back, condensers further out. Positions: plain = between dust cap
// and cone edge; "Bright" = on the dust cap; "Center" and "On Axis" = at or near the cap;
// "Edge" = at the cone's edge; "Off Axis" = halfway out, angled at 45 degrees.
const Row Rows[] = {
    { 1, "Cab B - Beta52 Bright", 'B', "Beta52", { 0.0, 0.0, 1.0 } },
    { 2, "Cab B - Beta52", 'B', "Beta52", { 0.35, 0.0, 2.5 } },
    { 3, "Cab B - SM57 Off Axis", 'B', "SM57", { 0.4, 45.0, 2.5 } },
    { 4, "Cab B - U87 Bright", 'B', "U87", { 0.0, 0.0, 6.0 } },
    { 5, "Cab B - U87", 'B', "U87", { 0.35, 0.0, 12.0 } },
    { 6, "Cab 2 - AT4050", '2', "AT4050", { 0.35, 0.0, 8.0 } },
    { 7, "Cab 2 - SM57 Off Axis", '2', "SM57", { 0.4, 45.0, 2.5 } },
    { 8, "Cab 2 - SM57", '2', "SM57", { 0.35, 0.0, 2.5 } },
    { 9, "Cab 2 - U87", '2', "U87", { 0.35, 0.0, 12.0 } },
    { 10, "Cab C - AT4050", 'C', "AT4050", { 0.35, 0.0, 8.0 } },
    { 11, "Cab C - SM57 Off Axis", 'C', "SM57", { 0.4, 45.0, 2.5 } },
    { 12, "Cab C - SM57", 'C', "SM57", { 0.35, 0.0, 2.5 } },
    { 13, "Cab C - U87", 'C', "U87", { 0.35, 0.0, 12.0 } },
    { 14, "Cab 1 - AT4050", '1', "AT4050", { 0.35, 0.0, 8.0 } },
    { 15, "Cab 1 - SM57 Off Axis", '1', "SM57", { 0.4, 45.0, 2.5 } },
    { 16, "Cab 1 - SM57", '1', "SM57", { 0.35, 0.0, 2.5 } },
    { 17, "Cab 1 - U87", '1', "U87", { 0.35, 0.0, 12.0 } },
    { 18, "Cab 3 - SM57 Off Axis", '3', "SM57", { 0.4, 45.0, 2.5 } },
    { 19, "Cab 3 - SM57", '3', "SM57", { 0.35, 0.0, 2.5 } },
    { 20, "Cab 4 - SM57 Off Axis", '4', "SM57", { 0.4, 45.0, 2.5 } },
    { 21, "Cab 4 - SM57", '4', "SM57", { 0.35, 0.0, 2.5 } },
    { 22, "Cab 5 - SM57 Off Axis", '5', "SM57", { 0.4, 45.0, 2.5 } },
    { 23, "Cab 5 - SM57", '5', "SM57", { 0.35, 0.0, 2.5 } },
    { 24, "Cab D - AT4050", 'D', "AT4050", { 0.35, 0.0, 8.0 } },
    { 25, "Cab D - MD441 Center", 'D', "MD441", { 0.05, 0.0, 2.5 } },
    { 26, "Cab D - MD441 Edge", 'D', "MD441", { 0.85, 0.0, 2.5 } },
    { 27, "Cab D - Ribbon Center", 'D', "Ribbon", { 0.05, 0.0, 5.0 } },
    { 28, "Cab D - Ribbon Edge", 'D', "Ribbon", { 0.85, 0.0, 5.0 } },
    { 29, "Cab D - Ribbon Off Axis", 'D', "Ribbon", { 0.4, 45.0, 5.0 } },
    { 30, "Cab D - SM57 Center", 'D', "SM57", { 0.05, 0.0, 2.5 } },
    { 31, "Cab D - SM57 Edge", 'D', "SM57", { 0.85, 0.0, 2.5 } },
    { 32, "Cab 6 - AT4050 Center", '6', "AT4050", { 0.05, 0.0, 8.0 } },
    { 33, "Cab 6 - AT4050 Edge", '6', "AT4050", { 0.85, 0.0, 8.0 } },
    { 34, "Cab 6 - MD441 Center", '6', "MD441", { 0.05, 0.0, 2.5 } },
    { 35, "Cab 6 - MD441 Edge", '6', "MD441", { 0.85, 0.0, 2.5 } },
    { 36, "Cab 6 - Ribbon Edge", '6', "Ribbon", { 0.85, 0.0, 5.0 } },
    { 37, "Cab 6 - Ribbon Off Axis", '6', "Ribbon", { 0.4, 45.0, 5.0 } },
    { 38, "Cab 6 - SM57 Edge", '6', "SM57", { 0.85, 0.0, 2.5 } },
    { 39, "Cab 6 - SM57 Off Axis", '6', "SM57", { 0.4, 45.0, 2.5 } },
    { 40, "Cab 7 - AT4050 On Axis", '7', "AT4050", { 0.15, 0.0, 8.0 } },
    { 41, "Cab 7 - MD441 Center", '7', "MD441", { 0.05, 0.0, 2.5 } },
    { 42, "Cab 7 - MD441 Edge", '7', "MD441", { 0.85, 0.0, 2.5 } },
    { 43, "Cab 7 - Ribbon Center", '7', "Ribbon", { 0.05, 0.0, 5.0 } },
    { 44, "Cab 7 - Ribbon Edge", '7', "Ribbon", { 0.85, 0.0, 5.0 } },
    { 45, "Cab 7 - Ribbon Off Axis", '7', "Ribbon", { 0.4, 45.0, 5.0 } },
    { 46, "Cab 7 - SM57 Center", '7', "SM57", { 0.05, 0.0, 2.5 } },
    { 47, "Cab 7 - SM57 Edge", '7', "SM57", { 0.85, 0.0, 2.5 } },
    { 48, "Cab 7 - SM57 Off Axis", '7', "SM57", { 0.4, 45.0, 2.5 } },
    { 49, "Cab 8 - AT4050 Off Axis", '8', "AT4050", { 0.4, 45.0, 8.0 } },
    { 50, "Cab 8 - AT4050 On Axis", '8', "AT4050", { 0.15, 0.0, 8.0 } },
    { 51, "Cab 8 - MD441 Off Axis", '8', "MD441", { 0.4, 45.0, 2.5 } },
    { 52, "Cab 8 - MD441 On Axis", '8', "MD441", { 0.15, 0.0, 2.5 } },
    { 53, "Cab 8 - Ribbon Center", '8', "Ribbon", { 0.05, 0.0, 5.0 } },
    { 54, "Cab 8 - Ribbon Edge", '8', "Ribbon", { 0.85, 0.0, 5.0 } },
    { 55, "Cab 8 - Ribbon Off Axis", '8', "Ribbon", { 0.4, 45.0, 5.0 } },
    { 56, "Cab 8 - SM57 Center", '8', "SM57", { 0.05, 0.0, 2.5 } },
    { 57, "Cab 8 - SM57 Edge", '8', "SM57", { 0.85, 0.0, 2.5 } },
    { 58, "Cab 9 - MD441 Edge", '9', "MD441", { 0.85, 0.0, 2.5 } },
    { 59, "Cab 9 - MD441 On Axis", '9', "MD441", { 0.15, 0.0, 2.5 } },
    { 60, "Cab A - AT4050 Off Axis", 'A', "AT4050", { 0.4, 45.0, 8.0 } },
    { 61, "Cab A - AT4050 On Axis", 'A', "AT4050", { 0.15, 0.0, 8.0 } },
};

// Builds one piece of text with printf rules. The values go through C varargs, so each must have
// the type its pattern asks for: double for %g, int for %d, and a const char* rather than a
// std::string for %s.
std::string format(const char* pattern, auto... values)
{
    // Room for 255 characters and the terminator. snprintf cuts a longer line without an error, so
    // a table row that gains columns or long descriptions may need a larger buffer.
    char line[256];
    std::snprintf(line, sizeof line, pattern, values...);
    return line;
}

} // namespace

// The values are matched to the fields of Cabinet and Speaker by position alone. Nearly all are
// numbers, so a field inserted or moved in those structs would shift the rest without a compile
// error; change the struct and all rows together. Labels must stay unique, since impulseTable()
// finds a cabinet by its label.
const std::vector<Cabinet>& cabinetTable()
{
    // label, description, speaker { model, resonance Hz, Q, dip Hz, dB, breakup Hz, dB, Q, roll-off Hz },
    // open back,
    // inside width, height, depth (m), mode dB, rear wall (m), speaker height (m), room T60 (s)
    static const std::vector<Cabinet> table = {
        { '1', "1x12 open-back combo", { "12-inch ceramic, bright", 95, 1.3, 1000, -10.5, 3300, 11.5, 1.8, 6400 }, true, 0.56, 0.42, 0.24, 5.0, 0.5, 0.35, 0.18 },
        { '2', "2x12 open-back combo", { "12-inch ceramic, warm", 85, 1.1, 1300, -6.0, 1800, 10.0, 1.2, 4600 }, true, 0.68, 0.48, 0.26, 4.0, 0.6, 0.40, 0.22 },
        { '3', "1x10 open-back practice combo", { "10-inch ceramic, small magnet", 120, 1.5, 2000, -4.0, 3800, 13.5, 2.0, 7000 }, true, 0.44, 0.38, 0.22, 6.5, 0.3, 0.30, 0.15 },
        { '4', "4x10 closed bass-style", { "10-inch ceramic, full-range", 100, 1.0, 1500, -6.0, 4200, 8.0, 1.4, 7500 }, false, 0.60, 0.95, 0.36, 4.0, 0.4, 0.50, 0.25 },
        { '5', "1x15 open-back", { "15-inch ceramic, heavy cone", 70, 0.9, 900, -8.5, 1500, 8.0, 1.2, 3600 }, true, 0.62, 0.60, 0.28, 5.0, 0.5, 0.38, 0.20 },
        { '6', "4x12 closed straight", { "12-inch ceramic, 75 W", 80, 1.2, 1300, -5.0, 2400, 11.5, 1.6, 5000 }, false, 0.76, 0.76, 0.36, 4.5, 1.0, 0.55, 0.30 },
        { '7', "4x12 closed slant", { "12-inch ceramic, 25 W, mid-forward", 75, 1.4, 900, -7.0, 2900, 13.5, 2.2, 6000 }, false, 0.74, 0.66, 0.30, 6.0, 0.8, 0.60, 0.28 },
        { '8', "2x12 closed", { "12-inch ceramic, 60 W", 90, 1.2, 1100, -7.5, 2100, 11.5, 1.6, 6200 }, false, 0.70, 0.50, 0.30, 6.5, 0.7, 0.45, 0.24 },
        { '9', "1x12 closed", { "12-inch ceramic, 30 W", 105, 1.3, 1250, -12.5, 3200, 10.0, 1.4, 6000 }, false, 0.50, 0.46, 0.28, 8.0, 0.5, 0.32, 0.20 },
        { 'A', "2x10 open-back combo", { "10-inch ceramic, bright", 115, 1.1, 1800, -6.0, 3600, 11.5, 1.7, 6600 }, true, 0.58, 0.44, 0.22, 4.5, 0.4, 0.40, 0.16 },
        { 'B', "4x12 closed, vintage speakers", { "12-inch ceramic, 20 W vintage", 72, 1.6, 1150, -4.0, 2000, 15.5, 2.5, 4400 }, false, 0.78, 0.78, 0.38, 4.0, 1.2, 0.60, 0.32 },
        { 'C', "2x12 open-back, alnico speakers", { "12-inch alnico", 88, 1.3, 1650, -9.5, 2500, 13.5, 2.4, 5200 }, true, 0.66, 0.46, 0.25, 6.0, 0.9, 0.45, 0.26 },
        { 'D', "1x12 closed, large box", { "12-inch ceramic, 100 W", 100, 0.8, 800, -6.0, 1900, 9.0, 1.1, 5600 }, false, 0.60, 0.52, 0.32, 7.0, 0.6, 0.35, 0.22 },
    };
    return table;
}

// Filled by position, like the cabinets. The last value but one chooses the kind of the second
// filter: the 0.0 of MD441 makes its 8 dB at 7000 Hz a high shelf, while the 1.0 of SM57 makes its
// -3.5 dB at 200 Hz a peak.
const std::vector<Microphone>& microphoneTable()
{
    // name, low cut Hz, proximity dB, presence Hz, dB, Q, colour Hz, dB, Q (0: high shelf), top Hz
    static const std::vector<Microphone> table = {
        { "SM57", 100, 2.5, 5600, 10.0, 1.4, 200, -3.5, 1.0, 9500 },
        { "MD441", 55, 2.0, 2500, 6.0, 1.0, 7000, 8.0, 0.0, 16000 },
        { "Beta52", 60, 3.5, 4000, 9.5, 1.3, 800, -9.5, 0.9, 9000 },
        { "U87", 38, 1.5, 9000, 5.0, 0.8, 250, 6.0, 0.8, 19000 },
        { "AT4050", 35, 1.5, 5000, 7.0, 0.8, 700, -7.0, 0.8, 19500 },
        { "Ribbon", 55, 4.0, 1500, 4.0, 0.6, 4500, -12.0, 0.0, 6500 },
    };
    return table;
}

// Resolves each row's two keys into pointers. Row 1, for example, has 'B' and "Beta52" and ends up
// pointing at the eleventh cabinet and the third microphone.
const std::vector<ImpulseEntry>& impulseTable()
{
    // The lambda runs once, on the first call. The pointers it stores stay valid because the
    // tables they point into are const statics that never grow, and that finish construction
    // before this one and so are destroyed after it.
    static const std::vector<ImpulseEntry> table = [] {
        std::vector<ImpulseEntry> entries;
        for (const Row& row : Rows) {
            const Cabinet* cabinet = nullptr;
            // The search does not stop at a match, so with a repeated label the later cabinet
            // would win.
            for (const Cabinet& c : cabinetTable())
                if (c.label == row.cabinet)
                    cabinet = &c;
            const Microphone* microphone = nullptr;
            // strcmp compares the text; comparing the pointers would depend on whether equal
            // literals share storage.
            for (const Microphone& m : microphoneTable())
                if (std::strcmp(m.name, row.microphone) == 0)
                    microphone = &m;
            // A row that names no model keeps a null pointer; the table's tests refuse it.
            entries.push_back({ row.id, row.name, cabinet, microphone, row.placement });
        }
        return entries;
    }();
    return table;
}

// Needs every entry to have its cabinet and microphone resolved, because the last table reads
// through both pointers.
std::string describeTables()
{
    // Seventeen columns, which the row pattern below must match in number and order. The three
    // inside dimensions share one column, so a row takes nineteen values; cabinet '1' shows them
    // as 0.56 x 0.42 x 0.24.
    std::string text = "| cabinet | kind | speaker | back | resonance Hz | Q | dip Hz | dB | breakup Hz | dB | Q | roll-off Hz | "
                       "inside W x H x D m | modes dB | rear wall m | speaker height m | room T60 s |\n"
                       "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|---|\n";
    for (const Cabinet& c : cabinetTable())
        text += format("| %c | %s | %s | %s | %g | %g | %g | %g | %g | %g | %g | %g | %g x %g x %g | %g | %g | %g | %g |\n",
                       c.label, c.description, c.speaker.model, c.openBack ? "open" : "closed", c.speaker.resonanceHz,
                       c.speaker.resonanceQ, c.speaker.dipHz, c.speaker.dipDb, c.speaker.breakupHz, c.speaker.breakupDb, c.speaker.breakupQ, c.speaker.rollOffHz, c.widthM,
                       c.heightM, c.depthM, c.modeDb, c.rearWallM, c.speakerHeightM, c.roomDecayS);
    // The leading line break leaves an empty line, which ends the previous Markdown table; without
    // it these lines would be read as more of its rows.
    text += "\n| microphone | low cut Hz | proximity dB | presence Hz | dB | Q | colour Hz | dB | Q or shelf | top Hz |\n"
            "|---|---|---|---|---|---|---|---|---|---|\n";
    // The inner format() returns a temporary string whose c_str() is used at once. It lives until
    // the end of the whole statement, so the outer call can still read it; storing the pointer for
    // later would not work.
    for (const Microphone& m : microphoneTable())
        text += format("| %s | %g | %g | %g | %g | %g | %g | %g | %s | %g |\n", m.name, m.lowCutHz, m.proximityDb,
                       m.presenceHz, m.presenceDb, m.presenceQ, m.colourHz, m.colourDb,
                       m.colourQ > 0.0 ? format("%g", m.colourQ).c_str() : "shelf", m.topHz);
    text += "\n| id | name | cabinet | microphone | offset | angle deg | distance cm | frames |\n"
            "|---|---|---|---|---|---|---|---|\n";
    // The frame count is not stored in the table: impulseFrames() works it out here, so the
    // printed figure follows any change to the room decay or the distance.
    for (const ImpulseEntry& e : impulseTable())
        text += format("| %d | %s | %c | %s | %g | %g | %g | %d |\n", e.id, e.name, e.cabinet->label,
                       e.microphone->name, e.placement.offset, e.placement.angleDeg, e.placement.distanceCm,
                       impulseFrames(e));
    return text;
}

} // namespace lumo::impulses
