#include "BundleRegistry.h"

#include <map>
#include <mutex>

namespace lumo {

namespace {

// Built on first use and never destroyed, so that look-ups stay valid during the static
// destruction of whatever registered.
struct Registry {
    std::mutex mutex;
    std::map<std::string, std::string, std::less<>> bundles;
};

Registry& registry()
{
    static Registry* instance = new Registry;
    return *instance;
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
