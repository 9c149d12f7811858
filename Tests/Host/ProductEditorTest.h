// An editor session on the product's bundle with empty preference folders of its own: colours,
// banks and settings come from the product's defaults, never from what this machine stored.
#pragma once

// First: it names ::testing before the host's headers bring their own namespaces in.
#include "TestAppDataFolders.h"

#include "BundleRenderer.h"
#include "EditorSessionTest.h"
#include "PrefsFoldersTest.h"

#include <vector>

namespace dravelhost::test {

class ProductEditorTest : public PrefsFoldersTest<EditorSessionTest> {
protected:
    // prefsPrefix names the temporary preference folders; bundlePath is the product or a bundle
    // built from the same descriptions and creator table.
    explicit ProductEditorTest(const char* prefsPrefix, const char* bundlePath = DRAVEL_TEST_PRODUCT_BUNDLE)
        : PrefsFoldersTest(prefsPrefix, bundlePath)
    {
    }

    // A parameter of an instance set from its text, as automation sets it.
    static void setText(HostedInstance& instance, const char* id, const char* text)
    {
        double value = -1.0;
        ASSERT_EQ(instance.parameters()->GetParameterValueFromString(id, &value, text), 0) << id << " " << text;
        ASSERT_EQ(instance.parameters()->UpdateParameterNormalizedValue(id, value, lumo::UpdateSourceAutomation), 0)
            << id;
    }
    // The preset an instance's state chunk carries: one compressed block tagged "aprs".
    static bool presetOf(HostedInstance& instance, lumo::CAudioPreset& preset)
    {
        std::vector<unsigned char> chunk;
        return instance.saveState(chunk) && dravelmeasure::presetOfChunk(chunk, preset);
    }
};

} // namespace dravelhost::test
