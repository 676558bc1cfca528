// The text-line result record and its script statistics.
#include "text/pdf_textconv.h"

#include <string.h>

#include <unicode/uscript.h>

#include "api/pdf_lib.h"
#include "api/pdf_strlist.h"
#include "core/pdc_logg.h"
#include "core/pdc_string.h"
#include "document/pdf_document.h"
#include "graphics/pdf_gstate.h"
#include "text/pdf_text.h"

// Only the fields assigned here are reset. The sizes, positions, corners, scaling and font metrics
// keep their old contents, so they must be filled in before anything reads them.
void pdf_init_fitres(const pdf_text_options *to, pdf_fitres *fr)
{
    fr->flags = PDF_TF_MEASURE;
    fr->raiseerrors = to != nullptr ? to->textwarning : 1;
    fr->width = fr->height = 0;
    fr->pathlength = 0;
    fr->replacedchars = fr->unknownchars = 0;
    fr->righttoleft = 0;
    memset(fr->scriptcounts, 0, sizeof fr->scriptcounts);
    fr->pathglyphs = nullptr;
    fr->npathglyphs = 0;
    fr->pathoptions = nullptr;
}

void pdf_get_fitres_bbox(PDF *p, const pdf_fitres *fr, const pdc_matrix *m, pdc_rectangle *rect)
{
    pdc_matrix inv;
    if (m == nullptr)
    {
        // The inverse takes the corners back into the user space in force at the time of the
        // query.
        pdc_invert_matrix(p->pdc, &inv, &pdf_current_gstate(p)->ctm);
        m = &inv;
    }
    // a copy: the record keeps its corners for the next query
    pdc_vector pts[4];
    // The fifth corner only closes the polyline, but the other four are all needed, since a
    // rotation can make any of them an extreme.
    for (int i = 0; i < 4; ++i)
        pdc_transform_point(m, fr->corners[i].x, fr->corners[i].y, &pts[i].x, &pts[i].y);
    pdc_polyline2rect(pts, 4, rect);
}

int pdf_get_script_order(const int *scriptcounts, int *codes)
{
    // the most frequent script (the lowest code among equals), then the rest ascending
    int best = -1;
    // Starting at Arabic (2) skips common (0) and inherited (1). Counts of Arabic 3, Cyrillic (8)
    // 7 and Greek (14) 7 pick Cyrillic, as a tie does not displace the lower code, and give 8, 2,
    // 14.
    for (int code = USCRIPT_ARABIC; code < PDF_SCRIPT_COUNT; ++code)
        if (code != USCRIPT_LATIN && scriptcounts[code] > 0 &&
            (best < 0 || scriptcounts[code] > scriptcounts[best]))
            best = code;
    if (best < 0)
        return 0;
    int n = 0;
    codes[n++] = best;
    for (int code = USCRIPT_ARABIC; code < PDF_SCRIPT_COUNT; ++code)
        if (code != USCRIPT_LATIN && code != best && scriptcounts[code] > 0)
            codes[n++] = code;
    return n;
}

int pdf_get_scriptlist(PDF *p, const int *scriptcounts)
{
    pdc_core *pdc = p->pdc;
    int codes[PDF_SCRIPT_COUNT];
    int n = pdf_get_script_order(scriptcounts, codes);
    // four letters and a space per script
    char list[PDF_SCRIPT_COUNT * 5 + 2];
    size_t len = 0;
    for (int i = 0; i < n; ++i)
    {
        if (i > 0)
            list[len++] = ' ';
        const char *name = uscript_getShortName(static_cast<UScriptCode>(codes[i]));
        // The limit of four letters keeps the list within its buffer, whatever name ICU returns;
        // "Cyrl" becomes "cyrl".
        for (int k = 0; name != nullptr && name[k] != 0 && k < 4; ++k)
            list[len++] = (char)(name[k] >= 'A' && name[k] <= 'Z' ? name[k] + 32 : name[k]);
    }
    if (len == 0)
        list[len++] = ' ';
    list[len] = 0;
    pdc_logg_cond(pdc, 1, trc_text, "\tscriptlist = %s\n", list);
    return pdf_insert_utilstring(p, list, 1);
}
