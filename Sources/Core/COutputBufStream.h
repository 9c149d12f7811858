#pragma once
// Collects small writes in front of a slower stream and hands them on in pieces of its buffer
// size. Must be flushed (or destroyed, which flushes) before it is opened on another target.
#include "COutputStream.h"

namespace lumo {

class COutputBufStream : public COutputStream {
public:
    COutputBufStream() = default;
    COutputBufStream(COutputStream& target, int size);
    // Flushes; a failure at this point can only go to the log.
    ~COutputBufStream() override;
    COutputBufStream(const COutputBufStream&) = delete;
    COutputBufStream& operator=(const COutputBufStream&) = delete;

    // Refused while bytes are still buffered.
    long open(COutputStream& target, int size);
    long write(const void* data, int count) override;
    long flush();

    int getFill() const { return fill; }
    int getBufferSize() const { return buffer.getCapacity(); }

private:
    COutputStream* target = nullptr;
    CBuffer<unsigned char, 48> buffer;
    int fill = 0;
};

} // namespace lumo
