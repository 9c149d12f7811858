/*
 * Links and unlinks nodes of a red-black tree through their parent pointers, without ever looking
 * at a key. Insertion expects a red node already linked in and repairs upwards from it; deletion
 * first brings the node to a place with at most one child, rebalances, then unlinks it. Both
 * change the shape through the two rotations, which keep the in-order sequence, and replaceChild
 * moves root along whenever the topmost node changes.
 */
#include "CMapFuncClass.h"

namespace lumo {

namespace {
inline bool isRed(const CMapFuncClass::CNode* n) { return n != nullptr && n->color == CMapFuncClass::Red; }
} // namespace

// Sets the downward link only, so callers set now's parent themselves. Old must still be a child
// of parent: anything not on the left is taken to be on the right.
void CMapFuncClass::replaceChild(CNode* parent, CNode* old, CNode* now)
{
    if (parent == nullptr)
        root = now;
    else if (parent->left == old)
        parent->left = now;
    else
        parent->right = now;
}

void CMapFuncClass::rotateLeft(CNode* x)
{
    CNode* y = x->right;
    x->right = y->left;
    if (y->left != nullptr)
        y->left->parent = x;
    y->parent = x->parent;
    // Must come before x's parent is overwritten below, since the old parent is where y gets
    // hooked in.
    replaceChild(x->parent, x, y);
    y->left = x;
    x->parent = y;
}

void CMapFuncClass::rotateRight(CNode* x)
{
    CNode* y = x->left;
    x->left = y->right;
    if (y->right != nullptr)
        y->right->parent = x;
    y->parent = x->parent;
    replaceChild(x->parent, x, y);
    y->right = x;
    x->parent = y;
}

void CMapFuncClass::insertFixup(CNode* z)
{
    for (;;) {
        CNode* p = z->parent;
        if (p == nullptr) {
            z->color = Black;
            return;
        }
        if (p->color == Black)
            return;
        CNode* g = p->parent; // p is red, so it is not the root
        const bool pLeft = g->left == p;
        CNode* u = pLeft ? g->right : g->left;
        // A red uncle lets g pass its black down to both children, moving the conflict two levels
        // up. Adding 4 to black 2 with red 1 and 3 blackens 1 and 3, reddens 2, and the next round
        // blackens 2 as root.
        if (isRed(u)) {
            p->color = Black;
            u->color = Black;
            g->color = Red;
            z = g;
            continue;
        }
        // An inner grandchild is first turned outward. For 3, 1, 2 inserted in that order,
        // rotating 1 left puts 2 above it, then rotating 3 right leaves 2 on top.
        if (pLeft && z == p->right) {
            rotateLeft(p);
            z = p;
            p = z->parent;
        } else if (!pLeft && z == p->left) {
            rotateRight(p);
            z = p;
            p = z->parent;
        }
        p->color = Black;
        g->color = Red;
        if (pLeft)
            rotateRight(g);
        else
            rotateLeft(g);
        return;
    }
}

void CMapFuncClass::swapWithSuccessor(CNode* z, CNode* s)
{
    const int32_t c = z->color;
    z->color = s->color;
    s->color = c;

    CNode* zp = z->parent;
    CNode* zl = z->left;
    CNode* zr = z->right;
    CNode* sp = s->parent;
    CNode* sr = s->right;

    replaceChild(zp, z, s);
    s->parent = zp;
    s->left = zl;
    zl->parent = s;
    // When s is z's own right child, copying zr would make s its own child.
    if (sp == z) {
        s->right = z;
        z->parent = s;
    } else {
        s->right = zr;
        zr->parent = s;
        sp->left = z;
        z->parent = sp;
    }
    z->left = nullptr;
    z->right = sr;
    if (sr != nullptr)
        sr->parent = z;
}

void CMapFuncClass::deleteNode(CNode* z)
{
    if (z->left != nullptr && z->right != nullptr)
        swapWithSuccessor(z, leftmost(z->right));
    CNode* c = z->right != nullptr ? z->right : z->left;
    // Rebalance around z while it still holds its place; a red c keeps its colour.
    if (z->color == Black)
        deleteFixup(z);
    CNode* p = z->parent;
    replaceChild(p, z, c);
    if (c != nullptr) {
        c->parent = p;
        if (p == nullptr)
            c->color = Black;
    }
}

void CMapFuncClass::deleteFixup(CNode* n)
{
    for (;;) {
        CNode* p = n->parent;
        if (p == nullptr)
            return;
        const bool nLeft = p->left == n;
        // n stands for a black height of at least one, so its sibling exists.
        CNode* s = nLeft ? p->right : p->left;
        if (isRed(s)) {
            p->color = Red;
            s->color = Black;
            if (nLeft)
                rotateLeft(p);
            else
                rotateRight(p);
            // The new sibling is a child of the red one, hence black, and p is now red, so this
            // round ends the loop.
            s = nLeft ? p->right : p->left;
        }
        const bool nephewsBlack = !isRed(s->left) && !isRed(s->right);
        if (!isRed(p) && nephewsBlack) {
            s->color = Red;
            n = p;
            continue;
        }
        if (isRed(p) && nephewsBlack) {
            s->color = Red;
            p->color = Black;
            return;
        }
        if (nLeft && isRed(s->left) && !isRed(s->right)) {
            s->color = Red;
            s->left->color = Black;
            rotateRight(s);
        } else if (!nLeft && isRed(s->right) && !isRed(s->left)) {
            s->color = Red;
            s->right->color = Black;
            rotateLeft(s);
        }
        s = nLeft ? p->right : p->left;
        // The new top takes p's colour, so nothing above notices; the blackened outer nephew makes
        // up for the black that s gave.
        s->color = p->color;
        p->color = Black;
        if (nLeft) {
            s->right->color = Black;
            rotateLeft(p);
        } else {
            s->left->color = Black;
            rotateRight(p);
        }
        return;
    }
}

} // namespace lumo
