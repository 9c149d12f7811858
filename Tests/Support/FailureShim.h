#pragma once
// The failure shim (FailureShim.c) as tests use it: the environment that preloads it into a
// program and sets its rules, and whether a run met it. Only executables built with
// LUMO_FAILURE_SHIM (the shim's path) include this.
#include <cerrno>
#include <string>
#include <vector>

namespace lumo::testsupport {

// One rule: calls of `call` ("open", "flock", "rename", "write") on a path ending in `path` fail
// with `error`, the first `times` of them in each process (-1: every one).
struct FailingCall {
    std::string call;
    int error;
    int times;
    std::string path;
};

inline std::string failureRules(const std::vector<FailingCall>& calls)
{
    std::string rules;
    for (const FailingCall& c : calls) {
        if (!rules.empty())
            rules += ";";
        rules += c.call + ":" + std::to_string(c.error) + ":" + std::to_string(c.times) + ":" + c.path;
    }
    return rules;
}

// Shell words that run the program after them with the shim in its way.
inline std::string failureShimPrefix(const std::vector<FailingCall>& calls)
{
    return std::string("LD_PRELOAD='") + LUMO_FAILURE_SHIM + "' LUMO_FAIL_CALLS='" + failureRules(calls) + "'";
}

// Whether the shim made a call fail in a run whose standard error is in output (a sanitizer's
// own interceptor of the call may stand before it, and the call then never reaches it).
inline bool metFailureShim(const std::string& output)
{
    return output.find("fail-shim: ") != std::string::npos;
}

} // namespace lumo::testsupport
