#pragma once
// Mono 24-bit PCM wave files from the generators, written by the project's wave writer. The
// writer dithers integer samples from a process-wide seed; each file here seeds it itself, so
// that equal samples always give equal bytes.
#include <cstdint>
#include <string>
#include <vector>

namespace lumo::generators {

long writeMonoWave24(const std::string& path, const std::vector<double>& samples, double rate, int32_t ditherSeed);

// The bytes of that file, made through a temporary file in scratchFolder (removed again).
long encodeMonoWave24(const std::vector<double>& samples, double rate, int32_t ditherSeed,
                      const std::string& scratchFolder, std::string& bytes);

// Every byte of a file.
long readFileBytes(const std::string& path, std::string& bytes);

} // namespace lumo::generators
