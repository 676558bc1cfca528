// Memory pools of fixed-size items and name trees of dotted path names.
#ifndef VELLOX_PDC_POOL_H
#define VELLOX_PDC_POOL_H

#include <stddef.h>

struct pdc_core;

// ---- memory pools ----------------------------------------------------------------------------
// Items come from chunks of 1000; a free item holds the pointer to the next free one in its
// first bytes, so the item size is rounded up to a multiple of the pointer size.

#define PDC_MP_CHUNK_ITEMS 1000
#define PDC_MP_TABLE_INCR 100

struct pdc_mempool
{
    pdc_core *pdc;
    char **chunks;    // chunk table, null until the first chunk
    void *free_list;  // first free item, null when none
    int chunk_items;  // always PDC_MP_CHUNK_ITEMS
    int table_cap;    // slots of the chunk table
    int chunk_count;  // chunks allocated
    int table_incr;   // always PDC_MP_TABLE_INCR
    size_t item_size; // requested size rounded up
};

// A new empty pool owned by the caller (free with pdc_mp_delete). Raises 1000, 1910.
pdc_mempool *pdc_mp_new(pdc_core *pdc, size_t item_size);
// Frees every chunk, the chunk table and the pool; items handed out become invalid.
// Null does nothing; does not raise.
void pdc_mp_delete(pdc_mempool *mp);
// An item of the pool's size, not cleared. Raises 1000.
void *pdc_mp_alloc(pdc_mempool *mp);
// Puts an item back at the front of the free list; does not raise.
void pdc_mp_free(pdc_mempool *mp, void *item);

// ---- name trees
// ----------------------------------------------------------------------------------

#define PDC_TREE_INHERIT 1 // copy the parent's data block into the new branch's
#define PDC_TREE_ISLEAF 2  // the new branch can have no children

// Codes written to the error-code out of pdc_create_treebranch.
#define PDC_TREE_OK 0
#define PDC_TREE_NOTFOUND 1  // a part of the path names no existing child
#define PDC_TREE_EXISTS 2    // the branch to create exists already
#define PDC_TREE_ISLEAFERR 3 // a branch on the path is a leaf

struct pdc_branch
{
    char *name;   // owned; may begin with EF BB BF
    void *data;   // owned from creation on (freed with pdc_free)
    int capacity; // child slots; 0 marks a leaf
    int count;
    pdc_branch **children;
    pdc_branch *parent;
};

// A new root branch named "__tree__root__" (free with pdc_cleanup_treebranch). Raises 1000.
pdc_branch *pdc_init_tree(pdc_core *pdc);

// Creates the branch named by the last part of `pathname` below the branch that the other
// parts name; without a root a root of that whole name is made. The branch takes over
// `data` on success only; on failure (null result) the code goes to `errcode` and the
// offending path part, as temporary memory, to `name_p`, and nothing has changed.
// Raises 1000 (the tree is then unchanged as well).
pdc_branch *pdc_create_treebranch(pdc_core *pdc, pdc_branch *root, const char *pathname, void *data,
                                  int flags, int size, int *errcode, const char **name_p);

// Appends "." to the branch's name so that no path reaches it any more. Raises 1000.
void pdc_deactivate_name_treebranch(pdc_core *pdc, pdc_branch *branch);

// Borrowed fields of a branch; do not raise.
char *pdc_get_treebranch_name(pdc_branch *branch);
pdc_branch *pdc_get_treebranch_parent(pdc_branch *branch);
void *pdc_get_treebranch_data(pdc_branch *branch);
pdc_branch **pdc_get_treebranch_childs(pdc_branch *branch, int *nchilds);

// Frees the branch with its name, data and whole subtree; null does nothing.
void pdc_cleanup_treebranch(pdc_core *pdc, pdc_branch *branch);

#endif
