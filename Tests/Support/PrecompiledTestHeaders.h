#pragma once

// GoogleTest and the standard headers most tests include: under clang every test executable
// precompiles them once (Tests/CMakeLists.txt), so that no test source parses them again.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>
