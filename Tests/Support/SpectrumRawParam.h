#pragma once
// A parameter handle whose elements hold raw data in the test's hands: what the spectrum
// storage stores there, and what it reads back.
#include "CUIParam.h"

#include <map>

namespace lumo::testsupport {

class CSpectrumRawParam : public CUIParam {
public:
    const CBuffer<unsigned char, 48>* getRawDataValue(int element, int) override
    {
        auto it = items.find(element);
        return it != items.end() ? &it->second : nullptr;
    }
    long moveRawDataValue(int element, int, CBuffer<unsigned char, 48>& data) override
    {
        items[element].moveFrom(data);
        ++moves;
        return 0;
    }
    std::map<int, CBuffer<unsigned char, 48>> items;
    int moves = 0;
};

} // namespace lumo::testsupport
