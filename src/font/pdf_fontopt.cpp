// Load options of a font request: the option table of PDF_load_font, the library defaults
// that the legacy parameters change, and the queries of the current font's options.
#include "font/pdf_font.h"
#include "font/pdf_font_priv.h"

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_params.h"
#include "document/pdf_document.h"
#include "text/pdf_tstate.h"

// Turns the options of a font request into a pdf_font_options record and keeps one such record per
// PDF object as the library defaults. A request is prepared by pdf_init_font_options, which copies
// a few values from the defaults, and then overlaid by pdf_get_font_options with what the parsed
// option list names. The defaults are created on first use and changed by running an option list
// through the same overlay. The mask in the record tells later code which options were given
// explicitly. The queries at the end read the options and names of the font in the current text
// state, not the defaults.
const pdc_keyword_entry pdf_fontoption_keylist[] = {
    {"fontname", 4}, {"encoding", 3}, {"fontstyle", 5}, {"monospace", 11}, {nullptr, 0}};


constexpr pdc_option_def pdf_load_font_options[] = {
    PDF_FONT_LOAD_OPTION_ROWS, PDF_FONT_KERNING_OPTION_ROW, PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(pdf_load_font_options));

// A string comparison that can run at compile time, as the table below is built there. The loop
// stops at the first difference or at the end of a, so "font" against "fontname" ends by comparing
// the terminator with 'n' and gives false.
static constexpr bool same_name(const char *a, const char *b)
{
    while (*a != 0 && *a == *b)
        ++a, ++b;
    return *a == *b;
}

// The options of one fallback font: its handle, every load option but the fallback lists
// themselves, and before errorpolicy the forced characters and the placement of its glyphs.
struct fbfont_table
{
    // Room for 43 options and the terminating row. The assertion on the count has to change
    // together with this size when a load option is added.
    pdc_option_def rows[44];
    int count;
};

// Copies the load option table row by row at compile time, so a new load option reaches fallback
// fonts without a second list. Writing past the end of rows would fail the build, not the run.
static constexpr fbfont_table make_fbfont_options()
{
    fbfont_table t{};
    int k = 0;
    t.rows[k++] = {"font", pdc_fonthandle, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0};
    for (const pdc_option_def &d : pdf_load_font_options)
    {
        if (d.name == nullptr)
            break;
        // Leaving this row out keeps a fallback font from having fallback fonts of its own.
        if (same_name(d.name, "fallbackfonts"))
            continue;
        if (same_name(d.name, "errorpolicy"))
        {
            // a value is "all", one character or a range "first-last"
            t.rows[k++] = {"forcechars", pdc_stringlist, 0, 1, 65535, 1.0, 2147483647.0, nullptr, 0};
            t.rows[k++] = {"fontsize", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, 0.0, 1e18, nullptr, 0};
            t.rows[k++] = {"textrise", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, -1e18, 1e18, nullptr, 0};
        }
        t.rows[k++] = d;
    }
    t.rows[k] = PDC_OPT_TERMINATE;
    t.count = k;
    return t;
}

static constexpr fbfont_table fbfont_options = make_fbfont_options();
static_assert(fbfont_options.count == 43 && pdc_check_option_table(fbfont_options.rows));
const pdc_option_def *const pdf_load_fbfont_options = fbfont_options.rows;

// Creates the defaults on first use. The call with a null record stores the new one in the font
// state and does not come back here, so the two functions do not recurse without end.
static pdf_font_options *default_options(PDF *p)
{
    pdf_font_state *fs = pdf_font_state_of(p);
    if (fs->defaultfontoptions == nullptr)
        pdf_init_font_options(p, nullptr);
    return fs->defaultfontoptions;
}

// With a null fo it allocates the library defaults; otherwise it fills the caller's record from
// them. The record is overwritten without freeing anything, so it must not own strings or lists at
// this point.
void pdf_init_font_options(PDF *p, pdf_font_options *fo)
{
    pdf_font_options *dflt;
    if (fo == nullptr)
    {
        pdf_font_state *fs = pdf_font_state_of(p);
        fo = static_cast<pdf_font_options *>(
            pdc_malloc(p->pdc, sizeof(pdf_font_options), "pdf_init_font_options"));
        fs->defaultfontoptions = fo;
        // The block from pdc_malloc has no defined content, so the six values that the common part
        // below carries over are set first.
        fo->unicodemap = 1;
        fo->autosubsetting = 1;
        fo->subsetlimit = 1.0;
        fo->subsetminsize = 50.0;
        fo->subsetting = 0;
        fo->vertical = 0;
        dflt = fo;
    }
    else
        dflt = default_options(p);
    // The copy is needed because dflt and fo are the same record when the defaults are being
    // created; the memset would otherwise wipe the values before they are read back. It also
    // clears the mask, so a request starts with no option marked as given.
    pdf_font_options keep = *dflt;
    memset(fo, 0, sizeof *fo);
    fo->unicodemap = keep.unicodemap;
    fo->autosubsetting = keep.autosubsetting;
    fo->subsetlimit = keep.subsetlimit;
    fo->subsetminsize = keep.subsetminsize;
    fo->subsetting = keep.subsetting;
    fo->vertical = keep.vertical;
    fo->errorpolicy = pdf_get_errorpolicy(p, nullptr, 0);
    fo->readselectors = 1;
    fo->readkerning = 1;
    fo->readfeatures = 1;
    fo->readshaping = 1;
    fo->keepnative = 1;
    fo->replacementchar = -1;
}

// Frees the record alone, since pdf_set_default_font_options has already released the strings and
// lists read into it. Resetting the pointer lets default_options build a fresh record later.
void pdf_cleanup_default_font_options(PDF *p)
{
    pdf_font_state *fs = p->font_state;
    if (fs == nullptr)
        return;
    if (p->pdc != nullptr)
        pdc_free(p->pdc, fs->defaultfontoptions);
    fs->defaultfontoptions = nullptr;
}

static void free_list(pdc_core *pdc, char ***list, int *n)
{
    if (*list != nullptr)
    {
        for (int i = 0; i < *n; ++i)
            pdc_free(pdc, (*list)[i]);
        pdc_free(pdc, *list);
    }
    *list = nullptr;
    *n = 0;
}

// Releases what the record owns and leaves its numbers, switches and mask alone. Pointers and
// counts are reset, so the record can be filled again afterwards.
void pdf_cleanup_font_options(PDF *p, pdf_font_options *fo)
{
    pdc_free(p->pdc, fo->fontname);
    fo->fontname = nullptr;
    pdc_free(p->pdc, fo->encoding);
    fo->encoding = nullptr;
    pdc_free(p->pdc, fo->metadata);
    fo->metadata = nullptr;
    free_list(p->pdc, &fo->initialsubset, &fo->ninitialsubset);
    free_list(p->pdc, &fo->fallbackfontlists, &fo->nfallbackfontlists);
}

// Stores a boolean option given in the list and sets its mask bit.
static bool get_bool(pdc_option_result *r, const char *name, int *member, pdc_uint32 *mask,
                     pdc_uint32 bit)
{
    pdc_bool b;
    if (pdc_get_optvalues(name, r, &b, nullptr) == 0)
        return false;
    *member = b ? 1 : 0;
    *mask |= bit;
    // True means that the option was given, not that it is on; the callers for kerning, keepfont
    // and subsetting depend on this.
    return true;
}

static void get_int(pdc_option_result *r, const char *name, int *member, pdc_uint32 *mask,
                    pdc_uint32 bit)
{
    int v;
    if (pdc_get_optvalues(name, r, &v, nullptr) == 0)
        return;
    *member = v;
    *mask |= bit;
}

// pdc_save_lastopt takes no option name, so it must follow the query of the same option with no
// other query between. The old string is freed before the saved one replaces it.
static void take_string(PDF *p, pdc_option_result *r, const char *name, char **member)
{
    if (pdc_get_optvalues(name, r, nullptr, nullptr) == 0)
        return;
    pdc_free(p->pdc, *member);
    *member = static_cast<char *>(pdc_save_lastopt(r, PDC_OPT_SAVE1ELEM));
}

// Options missing from the list leave their members untouched, so fo must have been initialised
// before. Strings and lists taken over here belong to fo until pdf_cleanup_font_options.
void pdf_get_font_options(PDF *p, pdf_font_options *fo, pdc_option_result *r)
{
    pdc_uint32 *m = &fo->mask;
    if (pdc_get_optvalues("fontname", r, nullptr, nullptr))
        *m |= PDF_FO_FONTNAME;
    take_string(p, r, "fontname", &fo->fontname);
    if (pdc_get_optvalues("encoding", r, nullptr, nullptr))
        *m |= PDF_FO_ENCODING;
    take_string(p, r, "encoding", &fo->encoding);
    take_string(p, r, "metadata", &fo->metadata);

    pdc_bool warn;
    // Read before errorpolicy, because the resulting 1 or 0 is what goes into pdf_get_errorpolicy
    // as its starting value.
    if (pdc_get_optvalues("fontwarning", r, &warn, nullptr))
        fo->errorpolicy = warn ? 1 : 0;
    fo->errorpolicy = pdf_get_errorpolicy(p, r, fo->errorpolicy);

    get_bool(r, "embedding", &fo->embedding, m, PDF_FO_EMBEDDING);
    get_int(r, "skipembedding", &fo->skipembedding, m, PDF_FO_SKIPEMBEDDING);
    char **subset = nullptr;
    int nsubset = pdc_get_optvalues("initialsubset", r, nullptr, &subset);
    if (nsubset > 0)
    {
        free_list(p->pdc, &fo->initialsubset, &fo->ninitialsubset);
        fo->initialsubset = static_cast<char **>(pdc_save_lastopt(r, PDC_SAVE_ALLVALUES));
        fo->ninitialsubset = nsubset;
    }
    // A throwaway mask for options whose explicit use is not recorded.
    pdc_uint32 nomask = 0;
    char **lists = nullptr;
    int nlists = pdc_get_optvalues("fallbackfonts", r, nullptr, &lists);
    if (nlists > 0)
    {
        free_list(p->pdc, &fo->fallbackfontlists, &fo->nfallbackfontlists);
        fo->fallbackfontlists = static_cast<char **>(pdc_save_lastopt(r, PDC_SAVE_ALLVALUES));
        fo->nfallbackfontlists = nlists;
    }
    get_bool(r, "fieldfont", &fo->fieldfont, &nomask, 0);
    get_bool(r, "forcecache", &fo->forcecache, &nomask, 0);
    get_bool(r, "optimizeinvisible", &fo->optimizeinvisible, m, PDF_FO_OPTIMIZEINVISIBLE);

    if (get_bool(r, "keepfont", &fo->keepfont, m, PDF_FO_KEEPFONT) && !fo->keepfont &&
        pdf_get_state(p) == pdf_state_object)
        pdc_warning(p->pdc, 1430, "keepfont", nullptr, nullptr, nullptr);

    get_bool(r, "readselectors", &fo->readselectors, m, PDF_FO_READSELECTORS);
    // Both names fill the same member and mask bit; kerning is looked at only when readkerning is
    // absent, so readkerning wins if both are given.
    if (!get_bool(r, "readkerning", &fo->readkerning, m, PDF_FO_READKERNING))
        get_bool(r, "kerning", &fo->readkerning, m, PDF_FO_READKERNING);
    get_bool(r, "readfeatures", &fo->readfeatures, m, PDF_FO_READFEATURES);
    get_bool(r, "readshaping", &fo->readshaping, m, PDF_FO_READSHAPING);
    get_bool(r, "readverticalmetrics", &fo->readverticalmetrics, m, PDF_FO_READVERTICALMETRICS);

    get_bool(r, "autosubsetting", &fo->autosubsetting, m, PDF_FO_AUTOSUBSETTING);
    double d;
    if (pdc_get_optvalues("subsetlimit", r, &d, nullptr))
    {
        // The limit is stored as a fraction: a plain 50 becomes 0.5, while a percentage is taken
        // as parsed. The initial default of 1.0 equals a plain 100.
        fo->subsetlimit = pdc_is_lastopt_percent(r, 0) ? d : d / 100.0;
        *m |= PDF_FO_SUBSETLIMIT;
    }
    if (pdc_get_optvalues("subsetminsize", r, &d, nullptr))
    {
        fo->subsetminsize = d;
        *m |= PDF_FO_SUBSETMINSIZE;
    }
    // Giving subsetting at all, even as false, switches the automatic choice off. This comes after
    // autosubsetting was read, so it also overrides autosubsetting in the same list.
    if (get_bool(r, "subsetting", &fo->subsetting, m, PDF_FO_SUBSETTING))
        fo->autosubsetting = 0;

    get_bool(r, "preservepua", &fo->preservepua, m, PDF_FO_PRESERVEPUA);
    get_bool(r, "unicodemap", &fo->unicodemap, m, PDF_FO_UNICODEMAP);
    get_bool(r, "embedopentype", &fo->embedopentype, m, PDF_FO_EMBEDOPENTYPE);
    get_bool(r, "skipposttable", &fo->skipposttable, m, PDF_FO_SKIPPOSTTABLE);
    get_bool(r, "keepnative", &fo->keepnative, m, PDF_FO_KEEPNATIVE);
    get_bool(r, "simplefont", &fo->simplefont, m, PDF_FO_SIMPLEFONT);
    get_int(r, "replacementchar", &fo->replacementchar, m, PDF_FO_REPLACEMENTCHAR);

    get_bool(r, "vertical", &fo->vertical, m, PDF_FO_VERTICAL);
    get_int(r, "fontstyle", &fo->fontstyle, m, PDF_FO_FONTSTYLE);
    get_int(r, "monospace", &fo->monospace, m, PDF_FO_MONOSPACE);
    get_int(r, "ascender", &fo->ascender, m, PDF_FO_ASCENDER);
    get_int(r, "descender", &fo->descender, m, PDF_FO_DESCENDER);
    get_int(r, "capheight", &fo->capheight, m, PDF_FO_CAPHEIGHT);
    get_int(r, "xheight", &fo->xheight, m, PDF_FO_XHEIGHT);
    get_int(r, "linegap", &fo->linegap, m, PDF_FO_LINEGAP);
    get_bool(r, "dropcorewidths", &fo->dropcorewidths, &nomask, 0);
}

// Overlays the list on the defaults and then drops strings and lists, so a font name or encoding
// given here does not become a default. Of the rest, pdf_init_font_options passes on the values it
// copies.
void pdf_set_default_font_options(PDF *p, const char *optlist)
{
    pdf_font_options *dflt = default_options(p);
    pdc_option_result *r = pdc_parse_optionlist(p->pdc, optlist, pdf_load_font_options, pdc_true);
    pdf_get_font_options(p, dflt, r);
    pdf_cleanup_font_options(p, dflt);
}

// The font of the current text state, or 2240 naming the option.
static pdf_font *current_font(PDF *p, int code)
{
    // Stays -1 when no font is loaded, no page context exists or no text state is set, so these
    // cases end in the same error as an invalid slot.
    int slot = -1;
    pdf_ppt *ppt = p->fonts_number > 0 ? pdf_current_ppt(p) : nullptr;
    if (ppt != nullptr && ppt->textstate != nullptr)
        slot = ppt->textstate->font;
    if (slot < 0 || !pdf_font_is_valid(p, slot))
        pdc_error(p->pdc, PDF_E_TEXT_NO_FONT_SET_OPTION,
                  pdc_get_keyword(code, pdf_fontoption_keylist), nullptr, nullptr, nullptr);
    return pdf_get_font(p, slot);
}

// The font name comes back as the font's own pointer, not as a copy, so it must not be freed by
// the caller.
const char *pdf_get_current_font_option(PDF *p, int code)
{
    pdf_font *font = current_font(p, code);
    switch (code)
    {
    case 4:
        return font->ft.name;
    case 3:
        return pdf_get_encoding_name(p, font->ft.enc, font);
    case 5:
        return pdc_get_keyword(font->opt.fontstyle, pdf_fontstyle_pdfkeylist);
    default:
        return nullptr;
    }
}

// Codes other than 11 give 0.0, but a current font is still required because it is looked up
// first.
double pdf_get_current_font_value(PDF *p, int code)
{
    pdf_font *font = current_font(p, code);
    return code == 11 ? static_cast<double>(font->opt.monospace) : 0.0;
}
