/*
 * Gives DSP modules empty hooks to override and binds a slot's flag and storage pointer through
 * the node, which must be set before bindSlot runs.
 */
#include "CAudioModule.h"

#include "CAudioProcessTerminalBase.h"

namespace lumo {

CAudioModule::~CAudioModule() = default;

long CAudioModule::init()
{
    return 0;
}

void CAudioModule::clear() {}

void CAudioModule::update() {}

void CAudioModule::regParam0() {}

void CAudioModule::bindSlot(int slot, bool& flag, const CAudioParamStorage*& storage)
{
    if (slot >= 0 && slot < slotChangeFlags.getCount())
        slotChangeFlags[slot] = &flag;
    node->regModuleParam(slot, storage);
}

} // namespace lumo
