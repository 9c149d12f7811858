/*
 * Prints a record tree as indented XML in the form the source parser reads. Templates and elements
 * call each other through one dispatcher as the tree is walked, each appending to a shared string.
 * Plain XML is used where a name or text would read back unchanged, and the xmlc: escapes or an
 * explicit content element where it would not. Text that XML cannot carry ends the walk with an
 * error, and the caller's string is assigned only when the whole tree has been printed.
 */
#include "SourcePrinter.h"

#include <set>
#include <string_view>

namespace lumo::xmlc {

namespace {

constexpr std::string_view ReservedPrefix = "xmlc:";

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Names written as XML names: a conservative ASCII subset, so that the parser takes them
// unchanged; everything else goes through an escape.
bool isPlainName(std::string_view name)
{
    if (name.empty() || name.substr(0, ReservedPrefix.size()) == ReservedPrefix)
        return false;
    // Digits, dots and hyphens are allowed after the first character only: "a-1" is plain, "-a"
    // and "1a" are not.
    for (std::size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
        const bool other = (c >= '0' && c <= '9') || c == '.' || c == '-';
        if (!letter && !(i > 0 && other))
            return false;
    }
    return true;
}

// Valid UTF-8 (no overlong forms, no surrogates) of characters XML 1.0 allows.
bool isXmlText(std::string_view text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        // The lead byte gives the number of continuation bytes and the first bits of the
        // character. C0 and C1 could only start overlong forms, and F5 upwards would pass 10FFFF,
        // so they fall to the last branch.
        const unsigned b = *p++;
        unsigned c = 0;
        int more = 0;
        if (b < 0x80) {
            if (b < 0x20 && b != '\t' && b != '\n' && b != '\r')
                return false;
            continue;
        } else if (b >= 0xC2 && b <= 0xDF) {
            c = b & 0x1F;
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            c = b & 0x0F;
            more = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            c = b & 0x07;
            more = 3;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused before its missing bytes are read.
        if (end - p < more)
            return false;
        // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 82 and then 20AC
        // in hexadecimal.
        for (int i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            c = (c << 6) | (p[i] & 0x3F);
        }
        p += more;
        // Indexed by the number of continuation bytes: a value below the entry would have fitted a
        // shorter form. E0 80 80 decodes to 0, below 800 hexadecimal, and is refused.
        const unsigned smallest[] = {0, 0x80, 0x800, 0x10000};
        if (c < smallest[more] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
            return false;
    }
    return true;
}

// Shows a text in an error message with its unprintable bytes as \xNN.
std::string shown(std::string_view text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out = "\"";
    // Only the first 80 bytes are shown; the dots after the closing quote mark a longer text.
    for (char ch : text.substr(0, 80)) {
        const auto c = static_cast<unsigned char>(ch);
        if (c >= 0x20 && c < 0x7F && c != '"' && c != '\\') {
            out += ch;
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out += text.size() > 80 ? "\"..." : "\"";
    return out;
}

// Appends to the caller's string as it goes, so a false result leaves a partial text there, to be
// thrown away.
class Printer {
public:
    Printer(std::string& out, std::string& error) : out(out), error(error) {}

    // A body's name is printed on its template.
    enum class Role { Root, Child, Body };

    // A template must have its body record in place, since the printing of it takes the first one
    // without a test.
    bool record(const Record& r, int depth, Role role)
    {
        return r.node.isTemplate() ? templateRecord(r, depth, role) : element(r, depth, role);
    }

private:
    bool check(std::string_view text)
    {
        if (isXmlText(text))
            return true;
        error = "the text " + shown(text) + " holds bytes that XML cannot carry";
        return false;
    }

    void indent(int depth) { out.append(std::size_t(2 * depth), ' '); }

    // Only the value is checked and escaped. The name goes out as it is, so callers pass fixed
    // names or names that isPlainName accepted.
    bool attribute(std::string_view name, std::string_view value)
    {
        if (!check(value))
            return false;
        out += ' ';
        out += name;
        out += "=\"";
        for (char c : value) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\t': out += "&#9;"; break; // literal tabs and line breaks would become blanks
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out += c;
            }
        }
        out += '"';
        return true;
    }

    // Tabs and line feeds survive in element text and stay literal. A carriage return needs its
    // reference, because XML parsers turn a literal one into a line feed. The value is not checked
    // here: printsAsText has already done so.
    void text(std::string_view value)
    {
        for (char c : value) {
            switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '\r': out += "&#13;"; break;
            default: out += c;
            }
        }
    }

    // A "content" child that reads back from element text: the parser trims text and
    // merges neighbouring runs, so the value must be trimmed already and follow no other text.
    bool printsAsText(const Record& r)
    {
        const Node& n = r.node;
        if (r.tag != "content" || !r.name.empty() || n.isTemplate() || !n.children.empty() || n.attributes.size() != 1
            || n.attributes.front().first != "value")
            return false;
        const std::string_view value = n.attributes.front().second;
        return !value.empty() && !isXmlSpace(value.front()) && !isXmlSpace(value.back()) && isXmlText(value);
    }

    bool templateRecord(const Record& r, int depth, Role role)
    {
        // Only what differs from the parser's defaults is written, so a template with base equal
        // to its body's tag and kind 1 shows neither.
        const Record& body = r.node.body.front();
        indent(depth);
        out += "<template";
        if (r.tag != (role == Role::Root ? "" : "template") && !attribute("tag", r.tag))
            return false;
        // When this template is itself the body of another, its name has already been written
        // there as body-name, and the parser refuses a named body.
        if (role != Role::Body && !r.name.empty() && !attribute("name", r.name))
            return false;
        if (r.node.baseTag != body.tag && !attribute("base", r.node.baseTag))
            return false;
        if (r.node.kind != 1 && !attribute("kind", std::to_string(r.node.kind)))
            return false;
        if (!body.name.empty() && !attribute("body-name", body.name))
            return false;
        out += ">\n";
        if (!record(body, depth + 1, Role::Body))
            return false;
        indent(depth);
        out += "</template>\n";
        return true;
    }

    bool element(const Record& r, int depth, Role role)
    {
        const Node& n = r.node;
        // A child tagged "template" but holding an ordinary node has to use the escape, or it
        // would read back as a template record. The root is plain only with an empty tag, because
        // its element name is not kept.
        const bool plainTag = role == Role::Root ? r.tag.empty() : r.tag != "template" && isPlainName(r.tag);
        bool plainAttributes = plainTag;
        std::set<std::string_view> seen;
        // One unsuitable attribute sends the whole list to xmlc:attr lines, which keeps the order.
        // Unsuitable are "name", which would become the record's name, a name that is not plain,
        // and a repeat, which XML forbids: for x, y, x the third insert fails.
        for (const auto& attr : n.attributes) {
            if (!plainAttributes)
                break;
            plainAttributes = attr.first != "name" && isPlainName(attr.first) && seen.insert(attr.first).second;
        }

        const std::string elementName = !plainTag ? "xmlc:node" : role == Role::Root ? "description" : r.tag;
        indent(depth);
        out += '<';
        out += elementName;
        if (!plainTag && !attribute("tag", r.tag))
            return false;
        if (role != Role::Body && !r.name.empty() && !attribute("name", r.name))
            return false;
        if (plainAttributes) {
            for (const auto& [name, value] : n.attributes) {
                if (!attribute(name, value))
                    return false;
            }
        }
        const bool attributeLines = !plainAttributes && !n.attributes.empty();
        if (!attributeLines && n.children.empty()) {
            out += "/>\n";
            return true;
        }
        // A single text child goes on the same line as its tags, without the indentation that
        // other children get.
        if (!attributeLines && n.children.size() == 1 && printsAsText(n.children.front())) {
            out += '>';
            text(n.children.front().node.attributes.front().second);
            out += "</" + elementName + ">\n";
            return true;
        }
        out += ">\n";
        // These lines come before the children, so they cannot split a run of text.
        if (attributeLines) {
            for (const auto& [name, value] : n.attributes) {
                indent(depth + 1);
                out += "<xmlc:attr";
                if (!attribute("name", name) || !attribute("value", value))
                    return false;
                out += "/>\n";
            }
        }
        // Two texts in a row would be read back as one, so they alternate: of three content
        // children a, b and c, the first and third print as text and the second as a content
        // element with a value attribute.
        bool afterText = false;
        for (const Record& child : n.children) {
            const bool asText = !afterText && printsAsText(child);
            if (asText) {
                indent(depth + 1);
                text(child.node.attributes.front().second);
                out += '\n';
            } else if (!record(child, depth + 1, Role::Child)) {
                return false;
            }
            afterText = asText;
        }
        indent(depth);
        out += "</" + elementName + ">\n";
        return true;
    }

    std::string& out;
    std::string& error;
};

} // namespace

bool printDescriptionSource(const Record& root, std::string& xml, std::string& error)
{
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    Printer printer(out, error);
    if (!printer.record(root, 0, Printer::Role::Root))
        return false;
    xml = std::move(out);
    return true;
}

} // namespace lumo::xmlc
