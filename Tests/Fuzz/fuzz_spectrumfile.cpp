// Arbitrary bytes as a stored spectrum file read by a spectrum view. The first byte chooses the
// form: odd, the rest is the file itself (a damaged container); even, the rest is the block's
// content, written as a well-formed compressed block of the spectrum tag, so that the data set's
// checks are reached on every run. Without a parameter to store into, a file the view accepts
// ends in "no parameter"; whatever it accepts must be a spectrum a view can show, and a file it
// refuses must never reach the parameter path.
#include "ErrorCodes.h"
#include "CFileWriter.h"
#include "CSpectrum.h"
#include "CSpectrumData.h"
#include "FuzzSupport.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

const std::string& spectrumFilePath()
{
    static const std::string path = "/tmp/lumo-fuzz-spectrumfile-" + std::to_string(getpid()) + ".aspc";
    return path;
}

bool spectrumFileWrite(const uint8_t* data, size_t size, bool wrap)
{
    if (!wrap) {
        FILE* file = std::fopen(spectrumFilePath().c_str(), "wb");
        if (file == nullptr)
            return false;
        const bool ok = std::fwrite(data, 1, size, file) == size;
        return std::fclose(file) == 0 && ok;
    }
    lumo::CBuffer<unsigned char, 48> block;
    block.allocinit(static_cast<int>(size));
    for (size_t i = 0; i < size; ++i)
        block[static_cast<int>(i)] = data[i];
    lumo::CFileWriter writer;
    if (lumo::isError(writer.open(lumo::CString(spectrumFilePath().c_str()), false)))
        return false;
    const bool written = !lumo::isError(writer.writeCompressedData(block, lumo::CSpectrum::SpectrumFileTag));
    return !lumo::isError(writer.close()) && written;
}

// What a view can show: the same rules the reader promises, written out here.
bool spectrumFileShowable(const lumo::CSpectrumData& data)
{
    const int n = data.blockLength;
    return n >= 2 && n <= 65536 && (n & (n - 1)) == 0 && data.valueCount == n / 2 + 1 && data.sampleRate > 0.0 &&
           data.sampleRate <= 4294967295.0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 18))
        return 0;
    const bool wrap = (data[0] & 1) == 0;
    if (!spectrumFileWrite(data + 1, size - 1, wrap))
        return 0;
    static lumo::CSpectrum* view = static_cast<lumo::CSpectrum*>(lumo::CSpectrum::create());
    const long error = view->readFromFile(lumo::CString(spectrumFilePath().c_str()), nullptr, 0);
    // Without a parameter nothing can succeed.
    lumo::fuzz::check(error != 0);
    lumo::CString text;
    lumo::isError(error, text, true);
    const bool accepted = text.find("No parameter to store into") >= 0;
    if (wrap) {
        // The block reached the data set's reader: accepted exactly when it holds a showable spectrum.
        lumo::CBuffer<unsigned char, 48> block;
        block.allocinit(static_cast<int>(size - 1));
        for (size_t i = 1; i < size; ++i)
            block[static_cast<int>(i - 1)] = data[i];
        lumo::CSpectrumData set;
        // isError releases the refusal, which would otherwise leak.
        const bool loads = !lumo::isError(set.loadSet(block));
        lumo::fuzz::check(accepted == (loads && spectrumFileShowable(set)));
    }
    return 0;
}
