#pragma once
// An object of the editor tree that counts the events it is made to listen to, per sender and
// event name, and notes the main loop and the thread of the last call. Lives in the probed
// bundle only; the tree releases it with the editor.
#include "CObject.h"
#include "MainLoop.h"

#include <map>
#include <string>
#include <thread>
#include <utility>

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

    // Null when nothing of that sender and event was heard.
    const Heard* heard(const std::string& sender, const std::string& event) const
    {
        const auto found = journal.find({sender, event});
        return found != journal.end() ? &found->second : nullptr;
    }
    void expect(const std::string& sender, const std::string& event) { journal[{sender, event}]; }

private:
    static std::string paramText(CAttributeMap& params, const char* key)
    {
        auto* node = params.findNode(CString(key));
        return node != nullptr ? std::string(node->value.getString().convertToASCII().getASCIIPtr()) : std::string();
    }
    static long _onHeard(CObject* object, CAttributeMap& params)
    {
        Heard& entry = static_cast<ListProbeWatcher*>(object)->journal[{paramText(params, "sender"),
                                                                        paramText(params, "event-name")}];
        ++entry.count;
        entry.loop = MainLoop::current();
        entry.thread = std::this_thread::get_id();
        return 0;
    }

    std::map<std::pair<std::string, std::string>, Heard> journal;
};

} // namespace lumo::bundleprobe
