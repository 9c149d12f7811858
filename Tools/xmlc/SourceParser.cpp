/*
 * Turns XML text into a record tree with expat's callbacks. Each open element has a frame on a
 * stack: a start event checks it against its parent and pushes it, text gathers in the innermost
 * frame, and an end event pops the frame and attaches what it built to the new top. The last frame
 * popped becomes the result. The first broken rule stores a message and stops expat, after which
 * the callbacks do nothing, and the caller's root is assigned only after full success.
 */
#include "SourceParser.h"

#include <expat.h>

#include <climits>
#include <cstring>
#include <utility>
#include <vector>

namespace lumo::xmlc {

namespace {

constexpr std::string_view ReservedPrefix = "xmlc:";

bool isXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isXmlSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isXmlSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string quoted(std::string_view text)
{
    return "\"" + std::string(text) + "\"";
}

// Decides what an open element may contain and where its frame goes when it closes: among the
// parent's children, into a template's body, or into the parent's attributes.
enum class FrameKind { Element, Template, Attribute };

// An element that has started but not ended. The record grows while the frame is on the stack and
// is moved into the parent at the end.
struct Frame {
    FrameKind kind = FrameKind::Element;
    Record record;
    // Tells base="" from a missing attribute: an empty base that was written is kept, while a
    // missing one takes the body's tag.
    bool hasBase = false;
    std::string bodyName; // of a template
    std::pair<std::string, std::string> attribute; // of an xmlc:attr
    std::string text;                              // character data not yet placed
};

// Serves one document: the stack, the result and the failure are not reset between runs, so each
// parse takes a fresh object.
class Parser {
public:
    explicit Parser(std::string_view fileName) : fileName(fileName) {}
    ~Parser()
    {
        if (parser)
            XML_ParserFree(parser);
    }

    bool parse(std::string_view xml, Record& root, std::string& error)
    {
        // XML_Parse takes the length as an int, so a larger size would not survive the cast below.
        if (xml.size() > std::size_t(INT_MAX)) {
            error = std::string(fileName) + ": the file is too large";
            return false;
        }
        parser = XML_ParserCreate(nullptr);
        if (!parser) {
            error = std::string(fileName) + ": out of memory";
            return false;
        }
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &Parser::onStart, &Parser::onEnd);
        XML_SetCharacterDataHandler(parser, &Parser::onText);
        // An entity the compiler does not read must not vanish from the description unnoticed.
        XML_SetExternalEntityRefHandler(parser, &Parser::onExternalEntity);
        XML_SetSkippedEntityHandler(parser, &Parser::onSkippedEntity);
        const XML_Status status = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), XML_TRUE);
        // Looked at before the status: after a stop expat reports only that parsing was aborted,
        // while this message says why.
        if (!failure.empty()) {
            error = std::move(failure);
            return false;
        }
        if (status != XML_STATUS_OK) {
            error = position() + XML_ErrorString(XML_GetErrorCode(parser));
            return false;
        }
        root = std::move(result);
        return true;
    }

private:
    static void XMLCALL onStart(void* self, const XML_Char* name, const XML_Char** attributes)
    {
        static_cast<Parser*>(self)->start(name, attributes);
    }
    static void XMLCALL onEnd(void* self, const XML_Char*) { static_cast<Parser*>(self)->end(); }
    static void XMLCALL onText(void* self, const XML_Char* text, int length)
    {
        // Expat may deliver one run of text in several pieces, for instance around line breaks and
        // entities, so pieces are joined here and trimmed only once the run is complete.
        Parser& p = *static_cast<Parser*>(self);
        if (p.failure.empty() && !p.stack.empty())
            p.stack.back().text.append(text, std::size_t(length));
    }

    static int XMLCALL onExternalEntity(XML_Parser parser, const XML_Char*, const XML_Char*, const XML_Char* systemId,
                                        const XML_Char*)
    {
        // Expat passes this handler the parser itself by default, not the user data, so the object
        // is fetched from it.
        static_cast<Parser*>(XML_GetUserData(parser))
            ->fail("the external entity " + quoted(systemId != nullptr ? systemId : "") + " is not read; write its text "
                   "into the description");
        // This constant is zero, which expat takes as a failure of the handler.
        return XML_STATUS_ERROR;
    }
    static void XMLCALL onSkippedEntity(void* self, const XML_Char* name, int)
    {
        static_cast<Parser*>(self)->fail("the entity " + quoted(name) + " is not defined in the description");
    }

    std::string position() const
    {
        // Expat counts lines from 1 but columns from 0, so only the column is raised by one.
        return std::string(fileName) + ":" + std::to_string(XML_GetCurrentLineNumber(parser)) + ":"
            + std::to_string(XML_GetCurrentColumnNumber(parser) + 1) + ": ";
    }

    // Keeps the first failure; expat may still deliver an event or two after the stop.
    void fail(const std::string& message)
    {
        if (failure.empty()) {
            failure = position() + message;
            XML_StopParser(parser, XML_FALSE);
        }
    }

    static bool isReserved(std::string_view name) { return name.substr(0, ReservedPrefix.size()) == ReservedPrefix; }

    // Places the pending text of the innermost element as a "content" child.
    bool placeText(Frame& frame)
    {
        // Runs when a child starts and when the element ends, the two points where a run of text
        // is complete. Text that is blank after trimming is dropped, which is why indentation is
        // accepted even inside a template or an xmlc:attr.
        const std::string_view text = trimmed(frame.text);
        if (!text.empty()) {
            if (frame.kind == FrameKind::Template) {
                fail("text inside a template record; it holds its body element only");
                return false;
            }
            if (frame.kind == FrameKind::Attribute) {
                fail("<xmlc:attr> holds no content");
                return false;
            }
            Record content;
            content.tag = "content";
            content.node.attributes.emplace_back("value", std::string(text));
            if (!addChild(frame, std::move(content)))
                return false;
        }
        // Emptied so that the next run starts afresh and this one is not placed a second time.
        frame.text.clear();
        return true;
    }

    bool addChild(Frame& parent, Record&& child)
    {
        // Tested before the push, so a list may reach MaxCount entries but not pass it. Content
        // children made from text count as well.
        if (parent.record.node.children.size() >= MaxCount) {
            fail("an element holds more than " + std::to_string(MaxCount) + " children");
            return false;
        }
        parent.record.node.children.push_back(std::move(child));
        return true;
    }

    bool addAttribute(Frame& frame, std::string name, std::string value)
    {
        if (frame.record.node.attributes.size() >= MaxCount) {
            fail("an element holds more than " + std::to_string(MaxCount) + " attributes");
            return false;
        }
        frame.record.node.attributes.emplace_back(std::move(name), std::move(value));
        return true;
    }

    // Checks the new element against its parent, builds its frame and pushes it. Nothing is
    // attached to the parent yet; that waits for the end event.
    void start(const char* elementName, const char** attributes)
    {
        if (!failure.empty())
            return;
        const std::string_view name = elementName;
        const bool isRoot = stack.empty();
        if (!isRoot) {
            Frame& parent = stack.back();
            // Text before the child is placed first to keep document order: "a<b/>c" gives a
            // content child for a, then b, then a content child for c. An xmlc:attr splits the
            // text in the same way.
            if (!placeText(parent))
                return;
            if (parent.kind == FrameKind::Attribute)
                return fail("<xmlc:attr> holds no elements");
            // The body is stored when its element ends, so a filled body here means that a second
            // element is starting.
            if (parent.kind == FrameKind::Template && !parent.record.node.body.empty())
                return fail("a template record holds exactly one body element");
        }
        // The stack holds the open ancestors, so the element that would become level MaxNesting +
        // 1 is refused. A template and its body take a level each; an xmlc:attr takes none, since
        // it adds no record.
        if (name != "xmlc:attr" && int(stack.size()) >= MaxNesting)
            return fail("elements nest deeper than " + std::to_string(MaxNesting) + " levels");

        // The reserved names are tested first, so that the catch-all for unknown xmlc: names does
        // not swallow the two that exist.
        Frame frame;
        if (name == "xmlc:attr")
            startAttribute(frame, isRoot, attributes);
        else if (name == "xmlc:node")
            startEscapedElement(frame, attributes);
        else if (isReserved(name))
            fail("unknown element <" + std::string(name) + ">");
        else if (name == "template")
            startTemplate(frame, isRoot, attributes);
        else
            startElement(frame, isRoot ? std::string_view() : name, attributes);
        if (!failure.empty())
            return;
        // Done before the push, while the top of the stack is still the parent. The name has to be
        // refused here, because the end of the template overwrites the body's name.
        if (!isRoot && stack.back().kind == FrameKind::Template && !frame.record.name.empty())
            return fail("a template body is unnamed; the name belongs on <template>");
        stack.push_back(std::move(frame));
    }

    void startAttribute(Frame& frame, bool isRoot, const char** attributes)
    {
        // The root test comes first: with an empty stack there is no top frame to look at.
        if (isRoot || stack.back().kind != FrameKind::Element)
            return fail("<xmlc:attr> belongs inside an element");
        frame.kind = FrameKind::Attribute;
        bool hasName = false, hasValue = false;
        for (const char** a = attributes; *a; a += 2) {
            if (std::strcmp(a[0], "name") == 0) {
                frame.attribute.first = a[1];
                hasName = true;
            } else if (std::strcmp(a[0], "value") == 0) {
                frame.attribute.second = a[1];
                hasValue = true;
            } else {
                return fail("<xmlc:attr> takes the attributes \"name\" and \"value\" only, not " + quoted(a[0]));
            }
        }
        // Presence is tracked by flags rather than by the strings, so an empty name or value is
        // accepted as long as it is written.
        if (!hasName || !hasValue)
            fail("<xmlc:attr> needs both \"name\" and \"value\"");
    }

    // The tag is stored as given and the frame stays an ordinary element, so tag="template" here
    // yields an element with that tag, not a template record. Without a tag attribute the tag
    // stays empty.
    void startEscapedElement(Frame& frame, const char** attributes)
    {
        for (const char** a = attributes; *a; a += 2) {
            if (std::strcmp(a[0], "tag") == 0)
                frame.record.tag = a[1];
            else if (std::strcmp(a[0], "name") == 0)
                frame.record.name = a[1];
            else
                return fail("<xmlc:node> takes the attributes \"tag\" and \"name\" only (others go in <xmlc:attr>), not "
                            + quoted(a[0]));
        }
    }

    void startTemplate(Frame& frame, bool isRoot, const char** attributes)
    {
        // The loader reads the root as an element whose tag and name it skips.
        if (isRoot)
            return fail("the document element cannot be a template; put the template inside an element");
        frame.kind = FrameKind::Template;
        frame.record.tag = "template";
        // The defaults are set before the attributes are read, so an attribute that is present
        // replaces them.
        frame.record.node.kind = 1;
        for (const char** a = attributes; *a; a += 2) {
            if (std::strcmp(a[0], "name") == 0) {
                frame.record.name = a[1];
            } else if (std::strcmp(a[0], "tag") == 0) {
                frame.record.tag = a[1];
            } else if (std::strcmp(a[0], "body-name") == 0) {
                frame.bodyName = a[1];
            } else if (std::strcmp(a[0], "base") == 0) {
                frame.record.node.baseTag = a[1];
                frame.hasBase = true;
            } else if (std::strcmp(a[0], "kind") == 0) {
                const std::string_view text = a[1];
                int kind = 0;
                // At most three characters are let through, and the value is used only if all were
                // digits. "007" gives 7; "256" is refused by the range; "1a" computes 59 but is
                // refused because the digit flag has dropped.
                bool digits = !text.empty() && text.size() <= 3;
                for (char c : text) {
                    digits = digits && c >= '0' && c <= '9';
                    kind = kind * 10 + (c - '0');
                }
                if (!digits || kind < 1 || kind > 255)
                    return fail("template kind " + quoted(text) + " is not a number from 1 to 255");
                frame.record.node.kind = static_cast<unsigned char>(kind);
            } else {
                return fail("a template record takes the attributes \"name\", \"tag\", \"base\", \"kind\" and "
                            "\"body-name\" only, not "
                            + quoted(a[0]));
            }
        }
    }

    void startElement(Frame& frame, std::string_view tag, const char** attributes)
    {
        // For the document element the caller passes an empty tag, which is how its element name
        // gets lost.
        frame.record.tag = tag;
        for (const char** a = attributes; *a; a += 2) {
            if (std::strcmp(a[0], "name") == 0)
                frame.record.name = a[1];
            else if (isReserved(a[0]))
                return fail("unknown attribute " + quoted(a[0]));
            else if (!addAttribute(frame, a[0], a[1]))
                return;
        }
    }

    // Finishes the innermost element: places its last text, completes a template's defaults and
    // moves the result into the parent.
    void end()
    {
        if (!failure.empty())
            return;
        if (!placeText(stack.back()))
            return;
        // Moved out and popped first, so that the top of the stack below is the parent.
        Frame frame = std::move(stack.back());
        stack.pop_back();
        if (frame.kind == FrameKind::Template) {
            if (frame.record.node.body.empty())
                return fail("template " + quoted(frame.record.name) + " has no body element");
            // The body's tag is known only now, so the default base is filled in at the end rather
            // than at the start.
            if (!frame.hasBase)
                frame.record.node.baseTag = frame.record.node.body.front().tag;
            frame.record.node.body.front().name = std::move(frame.bodyName);
        }
        // An empty stack means the document element has closed. Its record waits in result until
        // expat accepts the rest of the input.
        if (stack.empty()) {
            result = std::move(frame.record);
            return;
        }
        Frame& parent = stack.back();
        // The parent's own XML attributes were added when it started, so these come after them, in
        // document order. Repeats are kept, and the count limit applies to both kinds together.
        if (frame.kind == FrameKind::Attribute)
            addAttribute(parent, std::move(frame.attribute.first), std::move(frame.attribute.second));
        else if (parent.kind == FrameKind::Template)
            parent.record.node.body.push_back(std::move(frame.record));
        else
            addChild(parent, std::move(frame.record));
    }

    // A view, not a copy: the caller's name must outlive the parser, as error messages are built
    // from it.
    std::string_view fileName;
    XML_Parser parser = nullptr;
    std::vector<Frame> stack;
    Record result;
    // Doubles as the stop flag: once it holds a message, the handlers return without touching the
    // stack.
    std::string failure;
};

} // namespace

bool parseDescriptionSource(std::string_view xml, std::string_view fileName, Record& root, std::string& error)
{
    Parser parser(fileName);
    return parser.parse(xml, root, error);
}

} // namespace lumo::xmlc
