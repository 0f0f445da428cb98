#pragma once

// Red-black tree nodes without their values, and the algorithms that only relink them: in-order
// steps, rotations, insertion and erase with rebalancing (the standard red-black rules). The
// header node of a tree is red, its parent is the root, its left and right the leftmost and
// rightmost nodes (the header itself when the tree is empty).

#include "Platform/Types.h"

#include <utility>

namespace zp {

struct _rb_node_base
{
    static constexpr uint8 kRed = 0;
    static constexpr uint8 kBlack = 1;

    uint8 color;
    _rb_node_base* parent;
    _rb_node_base* left;
    _rb_node_base* right;
};

inline _rb_node_base* _rb_minimum(_rb_node_base* x)
{
    while (x->left)
        x = x->left;
    return x;
}

inline _rb_node_base* _rb_maximum(_rb_node_base* x)
{
    while (x->right)
        x = x->right;
    return x;
}

// In-order successor; the header follows the rightmost node.
inline _rb_node_base* _rb_increment(_rb_node_base* x)
{
    if (x->right)
        return _rb_minimum(x->right);
    _rb_node_base* y = x->parent;
    while (x == y->right) {
        x = y;
        y = y->parent;
    }
    // When x was the rightmost node and the root has no right child, y walked to the header.
    return x->right != y ? y : x;
}

inline _rb_node_base* _rb_decrement(_rb_node_base* x)
{
    // The header (red, and its parent's parent is itself) steps to the rightmost node.
    if (x->color == _rb_node_base::kRed && x->parent && x->parent->parent == x)
        return x->right;
    if (x->left)
        return _rb_maximum(x->left);
    _rb_node_base* y = x->parent;
    while (x == y->left) {
        x = y;
        y = y->parent;
    }
    return y;
}

inline void _rb_rotate_left(_rb_node_base* x, _rb_node_base*& root)
{
    _rb_node_base* y = x->right;
    x->right = y->left;
    if (y->left)
        y->left->parent = x;
    y->parent = x->parent;
    if (x == root)
        root = y;
    else if (x == x->parent->left)
        x->parent->left = y;
    else
        x->parent->right = y;
    y->left = x;
    x->parent = y;
}

inline void _rb_rotate_right(_rb_node_base* x, _rb_node_base*& root)
{
    _rb_node_base* y = x->left;
    x->left = y->right;
    if (y->right)
        y->right->parent = x;
    y->parent = x->parent;
    if (x == root)
        root = y;
    else if (x == x->parent->right)
        x->parent->right = y;
    else
        x->parent->left = y;
    y->right = x;
    x->parent = y;
}

// Links x as the left (or right) child of p and restores the red-black rules.
inline void _rb_insert_and_rebalance(bool left, _rb_node_base* x, _rb_node_base* p,
                                     _rb_node_base& header)
{
    _rb_node_base*& root = header.parent;
    x->parent = p;
    x->left = nullptr;
    x->right = nullptr;
    x->color = _rb_node_base::kRed;
    if (left) {
        p->left = x; // also the leftmost when p is the header
        if (p == &header) {
            header.parent = x;
            header.right = x;
        } else if (p == header.left) {
            header.left = x;
        }
    } else {
        p->right = x;
        if (p == header.right)
            header.right = x;
    }
    while (x != root && x->parent->color == _rb_node_base::kRed) {
        _rb_node_base* xpp = x->parent->parent;
        if (x->parent == xpp->left) {
            _rb_node_base* y = xpp->right;
            if (y && y->color == _rb_node_base::kRed) {
                x->parent->color = _rb_node_base::kBlack;
                y->color = _rb_node_base::kBlack;
                xpp->color = _rb_node_base::kRed;
                x = xpp;
            } else {
                if (x == x->parent->right) {
                    x = x->parent;
                    _rb_rotate_left(x, root);
                }
                x->parent->color = _rb_node_base::kBlack;
                xpp->color = _rb_node_base::kRed;
                _rb_rotate_right(xpp, root);
            }
        } else {
            _rb_node_base* y = xpp->left;
            if (y && y->color == _rb_node_base::kRed) {
                x->parent->color = _rb_node_base::kBlack;
                y->color = _rb_node_base::kBlack;
                xpp->color = _rb_node_base::kRed;
                x = xpp;
            } else {
                if (x == x->parent->left) {
                    x = x->parent;
                    _rb_rotate_right(x, root);
                }
                x->parent->color = _rb_node_base::kBlack;
                xpp->color = _rb_node_base::kRed;
                _rb_rotate_left(xpp, root);
            }
        }
    }
    root->color = _rb_node_base::kBlack;
}

// Unlinks z (replacing it by its successor when it has two children), keeps the header's
// leftmost and rightmost right and restores the red-black rules; answers the node to free.
inline _rb_node_base* _rb_rebalance_for_erase(_rb_node_base* z, _rb_node_base& header)
{
    _rb_node_base*& root = header.parent;
    _rb_node_base*& leftmost = header.left;
    _rb_node_base*& rightmost = header.right;
    _rb_node_base* y = z;
    _rb_node_base* x = nullptr;
    _rb_node_base* xParent = nullptr;
    if (!y->left) {
        x = y->right;
    } else if (!y->right) {
        x = y->left;
    } else {
        y = _rb_minimum(y->right);
        x = y->right;
    }
    if (y != z) {
        // y (z's successor) takes z's place.
        z->left->parent = y;
        y->left = z->left;
        if (y != z->right) {
            xParent = y->parent;
            if (x)
                x->parent = y->parent;
            y->parent->left = x;
            y->right = z->right;
            z->right->parent = y;
        } else {
            xParent = y;
        }
        if (root == z)
            root = y;
        else if (z->parent->left == z)
            z->parent->left = y;
        else
            z->parent->right = y;
        y->parent = z->parent;
        std::swap(y->color, z->color);
        y = z; // y now names the node actually removed
    } else {
        xParent = y->parent;
        if (x)
            x->parent = y->parent;
        if (root == z)
            root = x;
        else if (z->parent->left == z)
            z->parent->left = x;
        else
            z->parent->right = x;
        if (leftmost == z)
            leftmost = z->right ? _rb_minimum(x) : z->parent;
        if (rightmost == z)
            rightmost = z->left ? _rb_maximum(x) : z->parent;
    }
    if (y->color != _rb_node_base::kRed) {
        while (x != root && (!x || x->color == _rb_node_base::kBlack)) {
            if (x == xParent->left) {
                _rb_node_base* w = xParent->right;
                if (w->color == _rb_node_base::kRed) {
                    w->color = _rb_node_base::kBlack;
                    xParent->color = _rb_node_base::kRed;
                    _rb_rotate_left(xParent, root);
                    w = xParent->right;
                }
                if ((!w->left || w->left->color == _rb_node_base::kBlack) &&
                    (!w->right || w->right->color == _rb_node_base::kBlack)) {
                    w->color = _rb_node_base::kRed;
                    x = xParent;
                    xParent = xParent->parent;
                } else {
                    if (!w->right || w->right->color == _rb_node_base::kBlack) {
                        w->left->color = _rb_node_base::kBlack;
                        w->color = _rb_node_base::kRed;
                        _rb_rotate_right(w, root);
                        w = xParent->right;
                    }
                    w->color = xParent->color;
                    xParent->color = _rb_node_base::kBlack;
                    if (w->right)
                        w->right->color = _rb_node_base::kBlack;
                    _rb_rotate_left(xParent, root);
                    break;
                }
            } else {
                _rb_node_base* w = xParent->left;
                if (w->color == _rb_node_base::kRed) {
                    w->color = _rb_node_base::kBlack;
                    xParent->color = _rb_node_base::kRed;
                    _rb_rotate_right(xParent, root);
                    w = xParent->left;
                }
                if ((!w->right || w->right->color == _rb_node_base::kBlack) &&
                    (!w->left || w->left->color == _rb_node_base::kBlack)) {
                    w->color = _rb_node_base::kRed;
                    x = xParent;
                    xParent = xParent->parent;
                } else {
                    if (!w->left || w->left->color == _rb_node_base::kBlack) {
                        w->right->color = _rb_node_base::kBlack;
                        w->color = _rb_node_base::kRed;
                        _rb_rotate_left(w, root);
                        w = xParent->left;
                    }
                    w->color = xParent->color;
                    xParent->color = _rb_node_base::kBlack;
                    if (w->left)
                        w->left->color = _rb_node_base::kBlack;
                    _rb_rotate_right(xParent, root);
                    break;
                }
            }
        }
        if (x)
            x->color = _rb_node_base::kBlack;
    }
    return y;
}

} // namespace zp
