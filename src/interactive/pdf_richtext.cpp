// Rich text of annotations: text chunks with their formatting written as an XHTML body in
// the XFA rich-text form, and the default-style string of free-text annotations.
#include "interactive/pdf_richtext.h"

#include <string.h>

#include "api/pdf_hypertext.h"
#include "core/pdc_print.h"
#include "font/pdf_font.h"
#include "options/pdc_optlist.h"
#include "output/pdc_output.h"
#include "textflow/pdf_textflow.h"

namespace
{
constexpr pdc_keyword_entry userunit_keylist[] = {
    {"pt", 0}, {"mm", 1}, {"cm", 2}, {"in", 3}, {nullptr, 0}};
constexpr pdc_keyword_entry vertalign_keylist[] = {
    {"top", 8}, {"middle", 2}, {"bottom", 9}, {nullptr, 0}};
constexpr pdc_keyword_entry textalign_keylist[] = {
    {"left", 1},        {"center", 2},  {"right", 3}, {"justify", 4},
    {"justify-all", 6}, {"decimal", 7}, {nullptr, 0}};

// The rich text of annotations comes from the text of a textflow not yet placed.
constexpr pdc_option_def richtext_options[] = {
    {"textflow", pdc_textflowhandle, PDC_OPTF_REQUIRED, 1, 1, 0.0, 0.0, nullptr, 0},
    {"userunit", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, userunit_keylist, 0},
    {"verticalalign", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, vertalign_keylist, 0},
    {"firstlinedist", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    {"lastlinedist", pdc_scalarlist, 0, 1, 1, 0.0, 1e18, nullptr, 0},
    {"ignorefontname", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"ignorefontsize", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(richtext_options));

constexpr const char *separators[] = {"", ";"};

using xbuf = pdf_tmptext;

void put(xbuf *b, const char *text, size_t n)
{
    pdf_tmptext_put(b, text, n);
}

void puts_(xbuf *b, const char *text)
{
    pdf_tmptext_puts(b, text);
}

// Characters XML 1.0 cannot hold at all are dropped; markup characters and all beyond
// ASCII become references.
void put_char(xbuf *b, unsigned long c)
{
    bool allowed = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
                   (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
    if (!allowed)
        return;
    if (c < 0x80 && c != '&' && c != '<' && c != '>')
    {
        char ch = (char)c;
        put(b, &ch, 1);
        return;
    }
    pdf_tmptext_printf(b, "&#x%04lX;", c);
}

void put_text(xbuf *b, const pdf_textchunk *tc)
{
    const unsigned char *s = reinterpret_cast<const unsigned char *>(tc->text);
    if (tc->unitsize != 2)
    {
        for (int i = 0; i < tc->textlen; ++i)
            put_char(b, s[i]);
        return;
    }
    for (int i = 0; i + 1 < tc->textlen; i += 2)
    {
        unsigned long u = (unsigned long)s[i] << 8 | s[i + 1];
        if (u >= 0xD800 && u <= 0xDBFF && i + 3 < tc->textlen)
        {
            unsigned long lo = (unsigned long)s[i + 2] << 8 | s[i + 3];
            if (lo >= 0xDC00 && lo <= 0xDFFF)
            {
                put_char(b, 0x10000 + ((u - 0xD800) << 10) + (lo - 0xDC00));
                i += 2;
                continue;
            }
        }
        put_char(b, u);
    }
}

// A font name inside a quoted CSS value in an XML attribute: quotes, markup and control
// characters cannot end either.
void put_fontname(xbuf *b, const char *name)
{
    for (const unsigned char *s = reinterpret_cast<const unsigned char *>(name); *s; ++s)
    {
        if (*s == '\'' || *s == '"' || *s == '\\' || *s < 0x20)
            continue;
        put_char(b, *s);
    }
}

int put_parastyle(const pdf_richtext *rt, xbuf *b, const pdf_textchunk *tc)
{
    int k = 0;
    const char *u = rt->unitname;
    struct
    {
        const char *name;
        double v;
    } lengths[] = {{"text-indent", tc->textindent},   {"margin-left", tc->leftmargin},
                   {"margin-right", tc->rightmargin}, {"margin-top", tc->spacebefore},
                   {"margin-bottom", tc->spaceafter}, {"line-height", tc->lineheight}};
    for (auto &l : lengths)
        if (l.v > 0)
        {
            pdf_tmptext_printf(b, "%s%s:%g%s", separators[k], l.name, l.v, u);
            k = 1;
        }
    if (tc->textalign != 0)
    {
        pdf_tmptext_printf(b, "%stext-align:%s", separators[k], pdc_get_keyword(tc->textalign, textalign_keylist));
        k = 1;
    }
    if (rt->vertalign != 0)
    {
        pdf_tmptext_printf(b, "%stext-valign:%s", separators[k], pdc_get_keyword(rt->vertalign, vertalign_keylist));
        k = 1;
    }
    if (tc->tabcount > 0)
    {
        pdf_tmptext_printf(b, "%stab-stops:", separators[k]);
        for (int i = 0; i < tc->tabcount && i < 32; ++i)
            pdf_tmptext_printf(b, "%s %g%s ", pdc_get_keyword(tc->tabalign[i], textalign_keylist), tc->tabpos[i], u);
        k = 1;
    }
    return k;
}

void put_charstyle(PDF *p, const pdf_richtext *rt, xbuf *b, const pdf_textchunk *tc, int k)
{
    const char *u = rt->unitname;
    if (tc->font >= 0)
    {
        pdf_font *font = pdf_get_font(p, tc->font);
        if (!rt->ignorefontname)
        {
            pdf_tmptext_printf(b, "%sfont-family:'", separators[k]);
            put_fontname(b, font->ft.name != nullptr ? font->ft.name : "");
            puts_(b, "'");
            k = 1;
        }
        pdf_tmptext_printf(b, "%sfont-style:%s", separators[k], (font->ft.m.flags & FNT_ITALIC) ? "italic" : "normal");
        pdf_tmptext_printf(b, ";font-weight:%d", font->ft.weight);
        k = 1;
    }
    if (tc->fontsize > 0 && !rt->ignorefontsize)
    {
        pdf_tmptext_printf(b, "%sfont-size:%g%s", separators[k], tc->fontsize, u);
        k = 1;
    }
    if (tc->voffset > 0)
    {
        pdf_tmptext_printf(b, "%svertical-align:%g%s", separators[k], tc->voffset, u);
        k = 1;
    }
    if (tc->color.type != 0)
    {
        pdf_tmptext_printf(b, "%scolor:#%02X%02X%02X", separators[k], (int)(tc->color.value[0] * 255),
                (int)(tc->color.value[1] * 255), (int)(tc->color.value[2] * 255));
        k = 1;
    }
    if (tc->underline == 1 || tc->strikeout == 1)
    {
        pdf_tmptext_printf(b, "%stext-decoration:", separators[k]);
        if (tc->underline == 1)
            puts_(b, "underline");
        if (tc->strikeout == 1)
            pdf_tmptext_printf(b, "%sline-through", tc->underline == 1 ? " " : "");
    }
}
} // namespace

pdf_richtext *pdf_new_richtext(PDF *p)
{
    auto *rt = static_cast<pdf_richtext *>(pdc_calloc_tmp(p->pdc, sizeof(pdf_richtext), "pdf_new_richtext",
                                                          nullptr, nullptr));
    rt->firstlinedist = rt->lastlinedist = -1e18;
    return rt;
}

pdf_textchunk *pdf_new_textchunk(PDF *p, pdf_richtext *rt)
{
    if (rt->nchunks == rt->capchunks)
    {
        int ncap = rt->capchunks == 0 ? 10 : rt->capchunks * 2;
        auto *grown = static_cast<pdf_textchunk *>(pdc_calloc_tmp(
            p->pdc, pdc_mul_size(p->pdc, (size_t)ncap, sizeof(pdf_textchunk), "pdf_new_textchunk"),
            "pdf_new_textchunk", nullptr, nullptr));
        if (rt->nchunks > 0)
            memcpy(grown, rt->chunks, (size_t)rt->nchunks * sizeof(pdf_textchunk));
        rt->chunks = grown;
        rt->capchunks = ncap;
    }
    pdf_textchunk *tc = &rt->chunks[rt->nchunks++];
    memset(tc, 0, sizeof *tc);
    tc->textindent = tc->leftmargin = tc->rightmargin = tc->lineheight = -1e18;
    tc->font = -1;
    tc->fontsize = tc->voffset = -1e18;
    tc->underline = tc->strikeout = -1;
    for (int &a : tc->tabalign)
        a = 1;
    return tc;
}

char *pdf_create_richtext(PDF *p, pdf_richtext *rt)
{
    pdc_core *pdc = p->pdc;
    xbuf b = {pdc, nullptr, 0, 0};
    int major = 9, minor = 0, rev = 5;
    pdf_tmptext_printf(&b,
            "<?xml version=\"1.0\"?><body xmlns=\"http://www.w3.org/1999/xhtml\" "
            "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\" xfa:APIVersion=\"Vellox:%d.%d.%d\" "
            "xfa:spec=\"2.2\">",
            major, minor, rev);
    rt->unitname = pdc_get_keyword(rt->userunit, userunit_keylist);
    bool span = false;
    for (int i = 0; i < rt->nchunks; ++i)
    {
        const pdf_textchunk *tc = &rt->chunks[i];
        if (tc->newpara)
        {
            if (span)
                puts_(&b, "</span>");
            span = false;
            if (i > 0)
                puts_(&b, "</p>");
            puts_(&b, "<p dir=\"ltr\" style=\"");
            int k = put_parastyle(rt, &b, tc);
            put_charstyle(p, rt, &b, tc, k);
            puts_(&b, "\">");
        }
        else if (tc->linebreak)
            puts_(&b, "<br />");
        else if (tc->spanchange == 1 || tc->spanchange == 2)
        {
            if (span)
                puts_(&b, "</span>");
            span = false;
            if (tc->spanchange == 2)
            {
                puts_(&b, "<span dir=\"ltr\" style=\"");
                put_charstyle(p, rt, &b, tc, 0);
                puts_(&b, "\">");
                span = true;
            }
        }
        if (tc->textlen > 0)
        {
            if (tc->tab)
                puts_(&b, "<span style=\"xfa-tab-count:1\" />");
            put_text(&b, tc);
        }
    }
    if (rt->nchunks > 0)
    {
        if (span)
            puts_(&b, "</span>");
        puts_(&b, "</p>");
    }
    puts_(&b, "</body>");
    return pdc_strdup(pdc, b.data);
}

// Textflow alignment codes (left 1, center 2, right 3, justify 4, auto 5) as CSS codes.
static int css_alignment(int a)
{
    return a == 5 ? 4 : a;
}

// The chunks of a textflow's export as chunks of the writer; their texts become big-endian
// UTF-16 in temporary memory.
static void take_chunks(PDF *p, pdf_richtext *rt, const pdf_tf_richchunk *in, int n)
{
    for (int i = 0; i < n; ++i)
    {
        const pdf_tf_richchunk *c = &in[i];
        pdf_textchunk *tc = pdf_new_textchunk(p, rt);
        tc->spanchange = c->changelevel;
        tc->newpara = c->nextparagraph;
        tc->linebreak = c->newline;
        tc->tab = c->tab;
        tc->textindent = c->parindent;
        tc->leftmargin = c->leftindent;
        tc->rightmargin = c->rightindent;
        tc->spacebefore = c->spacebefore == PDF_RT_UNSET ? 0 : c->spacebefore;
        tc->spaceafter = c->spaceafter == PDF_RT_UNSET ? 0 : c->spaceafter;
        tc->lineheight = c->leading;
        tc->textalign = c->alignment > 0 ? css_alignment(c->alignment) : 0;
        tc->font = rt->ignorefontname ? -1 : c->font;
        tc->fontsize = rt->ignorefontsize ? PDF_RT_UNSET : c->fontsize;
        tc->voffset = c->textrise;
        tc->color = c->fillcolor;
        tc->underline = c->underline;
        tc->strikeout = c->strikeout;
        tc->tabcount = c->rulercount < 32 ? c->rulercount : 32;
        for (int k = 0; k < tc->tabcount; ++k)
        {
            tc->tabpos[k] = c->ruler[k];
            tc->tabalign[k] = c->tabalignment[k];
        }
        int units = c->textlen / 2;
        char *be = static_cast<char *>(pdc_malloc_tmp(
            p->pdc, (size_t)(units > 0 ? units : 1) * 2, "pdf_create_annot_richtext", nullptr,
            nullptr));
        for (int k = 0; k < units; ++k)
        {
            be[2 * k] = (char)(c->text[k] >> 8);
            be[2 * k + 1] = (char)(c->text[k] & 0xFF);
        }
        tc->text = be;
        tc->textlen = 2 * units;
        tc->unitsize = 2;
    }
}

char *pdf_create_annot_richtext(PDF *p, const pdf_annot *, const char *optlist)
{
    pdc_core *pdc = p->pdc;
    pdc_option_result *r = pdc_parse_optionlist(pdc, optlist, richtext_options, pdc_true);
    pdf_richtext *rt = pdf_new_richtext(p);
    int tf = -1, iv = 0;
    pdc_get_optvalues("textflow", r, &tf, nullptr);
    if (pdc_get_optvalues("userunit", r, &iv, nullptr))
        rt->userunit = iv;
    if (pdc_get_optvalues("verticalalign", r, &iv, nullptr))
        rt->vertalign = iv;
    pdc_get_optvalues("firstlinedist", r, &rt->firstlinedist, nullptr);
    pdc_get_optvalues("lastlinedist", r, &rt->lastlinedist, nullptr);
    pdc_get_optvalues("ignorefontname", r, &rt->ignorefontname, nullptr);
    pdc_get_optvalues("ignorefontsize", r, &rt->ignorefontsize, nullptr);
    int n = 0;
    pdc_try_room(pdc);
    pdf_tf_richchunk *volatile chunks = pdf_textflow_richtext(
        p, tf, rt->firstlinedist == -1e18 ? 0 : rt->firstlinedist,
        rt->lastlinedist == -1e18 ? 0 : rt->lastlinedist, &n);
    volatile int count = n;
    char *volatile xml = nullptr;
    if (setjmp(pdc_jbuf(pdc, 0)) == 0)
    {
        take_chunks(p, rt, chunks, count);
        xml = pdf_create_richtext(p, rt);
    }
    pdf_free_textflow_richtext(p, chunks, count);
    if (pdc_catch_intern(pdc))
    {
        pdc_rethrow(pdc);
        return nullptr;
    }
    return xml;
}

void pdf_write_default_style(PDF *p, const pdf_annot *a)
{
    pdf_write_default_style_of(p, a->font, a->fontsize, a->alignment, &a->fillcolor);
}

void pdf_write_default_style_of(PDF *p, int fontslot, double fontsize, int alignment,
                                const pdf_coloropt *fill)
{
    if (fontslot < 0)
        return;
    pdc_core *pdc = p->pdc;
    pdf_font *font = pdf_get_font(p, fontslot);
    xbuf b = {pdc, nullptr, 0, 0};
    puts_(&b, "font-family:");
    put_fontname(&b, font->ft.name != nullptr ? font->ft.name : "");
    if (font->ft.m.flags & FNT_SERIF)
        puts_(&b, ",serif");
    if (font->ft.m.flags & FNT_FIXEDWIDTH)
        puts_(&b, ",monospace");
    puts_(&b, ";");
    if (font->ft.m.flags & FNT_ITALIC)
        puts_(&b, "font-style:italic;");
    char num[64];
    pdc_sprintf(pdc, PDC_FMT_PDFNUM, num, sizeof num, "font-weight:%d;font-size:%fpt;", font->ft.weight, fontsize);
    puts_(&b, num);
    pdf_tmptext_printf(&b, "text-align:%s;", pdc_get_keyword(alignment, pdf_quadding_keylist));
    const double *v = fill->value;
    double rgb[3] = {v[0], v[1], v[2]};
    if (fill->type == color_gray)
        rgb[1] = rgb[2] = v[0];
    else if (fill->type == color_cmyk)
        for (int i = 0; i < 3; ++i)
            rgb[i] = (1.0 - v[i]) * (1.0 - v[3]);
    pdf_tmptext_printf(&b, "color:#%02X%02X%02X", (int)(rgb[0] * 255), (int)(rgb[1] * 255), (int)(rgb[2] * 255));
    pdc_puts(p->out, "/DS");
    pdf_put_hypertext(p, b.data);
}
