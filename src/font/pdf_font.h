// PDF fonts of a library object: the font record of one font handle, the load options, the
// font vector, the loader and its cache, the standard fonts from built-in metrics.
#ifndef VELLOX_PDF_FONT_H
#define VELLOX_PDF_FONT_H

#include <cstring>
#include <strings.h>

#include "api/pdf_lib.h"
#include "fontfile/fnt_font.h"
#include "options/pdc_optlist.h"

struct pdc_vtr;
struct pdf_data_source;

// Bits of pdf_font_options.mask: which options a request gave explicitly.
#define PDF_FO_AUTOSUBSETTING 0x1
#define PDF_FO_EMBEDDING 0x2
#define PDF_FO_SKIPEMBEDDING 0x4
#define PDF_FO_ENCODING 0x8
#define PDF_FO_FONTNAME 0x10
#define PDF_FO_FONTSTYLE 0x20
#define PDF_FO_READSELECTORS 0x40
#define PDF_FO_READKERNING 0x80
#define PDF_FO_READFEATURES 0x100
#define PDF_FO_READSHAPING 0x200
#define PDF_FO_READVERTICALMETRICS 0x400
#define PDF_FO_MONOSPACE 0x800
#define PDF_FO_SUBSETLIMIT 0x1000
#define PDF_FO_SUBSETMINSIZE 0x2000
#define PDF_FO_SUBSETTING 0x4000
#define PDF_FO_UNICODEMAP 0x8000
#define PDF_FO_PRESERVEPUA 0x10000
#define PDF_FO_EMBEDOPENTYPE 0x20000
#define PDF_FO_OPTIMIZEINVISIBLE 0x40000
#define PDF_FO_SKIPPOSTTABLE 0x80000
#define PDF_FO_VERTICAL 0x100000
#define PDF_FO_KEEPFONT 0x200000
#define PDF_FO_KEEPNATIVE 0x400000
#define PDF_FO_SIMPLEFONT 0x800000
#define PDF_FO_REPLACEMENTCHAR 0x1000000
#define PDF_FO_ASCENDER 0x2000000
#define PDF_FO_DESCENDER 0x4000000
#define PDF_FO_CAPHEIGHT 0x8000000
#define PDF_FO_XHEIGHT 0x10000000
#define PDF_FO_LINEGAP 0x20000000

// skipembedding classes
#define PDF_SKIP_LATINCORE 1
#define PDF_SKIP_STANDARDCJK 2
#define PDF_SKIP_METRICSONLY 8
#define PDF_SKIP_HOSTFONT 16

struct pdf_font_options
{
    int embedding;
    int skipembedding;
    int fieldfont;
    int forcecache;
    char *encoding;
    char *fontname;
    int fontstyle; // 0 Normal, 1 Bold, 2 Italic, 3 BoldItalic
    int errorpolicy;
    pdc_uint32 mask;
    int monospace;
    int ascender;
    int descender;
    int capheight;
    int xheight;
    int linegap;
    int keepfont;
    int internal;
    int dropcorewidths;
    int preservepua;
    int unicodemap;
    int autosubsetting;
    double subsetlimit;
    double subsetminsize;
    int subsetting;
    int readselectors;
    int readkerning;
    int readfeatures;
    int readshaping;
    int readverticalmetrics;
    int embedopentype;
    int optimizeinvisible;
    int skipposttable;
    int keepnative;
    int simplefont;
    int vertical;
    int replacementchar; // Unicode value, -1 auto, -2 drop, -3 error
    char **initialsubset;
    int ninitialsubset;
    char **fallbackfontlists;
    int nfallbackfontlists;
    int metadata;
};
static_assert(std::is_trivially_destructible_v<pdf_font_options>);

// usage bits
#define PDF_FONT_INUSE 0x001
#define PDF_FONT_KEPT 0x002
#define PDF_FONT_USED 0x004
#define PDF_FONT_FIELD 0x008
#define PDF_FONT_VISIBLE 0x010
#define PDF_FONT_HASCOPIES 0x020
#define PDF_FONT_ISCOPY 0x040
#define PDF_FONT_INTERNAL 0x080
#define PDF_FONT_ZOMBIE 0x100
#define PDF_FONT_SUBSETSETUP 0x200

// owned-attachment bits
#define PDF_OWN_CODEMAP 0x020
#define PDF_OWN_USEDGLYPHS 0x010
#define PDF_OWN_OUTCODE2GID 0x040
#define PDF_OWN_CHECKEDGLYPHS 0x1000

struct pdf_font
{
    fnt_font ft;
    pdf_font_options opt;
    int errorpolicy;
    int masterfont;
    pdc_uint32 usage;
    pdc_uint32 owned;
    char *apiname;
    char *metricsfilename;
    int obj_id;
    int cidfont;
    int supplement; // of the character collection of a CID font
    int unicodefont;
    char *encodingname;
    int codepage;
    int codesize;
    int outenc_isbase;
    int nextcode;
    int nextsubfont;
    int numusableglyphs;
    int numusedglyphs;
    pdc_byte *usedglyphs; // one bit per glyph
    pdc_byte *checkedglyphs;
    pdc_byte *codemap; // 256 winansi codes
    pdc_ushort *outcode2gid;
    int mincode;
    int maxcode;
    int replacementchar; // resolved
    pdc_ushort spacegid;
    pdc_ushort nbspgid;
    pdc_ushort shygid;
    pdc_ushort periodgid;
    pdc_uint32 propflags; // 0x100 italic and 0x200 bold are simulated
    int t1metrics;        // metrics of a Type 1 font: 1 AFM, 2 PFM, 0 built in or none
    int fontfile;         // object number of the embedded Type 1 program while it is written
};
static_assert(std::is_trivially_destructible_v<pdf_font>);

// ---- record and vector ----------------------------------------------------------------------

pdf_font *pdf_get_font(PDF *p, int slot);
int pdf_get_free_font_slot(PDF *p);
int pdf_new_font_slot(PDF *p);
void pdf_init_font(PDF *p, pdf_font *font, const pdf_font_options *fo);
int pdf_insert_font(PDF *p, const pdf_font *tmpfont);
// Frees what the record owns; the slot becomes free. Does not raise.
void pdf_cleanup_font(PDF *p, pdf_font *font);
void pdf_reset_kept_font(PDF *p, pdf_font *font);
void pdf_init_fonts(PDF *p);
void pdf_cleanup_document_fonts(PDF *p);
void pdf_delete_fonts(PDF *p);
pdc_bool pdf_font_is_valid(PDF *p, int slot);
pdc_bool pdf_font_is_used(PDF *p, const pdf_font *font);
void pdf__close_font(PDF *p, int slot);
// Marks a font used in the current document (the text output calls this when it shows text).
void pdf_mark_font_used(PDF *p, int slot);

// ---- options --------------------------------------------------------------------------------

extern const pdc_option_def pdf_load_font_options[];
// Font styles as written in PDF (also bookmark styles); a copy in every file, so that option
// tables elsewhere can be checked at compile time under the sanitizers too.
constexpr pdc_keyword_entry pdf_fontstyle_pdfkeylist[] = {
    {"Normal", 0}, {"Bold", 1}, {"Italic", 2}, {"BoldItalic", 3}, {nullptr, 0},
};
extern const pdc_keyword_entry pdf_fontoption_keylist[];
void pdf_init_font_options(PDF *p, pdf_font_options *fo);
void pdf_cleanup_default_font_options(PDF *p);
void pdf_cleanup_font_options(PDF *p, pdf_font_options *fo);
void pdf_get_font_options(PDF *p, pdf_font_options *fo, pdc_option_result *resopts);
void pdf_set_default_font_options(PDF *p, const char *optlist);
const char *pdf_get_current_font_option(PDF *p, int code);
double pdf_get_current_font_value(PDF *p, int code);

// ---- loading --------------------------------------------------------------------------------

int pdf__load_font(PDF *p, const char *fontname, const char *encoding, const char *optlist);
int pdf_load_font_internal(PDF *p, pdf_font_options *fo);
int pdf_handle_cjkfont(PDF *p, pdf_font *font, const char *name, const char *cmapname);
int pdf_find_cached_font(PDF *p, pdf_font *font, int enc);
const char *pdf_get_core_fontname_by_style(PDF *p, pdf_font *font, const char *name,
                                           pdc_bool allowtimes);
int pdf_get_metrics_core(PDF *p, pdf_font *font, const char *name, const char *filename, int enc,
                         pdc_bool allowtimes);
int pdf_finish_core_font(PDF *p, pdf_font *font);
void pdf_optimize_output_encoding(PDF *p, pdf_font *font);
void pdf_finish_font_setup(PDF *p, pdf_font *font);
int pdf_set_font_properties(PDF *p, pdf_font *font);
// PDF/A, PDF/X and PDF/UA rules; slot -1 for the font being loaded (the error is recorded),
// else the error is raised. 1 passes.
int pdf_check_textfont_options(PDF *p, int slot, pdf_font *font);
const char *pdf_get_replchar_name(PDF *p, int value);
const char *pdf_get_encoding_name(PDF *p, int enc, const pdf_font *font);
pdc_ushort pdf_unicode2gid(PDF *p, pdf_font *font, int u);

// ---- Type 1 fonts ---------------------------------------------------------------------------

// Flags of pdf_load_t1_font.
#define PDF_T1_PFM 1      // the metrics came from PFM: take the glyph names from the program
#define PDF_T1_FINAL 2    // the file was named by a resource: not found is an error
#define PDF_T1_TESTONLY 4 // only test whether the file is a Type 1 program

// Loaders of the font loader. Each returns 1 done, 0 failed (error recorded), -1 not found
// (nothing recorded that matters: the loader goes on).
// AFM metrics from `filename`; `final` makes a missing file an error. Raises 1000.
int pdf_get_metrics_afm(PDF *p, pdf_font *font, const char *fontname, int enc,
                        const char *filename, pdc_bool final);
// PFM metrics from `filename`; `required` makes a missing file an error. Raises 1000.
int pdf_get_metrics_pfm(PDF *p, pdf_font *font, const char *fontname, int enc,
                        const char *filename, pdc_bool required);
// Metrics named by a FontAFM or FontPFM resource of `name`, or those of a FontOutline
// resource that is a Type 1 program: beside the program or found by the client's font name
// `fontname`, else 2515 is recorded. Raises 1000.
int pdf_get_type1_resource_metrics(PDF *p, pdf_font *font, const char *fontname, const char *name,
                                   int enc);
// The AFM and PFM files of the file search, named after the client's font name. Raises 1000.
int pdf_search_type1_metrics(PDF *p, pdf_font *font, const char *fontname, const char *name,
                             int enc);
// Recognises and attaches a PFA or PFB program (flags PDF_T1_*); 0 with 2558 recorded for
// another kind of file. Raises 1000.
int pdf_load_t1_font(PDF *p, pdf_font *font, const char *filename, int flags);
// The outline decision of a loaded font: attaches the Type 1 program that embedding or PFM
// metrics need (a FontOutline resource, else the file search); 1 go on (embedding may have
// been switched off), 0 failed with 2517 or the reader's error recorded. Raises 3346 for an
// outline beside built-in metrics in PDF/A, PDF/X and PDF/UA documents, and 1000.
int pdf_attach_type1_outline(PDF *p, pdf_font *font, const char *fontname);
// Whether the font embeds a PFA or PFB program.
pdc_bool pdf_is_embedded_type1(const pdf_font *font);
// Sets `src` up to deliver the program in its embedded form; a font without a PFA or PFB
// program leaves it untouched. The context is temporary memory. Raises 1000.
void pdf_make_t1_src(PDF *p, pdf_font *font, pdf_data_source *src);
// Writes the three lengths the source delivered as objects id1..id3 and frees its context.
void pdf_put_t1_lengths(PDF *p, pdf_data_source *src, int id1, int id2, int id3);
// The FontFile stream `id` of an embedded Type 1 font with its lengths. Raises 2500 for a
// damaged program and what the output raises.
void pdf_put_type1_program(PDF *p, pdf_font *font, int id);

// ---- writing --------------------------------------------------------------------------------

// Writes the fonts used in the document; a loaded but unused font gives its number back.
void pdf_write_doc_fonts(PDF *p);
// Writes every object of one used font.
void pdf_put_font(PDF *p, pdf_font *font);
void pdf_put_encoding(PDF *p, pdf_font *font, int id);
void pdf_put_font_descriptor(PDF *p, pdf_font *font, int missingwidth, int id);
// The /Font entry of the current content state's resource dictionary.
void pdf_write_page_fonts(PDF *p);

// ---- queries --------------------------------------------------------------------------------

double pdf__info_font(PDF *p, int slot, const char *keyword, const char *optlist);
double pdf__get_kern_amount(PDF *p, int slot, int gidleft, int gidright);

#endif
