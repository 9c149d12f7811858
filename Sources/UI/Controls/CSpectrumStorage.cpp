// The spectrum view's storage: its summed spectrum or first channel into a parameter element or
// a file as a stored spectrum data set, and back.
#include "CSpectrum.h"

#include "CFileReader.h"
#include "CFileReplacer.h"
#include "COutputStream.h"
#include "CSpectrumData.h"
#include "CUIParam.h"

LUMO_SOURCE_FILE("Sources/UI/Controls/CSpectrum")

namespace lumo {

long CSpectrum::storeToUIParam(CUIParam* param, int element)
{
    CSpectrumBuilder* builder = getBuilder();
    if (builder == nullptr || param == nullptr)
        return 0;
    // A curve drawn without smoothing leaves levels in the builder's sum, and the smoothing may
    // have changed since the last drawing: summed afresh from the channels, it holds magnitudes.
    builder->updateSpectrumSum();
    const CAudioVizDataSpectrum* sum = builder->sumSpectrum.get();
    if (sum == nullptr || sum->blockSize == 0 || sum->getValueCount() == 0)
        return 0;
    CSpectrumData data;
    data.set(*sum, groupName, channelNamesText, true);
    CBuffer<unsigned char, 48> bytes;
    if (long error = data.storeSet(bytes))
        return LUMO_ERROR_PASS(error, getFullName());
    if (long error = param->moveRawDataValue(element, 0, bytes))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CSpectrum::readFromUIParam(CUIParam* param, int element)
{
    setChannelCount(1);
    CSpectrumBuilder* builder = getBuilder();
    const CBuffer<unsigned char, 48>* raw = param != nullptr ? param->getRawDataValue(element, 0) : nullptr;
    CSpectrumData data;
    bool usable = raw != nullptr && raw->getCapacity() > 0;
    if (usable) {
        // Stored data that does not read back is shown as no curve: the other slots still load.
        long error = data.loadSet(*raw);
        if (error == 0 && !isUsableSpectrumData(data))
            error = LUMO_ERROR(0, getFullName(), "@lumostr_CSpectrum_readFromUIParam_BadData Stored spectrum is not usable.");
        if (error != 0) {
            echoErrorChain(LUMO_ERROR_PASS(error, getFullName()));
            usable = false;
        }
    }
    if (!usable) {
        builder->channelEnabled[0] = 0;
        markRebuild();
        return 0;
    }
    data.get(*builder->channelSpectra[0].get(), groupName, channelNamesText);
    builder->channelEnabled[0] = 1;
    channelTimes[0] = getTime();
    markRebuild();
    return 0;
}

long CSpectrum::storeToFile(const CString& path)
{
    if (getChannelCount() < 1)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CSpectrum_storeToFile_NoChannel Spectrum has no channel to store.");
    CSpectrumData data;
    data.set(*getBuilder()->channelSpectra[0].get(), groupName, channelNamesText, true);
    CBuffer<unsigned char, 48> bytes;
    if (long error = data.storeSet(bytes))
        return LUMO_ERROR_PASS(error, getFullName());
    const long error = fileReplacer.replace(
        path, [&bytes](COutputStream& stream) { return stream.writeCompressedData(bytes, SpectrumFileTag); });
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CSpectrum::readFromFile(const CString& path, CUIParam* param, int element)
{
    CFileReader file;
    if (long error = file.open(path, false))
        return LUMO_ERROR_PASS(error, getFullName());
    CBuffer<unsigned char, 48> bytes;
    long error = file.readCompressedData(bytes, SpectrumFileTag);
    if (long closeError = file.close())
        echoErrorChain(LUMO_ERROR_PASS(closeError, getFullName()));
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    // Checked here, so that nothing unreadable reaches a saved parameter.
    CSpectrumData data;
    if ((error = data.loadSet(bytes)) != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    if (!isUsableSpectrumData(data))
        return LUMO_ERROR(0, getFullName(), "@lumostr_CSpectrum_readFromFile_BadData File '%1' holds no usable spectrum.",
                          path);
    if (param == nullptr)
        return LUMO_ERROR(0, getFullName(), "@lumostr_CSpectrum_readFromFile_NoParam No parameter to store into.");
    if ((error = param->moveRawDataValue(element, 0, bytes)) != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

bool CSpectrum::isUsableSpectrumData(const CSpectrumData& data)
{
    const int n = data.blockLength;
    const bool powerOfTwo = n >= MinWaveBlockLength && n <= MaxWaveBlockLength && (n & (n - 1)) == 0;
    return powerOfTwo && data.valueCount == n / 2 + 1 && data.sampleRate > 0.0 &&
           data.sampleRate <= MaxSpectrumSampleRate;
}

} // namespace lumo
