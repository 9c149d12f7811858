#include "BundleRegistry.h"

#include <map>
#include <mutex>

namespace lumo {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> bundles;
};

// Built before and destroyed after every other static of the library that holds it (the first
// user priority), so look-ups stay valid while whatever registered is being torn down, and an
// unloaded bundle leaves nothing behind.
__attribute__((init_priority(101))) Registry Instance;

Registry& registry()
{
    return Instance;
}

} // namespace

bool BundleRegistry::registerBundle(std::string_view identifier, std::string_view bundlePath)
{
    if (identifier.empty())
        return false;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.bundles.insert_or_assign(std::string(identifier), std::string(bundlePath));
    return true;
}

bool BundleRegistry::unregisterBundle(std::string_view identifier)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.bundles.find(identifier);
    if (it == r.bundles.end())
        return false;
    r.bundles.erase(it);
    return true;
}

bool BundleRegistry::findBundle(std::string_view identifier, std::string& bundlePath)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.bundles.find(identifier);
    if (it == r.bundles.end())
        return false;
    bundlePath = it->second;
    return true;
}

} // namespace lumo
