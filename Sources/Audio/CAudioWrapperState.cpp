// The instance's state blob and the editor's size.
#include "CAudioWrapper.h"

#include "CAppData.h"
#include "CAppDataLocal.h"
#include "CAttribute.h"
#include "CAudioInterfaceBase.h"
#include "CAudioParam.h"
#include "CAudioParamChangeData.h"
#include "CAudioParamRegistry.h"
#include "CAudioParamSync.h"
#include "CLocalSettings.h"
#include "CMemoryReader.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cmath>

LUMO_SOURCE_FILE("Sources/Audio/CAudioWrapperState")

namespace lumo {

namespace {

constexpr int PresetTag = makeTag("aprs");
constexpr int BankTag = makeTag("abnk");
constexpr int HeaderBytes = 16;
constexpr int WriterBlockBytes = 16384;
constexpr double MissingWidth = 400.0;
constexpr double MissingHeight = 300.0;

// Half away from zero, saturating.
int roundHalfAway(double value)
{
    int out = 0;
    CAttribute::roundToInt(value, out);
    return out;
}

// Elements 0 and 1 of group 0 of the size parameter, missing ones as 400 and 300.
void storedSize(const CAudioParamSync& sync, double& width, double& height)
{
    const CAudioParamStorage& storage = sync.getStorage();
    width = storage.isDefined() && storage.isElementExists(0, 0) ? storage.getGroupValues(0)[0] : MissingWidth;
    height = storage.isDefined() && storage.isElementExists(0, 1) ? storage.getGroupValues(0)[1] : MissingHeight;
}

} // namespace

long CAudioWrapper::storePresetData(CBuffer<unsigned char, 48>& out, bool preset, int header)
{
    CWriteSeqBuffer writer(WriterBlockBytes);
    const long error = preset ? masterRegistry->acquirePreset(false, -1, -1, writer)
                              : masterRegistry->acquireBank(false, writer);
    if (error != 0)
        return LUMO_ERROR_PASS(error, CString::EmptyString);
    writer.moveToBuffer(out);
    if (header != 0)
        for (int i = 0; i < HeaderBytes / 4; ++i)
            writer.writeInt32(0);
    if (long failed = writer.writeCompressedData(out, preset ? PresetTag : BankTag))
        return LUMO_ERROR_PASS(failed, CString::EmptyString);
    writer.moveToBuffer(out);
    return 0;
}

long CAudioWrapper::loadPresetData(const void* data, int size, bool preset, bool header)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    if (header) {
        if (size <= HeaderBytes)
            return 0;
        bytes += HeaderBytes;
        size -= HeaderBytes;
    }
    if (bytes == nullptr || size <= 0)
        return LUMO_ERROR(0, CString::EmptyString, "@lumostr_CAudioWrapper_loadPresetData_Empty No state data given.");
    CMemoryReader reader(bytes, size);
    if (preset)
        return loadPresetData(reader);
    CBuffer<unsigned char, 48> block;
    if (long error = reader.readCompressedData(block, BankTag, CAudioPresetBank::MaxFormBytes))
        return LUMO_ERROR_PASS(error, CString::EmptyString);
    CMemoryReader content(block);
    if (long error = masterRegistry->activateBank(content, true))
        return LUMO_ERROR_PASS(error, CString::EmptyString);
    return 0;
}

long CAudioWrapper::storePresetData(COutputStream& stream)
{
    CBuffer<unsigned char, 48> blob;
    if (long error = storePresetData(blob, true, 0))
        return LUMO_ERROR_PASS(error, CString::EmptyString);
    if (long error = stream.write(blob.getPtr(), blob.getCapacity()))
        return LUMO_ERROR_PASS(error, CString::EmptyString);
    return 0;
}

long CAudioWrapper::loadPresetData(CInputStream& stream)
{
    // Inflated as it is read: a chunk of items nothing takes never lies in memory whole.
    if (long error = masterRegistry->activatePresetBlock(stream, PresetTag, true, -1))
        return LUMO_ERROR_PASS(error, CString::EmptyString);
    return 0;
}

void CAudioWrapper::updateVisualScale(double roomWidth, double roomHeight)
{
    // Other software may write the setting: a scale that is no number or not above 0 is 1, the
    // others are kept within what an editor can show.
    visualScale = CLocalSettings::usableScale(CLocalSettings::getScaleTextFrom(AppDataLocal));
    if (mainWindowSizeParam == nullptr)
        return;
    CAudioParamSync sync(mainWindowSizeParam, nullptr);
    double width = 0.0, height = 0.0;
    storedSize(sync, width, height);
    // A window larger than the screen cannot be kept on it: the scale shrinks, in the steps the
    // settings offer, until the editor fits. Between them labels would lose letters, and below the
    // smallest they would be unreadable: on a screen smaller than that the editor stays at it.
    if (roomWidth > 0.0 && roomHeight > 0.0 && width > 0.0 && height > 0.0) {
        const auto fits = [&](double scale) {
            return roundHalfAway(width * scale) <= roomWidth && roundHalfAway(height * scale) <= roomHeight;
        };
        if (!fits(visualScale)) {
            double lowered = OfferedVisualScales[0];
            for (const double offered : OfferedVisualScales)
                if (offered < visualScale && fits(offered))
                    lowered = offered;
            visualScale = std::min(visualScale, lowered);
        }
    }
    editorWidth = roundHalfAway(width * visualScale);
    editorHeight = roundHalfAway(height * visualScale);
}

int CAudioWrapper::updateWindowSize()
{
    if (!useWindowResizing || mainWindowSizeParam == nullptr)
        return false;
    int width = 0, height = 0;
    {
        CAudioParamSync sync(mainWindowSizeParam, nullptr);
        if (!sync.getStorage().isDefined())
            return false;
        double w = 0.0, h = 0.0;
        storedSize(sync, w, h);
        width = roundHalfAway(w * visualScale);
        height = roundHalfAway(h * visualScale);
    }
    // The host hears of the size only after the parameter's lock is released.
    if (width != editorWidth || height != editorHeight) {
        editorWidth = width;
        editorHeight = height;
        if (initialized)
            return setHostWindowSize(width, height);
    }
    return true;
}

bool CAudioWrapper::getMinWindowSize(int& width, int& height) const
{
    const int w = project->getIntAttribute("min-window-width");
    const int h = project->getIntAttribute("min-window-height");
    if (w < 1 || h < 1)
        return false;
    width = roundHalfAway(w * visualScale);
    height = roundHalfAway(h * visualScale);
    return true;
}

void CAudioWrapper::setWindowSizeParam(int width, int height)
{
    if (!useWindowResizing || mainWindowSizeParam == nullptr)
        return;
    CAudioParamSync sync(mainWindowSizeParam, nullptr);
    if (!sync.getStorage().isDefined() || sync.getStorage().getInfo().dataType != CAudioParamStorageInfo::DataTypeReal)
        return;
    const double values[2] = { static_cast<double>(roundHalfAway(width / visualScale)),
                               static_cast<double>(roundHalfAway(height / visualScale)) };
    CAudioParamChangeData record;
    record.group = 0;
    record.elementCount = 2;
    record.isReplacing = true;
    record.sender = this;
    record.storageInfo = sync.getStorage().getInfo();
    record.values = values;
    mainWindowSizeParam->setElements(record, &sync, CAudioParamDist(nullptr, nullptr, false));
}

CParamInterfaceBaseConnector* CAudioWrapper::getBaseConnector() const
{
    return audioInterface != nullptr ? audioInterface->getBaseConnector() : nullptr;
}

} // namespace lumo
