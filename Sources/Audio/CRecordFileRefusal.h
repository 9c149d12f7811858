#pragma once
// Why a preset or bank file was not read, told to the user in place of "it did not read": the
// file would not open (and why not), it holds another kind of block, it is larger than its kind
// may be (its size and the bound), it would take the shared banks past what they may cost (its
// size and the room there was), it is damaged, or its presets are another plug-in's or of
// another kind. The readers fill it when they fail; probe() finds what its head alone tells;
// the caller that checks what the presets are sets Foreign; a file that goes on after its block
// (BytesAfter) is no file the editor wrote, however little of it a reader needs.
#include "CString.h"

namespace lumo {

class CCompressedBlockReader;
class CPosInputStream;

class CRecordFileRefusal {
public:
    enum class EWhy { None, Unopened, OtherKind, TooLarge, NoRoom, Damaged, Foreign, BytesAfter };

    // What the head of the file of that name (an embedded resource first, as the readers open
    // it) tells of a compressed block expected to hold tag with at most maxLength bytes: None
    // when it opens and its head reads as such a block's; bytes then holds the stated length.
    static CRecordFileRefusal probe(const CString& name, int tag, int maxLength);

    // The bytes a file holds after its block, once the block's reader has finished: what the
    // reader took beyond the block's end and what the file holds beyond that. 0 when the file
    // cannot tell its size.
    static long long bytesAfter(CPosInputStream& file, const CCompressedBlockReader& block);
    // A size for a message: megabytes with one decimal, rounded up ("16.1 MB"), so that a size
    // just past a bound never reads as at it.
    static CString megabytes(long long bytes);

    // What the user reads of a refused file of the kind (a bank file or a preset file): why, and
    // that nothing was loaded. A preset file holding something the user knows by another name
    // ("colour scheme") is told in that name.
    CString text(bool isBank, const CString& presetKind = CString("preset")) const;

    EWhy why = EWhy::None;
    // OtherKind: the tag the file's block holds.
    int tag = 0;
    // The record's bytes as its block states them, once the head read.
    long long bytes = 0;
    // TooLarge: the most bytes its kind may hold; NoRoom: what the record could cost in all.
    long long most = 0;
    // BytesAfter: how many bytes follow the block.
    long long after = 0;
    // Unopened: why not, in words ("it is a FIFO, not a regular file").
    CString unopened;
};

} // namespace lumo
