// The text lines of a table's cells. Each distinct fittextline list is kept once by the table,
// with the lists its lines are measured and placed with and the records prepared from them,
// so that any number of lists is read once while the text state stays: a cell is checked,
// measured and drawn with its list's records, and the layout takes the extent measured when
// the cell was added while the records and the matrix are the ones it was measured with.
#include "table/pdf_table_priv.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "core/pdc_util.h"
#include "document/pdf_document.h"
#include "text/pdf_textline.h"

namespace
{

unsigned list_hash(const char *s)
{
    unsigned h = 2166136261u;
    for (; *s != 0; ++s)
        h = (h ^ static_cast<unsigned char>(*s)) * 16777619u;
    return h;
}

// Chains the lists into nb buckets (a power of two). Raises 1000 with the table unchanged.
void rehash(pdc_core *pdc, pdf_table *t, int nb)
{
    int *b = static_cast<int *>(pdc_malloc(
        pdc, pdc_mul_size(pdc, static_cast<size_t>(nb), sizeof(int), "pdf_table"), "pdf_table"));
    for (int i = 0; i < nb; ++i)
        b[i] = -1;
    // in the order of adding, so that the last list of a chain is its head
    for (int i = 0; i < t->nlists; ++i)
    {
        tb_textlist *l = &t->lists[i];
        int k = static_cast<int>(l->hash & static_cast<unsigned>(nb - 1));
        l->next = b[k];
        b[k] = i;
    }
    pdc_free(pdc, t->buckets);
    t->buckets = b;
    t->nbuckets = nb;
}

// The list [k] of l is made with, and its records (empty at first). Raises 1000.
pdf_textline_kept *kept_of(pdc_core *pdc, tb_textlist *l, int k)
{
    if (l->list[k] == nullptr)
    {
        size_t n = strlen(l->own) + 40;
        char *s = static_cast<char *>(pdc_malloc(pdc, n, "pdf_table"));
        // the lists pdf_tb_textline_list writes, but for the box
        snprintf(s, n, "fitmethod=%s position=center %s", k != 0 ? "auto" : "nofit", l->own);
        l->list[k] = s;
    }
    if (l->kept[k] == nullptr)
        l->kept[k] = static_cast<pdf_textline_kept *>(
            pdc_calloc(pdc, sizeof(pdf_textline_kept), "pdf_table"));
    return l->kept[k];
}

// The matrix a measurement's lengths are taken back through.
pdc_matrix measure_matrix(PDF *p)
{
    pdc_matrix m = {1, 0, 0, 1, 0, 0};
    if (pdf_current_ppt(p) != nullptr)
        m = *pdf_current_ctm(p);
    return m;
}

// A box size as the text line reads it from a list that writes it with four decimals; false
// for a size such a list would not give (the whole list then says what happens).
bool read_box(pdf_table *t, double v, double *out)
{
    for (int i = 0; i < t->nround; ++i)
        if (t->roundin[i] == v)
        {
            *out = t->roundout[i];
            return true;
        }
    if (!(v >= 0 && v <= 1e18))
        return false;
    char buf[48];
    snprintf(buf, sizeof buf, "%.4f", v);
    double r;
    if (!pdc_str2double(buf, &r) || !(r >= 0 && r <= 1e18))
        return false;
    int slot = t->roundnext;
    t->roundnext = (slot + 1) % 4;
    if (t->nround < 4)
        ++t->nround;
    t->roundin[slot] = v;
    t->roundout[slot] = r;
    *out = r;
    return true;
}

} // namespace

void pdf_tb_keep_textlist(PDF *p, pdf_table *t, tb_cell *c, char **own)
{
    pdc_core *pdc = p->pdc;
    const char *key = *own != nullptr ? *own : "";
    unsigned h = list_hash(key);
    for (int i = t->nbuckets > 0 ? t->buckets[h & static_cast<unsigned>(t->nbuckets - 1)] : -1;
         i >= 0; i = t->lists[i].next)
    {
        tb_textlist *l = &t->lists[i];
        if (l->hash == h && strcmp(l->own, key) == 0)
        {
            c->textlist = i;
            c->fitlist = l->own[0] != 0 ? l->own : nullptr;
            pdc_free(pdc, *own);
            *own = nullptr;
            return;
        }
    }
    // room first: a raise leaves nothing half made
    pdc_grow(pdc, &t->lists, &t->caplists, static_cast<size_t>(t->nlists) + 1, "pdf_table");
    if (t->nlists + 1 > t->nbuckets)
        rehash(pdc, t, t->nbuckets > 0 ? 2 * t->nbuckets : 16);
    char *text = *own != nullptr ? *own : pdc_strdup(pdc, "");
    *own = nullptr;
    int i = t->nlists++;
    tb_textlist *l = &t->lists[i];
    memset(l, 0, sizeof *l);
    l->own = text;
    l->hash = h;
    int k = static_cast<int>(h & static_cast<unsigned>(t->nbuckets - 1));
    l->next = t->buckets[k];
    t->buckets[k] = i;
    c->textlist = i;
    c->fitlist = text[0] != 0 ? text : nullptr;
}

void pdf_tb_drop_textlists(PDF *p, pdf_table *t, int n)
{
    pdc_core *pdc = p->pdc;
    while (t->nlists > n)
    {
        tb_textlist *l = &t->lists[--t->nlists];
        // the last list of a chain is its head
        t->buckets[l->hash & static_cast<unsigned>(t->nbuckets - 1)] = l->next;
        for (int k = 0; k < 2; ++k)
        {
            pdc_free(pdc, l->list[k]);
            pdc_free(pdc, l->kept[k]);
        }
        pdc_free(pdc, l->own);
        memset(l, 0, sizeof *l);
    }
}

void pdf_tb_free_textlists(PDF *p, pdf_table *t)
{
    pdf_tb_drop_textlists(p, t, 0);
    pdc_free(p->pdc, t->lists);
    pdc_free(p->pdc, t->buckets);
    t->lists = nullptr;
    t->buckets = nullptr;
    t->caplists = t->nbuckets = 0;
}

void pdf_tb_textline_extent(PDF *p, pdf_table *t, tb_cell *c, const char *text, int len,
                            double *w, double *h)
{
    pdc_core *pdc = p->pdc;
    if (c->textlist < 0)
    {
        int mark = pdc_tmlist_mark(pdc);
        pdf_textline_extent(p, text, len, pdf_tb_textline_list(pdc, c, 0, 0), w, h);
        pdc_tmlist_release(pdc, mark);
        return;
    }
    tb_textlist *l = &t->lists[c->textlist];
    pdf_textline_kept *kept = kept_of(pdc, l, 0);
    pdc_matrix m = measure_matrix(p);
    if (!pdf_textline_kept_answers(p, kept) || memcmp(&m, &l->ctm, sizeof m) != 0)
    {
        // records made again or another matrix: what the cells measured before is stale
        l->gen = l->gen < INT_MAX ? l->gen + 1 : 0;
        l->ctm = m;
    }
    else if (c->mgen == l->gen)
    {
        *w = c->mw;
        *h = c->mh;
        return;
    }
    int gen = l->gen;
    // what measuring needed goes with it: the records are the table's
    int mark = pdc_tmlist_mark(pdc);
    if (pdf_textline_extent(p, text, len, l->list[0], w, h, kept))
    {
        c->mgen = gen;
        c->mw = *w;
        c->mh = *h;
    }
    pdc_tmlist_release(pdc, mark);
}

void pdf_tb_fit_textline(PDF *p, pdf_table *t, int ci, double x, double y, double iw, double ih,
                         bool squeeze)
{
    pdc_core *pdc = p->pdc;
    const tb_cell *c = &t->cells[ci];
    double bw, bh;
    if (c->textlist >= 0 && read_box(t, iw, &bw) && read_box(t, ih, &bh))
    {
        int k = squeeze ? 1 : 0;
        tb_textlist *l = &t->lists[c->textlist];
        pdf_textline_kept *kept = kept_of(pdc, l, k);
        if (pdf_fit_textline_kept(p, c->text, c->textlen, x, y, l->list[k], kept, bw, bh))
            return;
        c = &t->cells[ci];
    }
    pdf__fit_textline(p, c->text, c->textlen, x, y, pdf_tb_textline_list(pdc, c, iw, ih, squeeze));
}
