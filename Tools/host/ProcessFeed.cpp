/*
 * Turns the milliseconds that pass into whole blocks for a ProcessRun, counting from the running
 * total so that rounding does not accumulate.
 */
#include "ProcessFeed.h"

#include "ProcessRun.h"

#include <cmath>

namespace dravelhost {

long long ProcessFeed::framesDue(std::int64_t ms, double rate)
{
    if (ms <= 0 || !(rate > 0.0))
        return 0;
    return std::llround(static_cast<double>(ms) * rate / 1000.0);
}

void ProcessFeed::advance(std::int64_t ms)
{
    if (hasFailed || ms <= 0 || !run.inProgress())
        return;
    elapsed += ms;
    const long long block = run.blockSize();
    const long long owed = framesDue(elapsed, run.sampleRate()) - run.frames();
    if (block <= 0 || owed < block || run.ended())
        return;
    // With 1323 frames owed and blocks of 512, 1024 run and 299 stay owed.
    if (!run.step(owed / block * block))
        hasFailed = true;
}

} // namespace dravelhost
