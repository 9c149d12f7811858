#include "CTextWrapper.h"

#include "StaticInitOrder.h"

namespace lumo {

LUMO_STATIC_ORDER(LUMO_ORDER_TEXT_WRAPPER) CString CTextWrapper::DisabledPrefix("[N/A]");
LUMO_STATIC_ORDER(LUMO_ORDER_TEXT_WRAPPER) CString CTextWrapper::SeparatorLine("[IMG=is.button#HR:Action]");

bool CTextWrapper::getItemEnabled(const CString& item)
{
    if (item == SeparatorLine)
        return false;
    return item.find(DisabledPrefix) != 0;
}

} // namespace lumo
