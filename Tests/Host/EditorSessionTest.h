// A bundle test with one dravel-host editor session on the bundle's effect, driven by script
// lines on the host's loop with its manual clock.
#pragma once

#include "EditorSession.h"
#include "HostFixture.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace dravelhost::test {

class EditorSessionTest : public BundleTest {
protected:
    explicit EditorSessionTest(const char* bundlePath) : BundleTest(bundlePath) { }

    void TearDown() override
    {
        // The session goes before its printed stream and the bundle it runs.
        session.reset();
        if (printed != nullptr)
            std::fclose(printed);
        printed = nullptr;
        BundleTest::TearDown();
    }

    // A new session that prints to `printed`; false when its editor does not open.
    bool openSession()
    {
        session = std::make_unique<EditorSession>(log, effect(), loop, &clock, printed);
        return session->open();
    }

    // Runs script lines, each of which must succeed.
    void run(const std::vector<std::string>& lines)
    {
        EditorScript script;
        for (size_t i = 0; i < lines.size(); ++i)
            ASSERT_TRUE(script.addLine(lines[i], static_cast<int>(i) + 1)) << script.error();
        for (const EditorCommand& command : script.commands())
            ASSERT_TRUE(session->run(command)) << session->error();
    }

    // The parameter's display text on the host's side.
    static std::string shown(lumo::HostEffectParameters* parameters, const char* id)
    {
        double value = -1.0;
        char text[64] = "";
        EXPECT_EQ(parameters->GetParameterNormalizedValue(id, &value), lumo::HostResults::Ok) << id;
        EXPECT_EQ(parameters->GetParameterValueString(id, value, static_cast<int32_t>(sizeof text), text,
                                                      static_cast<int32_t>(sizeof text)),
                  lumo::HostResults::Ok)
            << id;
        return std::string(text);
    }

    // Where the session prints; the test opens it, TearDown closes it.
    std::FILE* printed = nullptr;
    std::unique_ptr<EditorSession> session;
};

} // namespace dravelhost::test
