/*
 * Redirects the standard error descriptor itself to a temporary file, so output is caught whether
 * it comes through stdio or straight from write(). start() keeps a duplicate of the old
 * descriptor, and finish() restores it and splits the file into lines.
 */
#include "LogCapture.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace dravelhost {

LogCapture::~LogCapture()
{
    if (savedFd >= 0)
        finish();
}

bool LogCapture::start()
{
    if (savedFd >= 0)
        return false;
    std::fflush(stderr);
    char name[] = "/tmp/dravel-host-log-XXXXXX";
    fileFd = mkstemp(name);
    if (fileFd < 0)
        return false;
    // The file stays usable through its descriptor and vanishes when that is closed.
    unlink(name);
    savedFd = dup(STDERR_FILENO);
    if (savedFd < 0 || dup2(fileFd, STDERR_FILENO) < 0) {
        if (savedFd >= 0)
            close(savedFd);
        close(fileFd);
        savedFd = fileFd = -1;
        return false;
    }
    return true;
}

std::vector<std::string> LogCapture::finish()
{
    std::vector<std::string> lines;
    if (savedFd < 0)
        return lines;
    // Buffered text must reach the file before the descriptor is switched back.
    std::fflush(stderr);
    dup2(savedFd, STDERR_FILENO);
    close(savedFd);
    savedFd = -1;

    std::string text;
    char buffer[4096];
    if (lseek(fileFd, 0, SEEK_SET) == 0) {
        for (ssize_t n; (n = read(fileFd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
    }
    close(fileFd);
    fileFd = -1;

    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // "a\n\nb\n" gives "a", "" and "b"; the final line feed adds no empty line.
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

} // namespace dravelhost
