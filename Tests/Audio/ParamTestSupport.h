#pragma once
// What the parameter-model tests share: a writer of hand-made little-endian byte tables, the
// stream form of any record as bytes, a value converter of the tests' own (no product
// converter is involved), and a fixture whose shared tree holds two of them.
#include "CAudioParamConverter.h"
#include "CAudioParamInfo.h"
#include "CMemoryReader.h"
#include "CObject.h"
#include "TestStreamHelpers.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

namespace lumo::paramtest {

using streamtest::Bytes;
using streamtest::firstLine;
using testsupport::str;

// Builds a byte table field by field, as a format's description lists them.
class ByteTable {
public:
    ByteTable& i32(int32_t v)
    {
        streamtest::appendLE32(bytes, static_cast<uint32_t>(v));
        return *this;
    }
    ByteTable& ints(std::initializer_list<int32_t> values)
    {
        for (int32_t v : values)
            i32(v);
        return *this;
    }
    ByteTable& f64(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, 8);
        for (int i = 0; i < 8; ++i)
            bytes.push_back(static_cast<unsigned char>(bits >> (8 * i)));
        return *this;
    }
    // The core string form: byte count and the bytes (ASCII here).
    ByteTable& text(const std::string& text)
    {
        i32(static_cast<int32_t>(text.size()));
        bytes.insert(bytes.end(), text.begin(), text.end());
        return *this;
    }
    ByteTable& raw(const Bytes& more)
    {
        bytes.insert(bytes.end(), more.begin(), more.end());
        return *this;
    }
    operator const Bytes&() const { return bytes; }

    Bytes bytes;
};

// Checks a refusal: its message line, a last position line in the source file given, and no
// object name on any line (records belong to no object).
inline void expectRefusal(long error, const std::string& message, const char* source, const char* name)
{
    const std::vector<std::string> lines = streamtest::allLines(error);
    ASSERT_FALSE(lines.empty()) << name;
    EXPECT_EQ(lines[0], message) << name;
    EXPECT_EQ(lines.back().rfind(std::string(source) + "( ", 0), 0u) << name << ": " << lines.back();
    for (const std::string& line : lines)
        EXPECT_EQ(line.find(" // "), std::string::npos) << name << ": " << line;
}

// What a record writes, through its store or exportData.
template <class Write>
Bytes written(Write write)
{
    streamtest::RecordingStream out;
    const long error = write(out);
    EXPECT_EQ(firstLine(error), "");
    return out.bytes;
}

// The head of a zlib block stating length unpacked bytes, its checksum right, and nothing after
// it: a reader that inflated before checking the length would fail on the missing stream instead.
inline Bytes blockHeadStating(int tag, int length)
{
    Bytes head = ByteTable().i32(tag).i32(length).bytes;
    uint32_t a = 1, b = 0;
    for (size_t i = 4; i < 8; ++i) {
        a = (a + head[i]) % 65521;
        b = (b + a) % 65521;
    }
    return ByteTable().raw(head).i32(static_cast<int32_t>(b << 16 | a)).bytes;
}

// The same bytes behind a positioned stream of another kind: read field by field, with the
// memory reader's own checks and messages.
class InPlaceOtherStream : public CPosInputStream {
public:
    explicit InPlaceOtherStream(const Bytes& bytes) : copy(bytes), inner(copy.data(), static_cast<int>(copy.size())) {}
    long skip(int count) override { return inner.skip(count); }
    long read(void* data, int count) override { return inner.read(data, count); }
    long readStreamed(void* data, int& count) override { return inner.readStreamed(data, count); }
    long getPosition(long long& position) override { return inner.getPosition(position); }
    long setPosition(long long position) override { return inner.setPosition(position); }
    long getSize(long long& size) override { return inner.getSize(size); }

private:
    Bytes copy;
    CMemoryReader inner;
};

// A reader over an exact heap copy, so that the sanitizers see any read past the bytes.
struct ExactReader {
    explicit ExactReader(const Bytes& bytes) : copy(bytes), reader(copy.data(), static_cast<int>(copy.size())) { }
    Bytes copy;
    CMemoryReader reader;
};

// A linear converter of the tests: a number times the "scale" attribute (1 when absent); an
// unreadable text gives 0 and failure. It writes values with three decimals.
class CTestConverter : public CAudioParamConverter {
public:
    static CObject* create() { return new CTestConverter; }

    long initChilds() override
    {
        const long error = CAudioParamConverter::initChilds();
        const CAttribute* attr = findAttribute("scale");
        scale = attr != nullptr ? getDoubleAttribute("scale") : 1.0;
        return error;
    }
    double convertStringToReal(const CAudioParamInfo& info, int component, const CString& text,
                               bool* ok) const override
    {
        double lo, hi;
        getRange(info, component, lo, hi);
        return clampToRange(convertStringToRealInit(info, component, text, ok), lo, hi);
    }
    double convertStringToRealInit(const CAudioParamInfo&, int, const CString& text, bool* ok) const override
    {
        bool read = false;
        const double value = text.getDouble(0.0, &read);
        if (ok != nullptr)
            *ok = read;
        return read ? value * scale : 0.0;
    }
    CString convertRealToString(const CAudioParamInfo&, int, double value, const CAudioParamData*,
                                int) const override
    {
        return CString::ftos(value / scale, 3);
    }

    double scale = 1.0;
};

// A shared tree with "audio.paramcvt.lin" (scale 1) and "audio.paramcvt.pct" (scale 0.01).
class ParamModelTest : public ::testing::Test {
public:
    static constexpr const char* Lin = "shared::audio.paramcvt.lin";
    static constexpr const char* Pct = "shared::audio.paramcvt.pct";

protected:
    static CObjectHandlers& converterHandlers()
    {
        static CObjectHandlers handlers;
        return handlers;
    }

    void SetUp() override
    {
        CObject::registerHandlers(CObject::DefHandlers);
        CAudioParamConverter::registerHandlers(converterHandlers());
        CObject::Creators[CString("test:cvt")] = CObject::CObjectCreator{ &CTestConverter::create, &converterHandlers() };
        CObject::Creators[CString("test:folder")] = CObject::CObjectCreator{ &CObject::create, &CObject::DefHandlers };
        CObject* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        CObject* audio = addInitialised(shared, "test:folder", "audio", {});
        CObject* folder = addInitialised(audio, "test:folder", "paramcvt", {});
        addInitialised(folder, "test:cvt", "lin", {});
        addInitialised(folder, "test:cvt", "pct", { { "scale", "0.01" }, { "label", "%" } });
        addInitialised(folder, "test:folder", "plain", {});
    }

    void TearDown() override
    {
        CObject::SharedObject = nullptr;
        CObject::Creators.erase(CString("test:cvt"));
        CObject::Creators.erase(CString("test:folder"));
    }

    // A child made and initialised through every phase with the attributes set first; the error
    // of the first failing step.
    static long makeChild(CObject*& out, CObject* parent, const char* tag, const char* name,
                          std::initializer_list<std::pair<const char*, const char*>> attrs)
    {
        CObject::CAttributeMap map;
        for (const auto& [key, value] : attrs)
            map[CString(key)] = CString(value);
        return parent->createChild(out, CString(tag), CString(name), false, nullptr, &map);
    }

    static CObject* addInitialised(CObject* parent, const char* tag, const char* name,
                                   std::initializer_list<std::pair<const char*, const char*>> attrs)
    {
        CObject* child = nullptr;
        EXPECT_EQ(firstLine(makeChild(child, parent, tag, name, attrs)), "") << name;
        return child;
    }

    static const CAudioParamConverter* converter(const char* path)
    {
        return dynamic_cast<const CAudioParamConverter*>(CObject::SharedObject->findObject(CString(path)));
    }

    // A description of that shape whose components all use the linear converter with the given
    // bounds, and whose defaults come from a "def-values" text (none when empty).
    static void describe(CAudioParamInfo& info, int elementSize, int dataType, double lo, double hi,
                         const char* defValues = "")
    {
        info.storageInfo.elementSize = elementSize;
        info.storageInfo.dataType = dataType;
        info.converterNames.clear();
        info.converters.clear();
        info.minValues.clear();
        info.maxValues.clear();
        for (int j = 0; j < elementSize; ++j) {
            info.converterNames.add(CString(Lin));
            info.minValues.add(lo);
            info.maxValues.add(hi);
        }
        EXPECT_EQ(firstLine(info.parseConverterNames()), "");
        info.defaultValues.setInfo(info.storageInfo);
        if (defValues[0] != 0) {
            EXPECT_EQ(firstLine(info.defaultValues.parseValues(CString(defValues), info)), "");
        }
    }
};

} // namespace lumo::paramtest
