#pragma once
// The theme parameter of the palette fixture tree (Tests/UI/data/palette.xml, tag
// "test:ui-param"): active in simple mode, its raw value held here, its writes and change
// brackets counted. Shared by the palette tests and the theme fuzz target.
#include "CUIParam.h"

#include <cstddef>
#include <cstring>

namespace lumo::uitest {

class CFixtureThemeParam : public CUIParam {
public:
    CFixtureThemeParam() { mode = SimpleMode; }

    long init() override
    {
        if (const long error = CUIParam::init())
            return error;
        checkActiveState();
        return getOwner() != nullptr ? getOwner()->performRegisterParam(this) : 0;
    }
    const CBuffer<unsigned char, 48>* getRawDataValue(int, int) override { return &value; }
    long moveRawDataValue(int, int, CBuffer<unsigned char, 48>& data) override
    {
        value.moveFrom(data);
        ++moves;
        return 0;
    }
    long startChange(bool combine, int element, const CArray<int>* groups) override
    {
        ++brackets;
        return CUIParam::startChange(combine, element, groups);
    }

    // Replaces the value by a copy of the bytes.
    void setValue(const unsigned char* bytes, size_t size)
    {
        value.freeData();
        value.allocinit(static_cast<int>(size));
        if (size > 0)
            std::memcpy(value.getPtr(), bytes, size);
    }

    CBuffer<unsigned char, 48> value;
    int moves = 0;
    int brackets = 0;
};

} // namespace lumo::uitest
