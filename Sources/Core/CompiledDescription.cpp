/*
 * Checks a compiled description in two stages before objects are built from it.
 * borrowDescriptionPool reads the header, points the pool at the text block and decodes the texts;
 * checkDescriptionNodes then walks the records against those decoded strings, so the pool has to
 * be filled first. The walk keeps one read position that moves forward and a limit that narrows
 * inside template bodies, with a size check ahead of the reads. The first failure ends the work
 * and travels up as an error handle.
 */
#include "CompiledDescription.h"

#include "ErrorCodes.h"

#include <cstring>

LUMO_SOURCE_FILE("Sources/Core/CompiledDescription")

namespace lumo {

namespace {

// Assembles the value byte by byte, so p needs no alignment and the host's byte order does not
// matter. Bytes FF FF FF FF give -1, which is why lengths and offsets read here are also tested
// for being negative.
int32_t i32At(const unsigned char* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

template <class T>
CString num(T value)
{
    return CString::itos(value);
}

// Walks the records once, checking what the loader will read, in the order it reads it.
class NodeChecker {
public:
    NodeChecker(const unsigned char* data, int size, const CObject::CStringMap& pool, int base)
        : data(data), size(size), limit(size), base(base), pool(pool)
    {
    }

    long run()
    {
        if (long error = record(1))
            return error;
        // need() bounds the reads, so position cannot be past size here; a difference means
        // leftover bytes.
        if (position != size)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CObject_loadXMLData_TrailingData Damaged description: %1 bytes follow the root "
                              "node at byte %2.",
                              num(size - position), num(at(position)));
        return 0;
    }

private:
    // Positions in messages count from the start of the description.
    long long at(int p) const { return static_cast<long long>(base) + p; }

    // The innermost bound is the end of the data or of the template body being read.
    long need(long long bytes, const char* what) const
    {
        // position never passes limit, so the right side is never negative. With limit 20 and
        // position 17, a read of 4 bytes fails and the message reports 3 remaining.
        if (bytes <= limit - position)
            return 0;
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CObject_loadXMLData_Truncated Damaged description: %1 at byte %2 needs %3 bytes, "
                          "%4 remain.",
                          CString(what), num(at(position)), num(bytes), num(limit - position));
    }

    // Takes the low byte first and moves past both: bytes 01 02 give 513. It checks nothing
    // itself, so need() must have covered the two bytes.
    int u16()
    {
        const int value = data[position] | data[position + 1] << 8;
        position += 2;
        return value;
    }

    long text(const char* what)
    {
        if (long error = need(2, what))
            return error;
        const int from = position;
        const int index = u16();
        // count is what the header declared and strings is what has been decoded; the index must
        // lie below both before strings is read.
        if (index >= pool.count || index >= pool.strings.getCount())
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CObject_loadXMLData_InvalidIndex Damaged description: %1 at byte %2 is text "
                              "%3, not below the string count %4.",
                              CString(what), num(at(from)), num(index), num(pool.count));
        // The length is added on each reference, not once per text: a text of 1,000,000 characters
        // passes 67 times and fails on the 68th, the bound being 67,108,864.
        characters += pool.strings[index].getLength();
        if (characters > MaxDescriptionTextChars)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CObject_loadXMLData_TooMuchText Damaged description: its records refer to "
                              "more than %1 characters of text (at byte %2).",
                              num(MaxDescriptionTextChars), num(at(from)));
        return 0;
    }

    // Comes back to itself through element() for each child. The level test stands before any
    // read, so it also bounds the depth of these calls.
    long record(int level)
    {
        if (level > MaxDescriptionNesting)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CObject_loadXMLData_TooDeep Damaged description: records nest deeper than %1 "
                              "levels at byte %2.",
                              num(MaxDescriptionNesting), num(at(position)));
        if (long error = text("a tag index"))
            return error;
        if (long error = text("a name index"))
            return error;
        if (long error = need(1, "a node kind"))
            return error;
        return data[position++] != 0 ? templateNode(level) : element(level);
    }

    long templateNode(int level)
    {
        if (long error = text("a template base tag index"))
            return error;
        if (long error = need(4, "a template body length"))
            return error;
        const int from = position;
        const int32_t length = i32At(data + position);
        position += 4;
        if (length < 0 || length > limit - position)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CObject_loadXMLData_InvalidBodyLength Damaged description: the template body "
                              "length %1 at byte %2 does not fit the %3 bytes that remain.",
                              num(length), num(at(from)), num(limit - position));
        // The body's own end becomes the limit, so nothing inside can read into what follows the
        // template. length was checked against the remaining bytes, so the sum stays within the
        // old limit. The old limit is put back only on success, as an error ends the whole walk.
        const int outer = limit;
        limit = position + length;
        const int body = position;
        // The body record is read here instead of through record(), because its kind byte must be
        // refused when it is not 0; the depth test therefore has to be repeated.
        if (level + 1 > MaxDescriptionNesting)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CObject_loadXMLData_TooDeep Damaged description: records nest deeper than %1 "
                              "levels at byte %2.",
                              num(MaxDescriptionNesting), num(at(position)));
        if (long error = text("a template body tag index"))
            return error;
        if (long error = text("a template body name index"))
            return error;
        if (long error = need(1, "a node kind"))
            return error;
        // Objects made from a template replay its body onto themselves; a body that were a
        // template again would make each such object a template of itself, without end.
        if (data[position++] != 0)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CObject_loadXMLData_BodyNotElement Damaged description: the template body at "
                              "byte %1 is not an element.",
                              num(at(body)));
        if (long error = element(level + 1))
            return error;
        // Catches a body longer than its record: an element without attributes or children takes
        // 2+2+1+2+2 = 9 bytes, so a body length of 12 leaves 3 and is refused.
        if (position != limit)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CObject_loadXMLData_BodyNotFilled Damaged description: the template body at "
                              "byte %1 holds %2 bytes after its record.",
                              num(at(body)), num(limit - position));
        limit = outer;
        return 0;
    }

    long element(int level)
    {
        if (long error = need(2, "an attribute count"))
            return error;
        const int attributes = u16();
        // Refuses an impossible count before any entry is read: 3 attributes need 12 bytes, two
        // indexes of two bytes each.
        if (long error = need(4LL * attributes, "the attribute list"))
            return error;
        for (int i = 0; i < attributes; ++i) {
            if (long error = text("an attribute name index"))
                return error;
            if (long error = text("an attribute value index"))
                return error;
        }
        if (long error = need(2, "a child count"))
            return error;
        const int children = u16();
        // The smallest child record: tag and name index and the kind byte.
        if (long error = need(5LL * children, "the child list"))
            return error;
        for (int i = 0; i < children; ++i)
            if (long error = record(level + 1))
                return error;
        return 0;
    }

    const unsigned char* data;
    int size;
    // Next unread byte; position <= limit <= size holds throughout the walk.
    int position = 0;
    int limit;
    // Where data starts within the whole description; used in messages only, never to read.
    int base;
    // Held by reference, so the pool must outlive the checker.
    const CObject::CStringMap& pool;
    long long characters = 0;
};

} // namespace

// Makes two passes: the first only checks offsets and lengths, the second decodes. A rejected pool
// therefore leaves pool.strings as it was.
long decodeDescriptionTexts(CObject::CStringMap& pool, int blockSize)
{
    const int count = pool.count;
    // The offset table must fit the block, 3 texts needing at least 12 bytes; the reads at block +
    // 4 * i rely on this. 4LL keeps the product from overflowing an int.
    if (count < 0 || blockSize < 0 || 4LL * count > blockSize)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CStringMap_decodeTexts_InvalidPool Invalid string pool: %1 texts in a block of %2 "
                          "bytes.",
                          num(count), num(blockSize));
    const unsigned char* block = pool.block;

    // A text that starts at or before the block's last zero byte ends inside the block, and
    // decoding stops at the first zero byte it meets, even inside a sequence.
    int lastZero = blockSize - 1;
    // Without any zero byte lastZero ends at -1, and every offset is then refused below. With the
    // last zero at 9, offset 9 is a valid empty text and offset 10 is refused.
    while (lastZero >= 0 && block[lastZero] != 0)
        --lastZero;
    long long total = 0;
    for (int i = 0; i < count; ++i) {
        const int32_t offset = i32At(block + 4 * i);
        if (offset < 0 || offset >= blockSize)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CStringMap_decodeTexts_InvalidOffset Invalid string pool: text %1 starts at "
                              "offset %2, outside the block of %3 bytes.",
                              num(i), num(offset), num(blockSize));
        if (offset > lastZero)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CStringMap_decodeTexts_NoTerminator Invalid string pool: text %1 at offset %2 "
                              "has no terminating zero inside the block.",
                              num(i), num(offset));
        // Texts may share bytes, but not so much that the strings outgrow the block: that
        // costs one pass over each text and bounds the work and memory of the decoding.
        total += static_cast<long long>(std::strlen(reinterpret_cast<const char*>(block + offset)));
        // Terminating zeros are not counted. Three texts of 40 bytes sharing bytes in a block of
        // 100 reach 120 and are refused.
        if (total > blockSize)
            return LUMO_ERROR(0, getFullName(),
                              "@lumostr_CStringMap_decodeTexts_TextsOverlap Invalid string pool: its texts hold more "
                              "than the %1 bytes of the block.",
                              num(blockSize));
    }

    pool.strings.setItemCount(count);
    for (int i = 0; i < count; ++i)
        pool.strings[i].assignUTF8(block + i32At(block + 4 * i));
    return 0;
}

long borrowDescriptionPool(CObject::CStringMap& pool, const unsigned char* data, int size, int& nodeOffset)
{
    if (size < 8)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CObject_loadXMLData_NoPool Damaged description: the string pool header needs 8 "
                          "bytes, the data holds %1.",
                          num(size));
    const int32_t count = i32At(data);
    const int32_t blockSize = i32At(data + 4);
    // A negative block size or count gets past this test and is refused by decodeDescriptionTexts.
    // size - 8 cannot be negative after the test above.
    if (blockSize > size - 8)
        return LUMO_ERROR(0, getFullName(),
                          "@lumostr_CObject_loadXMLData_PoolPastEnd Damaged description: the string pool's block of %1 "
                          "bytes runs past the %2 bytes after its header.",
                          num(blockSize), num(size - 8));
    // A block the pool owns must be freed before its pointer is overwritten, while a borrowed one
    // belongs to its lender. Setting isBorrowed below keeps a later call from freeing the
    // description's bytes.
    if (!pool.isBorrowed)
        CLumoMemAllocator::freemem(pool.block);
    pool.count = count;
    // Only read, never written: the pool's block pointer is shared with blocks it owns.
    pool.block = const_cast<unsigned char*>(data + 8);
    pool.isBorrowed = true;
    if (long error = decodeDescriptionTexts(pool, blockSize))
        return LUMO_ERROR_PASS(error, getFullName());
    // Set on success only. A block of 40 bytes puts the root record at byte 48.
    nodeOffset = 8 + blockSize;
    return 0;
}

// nodes already points at the root record, so nodeOffset is not added to it. The pool's strings
// must be decoded before this call, as their lengths are summed during the walk.
long checkDescriptionNodes(const unsigned char* nodes, int size, const CObject::CStringMap& pool, int nodeOffset)
{
    NodeChecker checker(nodes, size, pool, nodeOffset);
    return checker.run();
}

} // namespace lumo
