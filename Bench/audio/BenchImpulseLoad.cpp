// A cabinet impulse far larger than what plays, chosen as the user's file: 64 channels of
// 32-bit float at 384 kHz for 15 s (1.47 GB), loaded for a stereo node at 48 kHz by the impulse
// loader's worker. The rows report the load's time and "peak MB", the growth of the resident
// set's high mark over the load (freed memory given back before it starts); the goal is at most
// 64 MB. The file's frames past its first second are a hole of the file system, read as the
// silence they are.
#include "CCabinetImpulseLoader.h"
#include "CCabinetKernels.h"
#include "ErrorCodes.h"
#include "ProcessMemory.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace lumo;

namespace impulsebench {

constexpr int Channels = 64;
constexpr uint32_t FileRate = 384000;
constexpr long long Frames = 15LL * FileRate;
constexpr long long WrittenFrames = FileRate;

using bench::statusKB;
using bench::restartHighMark;

void put16(std::string& s, uint32_t v)
{
    for (int i = 0; i < 2; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

void put32(std::string& s, uint64_t v)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// The file, once per process: a float RIFF header, one second of a decaying tone per channel,
// and the rest left unwritten.
const std::string& wideImpulse()
{
    static const std::string path = [] {
        const std::string name = "/tmp/lumo-bench-" + std::to_string(getpid()) + "-wide-impulse.wav";
        const uint64_t dataBytes = static_cast<uint64_t>(Frames) * Channels * 4;
        std::string header = "RIFF";
        put32(header, 4 + 8 + 16 + 8 + dataBytes);
        header += "WAVEfmt ";
        put32(header, 16);
        put16(header, 3);
        put16(header, Channels);
        put32(header, FileRate);
        put32(header, static_cast<uint64_t>(FileRate) * Channels * 4);
        put16(header, Channels * 4);
        put16(header, 32);
        header += "data";
        put32(header, dataBytes);
        std::vector<float> frames(static_cast<size_t>(WrittenFrames) * Channels);
        for (long long n = 0; n < WrittenFrames; ++n)
            for (int c = 0; c < Channels; ++c)
                frames[static_cast<size_t>(n * Channels + c)] =
                    static_cast<float>(0.5 * std::exp(-n / 20000.0) * std::sin(0.01 * (c + 1) * n));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const size_t bytes = frames.size() * sizeof(float);
        if (fd < 0 || ::write(fd, header.data(), header.size()) != static_cast<ssize_t>(header.size()) ||
            ::write(fd, frames.data(), bytes) != static_cast<ssize_t>(bytes) ||
            ::ftruncate(fd, static_cast<off_t>(header.size() + dataBytes)) != 0)
            std::abort();
        ::close(fd);
        return name;
    }();
    return path;
}

void BM_CabinetWideImpulseLoad(benchmark::State& state)
{
    const std::string& path = wideImpulse();
    CCabinetImpulseLoader loader;
    if (isError(loader.start(nullptr, nullptr, nullptr, CString("bench")))) {
        state.SkipWithError("no worker");
        return;
    }
    auto request = std::make_unique<CCabinetImpulseLoader::CRequest>();
    request->index = 0;
    request->rate = 48000.0;
    request->channels = 2;
    request->setName(CString(path.c_str()));
    double peakMB = 0.0;
    std::string status;
    for (auto _ : state) {
        state.PauseTiming();
        const long long before = restartHighMark();
        state.ResumeTiming();
        if (!loader.post(*request)) {
            state.SkipWithError("the loader did not take the request");
            break;
        }
        loader.waitUntilIdle();
        std::unique_ptr<CCabinetKernels> kernels(loader.takeReady());
        state.PauseTiming();
        peakMB = std::max(peakMB, static_cast<double>(statusKB("VmHWM") - before) / 1024.0);
        if (kernels == nullptr) {
            state.SkipWithError("the impulse did not load");
            break;
        }
        status.clear();
        for (int i = 0; i < kernels->status.getLength(); ++i)
            status += static_cast<char>(kernels->status[i]);
        kernels.reset();
        state.ResumeTiming();
    }
    state.counters["peak MB"] = peakMB;
    state.SetLabel(status);
}
BENCHMARK(BM_CabinetWideImpulseLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

// The file goes with the process.
struct RemoveFile {
    ~RemoveFile() { std::remove(("/tmp/lumo-bench-" + std::to_string(getpid()) + "-wide-impulse.wav").c_str()); }
} removeFile;

} // namespace impulsebench
