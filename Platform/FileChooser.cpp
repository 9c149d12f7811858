/*
 * Answers file requests from a script. queueChoice and queueCancel append to one queue; choose
 * records the request, runs the while-open action and only then takes the front entry. An Open
 * answer is checked against the request's extensions, and a mismatch still uses up its entry. The
 * constructor and setLogSink keep the sink non-empty, so log calls it unchecked.
 */
#include "FileChooser.h"

#include <cstdio>

namespace lumo {

namespace {

char asciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameExtension(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

// The text after the last "." of the last path element; empty when it has none.
std::string extensionOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of('.');
    // For "/a.b/file" the last dot is at 2 and the name starts at 5, so a folder's dot is not
    // taken for an extension.
    if (dot == std::string::npos || dot < nameStart)
        return {};
    return path.substr(dot + 1);
}

void writeToStandardError(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

} // namespace

FileChooser::FileChooser() : logSink_(writeToStandardError) {}

void FileChooser::queueChoice(std::string utf8Path)
{
    answers_.emplace_back(std::move(utf8Path));
}

void FileChooser::queueCancel()
{
    answers_.emplace_back(std::nullopt);
}

std::optional<std::string> FileChooser::choose(const FileChooserRequest& request)
{
    // Recorded before the action runs, so an action that reads requests() already finds this one.
    requests_.push_back(request);
    if (whileOpen_) {
        // A copy: the action may replace itself.
        const auto action = whileOpen_;
        action(request);
    }
    // Looked at after the action, which may therefore queue the very answer this run takes.
    if (answers_.empty()) {
        log("File chooser: no answer queued, cancelled.");
        return std::nullopt;
    }
    std::optional<std::string> answer = std::move(answers_.front());
    answers_.pop_front();
    if (!answer || answer->empty() || request.mode != FileChooserMode::Open || request.allowedExtensions.empty())
        return answer;
    const std::string extension = extensionOf(*answer);
    for (const std::string& allowed : request.allowedExtensions)
        if (sameExtension(extension, allowed))
            return answer;
    log("File chooser: '" + *answer + "' is not of an allowed type, cancelled.");
    return std::nullopt;
}

void FileChooser::setLogSink(std::function<void(const std::string&)> sink)
{
    logSink_ = sink ? std::move(sink) : writeToStandardError;
}

void FileChooser::log(const std::string& line) const
{
    logSink_(line);
}

} // namespace lumo
