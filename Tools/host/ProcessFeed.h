#pragma once
// Feeds a process run with the time an editor session lets pass: after t milliseconds in all,
// the whole blocks within round(t * rate / 1000) frames have run, so that the pieces add up to
// the time whatever their sizes, and the blocks are those of a run without an editor (the same
// render, the same boundaries for parameter changes). The first failure of the run is kept and
// ends the feeding.
#include <cstdint>
#include <string>

namespace dravelhost {

class ProcessRun;

class ProcessFeed {
public:
    explicit ProcessFeed(ProcessRun& run) : run(run) { }

    // Lets ms more milliseconds of audio run (negative counts as none); nothing while the run is
    // not in progress.
    void advance(std::int64_t ms);
    // The frames due after ms milliseconds in all at a rate.
    static long long framesDue(std::int64_t ms, double rate);

    bool failed() const { return hasFailed; }
    std::int64_t elapsedMs() const { return elapsed; }

private:
    ProcessRun& run;
    std::int64_t elapsed = 0;
    bool hasFailed = false;
};

} // namespace dravelhost
