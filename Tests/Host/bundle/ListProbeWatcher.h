#pragma once
// An object of the editor tree that counts the events it is made to listen to, per sender and
// event name, and notes the main loop and the thread of the last call. Lives in the probed
// bundle only; the tree releases it with the editor. No std::map here: its operator[] names
// std::piecewise_construct, a unique symbol that keeps the bundle from unloading, so that every
// later test of the process would run on this test's statics.
#include "CObject.h"
#include "MainLoop.h"

#include <string>
#include <thread>
#include <vector>

namespace lumo::bundleprobe {

class ListProbeWatcher : public CObject {
public:
    static constexpr const char* Tag = "test:list-probe-watcher";

    struct Heard {
        int count = 0;
        const void* loop = nullptr;
        std::thread::id thread;
    };

    static CObject* create() { return new ListProbeWatcher; }

    static void registerHandlers(CObjectHandlers& handlers)
    {
        CObject::registerHandlers(handlers);
        handlers.regEvent(CString("on-heard"), &_onHeard);
    }

    // Null when that sender and event are not watched.
    const Heard* heard(const std::string& sender, const std::string& event) const
    {
        for (const Entry& entry : journal)
            if (entry.sender == sender && entry.event == event)
                return &entry.heard;
        return nullptr;
    }
    void expect(const std::string& sender, const std::string& event) { entryOf(sender, event); }

private:
    static std::string paramText(CAttributeMap& params, const char* key)
    {
        auto* node = params.findNode(CString(key));
        return node != nullptr ? std::string(node->value.getString().convertToASCII().getASCIIPtr()) : std::string();
    }
    static long _onHeard(CObject* object, CAttributeMap& params)
    {
        Heard& entry =
            static_cast<ListProbeWatcher*>(object)->entryOf(paramText(params, "sender"), paramText(params, "event-name"));
        ++entry.count;
        entry.loop = MainLoop::current();
        entry.thread = std::this_thread::get_id();
        return 0;
    }

    struct Entry {
        std::string sender, event;
        Heard heard;
    };
    Heard& entryOf(const std::string& sender, const std::string& event)
    {
        for (Entry& entry : journal)
            if (entry.sender == sender && entry.event == event)
                return entry.heard;
        journal.push_back(Entry{sender, event, Heard{}});
        return journal.back().heard;
    }

    std::vector<Entry> journal;
};

} // namespace lumo::bundleprobe
