#pragma once
// Support of the description loader tests: a writer of the compiled form for descriptions made
// in code, an instrumented object class that journals its life, a fixture with a shared tree
// and a root, and a dump of a loaded tree for comparisons.
#include "CConsole.h"
#include "CNotifyServer.h"
#include "CObject.h"
#include "CObjectTemplateData.h"
#include "ErrorCodes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumo::desctest {

// ---- Descriptions made in code ----

struct DRecord;

struct DNode {
    std::vector<std::pair<std::string, std::string>> attrs;
    std::vector<DRecord> children;
    // A template node: its base tag and its body record.
    bool isTemplate = false;
    std::string baseTag;
    std::vector<DRecord> body;
};

struct DRecord {
    std::string tag;
    std::string name;
    DNode node;
};

inline DRecord element(std::string tag, std::string name, std::vector<std::pair<std::string, std::string>> attrs = {},
                       std::vector<DRecord> children = {})
{
    DRecord r{std::move(tag), std::move(name), {}};
    r.node.attrs = std::move(attrs);
    r.node.children = std::move(children);
    return r;
}

// A template record as the compiler writes it: tag "template", the body under the base tag.
inline DRecord templateRecord(std::string name, std::string baseTag, std::vector<std::pair<std::string, std::string>> attrs = {},
                              std::vector<DRecord> children = {})
{
    DRecord r{"template", std::move(name), {}};
    r.node.isTemplate = true;
    r.node.baseTag = baseTag;
    r.node.body.push_back(element(baseTag, "", std::move(attrs), std::move(children)));
    return r;
}

// The compiled form: texts by first use (text 0 empty), the block in index order.
class DescriptionWriter {
public:
    std::vector<unsigned char> write(const DRecord& root)
    {
        texts.clear();
        index("");
        std::vector<unsigned char> nodes;
        writeRecord(nodes, root);

        std::vector<unsigned char> block(4 * texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            put32(block, 4 * i, static_cast<int32_t>(block.size()));
            block.insert(block.end(), texts[i].begin(), texts[i].end());
            block.push_back(0);
        }
        std::vector<unsigned char> out(8);
        put32(out, 0, static_cast<int32_t>(texts.size()));
        put32(out, 4, static_cast<int32_t>(block.size()));
        out.insert(out.end(), block.begin(), block.end());
        out.insert(out.end(), nodes.begin(), nodes.end());
        return out;
    }

    static void put32(std::vector<unsigned char>& out, size_t at, int32_t v)
    {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<unsigned char>(static_cast<uint32_t>(v) >> (8 * i));
    }
    static void put16(std::vector<unsigned char>& out, size_t at, int v)
    {
        out[at] = static_cast<unsigned char>(v);
        out[at + 1] = static_cast<unsigned char>(v >> 8);
    }
    static int32_t get32(const std::vector<unsigned char>& in, size_t at)
    {
        return static_cast<int32_t>(in[at] | in[at + 1] << 8 | in[at + 2] << 16 | static_cast<uint32_t>(in[at + 3]) << 24);
    }
    // Where the root record starts.
    static size_t nodeOffset(const std::vector<unsigned char>& d) { return 8 + static_cast<size_t>(get32(d, 4)); }

    std::vector<std::string> texts;

private:
    int index(const std::string& s)
    {
        for (size_t i = 0; i < texts.size(); ++i)
            if (texts[i] == s)
                return static_cast<int>(i);
        texts.push_back(s);
        return static_cast<int>(texts.size() - 1);
    }
    static void u16(std::vector<unsigned char>& out, int v)
    {
        out.push_back(static_cast<unsigned char>(v));
        out.push_back(static_cast<unsigned char>(v >> 8));
    }
    void writeRecord(std::vector<unsigned char>& out, const DRecord& r)
    {
        u16(out, index(r.tag));
        u16(out, index(r.name));
        writeNode(out, r.node);
    }
    void writeNode(std::vector<unsigned char>& out, const DNode& n)
    {
        if (n.isTemplate) {
            out.push_back(1);
            u16(out, index(n.baseTag));
            std::vector<unsigned char> body;
            for (const DRecord& b : n.body)
                writeRecord(body, b);
            const size_t at = out.size();
            out.resize(at + 4);
            put32(out, at, static_cast<int32_t>(body.size()));
            out.insert(out.end(), body.begin(), body.end());
            return;
        }
        out.push_back(0);
        u16(out, static_cast<int>(n.attrs.size()));
        for (const auto& [name, value] : n.attrs) {
            u16(out, index(name));
            u16(out, index(value));
        }
        u16(out, static_cast<int>(n.children.size()));
        for (const DRecord& c : n.children)
            writeRecord(out, c);
    }
};

inline std::vector<unsigned char> compile(const DRecord& root)
{
    return DescriptionWriter().write(root);
}

// ---- Strings and errors ----

inline std::string str(const CString& s)
{
    std::string out;
    for (int i = 0; i < s.getLength(); ++i) {
        const int c = s[i];
        if (c < 0x80)
            out += static_cast<char>(c);
        else
            out += "\\u{" + std::to_string(c) + "}";
    }
    return out;
}

// The lines of an error chain, which is released.
inline std::vector<std::string> errorLines(long error)
{
    std::vector<std::string> lines;
    CString text;
    if (!isError(error, text, true))
        return lines;
    const std::string all = str(text);
    size_t start = 0;
    for (size_t end; (end = all.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(all.substr(start, end - start));
    return lines;
}

// ---- The instrumented class ----

inline std::vector<std::string>& journal()
{
    static std::vector<std::string> entries;
    return entries;
}

inline void note(const std::string& entry)
{
    journal().push_back(entry);
}

inline std::string nameOf(const CObject* o)
{
    const std::string name = str(o->getFullName());
    return name.empty() ? "<root>" : name;
}

inline long probeError(const CObject* o, const char* what)
{
    return createErrorCode(0, CString("Tests/Core/TestDescription"), 1, o->getFullName(),
                           CString("@lumostr_Test_probe_Refused Refused in %1."), CString(what));
}

// Journals its phases with the state it meets, its handlers, its children and its deletion.
// Its attribute "fail" names the phase that fails: init, initAttrs, initChilds or handler.
// It starts with the attribute "preset" (text "default") of its own.
class CLoadProbe : public CObject {
public:
    CLoadProbe() { attributes[CString("preset")] = "default"; }
    ~CLoadProbe() override { note("delete " + nameOf(this)); }

    static CObject* create() { return new CLoadProbe; }
    static void registerHandlers(CObjectHandlers& handlers)
    {
        CObject::registerHandlers(handlers);
        for (const char* name : {"a", "b", "c", "width", "fail"})
            handlers.regAttribute(name, &_attrAny);
    }

    long init() override
    {
        note("init " + nameOf(this) + " state " + std::to_string(getInitState()) + " attrs " + attrList());
        if (long error = CObject::init())
            return error;
        return fails("init") ? probeError(this, "init") : 0;
    }
    long initAttrs() override
    {
        note("initAttrs " + nameOf(this) + " state " + std::to_string(getInitState()));
        if (long error = CObject::initAttrs())
            return error;
        return fails("initAttrs") ? probeError(this, "initAttrs") : 0;
    }
    long initChilds() override
    {
        note("initChilds " + nameOf(this) + " state " + std::to_string(getInitState()));
        if (long error = CObject::initChilds())
            return error;
        return fails("initChilds") ? probeError(this, "initChilds") : 0;
    }
    long performAddChild(CObject* child) override
    {
        // The state of the child added before: complete (4) before its next sibling comes.
        const int count = getChilds().getCount();
        const std::string before =
            count >= 2 ? " after " + nameOf(getChilds()[count - 2]) + " state " + std::to_string(getChilds()[count - 2]->getInitState())
                       : "";
        note("add " + nameOf(child) + before);
        return CObject::performAddChild(child);
    }

private:
    bool fails(const char* phase) const
    {
        const CAttribute* a = findAttribute(CString("fail"));
        return a != nullptr && str(const_cast<CAttribute*>(a)->getString()) == phase;
    }
    std::string attrList() const
    {
        std::string out;
        for (auto it = getAttributes().begin(); it != getAttributes().end(); ++it) {
            const std::string key = str(it.key());
            if (key == "full-name" || key == "preset")
                continue;
            out += (out.empty() ? "" : ",") + key;
        }
        return out.empty() ? "-" : out;
    }
    static long _attrAny(CObject* o, CAttribute& v)
    {
        note("handler " + nameOf(o) + " " + str(v.getString()));
        auto* p = static_cast<CLoadProbe*>(o);
        return p->fails("handler") ? probeError(o, "a handler") : 0;
    }
};

class CaptureConsole : public CConsole {
public:
    void echo(const char* line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

// A shared tree (so that loaded objects stay writable), a root with a notify server, the probe
// class under "test:load-probe" and a console that keeps the log lines.
class DescriptionTest : public ::testing::Test {
protected:
    static constexpr const char* ProbeTag = "test:load-probe";

    static CObjectHandlers& probeHandlers()
    {
        static CObjectHandlers handlers;
        return handlers;
    }

    void SetUp() override
    {
        CObject::registerHandlers(CObject::DefHandlers);
        CLoadProbe::registerHandlers(probeHandlers());
        CObject::Creators[CString(ProbeTag)] = CObject::CObjectCreator{&CLoadProbe::create, &probeHandlers()};
        CObject* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        server = new CNotifyServer;
        root = new CObject;
        root->initRoot(server);
        rootKeeper = root;
        CConsole::attachConsole(&console);
        journal().clear();
    }

    void TearDown() override
    {
        rootKeeper.reset();
        CObject::SharedObject = nullptr;
        CObject::Creators.erase(CString(ProbeTag));
        CConsole::attachConsole(nullptr);
        journal().clear();
    }

    CObject* find(const CObject* from, const std::string& path) const
    {
        const CObject* at = from;
        size_t start = 0;
        while (at != nullptr && start <= path.size()) {
            const size_t dot = std::min(path.find('.', start), path.size());
            const std::string name = path.substr(start, dot - start);
            const CObject* next = nullptr;
            for (int i = 0; i < at->getChilds().getCount(); ++i)
                if (str(at->getChilds()[i]->getName()) == name)
                    next = at->getChilds()[i];
            at = next;
            start = dot + 1;
        }
        return const_cast<CObject*>(at);
    }

    static std::string attr(const CObject* o, const char* name)
    {
        CAttribute* a = o->findAttribute(CString(name));
        return a == nullptr ? "<absent>" : str(a->getString());
    }

    CNotifyServer* server = nullptr;
    CObject* root = nullptr;
    CObjectKeeper<CObject*> rootKeeper;
    CaptureConsole console;
};

// Everything a loaded tree shows, one line per object: tag, name, state, attributes in key
// order, the base tag of template data and the run-time templates held.
inline void dumpTree(const CObject* o, std::string& out, int depth = 0)
{
    out += std::string(2 * depth, ' ') + str(o->getTag()) + " '" + str(o->getName()) + "' state " +
           std::to_string(o->getInitState());
    for (auto it = o->getAttributes().begin(); it != o->getAttributes().end(); ++it)
        out += " " + str(it.key()) + "=" + str(it.value().getString());
    // Whether a body lies in place or in a copy depends on the source: compare templates by
    // their base tag here and by what their replay builds.
    if (const CObject::CTemplateData* t = o->getTemplateData())
        out += " template<" + str(t->baseTag) + ">";
    for (auto it = o->getTemplateHolders().begin(); it != o->getTemplateHolders().end(); ++it)
        out += " holds:" + str(it.key());
    out += "\n";
    for (int i = 0; i < o->getChilds().getCount(); ++i)
        dumpTree(o->getChilds()[i], out, depth + 1);
}

inline std::string dump(const CObject* o)
{
    std::string out;
    dumpTree(o, out);
    return out;
}

} // namespace lumo::desctest
