#pragma once
// The calls a loaded plug-in made on its host, one line each, in the order they arrived, from
// any thread.
#include <mutex>
#include <string>
#include <vector>

namespace dravelhost {

class CallLog {
public:
    void add(std::string line);
    std::vector<std::string> lines() const;
    // The lines that begin with the prefix.
    std::vector<std::string> linesStartingWith(const std::string& prefix) const;
    void clear();

private:
    mutable std::mutex lock;
    std::vector<std::string> entries;
};

} // namespace dravelhost
