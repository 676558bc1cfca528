// Form fields, bookmarks, articles and name trees as flat lists, each built once by an
// iterative walk with a visited set and a depth limit.
#include "korb/korb_priv.h"

#include <string.h>


namespace
{

const char *const nt_names[10] = {"names/AP",        "names/AlternatePresentations",
                                  "names/Dests",     "names/EmbeddedFiles",
                                  "names/IDS",       "names/JavaScript",
                                  "names/Pages",     "names/Renditions",
                                  "names/Templates", "names/URLS"};
const char *const ft_names[] = {"Btn", "Ch", "Sig", "Tx"};

struct walk_item
{
    int objid;
    int level;
    int parent;
};

// Pushes the references of the array at the reader in reverse order, so that they are taken
// off in array order.
void push_refs(wex_korb *k, walk_item **stack, int *sn, int *scap, int level, int parent,
               const unsigned char *seen)
{
    wex_context *ctx = k->ctx;
    if (wex_tok_type(ctx) != wex_t_arr_open)
        wex_token_error(ctx, wex_t_arr_open);
    int first = *sn;
    wex_next_token(ctx);
    while (!wex_at_array_end(ctx))
    {
        if (wex_tok_type(ctx) != wex_t_ref)
            wex_token_error(ctx, wex_t_ref);
        int id = wex_tok_int(ctx);
        if (!korb_seen(k, seen, id))
        {
            pdc_grow(k->pdc, stack, scap, (size_t)*sn + 1, "push_refs", true);
            (*stack)[(*sn)++] = walk_item{id, level, parent};
        }
        wex_next_token(ctx);
    }
    korb_reverse(*stack, first, *sn);
}

// ---- trees of pairs ---------------------------------------------------------------------------

} // namespace

void korb_collect_pairs(wex_korb *k, const char *leafkey, korb_ntentry **out, int *count)
{
    pdc_core *pdc = k->pdc;
    wex_context *ctx = k->ctx;
    struct node
    {
        fileloc at;
        int depth;
    };
    int cap = 0, scap = 0, sn = 0;
    node *stack = NULL;
    pdc_grow(pdc, &stack, &scap, 1, "korb_collect_pairs", true);
    unsigned char *seen = korb_visited_new(k);
    wex_get_fileloc(ctx, &stack[0].at);
    stack[sn++].depth = 0;
    while (sn > 0)
    {
        node nd = stack[--sn];
        wex_set_fileloc(ctx, &nd.at);
        int id = wex_cur_objid_if_object(ctx);
        if ((id >= 0 && korb_visit(k, seen, id)) || wex_tok_type(ctx) != wex_t_dict_open)
            continue;
        if (wex_dict_get(ctx, leafkey))
        {
            if (wex_tok_type(ctx) != wex_t_arr_open)
                wex_token_error(ctx, wex_t_arr_open);
            wex_next_token(ctx);
            while (!wex_at_array_end(ctx))
            {
                korb_ntentry e;
                e.start = 0;
                wex_get_fileloc(ctx, &e.key);
                wex_skip_object(ctx, NULL);
                if (wex_at_array_end(ctx))
                {
                    wex_format_error(ctx, "pi_korbnt", 1);
                    break;
                }
                wex_get_fileloc(ctx, &e.val);
                wex_skip_object(ctx, NULL);
                pdc_grow(pdc, out, &cap, (size_t)*count + 1, "korb_collect_pairs");
                (*out)[(*count)++] = e;
            }
            continue;
        }
        wex_set_fileloc(ctx, &nd.at);
        if (!wex_dict_get(ctx, "Kids") || nd.depth >= KORB_MAX_DEPTH)
            continue;
        if (wex_tok_type(ctx) != wex_t_arr_open)
            wex_token_error(ctx, wex_t_arr_open);
        int first = sn;
        wex_next_token(ctx);
        while (!wex_at_array_end(ctx))
        {
            if (wex_tok_type(ctx) != wex_t_ref)
                wex_token_error(ctx, wex_t_ref);
            int kid = wex_tok_int(ctx);
            fileloc after;
            wex_get_fileloc(ctx, &after);
            if (!korb_seen(k, seen, kid) && wex_goto_object(ctx, kid))
            {
                pdc_grow(pdc, &stack, &scap, (size_t)sn + 1, "korb_collect_pairs", true);
                wex_get_fileloc(ctx, &stack[sn].at);
                stack[sn++].depth = nd.depth + 1;
            }
            wex_set_fileloc(ctx, &after);
            wex_skip_object(ctx, NULL);
        }
        korb_reverse(stack, first, sn);
    }
    pdc_free_tmp(pdc, stack);
    pdc_free_tmp(pdc, seen);
}

namespace
{

// ---- fields ---------------------------------------------------------------------------------

void free_fields(wex_korb *k)
{
    for (int i = 0; i < k->nfields; ++i)
        pdc_free(k->pdc, k->fields[i].name);
    korb_list_drop(k->pdc, &k->fields, &k->nfields);
    k->fields_state = korb_list_none;
}

// Reads the field dictionary at the reader into f; the position of /Kids in *kids.
void parse_field(wex_korb *k, korb_field *f, fileloc *kids)
{
    wex_context *ctx = k->ctx;
    wex_fileloc_init(kids);
    wex_next_token(ctx);
    while (wex_tok_type(ctx) != wex_t_dict_close)
    {
        char key[8];
        korb_read_key(ctx, key, sizeof key);
        fileloc v;
        wex_get_fileloc(ctx, &v);
        if (wex_tok_type(ctx) != wex_t_null)
        {
            if (strcmp(key, "V") == 0)
                f->v = v;
            else if (strcmp(key, "DV") == 0)
                f->dv = v;
            else if (strcmp(key, "DA") == 0)
                f->da = v;
            else if (strcmp(key, "Opt") == 0)
                f->opt = v;
            else if (strcmp(key, "Kids") == 0)
                *kids = v;
            else if (strcmp(key, "FT") == 0 || strcmp(key, "Ff") == 0 ||
                     strcmp(key, "Q") == 0 || strcmp(key, "MaxLen") == 0)
            {
                fileloc after;
                wex_deref(ctx, &after);
                if (key[0] == 'F' && key[1] == 'T')
                {
                    if (wex_tok_type(ctx) == wex_t_name)
                        for (int i = 0; i < 4; ++i)
                            if (strcmp(wex_tok_string(ctx), ft_names[i]) == 0)
                                f->ft = i;
                }
                else if (wex_tok_type(ctx) == wex_t_integer)
                {
                    int iv = wex_tok_int(ctx);
                    if (key[0] == 'F')
                        f->ff = iv;
                    else if (key[0] == 'Q')
                        f->q = iv;
                    else
                        f->maxlen = iv;
                }
                wex_set_fileloc(ctx, &after);
                continue;
            }
        }
        wex_skip_object(ctx, NULL);
    }
}

void collect_fields(wex_korb *k)
{
    if (k->fields_state == korb_list_built)
        return;
    pdc_core *pdc = k->pdc;
    wex_context *ctx = k->ctx;
    free_fields(k);
    int cap = 0, scap = 0, sn = 0;
    walk_item *stack = NULL;
    unsigned char *seen = korb_visited_new(k);
    volatile int ok = 0;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (wex_goto_path(ctx, "/Root/AcroForm/Fields") && wex_tok_type(ctx) == wex_t_arr_open)
            push_refs(k, &stack, &sn, &scap, 0, -1, seen);
        while (sn > 0)
        {
            walk_item it = stack[--sn];
            if (korb_visit(k, seen, it.objid) || !wex_goto_object(ctx, it.objid) ||
                wex_tok_type(ctx) != wex_t_dict_open)
                continue;
            fileloc dict;
            wex_get_fileloc(ctx, &dict);
            int named = wex_dict_get(ctx, "T") && wex_tok_type(ctx) == wex_t_stringv;
            char *name = NULL;
            if (named)
            {
                int len = 0;
                const char *t = wex_tok_textstring(ctx, &len);
                name = pdc_strdup_tmp(pdc, t);
            }
            korb_field *parent = it.parent >= 0 ? &k->fields[it.parent] : NULL;
            if (!named && parent == NULL)
            {
                // a top-level field without a name is legal but cannot be addressed by name
                wex_set_fileloc(ctx, &dict);
                wex_warning(ctx, 4302, "pi_korbfield", "1");
                continue;
            }
            if (!named && parent->kids <= 1)
                continue;
            char num[16];
            if (!named)
            {
                snprintf(num, sizeof num, "%d", parent->unnamed++);
                name = pdc_strdup_tmp(pdc, num);
            }
            pdc_grow(pdc, &k->fields, &cap, (size_t)k->nfields + 1, "collect_fields");
            parent = it.parent >= 0 ? &k->fields[it.parent] : NULL;
            korb_field *f = &k->fields[k->nfields];
            memset(f, 0, sizeof *f);
            f->objid = it.objid;
            f->level = it.level;
            f->parent = it.parent;
            f->named = named;
            f->ft = -1;
            wex_fileloc_init(&f->v);
            wex_fileloc_init(&f->dv);
            wex_fileloc_init(&f->da);
            wex_fileloc_init(&f->opt);
            if (parent != NULL)
            {
                f->ft = parent->ft;
                f->ff = parent->ff;
                f->q = parent->q;
                f->maxlen = parent->maxlen;
                f->v = parent->v;
                f->dv = parent->dv;
                f->da = parent->da;
                f->opt = parent->opt;
            }
            f->name = pdc_strdup(pdc, name);
            ++k->nfields;
            pdc_free_tmp(pdc, name);
            fileloc kids;
            wex_set_fileloc(ctx, &dict);
            parse_field(k, f, &kids);
            if (wex_fileloc_valid(&kids) && it.level < KORB_MAX_DEPTH)
            {
                wex_set_fileloc(ctx, &kids);
                wex_deref(ctx, NULL);
                int before = sn;
                push_refs(k, &stack, &sn, &scap, it.level + 1, k->nfields - 1, seen);
                k->fields[k->nfields - 1].kids = sn - before;
            }
        }
        ok = 1;
    }
    if (pdc_catch_intern(pdc))
    {
        // a list left partly built is not served: the next request builds it again
        free_fields(k);
        pdc_rethrow(pdc);
        return;
    }
    if (stack != NULL)
        pdc_free_tmp(pdc, stack);
    pdc_free_tmp(pdc, seen);
    if (ok)
        k->fields_state = korb_list_built;
}

void field_fullname(wex_korb *k, int i, pdc_bstr *out)
{
    int chain[KORB_MAX_DEPTH + 2];
    int n = 0;
    for (int at = i; at >= 0 && n < KORB_MAX_DEPTH + 2; at = k->fields[at].parent)
        chain[n++] = at;
    for (int j = n - 1; j >= 0; --j)
    {
        korb_field *f = &k->fields[chain[j]];
        if (j != n - 1)
            pdc_bs_putc(out, f->named ? '.' : '#');
        pdc_bs_puts(out, f->name);
    }
}

// ---- bookmarks --------------------------------------------------------------------------------

void collect_bookmarks(wex_korb *k)
{
    if (k->bm_state == korb_list_built)
        return;
    pdc_core *pdc = k->pdc;
    wex_context *ctx = k->ctx;
    korb_list_drop(pdc, &k->bms, &k->nbm);
    int cap = 0, scap = 0, sn = 0;
    walk_item *stack = NULL;
    unsigned char *seen = korb_visited_new(k);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (wex_goto_path(ctx, "/Root/Outlines") && wex_tok_type(ctx) == wex_t_dict_open &&
            wex_dict_find(ctx, "First") && wex_tok_type(ctx) == wex_t_ref)
        {
            pdc_grow(pdc, &stack, &scap, (size_t)sn + 1, "collect_bookmarks", true);
            stack[sn++] = walk_item{wex_tok_int(ctx), 0, -1};
        }
        while (sn > 0)
        {
            walk_item it = stack[--sn];
            if (korb_visit(k, seen, it.objid) || !wex_goto_object(ctx, it.objid))
                continue;
            if (wex_tok_type(ctx) != wex_t_dict_open)
            {
                wex_format_error(ctx, "pi_korbbm", 1);
                break;
            }
            pdc_grow(pdc, &k->bms, &cap, (size_t)k->nbm + 1, "collect_bookmarks");
            k->bms[k->nbm++] = korb_bookmark{it.objid, it.level};
            fileloc dict;
            wex_get_fileloc(ctx, &dict);
            int next = -1, child = -1;
            if (wex_dict_find(ctx, "Next"))
            {
                if (wex_tok_type(ctx) != wex_t_ref)
                    wex_token_error(ctx, wex_t_ref);
                next = wex_tok_int(ctx);
            }
            wex_set_fileloc(ctx, &dict);
            if (wex_dict_find(ctx, "First"))
            {
                if (wex_tok_type(ctx) != wex_t_ref)
                    wex_token_error(ctx, wex_t_ref);
                child = wex_tok_int(ctx);
            }
            pdc_grow(pdc, &stack, &scap, (size_t)sn + 2, "collect_bookmarks", true);
            if (next > 0)
                stack[sn++] = walk_item{next, it.level, -1};
            if (child > 0 && it.level < KORB_MAX_DEPTH)
                stack[sn++] = walk_item{child, it.level + 1, -1};
        }
    }
    if (pdc_catch_intern(pdc))
    {
        korb_list_drop(pdc, &k->bms, &k->nbm);
        pdc_rethrow(pdc);
        return;
    }
    if (stack != NULL)
        pdc_free_tmp(pdc, stack);
    pdc_free_tmp(pdc, seen);
    k->bm_state = korb_list_built;
}

// ---- articles -------------------------------------------------------------------------------

void free_articles(wex_korb *k)
{
    korb_list_drop(k->pdc, &k->arts, &k->nart);
    korb_list_drop(k->pdc, &k->beads, &k->nbeads);
    k->art_state = korb_list_none;
}

int get_ref(wex_context *ctx, const char *key, const char *dictname)
{
    fileloc dict;
    wex_get_fileloc(ctx, &dict);
    if (!wex_dict_find(ctx, key))
    {
        wex_set_fileloc(ctx, &dict);
        wex_error(ctx, 4366, key, dictname);
        return -1;
    }
    if (wex_tok_type(ctx) != wex_t_ref)
        wex_token_error(ctx, wex_t_ref);
    int id = wex_tok_int(ctx);
    wex_set_fileloc(ctx, &dict);
    return id;
}

void collect_articles(wex_korb *k)
{
    if (k->art_state == korb_list_built)
        return;
    pdc_core *pdc = k->pdc;
    wex_context *ctx = k->ctx;
    free_articles(k);
    int acap = 0, bcap = 0;
    unsigned char *seen = korb_visited_new(k);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        korb_build_pages(k);
        int nthreads = 0;
        if (wex_goto_path(ctx, "/Root/Threads") && wex_tok_type(ctx) == wex_t_arr_open)
        {
            fileloc arr;
            wex_get_fileloc(ctx, &arr);
            for (;; ++nthreads)
            {
                wex_set_fileloc(ctx, &arr);
                if (!wex_goto_array_elem(ctx, nthreads))
                    break;
                if (wex_tok_type(ctx) != wex_t_dict_open)
                    continue;
                int tid = wex_cur_objid_if_object(ctx);
                pdc_grow(pdc, &k->arts, &acap, (size_t)k->nart + 1, "collect_articles");
                korb_article *a = &k->arts[k->nart++];
                a->objid = tid;
                a->first = k->nbeads;
                a->nbeads = 0;
                if (!wex_dict_find(ctx, "F"))
                    continue;
                if (wex_tok_type(ctx) != wex_t_ref)
                    wex_token_error(ctx, wex_t_ref);
                int first = wex_tok_int(ctx);
                for (int bead = first; bead > 0 && !korb_visit(k, seen, bead);)
                {
                    if (!wex_goto_object(ctx, bead) || wex_tok_type(ctx) != wex_t_dict_open)
                        break;
                    int page = get_ref(ctx, "P", "bead");
                    int next = get_ref(ctx, "N", "bead");
                    pdc_grow(pdc, &k->beads, &bcap, (size_t)k->nbeads + 1, "collect_articles");
                    k->beads[k->nbeads++] = korb_bead{bead, korb_page_of_object(k, page)};
                    ++k->arts[k->nart - 1].nbeads;
                    if (next == first)
                        break;
                    bead = next;
                }
            }
        }
    }
    pdc_free_tmp(pdc, seen);
    if (pdc_catch_intern(pdc))
    {
        free_articles(k);
        pdc_rethrow(pdc);
        return;
    }
    k->art_state = korb_list_built;
}

// ---- name trees -------------------------------------------------------------------------------

void collect_nametree(wex_korb *k, int row)
{
    korb_ntree *nt = &k->nt[row];
    if (nt->state == korb_list_built)
        return;
    pdc_core *pdc = k->pdc;
    wex_context *ctx = k->ctx;
    korb_list_drop(pdc, &nt->e, &nt->count);
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        if (wex_goto_path(ctx, "/Root/Names") && wex_tok_type(ctx) == wex_t_dict_open &&
            wex_dict_get(ctx, nt_names[row] + 6) && wex_tok_type(ctx) == wex_t_dict_open)
            korb_collect_pairs(k, "Names", &nt->e, &nt->count);
    }
    if (pdc_catch_intern(pdc))
    {
        korb_list_drop(pdc, &nt->e, &nt->count);
        pdc_rethrow(pdc);
        return;
    }
    nt->state = korb_list_built;
}

// The rest after a list entry: nothing, an object path, or the lower-case attribute
// destpage when `dest` allows it.
void entry_rest(wex_korb *k, korb_result *r, const char *rest, int dest)
{
    const char *attr = korb_goto_rest(r, rest);
    if (attr != NULL && dest && strcmp(attr, "destpage") == 0)
        korb_set_number(r, korb_t_number, korb_explicit_dest_page(k));
}

} // namespace

void korb_fields_path(wex_korb *k, korb_result *r, const char *rest)
{
    if (*rest == 0 && r->prefix == 4)
    {
        // the type needs no list
        korb_set_pseudo_result(k, r, korb_t_array, 0);
        return;
    }
    collect_fields(k);
    if (*rest == 0)
    {
        korb_set_pseudo_result(k, r, korb_t_array, k->nfields);
        return;
    }
    int i;
    const char *after = korb_parse_index(k->pdc, rest, &i, r->path);
    if (i >= k->nfields || !wex_goto_object(k->ctx, k->fields[i].objid))
        return;
    korb_field *f = &k->fields[i];
    if (*after != '/')
    {
        korb_goto_objpath(r, after);
        return;
    }
    const char *seg = after + 1;
    const char *end = korb_segment_end(seg);
#define SEG(word) korb_segment_is(seg, end, word)
    const fileloc *loc = SEG("V") ? &f->v : SEG("DV") ? &f->dv : SEG("DA") ? &f->da
                                        : SEG("Opt") ? &f->opt : NULL;
    if (loc != NULL)
    {
        if (wex_fileloc_valid(loc))
        {
            wex_set_fileloc(k->ctx, loc);
            wex_deref(k->ctx, NULL);
            korb_goto_objpath(r, end);
        }
    }
    else if (SEG("FT"))
    {
        if (f->ft >= 0 && *end == 0)
            korb_set_text(k, r, korb_t_name, ft_names[f->ft], strlen(ft_names[f->ft]));
    }
    else if (SEG("Ff") || SEG("Q") || SEG("MaxLen"))
    {
        if (*end == 0)
            korb_set_number(r, korb_t_number, SEG("Ff") ? f->ff : SEG("Q") ? f->q : f->maxlen);
    }
    else if (SEG("level"))
        korb_set_number(r, korb_t_number, f->level);
    else if (SEG("fullname"))
    {
        pdc_bstr *out = pdc_bsrb_next(k->ring);
        field_fullname(k, i, out);
        r->str = pdc_bs_get_cptr(out);
        r->rtype = korb_t_string;
        r->computed = 1;
    }
    else if (!(*seg >= 'a' && *seg <= 'z'))
        korb_goto_objpath(r, after);
#undef SEG
}

void korb_bookmarks_path(wex_korb *k, korb_result *r, const char *rest)
{
    if (*rest == 0 && r->prefix == 4)
    {
        // the type needs no list
        korb_set_pseudo_result(k, r, korb_t_array, 0);
        return;
    }
    collect_bookmarks(k);
    if (*rest == 0)
    {
        korb_set_pseudo_result(k, r, korb_t_array, k->nbm);
        return;
    }
    int i;
    const char *after = korb_parse_index(k->pdc, rest, &i, r->path);
    if (i >= k->nbm || !wex_goto_object(k->ctx, k->bms[i].objid))
        return;
    const char *attr = korb_goto_rest(r, after);
    if (attr == NULL)
        return;
    if (strcmp(attr, "level") == 0)
        korb_set_number(r, korb_t_number, k->bms[i].level);
    else if (strcmp(attr, "destpage") == 0)
        korb_set_number(r, korb_t_number, korb_dest_page(k));
}

void korb_articles_path(wex_korb *k, korb_result *r, const char *rest)
{
    if (*rest == 0 && r->prefix == 4)
    {
        // the type needs no list
        korb_set_pseudo_result(k, r, korb_t_array, 0);
        return;
    }
    collect_articles(k);
    if (*rest == 0)
    {
        korb_set_pseudo_result(k, r, korb_t_array, k->nart);
        return;
    }
    int n;
    const char *after = korb_parse_index(k->pdc, rest, &n, r->path);
    if (n >= k->nart || !wex_goto_object(k->ctx, k->arts[n].objid))
        return;
    korb_article *a = &k->arts[n];
    const char *attr = korb_goto_rest(r, after);
    if (attr == NULL || strncmp(attr, "beads", 5) != 0)
        return;
    const char *b = attr + 5;
    if (*b == 0)
    {
        korb_set_pseudo_result(k, r, korb_t_array, a->nbeads);
        return;
    }
    if (*b != '[')
        return;
    int j;
    const char *tail = korb_parse_index(k->pdc, b, &j, r->path);
    if (j >= a->nbeads)
        return;
    korb_bead *bd = &k->beads[a->first + j];
    if (!wex_goto_object(k->ctx, bd->objid))
        return;
    attr = korb_goto_rest(r, tail);
    if (attr != NULL && strcmp(attr, "destpage") == 0)
        korb_set_number(r, korb_t_number, bd->page);
}

int korb_nt_pso_index(const char *body, const char **rest)
{
    for (int i = 0; i < 10; ++i)
    {
        size_t n = strlen(nt_names[i]);
        if (strncmp(body, nt_names[i], n) == 0 && (body[n] == 0 || body[n] == '/' || body[n] == '['))
        {
            *rest = body + n;
            return i;
        }
    }
    return -1;
}

int korb_nt_find(wex_korb *k, int row, const char *key)
{
    collect_nametree(k, row);
    korb_ntree *nt = &k->nt[row];
    wex_context *ctx = k->ctx;
    for (int i = 0; i < nt->count; ++i)
    {
        wex_set_fileloc(ctx, &nt->e[i].key);
        wex_deref(ctx, NULL);
        if (wex_tok_type(ctx) != wex_t_stringv)
            continue;
        const char *t = wex_tok_textstring(ctx, NULL);
        if (strcmp(t, key) == 0)
        {
            wex_set_fileloc(ctx, &nt->e[i].val);
            wex_deref(ctx, NULL);
            return 1;
        }
    }
    return 0;
}

void korb_nametree_path(wex_korb *k, korb_result *r, int row, const char *rest)
{
    collect_nametree(k, row);
    korb_ntree *nt = &k->nt[row];
    if (*rest == 0)
    {
        korb_set_pseudo_result(k, r, korb_t_dict, nt->count);
        return;
    }
    if (nt->count == 0)
        return;
    if (*rest == '/')
    {
        const char *seg = rest + 1;
        const char *end = korb_segment_end(seg);
        char *key = pdc_strdup_tmp(k->pdc, seg);
        key[end - seg] = 0;
        int found = korb_nt_find(k, row, key);
        pdc_free_tmp(k->pdc, key);
        if (found)
            entry_rest(k, r, end, row == 2);
        return;
    }
    if (*rest != '[')
        return;
    int i;
    const char *after = korb_parse_index(k->pdc, rest, &i, r->path);
    if (i >= nt->count)
        return;
    if (strncmp(after, ".key", 4) == 0)
    {
        wex_set_fileloc(k->ctx, &nt->e[i].key);
        wex_deref(k->ctx, NULL);
        korb_goto_objpath(r, after + 4);
        return;
    }
    after = korb_skip_val(k->pdc, r, after);
    if (after == NULL)
        return;
    wex_set_fileloc(k->ctx, &nt->e[i].val);
    wex_deref(k->ctx, NULL);
    entry_rest(k, r, after, row == 2);
}

void korb_free_lists(wex_korb *k)
{
    free_fields(k);
    korb_list_drop(k->pdc, &k->bms, &k->nbm);
    k->bm_state = korb_list_none;
    free_articles(k);
    for (korb_ntree &nt : k->nt)
    {
        korb_list_drop(k->pdc, &nt.e, &nt.count);
        nt.state = korb_list_none;
    }
}
