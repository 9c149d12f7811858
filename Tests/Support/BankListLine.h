#pragma once
// A list of preset banks written as one line, for tests: "Rock: P1 P2 | Jazz: P3". A word ending
// in ':' starts a bank; every other word is a preset of the bank before it, made by the caller;
// "|" only separates, for the reader.
#include "CAudioPresetBank.h"

#include <sstream>
#include <string>

namespace lumo::testsupport {

// makePreset(word) gives the preset a word stands for.
template <class MakePreset>
CAudioPresetBank::CBankList bankListOfLine(const std::string& line, MakePreset makePreset)
{
    CAudioPresetBank::CBankList banks;
    std::istringstream words(line);
    std::string word;
    while (words >> word) {
        if (word == "|")
            continue;
        if (word.back() == ':')
            banks.add().setName(CString(word.substr(0, word.size() - 1).c_str()));
        else if (banks.getCount() > 0)
            banks[banks.getCount() - 1].presets.add() = makePreset(word);
    }
    return banks;
}

} // namespace lumo::testsupport
