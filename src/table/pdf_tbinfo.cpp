// What the last fit of a table left: its sizes, rows, gaps, shrinking, placement and lines.
#include "table/pdf_table_priv.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

#include "api/pdf_api.h"
#include "api/pdf_errtab.h"
#include "api/pdf_lib.h"
#include "api/pdf_strlist.h"
#include "graphics/pdf_path.h"
#include "core/pdc_keyword.h"
#include "options/pdc_optlist.h"

namespace
{
// Answers one question about a table's last fit, named by a keyword, with a single number.
// pdf__info_table checks the keyword, fetches the table and requires its layoutdone flag;
// info_keycode then turns the keyword into a code and, for grid lines, a line number, and
// info_value reads the answer from the table's fields. Codes start at 0, which leaves -1 free for
// an unknown keyword. The returnreason and boundingbox queries also create a string or a path and
// return a number that stands for it.
enum tb_info
{
    tbi_tablewidth,
    tbi_tableheight,
    tbi_firstbodyrow,
    tbi_lastbodyrow,
    tbi_rowcount,
    tbi_rowsplit,
    tbi_horboxgap,
    tbi_vertboxgap,
    tbi_xvertline,
    tbi_yhorline,
    tbi_returnreason,
    tbi_horshrinking,
    tbi_vertshrinking,
    tbi_objectwidth,
    tbi_objectheight,
    tbi_fitscalex,
    tbi_fitscaley,
    tbi_width,
    tbi_height,
    tbi_x1, tbi_y1, tbi_x2, tbi_y2, tbi_x3, tbi_y3, tbi_x4, tbi_y4,
    tbi_boundingbox
};
// The null entry ends the list. Names such as x1 are stored with their digit, while xvertline and
// yhorline stand without the line number a caller appends.
constexpr pdc_keyword_entry info_keylist[] = {
    {"tablewidth", tbi_tablewidth}, {"tableheight", tbi_tableheight},
    {"firstbodyrow", tbi_firstbodyrow}, {"lastbodyrow", tbi_lastbodyrow},
    {"rowcount", tbi_rowcount}, {"rowsplit", tbi_rowsplit}, {"horboxgap", tbi_horboxgap},
    {"vertboxgap", tbi_vertboxgap}, {"xvertline", tbi_xvertline}, {"yhorline", tbi_yhorline},
    {"returnreason", tbi_returnreason}, {"horshrinking", tbi_horshrinking},
    {"vertshrinking", tbi_vertshrinking}, {"objectwidth", tbi_objectwidth},
    {"objectheight", tbi_objectheight}, {"fitscalex", tbi_fitscalex},
    {"fitscaley", tbi_fitscaley}, {"width", tbi_width}, {"height", tbi_height},
    {"x1", tbi_x1}, {"y1", tbi_y1}, {"x2", tbi_x2}, {"y2", tbi_y2}, {"x3", tbi_x3},
    {"y3", tbi_y3}, {"x4", tbi_x4}, {"y4", tbi_y4}, {"boundingbox", tbi_boundingbox},
    {nullptr, 0}};

// The code of a query keyword, -1 for an unknown one; *num becomes the number that follows
// xvertline and yhorline (-1 none). A trailing number belongs to those two only.
int info_keycode(const char *keyword, int *num)
{
    char word[32];
    size_t n = strlen(keyword), k = n;
    while (k > 0 && keyword[k - 1] >= '0' && keyword[k - 1] <= '9')
        --k;
    *num = -1;
    // At most six digits are taken, so atoi cannot overflow, and the name must leave room in word
    // for its terminator.
    if (k < n && k < sizeof word && n - k < 7)
    {
        memcpy(word, keyword, k);
        word[k] = 0;
        *num = atoi(keyword + k);
    }
    // "xvertline12" gives the word "xvertline" and the number 12. "x1" gives "x", which is no line
    // query, so the whole keyword is looked up below.
    int code = *num >= 0 ? pdc_get_keycode_ci(word, info_keylist) : -1;
    if (code != tbi_xvertline && code != tbi_yhorline)
    {
        code = pdc_get_keycode_ci(keyword, info_keylist);
        *num = -1;
    }
    // A bare "xvertline" is found by the second lookup but has no line number, so it counts as
    // unknown.
    if (code < 0 || ((code == tbi_xvertline || code == tbi_yhorline) && *num < 0))
        return -1;
    return code;
}

// The value of the query; *ok becomes false for a line number beyond the grid.
double info_value(PDF *p, const pdf_table *t, int code, int num, bool *ok)
{
    pdc_core *pdc = p->pdc;
    *ok = true;
    switch (code)
    {
    // pdf_tb_lay_out stores calcwidth before it shrinks the columns to the box, whereas tablewidth
    // below holds the width after shrinking.
    case tbi_tablewidth:
        return t->calcwidth;
    case tbi_objectwidth:
        return t->tablewidth;
    case tbi_tableheight:
    case tbi_objectheight:
        return t->tableheight;
    case tbi_width:
        return t->placedurx - t->placedllx;
    case tbi_height:
        return t->placedury - t->placedlly;
    case tbi_firstbodyrow:
        return t->firstbody;
    case tbi_lastbodyrow:
        return t->lastbody;
    case tbi_rowcount:
        return t->rowcount;
    case tbi_rowsplit:
        return t->lastsplit;
    case tbi_horboxgap:
        return t->boxurx - t->boxllx - t->tablewidth;
    // fabs keeps the box height positive whichever of the two y values is larger.
    case tbi_vertboxgap:
        return fabs(t->boxury - t->boxlly) - t->tableheight;
    // Lines count from 0: with 3 columns, 0 to 2 are the left edges of the columns and 3 is the
    // right edge of the table.
    case tbi_xvertline:
        if (num > t->ncols)
            break;
        return num == t->ncols ? t->urx : t->cols[num].x;
    case tbi_yhorline:
        if (num > t->nrows)
            break;
        return num < t->lastbody ? t->rows[num].top : t->lly;
    case tbi_returnreason:
        return pdf_insert_utilstring(p, t->result != nullptr ? t->result : "", 1);
    // A percentage capped at 100: a factor of 0.85 gives 85, and 1.2 gives 100.
    case tbi_horshrinking:
        return t->shrinkfactor * 100 > 100 ? 100 : t->shrinkfactor * 100;
    case tbi_vertshrinking:
        return t->vfactor * 100 > 100 ? 100 : t->vfactor * 100;
    case tbi_fitscalex:
        return t->sx;
    case tbi_fitscaley:
        return t->sy;
    // Corners run from lower left (1) through lower right (2) and upper right (3) to upper left
    // (4), the order of the path vertices below.
    case tbi_x1:
    case tbi_x4:
        return t->placedllx;
    case tbi_x2:
    case tbi_x3:
        return t->placedurx;
    case tbi_y1:
    case tbi_y2:
        return t->placedlly;
    case tbi_y3:
    case tbi_y4:
        return t->placedury;
    case tbi_boundingbox: {
        // the placed table box as a path of the library's own (freed with the page)
        int path = pdf_new_path(p);
        pdf_mark_path_internal(p, path, 1);
        pdf_add_path_vertex(p, path, t->placedllx, t->placedlly, pdf_vt_move);
        pdf_add_path_vertex(p, path, t->placedurx, t->placedlly, pdf_vt_line);
        pdf_add_path_vertex(p, path, t->placedurx, t->placedury, pdf_vt_line);
        pdf_add_path_vertex(p, path, t->placedllx, t->placedury, pdf_vt_line);
        return pdc_get_client_handle(pdc, path);
    }
    default:
        break;
    }
    *ok = false;
    return 0;
}

} // namespace

double pdf__info_table(PDF *p, int table, const char *keyword)
{
    pdc_core *pdc = p->pdc;
    if (keyword == nullptr || keyword[0] == 0)
    {
        pdc_error(pdc, 1100, "keyword", nullptr, nullptr, nullptr);
        return -1;
    }
    pdf_table *t = pdf_tb_get_table(p, table);
    // pdf_tb_lay_out sets this flag once all sizes are worked out, so a table not yet laid out
    // ends here with -1.
    if (!t->layoutdone)
    {
        pdc_error(pdc, PDF_E_TABLE_INFO_NOT_AVAILABLE, nullptr, nullptr, nullptr, nullptr);
        return -1;
    }
    int num;
    int code = info_keycode(keyword, &num);
    // Starts false so that an unknown keyword, for which info_value is not called, ends in the
    // same error as a line number beyond the grid.
    bool ok = false;
    double v = code >= 0 ? info_value(p, t, code, num, &ok) : 0;
    if (ok)
        return v;
    pdc_error(pdc, 1110, "keyword", keyword, nullptr, nullptr);
    return -1;
}
