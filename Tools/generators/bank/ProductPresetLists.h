/*
 * Holds the mode presets as plain tables that dravel-bank walks in order: each ListPreset becomes
 * one captured preset, and each ListValue one parameter set before the capture. The tables hold
 * only keys and values; the caller adds the parameter prefix and picks the registry. Every preset
 * is applied on top of the defaults, so a key that is absent here leaves its parameter at the
 * default. Each function builds and returns a fresh list, and the pointers inside refer to string
 * literals, so the lists can be copied or kept freely.
 */
#pragma once
// The stated mode presets of the tube and saturation stages, in stored form, and the analyser's
// modes, as dravel-bank captures them through their registries. A value with a text is set
// through the parameter's converter; otherwise the number is the stored value.
#include <vector>

namespace dravelbank {

// One parameter assignment, in one of two forms. {"hpfreq", 4.29} leaves text null, and the number
// is stored as it stands, without the converter. {"overlap", 0, "75"} has a text, so the 0 is only
// there to reach the third member and is ignored. A plain 0, as in {"hpfeedback", 0}, is a real
// value and not a mark for "unset".
struct ListValue {
    // Appended directly to the caller's prefix, which ends in a dot: "limit1" after
    // "rezuze-params." names "rezuze-params.limit1". A misspelt key stops the whole list, since no
    // parameter is found for it.
    const char* key; // relative to the registry's hierarchy
    // The parameter's internal value, which need not look like the displayed one: block-size 8 is
    // an index that stands for 16384. It is read only while text is null.
    double stored;
    // Null selects the stored number. Any other pointer, even to an empty text, selects the text
    // route, where a string parameter takes the text as it is and a number goes through the
    // converter; a text that the converter turns down fails the preset.
    const char* text = nullptr;
};

// One entry of a mode list. The order of the entries in a PresetList is the order of the presets
// in the bank, so moving an entry moves the preset in the written file.
struct ListPreset {
    // Becomes the visible part of the preset's name, after the registry's id and a colon. It is
    // separate from the "mode-name" value below, which is a parameter like the others: the entry
    // "Soft" holds the mode-name "User".
    const char* name;
    // Applied from first to last, so if a key stood here twice the later value would remain.
    std::vector<ListValue> values;
    // Erased from the preset after the capture, so these keys are named as the registry writes
    // them and not with the prefix. Empty in all the lists below.
    std::vector<const char*> omitted; // items the preset does not hold
};

using PresetList = std::vector<ListPreset>;

// The tube voicings store their two output gains through the line-1 output gain (on) and the
// overall output gain: each line's makeup is measured where the blend rests and line 1's output
// gain is its own makeup times the line-1 output gain, and these values give every voicing the
// output gains it was voiced with.
inline PresetList rezuzePresets()
{
    // Every voicing states the same 24 keys, so none of them leans on a parameter's default and a
    // new voicing should state them all too. ingain 1, inbias 0 and ogenable 1 are the same
    // throughout. Values behind a switch are stored even when it is off: Soft has lpenable 0 and
    // still an lpfreq of 21000. The digits are those of the full double, so 9.999999999999998 is
    // not 10, and rounding one changes the bytes of the written list. outgain1 and outgain belong
    // together: changing one alone shifts the level of the voicing.
    return {
        {"Soft",
         {{"limit1", 4.263600992081419}, {"bias1", -1.4344910410135807}, {"knee1", 3.9810717055349727}, {"limit2", 9.999999999999998}, {"bias2", -0.15744413864783247}, {"knee2", 55.01066447291029}, {"gain2", 1.7225276739744948}, {"hpfreq", 4.4822038226864125}, {"hpfeedback", 0}, {"lpenable", 0}, {"lpfreq", 21000}, {"xovergain", 0.05688452421626817}, {"xoverbias", 0.06712138416863933}, {"xoverfltfreq", 64.90547620259481}, {"xoverfltbw", 0.05827089141425847}, {"ingain", 1}, {"inbias", 0}, {"outgain1", 2.534520096864353}, {"ogenable", 1}, {"outgaincorr1", 0.4023108604860379}, {"outgaincorr2", -0.13120344887319346}, {"outgaincorr3", -0.059041551992936925}, {"outgain", 0.3100550262201308}, {"mode-name", 0, "User"}},
         {}},
        {"Medium",
         {{"limit1", 4.306753376603702}, {"bias1", 0.2654462172104721}, {"knee1", 999.9999999999998}, {"limit2", 4.811250111203636}, {"bias2", 2}, {"knee2", 3.05188942686863}, {"gain2", 4.668072465438112}, {"hpfreq", 4.2904242691003445}, {"hpfeedback", 0}, {"lpenable", 0}, {"lpfreq", 21000}, {"xovergain", 0.06694308284750679}, {"xoverbias", -0.9009303489292609}, {"xoverfltfreq", 1536.1545816950422}, {"xoverfltbw", 1.8402292464678416}, {"ingain", 1}, {"inbias", 0}, {"outgain1", 0.1617319092989536}, {"ogenable", 1}, {"outgaincorr1", 0.2793760832622687}, {"outgaincorr2", 0}, {"outgaincorr3", -0.014401719291642467}, {"outgain", 2.5939732992163553}, {"mode-name", 0, "Medium"}},
         {}},
        {"Hard",
         {{"limit1", 5.884734857494474}, {"bias1", 0.07872206932391634}, {"knee1", 6.653434151880308}, {"limit2", 3.5211217096250724}, {"bias2", 0.13995034546473972}, {"knee2", 5.843273437432764}, {"gain2", 1.7753604992897765}, {"hpfreq", 1.535335371247161}, {"hpfeedback", 1}, {"lpenable", 0}, {"lpfreq", 21000}, {"xovergain", 0.07930816906897642}, {"xoverbias", 0.586042071633597}, {"xoverfltfreq", 132.67441996239347}, {"xoverfltbw", 2}, {"ingain", 1}, {"inbias", 0}, {"outgain1", 0.7392588819386129}, {"ogenable", 1}, {"outgaincorr1", 0}, {"outgaincorr2", -0.2624068977463867}, {"outgaincorr3", 0.07872206932391612}, {"outgain", 0.6580668842151987}, {"mode-name", 0, "User"}},
         {}},
        {"Harder",
         {{"limit1", 1.6712670969050594}, {"bias1", 0.22741931138020188}, {"knee1", 294.8825995566538}, {"limit2", 1.6881821789071119}, {"bias2", -0.21401210712974694}, {"knee2", 1.719025194088473}, {"gain2", 0.24915186086857116}, {"hpfreq", 2.958514290986152}, {"hpfeedback", 0}, {"lpenable", 0}, {"lpfreq", 21000}, {"xovergain", 0.35595942643191547}, {"xoverbias", -0.7522331068729753}, {"xoverfltfreq", 65.90036928044555}, {"xoverfltbw", 1.6722024816718981}, {"ingain", 1}, {"inbias", 0}, {"outgain1", 0.25386280466802913}, {"ogenable", 1}, {"outgaincorr1", 0}, {"outgaincorr2", -0.17}, {"outgaincorr3", 0.0933529833985236}, {"outgain", 3.0024137105711066}, {"mode-name", 0, "User"}},
         {}},
        {"Poppy",
         {{"limit1", 6.84429349397283}, {"bias1", 0.4985731057181342}, {"knee1", 111.8858062296497}, {"limit2", 4.513335152038521}, {"bias2", 0.7084986239152444}, {"knee2", 113.58871018833982}, {"gain2", 1.062284121178174}, {"hpfreq", 1.8692370484505443}, {"hpfeedback", 1}, {"lpenable", 1}, {"lpfreq", 15128.08955197587}, {"xovergain", 0.6572673602655967}, {"xoverbias", 0.20117862160556332}, {"xoverfltfreq", 3092.674901890687}, {"xoverfltbw", 3.562274756845336}, {"ingain", 1}, {"inbias", 0}, {"outgain1", 4.138344185295827}, {"ogenable", 1}, {"outgaincorr1", 0}, {"outgaincorr2", -0.0984025866548951}, {"outgaincorr3", 0.04828602589578801}, {"outgain", 0.44762669997332666}, {"mode-name", 0, "User"}},
         {}},
        {"Bright",
         {{"limit1", 3.485841120123726}, {"bias1", 0.9009303489292608}, {"knee1", 2.8989209889936216}, {"limit2", 5.110914596148335}, {"bias2", 0.5860420716335972}, {"knee2", 559.5363270460815}, {"gain2", 2.1281812970063294}, {"hpfreq", 5.223497189971706}, {"hpfeedback", 0}, {"lpenable", 0}, {"lpfreq", 21000}, {"xovergain", 0.9695948093682175}, {"xoverbias", 0.3848634500280339}, {"xoverfltfreq", 222.54019070008843}, {"xoverfltbw", 0.07769162145268417}, {"ingain", 1}, {"inbias", 0}, {"outgain1", 2.1196771798757665}, {"ogenable", 1}, {"outgaincorr1", 0.0852822417675757}, {"outgaincorr2", -0.22304586308442875}, {"outgaincorr3", 0.09785342619589943}, {"outgain", 0.3773943901624142}, {"mode-name", 0, "User"}},
         {}},
        {"Warm",
         {{"limit1", 3.9810717055349727}, {"bias1", -0.3396093073382601}, {"knee1", 608.8880121984272}, {"limit2", 6.908138477555013}, {"bias2", -0.2099255181971088}, {"knee2", 999.9999999999998}, {"gain2", 1.4369582119763842}, {"hpfreq", 6.0873900369147105}, {"hpfeedback", 0}, {"lpenable", 1}, {"lpfreq", 14800.909602429907}, {"xovergain", 3.068171666887026}, {"xoverbias", 0.7682072403240252}, {"xoverfltfreq", 402.77476422650426}, {"xoverfltbw", 2.0657800745254526}, {"ingain", 1}, {"inbias", 0}, {"outgain1", 1.4180867620413453}, {"ogenable", 1}, {"outgaincorr1", 0}, {"outgaincorr2", -0.16095341965262688}, {"outgaincorr3", 0}, {"outgain", 0.6817131374370717}, {"mode-name", 0, "User"}},
         {}},
        {"Crisp",
         {{"limit1", 3.9810717055349727}, {"bias1", -0.2740075829016635}, {"knee1", 608.8880121984272}, {"limit2", 6.309573444801932}, {"bias2", -0.26830000577420243}, {"knee2", 1.6678688470658807}, {"gain2", 1.5264578913790894}, {"hpfreq", 2.4300350996447913}, {"hpfeedback", 1}, {"lpenable", 0}, {"lpfreq", 22000}, {"xovergain", 2.802325769291137}, {"xoverbias", 0.3658499971128988}, {"xoverfltfreq", 483.43750875683907}, {"xoverfltbw", 2.801694077567175}, {"ingain", 1}, {"inbias", 0}, {"outgain1", 1.5829296545353628}, {"ogenable", 1}, {"outgaincorr1", 0}, {"outgaincorr2", -0.1384199409012591}, {"outgaincorr3", 0}, {"outgain", 0.618465063214423}, {"mode-name", 0, "User"}},
         {}},
        {"Debass",
         {{"limit1", 3.9810717055349727}, {"bias1", -0.2433934448312517}, {"knee1", 608.8880121984272}, {"limit2", 6.309573444801932}, {"bias2", 0.7172455205067911}, {"knee2", 616.7007573974714}, {"gain2", 3.450914031608206}, {"hpfreq", 6.0873900369147105}, {"hpfeedback", 1}, {"lpenable", 0}, {"lpfreq", 22000}, {"xovergain", 0.5115994854463173}, {"xoverbias", -0.05533516811300776}, {"xoverfltfreq", 243.80774712297162}, {"xoverfltbw", 2.0657800745254526}, {"ingain", 1}, {"inbias", 0}, {"outgain1", 2.330219398187974}, {"ogenable", 1}, {"outgaincorr1", 0}, {"outgaincorr2", -0.09}, {"outgaincorr3", 0.04828602589578801}, {"outgain", 0.37681911432944754}, {"mode-name", 0, "User"}},
         {}},
        {"Straw",
         {{"limit1", 3.9810717055349727}, {"bias1", -0.3396093073382601}, {"knee1", 3.017758308610852}, {"limit2", 2.866585624950736}, {"bias2", -1.0557399380379222}, {"knee2", 999.9999999999998}, {"gain2", 1.7683900133864268}, {"hpfreq", 2.2685869216903445}, {"hpfeedback", 0}, {"lpenable", 0}, {"lpfreq", 14800.909602429907}, {"xovergain", 3.068171666887026}, {"xoverbias", 0.7682072403240252}, {"xoverfltfreq", 402.77476422650426}, {"xoverfltbw", 2.0657800745254526}, {"ingain", 1}, {"inbias", 0}, {"outgain1", 1.2714227329721282}, {"ogenable", 1}, {"outgaincorr1", 0}, {"outgaincorr2", -0.15451528286652183}, {"outgaincorr3", 0.045066957502735594}, {"outgain", 0.5845677225675647}, {"mode-name", 0, "User"}},
         {}},
    };
}

// The saturation modes as stored numbers, with mode-name as the only text. All of them state the
// same ten keys. x-gain rests at 1 except in "Broken", which raises it to about 4.75, and
// out-gain-corr is negative in each, down to -0.75 in "Broken". The parameters live under a
// "vizuvez-params." prefix, while the registry that captures them has another name, so the caller
// has to pass both.
inline PresetList vizuvezPresets()
{
    // The lowest hardness used is 0.001 and not 0, in "Medium", "Crisper" and "Softer".
    return {
        {"Medium",
         {{"bias1", 0.33}, {"hardness1", 0.001}, {"hardness2", 0.58}, {"hardnessN", 0.25197033045294004}, {"lp-freq", 10200}, {"out-gain-corr", -0.41899967281898276}, {"x-gain", 1}, {"x-hp-freq", 300}, {"x-lp-freq", 5150}, {"mode-name", 0, "User"}},
         {}},
        {"Crisper",
         {{"bias1", 0.6355768971689664}, {"hardness1", 0.001}, {"hardness2", 0.8062874081489989}, {"hardnessN", 0.5029406609058801}, {"lp-freq", 10460.911852406232}, {"out-gain-corr", -0.5180349506343249}, {"x-gain", 1}, {"x-hp-freq", 70}, {"x-lp-freq", 5503.805550186422}, {"mode-name", 0, "User"}},
         {}},
        {"Harder",
         {{"bias1", 0.5787220693239159}, {"hardness1", 0.6797110675727335}, {"hardness2", 0.007547052098772376}, {"hardnessN", 0.7517286406592293}, {"lp-freq", 9174.775778327883}, {"out-gain-corr", -0.5239391058336189}, {"x-gain", 1}, {"x-hp-freq", 117.16745363966922}, {"x-lp-freq", 4052.504953152533}, {"mode-name", 0, "User"}},
         {}},
        {"Softer",
         {{"bias1", 0}, {"hardness1", 0.001}, {"hardness2", 0.6033287930870561}, {"hardnessN", 0.001}, {"lp-freq", 7213.449130190529}, {"out-gain-corr", -0.37491385515514997}, {"x-gain", 1}, {"x-hp-freq", 20.55241705175677}, {"x-lp-freq", 1653.486495815744}, {"mode-name", 0, "User"}},
         {}},
        {"Broken",
         {{"bias1", 0.8017679324083447}, {"hardness1", 0.6797110675727335}, {"hardness2", 0.1974115629631705}, {"hardnessN", 0.4963936088071077}, {"lp-freq", 9174.775778327883}, {"out-gain-corr", -0.75}, {"x-gain", 4.753459479870493}, {"x-hp-freq", 117.16745363966922}, {"x-lp-freq", 604.7826834573863}, {"mode-name", 0, "User"}},
         {}},
    };
}

// Designed here: block size, overlap, averaging time, the two curve types, the second curve and
// "disable", in display texts.
// The block sizes are stored indices (8 = 16384, 7 = 8192): the enumeration's converter reads a
// text of digits as the index itself, so "8192" would clamp to the last size.
inline PresetList spectrumPresets()
{
    // These entries are partial on purpose, unlike the two lists above: "Default" sets its
    // mode-name and nothing else, and "Slower" changes the averaging time and the overlap but
    // keeps the default block size. A changed default in the shared description therefore changes
    // these presets too. Switches are given by their display texts, so "Off" turns the analyser
    // off by setting "disable" to "On". "High Res" mixes both forms: block-size 8 goes in as a
    // stored index for 16384, and the overlap "87.5" through the converter. sectype is stated only
    // where secenable is "On".
    return {
        {"Off", {{"disable", 0, "On"}, {"mode-name", 0, "User"}}, {}},
        {"Default", {{"mode-name", 0, "Default"}}, {}},
        {"Slower", {{"avgtime", 0, "1500"}, {"overlap", 0, "75"}, {"mode-name", 0, "User"}}, {}},
        {"High Res", {{"block-size", 8}, {"overlap", 0, "87.5"}, {"mode-name", 0, "User"}}, {}},
        {"96 kHz", {{"block-size", 7}, {"overlap", 0, "75"}, {"mode-name", 0, "User"}}, {}},
        {"Master", {{"block-size", 7}, {"avgtime", 0, "3000"}, {"type", 0, "Avg"}, {"secenable", 0, "On"}, {"sectype", 0, "Max"}, {"mode-name", 0, "User"}}, {}},
        {"Average", {{"type", 0, "Avg"}, {"avgtime", 0, "2000"}, {"mode-name", 0, "User"}}, {}},
        {"Avg+Max", {{"type", 0, "Avg"}, {"secenable", 0, "On"}, {"sectype", 0, "Max"}, {"mode-name", 0, "User"}}, {}},
    };
}

} // namespace dravelbank
