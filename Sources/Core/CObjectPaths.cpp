// Paths between objects: resolution, selection among children of one base name, and the
// absolute name a path denotes (for messages).
//
// Grammar: a path that begins with "." or "^" starts at the object itself, one that begins with
// "shared::" at the root of the shared tree, any other at the root of the object's own tree.
// "." closes a segment (a child name, empty segments are no steps), "^" steps to the parent,
// "/" restarts at the root of the tree of the object asked; "^" and "/" drop the segment text
// before them. A child of a "core:shortcut" object stands for the object its "target" names.
#include "CObject.h"

namespace lumo {

namespace {

const CString& targetKey()
{
    static const CString key("target");
    return key;
}

constexpr int SharedPrefixLength = 8;

bool startsShared(const CString& path)
{
    return path.isBeginningEqual("shared::");
}

// Where a non-empty path begins: self for a relative path, the shared root past its prefix (pos
// set after it), else the tree's root. Null when that object is missing.
const CObject* pathStart(const CObject* self, const CObject* treeRoot, const CString& path, int& pos)
{
    if (path[0] == '.' || path[0] == '^')
        return self;
    if (startsShared(path)) {
        pos = SharedPrefixLength;
        return CObject::SharedObject.get();
    }
    return treeRoot;
}

// The number after "#", "#+" or "#-" read as an integer attribute value would be.
bool readChildNumber(const CString& text, int& value)
{
    bool ok = false;
    value = text.isEmpty() ? 0 : text.stoi(&ok);
    return ok;
}

} // namespace

CObject* CObject::getNamedChild(const CString& name) const
{
    const int hash = name.findChar('#');
    const CIndexMap* indices = valueOf(namedChilds, hash < 0 ? name : name.substr(0, hash));
    if (indices == nullptr || indices->isEmpty())
        return nullptr;
    if (hash < 0)
        return indices->begin().value();
    if (hash == name.getLength() - 1)
        return indices->back().value();

    const int sign = name[hash + 1];
    int number;
    if (sign != '+' && sign != '-') {
        if (!readChildNumber(name.substr(hash + 1), number))
            return nullptr;
        const cptr<CObject*>* child = valueOf(*indices, number);
        return child != nullptr ? child->get() : nullptr;
    }
    // The k-th child counted from the lowest (+) or the highest (-) index.
    if (!readChildNumber(name.substr(hash + 2), number) || number < 0 || number >= indices->getCount())
        return nullptr;
    if (sign == '-')
        number = indices->getCount() - 1 - number;
    auto entry = indices->begin();
    for (int i = 0; i < number; ++i)
        ++entry;
    return entry.value();
}

CObject* CObject::findObjectInternal(const CString& path) const
{
    if (path.isEmpty())
        return nullptr;
    CString text;
    const CString* walked = &path;
    int pos = 0;
    const CObject* current = pathStart(this, root, path, pos);
    if (current == nullptr)
        return nullptr;

    int segment = pos;
    int shortcuts = 0;
    for (int i = pos;; ++i) {
        const bool atEnd = i >= walked->getLength();
        const int c = atEnd ? 0 : (*walked)[i];
        if (c == '^') {
            current = current->parent;
            if (current == nullptr)
                return nullptr;
            segment = i + 1;
            continue;
        }
        if (c == '/') {
            current = root;
            if (current == nullptr)
                return nullptr;
            segment = i + 1;
            continue;
        }
        if (!atEnd && c != '.')
            continue;
        if (i > segment) {
            CObject* child = current->getNamedChild(walked->substr(segment, i - segment));
            if (child == nullptr)
                return nullptr;
            current = child;
            if (child->isShortcut) {
                if (++shortcuts > MaxShortcuts)
                    return nullptr;
                // Read on in the target, followed by what is left of this path.
                CString next = child->getStringAttribute(targetKey());
                if (!atEnd)
                    next += walked->substr(i);
                text = next;
                walked = &text;
                segment = 0;
                i = -1;
                continue;
            }
        }
        if (atEnd)
            break;
        segment = i + 1;
    }
    // A shortcut only ever stands for its target (an empty or "." target leaves it current).
    if (current->isShortcut && current != this)
        return nullptr;
    return const_cast<CObject*>(current);
}

CString CObject::buildObjectName(const CString& path) const
{
    if (path.isEmpty())
        return CString();
    int pos = 0;
    const CObject* current = pathStart(this, root, path, pos);
    if (current == nullptr)
        return CString();

    int segment = pos;
    for (int i = pos; i < path.getLength(); ++i) {
        const int c = path[i];
        if (c == '^' || c == '/') {
            current = c == '^' ? current->parent : root;
            if (current == nullptr)
                return CString();
            segment = i + 1;
        } else if (c == '.') {
            if (i > segment) {
                const CObject* child = current->getNamedChild(path.substr(segment, i - segment));
                if (child == nullptr)
                    return current->getFullName() + "." + path.substr(segment);
                current = child;
            }
            segment = i + 1;
        }
    }
    if (segment < path.getLength()) {
        const CObject* child = current->getNamedChild(path.substr(segment));
        if (child == nullptr)
            return current->getFullName() + "." + path.substr(segment);
        current = child;
    }
    return current->getFullName();
}

void CObject::expandObjectName(const CString& path, CString& out) const
{
    const CObject* found = findObjectInternal(path);
    out = found != nullptr ? found->getFullName() : CString::EmptyString;
}

} // namespace lumo
