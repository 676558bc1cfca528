// Memory pools of fixed-size items and name trees of dotted path names.
#include "core/pdc_pool.h"

#include <string.h>

#include "core/pdc_core.h"

// ---- memory pools ----------------------------------------------------------------------------

static_assert(std::is_trivially_destructible_v<pdc_mempool>);

pdc_mempool *pdc_mp_new(pdc_core *pdc, size_t item_size)
{
    // A free item stores a pointer: round to the pointer size, and never below it.
    const size_t unit = sizeof(void *);
    if (item_size < unit)
        item_size = unit;
    // Adding unit - 1 before the division rounds up: with 8-byte pointers, 20 becomes 27 / 8 * 8 =
    // 24. This keeps each item in a chunk aligned for a pointer.
    item_size = pdc_add_size(pdc, item_size, unit - 1, "pdc_mp_new") / unit * unit;
    // The chunk size must be computable too.
    pdc_mul_size(pdc, item_size, PDC_MP_CHUNK_ITEMS, "pdc_mp_new");

    // The zeroed block is a valid empty pool: no chunk table, no chunks and a null free list, so
    // the first pdc_mp_alloc call allocates the first chunk.
    pdc_mempool *mp = static_cast<pdc_mempool *>(pdc_calloc(pdc, sizeof *mp, "pdc_mp_new"));
    if (mp == nullptr)
        return nullptr;
    mp->pdc = pdc;
    mp->chunk_items = PDC_MP_CHUNK_ITEMS;
    mp->table_incr = PDC_MP_TABLE_INCR;
    mp->item_size = item_size;
    return mp;
}

// Frees whole chunks, so all items of the pool become invalid at once, whether or not they were
// given back. Nothing is run per item; whatever an item refers to has to be released before.
void pdc_mp_delete(pdc_mempool *mp)
{
    if (mp == nullptr)
        return;
    pdc_core *pdc = mp->pdc;
    for (int i = 0; i < mp->chunk_count; ++i)
        pdc_free(pdc, mp->chunks[i]);
    if (mp->chunks != nullptr)
        pdc_free(pdc, mp->chunks);
    pdc_free(pdc, mp);
}

// Adds one chunk and threads its items onto the (empty) free list. Raises 1000.
static void mp_grow(pdc_mempool *mp)
{
    pdc_core *pdc = mp->pdc;
    if (mp->chunk_count == mp->table_cap)
    {
        // The table grows by a fixed step, and the new pointer and capacity are stored before the
        // chunk is requested. If that request then fails, the pool still describes its table
        // correctly.
        int newcap = mp->table_cap + mp->table_incr;
        size_t bytes = pdc_mul_size(pdc, (size_t)newcap, sizeof(char *), "pdc_mp_alloc");
        char **table = static_cast<char **>(pdc_realloc(pdc, mp->chunks, bytes, "pdc_mp_alloc"));
        if (table == nullptr)
            return;
        mp->chunks = table;
        mp->table_cap = newcap;
    }
    // This plain product cannot wrap, because pdc_mp_new has already passed the same two factors
    // through pdc_mul_size.
    char *chunk = static_cast<char *>(
        pdc_malloc(pdc, mp->item_size * (size_t)mp->chunk_items, "pdc_mp_alloc"));
    if (chunk == nullptr)
        return;
    // The chunk is entered in the table before its items are used, so pdc_mp_delete will find it.
    mp->chunks[mp->chunk_count++] = chunk;

    // Item 0 ends the list and item k points to item k - 1: the chunk is handed out from
    // its highest address downwards.
    void *next = nullptr;
    for (int k = 0; k < mp->chunk_items; ++k)
    {
        char *item = chunk + (size_t)k * mp->item_size;
        memcpy(item, &next, sizeof next);
        next = item;
    }
    // Replaces the list head instead of appending to it, so growing with free items left would
    // lose them; pdc_mp_alloc calls this only when the list is empty.
    mp->free_list = next;
}

// Takes the head of the free list, growing the pool when there is none. The item is not cleared:
// its first bytes still hold the link, and the rest is whatever was there before.
void *pdc_mp_alloc(pdc_mempool *mp)
{
    if (mp->free_list == nullptr)
    {
        mp_grow(mp);
        if (mp->free_list == nullptr)
            return nullptr;
    }
    void *item = mp->free_list;
    // The next free item is read out of the item itself, so this must happen before the caller
    // gets to write to it.
    memcpy(&mp->free_list, item, sizeof(void *));
    return item;
}

// Puts the item at the head of the list, so it is the next one handed out. Its first pointer-sized
// bytes are overwritten at once. The item must come from this pool and be given back once only; a
// second time would link the list into a loop.
void pdc_mp_free(pdc_mempool *mp, void *item)
{
    memcpy(item, &mp->free_list, sizeof(void *));
    mp->free_list = item;
}

// ---- name trees
// ----------------------------------------------------------------------------------

static_assert(std::is_trivially_destructible_v<pdc_branch>);

#define TREE_CALLER "pdc_create_branch"
#define TREE_CHILDS 5
static bool has_bom(const char *s)
{
    return pdc_is_utf8_bom(s);
}

// A branch for `name` (taken over) and `data`, with an empty child array unless it is a
// leaf. The branch is stored in `*out` before the child array is allocated, so that the
// caller's handler can free both after a raise.
static void new_branch(pdc_core *pdc, pdc_branch *volatile *out, char *name, void *data, bool leaf,
                       pdc_branch *parent)
{
    pdc_branch *b = static_cast<pdc_branch *>(pdc_calloc(pdc, sizeof *b, TREE_CALLER));
    if (b == nullptr)
        return;
    // The calloc leaves name null until the last step. If allocating the child array raises, the
    // name therefore still belongs to the caller alone and is freed once.
    b->parent = parent;
    *out = b;
    if (!leaf)
    {
        b->children = static_cast<pdc_branch **>(
            pdc_malloc(pdc, TREE_CHILDS * sizeof(pdc_branch *), TREE_CALLER));
        if (b->children == nullptr)
            return;
        // A capacity of 0 marks a leaf; pdc_create_treebranch relies on this to refuse children.
        b->capacity = TREE_CHILDS;
    }
    b->name = name;
    b->data = data;
}

pdc_branch *pdc_init_tree(pdc_core *pdc)
{
    return pdc_create_treebranch(pdc, nullptr, "__tree__root__", nullptr, 0, 0, nullptr, nullptr);
}

// The name out receives a short temporary copy of a path part, without its mark.
static void set_name_out(pdc_core *pdc, const char **name_p, const char *part)
{
    if (name_p != nullptr)
        *name_p = pdc_strdup_ext(pdc, part, PDC_CONV_MAXSTRLEN | PDC_CONV_TMPALLOC | PDC_CONV_NOBOM,
                                 TREE_CALLER);
}

// The child of `cur` whose name, read past a leading mark, equals `part`; null if none.
static pdc_branch *find_child(pdc_branch *cur, const char *part)
{
    // Returns the first match in order of creation. The mark is skipped only in the stored name,
    // so `part` has to come without one.
    for (int k = 0; k < cur->count; ++k)
    {
        const char *cn = cur->children[k]->name;
        if (has_bom(cn))
            cn += 3;
        if (strcmp(cn, part) == 0)
            return cur->children[k];
    }
    return nullptr;
}

// Creates one branch at the end of a dotted path: for "a.b.c", a and b must already exist and c is
// added below b. With a null root, the path is taken whole as the name of a new root. The new
// branch holds on to `data`, which pdc_cleanup_treebranch later frees; on any failure the data is
// left to the caller.
pdc_branch *pdc_create_treebranch(pdc_core *pdc, pdc_branch *root, const char *pathname, void *data,
                                  int flags, int size, int *errcode, const char **name_p)
{
    const bool leaf = (flags & PDC_TREE_ISLEAF) != 0;
    if (errcode != nullptr)
        *errcode = PDC_TREE_OK;
    if (name_p != nullptr)
        *name_p = "";

    // These locals change after setjmp and are read after a longjmp; without volatile their values
    // would be indeterminate there.
    char **volatile parts = nullptr;
    char *volatile newname = nullptr;
    pdc_branch *volatile made = nullptr;
    volatile int code = PDC_TREE_OK;

    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        pdc_branch *parent = nullptr;
        if (root == nullptr)
        {
            newname = pdc_strdup(pdc, pathname);
        }
        else
        {
            char **list = nullptr;
            int nparts = pdc_split_stringlist(pdc, pathname, ".", 0, &list);
            // The list is kept in a volatile variable at once, so that the handler can release it
            // if a later step raises.
            parts = list;
            pdc_branch *cur = root;
            if (nparts <= 0)
                code = PDC_TREE_NOTFOUND;
            for (int i = 0; code == PDC_TREE_OK && i < nparts - 1; ++i)
            {
                // Tested before the part is reported, so for "a.b.c" with a leaf a, the name given
                // out is still "a", the branch that cannot have children. For a missing part it is
                // that part.
                if (cur->capacity == 0)
                {
                    code = PDC_TREE_ISLEAFERR;
                    break;
                }
                set_name_out(pdc, name_p, list[i]);
                pdc_branch *found = find_child(cur, list[i]);
                if (found == nullptr)
                    code = PDC_TREE_NOTFOUND;
                else
                    cur = found;
            }
            // The loop tests a branch only before stepping below it, so the final parent needs its
            // own test.
            if (code == PDC_TREE_OK && cur->capacity == 0)
                code = PDC_TREE_ISLEAFERR;
            if (code == PDC_TREE_OK)
            {
                const char *last = list[nparts - 1];
                newname = has_bom(pathname)
                              ? pdc_strdup_ext(pdc, last, PDC_CONV_WITHBOM, TREE_CALLER)
                              : pdc_strdup(pdc, last);
                for (int k = 0; k < cur->count; ++k)
                {
                    if (strcmp(cur->children[k]->name, newname) == 0)
                    {
                        code = PDC_TREE_EXISTS;
                        set_name_out(pdc, name_p, newname);
                        break;
                    }
                }
            }
            parent = cur;
        }

        if (code == PDC_TREE_OK)
        {
            // Room in the parent first: growing its array changes nothing visible.
            if (parent != nullptr && parent->count == parent->capacity)
            {
                size_t bytes = pdc_mul_size(pdc, (size_t)parent->capacity * 2, sizeof(pdc_branch *),
                                            TREE_CALLER);
                parent->children = static_cast<pdc_branch **>(
                    pdc_realloc(pdc, parent->children, bytes, TREE_CALLER));
                // Raised only after the reallocation has returned, so the capacity never exceeds
                // the real array; the sizes run 5, 10, 20.
                parent->capacity *= 2;
            }
            new_branch(pdc, &made, newname, data, leaf, parent);
            // The branch owns the name from here on; keeping the pointer would have it freed a
            // second time during cleanup.
            newname = nullptr;
            if (parent != nullptr)
            {
                parent->children[parent->count++] = made;
                // The parent's data overwrites the first `size` bytes of the new branch's data, so
                // both blocks must be at least that long. The copy is shallow: pointers inside the
                // data are then shared by both branches.
                if ((flags & PDC_TREE_INHERIT) && parent->data != nullptr &&
                    made->data != nullptr && size > 0)
                    memcpy(made->data, parent->data, (size_t)size);
            }
        }
    }
    // Reached on the normal path as well as after a raise; the block runs only for a caught
    // exception, releases what was built so far and passes the exception on.
    if (pdc_catch_intern(pdc))
    {
        pdc_cleanup_split_stringlist(pdc, parts);
        if (newname != nullptr)
            pdc_free(pdc, newname);
        if (made != nullptr)
        {
            // Nothing raises once the branch holds its name and is linked in.
            if (made->children != nullptr)
                pdc_free(pdc, made->children);
            pdc_free(pdc, made);
        }
        pdc_rethrow(pdc);
        return nullptr;
    }

    pdc_cleanup_split_stringlist(pdc, parts);
    if (code != PDC_TREE_OK)
    {
        if (newname != nullptr)
            pdc_free(pdc, newname);
        if (errcode != nullptr)
            *errcode = code;
        return nullptr;
    }
    return made;
}

// Appends a dot to the name: "abc" becomes "abc.". Path parts are split at dots and so cannot
// contain one, which hides the branch from lookups and frees the old name for a new sibling. The
// branch, its data and its children stay in the tree.
void pdc_deactivate_name_treebranch(pdc_core *pdc, pdc_branch *branch)
{
    size_t len = strlen(branch->name);
    char *name = static_cast<char *>(
        pdc_realloc(pdc, branch->name, len + 2, "pdc_deactivate_name_treebranch"));
    if (name == nullptr)
        return;
    name[len] = '.';
    name[len + 1] = 0;
    branch->name = name;
}

char *pdc_get_treebranch_name(pdc_branch *branch)
{
    return branch->name;
}

pdc_branch *pdc_get_treebranch_parent(pdc_branch *branch)
{
    return branch->parent;
}

void *pdc_get_treebranch_data(pdc_branch *branch)
{
    return branch->data;
}

// Hands out the tree's own array, not a copy; adding a child to this branch may move it. For a
// leaf the count is 0 and the array null.
pdc_branch **pdc_get_treebranch_childs(pdc_branch *branch, int *nchilds)
{
    *nchilds = branch->count;
    return branch->children;
}

// Frees the branch with everything below it, including the data blocks, which must therefore come
// from the pdc allocator and belong to one branch each. The parent's child array is not updated,
// so this is for a whole tree, starting at its root.
void pdc_cleanup_treebranch(pdc_core *pdc, pdc_branch *branch)
{
    if (branch == nullptr)
        return;
    if (branch->name != nullptr)
        pdc_free(pdc, branch->name);
    if (branch->data != nullptr)
        pdc_free(pdc, branch->data);
    // The children go before the array that holds their pointers; the recursion is as deep as the
    // tree.
    for (int k = 0; k < branch->count; ++k)
        pdc_cleanup_treebranch(pdc, branch->children[k]);
    if (branch->children != nullptr)
        pdc_free(pdc, branch->children);
    pdc_free(pdc, branch);
}
