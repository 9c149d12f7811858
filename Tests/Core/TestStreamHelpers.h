#pragma once
// Fixtures shared by the stream tests: a recording sink, a source without positions, and
// readers of error chains.
#include "ErrorCodes.h"
#include "CInputStream.h"
#include "CMemoryReader.h"
#include "COutputStream.h"
#include "CString.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace lumo::streamtest {

using Bytes = std::vector<unsigned char>;

// Keeps every byte and the size of every write; fails once failAfter bytes went through.
class RecordingStream : public COutputStream {
public:
    long write(const void* data, int count) override
    {
        if (failAfter >= 0 && static_cast<long long>(bytes.size()) + count > failAfter)
            return createErrorCode(0, CString("Tests/Core/RecordingStream"), 1, getFullName(),
                CString("@test_full Sink is full."), CString::EmptyString, CString::EmptyString, CString::EmptyString,
                CString::EmptyString, CString::EmptyString);
        auto* p = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), p, p + count);
        writes.push_back(count);
        return 0;
    }

    Bytes bytes;
    std::vector<int> writes;
    long long failAfter = -1;
};

// Reads from memory without offering positions or data in place, as the zlib input stream does;
// readStreamed delivers what remains, like a file.
class PlainStream : public CInputStream {
public:
    explicit PlainStream(const Bytes& data) : reader(data.data(), static_cast<int>(data.size())) { }

    long read(void* data, int count) override
    {
        reads.push_back(count);
        return reader.read(data, count);
    }
    long readStreamed(void* data, int& count) override { return reader.readStreamed(data, count); }

    long long position()
    {
        long long p = 0;
        reader.getPosition(p);
        return p;
    }

    CMemoryReader reader;
    std::vector<int> reads;
};

// The first line of an error chain (its message), which is released; "" for success.
inline std::string firstLine(long error)
{
    CString text;
    if (!isError(error, text, false))
        return "";
    std::string line;
    for (int i = 0; i < text.getLength() && text[i] != '\n'; ++i)
        line += static_cast<char>(text[i] < 128 ? text[i] : '?');
    return line;
}

// Every line of an error chain, which is released.
inline std::vector<std::string> allLines(long error)
{
    CString text;
    std::vector<std::string> lines;
    if (!isError(error, text, true))
        return lines;
    std::string line;
    for (int i = 0; i < text.getLength(); ++i) {
        if (text[i] == '\n') {
            lines.push_back(line);
            line.clear();
        } else
            line += static_cast<char>(text[i] < 128 ? text[i] : '?');
    }
    return lines;
}

inline Bytes bytesOf(const CBuffer<unsigned char, 48>& buffer)
{
    return Bytes(buffer.getPtr(), buffer.getPtr() + buffer.getCapacity());
}

inline void fillBuffer(CBuffer<unsigned char, 48>& buffer, const Bytes& bytes)
{
    buffer.freeData();
    buffer.allocinit(static_cast<int>(bytes.size()));
    if (!bytes.empty())
        std::memcpy(buffer.getPtr(), bytes.data(), bytes.size());
}

inline void appendLE32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

} // namespace lumo::streamtest
