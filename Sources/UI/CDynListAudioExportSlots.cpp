/*
 * Splits a trailing colour mark off an export slot's name, cutting the name only when a usable
 * number was read.
 */
#include "CDynListAudioExportSlots.h"

#include "CVizExchange.h"

namespace lumo {

void CDynListAudioExportSlots::getColorNameFromSlot(const CVizExchange* exchange, int slot, CString& name,
                                                    int& colorIndex)
{
    name = exchange != nullptr ? exchange->getExportSlotName(slot) : CString();
    splitColorName(name, colorIndex);
}

void CDynListAudioExportSlots::splitColorName(CString& name, int& colorIndex)
{
    colorIndex = -1;
    const int bar = name.rfindChar('|');
    if (bar < 0)
        return;
    // "Kick|color=3" gives the mark "color=3", the number 3 and the name "Kick"; "A|B" stays whole
    // with -1.
    const CString mark = name.substr(bar + 1);
    if (mark.doPatternMatch(CString("color=*"))) {
        bool ok = false;
        const int number = mark.substr(6).stoi(&ok);
        colorIndex = ok ? number : -1;
    }
    if (colorIndex >= 0)
        name = name.substr(0, bar);
}

} // namespace lumo
