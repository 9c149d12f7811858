#pragma once
// The wall clock: the local date and time as text in the C library's ctime form,
// "Thu Dec  3 09:05:00 2026\n" (day padded to two places with a blank). The weekday and month
// names are always the English abbreviations, whatever the locale, because callers take the
// text apart by position and name. Built with localtime_r, so any thread may ask; the time zone
// is the process's (TZ).
//
// A test may set the time the clock reports; until it lets go, the system time is not read.
#include <ctime>
#include <string>

namespace lumo {

class WallClock {
public:
    WallClock() = delete;

    // Seconds since the epoch: the set time, else the system's.
    static std::time_t now();

    // now() as text.
    static std::string text();

    // Any time as text; the empty string when the time cannot be broken down (out of the
    // years the C library represents).
    static std::string format(std::time_t time);

    // Makes now() report `time` until useSystemTime().
    static void setTime(std::time_t time);
    static void useSystemTime();
};

} // namespace lumo
