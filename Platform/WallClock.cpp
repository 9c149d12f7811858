#include "WallClock.h"

#include <atomic>
#include <cstdio>

namespace lumo {

namespace {

// The set time and whether one is set, apart: a test sets the time on its own thread while
// other threads may read the clock.
std::atomic<long long> setSeconds{0};
std::atomic<bool> isSet{false};

} // namespace

std::time_t WallClock::now()
{
    if (isSet.load(std::memory_order_acquire))
        return static_cast<std::time_t>(setSeconds.load(std::memory_order_relaxed));
    return std::time(nullptr);
}

std::string WallClock::text()
{
    return format(now());
}

std::string WallClock::format(std::time_t time)
{
    static const char* const Weekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // localtime_r reads the time zone only once; ctime follows a changed TZ, and so does this.
    // glibc's tzset takes its own lock.
    tzset();
    std::tm parts{};
    if (localtime_r(&time, &parts) == nullptr)
        return std::string();
    if (parts.tm_wday < 0 || parts.tm_wday > 6 || parts.tm_mon < 0 || parts.tm_mon > 11)
        return std::string();
    // The year is printed in full, as ctime does for four-digit years; wider years simply widen.
    char buffer[64];
    const int n = std::snprintf(buffer, sizeof buffer, "%s %s %2d %02d:%02d:%02d %lld\n", Weekdays[parts.tm_wday],
                                Months[parts.tm_mon], parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec,
                                static_cast<long long>(parts.tm_year) + 1900);
    if (n <= 0 || n >= static_cast<int>(sizeof buffer))
        return std::string();
    return std::string(buffer, static_cast<std::size_t>(n));
}

void WallClock::setTime(std::time_t time)
{
    setSeconds.store(static_cast<long long>(time), std::memory_order_relaxed);
    isSet.store(true, std::memory_order_release);
}

void WallClock::useSystemTime()
{
    isSet.store(false, std::memory_order_release);
}

} // namespace lumo
