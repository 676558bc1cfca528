// The options of a table cell: its margins, the sizes it gives its column and row, its text
// line, textflow, image, imported page, path, annotation, field, matchbox and tag, each list
// checked when the cell is added; and the lists its contents are placed with.
#include "table/pdf_table_priv.h"

#include <stdio.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "api/pdf_params.h"
#include "graphics/pdf_matchbox.h"
#include "graphics/pdf_path.h"
#include "image/pdf_image.h"
#include "vecgra/pdf_vecgra.h"
#include "options/pdc_optlist.h"
#include "text/pdf_textline.h"
#include "pdfimport/pdf_wex.h"

namespace
{

// Names, types and ranges a cell's option list may use. The fit lists, matchbox and tag are only
// strings here; their contents are parsed by the readers below or when the cell is drawn.
// TB_CONTENT_OPTIONS and TB_FORM_OPTIONS also go into the caption's table in pdf_tbdraw.cpp, so a
// change to either macro reaches both.
constexpr pdc_option_def add_cell_options[] = {
    {"colwidth", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 1, 1e-6, TB_MAXLEN,
     nullptr, 0},
    {"rowheight", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 1, 1e-6, TB_MAXLEN,
     nullptr, 0},
    {"colscalegroup", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},
    {"rowscalegroup", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},
    {"rowjoingroup", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},
    {"minrowheight", pdc_scalarlist, PDC_OPTF_PERCENT, 1, 1, 1e-6, TB_MAXLEN, nullptr, 0},
    {"avoidwordsplitting", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"checkwordsplitting", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"continuetextflow", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"repeatcontent", pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"return", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},
    {"colspan", pdc_integerlist, 0, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"rowspan", pdc_integerlist, 0, 1, 1, 1.0, 65535.0, nullptr, 0},
    {"margin", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 1, 0.0, TB_MAXLEN,
     nullptr, 0},
    {"marginleft", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 1, 0.0, TB_MAXLEN,
     nullptr, 0},
    {"marginbottom", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 1, 0.0,
     TB_MAXLEN, nullptr, 0},
    {"marginright", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 1, 0.0,
     TB_MAXLEN, nullptr, 0},
    {"margintop", pdc_scalarlist, PDC_OPTF_PERCENT | PDC_OPTF_PERCENTRANGE, 1, 1, 0.0, TB_MAXLEN,
     nullptr, 0},
    {"matchbox", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    TB_CONTENT_OPTIONS
    {"graphics", pdc_graphicshandle, 0, 1, 1, 0.0, 0.0, nullptr, 0},
    {"fitgraphics", pdc_stringlist, 0, 1, 1, 0.0, 2147483647.0, nullptr, 0},
    TB_FORM_OPTIONS
    {"tag", pdc_stringlist, 0, 1, 1, 1.0, 2147483647.0, nullptr, 0},
    {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0},
    PDC_OPT_TERMINATE};
static_assert(pdc_check_option_table(add_cell_options));

// Stores one margin option; percentages above the limit raise 3405 or 3406.
void set_margin(PDF *p, tb_cell *c, pdc_option_result *res, const char *name, int side)
{
    double v = 0;
    if (pdc_get_optvalues(name, res, &v, nullptr) == 0)
        return;
    // Refers to the option looked up last, so no other lookup may come between the one above and
    // this call.
    int pct = pdc_is_lastopt_percent(res, 0);
    // A negative side means all four: mask 15. Otherwise one bit: 0 left, 1 bottom, 2 right, 3
    // top, so side 2 gives mask 4.
    int sides = side < 0 ? 15 : 1 << side;
    for (int s = 0; s < 4; ++s)
    {
        if (!(sides & (1 << s)))
            continue;
        // Value and percentage bit change together, because a later option may replace an earlier
        // one of the other kind. With margin=5% and then marginleft=3, pctmask goes from 15 to 14
        // and only the left margin is in user units.
        c->margin[s] = v;
        if (pct)
            c->pctmask |= 1 << s;
        else
            c->pctmask &= ~(1 << s);
    }
    // Tests the single value as soon as it is read, so a margin above the limit fails even when
    // the side options after it would have replaced it on every side.
    if (pct && v > TB_PCTLIMIT)
    {
        int err = (side < 0 || side == 0 || side == 2) ? PDF_E_TABLE_SUM_LEFT_RIGHT
                                                       : PDF_E_TABLE_SUM_BOTTOM_TOP;
        pdc_error(p->pdc, err, nullptr, nullptr, nullptr, nullptr);
    }
}

// A string option of the list as an owned copy, null when absent. Raises 1000.
char *saved_option(pdc_option_result *res, const char *name)
{
    // Asks only whether the option is present; the save below then copies the string of this very
    // lookup.
    if (!pdc_get_optvalues(name, res, nullptr, nullptr))
        return nullptr;
    return static_cast<char *>(pdc_save_lastopt(res, PDC_SAVE_STRINGCOPY));
}

// Reads the image, imported-page, graphics, path, annotation and field contents of a cell and checks
// the placement lists now, so that a bad list fails the call that gave it. Raises 1100, 1118,
// 1000 and the option errors of the placements.
void add_cell_contents(PDF *p, tb_cell *c, pdc_option_result *res)
{
    pdc_core *pdc = p->pdc;
    // Handle 0 counts as content, so absence has to be -1. cell_is_empty and draw_cell_objects
    // test for it by sign, and a failed lookup below leaves the -1 in place.
    c->image = c->wexpage = c->path = c->graphics = -1;
    if (pdc_get_optvalues("image", res, &c->image, nullptr))
    {
        // The fit list is looked up only together with its content; fitimage without image is not
        // stored, and the other kinds work the same way.
        c->imlist = saved_option(res, "fitimage");
        c->imageid = pdf_get_image_xobject(p, c->image);
        // The width returned is dropped; the call is made for its parsing of the list. The 1 by 1
        // box is a placeholder, as the real inner box is passed only when the cell is drawn.
        pdf__info_image(p, c->image, "width", pdf_tb_placement_list(pdc, c->imlist, 1, 1));
    }
    if (pdc_get_optvalues("wexpage", res, &c->wexpage, nullptr))
    {
        c->wexlist = saved_option(res, "fitwexpage");
        c->wexid = pdf_tb_wexpage_id(p, c->wexpage);
        pdf__info_wex_page(p, c->wexpage, "width", pdf_tb_placement_list(pdc, c->wexlist, 1, 1));
    }
    if (pdc_get_optvalues("graphics", res, &c->graphics, nullptr))
    {
        c->grlist = saved_option(res, "fitgraphics");
        c->graphicsid = pdf_vecgra_serial(p, c->graphics);
        pdf__info_graphics(p, c->graphics, "width", pdf_tb_placement_list(pdc, c->grlist, 1, 1));
    }
    if (pdc_get_optvalues("path", res, &c->path, nullptr))
    {
        c->pathlist = saved_option(res, "fitpath");
        pdf_check_drawpath_optlist(p, pdf_tb_placement_list(pdc, c->pathlist, 1, 1));
    }
    c->tag = saved_option(res, "tag");
    // Parsed once here; begin_cell_item takes the tag name from this record in place of its own TH
    // or TD, and still passes the tag string itself on.
    if (c->tag != nullptr)
        c->tagrec = pdf_parse_tbcell_item_optlist(p, c->tag);
    c->annottype = saved_option(res, "annotationtype");
    if (c->annottype != nullptr)
        c->annotlist = saved_option(res, "fitannotation");
    c->fieldtype = saved_option(res, "fieldtype");
    c->fieldname = saved_option(res, "fieldname");
    // A field needs both its type and its name. The error names the missing one: fieldtype alone
    // reports fieldname.
    if ((c->fieldtype == nullptr) != (c->fieldname == nullptr))
    {
        pdc_error(pdc, 1100, c->fieldtype == nullptr ? "fieldtype" : "fieldname", nullptr,
                  nullptr, nullptr);
        return;
    }
    if (c->fieldtype != nullptr)
        c->fieldlist = saved_option(res, "fitfield");
}

// Reads the general margin first so that the side options override it, and checks the sums last,
// on the final values. Swapping the order would let margin overwrite the sides.
void read_margins(PDF *p, tb_cell *c, pdc_option_result *res)
{
    pdc_core *pdc = p->pdc;
    set_margin(p, c, res, "margin", -1);
    set_margin(p, c, res, "marginleft", 0);
    set_margin(p, c, res, "marginbottom", 1);
    set_margin(p, c, res, "marginright", 2);
    set_margin(p, c, res, "margintop", 3);
    // Mask 5 is left and right, mask 10 below is bottom and top. A pair is summed only if both are
    // percentages; a mixed pair depends on the cell's size, and draw_cell skips a cell whose
    // margins leave no inner box.
    if ((c->pctmask & 5) == 5 && c->margin[0] + c->margin[2] > TB_PCTLIMIT)
        pdc_error(pdc, PDF_E_TABLE_SUM_LEFT_RIGHT, nullptr, nullptr, nullptr, nullptr);
    if ((c->pctmask & 10) == 10 && c->margin[1] + c->margin[3] > TB_PCTLIMIT)
        pdc_error(pdc, PDF_E_TABLE_SUM_BOTTOM_TOP, nullptr, nullptr, nullptr, nullptr);
}

// One size option of the cell into *v, and into *pct whether it is a percentage; the table's
// unit (-1 none yet) refuses the other kind with errnum_user (a percentage where user units
// are taken) or errnum_pct.
void read_size(pdc_core *pdc, pdc_option_result *res, const char *name, int unit, double *v,
               int *pct, int errnum_user, int errnum_pct)
{
    // An absent option leaves *v and *pct as the caller set them.
    if (!pdc_get_optvalues(name, res, v, nullptr))
        return;
    *pct = pdc_is_lastopt_percent(res, 0);
    // Unit 0 is user units, 1 percentages, and -1 passes both tests. With unit 1 a plain 50 gives
    // *pct 0 and raises errnum_pct. The table's unit is only compared here, not set.
    if (*pct && unit == 0)
        pdc_error(pdc, errnum_user, nullptr, nullptr, nullptr, nullptr);
    if (!*pct && unit == 1)
        pdc_error(pdc, errnum_pct, nullptr, nullptr, nullptr, nullptr);
}

// The width a cell gives its column and the height it gives its row. Raises 3401, 3402,
// 3408, 3409.
void read_sizes(PDF *p, const pdf_table *t, tb_newcell *nc, pdc_option_result *res)
{
    // -1 marks a size that was not given, distinct from 0 for user units and nonzero for a
    // percentage.
    nc->cwpct = nc->rhpct = -1;
    read_size(p->pdc, res, "colwidth", t->colunit, &nc->cw, &nc->cwpct,
              PDF_E_TABLE_COLUMN_WIDTH_DEFINED_USER, PDF_E_TABLE_COLUMN_WIDTH_DEFINED_PERCENTAGE);
    read_size(p->pdc, res, "rowheight", t->rowunit, &nc->rh, &nc->rhpct,
              PDF_E_TABLE_ROW_HEIGHT_DEFINED_USER, PDF_E_TABLE_ROW_HEIGHT_DEFINED_PERCENTAGE);
}

// Stores the text line of the cell and its fit list. With no text it does nothing, so textlen
// stays as it was and fittextline is not looked at.
void read_text(PDF *p, pdf_table *t, tb_newcell *nc, pdc_option_result *res, const char *text,
               int len)
{
    pdc_core *pdc = p->pdc;
    tb_cell *c = &nc->cell;
    if (len <= 0)
        return;
    if (pdc_get_optvalues("fittextline", res, nullptr, nullptr))
        nc->own = static_cast<char *>(pdc_save_lastopt(res, PDC_SAVE_STRINGCOPY));
    // Takes nc->own by address and so may change the pointer; the list has to be in place before
    // the measuring below.
    pdf_tb_keep_textlist(p, t, c, &nc->own);
    // measuring checks the list and that it names a font and a size; the layout takes the
    // extent
    double w, h;
    pdf_tb_textline_extent(p, t, c, text, len, &w, &h);
    // Copied only after measuring has succeeded. The length is kept apart and memcpy is used, so
    // zero bytes inside the text survive; a length of 5 takes 6 bytes, with the terminator at
    // index 5.
    c->text = static_cast<char *>(pdc_malloc(pdc, static_cast<size_t>(len) + 1,
                                             "pdf__add_table_cell"));
    memcpy(c->text, text, static_cast<size_t>(len));
    c->text[len] = 0;
    c->textlen = len;
}

void read_textflow(PDF *p, tb_cell *c, pdc_option_result *res)
{
    // Set before the lookup, so a cell without a textflow leaves with -1 here and in the chain,
    // and none of the options below are read for it.
    c->textflow = -1;
    c->flow.chain = -1;
    if (!pdc_get_optvalues("textflow", res, &c->textflow, nullptr))
        return;
    if (pdc_get_optvalues("fittextflow", res, nullptr, nullptr))
    {
        c->tflist = static_cast<char *>(pdc_save_lastopt(res, PDC_SAVE_STRINGCOPY));
        c->shrinks = pdf_textflow_fit_shrinks(p, c->tflist);
        c->orient = pdf_textflow_fit_orientate(p, c->tflist);
    }
    pdc_get_optvalues("continuetextflow", res, &c->flow.cont, nullptr);
    // Splitting words is off by default. checkwordsplitting counts only if avoidwordsplitting is
    // absent: avoidwordsplitting=false with checkwordsplitting=true gives avoid 0 and splitok 1.
    int avoid = 1;
    if (!pdc_get_optvalues("avoidwordsplitting", res, &avoid, nullptr))
        pdc_get_optvalues("checkwordsplitting", res, &avoid, nullptr);
    c->splitok = !avoid;
}

} // namespace

// The result is what pdf_tb_read_cell looks its options up in by name.
pdc_option_result *pdf_tb_parse_cell_optlist(PDF *p, const char *optlist)
{
    return pdc_parse_optionlist(p->pdc, optlist, add_cell_options, pdc_true);
}

// Fills nc from the parsed options. Owned strings are stored in nc as soon as they are read, so an
// error in a later step leaves it partly filled.
void pdf_tb_read_cell(PDF *p, pdf_table *t, tb_newcell *nc, pdc_option_result *res,
                      const char *text, int len)
{
    tb_cell *c = &nc->cell;
    read_margins(p, c, res);
    read_sizes(p, t, nc, res);
    read_text(p, t, nc, res, text, len);
    read_textflow(p, c, res);
    add_cell_contents(p, c, res);
    // Contents repeat unless told otherwise; draw_cell_contents applies norepeat to body rows
    // only.
    int repeat = 1;
    pdc_get_optvalues("repeatcontent", res, &repeat, nullptr);
    c->norepeat = !repeat;
    c->mboxlist = saved_option(res, "matchbox");
    // Parsed and deleted at once, just to raise errors in the list now. The string is what is
    // kept, and begin_matchbox parses it again at each drawing.
    if (c->mboxlist != nullptr)
        pdf_delete_mbox(p, pdf_parse_mbox_optlist(p, c->mboxlist));
    nc->join = saved_option(res, "rowjoingroup");
    nc->colgroup = saved_option(res, "colscalegroup");
    nc->rowgroup = saved_option(res, "rowscalegroup");
    nc->minset = pdc_get_optvalues("minrowheight", res, &nc->minh, nullptr);
    // Must directly follow the minrowheight lookup, whose unit it asks for.
    nc->minpct = nc->minset ? pdc_is_lastopt_percent(res, 0) : 0;
}

// Builds a text line's fit list in temporary memory. The defaults stand before the cell's own
// list, which can override them, and the box size stands after it, so the cell cannot change it.
// Without a box, autofit has no effect.
char *pdf_tb_textline_list(pdc_core *pdc, const tb_cell *c, double boxw, double boxh,
                           bool autofit)
{
    const char *own = c->fitlist != nullptr ? c->fitlist : "";
    // The extra 128 bytes hold the fixed words, both numbers and the terminator.
    size_t n = strlen(own) + 128;
    char *list = static_cast<char *>(pdc_malloc_tmp(pdc, n, "pdf_fit_table", nullptr, nullptr));
    // One positive side is enough to write both; only when neither is positive is the box size
    // left out.
    if (boxw > 0 || boxh > 0)
        snprintf(list, n, "fitmethod=%s position=center %s boxsize={%.4f %.4f}",
                 autofit ? "auto" : "nofit", own, boxw, boxh);
    else
        snprintf(list, n, "fitmethod=nofit position=center %s", own);
    return list;
}

// Same order as in pdf_tb_textline_list: own "fitmethod=slice" in a box of 100 by 20.5 gives
// "fitmethod=meet position=center fitmethod=slice boxsize={100.0000 20.5000}". The result is
// temporary memory, so a caller must not keep it in the cell.
const char *pdf_tb_placement_list(pdc_core *pdc, const char *own, double w, double h)
{
    if (own == nullptr)
        own = "";
    size_t n = strlen(own) + 96;
    char *list = static_cast<char *>(pdc_malloc_tmp(pdc, n, "pdf_fit_table", nullptr, nullptr));
    snprintf(list, n, "fitmethod=meet position=center %s boxsize={%.4f %.4f}", own, w, h);
    return list;
}
