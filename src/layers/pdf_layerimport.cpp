// Optional content of imported pages: the groups that placed pages of a source document can
// switch are recorded with their output numbers, the source's /OCProperties is mirrored into a
// tree of definition nodes, and the used parts are merged into the output's /OCProperties.
// The group objects themselves are written by the object copier of the import.
#include "layers/pdf_layerimport.h"

#include <stdio.h>
#include <string.h>

#include "core/pdc_logg.h"
#include "core/pdc_vector.h"
#include "korb/korb.h"
#include "layers/pdf_layer.h"
#include "layers/pdf_layer_priv.h"
#include "output/pdc_output.h"
#include "pdfimport/pdf_wex.h"

// Sources are registered first; then the resources of each placed page are walked for groups, and
// pairs of source and output number collect in the source's ocgs list. Acquiring a source, at its
// close or for all used sources at once, reads its definitions into a node tree and marks the
// branches that lead to a recorded group. The lookup and write functions look at those trees
// alone, so they find nothing of a source before it is acquired. Writing changes marks in the
// nodes, so the order of the write calls matters. A reset drops trees and page records but keeps
// the sources.
#define LI_PATH 4096
// Nesting of the source's /OCProperties and of Form XObjects the walks follow.
#define LI_MAX_DEPTH 64

namespace
{

const char *const order_path = "/Root/OCProperties/D/Order";

// One sighting of a group. A group met on several pages or forms is recorded each time, because
// add_group looks for no duplicates; read_node takes the first record whose src matches.
struct li_ocg
{
    long xobj; // the form XObject of the placed page
    long src;  // the group in the source
    long out;  // its output number
};

struct li_source
{
    int doc;
    int parentlayer;
    char *title; // owned, null none
    // Set when a page is placed and cleared by forget_pages; pdf_layer_acquire_all_definitions
    // selects the sources by it.
    int used;
    li_ocg *ocgs; // owned; null before a page was placed
    int nocgs, capocgs;
    pdc_bvtr *visited; // form XObjects whose resources were examined, by object id; owned
};

// One value of the source's definitions. A dictionary holds its keys and values alike as kids, in
// reading order. A key carries the path of its dictionary and the value the longer one: for /D the
// name node has /Root/OCProperties, the value node /Root/OCProperties/D. Stepping into an array
// element adds nothing to the path.
struct li_node
{
    char *path; // owned
    int kind;   // 0 name, 1 string, 2 group, 3 array, 4 dictionary, -1 none
    // Names and strings have this from the start; groups and containers below the root get it when
    // a recorded group is found at or under them. An array writes just the kids that have it.
    int used;
    int written;
    li_node *parent;
    char *name; // owned
    char *str;  // owned
    // Stays -1 for a group without a record from a placed page; write_value then omits it from an
    // array and puts null in a dictionary.
    long outid;
    li_node **kids; // owned
    int nkids, capkids;
    // Set on /Order arrays alone: the index of the output layer the items belong under, -1 when
    // the source was registered without one.
    int parentlayer;
};

} // namespace

struct pdf_layer_import
{
    int anyused;
    int parentflag;
    int inorder;
    li_source *srcs;
    int nsrcs, capsrcs;
    li_node **roots;
    int nroots, caproots;
};
// These records live in pdc memory and are released with pdc_free, so a destructor of a member
// would not run; ownership is handled by hand in the functions below.
static_assert(std::is_trivially_destructible_v<pdf_layer_import>);
static_assert(std::is_trivially_destructible_v<li_source>);
static_assert(std::is_trivially_destructible_v<li_node>);

namespace
{

// The optional content of the sources, null while none has any. Does not raise.
pdf_layer_import *import_of(PDF *p)
{
    return pdf_state_member(p->layers_state, &pdf_layers_state::import);
}

// The result points into srcs, so it holds only until that array grows or a source is removed from
// it.
li_source *find_source(pdf_layer_import *s, int doc)
{
    for (int i = 0; s != nullptr && i < s->nsrcs; ++i)
        if (s->srcs[i].doc == doc)
            return &s->srcs[i];
    return nullptr;
}

void free_node(pdc_core *pdc, li_node *n)
{
    if (n == nullptr)
        return;
    for (int i = 0; i < n->nkids; ++i)
        free_node(pdc, n->kids[i]);
    pdc_free(pdc, n->kids);
    pdc_free(pdc, n->path);
    pdc_free(pdc, n->name);
    pdc_free(pdc, n->str);
    pdc_free(pdc, n);
}

// Keeps doc, title and parentlayer, so the source can have pages placed again. It may run twice in
// a row, as in pdf_layer_import_close_doc after acquire, which is why the pointers are cleared
// along with the counts.
void forget_pages(pdc_core *pdc, li_source *src)
{
    pdc_free(pdc, src->ocgs);
    pdc_bvtr_delete(src->visited);
    src->ocgs = nullptr;
    src->visited = nullptr;
    src->nocgs = src->capocgs = 0;
    src->used = 0;
}

// ---- placed pages -------------------------------------------------------------------------------

struct scan
{
    PDF *p;
    wex_korb *k;
    wex_context *ctx;
    li_source *src;
    long xobj;
};

void add_group(scan *sc, long v)
{
    pdc_core *pdc = sc->p->pdc;
    const wex_srcfile *sf = wex_get_srcfile(sc->ctx);
    // direct objects have no number the copier could have given an output number
    if (v <= 0 || v >= sf->size)
        return;
    li_source *src = sc->src;
    pdc_grow(pdc, &src->ocgs, &src->capocgs, (size_t)src->nocgs + 1, "pdf_layer_import");
    // The output number is read now, not when the definitions are written, so the object must have
    // its number by the time the page is scanned.
    src->ocgs[src->nocgs++] = {sc->xobj, v, (long)wex_xref_get_outid(sc->ctx, (int)v)};
    pdc_logg_cond(pdc, 3, trc_wex, "\tImport OCG id=%ld for Xobj=%ld\n", v, sc->xobj);
}

// A group or a membership dictionary at object v.
void check_group(scan *sc, long v)
{
    wex_korb *k = sc->k;
    if ((int)korb_getnum(k, "type:objects[%d]/Type", (int)v) != korb_t_name)
        return;
    const char *type = korb_getstr(k, "objects[%d]/Type", (int)v);
    if (strcmp(type, "OCG") == 0)
    {
        add_group(sc, v);
        return;
    }
    if (strcmp(type, "OCMD") != 0)
        return;
    pdc_logg_cond(sc->p->pdc, 3, trc_wex, "\tImport OCDM id=%ld for Xobj=%ld\n", v, sc->xobj);
    // A membership dictionary is not recorded itself; its /OCGs, a single group or an array of
    // them, is what the definitions refer to.
    int t = (int)korb_getnum(k, "type:objects[%d]/OCGs", (int)v);
    if (t == korb_t_dict)
        add_group(sc, (long)korb_getnum(k, "korbid:objects[%d]/OCGs", (int)v));
    else if (t == korb_t_array)
    {
        int n = (int)korb_getnum(k, "length:objects[%d]/OCGs", (int)v);
        for (int i = 0; i < n; ++i)
            add_group(sc, (long)korb_getnum(k, "korbid:objects[%d]/OCGs[%d]", (int)v, i));
    }
}

// The groups of a /Properties resource dictionary (object d).
void scan_properties(scan *sc, long d)
{
    int n = (int)korb_getnum(sc->k, "length:objects[%d]", (int)d);
    for (int i = 0; i < n; ++i)
    {
        long v = (long)korb_getnum(sc->k, "korbid:objects[%d]/[%d].val", (int)d, i);
        if (v > 0)
            check_group(sc, v);
    }
}

// The vector grows only as owners are marked, so an id beyond its end counts as not visited and
// must not be looked up.
bool visited(const li_source *src, long x)
{
    return src->visited != nullptr && x < pdc_bvtr_size(src->visited) &&
           pdc_bvtr_getbit(src->visited, (int)x);
}

// The groups the XObjects of an /XObject resource dictionary (object d) switch.
void scan_xobjects(scan *sc, long d, long owner, int depth)
{
    if (depth > LI_MAX_DEPTH)
        return;
    li_source *src = sc->src;
    wex_korb *k = sc->k;
    // The mark is set before the entries are walked, so a form that contains itself is skipped
    // when met again. The depth test comes earlier still: a form dropped for its depth stays
    // unmarked and can be examined by a shorter route. A page passes -1 and gets no mark. Marks
    // last across the pages of a source, whose groups share one list.
    if (owner != -1)
    {
        // a bit per object id: ids stay below the source's cross-reference size
        if (src->visited == nullptr)
            src->visited = pdc_bvtr_new(sc->p->pdc, &bvtr_dflt_parms);
        if (owner >= pdc_bvtr_size(src->visited))
            pdc_bvtr_resize(src->visited, (int)owner + 1);
        pdc_bvtr_setbit(src->visited, (int)owner);
    }
    int n = (int)korb_getnum(k, "length:objects[%d]", (int)d);
    for (int i = 0; i < n; ++i)
    {
        long x = (long)korb_getnum(k, "korbid:objects[%d]/[%d].val", (int)d, i);
        if (x <= 0 || visited(src, x) ||
            (int)korb_getnum(k, "type:objects[%d]/Subtype", (int)x) != korb_t_name)
            continue;
        const char *subtype = korb_getstr(k, "objects[%d]/Subtype", (int)x);
        bool form = strcmp(subtype, "Form") == 0;
        if (!form && strcmp(subtype, "Image") != 0)
            continue;
        long oc = (long)korb_getnum(k, "korbid:objects[%d]/OC", (int)x);
        // An image can be switched by its /OC alone, while a form can also bring groups through
        // its own resources.
        long prop = form ? (long)korb_getnum(k, "korbid:objects[%d]/Resources/Properties", (int)x) : -1;
        long sub = form ? (long)korb_getnum(k, "korbid:objects[%d]/Resources/XObject", (int)x) : -1;
        if (oc > 0)
            check_group(sc, oc);
        if (prop > 0)
            scan_properties(sc, prop);
        if (sub > 0)
            scan_xobjects(sc, sub, x, depth + 1);
    }
}

// ---- definitions --------------------------------------------------------------------------------

struct reader
{
    PDF *p;
    wex_korb *k;
    pdf_layer_import *s;
    li_source *src;
    long budget;       // nodes still to make: shared arrays cannot multiply the work
    char sym[LI_PATH]; // the symbolic path
};

// Returns a node owned by its parent, or by the caller when parent is null. The node is linked to
// the parent before its path is allocated, so if that allocation raises, free_node on the root
// still reaches it.
li_node *new_node(PDF *p, li_node *parent, const char *path)
{
    pdc_core *pdc = p->pdc;
    li_node *n = (li_node *)pdc_calloc(pdc, sizeof(li_node), "pdf_layer_import");
    n->kind = -1;
    n->outid = -1;
    n->parentlayer = -1;
    n->parent = parent;
    if (parent != nullptr)
    {
        pdc_grow(pdc, &parent->kids, &parent->capkids, (size_t)parent->nkids + 1, "pdf_layer_import");
        parent->kids[parent->nkids++] = n;
    }
    n->path = pdc_strdup(pdc, path);
    return n;
}

// Marks the whole chain up to the root, because an array with an unmarked ancestor array would be
// left out together with it.
void mark_used(li_node *n)
{
    for (; n != nullptr; n = n->parent)
        n->used = 1;
}

// Appends "/" and `name` to the symbolic path, when it fits.
void push_name(reader *r, const char *name)
{
    size_t len = strlen(r->sym);
    // The 1 is for the slash, and the strict comparison leaves room for the terminator: after 4000
    // characters a name of 95 fits no more, one of 94 does (4095 < 4096). A name that does not fit
    // leaves the path unchanged.
    if (len + 1 + strlen(name) < LI_PATH)
        snprintf(r->sym + len, LI_PATH - len, "/%s", name);
}

// Reads the value at kpath, an indexed korb path such as /Root/OCProperties[1].val, into a node
// under parent, recursively. Alongside it r->sym spells the same place with key names, and that is
// the path later searches compare. Types without a case leave a node of kind -1.
void read_node(reader *r, li_node *parent, const char *kpath, int depth)
{
    PDF *p = r->p;
    pdc_core *pdc = p->pdc;
    wex_korb *k = r->k;
    // The 32 spare bytes cover the longest suffix appended below, [2147483647].key with 16
    // characters and its terminator, so a child path is not cut short.
    if (depth > LI_MAX_DEPTH || strlen(kpath) + 32 >= LI_PATH || r->budget <= 0)
        return;
    // Counted per value visited, empty arrays included. A source of 800,000 bytes starts with
    // 10000 + 100000 = 110000; once that is spent, remaining values get no node.
    --r->budget;
    int t = (int)korb_getnum(k, "type:%s", kpath);
    if (t == korb_t_array && (int)korb_getnum(k, "length:%s", kpath) == 0)
        return;
    char *saved = (char *)pdc_malloc_tmp(pdc, LI_PATH, "pdf_layer_import", nullptr, nullptr);
    char *child = (char *)pdc_malloc_tmp(pdc, LI_PATH, "pdf_layer_import", nullptr, nullptr);
    strcpy(saved, r->sym);
    li_node *n = new_node(p, parent, r->sym);
    switch (t)
    {
    case korb_t_name:
    {
        const char *text = korb_getstr(k, "%s", kpath);
        if (text == nullptr)
            text = "";
        // Reading a key extends the path for the value that follows it. The node itself was made
        // before this and keeps the shorter path.
        push_name(r, text);
        n->kind = 0;
        n->used = 1;
        n->name = pdc_strdup(pdc, text);
        break;
    }
    case korb_t_string:
    {
        const char *text = korb_getstr(k, "%s", kpath);
        n->kind = 1;
        n->used = 1;
        n->str = pdc_strdup(pdc, text != nullptr ? text : "");
        break;
    }
    case korb_t_array:
    {
        n->kind = 3;
        li_node *into = n;
        if (strcmp(n->path, order_path) == 0)
        {
            if (r->src->parentlayer >= 0)
                n->parentlayer = r->src->parentlayer;
            // Arrays nested in /Order have the same path as /Order itself, so the parent's path
            // tells the outermost one apart. Just that one gets the label: [a b] with the title T
            // becomes [[(T) a b]]. Without a title the parent layer's name is the label.
            bool top = parent == nullptr || strcmp(parent->path, order_path) != 0;
            if (top && (r->src->title != nullptr || r->src->parentlayer >= 0))
            {
                // the source's items under one label
                into = new_node(p, n, n->path);
                into->kind = 3;
                li_node *label = new_node(p, into, n->path);
                label->kind = 1;
                label->used = 1;
                label->str = pdc_strdup(pdc, r->src->title != nullptr
                                                 ? r->src->title
                                                 : pdf_get_layer_name(p, r->src->parentlayer));
            }
        }
        int count = (int)korb_getnum(k, "length:%s", kpath);
        for (int i = 0; i < count; ++i)
        {
            snprintf(child, LI_PATH, "%s[%d]", kpath, i);
            read_node(r, into, child, depth + 1);
        }
        break;
    }
    case korb_t_dict:
    {
        const char *type = (int)korb_getnum(k, "type:%s/Type", kpath) != 0
                               ? korb_getstr(k, "%s/Type", kpath)
                               : nullptr;
        if (type != nullptr && strcmp(type, "OCG") == 0)
        {
            // A group becomes a reference and its dictionary is not read further. This break
            // leaves the switch, not the function, so the buffers are still freed.
            n->kind = 2;
            long g = (long)korb_getnum(k, "korbid:%s", kpath);
            for (int i = 0; i < r->src->nocgs; ++i)
                if (r->src->ocgs[i].src == g)
                {
                    r->s->anyused = 1;
                    if (strcmp(n->path, order_path) == 0)
                        r->s->inorder = 1;
                    n->outid = r->src->ocgs[i].out;
                    mark_used(n);
                    break;
                }
            break;
        }
        n->kind = 4;
        int count = (int)korb_getnum(k, "length:%s", kpath);
        for (int i = 0; i < count; ++i)
        {
            snprintf(child, LI_PATH, "%s[%d].key", kpath, i);
            read_node(r, n, child, depth + 1);
            snprintf(child, LI_PATH, "%s[%d].val", kpath, i);
            read_node(r, n, child, depth + 1);
            // Undoes what the key, and a value that is a name, appended, so that the next key
            // starts from the dictionary's own path.
            strcpy(r->sym, saved);
        }
        break;
    }
    default:
        break;
    }
    pdc_free_tmp(pdc, child);
    pdc_free_tmp(pdc, saved);
}

// Mirrors /Root/OCProperties of a source whose pages were placed in this output document.
void acquire(PDF *p, li_source *src)
{
    pdf_layer_import *s = import_of(p);
    // A null ocgs means no page was placed since the last acquire. Between documents there is no
    // output to merge into, and the page records are then left as they are.
    if (src->ocgs == nullptr || pdf_doc_layers(p) == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    pdc_grow(pdc, &s->roots, &s->caproots, (size_t)s->nroots + 1, "pdf_layer_import");
    li_node *root = new_node(p, nullptr, "/Root");
    // The root is stored before anything is read into it, so pdf_layer_import_reset can free a
    // tree whose reading was broken off.
    s->roots[s->nroots++] = root;
    root->kind = 4;
    root->used = 1;
    reader *r = (reader *)pdc_malloc_tmp(pdc, sizeof(reader), "pdf_layer_import", nullptr, nullptr);
    r->p = p;
    r->k = pdf_get_wex_korb(p, src->doc);
    r->s = s;
    r->src = src;
    // an array reached twice is read twice: the nodes are bounded by the size of the file
    r->budget = 10000 + (long)(wex_get_srcfile(pdf_get_wex_context(p, src->doc))->filesize / 8);
    strcpy(r->sym, "/Root/OCProperties");
    read_node(r, root, "/Root/OCProperties", 0);
    pdc_free_tmp(pdc, r);
    // read once: a later acquire in this document finds nothing to do
    forget_pages(pdc, src);
}

// Finds the first node below `node` with exactly this path. Subtrees whose path does not occur in
// the wanted one are passed over, and arrays are not entered, so a dictionary inside /Configs is
// not found. Keys cannot be mistaken for their values, as they carry the dictionary's path.
li_node *find_def(li_node *node, const char *path)
{
    if (node == nullptr || node->kind != 4)
        return nullptr;
    for (int i = 0; i < node->nkids; ++i)
    {
        li_node *c = node->kids[i];
        if (strstr(path, c->path) == nullptr)
            continue;
        if (strcmp(c->path, path) == 0)
            return c;
        li_node *f = find_def(c, path);
        if (f != nullptr && strcmp(f->path, path) == 0)
            return f;
    }
    return nullptr;
}

// An array counts only when a group recorded from a placed page lies in it; strings and names
// alone do not mark it used.
bool has_items(const li_node *n)
{
    return n != nullptr && n->kind == 3 && n->used && n->nkids > 0;
}

void write_children(PDF *p, li_node *n, bool brackets);

// One child of an array or a dictionary; in a dictionary every value must stand.
void write_value(PDF *p, li_node *c, bool indict)
{
    pdc_output *out = p->out;
    c->written = 1;
    switch (c->kind)
    {
    case 0:
        pdc_put_pdfname(out, c->name, strlen(c->name));
        return;
    case 1:
        pdc_put_utf8_textstring(out, c->str, strlen(c->str));
        return;
    case 2:
        // The leading space separates the number from a preceding token: /Base followed by 12 0 R
        // would otherwise read as the name /Base12.
        if (c->outid != -1)
            pdc_printf(out, " %ld 0 R", c->outid);
        else if (indict)
            pdc_puts(out, " null");
        return;
    case 3:
    case 4:
        // Cleared so that write_children sets the mark itself, which it does just for a container
        // that has kids.
        c->written = 0;
        if (c->nkids > 0)
            write_children(p, c, true);
        else if (indict)
            pdc_puts(out, c->kind == 3 ? "[]" : "<<>>");
        return;
    default:
        if (indict)
            pdc_puts(out, " null");
        return;
    }
}

// The children of an array node (those used) or of a dictionary node (all: its keys are
// names), in brackets when asked.
void write_children(PDF *p, li_node *n, bool brackets)
{
    if (n == nullptr || (n->kind != 3 && n->kind != 4) || n->nkids == 0)
        return;
    bool dict = n->kind == 4;
    pdc_output *out = p->out;
    n->written = 1;
    if (brackets)
        pdc_puts(out, dict ? "<<" : "[");
    for (int i = 0; i < n->nkids; ++i)
    {
        li_node *c = n->kids[i];
        // Unused kids may drop out of an array, but dropping one from a dictionary would shift
        // keys against values. Kids already written are skipped in both.
        if (!c->written && (dict || c->used))
            write_value(p, c, dict);
    }
    if (brackets)
        pdc_puts(out, dict ? ">>" : "]");
}

} // namespace

// ---- interface ----------------------------------------------------------------------------------

int pdf_layer_import_doc_structure(PDF *p, int doc, int parentlayer, const char *parenttitle)
{
    pdc_core *pdc = p->pdc;
    pdf_layers_state *st = pdf_required_state(p, p->layers_state, "layers");
    if (st->import == nullptr)
        st->import =
            (pdf_layer_import *)pdc_calloc(pdc, sizeof(pdf_layer_import), "pdf_layer_import");
    pdf_layer_import *s = st->import;
    // Without /OCProperties the source is not registered, and later calls for this doc find no
    // source and return.
    if ((int)korb_getnum(pdf_get_wex_korb(p, doc), "type:/Root/OCProperties") == 0)
        return 0;
    pdc_grow(pdc, &s->srcs, &s->capsrcs, (size_t)s->nsrcs + 1, "pdf_layer_import");
    li_source *src = &s->srcs[s->nsrcs];
    // The slot can still hold the pointers of a source that pdf_layer_import_close_doc moved down,
    // so it is cleared before use. It joins the list only with ++nsrcs, after the title is copied.
    memset(src, 0, sizeof *src);
    src->doc = doc;
    src->parentlayer = parentlayer;
    if (parenttitle != nullptr && *parenttitle != 0)
        src->title = pdc_strdup(pdc, parenttitle);
    ++s->nsrcs;
    if (parentlayer >= 0)
        s->parentflag = 1;
    return 1;
}

void pdf_layer_assign_page_resources(PDF *p, int doc, int pagenumber, long xobjid)
{
    li_source *src = find_source(import_of(p), doc);
    if (src == nullptr || xobjid == -1)
        return;
    pdc_core *pdc = p->pdc;
    src->used = 1;
    // Allocates even when the page turns out to use no group, since acquire takes a non-null ocgs
    // as the sign of a placed page.
    if (src->ocgs == nullptr)
        pdc_grow(pdc, &src->ocgs, &src->capocgs, (size_t)src->nocgs + 1, "pdf_layer_import");
    scan sc = {p, pdf_get_wex_korb(p, doc), pdf_get_wex_context(p, doc), src, xobjid};
    // Page numbers count from 1, the korb pages array from 0: page 3 is pages[2].
    long d = (long)korb_getnum(sc.k, "korbid:pages[%d]/Resources/Properties", pagenumber - 1);
    if (d > 0)
        scan_properties(&sc, d);
    d = (long)korb_getnum(sc.k, "korbid:pages[%d]/Resources/XObject", pagenumber - 1);
    if (d > 0)
        scan_xobjects(&sc, d, -1, 0);
}

// Must run while the source's korb handle is still open, because acquire reads the definitions
// through it.
void pdf_layer_import_close_doc(PDF *p, int doc)
{
    pdf_layer_import *s = import_of(p);
    li_source *src = find_source(s, doc);
    if (src == nullptr)
        return;
    // what its placed pages use still belongs to this output document
    acquire(p, src);
    forget_pages(p->pdc, src);
    pdc_free(p->pdc, src->title);
    int i = (int)(src - s->srcs);
    // The records move as plain bytes and take their pointers along. Closing index 1 of 3 moves
    // one record; closing the last moves none.
    memmove(&s->srcs[i], &s->srcs[i + 1], (size_t)(s->nsrcs - i - 1) * sizeof(li_source));
    --s->nsrcs;
}

void pdf_layer_acquire_all_definitions(PDF *p)
{
    pdf_layer_import *s = import_of(p);
    for (int i = 0; s != nullptr && i < s->nsrcs; ++i)
        if (s->srcs[i].used)
            acquire(p, &s->srcs[i]);
}

// Tells whether an acquired source's definitions list a recorded group; groups seen on pages do
// not count before that.
int pdf_layer_import_any_used(PDF *p)
{
    const pdf_layer_import *s = import_of(p);
    return s != nullptr && s->anyused;
}

int pdf_layer_import_has_items(PDF *p, const char *path)
{
    pdf_layer_import *s = import_of(p);
    for (int i = 0; s != nullptr && i < s->nroots; ++i)
        if (has_items(find_def(s->roots[i], path)))
            return 1;
    return 0;
}

// Writes the arrays at `path` of all trees. A non-null key is put out once, before the first array
// with items, so nothing appears when there are none. Without bracketeach the arrays merge: [5 0
// R] and [9 0 R] give the key and [ 5 0 R 9 0 R]. With it each array has its own brackets and no
// outer pair is added. With a null key and no bracketeach the items come bare.
void pdf_layer_write_import_items(PDF *p, const char *path, const char *key, int bracketeach)
{
    pdf_layer_import *s = import_of(p);
    bool open = false;
    for (int i = 0; s != nullptr && i < s->nroots; ++i)
    {
        li_node *n = find_def(s->roots[i], path);
        if (!has_items(n))
            continue;
        if (key != nullptr)
        {
            pdc_puts(p->out, key);
            key = nullptr;
            if (!bracketeach)
            {
                pdc_puts(p->out, "[");
                open = true;
            }
        }
        write_children(p, n, bracketeach != 0);
    }
    if (open)
        pdc_puts(p->out, "]");
}

void pdf_layer_write_import_order(PDF *p, int layer)
{
    pdf_layer_import *s = import_of(p);
    for (int i = 0; s != nullptr && i < s->nroots; ++i)
    {
        li_node *n = find_def(s->roots[i], order_path);
        if (!has_items(n) || n->parentlayer != layer)
            continue;
        write_children(p, n, false);
        // Takes the array out of has_items, so later calls for /Order neither count nor write it
        // again.
        n->used = 0;
    }
}

int pdf_layer_import_parent_flag(PDF *p)
{
    const pdf_layer_import *s = import_of(p);
    return s != nullptr && s->parentflag;
}

// Ends the document's share of the state: the trees and page records go, while open sources stay
// registered with their titles.
void pdf_layer_import_reset(PDF *p)
{
    pdf_layer_import *s = import_of(p);
    if (s == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    s->anyused = 0;
    s->parentflag = 0;
    for (int i = 0; i < s->nroots; ++i)
        free_node(pdc, s->roots[i]);
    pdc_free(pdc, s->roots);
    s->roots = nullptr;
    s->nroots = s->caproots = 0;
    for (int i = 0; i < s->nsrcs; ++i)
        forget_pages(pdc, &s->srcs[i]);
}

void pdf_cleanup_layer_import(PDF *p)
{
    pdf_layer_import *s = import_of(p);
    if (s == nullptr)
        return;
    pdc_core *pdc = p->pdc;
    for (int i = 0; i < s->nsrcs; ++i)
    {
        forget_pages(pdc, &s->srcs[i]);
        pdc_free(pdc, s->srcs[i].title);
    }
    pdc_free(pdc, s->srcs);
    s->srcs = nullptr;
    // The count must be zero before the reset below, whose loop over the sources would otherwise
    // touch the freed array.
    s->nsrcs = 0;
    pdf_layer_import_reset(p);
    pdc_free(pdc, s);
    p->layers_state->import = nullptr;
}
