#pragma once
// Bundle identifiers and the folders of their bundles, filled by a plug-in when it is loaded
// (from ModulePath) and looked up by identifier. Identifiers compare exactly. Thread-safe.
#include <string>
#include <string_view>

namespace lumo {

class BundleRegistry {
public:
    // Sets (or replaces) the bundle folder of an identifier. An empty identifier is refused.
    static bool registerBundle(std::string_view identifier, std::string_view bundlePath);
    // Returns whether the identifier was registered.
    static bool unregisterBundle(std::string_view identifier);
    // False, leaving `bundlePath` alone, for an identifier that is not registered.
    static bool findBundle(std::string_view identifier, std::string& bundlePath);
};

} // namespace lumo
