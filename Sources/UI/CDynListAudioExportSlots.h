#pragma once
// Labels of the engine's export slots for the spectrum displays. The engine names each used slot
// and may end the name in "|color=" and a colour number.
#include "CString.h"

namespace lumo {

class CVizExchange;

class CDynListAudioExportSlots {
public:
    // name := the slot's name as the exchange gives it (empty without exchange or name). When the
    // text after its last "|" matches "color=*" and its number reads, colorIndex is that number
    // and name is cut before the "|"; otherwise colorIndex is -1 and name stays whole.
    static void getColorNameFromSlot(const CVizExchange* exchange, int slot, CString& name, int& colorIndex);
    // The same split for a name at hand.
    static void splitColorName(CString& name, int& colorIndex);
};

} // namespace lumo
