#pragma once
// Writing blocks and reading them back through the three kinds of source a block meets:
// embedded bytes offered in place, a plain memory reader, and a stream without positions.
#include "TestStreamHelpers.h"

#include "CMemoryReaderStatic.h"
#include "CWriteSeqBuffer.h"

#include <zlib.h>

#include <random>

namespace lumo::streamtest {

enum class Form { Zlib, LZF };
enum class Source { Static, Memory, Plain };

inline const char* nameOf(Form form)
{
    return form == Form::Zlib ? "zlib" : "lzf";
}

inline const char* nameOf(Source source)
{
    return source == Source::Static ? "static" : source == Source::Memory ? "memory" : "plain";
}

constexpr Source AllSources[] = { Source::Static, Source::Memory, Source::Plain };
constexpr Form AllForms[] = { Form::Zlib, Form::LZF };

// The tag as the writer stores it: four characters in file order.
constexpr int tagOf(const char (&text)[5])
{
    return static_cast<int>(static_cast<uint32_t>(static_cast<unsigned char>(text[0])) |
        static_cast<uint32_t>(static_cast<unsigned char>(text[1])) << 8 |
        static_cast<uint32_t>(static_cast<unsigned char>(text[2])) << 16 |
        static_cast<uint32_t>(static_cast<unsigned char>(text[3])) << 24);
}

inline Bytes writeBlock(Form form, const Bytes& payload, int tag)
{
    CBuffer<unsigned char, 48> blob;
    fillBuffer(blob, payload);
    RecordingStream out;
    const long error = form == Form::Zlib ? out.writeCompressedData(blob, tag) : out.writeCompressedDataLZF(blob, tag);
    EXPECT_EQ(firstLine(error), "");
    return out.bytes;
}

struct ReadResult {
    std::string error; // first line, "" for success
    long long consumed; // bytes taken from the source
};

// Reads one block (a zlib block through the check when one is given); the bytes live in a heap
// copy of exactly their size, so the sanitizer sees any read past them.
inline ReadResult readBlock(Form form, Source source, const Bytes& bytes, int tag, CBuffer<unsigned char, 48>& out,
                            const CInputStream::CBlockCheck* check = nullptr)
{
    std::vector<unsigned char> exact(bytes);
    exact.shrink_to_fit();
    const int size = static_cast<int>(exact.size());
    ReadResult result{};
    auto readFrom = [&](CInputStream& stream) {
        if (form == Form::Zlib && check != nullptr)
            return firstLine(stream.readCompressedData(out, tag, CInputStream::MaxBlockLength, *check));
        return firstLine(
            form == Form::Zlib ? stream.readCompressedData(out, tag) : stream.readCompressedDataLZF(out, tag));
    };
    if (source == Source::Plain) {
        PlainStream stream(exact);
        result.error = readFrom(stream);
        result.consumed = stream.position();
    } else {
        CMemoryReaderStatic staticReader(exact.data(), size);
        CMemoryReader plainReader(exact.data(), size);
        CMemoryReader& reader = source == Source::Static ? staticReader : plainReader;
        result.error = readFrom(reader);
        reader.getPosition(result.consumed);
    }
    return result;
}

inline Bytes zlibHeader(int tag, int n)
{
    Bytes head;
    appendLE32(head, static_cast<uint32_t>(tag));
    appendLE32(head, static_cast<uint32_t>(n));
    appendLE32(head, static_cast<uint32_t>(adler32(1, head.data() + 4, 4)));
    return head;
}

inline Bytes lzfHeader(int tag, int n, int m)
{
    Bytes head;
    appendLE32(head, static_cast<uint32_t>(tag));
    appendLE32(head, static_cast<uint32_t>(n));
    appendLE32(head, static_cast<uint32_t>(m));
    appendLE32(head, static_cast<uint32_t>(adler32(1, head.data() + 4, 8)));
    return head;
}

// A raw zlib stream of the bytes, as zlib itself makes it.
inline Bytes zlibStream(const Bytes& data)
{
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    Bytes out(size);
    EXPECT_EQ(compress(out.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
    out.resize(size);
    return out;
}

// Records of names, numbers and flags, repeated with variations: what presets and banks hold.
inline Bytes presetLike(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes out;
    static const char* const names[] = { "drive", "tone", "level", "gate-threshold", "cabinet", "mix", "reverb-size" };
    while (static_cast<int>(out.size()) < n) {
        const char* name = names[rng() % 7];
        const int length = static_cast<int>(std::strlen(name));
        appendLE32(out, static_cast<uint32_t>(length));
        out.insert(out.end(), name, name + length);
        const double value = static_cast<double>(rng() % 1000) / 8.0;
        unsigned char bits[8];
        std::memcpy(bits, &value, 8);
        out.insert(out.end(), bits, bits + 8);
        appendLE32(out, rng() % 4);
    }
    out.resize(static_cast<size_t>(n));
    return out;
}

inline Bytes randomBytes(int n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes out(static_cast<size_t>(n));
    for (unsigned char& b : out)
        b = static_cast<unsigned char>(rng());
    return out;
}

} // namespace lumo::streamtest
