// Height-balanced binary search trees of caller-owned pointers, and the sets built on them.
// Neither ever frees or copies a key; a tree only grows until it is deleted.
#ifndef VELLOX_PDC_AVL_H
#define VELLOX_PDC_AVL_H

struct pdc_core;

// Negative, zero or positive as a orders before, equal to or after b. Insertion calls
// compare(new key, stored key), the searches compare(stored key, sought key).
typedef int (*pdc_avl_compare_fp)(const void *a, const void *b);
typedef void (*pdc_avl_visit_fp)(void *context, void *key);

struct pdc_avl_node
{
    void *key;
    int balance; // height of the right subtree minus that of the left: -1, 0 or +1
    pdc_avl_node *left;
    pdc_avl_node *right;
};

struct pdc_avl
{
    pdc_core *pdc;
    pdc_avl_compare_fp compare;
    void *context; // first argument of the visit callback
    pdc_avl_node *root;
    int count;
    void *last; // the key answered by the last insertion
};

struct pdc_uset
{
    pdc_core *pdc;
    pdc_avl *tree;
};

// A new empty tree owned by the caller; context null means the core. Raises 1000.
pdc_avl *pdc_avl_new(pdc_core *pdc, pdc_avl_compare_fp compare, void *context);
// Frees the nodes and the tree, not the keys; null does nothing.
void pdc_avl_delete(pdc_avl *t);
int pdc_avl_size(const pdc_avl *t);
// Inserts key unless an equal one is stored; answers the stored key: key itself when it
// was added, the equal one otherwise. Raises 1000, leaving the tree as it was.
void *pdc_avl_insert(pdc_avl *t, void *key);
// The stored key equal to `key`, or null; find_cmp searches with another compare, which
// receives the sought key second. Do not raise.
void *pdc_avl_find(const pdc_avl *t, const void *key);
void *pdc_avl_find_cmp(const pdc_avl *t, const void *key, pdc_avl_compare_fp compare);
// Calls visit(context, key) for every key in ascending order.
void pdc_avl_foreach(const pdc_avl *t, pdc_avl_visit_fp visit);

// Sets: the same operations over a tree. Tell a fresh addition from a duplicate by
// comparing the pointer pdc_uset_add answers with the one passed.
pdc_uset *pdc_uset_new(pdc_core *pdc, pdc_avl_compare_fp compare, void *context);
void pdc_uset_delete(pdc_uset *s);
int pdc_uset_size(const pdc_uset *s);
void *pdc_uset_add(pdc_uset *s, void *key);
void *pdc_uset_find(const pdc_uset *s, const void *key);
void *pdc_uset_find_cmp(const pdc_uset *s, const void *key, pdc_avl_compare_fp compare);
void pdc_uset_foreach(const pdc_uset *s, pdc_avl_visit_fp visit);

#endif
