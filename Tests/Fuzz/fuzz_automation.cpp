// Feeds arbitrary bytes to dravel-host's automation reader, as a file and, split at the first
// line feed, as a --set or --text option. What it accepts must obey the reader's limits, and
// written out again as a file it must read back to the same changes.
#include "AutomationScript.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using dravelhost::AutomationEvent;
using dravelhost::AutomationScript;

namespace {

// Checks the automation reader by a round trip: accepted events are tested against the limits,
// written as text, parsed by a second script and compared. The same input then serves as a single
// option if its first line is short enough. A broken property aborts, which the fuzzer reports as
// a crash; refused input is a normal outcome.
void check(bool condition)
{
    if (!condition)
        std::abort();
}

void checkEvent(const AutomationEvent& event)
{
    check(std::isfinite(event.seconds) && event.seconds >= 0.0 && event.seconds <= AutomationScript::MaxSeconds);
    check(dravelhost::isAutomationIdentifier(event.identifier));
    if (event.isText) {
        // The cast matters where char is signed: bytes from 0x80 up would be negative and fail the
        // lower limit.
        for (const char c : event.text)
            check(static_cast<unsigned char>(c) >= 0x20 && c != 0x7F);
    } else {
        check(std::isfinite(event.value) && event.value >= 0.0 && event.value <= 1.0);
    }
}

std::string written(const AutomationEvent& event)
{
    char number[64];
    // Seventeen significant digits bring a double back exactly, which the equality check on reread
    // events needs.
    std::snprintf(number, sizeof number, "%.17g ", event.seconds);
    std::string line = number + event.identifier + " ";
    if (event.isText) {
        line += '"';
        for (const char c : event.text) {
            // Quotes and backslashes get a backslash in front, so a"b is written as "a\"b" and the
            // text does not end early.
            if (c == '"' || c == '\\')
                line += '\\';
            line += c;
        }
        line += '"';
    } else {
        std::snprintf(number, sizeof number, "%.17g", event.value);
        line += number;
    }
    return line + "\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    AutomationScript script;
    if (script.addFile(bytes)) {
        std::string again;
        for (const AutomationEvent& event : script.events()) {
            checkEvent(event);
            again += written(event);
        }
        AutomationScript reread;
        check(reread.addFile(again));
        check(reread.events() == script.events());
    } else {
        // Refusal is all or nothing: no events from earlier lines may remain, and an error must be
        // given.
        check(script.events().empty() && !script.error().empty());
    }

    const size_t feed = bytes.find('\n');
    if (feed != std::string_view::npos && feed <= AutomationScript::MaxLineBytes) {
        AutomationScript options;
        // The lowest bit of the first byte picks the kind, and that byte stays in the option: 'a'
        // (0x61) gives text, 'b' (0x62) a value.
        const bool isText = size > 0 && (data[0] & 1) != 0;
        if (options.addOption(bytes.substr(0, feed), isText)) {
            check(options.events().size() == 1);
            checkEvent(options.events()[0]);
            check(options.events()[0].isText == isText);
        } else {
            check(options.events().empty());
        }
    }
    return 0;
}
