/*
 * Checks the two resources linked into the test program against the fixture files they should
 * equal. The description has to match a fresh compile of embedded.xml and be readable straight
 * from its array; the raw file has to match raw.bin, with alignment and a closing zero on top.
 */
#include "DescriptionReader.h"
#include "XmlcTestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>

// Linked in by lumo_xmlc_test_resources: a description compiled at build time and a raw file.
extern "C" const unsigned char lumo_test_embedded_description[];
extern "C" const std::size_t lumo_test_embedded_description_size;
extern "C" const unsigned char lumo_test_embedded_raw[];
extern "C" const std::size_t lumo_test_embedded_raw_size;

using namespace xmlc_test;

TEST(EmbeddedResources, BuildTimeDescriptionEqualsTheCompiledFixture)
{
    const Bytes expected = compile(readFixture("embedded.xml"));
    const Bytes embedded(lumo_test_embedded_description,
                         lumo_test_embedded_description + lumo_test_embedded_description_size);
    EXPECT_EQ(embedded, expected);

    lumo::xmlc::Record root;
    std::string error;
    ASSERT_TRUE(lumo::xmlc::readDescription(lumo_test_embedded_description, lumo_test_embedded_description_size, root,
                                            error))
        << error;
    // at() throws if there are fewer than three children, so a short tree fails the test.
    EXPECT_EQ(root.node.children.at(2).name, "plugin");
}

TEST(EmbeddedResources, RawFileIsEmbeddedByteForByteAlignedAndZeroTerminated)
{
    const std::string file = readFixture("raw.bin");
    // Sizes must agree before the array is read by that length.
    ASSERT_EQ(lumo_test_embedded_raw_size, file.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(lumo_test_embedded_raw), lumo_test_embedded_raw_size), file);
    // The terminator lies one past the stated size and isn't counted in it.
    EXPECT_EQ(lumo_test_embedded_raw[lumo_test_embedded_raw_size], 0);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lumo_test_embedded_raw) % 16, 0u);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(lumo_test_embedded_description) % 16, 0u);
}
