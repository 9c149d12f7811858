#pragma once
// The ordered map: unique keys in a red-black tree of pool nodes that hold key and value.
// Numbers compare numerically, pointers by unsigned address, strings by character code (their
// compare()); lookups take any argument comparable with the keys, such as a byte string for a
// string key. Inserting a present key returns its entry untouched. Nodes never move, so an
// entry may be erased while walking once the iterator has stepped past it.
//
// No lock: the owner guards a map that several threads reach. Node blocks come from the
// lock-free pool, so maps may change on the audio thread.
#include "CLumoMemAllocator.h"
#include "CMapFuncClass.h"
#include "cptr.h"

#include <cstdint>
#include <new>
#include <type_traits>

namespace lumo {

namespace mapkey {

template <class X>
struct IsCptr : std::false_type {};
template <class T>
struct IsCptr<cptr<T*>> : std::true_type {};

template <class X>
inline constexpr bool IsAddress = std::is_pointer_v<X> || IsCptr<X>::value || std::is_null_pointer_v<X>;

template <class X>
uintptr_t addressOf(const X& x)
{
    if constexpr (std::is_null_pointer_v<X>)
        return 0;
    else if constexpr (IsCptr<X>::value)
        return reinterpret_cast<uintptr_t>(static_cast<const volatile void*>(x.get()));
    else
        return reinterpret_cast<uintptr_t>(static_cast<const volatile void*>(x));
}

// Negative, zero or positive as the sought value a orders before, with or after the key k.
template <class A, class K>
int compare(const A& a, const K& k)
{
    if constexpr (requires { k.compare(a); }) {
        if constexpr (requires { a.isWideChar(); k.isWideChar(); a.getASCIIPtr(); k.getASCIIPtr(); }) {
            // Two 8-bit strings, the common case, compare their bytes in place.
            if (!a.isWideChar() && !k.isWideChar())
                return __builtin_strcmp(a.getASCIIPtr(), k.getASCIIPtr());
        }
        const int r = k.compare(a);
        return r < 0 ? 1 : (r > 0 ? -1 : 0);
    } else if constexpr (IsAddress<K>) {
        const uintptr_t x = addressOf(a);
        const uintptr_t y = addressOf(k);
        return x < y ? -1 : (y < x ? 1 : 0);
    } else
        return a < k ? -1 : (k < a ? 1 : 0);
}

// Keys ordered by a three-way compare() of their own (strings) are searched with one call per
// level; the others with one < per level, the way the standard containers do it.
template <class K>
inline constexpr bool HasCompare = requires(const K& k) { k.compare(k); };

template <class X, class Y>
bool less(const X& x, const Y& y)
{
    if constexpr (IsAddress<X> || IsAddress<Y>)
        return addressOf(x) < addressOf(y);
    else
        return x < y;
}

} // namespace mapkey

// StringType is the framework string in every instance; no operation depends on it.
template <class K, class V, class Allocator = CLumoMemAllocator, class StringType = void>
class CMapBase : public CMapFuncClass {
public:
    using KeyType = K;
    using ValueType = V;

    // One entry. The value is destroyed before the key.
    class CNodeData : public CNode {
    public:
        template <class A>
        explicit CNodeData(const A& k) : key(k), value()
        {
        }
        CNodeData(const CNodeData& other) : CNode(), key(other.key), value(other.value) {}

        K key;
        V value;
    };

    class iterator {
    public:
        iterator(CNode* n = nullptr) : node(static_cast<CNodeData*>(n)) {}
        iterator& operator++()
        {
            node = static_cast<CNodeData*>(CMapFuncClass::next(node));
            return *this;
        }
        bool operator==(const iterator& other) const { return node == other.node; }
        bool operator!=(const iterator& other) const { return node != other.node; }
        const K& key() const { return node->key; }
        V& value() const { return node->value; }
        CNodeData* getNode() const { return node; }
        CNodeData& operator*() const { return *node; }
        CNodeData* operator->() const { return node; }

    private:
        CNodeData* node;
    };

    CMapBase() = default;
    // The same shape and colours as other's tree, built without comparing a key.
    CMapBase(const CMapBase& other) : count(other.count)
    {
        root = other.root != nullptr ? copyNode(data(other.root), nullptr) : nullptr;
    }
    CMapBase(CMapBase&& other) noexcept : count(other.count)
    {
        root = other.root;
        other.root = nullptr;
        other.count = 0;
    }
    ~CMapBase() { clear(); }

    // Assigning a map to itself changes nothing.
    CMapBase& operator=(const CMapBase& other)
    {
        if (&other == this)
            return *this;
        clear();
        root = other.root != nullptr ? copyNode(data(other.root), nullptr) : nullptr;
        count = other.count;
        return *this;
    }
    CMapBase& operator=(CMapBase&& other) noexcept
    {
        if (&other == this)
            return *this;
        clear();
        root = other.root;
        count = other.count;
        other.root = nullptr;
        other.count = 0;
        return *this;
    }

    void clear()
    {
        if (root == nullptr)
            return;
        freeAllChilds(data(root));
        root = nullptr;
        count = 0;
    }

    int getCount() const { return count; }
    bool isEmpty() const { return count == 0; }

    template <class A>
    CNodeData* findNode(const A& a) const
    {
        if constexpr (!mapkey::HasCompare<K>) {
            CNode* candidate = nullptr;
            for (CNode* n = root; n != nullptr;)
                if (mapkey::less(data(n)->key, a))
                    n = n->right;
                else {
                    candidate = n;
                    n = n->left;
                }
            return candidate != nullptr && !mapkey::less(a, data(candidate)->key) ? data(candidate) : nullptr;
        }
        CNode* n = root;
        while (n != nullptr) {
            const int c = mapkey::compare(a, data(n)->key);
            if (c == 0)
                return data(n);
            n = c < 0 ? n->left : n->right;
        }
        return nullptr;
    }

    template <class A>
    iterator find(const A& a) const
    {
        return iterator(findNode(a));
    }

    // The entry with that key, made (with a value-initialised value) when absent.
    template <class A>
    CNodeData* insertNode(const A& a)
    {
        CNode* parent = nullptr;
        int last = 0;
        for (CNode* n = root; n != nullptr; n = last < 0 ? n->left : n->right) {
            last = mapkey::compare(a, data(n)->key);
            if (last == 0)
                return data(n);
            parent = n;
        }
        return attachNode(a, parent, last < 0);
    }

    // As insertNode, for keys that mostly arrive in ascending order (a stored form read back):
    // a key after the last entry joins it without a search.
    template <class A>
    CNodeData* insertNodeLast(const A& a)
    {
        CNode* last = root != nullptr ? rightmost(root) : nullptr;
        if (last == nullptr || mapkey::compare(a, data(last)->key) <= 0)
            return insertNode(a);
        return attachNode(a, last, false);
    }

    template <class A>
    V& operator[](const A& a)
    {
        return insertNode(a)->value;
    }

    // The entry with the greatest key not above a; the first entry when every key is above it;
    // null only for an empty map.
    template <class A>
    CNodeData* findNodeEqualOrSmaller(const A& a) const
    {
        if (root == nullptr)
            return nullptr;
        CNode* best = nullptr;
        CNode* n = root;
        while (n != nullptr) {
            const int c = mapkey::compare(a, data(n)->key);
            if (c == 0)
                return data(n);
            if (c < 0)
                n = n->left;
            else {
                best = n;
                n = n->right;
            }
        }
        return data(best != nullptr ? best : leftmost(root));
    }

    template <class A>
    void erase(const A& a)
    {
        if (CNodeData* node = findNode(a))
            eraseNode(node);
    }
    // Invalidates it only; every other iterator and node stays valid.
    void erase(iterator it) { eraseNode(it.getNode()); }

    iterator begin() const { return iterator(root != nullptr ? leftmost(root) : nullptr); }
    iterator end() const { return iterator(); }
    iterator back() const { return iterator(root != nullptr ? rightmost(root) : nullptr); }

protected:
    static CNodeData* data(CNode* n) { return static_cast<CNodeData*>(n); }

    // A new entry for a, a child of parent (the root when null) on the side given.
    template <class A>
    CNodeData* attachNode(const A& a, CNode* parent, bool left)
    {
        CNodeData* node = ::new (Allocator::allocmem(sizeof(CNodeData))) CNodeData(a);
        node->left = nullptr;
        node->right = nullptr;
        node->parent = parent;
        node->color = Red;
        if (parent == nullptr)
            root = node;
        else if (left)
            parent->left = node;
        else
            parent->right = node;
        insertFixup(node);
        ++count;
        return node;
    }

    void eraseNode(CNodeData* node)
    {
        deleteNode(node);
        freeNode(node);
        --count;
    }

    static void freeNode(CNodeData* node)
    {
        node->~CNodeData();
        Allocator::freemem(node);
    }

    // Post-order, as deep as the tree is high.
    static void freeAllChilds(CNodeData* node)
    {
        if (node->left != nullptr)
            freeAllChilds(data(node->left));
        if (node->right != nullptr)
            freeAllChilds(data(node->right));
        freeNode(node);
    }

    // Pre-order copy of the subtree at source, its top node getting parent.
    static CNodeData* copyNode(const CNodeData* source, CNode* parent)
    {
        CNodeData* node = ::new (Allocator::allocmem(sizeof(CNodeData))) CNodeData(*source);
        node->color = source->color;
        node->parent = parent;
        node->left = source->left != nullptr ? copyNode(data(source->left), node) : nullptr;
        node->right = source->right != nullptr ? copyNode(data(source->right), node) : nullptr;
        return node;
    }

    int32_t count = 0;
};

} // namespace lumo
