#pragma once
// Catches what is written to standard error between start() and finish(): the log of a loaded
// bundle goes there, and the host reports it in order with its own output. The text is kept in
// an anonymous temporary file, so a long log never blocks the writer.
#include <string>
#include <vector>

namespace dravelhost {

class LogCapture {
public:
    LogCapture() = default;
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // False, standard error left as it is, when no temporary file could be made.
    bool start();
    // Puts standard error back and returns the lines written meanwhile, without line feeds.
    std::vector<std::string> finish();

private:
    int savedFd = -1;
    int fileFd = -1;
};

} // namespace dravelhost
