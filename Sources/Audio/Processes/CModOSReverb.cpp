/*
 * Turns up to two input channels into a decaying tail by running cross-fed copies of them through
 * parallel delay lines. update does the planning: configure picks the inputs and announces the
 * outputs, then line count, taps, gains and damping follow from the slots. process works in a
 * fixed order: cross-feed into two blocks, run the lines in groups of stages, reset lines that
 * went non-finite, publish. Both index lines and lineGains as 2s + k for stage s of channel k, so
 * they must keep to the same layout.
 */
#include "CModOSReverb.h"

#include "CAudioProcessPortData.h"
#include "ModuleSlots.h"
#include "NumericHelpers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace lumo {

namespace {

// The other channel of channel 0 and of channel 1.
constexpr int FlipFlop[2] = { 1, 0 };
// Stages whose lines run side by side.
constexpr int GroupStages = 4;

// x = own + gain x other, two samples to a vector.
void crossFeed(const double* own, const double* other, double gain, double* x, int count)
{
    typedef double Pair __attribute__((vector_size(16)));
    const Pair g = { gain, gain };
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        Pair a, b;
        // Copying through memcpy makes no demand on alignment, and the loop below takes an odd
        // last sample: a count of 5 gives two pairs and one single.
        std::memcpy(&a, own + i, sizeof(Pair));
        std::memcpy(&b, other + i, sizeof(Pair));
        const Pair y = a + g * b;
        std::memcpy(x + i, &y, sizeof(Pair));
    }
    for (; i < count; ++i)
        x[i] = own[i] + gain * other[i];
}

} // namespace

CModOSReverb::~CModOSReverb() = default;

void CModOSReverb::regParam0()
{
    for (int i = 0; i < SlotCount; ++i)
        allocateParam(i, slots[i], &slotChanged[i]);
}

double CModOSReverb::slotValue(int slot) const
{
    return readParamSlot(slots[slot], group, element, Fallbacks[slot]);
}

void CModOSReverb::clear()
{
    CAudioProcessBase::clear();
    for (int i = 0; i < lines.getCount(); ++i) {
        // The filter states are reset as well, or a remnant of the old sound would leak into the
        // emptied line.
        lines[i].clear();
        lines[i].clearDamping();
    }
}

void CModOSReverb::configure()
{
    // Dropping the lines here makes update build them anew at the current rate.
    lines.clear();
    const int count = mainInput->channelCount;
    hasInput = count > 0;
    // Channel c looks for the input numbered c. Failing that, channel 0 takes the first entry and
    // channel 1 the second if there is one: inputs numbered 4 and 5 give inIdx 0 and 1, a lone
    // input gives 0 and 0.
    for (int c = 0; c < 2; ++c) {
        int found = -1;
        for (int j = 0; j < count && found < 0; ++j)
            if (mainInput->channels[j].id == c)
                found = j;
        inIdx[c] = found >= 0 ? found : (c == 1 && count >= 2 ? 1 : 0);
    }
    inputSlots = mainInput->channelPtrs;
    outputRate = sampleRate;
    // Each output takes the number and group of the input channel it is fed from, so that a
    // channel group's reverb sounds in that group's channels only; both fed from one input
    // channel, they give one output channel (the other would share its number).
    for (int c = 0; c < 2; ++c) {
        outputs[c] = CAudioBlock();
        outputs[c].id = count > 0 ? mainInput->channels[inIdx[c]].id : c;
        outputs[c].tag = count > 0 ? mainInput->channels[inIdx[c]].tag : 0;
        outputs[c].latency = latency;
        outputBlocks[c] = outputs[c];
    }
    outputBlockCount = count > 0 && inIdx[0] == inIdx[1] ? 1 : 2;
    for (int k = 0; hasOwnOutput && k < downlinks.getCount(); ++k)
        outPortData[k]->initConfig(outputRate, outputBlocks, outputBlockCount);
    configured = true;
}

void CModOSReverb::update()
{
    const bool configChange = inputConfigChanged || !configured;
    if (configChange)
        configure();
    const double rate = sampleRate;

    // Clamped before use, since n divides the exponents below and sets the number of lines.
    const int n = std::clamp(roundToIntSaturated(slotValue(OpCountSlot)), 1, MaxOpCount);
    // A ring block of at least one sample even at absurd rates.
    const int blockLen = std::max(roundToIntSaturated(2000.0 * rate / 44100.0), 1);
    const int xfade = roundToIntSaturated(0.01 * rate);
    opCount = n;
    if (lines.getCount() > 2 * n)
        lines.setItemCount(2 * n);
    while (lines.getCount() < 2 * n)
        lines.add().init(blockManager, blockLen, xfade, false, 0);

    // With the fallbacks and n = 3, volStep is 0.5^(1/6) = 0.891, so the six lines weigh 1, 0.891,
    // 0.794, 0.707, 0.630 and 0.561 before normalising.
    const double volStep = std::pow(slotValue(VolRampSlot), 1.0 / (2 * n));
    const double delayRamp = slotValue(DelayRampSlot);
    const double r = std::pow(delayRamp, 1.0 / n);
    const bool logUp = roundToIntSaturated(slotValue(RampTypeSlot)) == 0;
    const double preDelay = slotValue(PreDelaySlot);
    // Log Down walks the same delays backwards. With 0.01 s, a ramp of 2 and n = 3, r is 1.26:
    // upward the stages get 10, 12.6 and 15.9 ms, downward 15.9, 12.6 and 10 ms.
    const double step = logUp ? r : 1.0 / r;
    const double p0 = logUp ? preDelay : preDelay * delayRamp / r;
    const double q = std::pow(slotValue(LenRampSlot), 1.0 / n);
    const double s0 = slotValue(SpaceSlot);
    const double t60 = 1.5 * slotValue(TimeSlot);
    const double width = slotValue(WidthSlot);
    const double w[2] = { 1.0, 1.0 + 0.02 * width * width };
    crossGain = slotValue(CrossGainSlot);

    lineGains.updateCapacity(2 * n);
    double* gains = lineGains.getPtr();
    double sum = 0.0;
    for (int s = 0; s < n; ++s) {
        const double ps = p0 * std::pow(step, s);
        const double ss = s0 * std::pow(q, s);
        // A loop of 0.01 s with t60 = 1.5 s makes 150 rounds, so each round keeps 0.001^(1/150) =
        // 0.955.
        const double fb = std::pow(0.001, ss / t60);
        // The floor keeps at least 32 samples in the loop however small space or the rate gets.
        const int loop = std::max(32, roundToIntSaturated(rate * ss));
        for (int k = 0; k < 2; ++k) {
            const int m = 2 * s + k;
            CModOSReverbDelay& line = lines[m];
            gains[m] = std::pow(volStep, m);
            sum += 0.5 * gains[m];
            // The longer pre-delay alternates between the channels: at width 1, channel 1 gets 2
            // percent more in stage 0 and channel 0 in stage 1, so neither side lags throughout.
            line.outputTap().setDelayAndFeedback(roundToIntSaturated(ps * rate * w[(s + k) % 2]), 0.5);
            if (!line.isFeedbackMode())
                line.enableFeedback(loop);
            line.feedbackTap().setDelayAndFeedback(loop, fb);
        }
    }
    // sum holds half the raw gains, so the scaled gains total 4 x (n/48 + 0.5) x makeup-gain: 2.25
    // at n = 3 with a makeup of 1.
    const double norm = 2.0 * (n / 48.0 + 0.5) * slotValue(MakeupGainSlot) / sum;
    for (int m = 0; m < 2 * n; ++m)
        gains[m] *= norm;

    // New lines arise only from a configuration change or a larger op-count, and both lead here,
    // so no line is left without coefficients.
    if (configChange || slotChanged[OpCountSlot] != 0 || slotChanged[DampLoSlot] != 0 || slotChanged[DampHiSlot] != 0) {
        const double lo = slotValue(DampLoSlot);
        const double hi = slotValue(DampHiSlot);
        for (int m = 0; m < lines.getCount(); ++m)
            lines[m].setDamping(lo, hi, rate);
    }
}

void CModOSReverb::publishSilence()
{
    for (int c = 0; c < outputBlockCount; ++c) {
        dspblk block = blockManager->allocSamples(blockLength);
        std::fill_n(block.data(), blockLength, 0.0);
        publishOutputBlock(outputs[c].id, block);
    }
}

void CModOSReverb::process()
{
    acquireInputData();
    if (!configured) {
        closeInputData();
        return;
    }
    const int len = blockLength;
    if (len <= 0) {
        for (int c = 0; c < outputBlockCount; ++c)
            publishOutputBlock(outputs[c].id, dspblk());
        closeInputData();
        return;
    }
    if (!hasInput) {
        publishSilence();
        closeInputData();
        return;
    }

    // A source without a block this sub-block is silence.
    const double* in[2];
    for (int c = 0; c < 2; ++c)
        in[c] = inputSlots[inIdx[c]] != nullptr ? inputSlots[inIdx[c]]->data : nullptr;
    dspblk fed[2];
    // With both inputs missing the lines are still run, fed with zeros, so that the tail rings
    // out.
    for (int c = 0; c < 2; ++c) {
        fed[c] = blockManager->allocSamples(len);
        double* x = fed[c].data();
        const double* own = in[c];
        const double* other = in[FlipFlop[c]];
        if (own != nullptr && other != nullptr)
            crossFeed(own, other, crossGain, x, len);
        else
            for (int i = 0; i < len; ++i)
                x[i] = (own != nullptr ? own[i] : 0.0) + crossGain * (other != nullptr ? other[i] : 0.0);
    }

    // Up to GroupStages stages at a time: steady lines run side by side, others one by one
    // through the scratch block. Either way each channel sums its lines in stage order.
    dspblk scratch = blockManager->allocSamples(len);
    double* y = scratch.data();
    const double* gains = lineGains.getPtr();
    dspblk out[2] = { blockManager->allocSamples(len), blockManager->allocSamples(len) };
    const double* src[2] = { fed[0].data(), fed[1].data() };
    double* sum[2] = { out[0].data(), out[1].data() };
    for (int s = 0; s < opCount;) {
        // An op-count of 7 runs as four stages, then three.
        const int stages = std::min(GroupStages, opCount - s);
        const int first = 2 * s;
        CModOSReverbDelay* group[2 * GroupStages];
        // One line in a fade or crossfade sends its whole group down the single-line path.
        bool steady = true;
        for (int j = 0; j < 2 * stages; ++j) {
            group[j] = &lines[first + j];
            steady = steady && group[j]->isSteady();
        }
        // The first group writes the sums and later ones add to them, so the output blocks need no
        // clearing first.
        const bool assign = s == 0;
        if (steady && stages == 4)
            CModOSReverbDelay::processGroup<8>(group, src, gains + first, sum, assign, len);
        else if (steady && stages == 3)
            CModOSReverbDelay::processGroup<6>(group, src, gains + first, sum, assign, len);
        else if (steady && stages == 2)
            CModOSReverbDelay::processGroup<4>(group, src, gains + first, sum, assign, len);
        else if (steady)
            CModOSReverbDelay::processGroup<2>(group, src, gains + first, sum, assign, len);
        else
            for (int j = 0; j < 2 * stages; ++j) {
                group[j]->process(src[j % 2], y, len);
                const double g = gains[first + j];
                double* o = sum[j % 2];
                if (assign && j < 2)
                    for (int i = 0; i < len; ++i)
                        o[i] = g * y[i];
                else
                    for (int i = 0; i < len; ++i)
                        o[i] += g * y[i];
            }
        s += stages;
    }
    // A non-finite sample would circle the loops for ever: such a line goes back to silence,
    // once a block. Every stored sample passes the damping, so its states tell.
    for (int g = 0; g < 2 * opCount; ++g)
        if (!std::isfinite(lines[g].lpState + lines[g].hpState)) [[unlikely]] {
            lines[g].clear();
            lines[g].clearDamping();
        }
    scratch.release();
    fed[0].release();
    fed[1].release();
    // Both channels have been computed in any case; with a single output the second block is given
    // back instead of published.
    publishOutputBlock(outputs[0].id, out[0]);
    if (outputBlockCount > 1)
        publishOutputBlock(outputs[1].id, out[1]);
    else
        out[1].release();
    closeInputData();
}

} // namespace lumo
