// The information query of a textflow: what the last fit left behind.
#include "textflow/pdf_tf_priv.h"

#include <math.h>
#include <string.h>

#include <initializer_list>

#include "api/pdf_api.h"
#include "api/pdf_lib.h"
#include "api/pdf_strlist.h"
#include "core/pdc_util.h"
#include "document/pdf_document.h"
#include "graphics/pdf_path.h"
#include "options/pdc_convert.h"
#include "core/pdc_keyword.h"

namespace
{

// Answers one keyword about the last fit of a textflow as a double, without fitting again. The
// keyword becomes one of these codes, and pdf__info_textflow picks the function that answers by
// the code's place in the order: up to ti_rightliney, and for ti_lastfontsize, it is line_value,
// from ti_textwidth on box_value, and state_value for those between. Places are first carried into
// the current user space by get_info_geometry, and texts and paths are answered as numbers that
// stand for them. Within the corners x and y must keep alternating, as box_value computes with
// their codes.
enum
{
    ti_textendx = 1,
    ti_textendy,
    ti_minlinelength,
    ti_minliney,
    ti_maxlinelength,
    ti_maxliney,
    ti_leftlinex,
    ti_leftliney,
    ti_rightlinex,
    ti_rightliney,
    ti_lastmark,
    ti_leading,
    ti_remainchars,
    ti_used,
    ti_firstparalinecount,
    ti_lastparalinecount,
    ti_boxlinecount,
    ti_returnreason,
    ti_firstlinedist,
    ti_lastlinedist,
    ti_split,
    ti_lastfont,
    ti_lastfontsize,
    ti_fittext,
    ti_unmappedchars,
    ti_replacedchars,
    ti_unknownchars,
    ti_fontscale,
    // The jump to 31 leaves 29 and 30 unused; the choice of function compares only with
    // ti_textwidth, so the gap does no harm.
    ti_textwidth = 31,
    ti_textheight,
    ti_x1,
    ti_y1,
    ti_x2,
    ti_y2,
    ti_x3,
    ti_y3,
    ti_x4,
    ti_y4,
    ti_boundingbox
};

constexpr pdc_keyword_entry tf_info_keylist[] = {
    {"textendx", ti_textendx},
    {"textendy", ti_textendy},
    {"minlinelength", ti_minlinelength},
    {"minliney", ti_minliney},
    {"maxlinelength", ti_maxlinelength},
    {"maxliney", ti_maxliney},
    {"leftlinex", ti_leftlinex},
    {"leftliney", ti_leftliney},
    {"rightlinex", ti_rightlinex},
    {"rightliney", ti_rightliney},
    {"lastmark", ti_lastmark},
    {"leading", ti_leading},
    {"remainchars", ti_remainchars},
    {"used", ti_used},
    {"firstparalinecount", ti_firstparalinecount},
    {"lastparalinecount", ti_lastparalinecount},
    {"boxlinecount", ti_boxlinecount},
    {"returnreason", ti_returnreason},
    {"firstlinedist", ti_firstlinedist},
    {"lastlinedist", ti_lastlinedist},
    {"split", ti_split},
    {"lastfont", ti_lastfont},
    {"lastfontsize", ti_lastfontsize},
    {"fittext", ti_fittext},
    {"unmappedchars", ti_unmappedchars},
    {"replacedchars", ti_replacedchars},
    {"unknownchars", ti_unknownchars},
    {"fontscale", ti_fontscale},
    {"textwidth", ti_textwidth},
    {"textheight", ti_textheight},
    {"x1", ti_x1},
    {"y1", ti_y1},
    {"x2", ti_x2},
    {"y2", ti_y2},
    {"x3", ti_x3},
    {"y3", ti_y3},
    {"x4", ti_x4},
    {"y4", ti_y4},
    {"boundingbox", ti_boundingbox},
    {nullptr, 0}};
static_assert(pdc_keytable_ok(tf_info_keylist));
// 39 keywords and the terminator; a new code without its table row, or the reverse, is easier to
// notice when this number has to be changed too.
static_assert(sizeof tf_info_keylist / sizeof tf_info_keylist[0] == 40);

// Characters that breakpoint i stands for besides its text: spaces and the control
// characters the analysis turned into reasons.
int break_chars(const pdf_breakpoint *bp)
{
    // Each of the listed reasons adds one character: two spaces and a PDF_BP_NEXTLINE give 3.
    int n = bp->numspaces;
    for (int bit : {PDF_BP_HORTAB, PDF_BP_SFTHYPHEN, PDF_BP_NEXTLINE, PDF_BP_NEXTPARA,
                    PDF_BP_NEXTPAGE})
        if (bp->reason & bit)
            ++n;
    return n;
}

// Adds up the segments after the breakpoint where the next fit would start, each with its break
// characters. With next.bp 3, next.pos 40, breakpoint 4 at position 45 with one space and a last
// breakpoint 5 at 52 without any, the result is (45 - 40 + 1) + (52 - 45) = 13. A next.bp outside
// the table, or at its last entry, gives 0.
double remainchars(const pdf_textflow *tf)
{
    const pdf_tf_fitstate *fs = &tf->fs_fit;
    double sum = 0;
    int from = fs->next.bp;
    if (from < 0 || from >= tf->nbps)
        return 0;
    // the text left in a split segment
    for (int i = from + 1; i < tf->nbps; ++i)
    {
        // Only the first segment counts from next.pos, since the fit may have stopped inside it;
        // the later ones count from the breakpoint before them.
        int prev = i == from + 1 ? fs->next.pos : tf->bps[i - 1].position;
        sum += tf->bps[i].position - prev + break_chars(&tf->bps[i]);
    }
    return sum;
}

// The answer is the number pdf_insert_utilstring returns for the stored text, not the text itself.
// Without collected text it is 0, while a collected but empty text still gets a string of its own.
double fittext_slot(PDF *p, const pdf_tf_fitstate *fs)
{
    if (fs->fittext == nullptr)
        return 0;
    const pdc_ushort *t = fs->fittext;
    int n = fs->fittext_len;
    // One leading line feed is not part of the answer. It is dropped before the test for an empty
    // text, so a text of just that character counts as empty.
    if (n > 0 && t[0] == 0x0A)
    {
        ++t;
        --n;
    }
    if (n == 0)
        return pdf_insert_utilstring(p, "", 1);
    // The conversion takes its length in bytes, hence the factor of two for each UTF-16 unit.
    int size = 0;
    // temporary memory: nothing is left to free when the store raises
    const char *u8 = pdc_utf16_to_utf8(p->pdc, reinterpret_cast<const char *>(t),
                                       n * (int)sizeof(pdc_ushort), PDC_CONV_TMPALLOC, &size);
    return pdf_insert_utilstring(p, u8, 1);
}

// Where the last fit lies in the current user space: the fit's matrix after the inverse of
// the current one, and the corners of the fitbox.
struct info_geometry
{
    pdc_matrix inv, M;
    pdc_vector corner[4];
};

// A point of the fit goes through the fit's own matrix first and then through the inverse of the
// current one, so the answers follow a coordinate system changed since the fit. The corners run
// around the box, so corner 0 shares one side with corner 1 and the other with corner 3; box_value
// relies on this for the width, the height and the path.
void get_info_geometry(PDF *p, const pdf_tf_fitstate *fs, info_geometry *g)
{
    pdc_invert_matrix(p->pdc, &g->inv, pdf_current_ctm(p));
    pdc_multiply_matrix3(&g->M, &fs->matrix, &g->inv);
    const pdc_matrix *M = &g->M;
    g->corner[0] = pdc_transform_xy(M, fs->fitbox[0], fs->fitbox[1]);
    g->corner[1] = pdc_transform_xy(M, fs->fitbox[2], fs->fitbox[1]);
    g->corner[2] = pdc_transform_xy(M, fs->fitbox[2], fs->fitbox[3]);
    g->corner[3] = pdc_transform_xy(M, fs->fitbox[0], fs->fitbox[3]);
}

// The keywords of the lines' places and lengths, and the last font size.
double line_value(const pdf_tf_fitstate *fs, int code, const info_geometry *g)
{
    const pdc_matrix *M = &g->M;
    double v = 0;
    switch (code)
    {
    case ti_textendx:
    case ti_textendy: {
        // curx and cury already include the fit's matrix, so they take only the inverse of the
        // current one; M would apply the fit's matrix twice.
        pdc_vector e = pdc_transform_xy(&g->inv, fs->curx, fs->cury);
        v = code == ti_textendx ? e.x : e.y;
        if (fs->fits == 0)
            v = 0;
        break;
    }
    case ti_minlinelength:
        v = fs->minlinelength;
        break;
    case ti_maxlinelength:
        v = fs->maxlinelength;
        break;
    case ti_minliney:
        // A length of 1e18 of either sign means that no line was recorded, and then the y value
        // beside it has no meaning. It has to be caught before the transformation, which would
        // turn it into an ordinary looking number.
        v = fabs(fs->minlinelength) == 1e18 ? 0 : pdc_transform_xy(M, 0, fs->minliney).y;
        break;
    case ti_maxliney:
        v = fabs(fs->maxlinelength) == 1e18 ? 0 : pdc_transform_xy(M, 0, fs->maxliney).y;
        break;
    case ti_leftlinex:
    case ti_leftliney: {
        if (fabs(fs->leftlinex) == 1e18)
            break;
        pdc_vector q = pdc_transform_xy(M, fs->leftlinex, fs->leftliney);
        v = code == ti_leftlinex ? q.x : q.y;
        break;
    }
    case ti_rightlinex:
    case ti_rightliney: {
        if (fabs(fs->rightlinex) == 1e18)
            break;
        pdc_vector q = pdc_transform_xy(M, fs->rightlinex, fs->rightliney);
        v = code == ti_rightlinex ? q.x : q.y;
        break;
    }
    case ti_lastfontsize:
        // The root of the determinant is the mean scale of the matrix and is not changed by
        // rotation. A matrix that scales by 2 across and 8 upwards has determinant 16, so a size
        // of 12 is reported as 48.
        v = fs->lastfontsize * sqrt(fabs(M->a * M->d - M->b * M->c));
        break;
    }
    return v;
}

// The keywords the fit state answers as it stands: counts, marks, reasons, handles.
double state_value(PDF *p, const pdf_textflow *tf, int code)
{
    const pdf_tf_fitstate *fs = &tf->fs_fit;
    double v = 0;
    switch (code)
    {
    case ti_lastmark:
        v = fs->lastmark;
        break;
    case ti_leading:
        v = fs->linespacing;
        break;
    case ti_remainchars:
        v = remainchars(tf);
        break;
    case ti_used:
        // An empty text counts as wholly used, which also avoids dividing by zero. Otherwise the
        // share is that of the text position: 50 of 200 gives 25. With next.bp outside the
        // breakpoints the answer stays 0.
        if (tf->text_len == 0)
            v = 100;
        else if (fs->next.bp >= 0 && fs->next.bp < tf->nbps)
        {
            v = fs->next.pos * 100.0 / tf->text_len;
            v = v > 100 ? 100 : v;
        }
        break;
    case ti_firstparalinecount:
        v = fs->firstparalinecount;
        break;
    case ti_lastparalinecount:
        v = fs->lastparalinecount;
        break;
    case ti_boxlinecount:
        v = fs->boxlinecount;
        break;
    case ti_returnreason:
        // The reason is a string, so the caller gets the number of a stored copy, as with fittext.
        v = pdf_insert_utilstring(p, fs->lastresult, 1);
        break;
    case ti_firstlinedist:
        v = fs->firstlinedist;
        break;
    case ti_lastlinedist:
        v = fs->lastlinedist;
        break;
    case ti_split:
        v = fs->hadtosplit;
        break;
    case ti_lastfont:
        // A negative lastfont means that there is none and gives 0; otherwise the internal handle
        // is changed to the one the client knows.
        v = fs->lastfont >= 0 ? pdc_get_client_handle(p->pdc, fs->lastfont) : 0;
        break;
    case ti_fittext:
        v = fittext_slot(p, fs);
        break;
    case ti_unmappedchars:
        v = tf->replacedchars + tf->unknownchars;
        break;
    case ti_replacedchars:
        v = tf->replacedchars;
        break;
    case ti_unknownchars:
        v = tf->unknownchars;
        break;
    case ti_fontscale:
        v = fs->fontscale;
        break;
    }
    return v;
}

// The keywords of the fitbox: its sides, its corners and a path around it.
double box_value(PDF *p, int code, const info_geometry *g)
{
    const pdc_vector *corner = g->corner;
    switch (code)
    {
    case ti_textwidth:
        // Measured between transformed corners, so the sides come out right for a rotated box too.
        return hypot(corner[1].x - corner[0].x, corner[1].y - corner[0].y);
    case ti_textheight:
        return hypot(corner[3].x - corner[0].x, corner[3].y - corner[0].y);
    case ti_boundingbox: {
        // Each query makes a new path: a move to corner 0 and lines to the other three, with no
        // line back to the start.
        int path = pdf_new_path(p);
        pdf_mark_path_internal(p, path, 1);
        pdf_add_path_vertex(p, path, corner[0].x, corner[0].y, pdf_vt_move);
        for (int i = 1; i < 4; ++i)
            pdf_add_path_vertex(p, path, corner[i].x, corner[i].y, pdf_vt_line);
        return pdc_get_client_handle(p->pdc, path);
    }
    default: {
        // Halving the offset gives the corner and its parity the coordinate: ti_x3 is 4 after
        // ti_x1, which gives corner 2 and x, and ti_y3 is 5 after it, which gives corner 2 and y.
        int i = code - ti_x1;
        return (i % 2) ? corner[i / 2].y : corner[i / 2].x;
    }
    }
}

} // namespace

double pdf__info_textflow(PDF *p, int handle, const char *keyword)
{
    pdc_core *pdc = p->pdc;
    if (keyword == nullptr || *keyword == 0)
    {
        pdc_error(pdc, 1100, "keyword", nullptr, nullptr, nullptr);
        return 0;
    }
    pdf_textflow *tf = pdf_get_textflow(p, handle);
    int code = pdc_get_required_keycode(pdc, "keyword", keyword, tf_info_keylist);
    if (code == PDC_KEY_NOTFOUND)
        return 0;
    info_geometry g;
    // The geometry is made for every keyword, also for those state_value answers without it.
    get_info_geometry(p, &tf->fs_fit, &g);
    double v;
    if (code >= ti_textwidth)
        v = box_value(p, code, &g);
    else if (code <= ti_rightliney || code == ti_lastfontsize)
        v = line_value(&tf->fs_fit, code, &g);
    else
        v = state_value(p, tf, code);
    // Catches the marker for no line where it is passed on as it stands, as with minlinelength and
    // maxlinelength, so the client sees 0.
    if (fabs(v) == 1e18)
        v = 0;
    return v;
}

// The client's handle goes through pdf_handle_arg before the internal function sees it, and once
// the call is entered the result leaves through pdf_exit_double_api, which closes what
// pdf_enter_api opened.
extern "C" double PDF_info_textflow(PDF *p, int textflow, const char *keyword)
{
    if (!pdf_enter_api(p, pdf_fn_PDF_info_textflow, "(p_%p, %d, \"%s\")\n", static_cast<void *>(p),
                       textflow, keyword))
        return pdf_refused_double(pdf_fn_PDF_info_textflow);
    double v = pdf__info_textflow(p, pdf_handle_arg(p, textflow), keyword);
    return pdf_exit_double_api(p, pdf_fn_PDF_info_textflow, v);
}
