/*
 * Turns a Record tree into the binary form in two walks over the same tree. The first, by
 * TextCollector, checks the tree's shape and limits and gives each distinct text an index in a
 * TextTable. Between the walks the string pool is laid out and written; the second walk, by
 * Emitter, writes the records with those indices. Emitter relies on the checks of the first walk,
 * so the order cannot be changed. The caller's buffer is replaced only when all of it has
 * succeeded.
 */
#include "DescriptionWriter.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>
#include <unordered_map>

namespace lumo::xmlc {

namespace {

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Hands out text indices in order of first use; the views point into the tree.
class TextTable {
public:
    // The empty text always takes index 0, even if the tree does not use it, so the pool is never
    // empty.
    TextTable() { enter(""); }

    void enter(std::string_view text)
    {
        // The size before the push is the new text's index. A text already present keeps its first
        // index, and nothing is added.
        if (indices.try_emplace(text, texts.size()).second)
            texts.push_back(text);
    }

    // Only for texts entered before.
    std::size_t indexOf(std::string_view text) const { return indices.at(text); }

    const std::vector<std::string_view>& byIndex() const { return texts; }

private:
    // Keys and list entries are views, so the tree must neither change nor go away while the table
    // is in use.
    std::unordered_map<std::string_view, std::size_t> indices;
    std::vector<std::string_view> texts;
};

// Checks the shape and the limits of the tree and enters its texts in walk order.
class TextCollector {
public:
    explicit TextCollector(TextTable& table, std::string& error) : table(table), error(error) {}

    bool record(const Record& r, int level)
    {
        // The root is level 1. The test also bounds the recursion of the Emitter, which has none
        // of its own.
        if (level > MaxNesting) {
            error = "records nest deeper than " + std::to_string(MaxNesting) + " levels";
            return false;
        }
        return enter(r.tag) && enter(r.name) && node(r, level);
    }

private:
    // A zero byte would end the text early when it is read back.
    bool enter(std::string_view text)
    {
        if (text.find('\0') != std::string_view::npos) {
            error = "text " + quoted(text.substr(0, text.find('\0'))) + "... holds a zero byte";
            return false;
        }
        table.enter(text);
        return true;
    }

    bool node(const Record& r, int level)
    {
        const Node& n = r.node;
        if (n.isTemplate()) {
            // Emitter takes body.front() without a test and would silently drop attributes or
            // children of a template, so both cases are refused here.
            if (n.body.size() != 1 || !n.attributes.empty() || !n.children.empty()) {
                error = "template " + quoted(r.name) + " must hold exactly one body record and nothing else";
                return false;
            }
            return enter(n.baseTag) && record(n.body.front(), level + 1);
        }
        // An element has no place for these in the binary form; writing it would lose them without
        // a word.
        if (!n.body.empty() || !n.baseTag.empty()) {
            error = "element " + quoted(r.tag) + " (name " + quoted(r.name) + ") carries template data";
            return false;
        }
        // Both counts are written as 16 bits; 65536 would be cut to 0 and the reader would lose
        // its place.
        if (n.attributes.size() > MaxCount || n.children.size() > MaxCount) {
            error = "element " + quoted(r.tag) + " (name " + quoted(r.name) + ") has "
                + std::to_string(n.attributes.size()) + " attributes and " + std::to_string(n.children.size())
                + " children; at most " + std::to_string(MaxCount) + " of each fit";
            return false;
        }
        for (const auto& [name, value] : n.attributes) {
            if (!enter(name) || !enter(value))
                return false;
        }
        for (const Record& child : n.children) {
            if (!record(child, level + 1))
                return false;
        }
        return true;
    }

    TextTable& table;
    std::string& error;
};

// Appends to the buffer with the lowest byte first. It writes only trees that TextCollector has
// passed with the same table, since indexOf throws for a text that was not entered.
class Emitter {
public:
    Emitter(std::vector<unsigned char>& out, const TextTable& table) : out(out), table(table)
    {
    }

    void u8(unsigned value) { out.push_back(static_cast<unsigned char>(value)); }
    void u16(unsigned value)
    {
        u8(value & 0xFF);
        u8((value >> 8) & 0xFF);
    }
    void i32(std::int32_t value)
    {
        // Made unsigned so that the shifts are well defined; 258 is written as 02 01 00 00.
        const auto v = static_cast<std::uint32_t>(value);
        for (int shift = 0; shift < 32; shift += 8)
            u8((v >> shift) & 0xFF);
    }
    void text(std::string_view t) { u16(static_cast<unsigned>(table.indexOf(t))); }

    bool record(const Record& r, std::string& error)
    {
        text(r.tag);
        text(r.name);
        return node(r.node, error);
    }

private:
    bool node(const Node& n, std::string& error)
    {
        u8(n.kind);
        if (n.isTemplate()) {
            text(n.baseTag);
            // The length stands before the body but is known only after it, so four zero bytes
            // hold its place. The place is kept as an index, because the buffer may move in memory
            // as it grows.
            const std::size_t lengthAt = out.size();
            i32(0);
            if (!record(n.body.front(), error))
                return false;
            // The length field itself is not counted. A body that is an element without attributes
            // or children takes 9 bytes: two indices, the kind and two counts, 2 + 2 + 1 + 2 + 2.
            const std::size_t length = out.size() - lengthAt - 4;
            if (length > std::size_t(std::numeric_limits<std::int32_t>::max())) {
                error = "a template body exceeds 2 GiB";
                return false;
            }
            for (int i = 0; i < 4; ++i)
                out[lengthAt + i] = static_cast<unsigned char>(length >> (8 * i));
            return true;
        }
        u16(static_cast<unsigned>(n.attributes.size()));
        for (const auto& [name, value] : n.attributes) {
            text(name);
            text(value);
        }
        u16(static_cast<unsigned>(n.children.size()));
        for (const Record& child : n.children) {
            if (!record(child, error))
                return false;
        }
        return true;
    }

    std::vector<unsigned char>& out;
    const TextTable& table;
};

} // namespace

bool writeDescription(const Record& root, std::vector<unsigned char>& out, std::string& error)
{
    TextTable table;
    TextCollector collector(table, error);
    if (!collector.record(root, 1))
        return false;

    const std::vector<std::string_view>& texts = table.byIndex();
    // Must come before the indices are narrowed to 16 bits below; 65536 texts still fit, with
    // 65535 as the last index.
    if (texts.size() > MaxTexts) {
        error = "the description uses " + std::to_string(texts.size()) + " distinct texts; a 16-bit index addresses at most "
            + std::to_string(MaxTexts);
        return false;
    }

    // Texts lie in ascending bytewise order after the offset table; the offsets stay in index order.
    std::vector<std::uint16_t> sorted(texts.size());
    for (std::size_t i = 0; i < sorted.size(); ++i)
        sorted[i] = static_cast<std::uint16_t>(i);
    std::sort(sorted.begin(), sorted.end(), [&](std::uint16_t a, std::uint16_t b) { return texts[a] < texts[b]; });

    std::vector<std::uint64_t> offsets(texts.size());
    // Offsets count from the block's start, which is the offset table. With the texts \"\" and
    // \"a\" the table takes 8 bytes, the empty text lies at 8, \"a\" at 9, and the block is 11
    // bytes long, a zero after each text included.
    std::uint64_t position = 4 * std::uint64_t(texts.size());
    for (std::uint16_t index : sorted) {
        offsets[index] = position;
        position += texts[index].size() + 1;
    }
    // The sum is kept in 64 bits so that this test sees the true size; after it, the casts of the
    // offsets and the block size to 32 bits lose nothing.
    if (position > std::uint64_t(std::numeric_limits<std::int32_t>::max())) {
        error = "the string pool exceeds 2 GiB";
        return false;
    }

    std::vector<unsigned char> bytes;
    // Room for the header and the pool exactly; the records make the buffer grow further.
    bytes.reserve(8 + position);
    Emitter emit(bytes, table);
    emit.i32(static_cast<std::int32_t>(texts.size()));
    emit.i32(static_cast<std::int32_t>(position));
    // Written in index order while the texts below follow in sorted order; the offsets tie the two
    // together.
    for (std::uint64_t offset : offsets)
        emit.i32(static_cast<std::int32_t>(offset));
    for (std::uint16_t index : sorted) {
        bytes.insert(bytes.end(), texts[index].begin(), texts[index].end());
        bytes.push_back(0);
    }
    if (!emit.record(root, error))
        return false;
    out = std::move(bytes);
    return true;
}

} // namespace lumo::xmlc
