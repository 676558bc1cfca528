// The 'CFF ' table of an OpenType font: the reading of the font's names, glyph count, CID
// keying, charset and Top DICT metrics, stage by stage, and the table's cleanup.
#include "fontfile/tt_cff.h"

#include <string.h>

#include "core/pdc_util.h"
#include "fontfile/fnt_cmap.h"
#include "fontfile/fnt_font.h"

// The header; returns its size. Raises 7073.
static int tt_cff_read_header(tt_file *ttf, pdc_bool logg)
{
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    pdc_uint32 tab = cff->offset;
    tt_seek(ttf, tab);
    int major = tt_get_byte(ttf);
    int minor = tt_get_byte(ttf);
    int hdrsize = tt_get_byte(ttf);
    int offsize = tt_get_byte(ttf);
    tt_check(ttf);
    if (logg)
        pdc_logg(ttf->pdc, "CFF table of length %d <x%04X>\n===========================================\n"
                           "   Number of glyphs (TT table maxp): %d\nHeader at offset x%04X (0)\n"
                           "   major: %d\n   minor: %d\n   hdrSize: %d\n   offSize: %d\n",
                 (int)cff->length, cff->length, ttf->numGlyphs, tab, major, minor, hdrsize, offsize);
    return hdrsize;
}

// The Name INDEX at pos: the font's name for the subset record and a names-only read.
// 0 with the message 7081 for a table of several fonts.
static int tt_cff_read_names(tt_file *ttf, pdc_uint32 pos, pdc_uint32 tabend, tt_cff_index *names,
                             pdc_bool logg)
{
    pdc_core *pdc = ttf->pdc;
    tt_cff_subset *sub = ttf->tab_CFF_->subset;
    tt_cff_read_index(ttf, pos, tabend, names);
    if (logg)
        tt_cff_log_index(ttf, "Name", "number of fonts", pos, names, 5);
    if (names->count > 1)
    {
        pdc_set_errmsg(pdc, 7081, NULL, NULL, NULL, NULL);
        return 0;
    }
    if (names->count != 1)
        return 1;
    // each copy goes to its owner as it is made, so a failing allocation leaves none behind
    if (sub != NULL)
        sub->name = tt_cff_index_string(ttf, names, 0);
    if (ttf->namesonly && ttf->psname == NULL)
        ttf->psname = tt_cff_index_string(ttf, names, 0);
    if (logg)
    {
        char *fontname = tt_cff_index_string(ttf, names, 0);
        pdc_logg(pdc, "   last data (fontname): %s\n", fontname);
        pdc_free(pdc, fontname);
    }
    return 1;
}

// The Top DICT INDEX at pos and the first Top DICT into dict. 0 with the message 7083 for
// none, 7071 for a malformed one.
static int tt_cff_read_top(tt_file *ttf, pdc_uint32 pos, pdc_uint32 tabend, tt_cff_index *top,
                           tt_cff_dict *dict, pdc_bool logg)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    tt_cff_subset *sub = cff->subset;
    pdc_uint32 tab = cff->offset;
    tt_cff_read_index(ttf, pos, tabend, top);
    if (logg)
        tt_cff_log_index(ttf, "Top DICT", "number of fonts", pos, top, 6);
    if (top->count == 0)
    {
        pdc_set_errmsg(pdc, 7083, NULL, NULL, NULL, NULL);
        return 0;
    }
    pdc_uint32 t0 = tt_cff_offset(ttf, top, 0), t1 = tt_cff_offset(ttf, top, 1);
    tt_check(ttf);
    if (t1 <= t0)
    {
        pdc_set_errmsg(pdc, 7083, NULL, NULL, NULL, NULL);
        return 0;
    }
    if (sub != NULL)
    {
        // where the data really starts, whatever the offSize
        sub->top_dict_offset = top->base + t0 - tab;
        sub->top_dict_length = t1 - t0;
    }
    if (logg)
        pdc_logg(pdc, "Top DICT Data [%d] at offset x%04X (x%04X)\n   Content of Top DICT Data:\n",
                 (int)(t1 - t0), top->base + t0, top->base + t0 - tab);
    if (!tt_parse_dict_data(ttf, ttf->img + top->base + t0, t1 - t0, dict, sub))
    {
        pdc_set_errmsg(pdc, 7071, NULL, NULL, NULL, NULL);
        return 0;
    }
    return 1;
}

// The String INDEX at pos: the font's own strings.
static void tt_cff_read_strings(tt_file *ttf, pdc_uint32 pos, pdc_uint32 tabend,
                                tt_cff_index *strings, pdc_bool logg)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    tt_cff_read_index(ttf, pos, tabend, strings);
    if (logg)
        tt_cff_log_index(ttf, "String", "number of strings", pos, strings, 5);
    if (strings->count == 0)
        return;
    cff->strings = (char **)pdc_calloc(pdc, strings->count * sizeof(char *), "tt_read_CFF_");
    cff->string_count = (int)strings->count;
    for (pdc_uint32 i = 0; i < strings->count; ++i)
    {
        cff->strings[i] = tt_cff_index_string(ttf, strings, i);
        if (logg)
            pdc_logg(pdc, "      [%d] SID: %d -> %s\n", (int)i, (int)i + TT_CFF_NSTDSTRINGS, cff->strings[i]);
    }
}

// The CID keying from the ROS entry. 0 with the message 7085 for a registry without an
// ordering, 7086 for an ordering the look-up has no answer for.
static int tt_cff_read_ros(tt_file *ttf, const tt_cff_dict *dict, pdc_bool logg)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    if (dict->ros_registry < TT_CFF_NSTDSTRINGS || tt_cff_sid2string(cff, dict->ros_registry) == NULL)
        return 1;
    const char *ordering = dict->ros_ordering >= TT_CFF_NSTDSTRINGS
                               ? tt_cff_sid2string(cff, dict->ros_ordering)
                               : NULL;
    if (ordering == NULL)
    {
        pdc_set_errmsg(pdc, 7085, NULL, NULL, NULL, NULL);
        return 0;
    }
    cff->iscid = pdc_true;
    ttf->regisadobe = strcmp(tt_cff_sid2string(cff, dict->ros_registry), "Adobe") == 0;
    // An ordering the library does not know is the collection Unknown and is kept (real
    // fonts use Adobe-KR or Adobe-Japan2); only a look-up without any answer refuses.
    int cc = fnt_get_charcoll(ordering);
    if (cc <= 0)
    {
        pdc_set_errmsg(pdc, 7086, ordering, NULL, NULL, NULL);
        return 0;
    }
    ttf->charcoll = cc;
    ttf->supplement = dict->ros_supplement;
    if (logg)
        pdc_logg(pdc, "CID font: Registry(%s) Ordering(%s) Supplement %d\n",
                 tt_cff_sid2string(cff, dict->ros_registry), ordering, dict->ros_supplement);
    return 1;
}

// The glyph count from the CharStrings INDEX. 0 with the message 7082 for none.
static int tt_cff_count_glyphs(tt_file *ttf, const tt_cff_dict *dict, pdc_uint32 tabend,
                               pdc_bool logg)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    pdc_uint32 tab = cff->offset;
    if (dict->charstrings == 0)
    {
        pdc_set_errmsg(pdc, 7082, NULL, NULL, NULL, NULL);
        return 0;
    }
    tt_cff_index cs;
    tt_cff_read_index(ttf, tt_add_offset(ttf, tab, dict->charstrings), tabend, &cs);
    cff->charstrings = dict->charstrings;
    ttf->numGlyphs = (int)cs.count;
    if (logg)
        pdc_logg(pdc, "CharStrings INDEX at offset x%04X (0x%04X)\n   Number of glyphs: %d\n"
                      "   In font allocated: %d\n",
                 tab + dict->charstrings, dict->charstrings, ttf->numGlyphs,
                 ttf->font != NULL ? ttf->font->numglyphs : 0);
    if (ttf->numGlyphs == 0)
    {
        pdc_set_errmsg(pdc, 7082, NULL, NULL, NULL, NULL);
        return 0;
    }
    return 1;
}

// The FDSelect: its ranges for the subset record, and with Font DICT locals the Font DICT
// of every glyph for the charstring scan. 0 with the message 7071 for a bad FDSelect when
// subsetting.
static int tt_cff_read_fdselect(tt_file *ttf, const tt_cff_dict *dict, pdc_uint32 fdcount,
                                tt_cff_fdlocal *fdlocals)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    tt_cff_subset *sub = cff->subset;
    pdc_uint32 nranges = 0;
    pdc_bool bad = pdc_false;
    tt_cff_fdrange *ranges = tt_cff_fdselect(ttf, dict, fdcount, &nranges, &bad);
    if (bad && sub != NULL)
    {
        pdc_set_errmsg(pdc, 7071, NULL, NULL, NULL, NULL);
        return 0;
    }
    if (ranges != NULL && !bad)
    {
        if (sub != NULL)
        {
            sub->fdselect = (tt_cff_fdrange *)pdc_malloc(
                pdc, pdc_mul_size(pdc, (size_t)nranges + 1, sizeof(tt_cff_fdrange), "tt_read_CFF_"),
                "tt_read_CFF_");
            memcpy(sub->fdselect, ranges, ((size_t)nranges + 1) * sizeof(tt_cff_fdrange));
            sub->fdselect_count = nranges;
        }
        if (fdlocals != NULL)
        {
            cff->glyph_fd = tt_cff_glyph_fds(ttf, ranges, nranges);
            cff->fd_locals = fdlocals;
        }
    }
    if (ranges != NULL)
        pdc_free_tmp(pdc, ranges);
    return 1;
}

// The Private DICT, the Font DICTs and the charstrings, whose width search needs each
// glyph's own local subroutines. 0 with a message set for a bad FDSelect.
static int tt_cff_read_glyphs(tt_file *ttf, const tt_cff_dict *dict, pdc_uint32 tabend,
                              pdc_bool logg)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    tt_cff_subset *sub = cff->subset;
    pdc_uint32 tab = cff->offset;
    if (dict->private_offset != 0 && dict->private_size != 0)
        tt_private_dict_data(ttf, tt_add_offset(ttf, tab, dict->private_offset), dict->private_size,
                             tabend);
    tt_cff_index toplocal = cff->local_index;
    int topbias = cff->local_bias, topcount = cff->local_subr_count;

    // The Font DICTs come before the charstrings; the FDSelect is read for them whenever
    // widths come from the charstrings, besides for subsetting and the log.
    tt_cff_fdlocal *fdlocals = NULL;
    pdc_uint32 fdcount = 0;
    if (dict->fdarray != 0)
        fdlocals = tt_cff_fdarray(ttf, dict, tabend, &fdcount);
    tt_cff_index fdlocal = cff->local_index;
    int fdbias = cff->local_bias, fdsubrcount = cff->local_subr_count;
    if (dict->fdselect != 0 && (sub != NULL || logg || ttf->tab_hmtx == NULL) &&
        !tt_cff_read_fdselect(ttf, dict, fdcount, fdlocals))
        return 0;
    // without Font DICT information the charstrings see the Top DICT's subroutines alone
    cff->local_index = toplocal;
    cff->local_bias = topbias;
    cff->local_subr_count = topcount;
    pdc_uint32 cslen =
        tt_parse_charstrings_index(ttf, tt_add_offset(ttf, tab, dict->charstrings), tabend, 2);
    if (sub != NULL)
        sub->charstrings_length = cslen;
    // what the Font DICTs left stays, as before the charstrings were moved behind them
    if (dict->fdarray != 0)
    {
        cff->local_index = fdlocal;
        cff->local_bias = fdbias;
        cff->local_subr_count = fdsubrcount;
    }
    else
        cff->local_subr_count = topcount;
    if (cff->glyph_fd != NULL)
        pdc_free_tmp(pdc, cff->glyph_fd);
    cff->glyph_fd = NULL;
    cff->fd_locals = NULL;
    if (fdlocals != NULL)
        pdc_free_tmp(pdc, fdlocals);
    return 1;
}

int tt_read_CFF_(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    pdc_uint32 tab = cff->offset;
    pdc_uint32 tabend = tt_add_offset(ttf, cff->offset, cff->length);
    if (tabend > ttf->len)
        tt_error_corrupt(ttf);
    // the width search inside subroutines reads at most a few tokens per byte of the table
    cff->probe_budget = (size_t)cff->length * 8 + 65536;
    tt_cff_dict dict;
    memset(&dict, 0, sizeof dict);
    dict.underlineposition = -100;
    dict.underlinethickness = 50;
    tt_cff_subset *sub = NULL;
    if (ttf->subsetting)
    {
        sub = (tt_cff_subset *)pdc_calloc(pdc, sizeof(tt_cff_subset), "tt_read_CFF_");
        cff->subset = sub;
    }

    pdc_bool logg = tt_cff_logg(ttf, 5);
    int hdrsize = tt_cff_read_header(ttf, logg);
    tt_cff_index names, top, strings;
    if (!tt_cff_read_names(ttf, tt_add_offset(ttf, tab, (pdc_uint32)hdrsize), tabend, &names, logg))
        return 0;
    if (!tt_cff_read_top(ttf, names.end, tabend, &top, &dict, logg))
        return 0;
    tt_cff_read_strings(ttf, top.end, tabend, &strings, logg);
    tt_cff_set_name(ttf, &ttf->fullname, dict.fullname);
    tt_cff_set_name(ttf, &ttf->familyname, dict.familyname);
    if (logg)
        pdc_logg(pdc, "      familyname: \"%s\"\n      fullname: \"%s\"\n",
                 ttf->familyname != NULL ? ttf->familyname : "", ttf->fullname != NULL ? ttf->fullname : "");
    if (ttf->namesonly)
    {
        if (logg)
            pdc_logg(pdc, "      postscriptname: \"%s\"\n", ttf->psname != NULL ? ttf->psname : "");
        return 1;
    }
    if (sub != NULL)
    {
        sub->notice = tt_cff_copy_sid(ttf, sub->notice_sid);
        sub->copyright = tt_cff_copy_sid(ttf, sub->copyright_sid);
        sub->weight = tt_cff_copy_sid(ttf, sub->weight_sid);
        sub->strings_offset = top.end - tab;
        sub->strings_length = strings.end - top.end;
    }
    if (!tt_cff_read_ros(ttf, &dict, logg))
        return 0;

    pdc_uint32 gsubrs = tt_parse_charstrings_index(ttf, strings.end, tabend, 1);
    if (sub != NULL)
    {
        sub->gsubrs_offset = strings.end - tab;
        sub->gsubrs_length = gsubrs;
    }
    if (!tt_cff_count_glyphs(ttf, &dict, tabend, logg))
        return 0;
    memcpy(cff->fontbbox, dict.fontbbox, sizeof cff->fontbbox);
    cff->italicangle = dict.italicangle;
    cff->isfixedpitch = dict.isfixedpitch;
    cff->underlineposition = dict.underlineposition;
    cff->underlinethickness = dict.underlinethickness;
    tt_cff_charset(ttf, &dict);
    if (!tt_cff_read_glyphs(ttf, &dict, tabend, logg))
        return 0;
    tt_cff_encoding(ttf, &dict);

    if (logg)
        pdc_logg(pdc, "===========================================\n");
    if (cff->widths != NULL)
        for (int g = 0; g < cff->widths_count; ++g)
            cff->widths[g] = cff->widths[g] == TT_CFF_NOWIDTH
                                 ? (pdc_short)cff->defaultwidthx
                                 : (pdc_short)(cff->widths[g] + cff->nominalwidthx);

    return 1;
}

static void tt_free_subrs(pdc_core *pdc, tt_cff_subr *subrs, int count)
{
    if (subrs == NULL)
        return;
    for (int i = 0; i < count; ++i)
        pdc_free(pdc, subrs[i].data);
    pdc_free(pdc, subrs);
}

void tt_cleanup_CFF_(tt_file *ttf)
{
    pdc_core *pdc = ttf->pdc;
    tt_tab_CFF_ *cff = ttf->tab_CFF_;
    if (cff == NULL)
        return;
    for (int i = 0; i < cff->string_count; ++i)
        pdc_free(pdc, cff->strings[i]);
    pdc_free(pdc, cff->strings);
    pdc_free(pdc, cff->sid2gid);
    pdc_free(pdc, cff->code2gid);
    tt_free_subrs(pdc, cff->local_subrs, cff->local_subr_count);
    tt_free_subrs(pdc, cff->global_subrs, cff->global_subr_count);
    for (int i = 0; i < cff->gsstack_count; ++i)
        pdc_free(pdc, cff->gsstack[i].values);
    pdc_free(pdc, cff->gsstack);
    pdc_free(pdc, cff->widths);
    tt_cff_subset *sub = cff->subset;
    if (sub != NULL)
    {
        pdc_free(pdc, sub->name);
        pdc_free(pdc, sub->notice);
        pdc_free(pdc, sub->copyright);
        pdc_free(pdc, sub->weight);
        pdc_free(pdc, sub->fds);
        pdc_free(pdc, sub->fdselect);
        pdc_free(pdc, sub);
    }
    pdc_free(pdc, cff);
    ttf->tab_CFF_ = NULL;
}
