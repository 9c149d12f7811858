/*
 * Runs the parser and the writer for the tests and turns their failures into test failures, or
 * into text when a failure is what the test expects.
 */
#include "XmlcTestSupport.h"

#include "DescriptionWriter.h"
#include "FileIO.h"
#include "SourceParser.h"

#include <gtest/gtest.h>

namespace xmlc_test {

using namespace lumo::xmlc;

Record parse(std::string_view xml)
{
    Record root;
    std::string error;
    // ASSERT cannot be used in a function that returns a value, so after a failure the caller
    // still gets the tree as it stands.
    EXPECT_TRUE(parseDescriptionSource(xml, "test.xml", root, error)) << error;
    return root;
}

Bytes compile(std::string_view xml)
{
    Bytes bytes;
    std::string error;
    EXPECT_TRUE(writeDescription(parse(xml), bytes, error)) << error;
    return bytes;
}

std::string compileError(std::string_view xml)
{
    Record root;
    Bytes bytes;
    std::string error;
    if (parseDescriptionSource(xml, "test.xml", root, error))
        writeDescription(root, bytes, error);
    return error;
}

std::string readFixture(const std::string& name)
{
    std::string data, error;
    EXPECT_TRUE(readWholeFile(std::string(LUMO_TEST_DATA_DIR) + "/" + name, data, error)) << error;
    return data;
}

} // namespace xmlc_test
