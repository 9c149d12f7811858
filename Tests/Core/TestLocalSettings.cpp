// The editor's scale factor kept in the product's application data.
#include "CAppDataLocal.h"
#include "CLocalSettings.h"
#include "TestAppDataFolders.h"

#include <gtest/gtest.h>

#include <memory>

using namespace lumo;
using namespace lumo::apptest;

namespace {

class LocalSettings : public AppDataFolders {};

struct ScaleCase {
    const char* stored; // null: nothing stored
    double scale;
};

} // namespace

TEST_F(LocalSettings, ScaleIsTheStoredNumberOrOne)
{
    const ScaleCase cases[] = {{nullptr, 1.0}, {"1.5", 1.5}, {"abc", 1.0}, {"0.75", 0.75},
                               {"3", 3.0},     {"", 1.0},    {"-2", -2.0}, {"1,25", 1.25}};
    for (const ScaleCase& c : cases) {
        std::unique_ptr<CAppData> store(new CAppDataLocal("Quenlor", "Audio Plug-Ins", "Dravel"));
        if (c.stored != nullptr)
            store->setString(CString("ui-scale"), CString(c.stored), nullptr);
        EXPECT_DOUBLE_EQ(CLocalSettings::getScaleFrom(*store), c.scale) << (c.stored ? c.stored : "(none)");
        std::filesystem::remove_all(user);
    }
}

// The scale an editor opens at: the offered scale nearest a positive finite number (the smaller
// of two as near), 1.0 for anything else; whether that is the stored text's number unchanged.
TEST(LocalSettingsScale, AnEditorOpensAtTheNearestOfferedScale)
{
    const struct {
        const char* stored;
        double scale;
        bool asStored;
    } cases[] = {
        {"1.0", 1.0, true},    {"0.8", 0.8, true},    {"1.25", 1.25, true},  {"1.5", 1.5, true},
        {"0.5", 0.8, false},   {"0.25", 0.8, false},  {"1e-300", 0.8, false}, {"0.84", 0.8, false},
        {"0.85", 0.8, false},  {"0.86", 0.9, false},  {"1.17", 1.1, false},  {"1.375", 1.25, false},
        {"1.18", 1.25, false}, {"1.4", 1.5, false},   {"2", 1.5, false},     {"1e300", 1.5, false},
        {"0", 1.0, false},     {"-0.5", 1.0, false},  {"-1e300", 1.0, false}, {"nan", 1.0, false},
        {"inf", 1.0, false},   {"-inf", 1.0, false},  {"abc", 1.0, false},   {"", 1.0, false},
        {"1,25", 1.25, true},  {" 1.5", 1.5, true},   {"1.5 ", 1.5, true},   {"\t1.1\n", 1.1, true},
        {" 0.5 ", 0.8, false}, {" ", 1.0, false},     {"1.5x", 1.0, false},
    };
    for (const auto& c : cases) {
        bool asStored = !c.asStored;
        EXPECT_DOUBLE_EQ(CLocalSettings::usableScale(CString(c.stored), &asStored), c.scale) << c.stored;
        EXPECT_EQ(asStored, c.asStored) << c.stored;
    }
}

// The product's own store, pointed at the temporary folders for one test and left as new.
class ProductStore : public AppDataFolders {
protected:
    void SetUp() override
    {
        AppDataFolders::SetUp();
        AppDataLocal.reset();
    }
    void TearDown() override
    {
        AppDataLocal.reset();
        AppDataFolders::TearDown();
    }
};

TEST_F(ProductStore, ScaleOfTheProductStore)
{
    const CLocalSettings settings;
    EXPECT_DOUBLE_EQ(settings.getScale(), 1.0);
    AppDataLocal.setString(CString("ui-scale"), CString("1.5"), nullptr);
    EXPECT_DOUBLE_EQ(settings.getScale(), 1.5);
    EXPECT_TRUE(std::filesystem::exists(user / "Quenlor/Audio Plug-Ins/Dravel/ui-scale"));
}
