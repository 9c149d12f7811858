/*
 * Decodes the binary form into a Record tree, checking each count, offset, length and index before
 * it is used. Reader first indexes the string pool at the front of the data, then walks the
 * records that follow it by mutual recursion: a record reads its tag and name and then its node,
 * which is an element with children or a template with a body. One cursor moves forward through
 * the data, and a limit marks the end of the region that may be read. The first fault sets the
 * error text and returns false through all the levels. The finished tree holds its own copies of
 * the texts.
 */
#include "DescriptionReader.h"

#include "CString.h"
#include "CompiledDescription.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <utility>

namespace lumo::xmlc {

namespace {

// Smallest child record: tag and name indices and the kind byte.
constexpr std::size_t MinRecordBytes = 5;

// Good for one read() only: the cursor, the counters and the text budget start at zero and are not
// reset. The data must stay in place meanwhile, as the texts are views into it.
class Reader {
public:
    Reader(const unsigned char* data, std::size_t size, std::string& error) : data(data), size(size), error(error) {}

    bool read(Record& root, DescriptionStats& stats)
    {
        // The pool must come first: it sets the position where the root record starts, and records
        // name their texts by index into it. limit is set after it, before the first call that
        // uses remaining().
        if (!readPool())
            return false;
        stats.bytes = size;
        stats.texts = texts.size();
        stats.blockBytes = blockBytes;
        limit = size;
        if (!readRecord(root, 1))
            return false;
        // The root has to use up the data exactly; trailing bytes count as damage.
        if (position != size)
            return fail("the root node ends at byte " + std::to_string(position) + ", yet "
                        + std::to_string(size - position) + " more bytes follow");
        stats.elementNodes = elementNodes;
        stats.templateRecords = templateRecords;
        stats.mostAttributes = mostAttributes;
        stats.mostChildren = mostChildren;
        return true;
    }

private:
    // Returns false so that a caller can report and leave in one statement.
    bool fail(std::string message)
    {
        error = "damaged description: " + std::move(message);
        return false;
    }

    static std::int32_t i32At(const unsigned char* p)
    {
        // Put together byte by byte, lowest first, so neither the host's byte order nor the
        // alignment of p matters: 09 00 00 00 gives 9. The bytes are widened to unsigned first,
        // because shifting into the sign bit of an int is best avoided. The caller makes sure that
        // four bytes are there.
        return static_cast<std::int32_t>(std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16
                                         | std::uint32_t(p[3]) << 24);
    }

    bool readPool()
    {
        if (size < 8)
            return fail("the string pool header needs 8 bytes, the data holds " + std::to_string(size));
        const std::int32_t count = i32At(data);
        const std::int32_t block = i32At(data + 4);
        if (count < 0)
            return fail("negative string count " + std::to_string(count));
        if (block < 0)
            return fail("negative block size " + std::to_string(block));
        // size is at least 8 here, so the subtraction cannot wrap; block is not negative, so the
        // cast keeps its value.
        if (std::size_t(block) > size - 8)
            return fail("the block of " + std::to_string(block) + " bytes runs past the " + std::to_string(size - 8)
                        + " bytes after the header");
        // Worked out in 64 bits, since a count near the 32-bit maximum times 4 would overflow.
        // This also bounds the vectors below by the size of the data.
        if (std::uint64_t(count) * 4 > std::uint64_t(block))
            return fail("the offset table of " + std::to_string(count) + " texts needs "
                        + std::to_string(std::uint64_t(count) * 4) + " bytes, the block holds " + std::to_string(block));
        blockBytes = std::size_t(block);
        const unsigned char* blockData = data + 8;

        // Offsets in ascending order, so one sweep finds every terminator.
        std::vector<std::pair<std::size_t, std::size_t>> starts(static_cast<std::size_t>(count)); // (offset, index)
        for (std::size_t i = 0; i < starts.size(); ++i) {
            // Offsets count from the start of the block, so the offset table itself takes up the
            // first 4 * count bytes.
            const std::int32_t offset = i32At(blockData + 4 * i);
            if (offset < 0 || std::size_t(offset) >= blockBytes)
                return fail("text " + std::to_string(i) + " starts at offset " + std::to_string(offset)
                            + ", outside the block of " + std::to_string(blockBytes) + " bytes");
            starts[i] = {std::size_t(offset), i};
        }
        std::sort(starts.begin(), starts.end());
        texts.assign(starts.size(), std::string_view());
        std::size_t zero = 0;
        bool zeroKnown = false;
        for (const auto& [offset, index] : starts) {
            // A new search is needed only when the last zero found lies before this text. Texts at
            // offsets 8 and 10 with the next zero at 12 share that one search and get lengths 4
            // and 2; a text at 12 is empty. Without this, many overlapping texts would each scan
            // the same long stretch.
            if (!zeroKnown || zero < offset) {
                const void* found = std::memchr(blockData + offset, 0, blockBytes - offset);
                if (!found)
                    return fail("text " + std::to_string(index) + " at offset " + std::to_string(offset)
                                + " has no terminating zero inside the block");
                zero = std::size_t(static_cast<const unsigned char*>(found) - blockData);
                zeroKnown = true;
            }
            texts[index] = std::string_view(reinterpret_cast<const char*>(blockData + offset), zero - offset);
        }
        // Characters as the loader counts them, for the same budget of text over all records.
        characterCounts.resize(texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            const auto* p = reinterpret_cast<const unsigned char*>(texts[i].data());
            // Fits an int, because the block size itself came from a 32-bit signed value.
            int left = static_cast<int>(texts[i].size());
            std::size_t n = 0;
            while (readCharUTF8(p, left) != 0)
                ++n;
            characterCounts[i] = n;
        }
        position = 8 + blockBytes;
        return true;
    }

    // position never passes limit, as each read is preceded by need() or an equal test; otherwise
    // this unsigned difference would wrap to a huge value.
    std::size_t remaining() const { return limit - position; }

    // The innermost bound: the end of the data, or of the template body being read.
    bool need(std::size_t bytes, const char* what)
    {
        if (bytes <= remaining())
            return true;
        const bool inBody = limit != size;
        return fail(std::string(what) + " at byte " + std::to_string(position) + " needs " + std::to_string(bytes)
                    + " bytes, only " + std::to_string(remaining()) + " remain"
                    + (inBody ? " in the template body" : ""));
    }

    // u8 and u16 do not test the bounds; call need() first.
    unsigned u8() { return data[position++]; }
    unsigned u16()
    {
        const unsigned v = unsigned(data[position]) | unsigned(data[position + 1]) << 8;
        position += 2;
        return v;
    }

    bool text(std::string& out, const char* what)
    {
        if (!need(2, what))
            return false;
        // Kept for the messages, because u16 moves the cursor past the index.
        const std::size_t at = position;
        const unsigned index = u16();
        if (index >= texts.size())
            return fail(std::string(what) + " at byte " + std::to_string(at) + " is text " + std::to_string(index)
                        + ", not below the string count " + std::to_string(texts.size()));
        // Texts are shared by index: without a budget a small file could have one long text
        // copied into a great many values.
        characters += characterCounts[index];
        if (characters > std::size_t(MaxDescriptionTextChars))
            return fail("its records refer to more than " + std::to_string(MaxDescriptionTextChars)
                        + " characters of text (at byte " + std::to_string(at) + ")");
        out.assign(texts[index]);
        return true;
    }

    bool readRecord(Record& r, int level)
    {
        // Tested before anything is read at this level, so damaged data cannot exhaust the stack.
        if (level > MaxNesting)
            return fail("records nest deeper than " + std::to_string(MaxNesting) + " levels at byte "
                        + std::to_string(position));
        return text(r.tag, "a tag index") && text(r.name, "a name index") && readNode(r.node, level);
    }

    bool readNode(Node& n, int level)
    {
        if (!need(1, "a node kind"))
            return false;
        // The byte is kept as read, not reduced to 0 or 1, so writing the tree again gives the
        // same kind byte.
        n.kind = static_cast<unsigned char>(u8());
        return n.isTemplate() ? readTemplate(n, level) : readElement(n, level);
    }

    bool readTemplate(Node& n, int level)
    {
        ++templateRecords;
        if (!text(n.baseTag, "a template base tag index") || !need(4, "a template body length"))
            return false;
        const std::size_t at = position;
        const std::int32_t length = i32At(data + position);
        position += 4;
        if (length < 0)
            return fail("negative template body length " + std::to_string(length) + " at byte " + std::to_string(at));
        if (std::size_t(length) > remaining())
            return fail("the template body of " + std::to_string(length) + " bytes at byte " + std::to_string(at)
                        + " runs past the " + std::to_string(remaining()) + " bytes that remain");
        // The body gets its own bound: with the cursor at 100 and a length of 9, limit becomes 109
        // and a read beyond it fails even if the file goes on. Nested templates each keep the
        // outer limit in their own call. It is restored only on success, since a failure ends the
        // whole read.
        const std::size_t outer = limit;
        limit = position + std::size_t(length);
        n.body.resize(1);
        if (!readRecord(n.body.front(), level + 1))
            return false;
        // The body record must end exactly at the bound, or the next sibling would be read from
        // the wrong place.
        if (position != limit)
            return fail("the template body at byte " + std::to_string(at + 4) + " holds " + std::to_string(limit - position)
                        + " bytes after its record");
        limit = outer;
        return true;
    }

    bool readElement(Node& n, int level)
    {
        ++elementNodes;
        if (!need(2, "an attribute count"))
            return false;
        const std::size_t attributes = u16();
        // Each attribute is two 16-bit indices, hence 4 bytes. Testing the whole list before the
        // resize keeps a false count from allocating memory that the data cannot fill.
        if (!need(4 * attributes, "the attribute list"))
            return false;
        n.attributes.resize(attributes);
        for (auto& [name, value] : n.attributes) {
            if (!text(name, "an attribute name index") || !text(value, "an attribute value index"))
                return false;
        }
        if (!need(2, "a child count"))
            return false;
        const std::size_t children = u16();
        // Only a lower bound, as a real child is longer than 5 bytes; each child tests its own
        // reads. A claim of 1000 children needs at least 5000 remaining bytes before any are
        // allocated.
        if (!need(MinRecordBytes * children, "the child list"))
            return false;
        n.children.resize(children);
        for (Record& child : n.children) {
            if (!readRecord(child, level + 1))
                return false;
        }
        mostAttributes = std::max(mostAttributes, attributes);
        mostChildren = std::max(mostChildren, children);
        return true;
    }

    const unsigned char* data;
    std::size_t size;
    std::string& error;
    std::vector<std::string_view> texts;
    std::vector<std::size_t> characterCounts;
    // Characters referred to so far by all records together, held against MaxDescriptionTextChars.
    std::size_t characters = 0;
    std::size_t blockBytes = 0;
    std::size_t position = 0;
    // End of the region that may be read now: the end of the data, or of the innermost template
    // body.
    std::size_t limit = 0;
    std::size_t elementNodes = 0;
    std::size_t templateRecords = 0;
    std::size_t mostAttributes = 0;
    std::size_t mostChildren = 0;
};

} // namespace

bool readDescription(const unsigned char* data, std::size_t size, Record& root, std::string& error,
                     DescriptionStats* stats)
{
    // Everything is read into local objects and handed over only on success, so after a failure
    // the caller's stats are unchanged too.
    Reader reader(data, size, error);
    Record result;
    DescriptionStats figures;
    if (!reader.read(result, figures))
        return false;
    root = std::move(result);
    if (stats)
        *stats = figures;
    return true;
}

} // namespace lumo::xmlc
