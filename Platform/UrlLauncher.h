#pragma once
// Hands a web address to the desktop's handler, as a user's click on a link does.
//
// Only http and https addresses (scheme in any case, followed by "://" and something) without
// control characters (C0, DEL, and the C1 range as UTF-8) and of at most MaxUrlBytes bytes are
// opened; the bytes are taken as UTF-8 and passed on unchanged. The handler program is
// "xdg-open", or the one named by the environment variable LUMO_URL_OPENER; its value "off"
// opens nothing (test runs set it). The program is started with posix_spawnp and the argument
// list {program, url}: no shell ever sees the address, and an address cannot be read as an
// option since it starts with its scheme. open() returns at once; a detached thread waits for
// the child, so no zombie is left and the caller never blocks.
//
// Tests install a stand-in that receives the addresses that would have been opened instead.
// Logging is the caller's: the result says what happened.
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace lumo {

class UrlLauncher {
public:
    static constexpr std::size_t MaxUrlBytes = 8192;
    static constexpr const char* DefaultProgram = "xdg-open";
    static constexpr const char* ProgramVariable = "LUMO_URL_OPENER";

    enum class Outcome {
        Started,     // the program runs (pid set)
        HandedOver,  // the stand-in received the address
        Off,         // LUMO_URL_OPENER is "off"
        Refused,     // not an address this launcher opens
        SpawnFailed, // the program could not be started (reason set)
    };

    struct Result {
        Outcome outcome = Outcome::Refused;
        pid_t pid = -1;
        std::string program;
        std::string reason;
    };

    using StandIn = std::function<void(const std::string& url)>;

    UrlLauncher() = delete;

    static bool isOpenable(std::string_view url);
    static Result open(std::string_view url);

    // The program open() would start: LUMO_URL_OPENER when set and not empty, else xdg-open.
    static std::string program();

    // Replaces starting a program by handing the address to `standIn` (an empty function
    // restores the real launch). Refused addresses never reach it.
    static void setStandIn(StandIn standIn);

    // Blocks until every child started so far has been reaped; for tests, which check that no
    // child is left behind.
    static void waitForChildren();
    // Children started and not reaped yet.
    static int runningChildren();

    // The address with every control byte written as "\xNN", cut after `limit` bytes with "...":
    // a form fit for one log line.
    static std::string printable(std::string_view url, std::size_t limit = 256);
};

} // namespace lumo
