// String conversions: UTF-8 decoding and encoding of a 1 MB text, and decimal formatting and
// parsing (ftos / stof) next to std::to_chars / std::from_chars on the same values.
#include "CBuffer.h"
#include "CString.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <random>
#include <string>
#include <vector>

namespace {

using lumo::CString;
using Blob = lumo::CBuffer<unsigned char, 48, lumo::CLumoMemAllocator>;

constexpr size_t TextBytes = 1 << 20;

// About 1 MB of UTF-8 made of the given characters, cycled.
std::string makeText(const std::vector<const char*>& pieces)
{
    std::string text;
    for (size_t i = 0; text.size() < TextBytes; ++i)
        text += pieces[i % pieces.size()];
    return text;
}

// Words with accented letters only: decodes to an 8-bit string.
const std::string& latinText()
{
    static const std::string text = makeText({"Guitar ", "overdrive ", "caf\xC3\xA9 ", "na\xC3\xAFve ", "\xC3\xA9t\xC3\xA9 "});
    return text;
}

// The same with a euro sign and a note symbol among them: decodes to a 32-bit string.
const std::string& wideText()
{
    static const std::string text =
        makeText({"Guitar ", "overdrive ", "caf\xC3\xA9 ", "\xE2\x82\xAC" "5 ", "\xF0\x9D\x85\x9E ", "\xC3\xA9t\xC3\xA9 "});
    return text;
}

void decode(benchmark::State& state, const std::string& text)
{
    CString s;
    for (auto _ : state) {
        s.assignUTF8(reinterpret_cast<const unsigned char*>(text.c_str()));
        benchmark::DoNotOptimize(s.getASCIIPtr());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    state.counters["chars"] = s.getLength();
}

void encode(benchmark::State& state, const std::string& text)
{
    CString s;
    s.assignUTF8(reinterpret_cast<const unsigned char*>(text.c_str()));
    Blob blob;
    for (auto _ : state) {
        s.convertToUTF8(blob);
        benchmark::DoNotOptimize(blob.getPtr());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_DecodeUTF8_8bit(benchmark::State& state)
{
    decode(state, latinText());
}
void BM_DecodeUTF8_32bit(benchmark::State& state)
{
    decode(state, wideText());
}
void BM_EncodeUTF8_8bit(benchmark::State& state)
{
    encode(state, latinText());
}
void BM_EncodeUTF8_32bit(benchmark::State& state)
{
    encode(state, wideText());
}
BENCHMARK(BM_DecodeUTF8_8bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeUTF8_32bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeUTF8_8bit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeUTF8_32bit)->Unit(benchmark::kMicrosecond);

// ---- Decimals ----

constexpr int ValueCount = 4096;
constexpr int Decimals = 4; // the attribute text form of a double

const std::vector<double>& values()
{
    static const std::vector<double> made = [] {
        std::mt19937_64 random(2024);
        std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
        std::uniform_int_distribution<int> scale(-3, 6);
        std::vector<double> v;
        for (int i = 0; i < ValueCount; ++i) {
            const int s = scale(random);
            double x = mantissa(random);
            for (int k = 0; k < s; ++k)
                x *= 10.0;
            for (int k = 0; k > s; --k)
                x /= 10.0;
            v.push_back(x);
        }
        return v;
    }();
    return made;
}

// The texts both parsers read: the fixed 4-decimal form of every value.
const std::vector<std::string>& texts()
{
    static const std::vector<std::string> made = [] {
        std::vector<std::string> t;
        for (double v : values())
            t.emplace_back(CString::ftos(v, Decimals).getASCIIPtr());
        return t;
    }();
    return made;
}

// ftos and std::to_chars do different jobs, so they are compared in the one form both have:
// a fixed number of decimals (4). ftos rounds value * 10^4 to a 64-bit integer and prints its
// digits into a new CString (held inline at these lengths; values past 9.2e14 saturate);
// std::to_chars in fixed form prints the exact decimal value of the double, correctly rounded
// to 4 decimals, into the caller's buffer. Its default (shortest exact) form, which
// round-trips every double, is another job and is not compared.
void BM_Format_ftos(benchmark::State& state)
{
    for (auto _ : state)
        for (double v : values()) {
            const CString s = CString::ftos(v, Decimals);
            benchmark::DoNotOptimize(s.getASCIIPtr());
        }
    state.SetItemsProcessed(state.iterations() * ValueCount);
}

void BM_Format_to_chars(benchmark::State& state)
{
    char buffer[64];
    for (auto _ : state)
        for (double v : values()) {
            const auto result = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, Decimals);
            benchmark::DoNotOptimize(result.ptr);
        }
    state.SetItemsProcessed(state.iterations() * ValueCount);
}

void BM_Parse_stof(benchmark::State& state)
{
    std::vector<CString> strings;
    for (const std::string& t : texts())
        strings.emplace_back(t.c_str());
    for (auto _ : state)
        for (const CString& s : strings) {
            bool ok = false;
            benchmark::DoNotOptimize(s.stof(&ok));
        }
    state.SetItemsProcessed(state.iterations() * ValueCount);
}

void BM_Parse_from_chars(benchmark::State& state)
{
    for (auto _ : state)
        for (const std::string& t : texts()) {
            double v = 0.0;
            std::from_chars(t.data(), t.data() + t.size(), v);
            benchmark::DoNotOptimize(v);
        }
    state.SetItemsProcessed(state.iterations() * ValueCount);
}

void BM_RoundTrip_ftos_stof(benchmark::State& state)
{
    for (auto _ : state)
        for (double v : values()) {
            bool ok = false;
            benchmark::DoNotOptimize(CString::ftos(v, Decimals).stof(&ok));
        }
    state.SetItemsProcessed(state.iterations() * ValueCount);
}

void BM_RoundTrip_to_chars_from_chars(benchmark::State& state)
{
    char buffer[64];
    for (auto _ : state)
        for (double v : values()) {
            const auto written = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, Decimals);
            double back = 0.0;
            std::from_chars(buffer, written.ptr, back);
            benchmark::DoNotOptimize(back);
        }
    state.SetItemsProcessed(state.iterations() * ValueCount);
}

BENCHMARK(BM_Format_ftos);
BENCHMARK(BM_Format_to_chars);
BENCHMARK(BM_Parse_stof);
BENCHMARK(BM_Parse_from_chars);
BENCHMARK(BM_RoundTrip_ftos_stof);
BENCHMARK(BM_RoundTrip_to_chars_from_chars);

} // namespace
