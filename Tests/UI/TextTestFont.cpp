/*
 * Builds a font and two image sets out of plain boxes, so the text tests work with glyph sizes and
 * advances known in advance. Given a spec, the constructor stores the boxes as bytes, registers
 * these as memory resources and hangs objects naming them in the shared object tree; given file
 * names, it goes straight to the tree. Tags are registered first, since the objects are created by
 * tag. A failure does not throw: the first one is kept for getFailure(). The destructor takes
 * objects, resources and creator rows out again.
 */
#include "TextTestFont.h"

#include "CFont.h"
#include "CResourceReader.h"
#include "CWriteSeqBuffer.h"
#include "ErrorCodes.h"

#include <cmath>
#include <map>

namespace lumo::texttest {
namespace {

// Indexed by the style number of CFontObject, so the order must match it; the names also end the
// resource names and name the style children.
const char* const StyleNames[CFontObject::StyleCount] = {"bold", "bold-italic", "italic", "regular", "superscript"};

CObjectHandlers& handlersOf(const std::string& tag)
{
    // Map nodes do not move when further tags are added, so the address put into a creator row
    // stays good, also after the builder is gone.
    static std::map<std::string, CObjectHandlers> tables;
    return tables[tag];
}

// Saved creator rows of the tags registered here, put back when the builder goes.
std::map<std::string, CObject::CObjectCreator>& savedCreators()
{
    static std::map<std::string, CObject::CObjectCreator> rows;
    return rows;
}

// The first failure of the building, kept for the tests to report; the rest is dropped.
std::string& firstFailure()
{
    static std::string failure;
    return failure;
}

void note(long error)
{
    CString text;
    if (isError(error, text, false) && firstFailure().empty())
        firstFailure() = text.convertToASCII().getASCIIPtr();
}

// A layer of w x h view pixels: an opaque box, or a clear one (the space).
void compileBox(CImage& image, int colorSlot, int w, int h, double advance, bool clear)
{
    // Fractions of a layer pixel are cut off, and the advance is scaled by the same factor below
    // so that box and advance stay in proportion.
    const int width = static_cast<int>(w * TextTestFont::LayerScale);
    const int height = static_cast<int>(h * TextTestFont::LayerScale);
    const std::vector<unsigned char> pixels(static_cast<size_t>(width * height * 4), clear ? 0 : 255);
    const long error = image.addLayer().compile(colorSlot, pixels.data(), width, height, 32, 0, 0, 0, 0,
                                                advance * TextTestFont::LayerScale, 1, TextTestFont::LayerScale,
                                                false, 0);
    note(error);
}

std::vector<unsigned char> storedBytes(CImageSet& set)
{
    CWriteSeqBuffer out(32768);
    const long error = set.storeSetToStream(&out);
    note(error);
    CBuffer<unsigned char, 48> blob;
    out.moveToBuffer(blob);
    return std::vector<unsigned char>(blob.getPtr(), blob.getPtr() + blob.getCapacity());
}

// Stores one font with a box for each code from the space to lastCode, inclusive.
std::vector<unsigned char> fontBytes(const TextFontSpec& spec, int advance)
{
    CFont font;
    for (int code = 32; code <= spec.lastCode; ++code) {
        // Glyphs are boxes as tall as the capitals, one pixel narrower than their advance.
        const bool space = code == ' ';
        // The space is a clear 1 x 1 box that still carries the full advance. An advance of 8
        // gives a box 7 wide; an advance of 1 would give 0, so the width is held at 1.
        compileBox(*font.createImage(code), 0, space ? 1 : std::max(1, advance - 1), space ? 1 : spec.ascent - spec.topGap,
                   advance, space);
    }
    font.ascent = spec.ascent;
    font.descent = spec.descent;
    font.topGap = spec.topGap;
    return storedBytes(font);
}

std::vector<unsigned char> imageSetBytes(const std::vector<TextTestImage>& images)
{
    CImageSet set;
    for (size_t i = 0; i < images.size(); ++i) {
        compileBox(*set.createImage(static_cast<int>(i)), 0, images[i].width, images[i].height, 0, false);
        // Each range covers exactly one image, the one created under the same number.
        set.setRange(CString(images[i].range.c_str()), static_cast<int>(i), static_cast<int>(i));
    }
    return storedBytes(set);
}

CObject* plainObject()
{
    return new CObject;
}

} // namespace

// The failure text and the saved creator rows are static and shared, so one builder must be gone
// before the next is made.
TextTestFont::TextTestFont(const TextFontSpec& fontSpec) : spec(fontSpec)
{
    firstFailure().clear();
    registerTags();
    TextSetFiles files{{}, "texttest/is.button", "texttest/is.icons"};
    addResource(files.button, imageSetBytes(buttonImages()));
    addResource(files.icons, imageSetBytes(iconImages()));
    for (int style = 0; style < CFontObject::StyleCount; ++style) {
        // A style without an advance gets no file; its name stays empty and buildTree() makes no
        // child for it.
        if (spec.advances[style] <= 0)
            continue;
        files.fonts[style] = std::string("texttest/font.") + StyleNames[style];
        addResource(files.fonts[style], fontBytes(spec, spec.advances[style]));
    }
    buildTree(files);
}

TextTestFont::TextTestFont(const TextSetFiles& files)
{
    firstFailure().clear();
    registerTags();
    buildTree(files);
}

void TextTestFont::registerTags()
{
    CObject::registerHandlers(CObject::DefHandlers);
    CFontObject::registerHandlers(handlersOf("font"));
    CImageSetObject::registerHandlers(handlersOf("imageset"));
    CObject::registerHandlers(handlersOf("core:object"));
    for (const auto& [tag, create] : {std::pair<const char*, CObject* (*)()>{"font", &CFontObject::create},
                                      {"imageset", &CImageSetObject::create},
                                      {"core:object", &plainObject}}) {
        // The row is copied before the next line overwrites it; a tag that had none is simply
        // erased by the destructor.
        if (const auto* row = CObject::valueOf(CObject::Creators, CString(tag)))
            savedCreators()[tag] = *row;
        CObject::Creators[CString(tag)] = CObject::CObjectCreator{create, &handlersOf(tag)};
    }
    // A tree already standing is used and left in place; only one made here is dropped whole at
    // the end.
    if (CObject::SharedObject.isEmpty()) {
        CObject* shared = new CObject;
        shared->initRoot(nullptr);
        CObject::SharedObject = shared;
        ownsSharedTree = true;
    }
    group = CObject::SharedObject.get();
}

void TextTestFont::buildTree(const TextSetFiles& files)
{
    CObject* sets = addObject(group, "core:object", "is", {});
    addObject(sets, "imageset", "button", {{"file", files.button}});
    addObject(sets, "imageset", "icons", {{"file", files.icons}});
    CObject* fonts = addObject(group, "core:object", "font", {});
    // A font object loads its styles after its children are made, as a description makes it.
    fontObject = dynamic_cast<CFontObject*>(addObject(fonts, "font", "test", {}, false));
    for (int style = 0; style < CFontObject::StyleCount; ++style)
        if (!files.fonts[style].empty())
            addObject(fontObject, "core:object", StyleNames[style], {{"is-font-style", "true"}, {"file", files.fonts[style]}});
    // This is the step held back by passing false for the font above; run earlier, it would find
    // no style children.
    const long error = fontObject->initChilds();
    note(error);
}

TextTestFont::~TextTestFont()
{
    // In a borrowed tree only the two branches added by buildTree() are released.
    if (ownsSharedTree)
        CObject::SharedObject = nullptr;
    else
        for (const char* name : {"is", "font"})
            if (CObject* object = group->findObject(CString(name)))
                object->release();
    for (const std::string& name : resourceNames)
        CResourceReader::MemoryResList.erase(CString(name.c_str()));
    for (const char* tag : {"font", "imageset", "core:object"}) {
        CObject::Creators.erase(CString(tag));
        if (savedCreators().count(tag) != 0)
            CObject::Creators[CString(tag)] = savedCreators()[tag];
    }
    savedCreators().clear();
}

CImage* TextTestFont::findImage(const char* setPath, const char* range)
{
    return CImageSetObject::findImage(CString(setPath), CString(range), false);
}

const std::string& TextTestFont::getFailure() const
{
    return firstFailure();
}

double TextTestFont::advance(int style, double uiScale) const
{
    // A style left out of the spec is measured with the regular advance. Halves round away from
    // zero: 7 at a scale of 1.5 is 10.5 and gives 11.
    const int own = spec.advances[style] > 0 ? spec.advances[style] : spec.advances[CFontObject::Regular];
    return std::round(own * uiScale);
}

void TextTestFont::addResource(const std::string& name, std::vector<unsigned char> bytes)
{
    // The bytes move into the member first and the pointer is taken from there, since the argument
    // ends with this call.
    resourceBytes.push_back(std::move(bytes));
    CResourceReader::addMemoryResource(CString(name.c_str()), resourceBytes.back().data(),
                                       static_cast<int>(resourceBytes.back().size()));
    resourceNames.push_back(name);
}

CObject* TextTestFont::addObject(CObject* parent, const char* tag, const char* name,
                                 const std::vector<std::pair<std::string, std::string>>& attributes, bool complete)
{
    CObject* child = nullptr;
    // From here each step runs only if the ones before it succeeded, so a child that could not be
    // made is not touched. Attributes come before init(), which can then rely on them.
    long error = parent->addChild(child, CString(tag), CString(name), false);
    for (const auto& [attribute, value] : attributes)
        if (error == 0)
            error = child->setAttribute(CString(attribute.c_str()), CString(value.c_str()), false);
    if (error == 0)
        error = child->init();
    if (error == 0)
        error = child->initAttrs();
    if (error == 0 && complete)
        error = child->initChilds();
    note(error);
    return child;
}

} // namespace lumo::texttest
