// The document-part tree: open parts on a stack, pages registered with the innermost
// part, DPart dictionaries written when their part ends, kid arrays of at most 8192
// references, and the DPartRoot written with the catalog.
#include "document/pdf_docparts.h"

#include <limits.h>
#include <string.h>

#include "api/pdf_errtab.h"
#include "document/pdf_doc_priv.h"
#include "options/pdc_optlist.h"
#include "output/pdc_output.h"

namespace
{
// A part with more kids gets several arrays. With 10000 kids, the first 8192 are written when the
// 8193rd ends, and the other 1808 when the part itself ends.
constexpr int kids_per_array = 8192;

// Begin and end of a part parse against this same table, so either option may be given at either
// call.
constexpr pdc_option_def dpart_options[] = {
    {"dpm", pdc_containerhandle, 0, 0, 1, 0.0, 0.0, nullptr, 0},
    {"associatedfiles", pdc_assethandle, 0, 0, 8191, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE,
};
static_assert(pdc_check_option_table(dpart_options));

// A growable array of object numbers.
struct id_list
{
    // Allocated by push_id and released by free_node; null while capacity is 0.
    int *ids;
    int count;
    int capacity;
};

// One open part. Nodes live by value in dp_tree::stack, which moves when it grows, so a dp_node
// pointer must not be held across pdf__begin_dpart.
struct dp_node
{
    int objid;
    // Object number of the DPM dictionary, -1 while the part has none.
    int dpmid;
    bool inner;    // has kids (an inner node never takes pages)
    id_list outer; // kid arrays already written
    id_list kids;  // kids not yet written
    // Both are -1 at first. The first page sets start and later pages overwrite end, so end stays
    // -1 in a part with a single page.
    int start;     // first and last page objects of a leaf
    int end;
    pdf_assocfiles *assocfiles; // associated files (/AF), null none
};
// Nodes are cleared with memset and moved by realloc, so no destructor would ever run; free_node
// releases what they own by hand.
static_assert(std::is_trivially_destructible_v<dp_node>);

struct dp_tree
{
    int levels; // deepest depth begun, -1 before the root
    dp_node *stack;
    // Number of open parts; the innermost one is stack[depth - 1], the root is stack[0].
    int depth;
    int stack_capacity;
    int rootnode;
    int rootid; // the DPartRoot, allocated when the root part ends
    // Set when the root part ends. From then on pdf_dp_check_begin_page refuses further pages.
    int finished;
    // Counted from 0 for the root, so it is also an index into stack and names; -1 when not given.
    int recordlevel;
    // Copies owned by the tree, one per level from the root down; namecount is also the greatest
    // depth allowed.
    char **names;
    int namecount;
    pdc_cosbuf *dictbuf; // object streams of their own, made on first use
    pdc_cosbuf *arraybuf;
};
static_assert(std::is_trivially_destructible_v<dp_tree>);

// Null means that there is no document or that the document has no part hierarchy. The other
// functions take it as the sign to do nothing or to raise.
dp_tree *get_tree(PDF *p)
{
    if (p->document == nullptr)
        return nullptr;
    return static_cast<dp_tree *>(*pdf_doc_module_state(p, pdf_mod_dparts));
}

void push_id(PDF *p, id_list *l, int id)
{
    pdc_core *pdc = p->pdc;
    if (l->count == l->capacity)
    {
        // Doubling a larger capacity would overflow int.
        if (l->capacity > INT_MAX / 2)
        {
            pdc_error(pdc, 1000, "pdf_dp_tree", nullptr, nullptr, nullptr);
            return;
        }
        int cap = l->capacity == 0 ? 4 : l->capacity * 2;
        l->ids = static_cast<int *>(
            pdc_realloc(pdc, l->ids, pdc_mul_size(pdc, (size_t)cap, sizeof(int), "pdf_dp_tree"),
                        "pdf_dp_tree"));
        // Stored after the reallocation, so an error raised in it leaves ids and capacity in
        // agreement. The capacity goes 4, 8, 16 and so on.
        l->capacity = cap;
    }
    l->ids[l->count++] = id;
}

void free_node(PDF *p, dp_node *n)
{
    pdc_free(p->pdc, n->outer.ids);
    pdc_free(p->pdc, n->kids.ids);
    pdf_doc_delete_assocfiles(p, &n->assocfiles);
    // Clearing the node drops its stale pointers and counts before the stack slot is used again.
    memset(n, 0, sizeof *n);
}

void free_names(PDF *p, char **names, int count)
{
    if (names == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        pdc_free(p->pdc, names[i]);
    pdc_free(p->pdc, names);
}

// Pushes the channel for a DPart dictionary (dicts) or kid array: its own object stream
// when the document places that kind in object streams, else the file.
void push_channel(PDF *p, dp_tree *t, bool dicts)
{
    pdc_output *out = p->out;
    int kind = dicts ? PDC_OBJSTM_DPARTDICTS : PDC_OBJSTM_DPARTARRAYS;
    if (!(p->objstm_flags & kind))
    {
        pdc_channel_push_plain(out);
        return;
    }
    // A reference into the tree, so a buffer made here is kept for later objects of the same kind
    // until pdf_dp_cleanup_tree deletes it. Each push needs one pdc_channel_pop from the caller.
    pdc_cosbuf *&buf = dicts ? t->dictbuf : t->arraybuf;
    if (buf == nullptr)
        buf = pdc_cos_newbuf(out, dicts ? 10000 : 20000);
    pdc__channel_push_cos(out, buf);
}

// Writes the unwritten kids of `n` as an array object and lists it in outer.
void write_kid_array(PDF *p, dp_tree *t, dp_node *n)
{
    pdc_output *out = p->out;
    push_channel(p, t, false);
    int id = pdc_begin_obj(out, 0);
    pdc_puts(out, "[");
    for (int i = 0; i < n->kids.count; ++i)
        pdc_printf(out, " %d 0 R", n->kids.ids[i]);
    pdc_puts(out, "]\n");
    pdc_end_obj(out);
    pdc_channel_pop(out);
    // Only the count is reset; the allocated ids are used again for the next run of kids.
    n->kids.count = 0;
    push_id(p, &n->outer, id);
}

int page_number(PDF *p, int id)
{
    return pdf_find_page_by_id(p, 1, id);
}

// Applies the options of begin or end to a part: its DPM dictionary, written at once, and its
// associated files. A part takes one DPM dictionary, at its begin or its end (1126).
void parse_options(PDF *p, const char *optlist, dp_node *n)
{
    if (optlist == nullptr || *optlist == 0)
        return;
    pdc_option_result *r = pdc_parse_optionlist(p->pdc, optlist, dpart_options, pdc_true);
    int dpm = -1;
    if (pdc_get_optvalues("dpm", r, &dpm, nullptr) > 0)
    {
        pdf_doc_containers_service(p)->check(p, dpm);
        if (n->dpmid != -1)
        {
            pdc_error(p->pdc, 1126, "dpm", "PDF_begin_dpart", nullptr, nullptr);
            return;
        }
        // The dictionary goes out as an object of its own, so the part keeps just its number. This
        // happens before pdf__end_dpart opens the DPart object.
        n->dpmid = static_cast<int>(pdf_doc_containers_service(p)->write(p, dpm));
    }
    pdf_doc_assocfiles_service(p)->parse(p, r, &n->assocfiles);
    pdc_cleanup_optionlist(p->pdc, r);
}
} // namespace

// Checks a node name or a dictionary key. An index of 0 or more is the position in nodenamelist, a
// negative one means a key; this chooses the error raised.
void pdf_dp_check_name(PDF *p, int index, const char *name)
{
    pdc_core *pdc = p->pdc;
    if (name == nullptr || *name == 0)
    {
        if (index >= 0)
            pdc_error(pdc, PDF_E_PDFVT_EMPTY_ENTRY_NODENAMELIST, pdc_errprintf(pdc, "%d", index),
                      nullptr, nullptr, nullptr);
        else
            pdc_error(pdc, PDF_E_PDFVT_EMPTY_KEY_DICTIONARY, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    for (const char *c = name; *c != 0; ++c)
    {
        // The ranges are spelled out so the result does not depend on the locale, and bytes
        // outside ASCII fail. For example Record_1 passes, while "Record 1" is refused at the
        // blank.
        bool ok = *c == '-' || *c == '.' || *c == ':' || *c == '_' || (*c >= '0' && *c <= '9') ||
                  (*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z');
        if (!ok)
        {
            pdc_error(pdc,
                      index >= 0 ? PDF_E_PDFVT_NAME_NODE_NAME : PDF_E_PDFVT_DICTIONARY_KEY_CONTAINS,
                      name, nullptr, nullptr, nullptr);
            return;
        }
    }
}

void pdf_dp_init_tree(PDF *p, int recordlevel, char **names, int count)
{
    pdc_core *pdc = p->pdc;
    // With neither names nor a record level the document simply gets no tree, which is an error
    // only for PDF/VT.
    if (count <= 0 && recordlevel < 0)
    {
        if (p->pdfvt != 0)
            pdc_error(pdc, PDF_E_PDFVT_REQUIRES_SPECIFICATION_NODENAMELIST, nullptr, nullptr,
                      nullptr, nullptr);
        return;
    }
    if (p->pdfvt == 0 && p->compatibility < 200)
    {
        pdc_error(pdc, PDF_E_DPART_DOCUMENT_PART_HIERARCHY_VT, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // The record level counts from 0, so three names allow 0 to 2. A record level without any
    // names also ends here, so count is above 0 from this point on.
    if (recordlevel >= count)
    {
        pdc_error(pdc, PDF_E_PDFVT_VALUE_OPTION_RECORDLEVEL, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    // All names are checked before anything is allocated, so a bad name leaves nothing to free.
    for (int i = 0; i < count; ++i)
        pdf_dp_check_name(p, i, names[i]);

    pdc_try_room(pdc);
    // Volatile because the error handler reads the pointer after the jump back to setjmp.
    dp_tree *volatile t =
        static_cast<dp_tree *>(pdc_calloc(pdc, sizeof(dp_tree), "pdf_dp_init_tree"));
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        t->names = static_cast<char **>(
            pdc_calloc(pdc, pdc_mul_size(pdc, (size_t)count, sizeof(char *), "pdf_dp_init_tree"),
                       "pdf_dp_init_tree"));
        for (int i = 0; i < count; ++i)
        {
            t->names[i] = pdc_strdup(pdc, names[i]);
            // Raised after each copy, so that the handler frees exactly the names copied so far.
            t->namecount = i + 1;
        }
    }
    if (pdc_catch_intern(pdc))
    {
        free_names(p, t->names, t->namecount);
        pdc_free(pdc, t);
        pdc_rethrow(pdc);
        return;
    }
    // The tree was allocated as zeros, but 0 is a valid record level, so the unset marks are
    // written explicitly. The module slot is filled last, which keeps get_tree from seeing a
    // half-built tree.
    t->levels = -1;
    t->rootnode = -1;
    t->rootid = -1;
    t->recordlevel = recordlevel;
    *pdf_doc_module_state(p, pdf_mod_dparts) = t;
}

void pdf_dp_begin_document(PDF *p, pdc_option_result *r)
{
    char **names = nullptr;
    // Without an option result count stays 0, which also keeps the groups test below from reading
    // a null r.
    int count = r != nullptr ? pdc_get_optvalues("nodenamelist", r, nullptr, &names) : 0;
    // page groups cannot be ordered within a tree of parts
    if (count > 0 && pdc_get_optvalues("groups", r, nullptr, nullptr) > 0)
    {
        pdc_error(p->pdc, PDF_E_DPART_OPTION_NOT_ALLOWED, "groups", nullptr, nullptr, nullptr);
        return;
    }
    int recordlevel = -1;
    if (r != nullptr)
        pdc_get_optvalues("recordlevel", r, &recordlevel, nullptr);
    pdf_dp_init_tree(p, recordlevel, names, count);
}

void pdf_dp_check_page_option(PDF *p, const char *optname)
{
    if (get_tree(p) != nullptr)
        pdc_error(p->pdc, PDF_E_DPART_OPTION_NOT_ALLOWED, optname, nullptr, nullptr, nullptr);
}

void pdf__begin_dpart(PDF *p, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    dp_tree *t = get_tree(p);
    if (t == nullptr)
    {
        pdc_error(pdc, PDF_E_DPART_DOCUMENT_PART_HIERARCHY_NODENAMELIST, nullptr, nullptr, nullptr,
                  nullptr);
        return;
    }
    int depth = t->depth;
    if (depth == 0)
    {
        // At depth 0 a level count other than -1 means that a root was begun and has ended; a
        // second root is refused. Pages made before the root would belong to no part.
        if (t->levels != -1)
            pdc_error(pdc, PDF_E_DPART_ONE_ROOT_NODE, nullptr, nullptr, nullptr, nullptr);
        if (pdf_last_page_number(p) > 0)
            pdc_error(pdc, PDF_E_DPART_PDF_BEGIN_CALLED, nullptr, nullptr, nullptr, nullptr);
    }
    else
    {
        dp_node *parent = &t->stack[depth - 1];
        // A part holds either pages or other parts. Once it has a page it cannot take a kid, and
        // the message gives the range of its pages, with the first repeated when there is just
        // one.
        if (!parent->inner && parent->start != -1)
        {
            int first = page_number(p, parent->start);
            int last = parent->end != -1 ? page_number(p, parent->end) : first;
            pdc_error(pdc, PDF_E_DPART_NODE_CONTAINING_PAGE, pdc_errprintf(pdc, "%d", first),
                      pdc_errprintf(pdc, "%d", last), nullptr, nullptr);
        }
    }
    // With three names the parts may nest three deep; a fourth level would have no name and is
    // refused.
    if (depth + 1 > t->namecount)
    {
        pdc_error(pdc, PDF_E_DPART_NUMBER_NODE_LEVELS_EXCEEDS, pdc_errprintf(pdc, "%d", depth + 1),
                  pdc_errprintf(pdc, "%d", t->namecount), nullptr, nullptr);
        return;
    }
    if (t->depth == t->stack_capacity)
    {
        int cap = t->stack_capacity == 0 ? 10 : t->stack_capacity + 10;
        t->stack = static_cast<dp_node *>(pdc_realloc(
            pdc, t->stack, pdc_mul_size(pdc, (size_t)cap, sizeof(dp_node), "pdf__begin_dpart"),
            "pdf__begin_dpart"));
        t->stack_capacity = cap;
    }
    // Done after the checks and the growth of the stack, and through the index, since the
    // reallocation may have moved the parent.
    if (depth > 0)
        t->stack[depth - 1].inner = true;
    dp_node *n = &t->stack[t->depth++];
    memset(n, 0, sizeof *n);
    // The number is taken now, although the dictionary is written at the end of the part, because
    // kids need it for /Parent and pdf_dp_register_page returns it for pages.
    n->objid = pdc_alloc_id(p->out);
    n->dpmid = -1;
    n->start = -1;
    n->end = -1;
    if (depth + 1 > t->levels)
        t->levels = depth + 1;
    // Options come last: the node is complete and counted in depth by now, so if parsing raises,
    // pdf_dp_cleanup_tree can release it.
    parse_options(p, optlist, n);
}

void pdf__end_dpart(PDF *p, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    dp_tree *t = get_tree(p);
    if (t == nullptr)
    {
        pdc_error(pdc, PDF_E_DPART_DOCUMENT_PART_HIERARCHY_NODENAMELIST, nullptr, nullptr, nullptr,
                  nullptr);
        return;
    }
    if (t->depth == 0)
    {
        pdc_error(pdc, PDF_E_DPART_PDF_END_CALLED, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    dp_node *n = &t->stack[t->depth - 1];
    parse_options(p, optlist, n);
    if (!n->inner && n->start == -1)
    {
        pdc_error(pdc, PDF_E_DPART_NO_PAGE_CREATED, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    bool root = t->depth == 1;
    // Every name must have been reached by some branch: with three names and a deepest part at
    // level 2, ending the root raises.
    if (root && t->levels < t->namecount)
    {
        pdc_error(pdc, PDF_E_DPART_NUMBER_NODE_LEVELS_LESS, pdc_errprintf(pdc, "%d", t->levels),
                  pdc_errprintf(pdc, "%d", t->namecount), nullptr, nullptr);
        return;
    }
    // Flushes the remaining kids as their own object before the DPart object begins; this last
    // array may be shorter than the others.
    if (n->inner && n->kids.count > 0)
        write_kid_array(p, t, n);
    // everything that can fail is behind; a root's parent is the DPartRoot
    int parent = root ? (t->rootid = pdc_alloc_id(out)) : t->stack[t->depth - 2].objid;

    push_channel(p, t, true);
    pdc_begin_obj(out, n->objid);
    pdc_puts(out, "<</Type/DPart");
    pdc_objref(out, "/Parent", parent);
    if (n->dpmid != -1)
        pdc_objref(out, "/DPM", n->dpmid);
    if (n->assocfiles != nullptr)
        pdf_doc_assocfiles_service(p)->write(p, n->assocfiles);
    if (n->inner)
    {
        // /DParts lists the kid arrays and not the kids, so even a part with one kid refers to it
        // through an array object.
        pdc_puts(out, "/DParts[");
        for (int i = 0; i < n->outer.count; ++i)
            pdc_printf(out, " %d 0 R", n->outer.ids[i]);
        pdc_puts(out, "]");
    }
    else
    {
        pdc_objref(out, "/Start", n->start);
        if (n->end != -1)
            pdc_objref(out, "/End", n->end);
    }
    pdc_puts(out, ">>\n");
    pdc_end_obj(out);
    pdc_channel_pop(out);

    // Saved first because free_node clears the node.
    int objid = n->objid;
    free_node(p, n);
    t->depth--;
    if (!root)
    {
        dp_node *par = &t->stack[t->depth - 1];
        // The array is flushed when the next kid arrives, not when it becomes full, so a part with
        // exactly 8192 kids writes one array and no empty one after it.
        if (par->kids.count == kids_per_array)
            write_kid_array(p, t, par);
        push_id(p, &par->kids, objid);
    }
    else
    {
        t->rootnode = objid;
        t->finished = 1;
    }
}

void pdf_dp_check_begin_page(PDF *p)
{
    dp_tree *t = get_tree(p);
    if (t == nullptr)
        return;
    // Tested before the depth, because depth is 0 after the root has ended as well, and the two
    // cases raise different errors.
    if (t->finished)
        pdc_error(p->pdc, PDF_E_DPART_PDF_BEGIN_PAGE, nullptr, nullptr, nullptr, nullptr);
    else if (t->depth == 0)
        pdc_error(p->pdc, PDF_E_DPART_PDF_BEGIN_CALLED, nullptr, nullptr, nullptr, nullptr);
}

// Adds the page to the innermost open part and returns that part's object number, or -1 when there
// is no tree.
int pdf_dp_register_page(PDF *p, int pageid)
{
    pdc_core *pdc = p->pdc;
    dp_tree *t = get_tree(p);
    if (t == nullptr)
        return -1;
    pdc_logg_cond(pdc, 3, trc_document, "\tpdf_dp_register_page: depth %d recordlevel %d\n",
                  t->depth, t->recordlevel);
    if (t->depth == 0)
    {
        pdc_error(pdc, PDF_E_DPART_PDF_END_PAGE_OUTSIDE, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    dp_node *n = &t->stack[t->depth - 1];
    if (n->inner)
        pdc_error(pdc, PDF_E_DPART_PAGE_CREATED_WITHIN, nullptr, nullptr, nullptr, nullptr);
    // depth - 1 is the level of the innermost part. With a record level of 1, a page needs at
    // least two open parts.
    if (t->recordlevel != -1 && t->depth - 1 < t->recordlevel)
        pdc_error(pdc, PDF_E_DPART_PDF_END_PAGE_NODE, nullptr, nullptr, nullptr, nullptr);
    if (n->start == -1)
        n->start = pageid;
    else
        n->end = pageid;
    return n->objid;
}

bool pdf_dp_has_tree(PDF *p)
{
    return get_tree(p) != nullptr;
}

bool pdf_dp_has_recordlevel(PDF *p)
{
    dp_tree *t = get_tree(p);
    return t != nullptr && t->recordlevel != -1;
}

// Gives the open part at the record level, even if deeper parts are open inside it. With a record
// level of 1, depth 1 gives -1, and depth 2 or 3 gives the object number of stack[1].
int pdf_dp_open_record_part(PDF *p, int *depth)
{
    dp_tree *t = get_tree(p);
    *depth = t != nullptr ? t->depth : -1;
    if (t == nullptr || t->recordlevel == -1 || t->depth <= t->recordlevel)
        return -1;
    return t->stack[t->recordlevel].objid;
}

void pdf_dp_write_root(PDF *p)
{
    dp_tree *t = get_tree(p);
    if (t == nullptr || t->levels == -1)
        return;
    // A root was begun but has not ended, since pdf__end_dpart is what allocates this number.
    if (t->rootid == -1)
    {
        pdc_error(p->pdc, PDF_E_DPART_TREE_INCOMPLETE_ONE, nullptr, nullptr, nullptr, nullptr);
        return;
    }
    pdc_output *out = p->out;
    pdc_begin_obj(out, t->rootid);
    pdc_puts(out, "<</Type/DPartRoot");
    pdc_objref(out, "/DPartRootNode", t->rootnode);
    if (t->recordlevel != -1)
        pdc_printf(out, "/RecordLevel %d", t->recordlevel);
    pdc_puts(out, "/NodeNameList[");
    for (int i = 0; i < t->namecount; ++i)
        pdc_put_pdfname(out, t->names[i], strlen(t->names[i]));
    pdc_puts(out, "]>>\n");
    pdc_end_obj(out);
}

// The reference may be written before or after the object itself, because the number was fixed
// when the root part ended.
void pdf_dp_catalog(PDF *p)
{
    dp_tree *t = get_tree(p);
    if (t != nullptr && t->levels != -1 && t->rootid != -1)
        pdc_objref(p->out, "/DPartRoot", t->rootid);
}

// Must run while p->document is still set, since get_tree finds no tree without it. Ended parts
// were freed by pdf__end_dpart, so only those still open are released here, and the cleared slot
// makes a second call harmless.
void pdf_dp_cleanup_tree(PDF *p)
{
    dp_tree *t = get_tree(p);
    if (t == nullptr)
        return;
    for (int i = 0; i < t->depth; ++i)
        free_node(p, &t->stack[i]);
    pdc_free(p->pdc, t->stack);
    free_names(p, t->names, t->namecount);
    if (p->out != nullptr)
    {
        pdc_cos_deletebuf(p->out, t->dictbuf);
        pdc_cos_deletebuf(p->out, t->arraybuf);
    }
    pdc_free(p->pdc, t);
    *pdf_doc_module_state(p, pdf_mod_dparts) = nullptr;
}
