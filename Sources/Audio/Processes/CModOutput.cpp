/*
 * Passes the node's latency on to the audio environment after an input change.
 */
#include "CModOutput.h"

#include "CAudioEnv.h"
#include "CAudioProcessEnv.h"

namespace lumo {

void CModOutput::update()
{
    if (inputConfigChanged && env != nullptr && env->audioEnv != nullptr)
        env->audioEnv->latency = latency;
}

} // namespace lumo
