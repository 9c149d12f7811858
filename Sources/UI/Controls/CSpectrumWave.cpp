// The spectrum view's wave-file analysis: the mean (or maximum) magnitude spectrum of a whole
// file, over every channel and every windowed block, stored as a spectrum data set.
#include "CSpectrum.h"

#include "CDSPRealFFT.h"
#include "CProgressBar.h"
#include "CSpectrumData.h"
#include "CUIParam.h"
#include "CWaveFile.h"
#include "DSPSpecAccum.h"

#include <cmath>

// Reads a wave file in chunks and turns it into one serialised record held by a parameter.
// readFromWaveFile drives the work: analyseWave keeps the latest samples of every channel in a
// ring, and each time a hop is complete it folds the windowed block's spectrum into one bin array
// shared by the channels. The bins are averaged at the end unless the maximum was chosen.
// Cancelling is not an error, so it travels in a separate flag and leaves the parameter untouched.
LUMO_SOURCE_FILE("Sources/UI/Controls/CSpectrum")

namespace lumo {

namespace {

using CSamples = CBuffer<double, 48, CLumoMemAllocator>;

// Counts the bits of n - 1, which is log2 of n for a power of two: 1024 gives 1023, ten bits,
// order 10. Any other n would round up to the next power, so analyseWave rejects those lengths
// first.
int spectrumFFTOrder(int n)
{
    int order = 0;
    for (unsigned v = static_cast<unsigned>(n - 1); v != 0; v >>= 1)
        ++order;
    return order;
}

// Expects at least one channel, which analyseWave has checked by then. Channels past the second
// are named by number: four channels give "Multi" and "L,R,3,4".
void spectrumWaveNames(int channels, CString& group, CString& names)
{
    if (channels == 1) {
        group = "Mono";
        names = "L";
        return;
    }
    group = channels == 2 ? "Stereo" : "Multi";
    names = "L,R";
    for (int c = 3; c <= channels; ++c) {
        names += ",";
        names += CString::itos(c);
    }
}

} // namespace

void CSpectrum::makeAnalysisWindow(double* window, int n)
{
    // The raised cosine sums to n, so with this scale the window sums to sqrt(2) at every block
    // length. For n = 4 it is 0, 0.354, 0.707, 0.354.
    const double scale = std::sqrt(2.0) / n;
    for (int i = 0; i < n; ++i)
        window[i] = scale * (1.0 - std::cos(2.0 * M_PI * i / n));
}

long CSpectrum::analyseWave(CWaveFile& wave, CProgressBar* progress, int& mode, int blockLength, double overlap,
                            CRefCountVariable<bool>& cancel, CBuffer<double, 48>& bins, bool& cancelled)
{
    cancelled = false;
    const int n = blockLength;
    if (n < MinWaveBlockLength || n > MaxWaveBlockLength || (n & (n - 1)) != 0)
        return LUMO_ERROR(0, CString(),
                          "@lumostr_CSpectrum_readFromWaveFile_BlockLength Block length %1 is not a power of two from 2 to 65536.",
                          CString::itos(n));
    // Rounding a non-finite value has no defined result, so NaN and infinity become a hop of 0 and
    // are refused below. An overlap of 0.75 with 1024 samples gives 256; 0.9999 rounds to 0 and is
    // refused too.
    const long hopRounded = std::isfinite(overlap) ? std::lround((1.0 - overlap) * n) : 0;
    if (!(overlap >= 0.0 && overlap < 1.0) || hopRounded < 1)
        return LUMO_ERROR(0, CString(), "@lumostr_CSpectrum_readFromWaveFile_Overlap Overlap %1 leaves no hop between blocks.",
                          CString::ftos(overlap, 6));
    const int channels = wave.channelCount;
    if (channels < 1)
        return LUMO_ERROR(0, CString(), "@lumostr_CSpectrum_readFromWaveFile_NoChannel Wave file has no channel.");
    const int hop = static_cast<int>(hopRounded);
    // mode is a reference: the caller gets the resolved value back and stores it in the record.
    // Any value other than 1 after this step takes the mean.
    if (mode == 0)
        mode = 2;
    else if (mode == 3)
        mode = 1;
    const bool isMax = mode == 1;

    CDSPRealFFTKeeper fft;
    fft.reset(CDSPRealFFTKeeper::acquire(spectrumFFTOrder(n)));
    if (fft.isEmpty())
        return LUMO_ERROR(0, CString(), "@lumostr_CSpectrum_readFromWaveFile_NoFFT No FFT of length %1 can be had.",
                          CString::itos(n));

    const int binCount = n / 2 + 1;
    CStructArray<CSamples, 32> input(channels);
    CStructArray<CSamples, 32> history(channels);
    CArray<double*, 32> inputPtrs;
    for (int c = 0; c < channels; ++c) {
        input[c].allocinit(WaveChunkFrames);
        history[c].allocinit(n);
        // With silence as the past, the first block can be formed after one hop. At length 1024
        // and hop 256 it holds 768 zeros followed by the first 256 samples.
        std::fill(history[c].getPtr(), history[c].getPtr() + n, 0.0);
        inputPtrs.add(input[c].getPtr());
    }
    CSamples window;
    window.allocinit(n);
    makeAnalysisWindow(window.getPtr(), n);
    CSamples work;
    work.allocinit(n);
    bins.allocinit(binCount);
    std::fill(bins.getPtr(), bins.getPtr() + binCount, 0.0);

    // Held before the first report: the window may be gone by the time a report returns.
    const CProgressBar::CReleasedFlag released = progress != nullptr ? progress->getReleasedFlag() : nullptr;
    const long long frames = wave.frameCount;
    // Zero for a file with fewer frames than progress steps, in which case every chunk reports.
    const long long step = frames / WaveProgressSteps;
    long long read = 0;
    long long reported = 0;
    long long blocks = 0;
    long long added = 0;
    int needed = hop;
    int position = 0;
    bool atEnd = false;
    for (;;) {
        int got = 0;
        if (!atEnd) {
            if (long error = wave.readData(inputPtrs.getItems(), WaveChunkFrames, got))
                return LUMO_ERROR_PASS(error, CString());
        }
        // A reader that delivers nothing has no more data, whatever it reports.
        if (atEnd || got <= 0) {
            atEnd = true;
            for (int c = 0; c < channels; ++c)
                std::fill(input[c].getPtr(), input[c].getPtr() + WaveChunkFrames, 0.0);
            // The padding passes through the same loop as real samples, so the tail still waiting
            // for its hop gets a block. A file without samples is fed zeros until it has one
            // block.
            got = WaveChunkFrames;
        }
        read += got;
        bool finished = false;
        for (int used = 0; used < got && !finished;) {
            // Stops at the end of the chunk or of the hop, whichever comes first. As the hop is at
            // most n, a copy never laps the ring.
            const int k = std::min(got - used, needed);
            for (int c = 0; c < channels; ++c) {
                const double* from = input[c].getPtr() + used;
                double* to = history[c].getPtr();
                // Each channel starts from the same position, which moves on only after all of
                // them are copied.
                for (int i = 0, at = position; i < k; ++i) {
                    to[at] = from[i];
                    if (++at == n)
                        at = 0;
                }
            }
            position = static_cast<int>((position + static_cast<long long>(k)) % n);
            needed -= k;
            used += k;
            if (needed > 0)
                continue;
            for (int c = 0; c < channels; ++c) {
                const double* past = history[c].getPtr();
                double* w = work.getPtr();
                // After the copy, position is the oldest sample in the ring, so reading from there
                // puts the block in time order.
                for (int i = 0; i < n; ++i)
                    w[i] = past[(position + i) % n] * window.getPtr()[i];
                fft->forward(w, w);
                if (isMax) {
                    DSP_specmax(w, bins.getPtr(), binCount);
                } else {
                    DSP_specadd(w, bins.getPtr(), binCount);
                    // Counts one per channel and block, the divisor of the mean: ten blocks of a
                    // stereo file divide by 20.
                    ++added;
                }
            }
            ++blocks;
            needed = hop;
            finished = atEnd;
        }
        // The second test ends the run when a hop longer than a chunk is still incomplete after
        // one chunk of padding; without any block yet, padding goes on.
        if (finished || (atEnd && blocks > 0))
            break;
        if (read < reported + step)
            continue;
        // The lock is held through the report as well, so every way out from here has to release
        // it.
        cancel.lock();
        if (cancel.value() || (progress != nullptr && progress->getIsCancelled())) {
            cancel.unlock();
            cancelled = true;
            return 0;
        }
        reported = read;
        if (progress != nullptr) {
            // Padding counts as read too, so the fraction is capped at 1; this also avoids
            // dividing by a frame count of zero.
            const double fraction = read >= frames ? 1.0 : static_cast<double>(read) / static_cast<double>(frames);
            if (long error = progress->setCurrentProgress(fraction)) {
                cancel.unlock();
                return LUMO_ERROR_PASS(error, CString());
            }
            // The report runs the editor's events, which may have closed the window: it is not
            // touched again once gone.
            if ((released != nullptr && released->load()) || progress->getIsCancelled()) {
                cancel.unlock();
                cancelled = true;
                return 0;
            }
        }
        cancel.unlock();
    }
    if (!isMax && added > 0)
        for (int i = 0; i < binCount; ++i)
            bins.getPtr()[i] /= static_cast<double>(added);
    return 0;
}

long CSpectrum::readFromWaveFile(CWaveFile& wave, CProgressBar* progress, int mode, int blockLength, double overlap,
                                 double, CUIParam* param, int element, CRefCountVariable<bool> cancel,
                                 EWaveResult* result)
{
    if (param == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CSpectrum_readFromWaveFile_NoParam No parameter to store into.");
    CBuffer<double, 48> bins;
    bool cancelled = false;
    if (long error = analyseWave(wave, progress, mode, blockLength, overlap, cancel, bins, cancelled))
        return LUMO_ERROR_PASS(error, getFullName());
    // The bins hold only partial sums here, so nothing is stored. On errors the result is left
    // unset.
    if (cancelled) {
        if (result != nullptr)
            *result = EWaveResult::Cancelled;
        return 0;
    }
    CAudioVizDataSpectrum record;
    record.type = CAudioVizData::TypeSpectrum;
    record.sizeValues(bins.getCapacity());
    for (int i = 0; i < bins.getCapacity(); ++i)
        record.values[i] = bins.getPtr()[i];
    record.sampleRate = wave.sampleRate;
    record.blockSize = blockLength;
    record.mode = mode;
    record.timeSpan = wave.sampleRate > 0.0 ? static_cast<double>(wave.frameCount) / wave.sampleRate : 0.0;
    CString group;
    CString names;
    spectrumWaveNames(wave.channelCount, group, names);
    CSpectrumData data;
    data.set(record, group, names, true);
    CBuffer<unsigned char, 48> bytes;
    if (long error = data.storeSet(bytes))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = param->moveRawDataValue(element, 0, bytes))
        return LUMO_ERROR_PASS(error, getFullName());
    if (result != nullptr)
        *result = EWaveResult::Stored;
    return 0;
}

} // namespace lumo
