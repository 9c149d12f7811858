/*
 * Looks up event parameters by name and converts them. The readers that take a non-const map share
 * find() and leave conversion to the attribute; paramIntFromText goes through the value's text
 * instead.
 */
#include "EventParams.h"

namespace lumo {

namespace {

// Points into the map's own node, so the result must not be kept once the map changes; null when
// the name is absent.
CAttribute* find(CEventParams& params, const char* name)
{
    auto* node = params.findNode(CString(name));
    return node != nullptr ? &node->value : nullptr;
}

} // namespace

bool paramBool(CEventParams& params, const char* name, bool def)
{
    CAttribute* value = find(params, name);
    return value != nullptr ? value->getBool(def) : def;
}

int paramInt(CEventParams& params, const char* name, int def)
{
    CAttribute* value = find(params, name);
    return value != nullptr ? value->getInt(def) : def;
}

double paramDouble(CEventParams& params, const char* name, double def)
{
    CAttribute* value = find(params, name);
    return value != nullptr ? value->getDouble(def) : def;
}

CString paramString(CEventParams& params, const char* name)
{
    CAttribute* value = find(params, name);
    return value != nullptr ? value->getString() : CString();
}

int paramIntFromText(const CEventParams& params, const char* name, int def)
{
    const auto* node = params.findNode(CString(name));
    if (node == nullptr)
        return def;
    CString text;
    node->value.getStringConst(text, CString());
    bool ok = false;
    // ok separates a real 0 from text that is no integer, which the value alone could not.
    const int value = text.stoi(&ok);
    return ok ? value : def;
}

} // namespace lumo
