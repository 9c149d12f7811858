/*
 * Reads, writes and builds the pages of an image atlas. A stream read fills pages directly and
 * marks the array as loaded; layers registered by pointer instead wait until createTextures, which
 * packs them in one go. There the records are sorted into groups of equal scale and bytes per
 * pixel, CAreaFitter finds positions for each group, pages are allocated to the extents it
 * reports, and putImageLayer copies the pixels with their margins. Each record then learns its
 * page and position. pendingCount and pagesLoaded decide whether a call packs, does nothing or
 * fails.
 */
#include "CImageTexture.h"

#include "CAreaFitter.h"
#include "CConsole.h"
#include "CImageLayerData.h"
#include "CInputStream.h"
#include "CMap.h"
#include "COutputStream.h"
#include "DataSetStreams.h"
#include "ErrorCodes.h"

#include <algorithm>
#include <cstring>

LUMO_SOURCE_FILE("Sources/Other/CImageTexture")

namespace lumo {

namespace {

// The blocks of page pixels carry this tag.
constexpr int PixelTag = 0;

// Turns the padding flags into 0 or 1 lines per side. A padding line is already part of the
// record's width or height, so the margins shrink by it. A record 10 wide with only PadLeft takes
// 10 + 2 + 3 - 1 = 14 columns.
struct Padding {
    int left, right, top, bottom;
    explicit Padding(int flags)
        : left((flags & CImageLayerData::PadLeft) != 0 ? 1 : 0),
          right((flags & CImageLayerData::PadRight) != 0 ? 1 : 0),
          top((flags & CImageLayerData::PadTop) != 0 ? 1 : 0),
          bottom((flags & CImageLayerData::PadBottom) != 0 ? 1 : 0)
    {
    }
};

// The area a record takes on a page: its pixels and the margins, less its own padding lines.
int paddedWidth(const CImageLayerData& record)
{
    const Padding pad(record.flags);
    return record.width + CImageTexture::MarginBefore + CImageTexture::MarginAfter - pad.left - pad.right;
}

int paddedHeight(const CImageLayerData& record)
{
    const Padding pad(record.flags);
    return record.height + CImageTexture::MarginBefore + CImageTexture::MarginAfter - pad.top - pad.bottom;
}

// Two records belong to one group when neither comes before the other; packRegistered uses this
// both to sort and to find where a group ends.
bool inGroupOrder(const CImageLayerData* a, const CImageLayerData* b)
{
    if (a->scale != b->scale)
        return a->scale < b->scale;
    return a->bytesPerPixel < b->bytesPerPixel;
}

} // namespace

long CImageTexture::readFromStream(CInputStream* stream)
{
    long error = stream->readDouble(scale);
    if (error == 0)
        error = stream->readInt16(width);
    if (error == 0)
        error = stream->readInt16(height);
    if (error == 0)
        error = stream->readInt16(channels);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    // The checks on channels and sides come before the pixel block is read, so that block is not
    // touched for a page with an impossible header.
    if (channels != 1 && channels != 2 && channels != 4)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CImageTexture_readFromStream_BadChannels Page has %1 channels (1, 2 or 4 expected).",
            CString::itos(channels));
    if (width < 0 || height < 0 || width > MaxSide || height > MaxSide)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CImageTexture_readFromStream_BadSize Page size %1 x %2 lies outside 0 to %3.", CString::itos(width),
            CString::itos(height), CString::itos(MaxSide));
    if ((error = stream->readCompressedDataLZF(pixels, PixelTag)) != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    // A page of 4 x 2 with 2 channels must hold exactly 16 bytes. On a mismatch the pixels are
    // freed, but width, height and channels keep the values read.
    const long long expected = 1LL * width * height * channels;
    if (pixels.getCapacity() != expected) {
        const int held = pixels.getCapacity();
        pixels.freeData();
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CImageTexture_readFromStream_BadLength Page of %1 x %2 with %3 channels holds %4 bytes.",
            CString::itos(width), CString::itos(height), CString::itos(channels), CString::itos(held));
    }
    return 0;
}

// Writes the fields in the order readFromStream reads them; a change to one needs the same change
// in the other. The first error stops the remaining writes.
long CImageTexture::writeToStream(COutputStream* stream) const
{
    long error = stream->writeDouble(scale);
    if (error == 0)
        error = datasetstreams::writeInt16(*stream, width, "Page width");
    if (error == 0)
        error = datasetstreams::writeInt16(*stream, height, "Page height");
    if (error == 0)
        error = datasetstreams::writeInt16(*stream, channels, "Page channels");
    if (error == 0)
        error = stream->writeCompressedDataLZF(pixels, PixelTag);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

bool CImageTexture::putImageLayer(const CImageLayerData* record, int x, int y, int left, int right, int top, int bottom)
{
    const int w = record->width;
    const int h = record->height;
    const int c = channels;
    // Everything is checked before the first byte is copied, which is what lets a false result
    // mean an untouched page. The sums are 64-bit so that large arguments cannot wrap past the
    // comparison; an area ending exactly at the page edge passes.
    if (record->bytesPerPixel != c || w < 0 || h < 0 || x < 0 || y < 0 || left < 0 || right < 0 || top < 0 ||
        bottom < 0 || record->getPixelBytes() < 1LL * w * h * c || 1LL * x + left + w + right > width ||
        1LL * y + top + h + bottom > height || pixels.getCapacity() != 1LL * width * height * c)
        return false;
    // An empty layer has no edge pixel to repeat, and the clamp below would get an upper bound of
    // -1 for h = 0. It counts as placed.
    if (w == 0 || h == 0)
        return true;
    const unsigned char* source = record->getPixels();
    const long long rowBytes = 1LL * w * c;
    for (int row = 0; row < top + h + bottom; ++row) {
        // Clamping repeats the first and last rows. With top 2, h 3 and bottom 3 the eight page
        // rows take source rows 0, 0, 0, 1, 2, 2, 2, 2.
        const unsigned char* in = source + std::clamp(row - top, 0, h - 1) * rowBytes;
        unsigned char* out = pixels.getPtr() + ((1LL * y + row) * width + x) * c;
        for (int i = 0; i < left; ++i, out += c)
            std::memcpy(out, in, static_cast<size_t>(c));
        std::memcpy(out, in, static_cast<size_t>(rowBytes));
        out += rowBytes;
        for (int i = 0; i < right; ++i, out += c)
            std::memcpy(out, in + rowBytes - c, static_cast<size_t>(c));
    }
    return true;
}

long CImageTextureArray::readFromStream(CInputStream* stream)
{
    pendingCount = 0;
    layers.clear();
    textures.clear();
    int count = 0;
    long error = datasetstreams::readCount16(*stream, "Page", CImageTexture::MinStreamBytes, count);
    for (int i = 0; i < count && error == 0; ++i) {
        // The keeper owns the page until it has been read completely, so a failing page is deleted
        // here instead of joining the array.
        CPtrKeeper<CImageTexture*> page(new CImageTexture);
        if ((error = page->readFromStream(stream)) == 0)
            textures.add() = page.detach();
    }
    // Set from the pages kept, even after an error. A stream with no pages leaves it false, and
    // such a set can still be packed.
    pagesLoaded = textures.getCount() > 0;
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long CImageTextureArray::writeToStream(COutputStream* stream) const
{
    long error = datasetstreams::writeInt16(*stream, textures.getCount(), "Page count");
    for (int i = 0; i < textures.getCount() && error == 0; ++i)
        error = textures[i]->writeToStream(stream);
    if (error != 0)
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

void CImageTextureArray::registerLayerData(CImageLayerData* record)
{
    layers.add(record);
    ++pendingCount;
}

void CImageTextureArray::forgetLayerData(const CImageLayerData* record)
{
    // Runs backwards because erasing shifts the later entries down. pendingCount is not lowered,
    // so the next createTextures may repack without the record.
    for (int i = layers.getCount() - 1; i >= 0; --i)
        if (layers[i] == record)
            layers.erase(i);
}

long CImageTextureArray::createTextures()
{
    // Tested before pagesLoaded, so a loaded set with nothing new registered succeeds and keeps
    // its pages.
    if (pendingCount == 0)
        return 0;
    if (pagesLoaded)
        return LUMO_ERROR(0, getFullName(),
            "@lumostr_CImageTextureArray_createTextures_LoadedPages Layers cannot be packed into a set whose pages were "
            "loaded.");
    // pendingCount is cleared only after success; a failed packing therefore leaves it above 0 and
    // the next call tries again.
    if (const long error = packRegistered()) {
        dropPages();
        return LUMO_ERROR_PASS(error, getFullName());
    }
    pendingCount = 0;
    return 0;
}

void CImageTextureArray::dropPages()
{
    textures.clear();
    // Records that no longer hold plain pixels were not placed by the packing, so their page is
    // left as it is.
    for (int i = 0; i < layers.getCount(); ++i)
        if (layers[i]->holdsPlainPixels())
            layers[i]->page = -1;
}

long CImageTextureArray::packRegistered()
{
    textures.clear();
    stepsUsed = 0;

    // Each record once, and only while it still holds the plain pixels it was registered with.
    CInitArray<CImageLayerData*, 32> records;
    CMap<CImageLayerData*, int> seen;
    for (int i = 0; i < layers.getCount(); ++i) {
        CImageLayerData* record = layers[i];
        // Records packed by an earlier call are still in layers and take part again, since their
        // old pages have just been cleared.
        if (!record->holdsPlainPixels() || seen.findNode(record) != nullptr)
            continue;
        seen[record] = i;
        record->page = -1;
        records.add(record);
        // Without padding lines the largest side that fits is 8187, as 8187 + 5 = 8192.
        if (paddedWidth(*record) > CImageTexture::MaxSide || paddedHeight(*record) > CImageTexture::MaxSide)
            return LUMO_ERROR(0, getFullName(),
                "@lumostr_CImageTextureArray_createTextures_TooLarge Layer of %1 x %2 does not fit a page of at most %3 x %3 "
                "with its margins.",
                CString::itos(record->width), CString::itos(record->height), CString::itos(CImageTexture::MaxSide));
    }
    std::stable_sort(records.begin(), records.end(), inGroupOrder);

    for (int begin = 0, end = 0; begin < records.getCount(); begin = end) {
        // After the sort no later record comes before records[begin], so "not in order" means
        // equal here. The first test compares a record with itself, so each group has at least one
        // member. Bytes per pixel 1, 1, 4 at one scale give the groups 0 to 1 and 2 to 2.
        while (end < records.getCount() && !inGroupOrder(records[begin], records[end]))
            ++end;
        const int count = end - begin;
        CInitArray<CAreaFitter::CFitArea, 32> areas;
        areas.setItemCount(count);
        for (int i = 0; i < count; ++i) {
            areas[i].record = records[begin + i];
            areas[i].width = paddedWidth(*areas[i].record);
            areas[i].height = paddedHeight(*areas[i].record);
        }

        CAreaFitter::CGlobals globals;
        const CAreaFitter::CFitArea* placed = areas.begin();
        // A group of one needs no search: its page is exactly the padded layer, 15 x 15 for a 10 x
        // 10 layer without padding lines.
        CAreaFitter::COutImage single{areas[0].width, areas[0].height, 1LL * areas[0].width * areas[0].height};
        const CAreaFitter::COutImage* extents = &single;
        int pageCount = 1;
        if (count > 1) {
            std::stable_sort(areas.begin(), areas.end(), CAreaFitter::FitAreasInSortFn);
            CAreaFitter fitter(globals, areas.begin(), count);
            fitter.fitUnfittedAreas();
            // globals.budget holds the steps left over. They are counted before the result is
            // tested, so a failed search is included.
            stepsUsed += CAreaFitter::StepBudget - globals.budget;
            if (globals.bestArea == CAreaFitter::NoSolution) {
                CConsole::writeToLog("CAreaFitter :: fitAreas error!");
                return LUMO_ERROR(0, getFullName(),
                    "@lumostr_CImageTextureArray_createTextures_NoLayout No page layout found for %1 layers within %2 "
                    "search steps.",
                    CString::itos(count), CString::itos(CAreaFitter::StepBudget));
            }
            std::sort(globals.bestAreas.begin(), globals.bestAreas.end(), CAreaFitter::FitAreasOutSortFn);
            placed = globals.bestAreas.begin();
            extents = globals.bestExtents.begin();
            pageCount = globals.bestExtents.getCount();
        }

        // The fitter numbers pages from 0 within each group. If earlier groups made 2 pages, this
        // group's page 0 becomes page 2 of the array.
        const int base = textures.getCount();
        const CImageLayerData& first = *records[begin];
        for (int i = 0; i < pageCount; ++i) {
            CImageTexture* page = new CImageTexture;
            textures.add() = page;
            page->scale = first.scale;
            page->channels = first.bytesPerPixel;
            page->width = extents[i].width;
            page->height = extents[i].height;
            page->pixels.allocinit(page->width * page->height * page->channels);
            // Pixels that no layer or margin covers stay 0.
            std::memset(page->pixels.getPtr(), 0, static_cast<size_t>(page->pixels.getCapacity()));
        }
        for (int i = 0; i < count; ++i) {
            const CAreaFitter::CFitArea& area = placed[i];
            CImageLayerData& record = *area.record;
            const Padding pad(record.flags);
            record.page = base + area.page;
            // The offset is 2 whether or not there is a padding line. With PadLeft and area.x 0,
            // one replicated column lies at 0, the record's own padding line at 1 and its first
            // visible pixel at 2.
            record.pageX = area.x + CImageTexture::MarginBefore;
            record.pageY = area.y + CImageTexture::MarginBefore;
            if (!textures[record.page]->putImageLayer(&record, area.x, area.y, CImageTexture::MarginBefore - pad.left,
                    CImageTexture::MarginAfter - pad.right, CImageTexture::MarginBefore - pad.top,
                    CImageTexture::MarginAfter - pad.bottom))
                return LUMO_ERROR(0, getFullName(),
                    "@lumostr_CImageTextureArray_createTextures_Placement Layer of %1 x %2 does not fit its place on "
                    "page %3.",
                    CString::itos(record.width), CString::itos(record.height), CString::itos(record.page));
        }
    }
    return 0;
}

} // namespace lumo
