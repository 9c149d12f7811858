#pragma once
// The text view tests' fixture run outside gtest's runner, with its window open: the benchmarks
// build their views on it. opened is false when the window did not open.
#include "TextViewSupport.h"

class TextViewBenchRig : public lumo::textviewtest::TextViewTest {
public:
    TextViewBenchRig()
    {
        SetUp();
        opened = openWindow() != nullptr;
    }
    ~TextViewBenchRig() override { TearDown(); }
    TextViewBenchRig(const TextViewBenchRig&) = delete;
    TextViewBenchRig& operator=(const TextViewBenchRig&) = delete;

    void TestBody() override {}

protected:
    bool opened = false;
};
