// Containers and items: the per-library store, lookup, deletion, the direct-cycle search,
// the writer of container objects, the trace dump and the Block dictionary helpers.
#include "nubo/pdf_nubo_priv.h"

#include <string.h>

#include "api/pdf_errtab.h"
#include "api/pdf_hypertext.h"
#include "core/pdc_logg.h"
#include "output/pdc_output.h"

// Item types whose value is a handle to another container. These items hold just the number, so
// the container must be looked up again at use and may be gone by then.
static bool holds_cntnr(int type)
{
    return type == nubo_array || type == nubo_dict || type == nubo_stream;
}

// ---- state and lookup ---------------------------------------------------------------------

pdf_nubo_state *pdf_nubo_state_of(PDF *p)
{
    // The store is created on first use and zeroed, so count and capacity start at 0 and the
    // container array is null. Callers that read p->nubo_state directly have to expect null before
    // that.
    if (p->nubo_state == nullptr)
        p->nubo_state =
            (pdf_nubo_state *)pdc_calloc(p->pdc, sizeof(pdf_nubo_state), "pdf_nubo_state_of");
    return p->nubo_state;
}

// Binary search that relies on the store being sorted by handle. Creation appends with a growing
// next_handle, and deletion closes the gap without reordering. The result is an index that stays
// right just until the next deletion.
int pdf_nubo_find_cntnr(PDF *p, int handle)
{
    const pdf_nubo_state *st = p->nubo_state;
    if (st == nullptr)
        return -1;
    // An empty store gives hi = -1 and the loop is skipped. With handles 0, 2, 5 and a search for
    // 5, mid is 1 (handle 2), lo becomes 2, and the next probe hits index 2.
    int lo = 0, hi = st->count - 1;
    while (lo <= hi)
    {
        int mid = lo + (hi - lo) / 2;
        int h = st->cntnrs[mid]->handle;
        if (h == handle)
            return mid;
        if (h < handle)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

// The returned pointer survives growth of the store, because the array holds pointers and the
// containers themselves do not move. It ends with the deletion of the container.
pdf_nubo_cntnr *pdf_nubo_get_cntnr(PDF *p, int handle)
{
    int i = pdf_nubo_find_cntnr(p, handle);
    return i < 0 ? nullptr : p->nubo_state->cntnrs[i];
}

// The raising form of the lookup. The message shows the handle as converted by
// pdc_get_client_handle, not the internal number.
pdf_nubo_cntnr *pdf_nubo_cntnr_of(PDF *p, int handle)
{
    pdf_nubo_cntnr *c = pdf_nubo_get_cntnr(p, handle);
    if (c == nullptr)
        pdc_error(p->pdc, PDF_E_CONT_INVALID_HANDLE,
                  pdc_errprintf(p->pdc, "%d", pdc_get_client_handle(p->pdc, handle)), nullptr,
                  nullptr, nullptr);
    return c;
}

int pdf_nubo_cntnr_exists(PDF *p, int handle)
{
    return pdf_nubo_find_cntnr(p, handle) >= 0;
}

int pdf_nubo_has_usage(PDF *p, int handle, int usage)
{
    const pdf_nubo_cntnr *c = pdf_nubo_get_cntnr(p, handle);
    return c != nullptr && c->usage == usage;
}

// Checks existence, then type, then usage, and reports just the first mismatch. The expected usage
// is named in the message through its keyword, the option through optname.
void pdf_nubo_check_option_cntnr(PDF *p, int handle, int type, int usage, const char *optname)
{
    pdc_core *pdc = p->pdc;
    // the option parser refuses a handle it does not know (1434); a handle stored since, as a
    // page's Blocks are until the page ends, may have been deleted by the client meanwhile
    const pdf_nubo_cntnr *c = pdf_nubo_cntnr_of(p, handle);
    bool dict = type == pdf_nubo_dict;
    if (c == nullptr)
        return;
    if (c->type != type)
        pdc_error(pdc, dict ? PDF_E_CONT_DICTIONARY_HANDLES_MAY : PDF_E_CONT_ARRAY_HANDLES_MAY,
                  optname, nullptr, nullptr, nullptr);
    else if (c->usage != usage)
        pdc_error(pdc, dict ? PDF_E_CONT_DICTIONARY_PROVIDED_VIA : PDF_E_CONT_ARRAY_PROVIDED_VIA,
                  optname, pdc_get_keyword(usage, pdf_nubo_usage_keys), nullptr, nullptr);
}

int pdf_nubo_get_cntnr_type(PDF *p, int handle)
{
    const pdf_nubo_cntnr *c = pdf_nubo_get_cntnr(p, handle);
    PDC_ASSERT(p->pdc, c != nullptr);
    return c == nullptr ? pdf_nubo_none : c->type;
}

// Linear search in entry order with a case-sensitive comparison. The container must be of a type
// that keeps entries; for an array the entries pointer is not filled by pdf_nubo_reserve.
int pdf_nubo_dict_find(const pdf_nubo_cntnr *c, const char *key)
{
    for (int i = 0; i < c->count; ++i)
        if (strcmp(c->entries[i].key, key) == 0)
            return i;
    return -1;
}

// ---- creation and deletion ---------------------------------------------------------------

pdf_nubo_cntnr *pdf_nubo_new_cntnr(PDF *p, int type, int usage)
{
    pdc_core *pdc = p->pdc;
    pdf_nubo_state *st = pdf_nubo_state_of(p);
    PDC_ASSERT(pdc, type >= pdf_nubo_array && type <= pdf_nubo_stream);
    if (st->count == st->capacity)
    {
        // Room for 20 pointers at first, then doubled: 20, 40, 80. The capacity is stored after
        // the reallocation has returned.
        int cap = st->capacity == 0 ? 20 : st->capacity * 2;
        st->cntnrs = (pdf_nubo_cntnr **)pdc_realloc(pdc, st->cntnrs, sizeof(void *) * (size_t)cap,
                                                    "pdf_nubo_new_cntnr");
        st->capacity = cap;
    }
    pdf_nubo_cntnr *c = (pdf_nubo_cntnr *)pdc_calloc(pdc, sizeof *c, "pdf_nubo_new_cntnr");
    // Handles are handed out in rising order and the container is appended at the end, which keeps
    // the store sorted for the binary search in pdf_nubo_find_cntnr.
    c->handle = st->next_handle++;
    c->type = type;
    c->usage = usage;
    // -1 means that no PDF object number is assigned yet. It has to be set explicitly because the
    // zeroed memory would read as object 0.
    c->objnum = -1;
    st->cntnrs[st->count++] = c;
    return c;
}

// Frees what the item owns, which is its text or its colour, and leaves a zeroed direct item. A
// container value is a mere handle, so the container it names is not deleted here.
void pdf_nubo_item_release(PDF *p, pdf_nubo_item *it)
{
    if (it->type == nubo_name || it->type == nubo_string)
        pdc_free(p->pdc, it->v.text);
    else if (it->type == nubo_color)
        pdc_free(p->pdc, it->v.color);
    // The type must be read before this, since it decides which member of v is a pointer to free.
    memset(it, 0, sizeof *it);
    it->direct = 1;
}

// Copies the structure member by member into memory of its own, so that two items do not free the
// same colour in pdf_nubo_item_release.
pdf_nubo_color *pdf_nubo_color_dup(PDF *p, const pdf_nubo_color *c)
{
    pdf_nubo_color *copy =
        static_cast<pdf_nubo_color *>(pdc_malloc(p->pdc, sizeof *copy, "pdf_nubo_color_dup"));
    *copy = *c;
    return copy;
}

// Frees one container with its keys and item values, but neither the containers it refers to nor
// its slot in the store. The caller removes the slot or drops the whole store.
static void free_cntnr(PDF *p, pdf_nubo_cntnr *c)
{
    for (int i = 0; i < c->count; ++i)
    {
        if (c->type == pdf_nubo_array)
            pdf_nubo_item_release(p, &c->items[i]);
        else
        {
            pdc_free(p->pdc, c->entries[i].key);
            pdf_nubo_item_release(p, &c->entries[i].item);
        }
    }
    // pdf_nubo_reserve allocates items for arrays and entries for the other types, so one of these
    // two pointers is still null from the zeroed allocation.
    pdc_free(p->pdc, c->items);
    pdc_free(p->pdc, c->entries);
    pdc_free(p->pdc, c);
}

// The index must be valid, since it is not checked. Indices above it shift down by one, so callers
// that delete several containers look up each index afresh from its handle.
void pdf_nubo_delete_cntnr_at(PDF *p, int index)
{
    pdf_nubo_state *st = p->nubo_state;
    free_cntnr(p, st->cntnrs[index]);
    // With count 5 and index 1, the 3 pointers behind the slot move down. The container is freed
    // first because its pointer is overwritten here.
    memmove(&st->cntnrs[index], &st->cntnrs[index + 1],
            sizeof(void *) * (size_t)(st->count - index - 1));
    --st->count;
}

// Makes room for size elements without changing count. New slots are not initialised, so the
// caller fills a slot before counting it. The array may move, so pointers to items or entries
// taken earlier must be taken again.
void pdf_nubo_reserve(PDF *p, pdf_nubo_cntnr *c, int size)
{
    pdc_core *pdc = p->pdc;
    if (size <= c->capacity)
        return;
    if (size > PDF_NUBO_MAX_ARRAY)
    {
        // The limit is reported in terms of indices: the highest index asked for and the highest
        // one allowed, hence the two subtractions of 1.
        pdc_error(pdc, 1418, "index", pdc_errprintf(pdc, "%d", size - 1),
                  pdc_errprintf(pdc, "%d", PDF_NUBO_MAX_ARRAY - 1), nullptr);
        return;
    }
    // Capacity starts at 10 and doubles until it suffices: from 10, a size of 25 gives 20 and then
    // 40. Above half of the maximum it is set to the maximum instead, which bounds the growth and
    // avoids overflow in the doubling.
    int cap = c->capacity < 10 ? 10 : c->capacity;
    while (cap < size)
        cap = cap > PDF_NUBO_MAX_ARRAY / 2 ? PDF_NUBO_MAX_ARRAY : cap * 2;
    if (c->type == pdf_nubo_array)
        c->items = (pdf_nubo_item *)pdc_realloc(pdc, c->items, sizeof(pdf_nubo_item) * (size_t)cap,
                                                "pdf_nubo_reserve");
    else
        c->entries = (pdf_nubo_entry *)pdc_realloc(
            pdc, c->entries, sizeof(pdf_nubo_entry) * (size_t)cap, "pdf_nubo_reserve");
    c->capacity = cap;
}

// Gives the value at position i whatever the container type, so that the graph walks need not
// distinguish arrays from keyed containers. The pointer is into the container's own storage.
static pdf_nubo_item *item_at(pdf_nubo_cntnr *c, int i)
{
    return c->type == pdf_nubo_array ? &c->items[i] : &c->entries[i].item;
}

// A growing stack of container indices in temporary memory.
struct nubo_stack
{
    // The values pushed by the functions below are handles. They stay valid when deletions shift
    // the positions in the store.
    int *v;
    int n, cap;
};

static void free_tmp(PDF *p, void *mem)
{
    if (mem != nullptr)
        pdc_free_tmp(p->pdc, mem);
}

static void stack_push(PDF *p, nubo_stack *s, int value)
{
    if (s->n == s->cap)
    {
        // Grows to 64 and then doubles by allocating a new block, copying the used part and
        // releasing the old block. The first time there is nothing to copy or release.
        int cap = s->cap == 0 ? 64 : s->cap * 2;
        int *v = (int *)pdc_malloc_tmp(p->pdc, sizeof(int) * (size_t)cap, "nubo_stack", nullptr,
                                       nullptr);
        if (s->n > 0)
            memcpy(v, s->v, sizeof(int) * (size_t)s->n);
        free_tmp(p, s->v);
        s->v = v;
        s->cap = cap;
    }
    s->v[s->n++] = value;
}

// Deletes the container and what it reaches through direct and indirect references alike, even if
// containers outside that set still refer to it. Such leftover references no longer resolve; the
// writer drops them from dictionaries and writes null in arrays. An unknown handle is ignored.
void pdf_nubo_do_recursive_delete(PDF *p, int handle)
{
    pdf_nubo_state *st = p->nubo_state;
    int idx = pdf_nubo_find_cntnr(p, handle);
    if (idx < 0)
        return;
    // collect by marks first: shared and cyclic references are reached once
    int gen = ++st->generation;
    nubo_stack todo = {nullptr, 0, 0}, found = {nullptr, 0, 0};
    st->cntnrs[idx]->mark = gen;
    stack_push(p, &todo, handle);
    while (todo.n > 0)
    {
        pdf_nubo_cntnr *c = pdf_nubo_get_cntnr(p, todo.v[--todo.n]);
        stack_push(p, &found, c->handle);
        for (int i = 0; i < c->count; ++i)
        {
            const pdf_nubo_item *it = item_at(c, i);
            if (!holds_cntnr(it->type))
                continue;
            pdf_nubo_cntnr *d = pdf_nubo_get_cntnr(p, it->v.handle);
            if (d != nullptr && d->mark != gen)
            {
                // Marking at the time of pushing, not of popping, keeps a container from being
                // stacked twice. found therefore has no duplicates, and the lookup before each
                // deletion finds its container.
                d->mark = gen;
                stack_push(p, &todo, d->handle);
            }
        }
    }
    for (int i = 0; i < found.n; ++i)
        pdf_nubo_delete_cntnr_at(p, pdf_nubo_find_cntnr(p, found.v[i]));
    free_tmp(p, todo.v);
    free_tmp(p, found.v);
}

// Containers outlive the document. Dropping object numbers and the frozen flag lets a later
// document number and write them again instead of referring to objects of the finished one.
void pdf_nubo_end_document(PDF *p)
{
    pdf_nubo_state *st = p->nubo_state;
    for (int i = 0; st != nullptr && i < st->count; ++i)
    {
        st->cntnrs[i]->objnum = -1;
        st->cntnrs[i]->frozen = 0;
    }
}

void pdf_nubo_cleanup(PDF *p)
{
    pdf_nubo_state *st = p->nubo_state;
    if (st == nullptr)
        return;
    // The containers are freed directly, without removing slots one by one, since the whole store
    // goes. The state pointer is cleared last, so a later call returns early or starts a new
    // store.
    for (int i = 0; i < st->count; ++i)
        free_cntnr(p, st->cntnrs[i]);
    pdc_free(p->pdc, st->cntnrs);
    pdc_free(p->pdc, st);
    p->nubo_state = nullptr;
}

// ---- the direct-cycle search ---------------------------------------------------------------

// The graph holds no direct cycle before an insertion, so the new edge closes one exactly
// when its target already reaches the receiver through direct values: one search from the
// target, linear in what it reaches, instead of a check of the whole graph.
int pdf_nubo_would_cycle(PDF *p, int into, int handle)
{
    pdf_nubo_state *st = p->nubo_state;
    // The search below looks at the values of the containers it reaches and would not notice that
    // the start is itself the receiver, so this case is decided first.
    if (into == handle)
    {
        pdc_logg_cond(p->pdc, 1, trc_nubo,
                      "pdf_nubo_find_direct_cycle: Container with handle %d references itself "
                      "directly\n",
                      handle);
        return 1;
    }
    pdf_nubo_cntnr *start = pdf_nubo_get_cntnr(p, handle);
    if (start == nullptr)
        return 0;
    // A new generation number makes all old marks stale without a pass to clear them. The state
    // exists here because the lookup of start succeeded.
    int gen = ++st->generation;
    nubo_stack todo = {nullptr, 0, 0};
    start->mark = gen;
    stack_push(p, &todo, handle);
    int cycle = 0;
    while (todo.n > 0 && !cycle)
    {
        pdf_nubo_cntnr *c = pdf_nubo_get_cntnr(p, todo.v[--todo.n]);
        for (int i = 0; i < c->count && !cycle; ++i)
        {
            const pdf_nubo_item *it = item_at(c, i);
            // Indirect references are not followed: they are written as an object reference and so
            // end the inline nesting. If 2 holds 3 directly and 3 holds 1 directly, putting 2 into
            // 1 is a cycle; if 3 holds 1 indirectly, it is allowed.
            if (!holds_cntnr(it->type) || !it->direct)
                continue;
            if (it->v.handle == into)
                cycle = 1;
            pdf_nubo_cntnr *d = pdf_nubo_get_cntnr(p, it->v.handle);
            if (d != nullptr && d->mark != gen)
            {
                d->mark = gen;
                stack_push(p, &todo, d->handle);
            }
        }
    }
    free_tmp(p, todo.v);
    return cycle;
}

// ---- writing ----------------------------------------------------------------------------------

// A walk over container bodies without recursion: each frame is a container and the
// position of its next item.
struct nubo_frame
{
    // The container and the index of the item to visit next. When an inner frame is popped, the
    // outer one continues from this position.
    pdf_nubo_cntnr *c;
    int pos;
};

struct nubo_walk
{
    nubo_frame *v;
    int n, cap;
};

// Pushing may move the frame array, so a frame pointer taken before the call must not be used
// after it. The walks take it again at the top of their loops.
static void walk_push(PDF *p, nubo_walk *w, pdf_nubo_cntnr *c)
{
    if (w->n == w->cap)
    {
        int cap = w->cap == 0 ? 32 : w->cap * 2;
        nubo_frame *v = (nubo_frame *)pdc_malloc_tmp(p->pdc, sizeof(nubo_frame) * (size_t)cap,
                                                     "nubo_walk", nullptr, nullptr);
        if (w->n > 0)
            memcpy(v, w->v, sizeof(nubo_frame) * (size_t)w->n);
        free_tmp(p, w->v);
        w->v = v;
        w->cap = cap;
    }
    w->v[w->n].c = c;
    w->v[w->n].pos = 0;
    ++w->n;
}

// Gives object numbers to the indirect containers reachable from `root` (visited once each,
// in the order a depth-first walk meets them).
static void alloc_ids(PDF *p, pdf_nubo_cntnr *root)
{
    pdc_core *pdc = p->pdc;
    nubo_walk w = {nullptr, 0, 0};
    walk_push(p, &w, root);
    while (w.n > 0)
    {
        nubo_frame *f = &w.v[w.n - 1];
        if (f->pos >= f->c->count)
        {
            --w.n;
            continue;
        }
        // The position is advanced before a child can be pushed, so the parent resumes behind that
        // child. The item pointer refers to container storage and is not affected by growth of the
        // walk.
        const pdf_nubo_item *it = item_at(f->c, f->pos++);
        if (!holds_cntnr(it->type))
            continue;
        pdf_nubo_cntnr *d = pdf_nubo_get_cntnr(p, it->v.handle);
        pdc_logg_cond(pdc, 3, trc_nubo,
                      "\tpdf_nubo_cntnr_item_alloc_ids: Handle %d: Checking whether to allocate a "
                      "PDF object id (item %p)\n",
                      it->v.handle, (void *)d);
        if (d == nullptr)
            continue;
        pdc_logg_cond(pdc, 3, trc_nubo,
                      "\tpdf_nubo_cntnr_item_alloc_ids: Handle %d: Item exists (direct %s)\n",
                      d->handle, it->direct ? "true" : "false");
        // Tested for each reference, before and apart from the visited check. A container met
        // first as a direct value and later through an indirect one still gets its number,
        // although its children are not walked again.
        if (!it->direct && d->objnum == -1)
        {
            d->objnum = pdc_alloc_id(p->out);
            pdc_logg_cond(pdc, 3, trc_nubo,
                          "\tpdf_nubo_cntnr_item_alloc_ids: Handle %d: Item is not direct and did "
                          "not have an id, new id %ld\n",
                          d->handle, d->objnum);
        }
        if (!d->visited)
        {
            pdc_logg_cond(pdc, 3, trc_nubo,
                          "\tpdf_nubo_cntnr_item_alloc_ids: Handle %d: Item was  not yet "
                          "referenced, allocating ids to children\n",
                          d->handle);
            // Set before the push, so that a cycle through indirect references, which is
            // permitted, ends here. pdf_nubo_write_cntnr clears the flags beforehand and uses them
            // afterwards to select what to write.
            d->visited = 1;
            walk_push(p, &w, d);
        }
    }
    free_tmp(p, w.v);
}

// A value that is not a container written inline.
static void write_simple(PDF *p, const pdf_nubo_item *it)
{
    pdc_output *out = p->out;
    switch (it->type)
    {
    case nubo_boolean:
        pdc_puts(out, it->v.i ? " true" : " false");
        break;
    case nubo_color:
    {
        const pdf_nubo_color *c = it->v.color;
        // Without an alternate colour the spot colour takes the plain form in the other branch.
        if (c->co.type == color_spotname && c->alt.type != color_none)
        {
            // the Block colour form that defines the spot colour from its alternate
            pdc_puts(out, "[[/Separation");
            pdf_put_pdfname(p, c->co.name);
            pdc_printf(out, "]%f", c->co.value[1]);
            pdf_write_coloropt_array(p, &c->alt);
            pdc_puts(out, "]");
        }
        else
            pdf_write_coloropt_array(p, &c->co);
        break;
    }
    case nubo_integer:
        pdc_printf(out, " %d", it->v.i);
        break;
    case nubo_name:
        pdf_put_pdfname(p, it->v.text);
        break;
    case nubo_percentage:
        // Written as an array of the number and the string (%), which tells a percentage from a
        // plain number.
        pdc_printf(out, "[%f (%%)]", it->v.d);
        break;
    case nubo_float:
        pdc_printf(out, " %f", it->v.d);
        break;
    case nubo_string:
        pdf_put_hypertext(p, it->v.text);
        break;
    default:
        // Reached for null items in arrays, where a placeholder is needed to keep the following
        // elements at their index. Dictionaries skip null entries before calling this.
        pdc_puts(out, " null");
        break;
    }
}

// Writes just the opening delimiter; write_body writes the matching one when the frame of the
// container is exhausted.
static void open_body(PDF *p, const pdf_nubo_cntnr *c)
{
    PDC_ASSERT(p->pdc, c->type == pdf_nubo_array || c->type == pdf_nubo_dict);
    pdc_puts(p->out, c->type == pdf_nubo_array ? "[" : "<<");
}

// The body of `root` with its direct containers inline.
static void write_body(PDF *p, pdf_nubo_cntnr *root)
{
    pdc_core *pdc = p->pdc;
    pdc_output *out = p->out;
    nubo_walk w = {nullptr, 0, 0};
    open_body(p, root);
    walk_push(p, &w, root);
    // The loop ends because containers nested directly form no cycle, which pdf_nubo_would_cycle
    // is there to ensure at insertion. A directly held container is written out in full at each
    // place that holds it.
    while (w.n > 0)
    {
        nubo_frame *f = &w.v[w.n - 1];
        pdf_nubo_cntnr *c = f->c;
        if (f->pos >= c->count)
        {
            pdc_puts(out, c->type == pdf_nubo_array ? "]" : ">>");
            --w.n;
            continue;
        }
        int i = f->pos++;
        const pdf_nubo_item *it = item_at(c, i);
        pdf_nubo_cntnr *d = holds_cntnr(it->type) ? pdf_nubo_get_cntnr(p, it->v.handle) : nullptr;
        if (c->type == pdf_nubo_dict)
        {
            // a null value or one whose container is gone leaves no entry
            if (it->type == nubo_null || (holds_cntnr(it->type) && d == nullptr))
                continue;
            // The key is written after the skip above, since a key without a value would shift the
            // pairs that follow it in the dictionary.
            pdf_put_pdfname(p, c->entries[i].key);
        }
        if (!holds_cntnr(it->type))
            write_simple(p, it);
        else if (d == nullptr)
            pdc_puts(out, " null");
        else if (!it->direct)
        {
            // alloc_ids has numbered the indirect containers reachable from the root before a body
            // is written, so the number is known even if that object comes later in the output.
            PDC_ASSERT(pdc, d->objnum != -1);
            pdc_printf(out, " %ld 0 R", d->objnum);
        }
        else
        {
            open_body(p, d);
            walk_push(p, &w, d);
        }
    }
    free_tmp(p, w.v);
}

// Writes the container and the indirect containers it reaches as PDF objects and returns its
// object number. The order is fixed: clear the visited flags, number the graph, then write. A
// second call in the same document returns the same number without writing that body again.
long pdf_nubo_write_cntnr(PDF *p, int handle)
{
    pdc_core *pdc = p->pdc;
    pdf_nubo_cntnr *c = pdf_nubo_get_cntnr(p, handle);
    PDC_ASSERT(pdc, c != nullptr);
    if (c == nullptr)
        return -1;
    pdf_nubo_state *st = p->nubo_state;
    for (int i = 0; i < st->count; ++i)
        st->cntnrs[i]->visited = 0;
    // The root needs a number even if no indirect reference to it exists, because the caller
    // refers to it by the returned number.
    if (c->objnum == -1)
    {
        c->objnum = pdc_alloc_id(p->out);
        pdc_logg_cond(pdc, 3, trc_nubo,
                      "\tpdf_nubo_write_cntnr: Allocated object id %ld for handle %d\n", c->objnum,
                      c->handle);
    }
    c->visited = 1;
    alloc_ids(p, c);
    // Objects go to the object stream buffer if the flag for these containers is set and a buffer
    // exists, otherwise to the plain output. Both branches push one channel, matched by the single
    // pop below.
    if ((p->objstm_flags & PDC_OBJSTM_NUBO) && p->objstm_buffer != nullptr)
        pdc__channel_push_cos(p->out, p->objstm_buffer);
    else
        pdc_channel_push_plain(p->out);
    for (int i = 0; i < st->count; ++i)
    {
        pdf_nubo_cntnr *d = st->cntnrs[i];
        // Left out are containers outside this graph, those used just as direct values, which have
        // no number and appear inline, and those already written in this document. Scanning the
        // store makes the objects come out in handle order, not in the order of the walk.
        if (!d->visited || d->objnum == -1 || d->frozen)
            continue;
        pdc_begin_obj(p->out, (int)d->objnum);
        write_body(p, d);
        pdc_puts(p->out, "\n");
        pdc_end_obj(p->out);
        d->frozen = 1;
    }
    pdc_channel_pop(p->out);
    return c->objnum;
}

// ---- trace dump ---------------------------------------------------------------------------------

void pdf_nubo_dump(PDF *p, const char *name)
{
    pdc_core *pdc = p->pdc;
    if (!pdc_logg_is_enabled(pdc, 2, trc_nubo))
        return;
    const pdf_nubo_state *st = p->nubo_state;
    if (st == nullptr)
    {
        pdc_logg(pdc, "\t'%s': No NUBO objects present\n", name);
        return;
    }
    pdc_logg(pdc, "\t'%s': NUBO dump\n", name);
    for (int i = 0; i < st->count; ++i)
    {
        pdf_nubo_cntnr *c = st->cntnrs[i];
        pdc_logg(pdc, "\t\t%s container %d (handle %d)\n",
                 pdc_get_keyword(c->type, pdf_nubo_new_type), i, c->handle);
        for (int k = 0; k < c->count; ++k)
        {
            const pdf_nubo_item *it = item_at(c, k);
            const char *tname =
                it->type == nubo_null ? "null" : pdc_get_keyword(it->type, pdf_nubo_insert_type);
            // One output line is put together from up to three log calls; the last one supplies
            // the line end.
            pdc_logg(pdc, "\t\t\titem %d: type '%s' %s", k, tname,
                     it->direct ? "direct" : "indirect");
            // The dump shows the position in the store, which matches the container number printed
            // in the headings, not the handle. A reference to a deleted container gets no index.
            int ref = holds_cntnr(it->type) ? pdf_nubo_find_cntnr(p, it->v.handle) : -1;
            if (ref >= 0)
                pdc_logg(pdc, " container index %d", ref);
            pdc_logg(pdc, "\n");
        }
    }
}

// ---- Block dictionaries ---------------------------------------------------------------------

void pdf_nubo_check_blocks_dict(PDF *p, int handle)
{
    pdc_core *pdc = p->pdc;
    pdf_nubo_cntnr *c = pdf_nubo_get_cntnr(p, handle);
    PDC_ASSERT(pdc, c != nullptr && c->type == pdf_nubo_dict);
    if (c == nullptr)
        return;
    for (int i = 0; i < c->count; ++i)
    {
        const pdf_nubo_entry *e = &c->entries[i];
        if (e->item.type != nubo_dict)
            continue;
        pdf_nubo_cntnr *b = pdf_nubo_get_cntnr(p, e->item.v.handle);
        if (b == nullptr)
            continue;
        int k = pdf_nubo_dict_find(b, "Name");
        // A null Name counts as missing, in line with the writer, which leaves null entries out of
        // dictionaries.
        if (k < 0 || b->entries[k].item.type == nubo_null)
        {
            pdc_error(pdc, PDF_E_CONT_BLOCK_DICTIONARY_STORED_NO, e->key, nullptr, nullptr,
                      nullptr);
            return;
        }
        const pdf_nubo_item *n = &b->entries[k].item;
        if (n->type != nubo_name)
        {
            pdc_error(pdc, PDF_E_CONT_BLOCK_DICTIONARY_STORED_WRONG, e->key,
                      pdc_get_keyword(n->type, pdf_nubo_insert_type), nullptr, nullptr);
            return;
        }
        if (strcmp(n->v.text, e->key) != 0)
        {
            pdc_error(pdc, PDF_E_CONT_BLOCK_DICTIONARY_STORED_DIFFERENT, e->key, n->v.text, nullptr,
                      nullptr);
            return;
        }
    }
}

// Appends copies of the source's entries (container values shared). Raises 1000.
static void append_entries(PDF *p, pdf_nubo_cntnr *to, const pdf_nubo_cntnr *from)
{
    pdc_core *pdc = p->pdc;
    for (int i = 0; i < from->count; ++i)
    {
        const pdf_nubo_entry *src = &from->entries[i];
        // Must come before the entry pointer is taken, because growing may move the entries.
        pdf_nubo_reserve(p, to, to->count + 1);
        pdf_nubo_entry *e = &to->entries[to->count];
        e->key = pdc_strdup(pdc, src->key);
        // The new entry is counted with its key and a null value before the texts and colours are
        // copied. If a copy raises, the target holds a complete entry that can be freed, and no
        // pointer shared with the source.
        e->item.type = nubo_null;
        e->item.direct = 1;
        ++to->count;
        // The structure copy still points to the source's text or colour. Those are duplicated
        // before the item is stored, as both containers free their own; container handles are
        // copied as they are, so both dictionaries refer to the same children.
        pdf_nubo_item it = src->item;
        if (it.type == nubo_name || it.type == nubo_string)
            it.v.text = pdc_strdup(pdc, src->item.v.text);
        else if (it.type == nubo_color)
            it.v.color = pdf_nubo_color_dup(p, src->item.v.color);
        e->item = it;
    }
}

// Returns null on success with the new handle in out, or the first key present in both
// dictionaries with out left at -1. That key belongs to the first dictionary and must not be freed
// or used after its deletion. The sources stay unchanged.
const char *pdf_nubo_merge_dicts(PDF *p, int usage, int first, int second, int *out)
{
    pdc_core *pdc = p->pdc;
    *out = -1;
    pdf_nubo_cntnr *a = pdf_nubo_get_cntnr(p, first);
    pdf_nubo_cntnr *b = pdf_nubo_get_cntnr(p, second);
    PDC_ASSERT(pdc, a != nullptr && b != nullptr && a->type == pdf_nubo_dict &&
                        b->type == pdf_nubo_dict);
    if (a == nullptr || b == nullptr)
        return nullptr;
    // The collision check precedes the creation of the target, so a conflict leaves no half-filled
    // container in the store.
    for (int i = 0; i < a->count; ++i)
        if (pdf_nubo_dict_find(b, a->entries[i].key) >= 0)
            return a->entries[i].key;
    pdf_nubo_cntnr *m = pdf_nubo_new_cntnr(p, pdf_nubo_dict, usage);
    pdc_logg_cond(pdc, 1, trc_nubo,
                  "\tMerging NUBO dict handles %d and %d into target dict handle %d\n", first,
                  second, m->handle);
    int h = m->handle;
    // No cycle search is needed for the copied references: the target is new, so nothing among the
    // children can refer to it.
    append_entries(p, m, a);
    append_entries(p, m, b);
    *out = h;
    return nullptr;
}
