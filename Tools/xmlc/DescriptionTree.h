#pragma once
// The tree of a compiled description, as the compiler builds it from XML text and as the
// dumper reads it back from the binary form. Texts are raw UTF-8 bytes.
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace lumo::xmlc {

struct Record;

struct Node {
    // 0 makes an element; any other value a template node (the compiler writes 1).
    unsigned char kind = 0;

    // Element only, in record order (a name may repeat; the later value wins when loaded).
    std::vector<std::pair<std::string, std::string>> attributes;
    std::vector<Record> children;

    // Template only: the tag whose creator makes the template's objects, and the body,
    // which holds exactly one record.
    std::string baseTag;
    std::vector<Record> body;

    bool isTemplate() const { return kind != 0; }
};

// A tag, a name and the node they introduce: a child of an element, a template body, or
// the root (whose tag and name the loader skips).
struct Record {
    std::string tag;
    std::string name;
    Node node;
};

bool operator==(const Node& a, const Node& b);
inline bool operator==(const Record& a, const Record& b)
{
    return a.tag == b.tag && a.name == b.name && a.node == b.node;
}
inline bool operator==(const Node& a, const Node& b)
{
    return a.kind == b.kind && a.attributes == b.attributes && a.children == b.children
        && a.baseTag == b.baseTag && a.body == b.body;
}

// Records on one path from the root (the root is level 1, a template body one level below
// its template). Deeper trees are refused everywhere, which keeps every recursion bounded.
constexpr int MaxNesting = 1000;

// A text index is 16 bits wide; so are attribute and child counts.
constexpr std::size_t MaxTexts = 65536;
constexpr std::size_t MaxCount = 65535;

} // namespace lumo::xmlc
