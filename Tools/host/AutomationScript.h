#pragma once
// Parameter changes for a processing run, read from the command line ("ID=VALUE[@SECONDS]") and
// from automation files: one change a line, "SECONDS ID VALUE" or "SECONDS ID "TEXT"", where
// VALUE is normalised (0 to 1) and TEXT a display text, in double quotes with \" and \\ as
// its only escapes; '#' outside a text starts a comment; blank lines are skipped.
//
// Files come from users, so every limit is checked and every fault names its line: times are
// finite and from 0 to MaxSeconds, identifiers printable ASCII without blanks, quotes or '#',
// texts free of control characters.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace dravelhost {

struct AutomationEvent {
    double seconds = 0.0;
    std::string identifier;
    bool isText = false;
    double value = 0.0; // normalised, when not a text
    std::string text;

    bool operator==(const AutomationEvent&) const = default;
};

class AutomationScript {
public:
    static constexpr size_t MaxFileBytes = 16u << 20;
    static constexpr size_t MaxLineBytes = 4096;
    static constexpr size_t MaxIdentifierBytes = 255;
    static constexpr size_t MaxEvents = 1000000;
    static constexpr double MaxSeconds = 1.0e7;

    // Appends the changes of a file's content; false with error() set ("line N: ...") on the
    // first fault, when nothing of the content is kept.
    bool addFile(std::string_view content);
    // Appends the change of a --set (isText false) or --text option's value. A text option
    // takes what follows its last '@' as the time only when that is a valid time.
    bool addOption(std::string_view option, bool isText);

    // The changes ordered by time; changes at the same time keep the order they were added in.
    std::vector<AutomationEvent> sortedEvents() const;
    const std::vector<AutomationEvent>& events() const { return added; }
    const std::string& error() const { return lastError; }

private:
    bool parseLine(std::string_view line, AutomationEvent& event, bool& isBlank, std::string& fault) const;

    std::vector<AutomationEvent> added;
    std::string lastError;
};

// A time in seconds (0 to MaxSeconds) or a normalised value (0 to 1), the whole text a decimal
// number; false for anything else.
bool parseAutomationSeconds(std::string_view text, double& seconds);
bool parseAutomationValue(std::string_view text, double& value);
bool isAutomationIdentifier(std::string_view text);

} // namespace dravelhost
