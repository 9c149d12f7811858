#pragma once
// One image of a set: its layers in drawing order, all sharing one image box.
// Stream form: int16 layer count L, then L layers.
#include "CImageLayer.h"
#include "CStructArray.h"

namespace lumo {

class CImage : public CCheckedObject {
public:
    explicit CImage(CImageTextureProvider* provider = nullptr) : textureProvider(provider) {}
    virtual ~CImage();
    CImage(const CImage&) = delete;
    CImage& operator=(const CImage&) = delete;

    // Replaces the layers; a count of 0 or less gives an image without layers. A failing layer
    // ends the read with its error; the layers before it stay.
    long readFromStream(CInputStream* stream);
    long writeToStream(COutputStream* stream) const;
    void reset();

    // A new empty layer at the end, with this image's provider.
    CImageLayer& addLayer();
    int getLayerCount() const { return layers.getCount(); }
    CImageLayer& getLayer(int i) { return layers[i]; }
    const CImageLayer& getLayer(int i) const { return layers[i]; }
    // The first layer, or null for an image without layers.
    const CImageLayer* getFirstLayer() const { return layers.isEmpty() ? nullptr : &layers[0]; }
    CImageTextureProvider* getTextureProvider() const { return textureProvider; }

private:
    // Each layer in a block of its own: registered records keep their address.
    CStructArray<CImageLayer, 32> layers;
    CImageTextureProvider* textureProvider; // not owned
};

} // namespace lumo
