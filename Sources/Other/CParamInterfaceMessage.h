#pragma once
// One message between an editor and its engine, being written: the event name, then the
// payload fields in order. A field that fails to write is logged under the writer's owner and
// dropped, and writing goes on, so a message always leaves with whatever could be written.
#include "CBuffer.h"
#include "CInputStream.h"
#include "CString.h"
#include "CWriteSeqBuffer.h"

namespace lumo {

class CParamInterfaceMessage {
public:
    // Messages are small; longer ones (presets, banks) grow by further pieces.
    static constexpr int PieceSize = 256;

    // ownerName: the full name log lines carry.
    CParamInterfaceMessage(const CString& eventName, const CString& ownerName);
    CParamInterfaceMessage(const CParamInterfaceMessage&) = delete;
    CParamInterfaceMessage& operator=(const CParamInterfaceMessage&) = delete;

    CParamInterfaceMessage& int32(int value);
    CParamInterfaceMessage& flag(bool value) { return int32(value ? 1 : 0); }
    CParamInterfaceMessage& text(const CString& value);
    // The same by type, for writing a payload in one call: int32, bool as int32, string.
    CParamInterfaceMessage& field(int value) { return int32(value); }
    CParamInterfaceMessage& field(bool value) { return flag(value); }
    CParamInterfaceMessage& field(const CString& value) { return text(value); }
    template <class... T>
    CParamInterfaceMessage& fields(const T&... values)
    {
        (field(values), ...);
        return *this;
    }
    // The result of writing a record into getStream(): an error is logged and freed.
    void check(long error);

    COutputStream& getStream() { return writer; }
    // Hands the bytes written so far over; the writer is left empty.
    void moveTo(CBuffer<unsigned char, 48>& message) { writer.moveToBuffer(message); }

private:
    CWriteSeqBuffer writer{PieceSize};
    const CString& ownerName;
};

// Reads a payload's int32 and string fields in order; the first failure ends it.
inline long readField(CInputStream& stream, int& value)
{
    return stream.readInt32(value);
}
inline long readField(CInputStream& stream, CString& value)
{
    return stream.readString(value);
}
template <class... T>
long readFields(CInputStream& stream, T&... values)
{
    long error = 0;
    ((error = error == 0 ? readField(stream, values) : error), ...);
    return error;
}

} // namespace lumo
