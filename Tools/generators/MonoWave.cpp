/*
 * Writes samples as a mono 24-bit wave file and can return the same file as bytes in memory.
 * encodeMonoWave24() has writeMonoWave24() fill a scratch file, reads it back with readFileBytes()
 * and removes it. Each function returns 0 or an error chain to which it has added its own name.
 */
#include "MonoWave.h"
#include "ToolMain.h"

#include "CFileReader.h"
#include "CWaveFile.h"
#include "ErrorCodes.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

LUMO_SOURCE_FILE("Tools/generators/MonoWave")

namespace lumo::generators {

long writeMonoWave24(const std::string& path, const std::vector<double>& samples, double rate, int32_t ditherSeed)
{
    // writeData() takes the sample count as an int, so a longer vector would be cut by the cast.
    if (samples.size() > static_cast<size_t>(INT_MAX))
        return LUMO_ERROR(0, getFullName(), "@lumostr_MonoWave_write_TooLong Too many samples for one file.");
    CWaveFile wave;
    wave.sampleRate = rate;
    wave.channelCount = 1;
    wave.physicalBitDepth = 24;
    wave.realBitDepth = 24;
    // One channel of 24 bits makes 3 bytes per frame.
    wave.blockAlign = 3;
    // Has to precede writeData(). The seed is shared by the whole process, so files written at the
    // same time from two threads would disturb each other's dither.
    CWaveFile::rndinit.store(ditherSeed);
    if (const long error = wave.saveFile(textOf(path)))
        return LUMO_ERROR_PASS(error, getFullName());
    const double* channels[1] = { samples.data() };
    if (const long error = wave.writeData(channels, static_cast<int>(samples.size())))
        return LUMO_ERROR_PASS(error, getFullName());
    if (const long error = wave.finalize())
        return LUMO_ERROR_PASS(error, getFullName());
    if (wave.clipCount != 0)
        return LUMO_ERROR(0, getFullName(), "@lumostr_MonoWave_write_Clipped %1 samples clipped in %2.",
                          CString::itos<long long>(wave.clipCount), textOf(path));
    return 0;
}

long readFileBytes(const std::string& path, std::string& bytes)
{
    CFileReader reader;
    if (const long error = reader.open(textOf(path), false))
        return LUMO_ERROR_PASS(error, getFullName());
    long long size = 0;
    if (const long error = reader.getSize(size))
        return LUMO_ERROR_PASS(error, getFullName());
    // read() takes an int length; the check comes before the buffer is allocated.
    if (size > INT_MAX)
        return LUMO_ERROR(0, getFullName(), "@lumostr_MonoWave_read_TooLarge File %1 is too large.", textOf(path));
    bytes.assign(static_cast<size_t>(size), '\0');
    if (const long error = reader.read(bytes.data(), static_cast<int>(size)))
        return LUMO_ERROR_PASS(error, getFullName());
    return 0;
}

long encodeMonoWave24(const std::vector<double>& samples, double rate, int32_t ditherSeed,
                      const std::string& scratchFolder, std::string& bytes)
{
    std::string scratch = scratchFolder + "/wave-XXXXXX";
    // mkstemp() puts the unique name into scratch itself. Only the name is needed, as the writer
    // opens the file by path.
    const int fd = ::mkstemp(scratch.data());
    if (fd < 0)
        return LUMO_ERROR(0, getFullName(), "@lumostr_MonoWave_encode_NoScratch Cannot create a file in %1.",
                          textOf(scratchFolder));
    ::close(fd);
    long error = writeMonoWave24(scratch, samples, rate, ditherSeed);
    if (error == 0)
        error = readFileBytes(scratch, bytes);
    ::unlink(scratch.c_str());
    return error ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

} // namespace lumo::generators
