#pragma once
// Reading the parameters of an event. A parameter that is absent, or whose value does not read
// as the type asked for, gives the default: handlers take what they understand and go on.
#include "CAttribute.h"
#include "CMap.h"
#include "CString.h"

namespace lumo {

using CEventParams = CMap<CString, CAttribute>;

bool paramBool(CEventParams& params, const char* name, bool def = false);
int paramInt(CEventParams& params, const char* name, int def = 0);
double paramDouble(CEventParams& params, const char* name, double def = 0.0);
// An absent parameter reads as the empty text.
CString paramString(CEventParams& params, const char* name);
// The parameter's text read as a whole integer (CString::stoi), whatever type the value was
// stored as; def when absent or no integer. Unlike paramInt, a fractional number is refused
// rather than rounded, which is what group and undo numbers sent as text need.
int paramIntFromText(const CEventParams& params, const char* name, int def);

} // namespace lumo
