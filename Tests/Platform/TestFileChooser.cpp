/*
 * Drives the file chooser without a window: answers are queued first, and each choose() takes the
 * next one, checks it against the request and returns a path or nothing. Requests are recorded and
 * log lines go to a sink, so the tests can tell a silent cancel from a refused answer or an empty
 * queue, which also return nothing. A hook that runs while the chooser is open may still queue the
 * answer.
 */
#include "FileChooser.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace lumo {
namespace {

struct ChooserCase {
    const char* name;
    FileChooserMode mode;
    std::vector<std::string> extensions;
    std::optional<std::string> scripted; // none: a scripted cancel
    std::optional<std::string> answer;
    // Separates the two ways to get no answer: a refused path logs a line, a scripted cancel does
    // not.
    bool logs;
};

TEST(FileChooser, AnswersFromTheScriptedQueue)
{
    const std::string nonBmp = "/home/u/\xF0\x9F\x8E\xB8 caf\xC3\xA9/\xE6\xBC\xA2\xE5\xAD\x97.cpf";
    // In "/p.cpf/name" the dot belongs to the folder, so the file has no extension and is refused.
    const ChooserCase cases[] = {
        {"open an allowed type", FileChooserMode::Open, {"cpf"}, "/p/a.cpf", "/p/a.cpf", false},
        {"the type compares without case", FileChooserMode::Open, {"wav"}, "/p/a.WAV", "/p/a.WAV", false},
        {"a type that is not offered", FileChooserMode::Open, {"cpf"}, "/p/a.cbf", std::nullopt, true},
        {"no extension where one is needed", FileChooserMode::Open, {"cpf"}, "/p.cpf/name", std::nullopt, true},
        {"every type when none is given", FileChooserMode::Open, {}, "/p/2015", "/p/2015", false},
        {"a save name is taken as typed", FileChooserMode::Save, {"cpf"}, "/p/name", "/p/name", false},
        {"a scripted cancel", FileChooserMode::Open, {"cpf"}, std::nullopt, std::nullopt, false},
        {"bytes beyond the basic plane come back unchanged", FileChooserMode::Open, {"cpf"}, nonBmp, nonBmp, false},
    };
    for (const ChooserCase& c : cases) {
        SCOPED_TRACE(c.name);
        FileChooser chooser;
        std::vector<std::string> lines;
        chooser.setLogSink([&lines](const std::string& line) { lines.push_back(line); });
        if (c.scripted)
            chooser.queueChoice(*c.scripted);
        else
            chooser.queueCancel();
        FileChooserRequest request;
        request.mode = c.mode;
        request.allowedExtensions = c.extensions;
        request.proposedName = "pre:set ?";
        EXPECT_EQ(chooser.choose(request), c.answer);
        // A refused answer is used up too; it does not stay queued for the next request.
        EXPECT_EQ(chooser.queuedAnswers(), 0u);
        EXPECT_EQ(lines.empty(), !c.logs);
        ASSERT_EQ(chooser.requests().size(), 1u);
        EXPECT_EQ(chooser.requests()[0].proposedName, "pre:set ?");
        EXPECT_EQ(chooser.requests()[0].mode, c.mode);
    }
}

TEST(FileChooser, AnswersComeInOrderAndAnEmptyQueueCancelsWithALogLine)
{
    FileChooser chooser;
    std::vector<std::string> lines;
    chooser.setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    chooser.queueChoice("/a/one.csv");
    chooser.queueCancel();
    chooser.queueChoice("/a/two.csv");
    EXPECT_EQ(chooser.queuedAnswers(), 3u);
    const FileChooserRequest request{FileChooserMode::Save, {"csv"}, "x", "/a"};
    EXPECT_EQ(chooser.choose(request), "/a/one.csv");
    EXPECT_EQ(chooser.choose(request), std::nullopt);
    EXPECT_EQ(chooser.choose(request), "/a/two.csv");
    // The scripted cancel among the three answers has logged nothing; the line expected below
    // comes from the empty queue alone.
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(chooser.choose(request), std::nullopt);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "File chooser: no answer queued, cancelled.");
    EXPECT_EQ(chooser.requests().size(), 4u);
    chooser.setLogSink(nullptr); // back to standard error; must still work
    EXPECT_EQ(chooser.choose(request), std::nullopt);
}

TEST(FileChooser, WhatHappensWhileOpenRunsBeforeTheAnswerIsTaken)
{
    FileChooser chooser;
    std::vector<std::string> seen;
    chooser.setWhileOpen([&](const FileChooserRequest& request) {
        // Records the queue before adding to it, so "0 queued" shows that the hook ran with no
        // answer waiting.
        seen.push_back(request.proposedName + " with " + std::to_string(chooser.queuedAnswers()) + " queued");
        // An answer queued while the panel is open is the one it gives.
        chooser.queueChoice("/late/" + request.proposedName);
    });
    const FileChooserRequest request{FileChooserMode::Open, {}, "first", ""};
    EXPECT_EQ(chooser.choose(request), "/late/first");
    // With the hook gone nothing refills the queue, so the next call cancels with one log line and
    // seen keeps its single entry.
    chooser.setWhileOpen(nullptr);
    std::vector<std::string> lines;
    chooser.setLogSink([&lines](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(chooser.choose(request), std::nullopt);
    EXPECT_EQ(seen, std::vector<std::string>{"first with 0 queued"});
    EXPECT_EQ(lines.size(), 1u);
}

} // namespace
} // namespace lumo
