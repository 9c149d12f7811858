#pragma once
// One zlib block of a tag (the form readCompressedData reads) read as a stream while it
// inflates, so that the block never lies in memory whole: a reader that keeps only part of a
// large block costs no more than that part and a small window.
//
// Positions count the block's unpacked bytes and the size is the length its head states, so
// readers that bound counts by what remains bound them by the block. Reads beyond the stated
// length are refused. The block's end and check value are known only after finish(): a caller
// applies what it read only once finish() has succeeded. After a failure the reader stays
// failed until it is opened again.
#include "CInputZipStream.h"
#include "CPosInputStream.h"

namespace lumo {

class CCompressedBlockReader : public CPosInputStream {
public:
    // Unpacked bytes inflated at once and kept between reads.
    static constexpr int WindowBytes = 16384;

    CCompressedBlockReader() = default;
    CCompressedBlockReader(const CCompressedBlockReader&) = delete;
    CCompressedBlockReader& operator=(const CCompressedBlockReader&) = delete;

    // Reads and checks the head as readCompressedData does (a stated length above maxLength is
    // refused). The source is not owned, must outlive the reader, and may be read beyond the
    // block's end.
    long open(CInputStream& source, int tag, int maxLength = MaxBlockLength);
    // Inflates the bytes not read yet and confirms that the block holds exactly its stated
    // length and ends with its check value.
    long finish();
    // After a finish that succeeded: the bytes the reader took from the source beyond the block's
    // end (the source may hold more still).
    int getBytesTakenAfter() const { return takenAfter; }

    long read(void* data, int count) override;
    // Inflates and drops count bytes; refused beyond the block as read is.
    long skip(int count) override { return read(nullptr, count); }
    // Delivers what remains of the block when fewer than count bytes do.
    long readStreamed(void* data, int& count) override;
    long getPosition(long long& position) override;
    // Forward only: the bytes in between are inflated and dropped.
    long setPosition(long long position) override;
    long getSize(long long& size) override;

private:
    // Up to count bytes (at most what remains) into data, inflating as the window runs dry.
    long take(unsigned char* data, int count);
    long failed(long error);

    CInputZipStream zip;
    CBuffer<unsigned char, 48> window;
    int length = 0;
    int position = 0;
    int windowPos = 0;
    int windowEnd = 0;
    bool usable = false;
    int takenAfter = 0;
};

} // namespace lumo
