#pragma once
// The product's own files as the product tests embed them (Tests/Product/CMakeLists.txt): the
// shared description, the impulse set and the graphic sets the description names, under the
// names the product's resource directory gives them.
#include "CApplication.h"
#include "GfxResources.h"

#include <cstddef>

extern "C" {
extern const unsigned char ProductTest_ProductSharedData[];
extern const size_t ProductTest_ProductSharedData_size;
extern const unsigned char ProductTest_Impulses[];
extern const size_t ProductTest_Impulses_size;
#define PRODUCT_TEST_DECLARE(symbol, name)                                                          \
    extern const unsigned char ProductTest_##symbol[];                                              \
    extern const size_t ProductTest_##symbol##_size;
DRAVEL_GFX_RESOURCES(PRODUCT_TEST_DECLARE)
}

#define PRODUCT_TEST_ROW(symbol, name) {ProductTest_##symbol, &ProductTest_##symbol##_size, name},
// The rows of those files, to begin a resource table with.
#define PRODUCT_TEST_PRODUCT_ROWS                                                                   \
    DRAVEL_GFX_RESOURCES(PRODUCT_TEST_ROW)                                                          \
    {ProductTest_Impulses, &ProductTest_Impulses_size, "Impulses/DravelImpulses.fs"},               \
    {ProductTest_ProductSharedData, &ProductTest_ProductSharedData_size, "SharedData.xml"},

namespace lumo::producttest {

inline const CApplication::CResourceInfo ProductResources[] = {
    PRODUCT_TEST_PRODUCT_ROWS
    {nullptr, nullptr, ""},
};

} // namespace lumo::producttest
