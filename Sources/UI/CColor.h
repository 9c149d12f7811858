#pragma once
// A colour ramp: one opacity and 256 shades of R, G and B. Drawing names a ramp and a shade index;
// image layers and anti-aliased shapes pick the shade per pixel, so one ramp serves a whole family
// of tints of one hue.
//
// The shade table is 768 bytes (256 R, then 256 G, then 256 B) and is either owned (pool memory,
// made by the assign calls or by reading from a stream that cannot lend its bytes) or borrowed
// from the memory of an embedded resource, which must outlive the ramp. The owned table, when it
// exists, is the active one. A ramp without any table draws white, as does a shade outside 0 to
// 255.
//
// Stream form, 776 bytes, no version: double opacity, then the 768 table bytes.
//
// The change serial counts rebuilds (assign, assignLinear, assignARGBIntLinear, assignConstant,
// copyRampFrom) so that objects deriving colours from a ramp can keep (ramp, serial) and rebuild
// only on change; reading from a stream leaves it alone.
//
// A ramp is built on the UI thread and then only read, by any number of threads at once.
#include "CString.h"

#include <cstdint>

namespace lumo {

class CInputStream;
class COutputStream;

class CColor {
public:
    static constexpr int ShadeCount = 256;
    static constexpr int TableBytes = 3 * ShadeCount;
    static constexpr int StreamBytes = 8 + TableBytes;

    struct CColorHSV {
        double H = 0; // fraction of the full turn
        double S = 0;
        double V = 0;
    };

    struct CColorRGBInt {
        unsigned char R = 0;
        unsigned char G = 0;
        unsigned char B = 0;
    };

    struct CColorRGB {
        double R = 0;
        double G = 0;
        double B = 0;

        // H = 0 and S = 0 for a grey within the double epsilon.
        void convertToHSV(CColorHSV& hsv) const;
        // Each channel × 255, half away from zero; channels are expected within 0 to 1.
        void convertToRGBInt(CColorRGBInt& rgb) const;
    };

    CColor() = default;
    ~CColor();
    // A copy owns a copy of an owned table and shares a borrowed one; the serial comes along.
    CColor(const CColor& other);
    CColor& operator=(const CColor& other);

    // The Lab ramp of the base colour (each 0 to 255): lightness rises with the shade index
    // along max(i, 8)^k, k = (2 - 2 contrast)^2, towards the base lightness plus brightness,
    // while a* and b* stay.
    void assign(int r, int g, int b, double contrast, double opacity, double brightness);
    // Shade i = channel × i / 255; the opacity stays.
    void assignLinear(int r, int g, int b);
    // assignLinear of bits 16-23, 8-15 and 0-7; the top byte is ignored.
    void assignARGBIntLinear(int argb);
    // Every shade of every channel = value (0 to 255); the opacity stays. Gives a ramp that was
    // never built something safe to draw with.
    void assignConstant(int value);
    // A palette's copy of its default ramp: opacity and borrowed table taken over, an owned table
    // (when the source has no borrowed one) copied; counts as a rebuild.
    void copyRampFrom(const CColor& source);

    void getRGB(int& r, int& g, int& b, int shade) const;
    void getRGB(unsigned char& r, unsigned char& g, unsigned char& b, int shade) const;
    void getRGB(CColorRGBInt& rgb, int shade) const;
    void getRGB(CColorRGB& rgb, int shade) const;

    // Borrows the table when the stream lends all 768 bytes in place, else reads it into the
    // owned table. On failure the table may be partly read.
    long readFromStream(CInputStream& stream);
    long writeToStream(COutputStream& stream) const;

    double getOpacity() const { return opacity; }
    void setOpacity(double value) { opacity = value; }
    uint32_t getChangeSerial() const { return changeSerial; }
    // The active table (owned, else borrowed), or null.
    const unsigned char* getTable() const { return ownedTable != nullptr ? ownedTable : borrowedTable; }
    bool isBorrowed() const { return ownedTable == nullptr && borrowedTable != nullptr; }

    // The hue wheel: red at 0 and 1, green at 1/3, blue at 2/3; a position whose sector comes out
    // negative leaves rgb as it was.
    static void getSpectrumColor(double pos, CColorRGB& rgb);
    // The text read as "$" + text by the framework's integer parser, or -1 when it is refused.
    static int convertHexToColor(const CString& text);
    // Six lower-case hex digits of the three low bytes; "" for -1.
    static CString convertColorToHex(int color);

private:
    unsigned char* makeOwnedTable();
    void freeOwnedTable();

    double opacity = 1.0;
    const unsigned char* borrowedTable = nullptr; // not owned
    unsigned char* ownedTable = nullptr;          // pool block of TableBytes
    uint32_t changeSerial = 0;
};

} // namespace lumo
