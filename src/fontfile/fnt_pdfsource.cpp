// The object query of source documents and an in-memory document that answers it.
#include "fontfile/fnt_pdfsource.h"

#include <math.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>


// ---- object query -------------------------------------------------------------------------

static const pdc_error_info pdfobj_errors[] = {
    {1, FNT_E_PDFOBJ_MISSING, "Object '$1' does not exist", nullptr},
    {3, FNT_E_PDFOBJ_TYPE, "Illegal attempt to get $1 object '$2' as a $3", nullptr},
};

// Formats the path; one too long for the buffer names no object the reader could ask for.
static void format_path(const fnt_pdfsource *src, char *path, const char *fmt, va_list ap)
{
    // vsnprintf returns the length the whole path would need, so 255 characters still fit beside
    // the terminating zero, while a result of 256 or more means the path was cut.
    int n = vsnprintf(path, FNT_PDFSOURCE_PATHLEN, fmt, ap);
    if (n < 0 || n >= FNT_PDFSOURCE_PATHLEN)
    {
        path[FNT_PDFSOURCE_PATHLEN - 1] = 0;
        pdc_error(src->pdc, FNT_E_PDFOBJ_MISSING, pdc_errprintf(src->pdc, "%.200s...", path),
                  nullptr, nullptr, nullptr);
    }
}

double fnt_pdfsource_getnum(const fnt_pdfsource *src, const char *fmt, ...)
{
    char path[FNT_PDFSOURCE_PATHLEN];
    va_list ap;
    va_start(ap, fmt);
    format_path(src, path, fmt, ap);
    va_end(ap);
    double v = src->ops->getnum(src->doc, path);
    return isfinite(v) ? v : 0.0;
}

// A variadic function cannot pass its `...` on, so both public string requests start a va_list and
// hand it down here; they differ only in fontmode. A null answer becomes an empty text, which
// callers can read without a test.
static const char *getstr_v(const fnt_pdfsource *src, int fontmode, const char *fmt, va_list ap)
{
    char path[FNT_PDFSOURCE_PATHLEN];
    format_path(src, path, fmt, ap);
    const char *s = src->ops->getstr(src->doc, path, fontmode);
    return s != nullptr ? s : "";
}

const char *fnt_pdfsource_getstr(const fnt_pdfsource *src, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const char *s = getstr_v(src, 0, fmt, ap);
    va_end(ap);
    return s;
}

const char *fnt_pdfsource_getstr_fontmode(const fnt_pdfsource *src, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    const char *s = getstr_v(src, 1, fmt, ap);
    va_end(ap);
    return s;
}

// ---- in-memory document --------------------------------------------------------------------

struct memdoc_node
{
    int type;
    // The value of a number or boolean; for a reference, the object number it names.
    double num;
    // Owned copy, null unless the node is a name or a string.
    char *text;
    int len;
    // Owned copy, set only for entries of dictionaries and streams.
    char *key;
    int first; // children in order
    int last;
    // Next sibling in the same container. The links are pool indices and not pointers because
    // growing the pool may move it; -1 ends a list.
    int next;
};

// One definition of an object number. Definitions are appended and not replaced, so a number can
// occur more than once.
struct memdoc_object
{
    int objnum;
    int node;
};

struct fnt_memdoc
{
    pdc_core *pdc;
    memdoc_node *nodes;
    int numnodes;
    int capnodes;
    memdoc_object *objects;
    int numobjects;
    int capobjects;
};
// The record comes from pdc_calloc and goes back through pdc_free, so no destructor would run for
// a member that needed one.
static_assert(std::is_trivially_destructible_v<fnt_memdoc>);

// Indexed by type code for the messages of value_node. Codes 7 and 8 share a word, and the last
// entry stands at 9, FNT_MEMDOC_REF.
static const char *const memdoc_typenames[] = {"missing", "boolean", "number", "name",
                                               "string",  "array",   "dictionary", "stream",
                                               "stream",  "reference"};

fnt_memdoc *fnt_new_memdoc(pdc_core *pdc)
{
    // Queries raise 4506 and 4512 from this table, so it has to be in place before a document
    // exists that can raise them.
    pdc_register_errtab(pdc, PDC_ERRTAB_PARSER, pdfobj_errors,
                        (int) (sizeof pdfobj_errors / sizeof pdfobj_errors[0]));
    if (!pdc_errtab_registered(pdc, PDC_ERRTAB_PARSER))
    {
        pdc_error(pdc, 1000, "fnt_new_memdoc", pdc_errprintf(pdc, "%zu", sizeof(pdc_errblock)),
                  nullptr, nullptr);
        return nullptr;
    }
    // Zeroed memory is already a valid empty document: null arrays with count and capacity 0,
    // which the first addition grows.
    fnt_memdoc *doc = static_cast<fnt_memdoc *>(pdc_calloc(pdc, sizeof(fnt_memdoc), "fnt_new_memdoc"));
    doc->pdc = pdc;
    return doc;
}

void fnt_delete_memdoc(fnt_memdoc *doc)
{
    if (doc == nullptr)
        return;
    // Kept aside because the last call still needs it while doc itself goes away.
    pdc_core *pdc = doc->pdc;
    for (int i = 0; i < doc->numnodes; ++i)
    {
        pdc_free(pdc, doc->nodes[i].text);
        pdc_free(pdc, doc->nodes[i].key);
    }
    pdc_free(pdc, doc->nodes);
    pdc_free(pdc, doc->objects);
    pdc_free(pdc, doc);
}

static bool is_container(int type)
{
    return type == fnt_pdfobj_array || type == fnt_pdfobj_dict || type == fnt_pdfobj_stream;
}

// A copy of len bytes with a terminating zero. Raises 1000.
static char *copy_bytes(pdc_core *pdc, const char *text, int len)
{
    char *c = static_cast<char *>(pdc_malloc(pdc, (size_t) len + 1, "fnt_memdoc_add"));
    // An empty text may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (len > 0)
        memcpy(c, text, (size_t) len);
    c[len] = 0;
    return c;
}

int fnt_memdoc_add(fnt_memdoc *doc, int container, const char *key, int type, double num,
                   const char *text, int len)
{
    pdc_core *pdc = doc->pdc;
    bool keyed = false;
    if (container >= 0)
    {
        // The container must already be in the pool, so a child has a higher index than its
        // parent. Containers therefore cannot nest in a cycle; only references can form one.
        if (container >= doc->numnodes || !is_container(doc->nodes[container].type))
            return -1;
        keyed = doc->nodes[container].type != fnt_pdfobj_array;
        if (keyed && key == nullptr)
            return -1;
    }
    if ((type < fnt_pdfobj_boolean || type > fnt_pdfobj_stream) && type != FNT_MEMDOC_REF)
        return -1;
    if (!isfinite(num) || len < 0 || (len > 0 && text == nullptr))
        return -1;
    if (type == FNT_MEMDOC_REF && !(num >= 1 && num <= FNT_MEMDOC_MAX_OBJNUM))
        return -1;
    if (doc->numnodes >= FNT_MEMDOC_MAX_NODES)
        return -1;
    // The capacity doubles from 16 and, with FNT_MEMDOC_MAX_NODES as the limit, ends at 131072, so
    // the int cannot overflow. Growing may move the pool, which is why node pointers are taken
    // only after this step.
    if (doc->numnodes == doc->capnodes)
    {
        int cap = doc->capnodes ? 2 * doc->capnodes : 16;
        doc->nodes = static_cast<memdoc_node *>(
            pdc_realloc(pdc, doc->nodes, (size_t) cap * sizeof(memdoc_node), "fnt_memdoc_add"));
        doc->capnodes = cap;
    }
    // The node belongs to the document before its texts are copied: a failed copy leaves a
    // node the cleanup frees.
    int id = doc->numnodes++;
    memdoc_node *n = &doc->nodes[id];
    memset(n, 0, sizeof *n);
    n->type = type;
    // A fractional object number is rounded down, 12.7 to 12, so that find_object compares whole
    // numbers.
    n->num = type == FNT_MEMDOC_REF ? floor(num) : num;
    n->first = n->last = n->next = -1;
    if (container >= 0)
    {
        // `last` lets a child be appended without walking the list. Duplicate keys are not
        // refused: both entries stay, and eval_path finds the earlier one.
        memdoc_node *c = &doc->nodes[container];
        if (c->last < 0)
            c->first = id;
        else
            doc->nodes[c->last].next = id;
        c->last = id;
    }
    if (keyed)
        n->key = copy_bytes(pdc, key, (int) strlen(key));
    if (type == fnt_pdfobj_name || type == fnt_pdfobj_string)
    {
        n->text = copy_bytes(pdc, text, len);
        n->len = len;
    }
    return id;
}

int fnt_memdoc_set_object(fnt_memdoc *doc, int objnum, int node)
{
    if (node < 0 || node >= doc->numnodes || objnum < 1 || objnum > FNT_MEMDOC_MAX_OBJNUM)
        return 0;
    if (doc->numobjects == doc->capobjects)
    {
        int cap = doc->capobjects ? 2 * doc->capobjects : 16;
        doc->objects = static_cast<memdoc_object *>(pdc_realloc(
            doc->pdc, doc->objects, (size_t) cap * sizeof(memdoc_object), "fnt_memdoc_set_object"));
        doc->capobjects = cap;
    }
    doc->objects[doc->numobjects].objnum = objnum;
    doc->objects[doc->numobjects].node = node;
    ++doc->numobjects;
    return 1;
}

static int find_object(const fnt_memdoc *doc, long objnum)
{
    // Searching from the end makes the latest definition win: when object 5 was set to node 0 and
    // later to node 3, the answer is 3.
    for (int i = doc->numobjects - 1; i >= 0; --i)
        if (doc->objects[i].objnum == objnum)
            return doc->objects[i].node;
    return -1;
}

// The node a reference chain ends in, -1 when it breaks or runs in a cycle.
static int resolve(const fnt_memdoc *doc, int node)
{
    // A chain of 32 references still resolves; a 33rd meets the limit. A negative node passes
    // straight through, so results of eval_path and find_object can be handed in untested.
    for (int hops = 0; node >= 0 && doc->nodes[node].type == FNT_MEMDOC_REF; ++hops)
    {
        if (hops == FNT_MEMDOC_MAX_HOPS)
            return -1;
        node = find_object(doc, (long) doc->nodes[node].num);
    }
    return node;
}

// Reads an unsigned decimal number below 2^31 at *s; false for none.
static bool read_index(const char **s, long *value)
{
    // Works on a copy of the position, so *s and *value stay as they were on failure. A sign or a
    // blank is no digit and is refused.
    const char *p = *s;
    long v = 0;
    if (*p < '0' || *p > '9')
        return false;
    for (; *p >= '0' && *p <= '9'; ++p)
    {
        v = v * 10 + (*p - '0');
        if (v > 0x7FFFFFFFL)
            return false;
    }
    *s = p;
    *value = v;
    return true;
}

// The node at the path with its last reference not followed, -1 when there is none;
// *objnum gets the object number the path starts at, *steps the number of steps after it.
static int eval_path(const fnt_memdoc *doc, const char *path, long *objnum, int *steps)
{
    static const char head[] = "objects[";
    *steps = 0;
    if (strncmp(path, head, sizeof head - 1) != 0)
        return -1;
    const char *s = path + sizeof head - 1;
    // When the number cannot be read, *objnum stays unset, so callers may use it only after a node
    // was found.
    if (!read_index(&s, objnum) || *s++ != ']')
        return -1;
    int cur = find_object(doc, *objnum);
    // Each round resolves the current node and then takes one step, which leaves a reference at
    // the very end unfollowed, as "korbid:" needs. For "objects[7]/Widths[2]" the first round
    // finds the entry, the second resolves it to its array and picks the third element; *steps is
    // then 2.
    while (cur >= 0 && *s)
    {
        cur = resolve(doc, cur);
        if (cur < 0)
            return -1;
        const memdoc_node *c = &doc->nodes[cur];
        ++*steps;
        if (*s == '/')
        {
            const char *key = ++s;
            while (*s && *s != '/' && *s != '[')
                ++s;
            size_t klen = (size_t) (s - key);
            if (c->type != fnt_pdfobj_dict && c->type != fnt_pdfobj_stream)
                return -1;
            int k = c->first;
            // Length and bytes must both agree, so "/Font" does not find "FontFile". The key is
            // not null here because fnt_memdoc_add refuses a dictionary or stream entry without
            // one.
            while (k >= 0 && !(strlen(doc->nodes[k].key) == klen &&
                               memcmp(doc->nodes[k].key, key, klen) == 0))
                k = doc->nodes[k].next;
            cur = k;
        }
        else if (*s == '[')
        {
            long index;
            ++s;
            if (!read_index(&s, &index) || *s++ != ']' || c->type != fnt_pdfobj_array)
                return -1;
            int k = c->first;
            // An index past the end runs out of siblings and leaves -1, so the element counts as
            // missing.
            for (; k >= 0 && index > 0; --index)
                k = doc->nodes[k].next;
            cur = k;
        }
        else
            return -1;
    }
    return cur;
}

static int node_type(const fnt_memdoc *doc, int node)
{
    return node < 0 ? fnt_pdfobj_missing : doc->nodes[node].type;
}

// The node of a value request; raises 4506 or 4512 unless its type is one of the two.
static int value_node(const fnt_memdoc *doc, const char *path, int t1, int t2, const char *want)
{
    long objnum;
    int steps;
    // Following the last reference here means t cannot be FNT_MEMDOC_REF, and a broken or cyclic
    // chain is reported as a missing object.
    int node = resolve(doc, eval_path(doc, path, &objnum, &steps));
    int t = node_type(doc, node);
    if (t == fnt_pdfobj_missing)
    {
        pdc_error(doc->pdc, FNT_E_PDFOBJ_MISSING, path, nullptr, nullptr, nullptr);
        return -1;
    }
    if (t != t1 && t != t2)
    {
        pdc_error(doc->pdc, FNT_E_PDFOBJ_TYPE, memdoc_typenames[t], path, want, nullptr);
        return -1;
    }
    return node;
}

static double memdoc_getnum(void *d, const char *path)
{
    const fnt_memdoc *doc = static_cast<const fnt_memdoc *>(d);
    long objnum;
    int steps;
    if (strncmp(path, "type:", 5) == 0)
        return node_type(doc, resolve(doc, eval_path(doc, path + 5, &objnum, &steps)));
    if (strncmp(path, "korbid:", 7) == 0)
    {
        int node = eval_path(doc, path + 7, &objnum, &steps);
        // The target is tested first, so a reference to an undefined object raises 4506 although
        // its number is known.
        if (resolve(doc, node) < 0)
        {
            pdc_error(doc->pdc, FNT_E_PDFOBJ_MISSING, path + 7, nullptr, nullptr, nullptr);
            return 0;
        }
        // Without steps the path names the object itself, so its own number is the answer even if
        // that object is a reference. If object 5 has a /FontFile entry referring to 9,
        // "korbid:objects[5]/FontFile" gives 9 and "korbid:objects[5]" gives 5.
        if (steps == 0)
            return (double) objnum;
        return doc->nodes[node].type == FNT_MEMDOC_REF ? doc->nodes[node].num : 0;
    }
    int node = value_node(doc, path, fnt_pdfobj_number, fnt_pdfobj_number, "number");
    return node < 0 ? 0 : doc->nodes[node].num;
}

static const char *memdoc_getstr(void *d, const char *path, int)
{
    const fnt_memdoc *doc = static_cast<const fnt_memdoc *>(d);
    // The font mode makes no difference here, since the stored bytes are returned unchanged either
    // way. The pointer is the node's own text and must not be freed by the caller.
    int node = value_node(doc, path, fnt_pdfobj_string, fnt_pdfobj_name, "string");
    return node < 0 ? "" : doc->nodes[node].text;
}

static const fnt_pdfsource_ops memdoc_ops = {memdoc_getnum, memdoc_getstr};

void fnt_memdoc_source(fnt_memdoc *doc, fnt_pdfsource *src)
{
    // The record only borrows the document and must not be used once fnt_delete_memdoc has run.
    src->pdc = doc->pdc;
    src->ops = &memdoc_ops;
    src->doc = doc;
}
