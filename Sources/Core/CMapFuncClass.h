#pragma once
// The part of the ordered map that does not depend on key and value types: the root, the tree
// links of a node and the red-black routines. Compiled once for every map.
#include "CCheckedObject.h"

#include <cstdint>

namespace lumo {

class CMapFuncClass {
public:
    // Tree links of one entry; a missing child is null and counts as black.
    class CNode : public CCheckedObject {
    public:
        CNode* left;
        CNode* right;
        CNode* parent;
        int32_t color;
    };
    static constexpr int32_t Black = 0;
    static constexpr int32_t Red = 1;

    // Restores the red-black rules after the red node z has been linked in.
    void insertFixup(CNode* z);
    // Unlinks z and restores the red-black rules, relinking nodes only: no key or value moves
    // to another node. z is neither destroyed nor freed.
    void deleteNode(CNode* z);
    // Rebalancing for n, a place with one black node too few.
    void deleteFixup(CNode* n);

    static CNode* leftmost(CNode* n)
    {
        while (n->left != nullptr)
            n = n->left;
        return n;
    }
    static CNode* rightmost(CNode* n)
    {
        while (n->right != nullptr)
            n = n->right;
        return n;
    }
    // The node of the next greater key, null after the greatest. No stack, no allocation.
    static CNode* next(CNode* n)
    {
        if (n->right != nullptr)
            return leftmost(n->right);
        CNode* p = n->parent;
        while (p != nullptr && n == p->right) {
            n = p;
            p = p->parent;
        }
        return p;
    }

    CNode* root = nullptr;

protected:
    CMapFuncClass() = default;
    ~CMapFuncClass() = default;

private:
    void rotateLeft(CNode* x);
    void rotateRight(CNode* x);
    void replaceChild(CNode* parent, CNode* old, CNode* now);
    // Exchanges the places and colours of z and s, the leftmost node of z's right subtree.
    void swapWithSuccessor(CNode* z, CNode* s);
};

} // namespace lumo
