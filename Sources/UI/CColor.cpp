/*
 * Builds, copies, stores and looks up a colour ramp: a table of three planes (red, then green,
 * then blue) with one byte per shade, plus an opacity. The table is either a pool block the object
 * owns and frees, or a pointer borrowed from a stream's memory, which must outlive its users.
 * Lookups go through one integer reader that the other overloads convert from. Separate helpers
 * turn hue, hex text and HSV into or out of plain RGB values.
 */
#include "CColor.h"

#include "CInputStream.h"
#include "CMemoryBlockPoolAllocator.h"
#include "COutputStream.h"
#include "DataSetStreams.h"
#include "DoubleEpsilon.h"
#include "ErrorCodes.h"
#include "RasterMath.h"

#include <cmath>
#include <cstdio>
#include <cstring>

LUMO_SOURCE_FILE("Sources/UI/CColor")

namespace lumo {

namespace {

// The sRGB decoding curve, from 0..1 encoded to 0..1 linear; encodedByte is its inverse.
double linearFromEncoded(double c)
{
    return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
}

// The CIE Lab curve; the straight part near zero replaces the cube root where its slope would grow
// without limit.
double labForward(double t)
{
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

double labBackward(double f)
{
    const double cube = f * f * f;
    // Testing the cube applies labForward's threshold from the other side, so both functions
    // switch branches at the same point.
    return cube > 0.008856 ? cube : (f - 16.0 / 116.0) / 7.787;
}

unsigned char encodedByte(double v)
{
    double e = v > 0.0031308 ? 1.055 * std::pow(v, 1.0 / 2.4) - 0.055 : 12.92 * v;
    // Lab shades can fall outside what RGB can show; without the clamp the byte cast would wrap or
    // be undefined.
    if (e < 0)
        e = 0;
    else if (e > 1)
        e = 1;
    return static_cast<unsigned char>(raster::roundHalfAway(e * 255.0));
}

} // namespace

CColor::~CColor()
{
    freeOwnedTable();
}

CColor::CColor(const CColor& other)
{
    *this = other;
}

CColor& CColor::operator=(const CColor& other)
{
    if (this == &other)
        return *this;
    opacity = other.opacity;
    borrowedTable = other.borrowedTable;
    // The serial is taken over here, whereas copyRampFrom counts up the target's own.
    changeSerial = other.changeSerial;
    if (other.ownedTable != nullptr)
        std::memcpy(makeOwnedTable(), other.ownedTable, TableBytes);
    else
        freeOwnedTable();
    return *this;
}

// Reuses an existing block and leaves its bytes as they are, so a caller has to fill the whole
// table.
unsigned char* CColor::makeOwnedTable()
{
    if (ownedTable == nullptr)
        ownedTable = static_cast<unsigned char*>(CMemoryBlockPoolAllocator::allocmem(TableBytes));
    return ownedTable;
}

void CColor::freeOwnedTable()
{
    if (ownedTable != nullptr)
        CMemoryBlockPoolAllocator::freemem_inner(ownedTable);
    // Nulling the pointer makes a second call harmless and lets makeOwnedTable allocate again.
    ownedTable = nullptr;
}

void CColor::assign(int r, int g, int b, double contrast, double opacityValue, double brightness)
{
    ++changeSerial;
    unsigned char* table = makeOwnedTable();
    opacity = opacityValue;
    borrowedTable = nullptr;

    // Contrast 0.5 gives exponent 1, lightness in proportion to the shade; 0 gives 4, a steep
    // ramp; 1 gives 0, the same lightness for every shade.
    const double k = (2.0 - 2.0 * contrast) * (2.0 - 2.0 * contrast);
    const double R = linearFromEncoded(r / 255.0);
    const double G = linearFromEncoded(g / 255.0);
    const double B = linearFromEncoded(b / 255.0);
    // Linear RGB to XYZ on a 0..100 scale, divided by the D65 white point so that white comes out
    // near 1 on each axis.
    const double X = (41.24 * R + 35.76 * G + 18.05 * B) / 95.047;
    const double Y = (21.26 * R + 71.52 * G + 7.22 * B) / 100.0;
    const double Z = (1.93 * R + 11.92 * G + 95.05 * B) / 108.883;
    const double fx = labForward(X);
    const double fy = labForward(Y);
    const double fz = labForward(Z);
    const double L = 116.0 * fy - 16.0;
    // These differences carry the Lab colour without its lightness. Held fixed through the loop,
    // they let only the lightness vary from shade to shade.
    const double da = fx - fy;
    const double db = fy - fz;

    for (int i = 0; i < ShadeCount; ++i) {
        // Shades 0 to 8 share the value 8 / 255, so the dark end levels off instead of reaching
        // zero.
        const double s = (i > 8 ? i : 8) / 255.0;
        const double Li = std::pow(s, k) * (L + brightness);
        const double fyi = (Li + 16.0) / 116.0;
        const double fxi = fyi + da;
        const double fzi = fyi - db;
        const double x = labBackward(fxi) * 95.047;
        const double y = labBackward(fyi) * 100.0;
        const double z = labBackward(fzi) * 108.883;
        // The XYZ to linear RGB matrix, its factors divided by 100 because x, y and z are on the
        // 0..100 scale.
        const double lr = 0.032406 * x - 0.015372 * y - 0.004986 * z;
        const double lg = -0.009689 * x + 0.018758 * y + 0.000415 * z;
        const double lb = 0.000557 * x - 0.00204 * y + 0.01057 * z;
        table[i] = encodedByte(lr);
        table[ShadeCount + i] = encodedByte(lg);
        table[2 * ShadeCount + i] = encodedByte(lb);
    }
}

// Scales each channel straight from 0 to its full value: channel 200 at shade 128 is 100.39,
// stored as 100. Channels must lie in 0..255, and opacity stays unchanged, unlike in assign.
void CColor::assignLinear(int r, int g, int b)
{
    ++changeSerial;
    unsigned char* table = makeOwnedTable();
    borrowedTable = nullptr;
    const int channels[3] = {r, g, b};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < ShadeCount; ++i)
            table[c * ShadeCount + i] =
                static_cast<unsigned char>(raster::roundHalfAway(static_cast<double>(channels[c]) * i / 255.0));
}

void CColor::assignARGBIntLinear(int argb)
{
    // The top byte is dropped: 0xFF336699 gives 51, 102, 153.
    assignLinear((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
}

void CColor::assignConstant(int value)
{
    std::memset(makeOwnedTable(), value & 0xFF, TableBytes);
    ++changeSerial;
}

void CColor::copyRampFrom(const CColor& source)
{
    if (this == &source)
        return;
    opacity = source.opacity;
    borrowedTable = source.borrowedTable;
    // A borrowed table is shared by pointer; only an owned one is copied.
    if (source.ownedTable != nullptr && source.borrowedTable == nullptr)
        std::memcpy(makeOwnedTable(), source.ownedTable, TableBytes);
    else
        freeOwnedTable();
    ++changeSerial;
}

void CColor::getRGB(int& r, int& g, int& b, int shade) const
{
    const unsigned char* table = getTable();
    // A missing table or a shade out of range reads as white rather than failing.
    if (table == nullptr || shade < 0 || shade >= ShadeCount) {
        r = g = b = 255;
        return;
    }
    r = table[shade];
    g = table[ShadeCount + shade];
    b = table[2 * ShadeCount + shade];
}

void CColor::getRGB(unsigned char& r, unsigned char& g, unsigned char& b, int shade) const
{
    int ri, gi, bi;
    getRGB(ri, gi, bi, shade);
    r = static_cast<unsigned char>(ri);
    g = static_cast<unsigned char>(gi);
    b = static_cast<unsigned char>(bi);
}

void CColor::getRGB(CColorRGBInt& rgb, int shade) const
{
    getRGB(rgb.R, rgb.G, rgb.B, shade);
}

void CColor::getRGB(CColorRGB& rgb, int shade) const
{
    int r, g, b;
    getRGB(r, g, b, shade);
    rgb.R = r / 255.0;
    rgb.G = g / 255.0;
    rgb.B = b / 255.0;
}

long CColor::readFromStream(CInputStream& stream)
{
    long error = stream.readDouble(opacity);
    if (error == 0) {
        // Borrowed only where the stream vouches for the whole table.
        const unsigned char* inPlace =
            datasetstreams::remainingBytes(stream) >= TableBytes ? stream.getDataPtr() : nullptr;
        // The pointer is fetched before the skip, while the stream still stands at the table, and
        // kept only if the skip succeeds. Otherwise the bytes are copied into an owned table.
        if (inPlace != nullptr) {
            freeOwnedTable();
            if ((error = stream.skip(TableBytes)) == 0)
                borrowedTable = inPlace;
        } else {
            unsigned char* table = makeOwnedTable();
            borrowedTable = nullptr;
            error = stream.read(table, TableBytes);
        }
    }
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

long CColor::writeToStream(COutputStream& stream) const
{
    // The initialiser spells out 3 x 256 bytes; a larger TableBytes would leave the tail zero,
    // which is black.
    static const unsigned char White[TableBytes] = {
#define LUMO_W16 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255
#define LUMO_W256 LUMO_W16, LUMO_W16, LUMO_W16, LUMO_W16, LUMO_W16, LUMO_W16, LUMO_W16, LUMO_W16, \
                  LUMO_W16, LUMO_W16, LUMO_W16, LUMO_W16, LUMO_W16, LUMO_W16, LUMO_W16, LUMO_W16
        LUMO_W256, LUMO_W256, LUMO_W256
#undef LUMO_W256
#undef LUMO_W16
    };
    // A ramp without a table is written as the white it draws.
    const unsigned char* table = getTable() != nullptr ? getTable() : White;
    long error = stream.writeDouble(opacity);
    if (error == 0)
        error = stream.write(table, TableBytes);
    return error != 0 ? LUMO_ERROR_PASS(error, getFullName()) : 0;
}

void CColor::getSpectrumColor(double pos, CColorRGB& rgb)
{
    const double p = pos * 6.0;
    const double fl = std::floor(p);
    // Written as a negation so that NaN is caught too; converting such values to int would be
    // undefined. rgb then keeps its old value.
    if (!(fl >= -2147483648.0 && fl < 2147483648.0))
        return;
    const int n = static_cast<int>(fl);
    const double t = p - n;
    // Each sixth of the circle moves one channel: pos 0.25 gives p 1.5, so n is 1, t is 0.5 and
    // the colour {0.5, 1, 0}. Pos 1 wraps to sector 0, red again.
    switch (n % 6) {
    case 0: rgb = {1, t, 0}; break;
    case 1: rgb = {1 - t, 1, 0}; break;
    case 2: rgb = {0, 1, t}; break;
    case 3: rgb = {0, 1 - t, 1}; break;
    case 4: rgb = {t, 0, 1}; break;
    case 5: rgb = {1, 0, 1 - t}; break;
    default: break; // a negative remainder
    }
}

int CColor::convertHexToColor(const CString& text)
{
    bool ok = false;
    const int value = (CString("$") + text).stoi(&ok);
    return ok ? value : -1;
}

CString CColor::convertColorToHex(int color)
{
    // -1 stands for no colour, as in convertHexToColor. It must be tested first, since its low 24
    // bits would print as ffffff.
    if (color == -1)
        return CString();
    char text[8];
    std::snprintf(text, sizeof text, "%02x%02x%02x", (color >> 16) & 0xFF, (color >> 8) & 0xFF, color & 0xFF);
    return CString(text);
}

void CColor::CColorRGB::convertToHSV(CColorHSV& hsv) const
{
    const double v = R > G ? (R > B ? R : B) : (G > B ? G : B);
    const double mn = R < G ? (R < B ? R : B) : (G < B ? G : B);
    const double d = v - mn;
    hsv.V = v;
    // Greys have no hue; leaving here also avoids dividing by a zero d, or by a zero v for black.
    if (std::fabs(d) <= DoubleEpsilon) {
        hsv.H = 0;
        hsv.S = 0;
        return;
    }
    hsv.S = d / v;
    const double dR = ((v - R) / 6.0 + d / 2.0) / d;
    const double dG = ((v - G) / 6.0 + d / 2.0) / d;
    const double dB = ((v - B) / 6.0 + d / 2.0) / d;
    double h;
    // Hue runs 0..1, offset by the strongest channel. For {1, 0.5, 0}, dB is 0.6667 and dG 0.5833,
    // so h is 0.0833, or 30 degrees.
    if (std::fabs(R - v) <= DoubleEpsilon)
        h = dB - dG;
    else if (std::fabs(G - v) <= DoubleEpsilon)
        h = 1.0 / 3.0 + dR - dB;
    else
        h = 2.0 / 3.0 + dG - dR;
    // Reds leaning to blue come out negative: {1, 0, 0.5} gives -0.0833, which wraps to 0.9167.
    if (h < 0)
        h += 1;
    if (h > 1)
        h -= 1;
    hsv.H = h;
}

// Nothing is clamped here, so components must already lie in 0..1; 0.2 becomes 51.
void CColor::CColorRGB::convertToRGBInt(CColorRGBInt& rgb) const
{
    rgb.R = static_cast<unsigned char>(raster::roundHalfAway(R * 255.0));
    rgb.G = static_cast<unsigned char>(raster::roundHalfAway(G * 255.0));
    rgb.B = static_cast<unsigned char>(raster::roundHalfAway(B * 255.0));
}

} // namespace lumo
