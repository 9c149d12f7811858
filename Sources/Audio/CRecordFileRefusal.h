#pragma once
// Why a preset or bank file was not read, told to the user in place of "it did not read": the
// file would not open, it holds another kind of block, it is larger than its kind may be (its
// size and the bound), it would take the shared banks past what they may cost (its size and
// the room there was), or it is damaged. The readers fill it when they fail; probe() finds
// what its head alone tells.
#include "CString.h"

namespace lumo {

class CRecordFileRefusal {
public:
    enum class EWhy { None, Unopened, OtherKind, TooLarge, NoRoom, Damaged };

    // What the head of the file of that name (an embedded resource first, as the readers open
    // it) tells of a compressed block expected to hold tag with at most maxLength bytes: None
    // when it opens and its head reads as such a block's; bytes then holds the stated length.
    static CRecordFileRefusal probe(const CString& name, int tag, int maxLength);

    // A size for a message: megabytes with one decimal, rounded up ("16.1 MB"), so that a size
    // just past a bound never reads as at it.
    static CString megabytes(long long bytes);

    EWhy why = EWhy::None;
    // OtherKind: the tag the file's block holds.
    int tag = 0;
    // The record's bytes as its block states them, once the head read.
    long long bytes = 0;
    // TooLarge: the most bytes its kind may hold; NoRoom: what the record could cost in all.
    long long most = 0;
};

} // namespace lumo
