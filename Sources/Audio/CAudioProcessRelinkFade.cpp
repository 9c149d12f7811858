/*
 * Ramps a container's outputs down and up again around a rewiring. A request starts the fall,
 * apply scales each sub-block and moves the position on, and once the fall is complete takeRelink
 * grants the rewiring once and starts the rise. Position and length, both in samples, are shared
 * by these steps, so a fade only advances while apply is called.
 */
#include "CAudioProcessRelinkFade.h"

#include "CAudioProcessPortData.h"
#include "NumericHelpers.h"

#include <cmath>
#include <numbers>

namespace lumo {

void CAudioProcessRelinkFade::requestRelink(double sampleRate)
{
    relinkWanted = true;
    // A fall under way serves this request too; restarting it would jump the gain back up.
    if (phase == Phase::Falling)
        return;
    // At 48000 Hz a fade is 480 samples, so a rise caught at position 120 becomes a fall at
    // position 360, where both gains are about 0.15.
    const int n = roundToIntSaturated(FadeSeconds * sampleRate);
    const int newLength = n < 1 ? 1 : n;
    // The rise and the fall are mirror images: turning back at position j of one is position
    // length - j of the other.
    position = phase == Phase::Rising && position < length ? newLength - position * newLength / length : 0;
    length = newLength;
    phase = Phase::Falling;
}

bool CAudioProcessRelinkFade::takeRelink()
{
    // With a length of 480 and sub-blocks of 256, the second apply moves the position to 512 and
    // the relink is granted.
    if (!relinkWanted || phase != Phase::Falling || position < length)
        return false;
    relinkWanted = false;
    phase = Phase::Rising;
    position = 0;
    return true;
}

double CAudioProcessRelinkFade::gainAt(int j) const
{
    // Past its end a fade holds its final gain, as when it ends inside a sub-block.
    if (j >= length)
        return phase == Phase::Falling ? 0.0 : 1.0;
    const double e = 0.5 * std::cos(std::numbers::pi * j / length);
    return phase == Phase::Falling ? 0.5 + e : 0.5 - e;
}

void CAudioProcessRelinkFade::apply(CAudioProcessBase& container, int blockLength)
{
    if (phase == Phase::None || blockLength <= 0)
        return;
    CDSPBlockManager* pool = container.blockManager;
    // Each published block is replaced once, however many entries carry it.
    double* from[CAudioProcessPortData::MaxChannels];
    double* to[CAudioProcessPortData::MaxChannels];
    int replaced = 0;
    for (int c = 0; c < container.childOutputs.getCount(); ++c) {
        CAudioProcessBase* child = container.childOutputs[c];
        if (!child->hasOwnOutput)
            continue;
        for (int k = 0; k < child->downlinks.getCount(); ++k) {
            CAudioProcessPortData* port = child->outPortData[k];
            if (port == nullptr)
                continue;
            for (int j = 0; j < port->channelCount; ++j) {
                CAudioBlock& entry = port->channels[j];
                if (entry.data == nullptr)
                    continue;
                int r = 0;
                while (r < replaced && from[r] != entry.data)
                    ++r;
                if (r == replaced) {
                    if (replaced == CAudioProcessPortData::MaxChannels)
                        continue;
                    dspblk faded = pool->allocSamples(blockLength);
                    const int n = port->blockLength < blockLength ? port->blockLength : blockLength;
                    for (int i = 0; i < n; ++i)
                        faded.data()[i] = gainAt(position + i) * entry.data[i];
                    from[r] = entry.data;
                    to[r] = faded.data();
                    ++replaced;
                } else {
                    // The first entry took the reference that came with the allocation, so each
                    // further entry needs its own.
                    dspblk(to[r]).addRef();
                }
                dspblk(entry.data).release();
                entry.data = to[r];
            }
        }
    }
    // Moved once, after all children, so that their blocks share the same stretch of the curve.
    position += blockLength;
    if (phase == Phase::Rising && position >= length)
        phase = Phase::None;
}

} // namespace lumo
