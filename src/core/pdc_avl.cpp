// AVL trees and sets of caller-owned pointers.
#include "core/pdc_avl.h"

#include "core/pdc_core.h"

// Keeps pointers in a height-balanced search tree, ordered by a compare callback, and offers the
// same operations as a set. Insertion descends recursively to a free place, then corrects balances
// on the way back up and rotates where one side has become two levels higher. The stored key
// travels back through the tree's last field, since the recursion itself returns subtree roots.
// Searches share one loop and visits share one in-order walk. The set is a thin owner of one tree.
static_assert(std::is_trivially_destructible_v<pdc_avl>);
// The records are released with pdc_free, which runs no destructor, so a member that needs one
// would leak.
static_assert(std::is_trivially_destructible_v<pdc_avl_node>);

pdc_avl *pdc_avl_new(pdc_core *pdc, pdc_avl_compare_fp compare, void *context)
{
    pdc_avl *t = static_cast<pdc_avl *>(pdc_malloc(pdc, sizeof(pdc_avl), "pdc_avl_new"));
    t->pdc = pdc;
    t->compare = compare;
    t->context = context != nullptr ? context : pdc;
    t->root = nullptr;
    t->count = 0;
    t->last = nullptr;
    return t;
}

// Children go first because their links are read from the node being freed.
static void pdc_avl_free_nodes(pdc_core *pdc, pdc_avl_node *n)
{
    if (n == nullptr)
        return;
    pdc_avl_free_nodes(pdc, n->left);
    pdc_avl_free_nodes(pdc, n->right);
    pdc_free(pdc, n);
}

void pdc_avl_delete(pdc_avl *t)
{
    if (t == nullptr)
        return;
    pdc_avl_free_nodes(t->pdc, t->root);
    pdc_free(t->pdc, t);
}

int pdc_avl_size(const pdc_avl *t)
{
    return t->count;
}

// Naming the child links by pointer to member lets one rotation serve both mirrored cases.
typedef pdc_avl_node *pdc_avl_node::*avl_link;

// Rebalances n, whose balance reached 2 * dir on the side `near` (dir -1: left, +1: right),
// with one single or double rotation; answers the new subtree root, of the old height.
static pdc_avl_node *avl_rotate(pdc_avl_node *n, int dir, avl_link near, avl_link far)
{
    pdc_avl_node *c = n->*near;
    // Single rotation, when the child leans the same way. Inserting 1, 2, 3 gives n = 1 and c = 2
    // with dir +1: 2 becomes the root with 1 on its left and 3 on its right.
    if (c->balance == dir)
    {
        n->*near = c->*far;
        c->*far = n;
        n->balance = c->balance = 0;
        return c;
    }
    // Double rotation, when the child leans the other way: after 1, 3, 2 the grandchild m = 2
    // rises above both. If m leaned towards dir, n receives its shorter subtree and ends at -dir;
    // if it leaned away, c receives it and ends at dir. Both are worked out before m's own balance
    // is cleared.
    pdc_avl_node *m = c->*far;
    n->balance = m->balance == dir ? -dir : 0;
    c->balance = m->balance == -dir ? dir : 0;
    m->balance = 0;
    c->*far = m->*near;
    m->*near = c;
    n->*near = m->*far;
    m->*far = n;
    return m;
}

// Inserts below n and answers the new root of the subtree; *grown tells whether the
// subtree became higher. Children are replaced only after the recursion returns, so a
// failing allocation at the bottom leaves the tree untouched.
static pdc_avl_node *avl_insert(pdc_avl *t, pdc_avl_node *n, void *key, bool *grown)
{
    if (n == nullptr)
    {
        n = static_cast<pdc_avl_node *>(pdc_malloc(t->pdc, sizeof(pdc_avl_node), "avl_insert"));
        n->key = key;
        n->balance = 0;
        n->left = n->right = nullptr;
        *grown = true;
        t->last = key;
        ++t->count;
        return n;
    }

    int c = t->compare(key, n->key);
    // For a duplicate *grown stays false, so no balance above changes.
    if (c == 0)
    {
        t->last = n->key;
        return n;
    }

    int dir = c < 0 ? -1 : 1;
    avl_link near = c < 0 ? &pdc_avl_node::left : &pdc_avl_node::right;
    avl_link far = c < 0 ? &pdc_avl_node::right : &pdc_avl_node::left;
    n->*near = avl_insert(t, n->*near, key, grown);
    if (!*grown)
        return n;
    // At 0 the lower side has caught up and the height is unchanged; at dir the subtree is higher,
    // so *grown stays true for the parent; at 2 * dir a rotation restores the old height and ends
    // the correction.
    n->balance += dir;
    if (n->balance == 0)
    {
        *grown = false;
        return n;
    }
    if (n->balance == dir)
        return n;
    *grown = false;
    return avl_rotate(n, dir, near, far);
}

void *pdc_avl_insert(pdc_avl *t, void *key)
{
    bool grown = false;
    // Cleared first, so a failed allocation does not leave the key of an earlier insertion here.
    t->last = nullptr;
    t->root = avl_insert(t, t->root, key, &grown);
    return t->last;
}

static const pdc_avl_node *pdc_avl_find_node(const pdc_avl *t, const void *key,
                                             pdc_avl_compare_fp compare)
{
    const pdc_avl_node *n = t->root;
    while (n != nullptr)
    {
        // The stored key comes first, the reverse of insertion, so the signs swap: stored 5
        // against sought 3 is positive and leads left. Another compare must agree with the tree's
        // order, or the descent can miss a stored key.
        int c = compare(n->key, key);
        if (c == 0)
            return n;
        n = c > 0 ? n->left : n->right;
    }
    return nullptr;
}

void *pdc_avl_find(const pdc_avl *t, const void *key)
{
    const pdc_avl_node *n = pdc_avl_find_node(t, key, t->compare);
    return n != nullptr ? n->key : nullptr;
}

void *pdc_avl_find_cmp(const pdc_avl *t, const void *key, pdc_avl_compare_fp compare)
{
    const pdc_avl_node *n = pdc_avl_find_node(t, key, compare);
    return n != nullptr ? n->key : nullptr;
}

static void pdc_avl_traverse(const pdc_avl *t, const pdc_avl_node *n, pdc_avl_visit_fp visit)
{
    // Recurses to the left only and loops to the right. n->right is read after the visit, so the
    // callback must not insert into the tree or delete it.
    for (; n != nullptr; n = n->right)
    {
        pdc_avl_traverse(t, n->left, visit);
        visit(t->context, n->key);
    }
}

void pdc_avl_foreach(const pdc_avl *t, pdc_avl_visit_fp visit)
{
    pdc_avl_traverse(t, t->root, visit);
}

pdc_uset *pdc_uset_new(pdc_core *pdc, pdc_avl_compare_fp compare, void *context)
{
    pdc_try_room(pdc);
    pdc_uset *s = static_cast<pdc_uset *>(pdc_malloc(pdc, sizeof(pdc_uset), "pdc_uset_new"));
    s->pdc = pdc;
    s->tree = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        // s is not assigned after setjmp, so its value is still valid when an error jumps back.
        s->tree = pdc_avl_new(pdc, compare, context);
    }
    if (pdc_catch_intern(pdc))
    {
        // The tree was not created in this case, so only the set record has to be freed before the
        // error is passed on.
        pdc_free(pdc, s);
        pdc_rethrow(pdc);
        return nullptr;
    }
    return s;
}

void pdc_uset_delete(pdc_uset *s)
{
    if (s == nullptr)
        return;
    pdc_avl_delete(s->tree);
    pdc_free(s->pdc, s);
}

int pdc_uset_size(const pdc_uset *s)
{
    return pdc_avl_size(s->tree);
}

void *pdc_uset_add(pdc_uset *s, void *key)
{
    return pdc_avl_insert(s->tree, key);
}

void *pdc_uset_find(const pdc_uset *s, const void *key)
{
    return pdc_avl_find(s->tree, key);
}

void *pdc_uset_find_cmp(const pdc_uset *s, const void *key, pdc_avl_compare_fp compare)
{
    return pdc_avl_find_cmp(s->tree, key, compare);
}

void pdc_uset_foreach(const pdc_uset *s, pdc_avl_visit_fp visit)
{
    pdc_avl_traverse(s->tree, s->tree->root, visit);
}
