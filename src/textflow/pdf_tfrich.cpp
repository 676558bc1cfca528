// Rich text from a textflow: the text not yet placed as chunks of paragraph and character
// attributes, for the rich-text strings of annotations and form fields.
#include "textflow/pdf_tf_priv.h"

#include <math.h>
#include <string.h>

#include <initializer_list>

#include "api/pdf_api.h"
#include "font/pdf_font.h"
#include "text/pdf_textconv.h"

namespace
{

// The list grows while chunks are added, so its elements can move. Code that must find a chunk
// again after adding another keeps the index, not the pointer.
struct rt_list
{
    pdf_tf_richchunk *c;
    int n, cap;
};

// Appends a chunk with every attribute marked as not given. The pointer returned holds only until
// the next call, which may move the array.
pdf_tf_richchunk *new_chunk(PDF *p, rt_list *l)
{
    pdc_grow(p->pdc, &l->c, &l->cap, (size_t)l->n + 1, "pdf_textflow_richtext");
    // The count goes up only once there is room, so when growing raises, the count still covers
    // just the chunks already filled in.
    pdf_tf_richchunk *c = &l->c[l->n++];
    memset(c, 0, sizeof *c);
    // Zero is a real value for an indent, a rise or a font handle, so "not given" needs its own
    // marks: PDF_RT_UNSET for measures, -1 for handles and switches.
    c->parindent = c->leftindent = c->rightindent = PDF_RT_UNSET;
    c->spacebefore = c->spaceafter = c->leading = PDF_RT_UNSET;
    c->fontsize = c->textrise = PDF_RT_UNSET;
    c->alignment = c->font = -1;
    c->underline = c->strikeout = -1;
    c->charsize = 2;
    return c;
}

double leading_of(const pdf_tf_pair *pair)
{
    const pdf_textflow_options *o = &pair->tf;
    return (o->percentmask & (1u << 16)) ? o->leading * pair->to.fontsize : o->leading;
}

// Fills a chunk from the options in force; `para` adds the paragraph attributes.
void fill_chunk(const pdf_tf_pair *pair, const pdf_tf_richchunk *prev, pdf_tf_richchunk *c,
                int para)
{
    const pdf_text_options *t = &pair->to;
    const pdf_textflow_options *f = &pair->tf;
    // Kept to find out at the end whether any attribute was written.
    pdf_tf_richchunk before = *c;
    if (para)
    {
        c->nextparagraph = 1;
        // indents in percent refer to a box the rich text does not have
        if (f->parindent != 0 && !(f->percentmask & (1u << 14)))
            c->parindent = f->parindent;
        if (f->leftindent != 0 && !(f->percentmask & (1u << 17)))
            c->leftindent = f->leftindent;
        if (f->rightindent != 0 && !(f->percentmask & (1u << 18)))
            c->rightindent = f->rightindent;
        double lead = leading_of(pair);
        // Leading equal to the font size stays unset, so a factor of 1 at size 12 writes nothing.
        // The tolerance absorbs rounding in the product.
        if (fabs(lead - t->fontsize) >= 1e-6)
            c->leading = lead;
        if (f->alignment != 1)
            c->alignment = f->alignment;
        if (f->hortabmethod == 2 && f->rulercount > 0)
        {
            c->rulercount = f->rulercount;
            // The arrays are copied whole; rulercount tells how many entries count.
            memcpy(c->ruler, f->ruler, sizeof c->ruler);
            memcpy(c->tabalignment, f->tabalignment, sizeof c->tabalignment);
        }
    }
    // With no previous chunk to build on, the character attributes are given in full. A rise of 0
    // and switched-off lines stay unset.
    if (prev == nullptr)
    {
        c->font = t->font;
        c->fontsize = t->fontsize;
        if (t->textrise != 0)
            c->textrise = t->textrise;
        if (t->fillcolor.type != color_none)
            c->fillcolor = t->fillcolor;
        if (t->underline)
            c->underline = 1;
        if (t->strikeout)
            c->strikeout = 1;
        c->changelevel = 2;
        return;
    }
    if (t->font >= 0)
        c->font = t->font;
    if (t->fontsize > 0)
        c->fontsize = t->fontsize;
    if (t->textrise != prev->textrise && !(t->textrise == 0 && prev->textrise == PDF_RT_UNSET))
        c->textrise = t->textrise;
    if (t->fillcolor.type != color_none)
        c->fillcolor = t->fillcolor;
    int ul = t->underline ? 1 : 0, so = t->strikeout ? 1 : 0;
    if (ul != (prev->underline == 1))
        c->underline = ul;
    if (so != (prev->strikeout == 1))
        c->strikeout = so;
    // Comparing with the copy gives 0 for nothing written and 1 for something. The next test
    // raises this to 2 for a font, a size, a colour unlike the previous chunk's, a nonzero rise or
    // a line switched on.
    c->changelevel = memcmp(&before, c, sizeof before) != 0 ? 1 : 0;
    if (c->font >= 0 || c->fontsize > 0 ||
        memcmp(&c->fillcolor, &prev->fillcolor, sizeof c->fillcolor) != 0 ||
        (c->textrise != PDF_RT_UNSET && c->textrise != 0) || c->underline > 0 ||
        c->strikeout > 0)
        c->changelevel = 2;
}

// Appends the Unicode values of text units first..end and `spaces` spaces to the chunk;
// shaped glyphs give the characters they came from.
void add_text(PDF *p, const pdf_textflow *tf, pdf_tf_richchunk *c, int first, int end, int spaces,
              int font)
{
    const pdc_ushort *text = tf->text;
    const pdc_ushort *u;
    int nu;
    size_t n = (size_t)spaces;
    // The first pass only finds an upper limit for the allocation. A shaped cluster of two glyphs
    // from three characters counts 3 for its first glyph and 0 for its second.
    for (int i = first; i < end; ++i)
        n += pdf_textflow_glyph_chars(tf, i, &u, &nu) ? (size_t)nu : 1;
    if (n == 0)
        return;
    // textlen counts bytes, have counts 16-bit units: a textlen of 6 means writing goes on at unit
    // 3.
    size_t have = (size_t)c->textlen / 2;
    c->text = static_cast<pdc_ushort *>(
        pdc_realloc(p->pdc, c->text,
                    pdc_mul_size(p->pdc, have + n, sizeof(pdc_ushort), "pdf_textflow_richtext"),
                    "pdf_textflow_richtext"));
    pdf_font *f = font >= 0 ? pdf_get_font(p, font) : nullptr;
    for (int i = first; i < end; ++i)
    {
        if (pdf_textflow_glyph_chars(tf, i, &u, &nu))
        {
            for (int k = 0; k < nu; ++k)
                c->text[have++] = u[k];
            continue;
        }
        int v = f != nullptr ? pdf_text_glyph2unicode(p, f, text[i]) : text[i];
        // Units without a character, or with one above 0xFFFF, are left out, so fewer units than
        // reserved may be written; textlen is therefore set from what was stored.
        if (v > 0 && v < 0x10000)
            c->text[have++] = (pdc_ushort)v;
    }
    for (int i = 0; i < spaces; ++i)
        c->text[have++] = 0x20;
    c->textlen = (int)have * 2;
}

// Chunks standing for a line break and a tab of the reason bits; returns the current chunk.
int add_marks(PDF *p, rt_list *l, int reasons, int cur)
{
    // Each bit gets a chunk of its own, the line break first. The last one becomes current, so the
    // text that follows goes into the mark's chunk. With neither bit set, cur comes back
    // unchanged.
    for (int bit : {PDF_BP_NEXTLINE, PDF_BP_HORTAB})
        if (reasons & bit)
        {
            pdf_tf_richchunk *m = new_chunk(p, l);
            m->newline = bit == PDF_BP_NEXTLINE;
            m->tab = bit == PDF_BP_HORTAB;
            cur = l->n - 1;
        }
    return cur;
}

} // namespace

// Walks the breakpoints from where the last fit stopped, adding the text before each one to the
// current chunk and then opening new chunks as its reasons demand. The caller owns the result and
// releases it with pdf_free_textflow_richtext and the same count. An empty flow gives null and a
// count of 0.
pdf_tf_richchunk *pdf_textflow_richtext(PDF *p, int handle, double firstlinedist,
                                        double lastlinedist, int *count)
{
    pdc_core *pdc = p->pdc;
    *count = 0;
    pdf_textflow *tf = pdf_get_textflow(p, handle);
    if (tf->text_len == 0)
        return nullptr;
    pdf_set_textflow_endmarker(p, handle, 0);
    tf = pdf_get_textflow(p, handle);
    pdc_logg_cond(pdc, 1, trc_textflow, "\tConverting Textflow to richtext...\n");
    const pdf_tf_fitstate *fs = &tf->fs_fit;
    // the text a fit has placed is skipped
    int from = fs->fits > 0 ? fs->next.bp : 0;
    int pos = fs->fits > 0 ? fs->next.pos : tf->bps[0].position;
    // Index of the breakpoint whose options are in force, -1 for the options the flow began with.
    int attr = fs->fits > 0 ? fs->next.attr
               : (tf->bps[0].attrs != nullptr && (tf->bps[0].reason & PDF_BP_NEWATTRS)) ? 0
                                                                                        : -1;
    // in temporary memory: the list survives a raise with what it holds
    rt_list &l = *static_cast<rt_list *>(
        pdc_calloc_tmp(pdc, sizeof(rt_list), "pdf_textflow_richtext", nullptr, nullptr));
    // Changed after setjmp and read after a longjmp, so without volatile its value there would be
    // indeterminate.
    volatile int cleanup = 1;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        const pdf_tf_pair *pair = attr < 0 ? &tf->initopts : &tf->bps[attr].attrs->pair;
        int cur = -1, para = -1;
        // Reasons met before there is a chunk to hold them. They are combined as bits, so several
        // leading line feeds end up as one line break.
        int pending = tf->bps[from].reason;
        for (int b = from + 1; b < tf->nbps; ++b)
        {
            const pdf_breakpoint *bp = &tf->bps[b];
            // A fit can stop in the middle of a segment, so the first segment starts at pos and
            // not at its breakpoint.
            int first = b == from + 1 ? pos : tf->bps[b - 1].position;
            if (bp->position > first || bp->numspaces > 0)
            {
                // The first chunk waits for the first text or spaces, and so takes the options in
                // force there.
                if (cur < 0)
                {
                    pdf_tf_richchunk *c = new_chunk(p, &l);
                    fill_chunk(pair, nullptr, c, 1);
                    double lead = leading_of(pair);
                    // Only the part beyond the leading is extra space: a distance of 20 with a
                    // leading of 12 gives 8. It is set before add_marks, which may move the chunk.
                    if (firstlinedist > lead)
                        c->spacebefore = firstlinedist - lead;
                    para = l.n - 1;
                    cur = add_marks(p, &l, pending, para);
                }
                add_text(p, tf, &l.c[cur], first, bp->position, bp->numspaces, pair->to.font);
            }
            pending |= bp->reason;
            if (!(bp->reason & 115))
                continue;
            int last = b == tf->nbps - 1;
            if (cur >= 0 && !last)
                cur = add_marks(p, &l, bp->reason, cur);
            // The switch comes after the segment's text was added, because its glyphs must be
            // mapped back with the font they were set in.
            if ((bp->reason & PDF_BP_NEWATTRS) && bp->attrs != nullptr)
            {
                attr = b;
                pair = &bp->attrs->pair;
            }
            if (cur < 0 || last)
                continue;
            // Tested before the new attributes: a paragraph's chunk is filled in full from the new
            // options, so it needs no attribute chunk as well.
            if (bp->reason & (PDF_BP_NEXTPARA | PDF_BP_NEXTPAGE))
            {
                pdf_tf_richchunk *pc = &l.c[para];
                // The paragraph's chunk is still the last one and has no text. Two such paragraphs
                // in a row with a leading of 12 add 24.
                if (para == l.n - 1 && pc->textlen == 0)
                {
                    // an empty paragraph widens the space before the next
                    double lead = leading_of(pair);
                    pc->spacebefore = (pc->spacebefore == PDF_RT_UNSET ? 0 : pc->spacebefore) +
                                      lead;
                }
                else
                {
                    pdf_tf_richchunk *c = new_chunk(p, &l);
                    fill_chunk(pair, nullptr, c, 1);
                    para = cur = l.n - 1;
                }
            }
            else if (bp->reason & PDF_BP_NEWATTRS)
            {
                pdf_tf_richchunk *c = new_chunk(p, &l);
                // The previous chunk is looked up by index after new_chunk, since an earlier
                // pointer could be stale. There is one, because cur is not negative here.
                fill_chunk(pair, &l.c[l.n - 2], c, 0);
                cur = l.n - 1;
            }
        }
        // Goes to the chunk that opened the last paragraph, not to the last chunk of the list.
        if (para >= 0 && lastlinedist != 0)
            l.c[para].spaceafter = lastlinedist;
        cleanup = 0;
    }
    if (pdc_catch_intern(pdc))
    {
        // The list was still being built, so its chunks and their texts are freed here before the
        // error goes on to the caller.
        if (cleanup)
            pdf_free_textflow_richtext(p, l.c, l.n);
        pdc_rethrow(pdc);
        return nullptr;
    }
    *count = l.n;
    return l.c;
}

// Frees each chunk's text before the array that holds the pointers. A null list is accepted, as an
// empty flow returns one.
void pdf_free_textflow_richtext(PDF *p, pdf_tf_richchunk *chunks, int count)
{
    if (chunks == nullptr)
        return;
    for (int i = 0; i < count; ++i)
        pdc_free(p->pdc, chunks[i].text);
    pdc_free(p->pdc, chunks);
}
