/*
 * Keeps text lines in arrival order behind one mutex, which every method holds for its whole run.
 * Readers get copies, so later calls do not alter them.
 */
#include "CallLog.h"

namespace dravelhost {

void CallLog::add(std::string line)
{
    std::lock_guard<std::mutex> guard(lock);
    entries.push_back(std::move(line));
}

std::vector<std::string> CallLog::lines() const
{
    std::lock_guard<std::mutex> guard(lock);
    return entries;
}

std::vector<std::string> CallLog::linesStartingWith(const std::string& prefix) const
{
    std::lock_guard<std::mutex> guard(lock);
    std::vector<std::string> found;
    // A line shorter than the prefix does not match.
    for (const std::string& line : entries)
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

void CallLog::clear()
{
    std::lock_guard<std::mutex> guard(lock);
    entries.clear();
}

} // namespace dravelhost
