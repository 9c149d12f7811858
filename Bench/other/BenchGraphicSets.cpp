// Graphic data sets: loading an image set of 300 layers from an embedded resource (run-length
// pixels borrowed, one page unpacked), and packing 200 layers onto atlas pages (with the
// search steps it used). No outside library does either job, so there is no reference.
#include "CImageSet.h"
#include "CImageTexture.h"
#include "CMemoryReaderStatic.h"
#include "CWriteSeqBuffer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

using namespace lumo;

// Pixels of four bytes with clear, partial and opaque stretches.
std::vector<unsigned char> sourcePixels(int width, int height, std::mt19937& random)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4));
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = static_cast<unsigned char>(random());
        pixels[i + 1] = static_cast<unsigned char>(random());
        pixels[i + 2] = static_cast<unsigned char>(random());
        const int x = static_cast<int>(i / 4) % width;
        pixels[i + 3] = static_cast<unsigned char>(x < width / 4 ? 0 : x < width / 2 ? 128 : 255);
    }
    return pixels;
}

// 300 layers of 8 to 40 pixels a side with 2 bytes per pixel, like the embedded sets: half on
// one page, half in run-length form.
const std::vector<unsigned char>& storedSet()
{
    static const std::vector<unsigned char> bytes = [] {
        std::mt19937 random(11);
        CImageSet set;
        for (int i = 0; i < 300; ++i) {
            const int w = 8 + static_cast<int>(random() % 33);
            const int h = 8 + static_cast<int>(random() % 33);
            const std::vector<unsigned char> pixels = sourcePixels(w, h, random);
            set.createImage(i)->addLayer().compile(0, pixels.data(), w, h, 32, 0, 0, 0, 0, 0, 2, 1.5, i % 2 == 0, 0);
        }
        CWriteSeqBuffer out(32768);
        set.storeSetToStream(&out);
        CBuffer<unsigned char, 48> blob;
        out.moveToBuffer(blob);
        return std::vector<unsigned char>(blob.getPtr(), blob.getPtr() + blob.getCapacity());
    }();
    return bytes;
}

void BM_LoadImageSetFromResource(benchmark::State& state)
{
    const std::vector<unsigned char>& bytes = storedSet();
    for (auto _ : state) {
        CImageSet set;
        CMemoryReaderStatic reader(bytes.data(), static_cast<int>(bytes.size()));
        if (set.loadSetFromStream(&reader) != 0)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(set.getImageCount());
    }
    state.counters["bytes"] = static_cast<double>(bytes.size());
}
BENCHMARK(BM_LoadImageSetFromResource)->Unit(benchmark::kMicrosecond);

void BM_PackTwoHundredLayers(benchmark::State& state)
{
    std::mt19937 random(23);
    std::vector<std::unique_ptr<CImageLayerData>> records;
    for (int i = 0; i < 200; ++i) {
        auto record = std::make_unique<CImageLayerData>();
        record->width = 8 + static_cast<int>(random() % 113);
        record->height = 8 + static_cast<int>(random() % 113);
        record->scale = 1.5;
        record->bytesPerPixel = 2;
        const std::vector<unsigned char> pixels = sourcePixels(record->width, record->height, random);
        record->setTextureData(pixels.data(), 32);
        records.push_back(std::move(record));
    }
    int steps = 0;
    for (auto _ : state) {
        CImageTextureArray pages;
        for (const auto& record : records)
            pages.registerLayerData(record.get());
        if (pages.createTextures() != 0)
            state.SkipWithError("packing failed");
        steps = pages.getStepsUsed();
        benchmark::DoNotOptimize(pages.getTextureCount());
    }
    state.counters["steps"] = steps;
}
BENCHMARK(BM_PackTwoHundredLayers)->Unit(benchmark::kMillisecond);

} // namespace
