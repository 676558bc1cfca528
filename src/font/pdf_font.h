// PDF fonts of a library object: the font record of one font handle, the load options, the
// font vector, the loader and its cache, the standard fonts from built-in metrics.
#ifndef VELLOX_PDF_FONT_H
#define VELLOX_PDF_FONT_H

#include <cstring>
#include <strings.h>

#include "api/pdf_lib.h"
#include "document/pdf_document.h"
#include "fontfile/fnt_font.h"
#include "options/pdc_optlist.h"

struct pdc_vtr;
struct tt_cmap14;
struct fnt_gidsubst;
struct fnt_cmapstack;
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
#define PDF_SKIP_FSTYPE 4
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
    char *metadata; // the metadata option list, or null
};
static_assert(std::is_trivially_destructible_v<pdf_font_options>);

// property bit: a glyph of the font (a Type 3 glyph) draws with transparency
#define PDF_PROP_TRANSPARENCY 0x400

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
#define PDF_OWN_T3FONT 0x001 // a Type 3 parent: owns its definition; copies share it
#define PDF_OWN_CHARCLASSES 0x002
#define PDF_OWN_FALLBACKFONTS 0x004
#define PDF_OWN_FORCECHARS 0x008
#define PDF_OWN_CODEMAP 0x020
#define PDF_OWN_USEDGLYPHS 0x010
#define PDF_OWN_OUTCODE2GID 0x040
#define PDF_OWN_ICUFONT 0x080
#define PDF_OWN_GSUB 0x200
#define PDF_OWN_METADATA 0x100
#define PDF_OWN_GIDSUBST 0x400
#define PDF_OWN_UVS 0x800
#define PDF_OWN_CHECKEDGLYPHS 0x1000
#define PDF_OWN_LEANKERN 0x2000
#define PDF_OWN_LEANGLYPHS 0x4000

// flags of a fallback font: size and rise relative to the size of the text
#define PDF_FB_RELFONTSIZE 0x8
#define PDF_FB_RELTEXTRISE 0x400000

// One font that supplies glyphs a font lacks; the text output reads the list through
// pdf_get_fallback_fonts.
struct pdf_fallbackfont
{
    int font; // slot of the fallback font
    double fontsize;
    double textrise;
    pdc_uint32 flags; // PDF_FB_*
};

// A character that is always taken from a fallback font.
struct pdf_forcechar
{
    int fallback; // index of the fallback entry
    int unicode;
    pdc_uint32 gid;        // glyph in the fallback font
    const char *glyphname; // borrowed from the fallback font, or null
};

// What the text output needs of one byte of plain 8-bit text.
// Added to a byte's width in pdf_font.leanplain: sums of up to 256 widths stay below it.
#define PDF_LEAN_SLOW 0x1000000u

struct pdf_lean_byte
{
    pdc_ushort glyph;
    pdc_ushort width;
    char lit[2];     // the bytes that write its code in a string literal
    pdc_byte litlen; // 1, or 2 with a backslash
    pdc_byte marked; // its glyph is in the font's used-glyph set already
};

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
    pdc_uint32 propflags; // 0x100 italic and 0x200 bold are simulated; PDF_PROP_TRANSPARENCY
    struct pdf_t3font *t3font; // Type 3 definition; owned by the parent (PDF_OWN_T3FONT)
    // font program of an OpenType/CFF font: where the 'CFF ' table lies in the image
    pdc_uint32 cff_offset;
    pdc_uint32 cff_length;
    int cff2cid; // a name-keyed CFF program is written as a CID-keyed one
    // CID fonts from font files
    char *outcmapname; // the CMap written as /Encoding (owned)
    int identitycmap;  // the CMap's collection is Identity
    int unicodecmap;   // the CMap name begins with "Uni"
    int maxcid;
    int subsettagged; // the font file is a subset already (six-letter tag and "+")
    int wholefont;    // the font allows embedding but no subsetting (fsType 0x0100)
    // data for OpenType substitution and variation sequences
    const pdc_byte *gsub; // the 'GSUB' table: inside the image, or an owned copy
    pdc_uint32 gsublength;
    tt_cmap14 *uvs; // variation-sequence records of the 'cmap' table
    int nuvs;
    // substitution state over `gsub`, made on first use; the master font owns it
    // (PDF_OWN_GIDSUBST), its subsequent fonts share it
    fnt_gidsubst *gidsubst;
    // layout tables for shaping (PDF_OWN_ICUFONT); copies share their master's
    struct pdf_icufont *icufont;
    int t1metrics; // metrics of a Type 1 font: 1 AFM, 2 PFM, 0 built in or none
    // fallback fonts and forced characters; copies use their master's lists
    pdf_fallbackfont *fallbackfonts;
    int nfallbackfonts;
    pdf_forcechar *forcechars; // sorted by Unicode value
    int nforcechars;
    struct pdc_xmp *metadata; // XMP of the font program (PDF_OWN_METADATA), or null
    // 8-bit text: for every byte whose character maps straight to a coded glyph of its own
    // its glyph, width and literal code (glyph 0 where the full mapping decides). Made by
    // the text conversion on first use, dropped (leanready 0) whenever the glyph tables or
    // the output encoding change.
    int leanready;
    pdf_lean_byte leanbyte[256];
    // the same bytes for the loop of unkerned text: the width, plus PDF_LEAN_SLOW for a byte
    // that the loop cannot copy as it stands (no glyph, not yet marked, escaped, or written
    // with another code)
    pdc_uint32 leanplain[256];
    // kerning of those bytes' pairs for the lean show (PDF_OWN_LEANKERN); made with the
    // byte table, so a new byte table drops it (leankernready 0)
    struct pdf_lean_kern *leankern;
    int leankernready;
    // glyph strings of the text output: per glyph the code written for it once it is known to
    // need nothing else (PDF_OWN_LEANGLYPHS). Kept by the font whose used-glyph set it
    // follows, dropped (leanglyphsready 0) with the byte table.
    struct pdf_lean_glyphs *leanglyphs;
    int leanglyphsready;
    // characters of the font's own (a substitute in the Private Use Area) with the character
    // whose line-break class they take, sorted (PDF_OWN_CHARCLASSES)
    struct pdf_font_charclass *charclasses;
    int ncharclasses, charclasscap;
};
static_assert(std::is_trivially_destructible_v<pdf_font>);

// The glyph tables, the output encoding or the used-glyph set of the font have changed: the
// lean tables of the text output that follow them are made again on first use.
inline void pdf_drop_lean_tables(pdf_font *font)
{
    font->leanready = 0;
    font->leanglyphsready = 0;
}

struct pdf_font_charclass
{
    pdc_ushort u;   // the font's own character
    pdc_ushort ref; // the character it stands for
};

// ---- record and vector ----------------------------------------------------------------------

// The font part's state in the library object (font/pdf_font_priv.h): made by its row, once
// however often the row registers (raises 1000); freed by the row's last cleanup, after
// every other (does not raise).
void pdf_create_font_state(PDF *p);
void pdf_delete_font_state(PDF *p);

pdf_font *pdf_get_font(PDF *p, int slot);
int pdf_get_free_font_slot(PDF *p);
int pdf_new_font_slot(PDF *p);
void pdf_init_font(PDF *p, pdf_font *font, const pdf_font_options *fo);
int pdf_insert_font(PDF *p, const pdf_font *tmpfont);
// Frees what the record owns; the slot becomes free. Does not raise.
void pdf_cleanup_font(PDF *p, pdf_font *font);
void pdf_reset_kept_font(PDF *p, pdf_font *font);
void pdf_cleanup_document_fonts(PDF *p);
void pdf_delete_fonts(PDF *p);
// The library object's CMap stack, created on first use; raises 1000.
fnt_cmapstack *pdf_get_cmapstack(PDF *p);
// The CMap stack, or null while no CMap was needed. Does not raise.
fnt_cmapstack *pdf_font_cmapstack(PDF *p);
// Parses the CMap's file now, so that a damaged one fails the font's load, not its first
// text: 1 parsed or no file of that name (read when text needs it), 0 with the error recorded.
// Raises the parser's errors (7102-7108) and 1000.
int pdf_check_cmap_file(PDF *p, const char *cmapname);
pdc_bool pdf_font_is_valid(PDF *p, int slot);
// Keeps the font's written name when it is printable ASCII without delimiters and at most
// 63 bytes; otherwise replaces it by the bytes of it (or of `apiname`) that may
// stand, or "Font". Raises 1000.
void pdf_check_font_name(PDF *p, pdf_font *font, const char *apiname);
pdc_bool pdf_font_is_used(PDF *p, const pdf_font *font);
void pdf__close_font(PDF *p, int slot);
// Marks a font used in the current document (the text output calls this when it shows text).
void pdf_mark_font_used(PDF *p, int slot);

// ---- options --------------------------------------------------------------------------------

extern const pdc_option_def pdf_load_font_options[];
constexpr pdc_keyword_entry pdf_skipembed_keylist[] = {
    {"latincore", PDF_SKIP_LATINCORE}, {"standardcjk", PDF_SKIP_STANDARDCJK},
    {"fstype", PDF_SKIP_FSTYPE},       {"metricsonly", PDF_SKIP_METRICSONLY},
    {"hostfont", PDF_SKIP_HOSTFONT},   {nullptr, 0}};
constexpr pdc_keyword_entry pdf_replacement_keylist[] = {
    {"auto", -1}, {"drop", -2}, {"error", -3}, {nullptr, 0}};

// The font-loading rows of every option list that can load a font (load_font, text lines and
// their leaders), in table order; needs pdf_errpol_keylist in scope.
#define PDF_FO_BOOL(name) {name, pdc_booleanlist, 0, 1, 1, 0.0, 0.0, nullptr, 0}
#define PDF_FO_METRIC(name) {name, pdc_integerlist, 0, 1, 1, -2048.0, 2048.0, nullptr, 0}
#define PDF_FONT_LOAD_OPTION_ROWS                                                                  \
    {"encoding", pdc_stringlist, 0, 1, 1, 0.0, 127.0, nullptr, 0},                                 \
        {"fontname", pdc_stringlist, PDC_OPTF_NAME, 1, 1, 1.0, 128.0, nullptr, 0},                 \
        {"autocidfont", pdc_booleanlist, PDC_OPTF_DEPRECATED9, 1, 1, 0.0, 0.0, nullptr, 0},        \
        PDF_FO_BOOL("autosubsetting"), PDF_FO_BOOL("keepfont"), PDF_FO_BOOL("embedding"),          \
        {"skipembedding", pdc_keywordlist, PDC_OPTF_BITMASK, 0, 6, 0.0, 0.0,                       \
         pdf_skipembed_keylist, 0},                                                                \
        PDF_FO_BOOL("fieldfont"), PDF_FO_BOOL("forcecache"),                                       \
        {"fontstyle", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_fontstyle_pdfkeylist, 0},            \
        {"fontwarning", pdc_booleanlist, PDC_OPTF_DEPRECATED7, 1, 1, 0.0, 0.0, nullptr, 0},        \
        {"monospace", pdc_integerlist, PDC_OPTF_DEPRECATED9, 1, 1, 1.0, 2048.0, nullptr, 0},       \
        PDF_FO_METRIC("ascender"), PDF_FO_METRIC("descender"), PDF_FO_METRIC("capheight"),         \
        PDF_FO_METRIC("xheight"), PDF_FO_METRIC("linegap"),                                        \
        {"subsetlimit", pdc_doublelist, PDC_OPTF_PERCENT, 1, 1, 0.0, 100.0, nullptr, 0},           \
        {"subsetminsize", pdc_doublelist, 0, 1, 1, 0.0, 1e18, nullptr, 0},                         \
        PDF_FO_BOOL("subsetting"), PDF_FO_BOOL("unicodemap"), PDF_FO_BOOL("preservepua"),          \
        {"embedopentype", pdc_booleanlist, PDC_OPTF_PDF16, 1, 1, 0.0, 0.0, nullptr, 0},            \
        PDF_FO_BOOL("optimizeinvisible"), PDF_FO_BOOL("skipposttable"),                            \
        PDF_FO_BOOL("keepnative"), PDF_FO_BOOL("simplefont"), PDF_FO_BOOL("dropcorewidths"),       \
        PDF_FO_BOOL("vertical"),                                                                   \
        {"replacementchar", pdc_unicharlist, 0, 1, 1, 0.0, 1114111.0, pdf_replacement_keylist,     \
         0},                                                                                       \
        {"initialsubset", pdc_stringlist, 0, 1, 65535, 0.0, 2147483647.0, nullptr, 0},             \
        {"metadata", pdc_stringlist, PDC_OPTF_PDF14, 1, 1, 0.0, 2147483647.0, nullptr, 0},         \
        PDF_FO_BOOL("readselectors"), PDF_FO_BOOL("readkerning"), PDF_FO_BOOL("readfeatures"),     \
        PDF_FO_BOOL("readshaping"), PDF_FO_BOOL("readverticalmetrics"),                            \
        {"fallbackfonts", pdc_stringlist, 0, 0, 256, 0.0, 2147483647.0, nullptr, 0},               \
        {"errorpolicy", pdc_keywordlist, 0, 1, 1, 0.0, 0.0, pdf_errpol_keylist, 0}
// The deprecated kerning row of load_font and leaders (text lines read kerning as a text
// option).
#define PDF_FONT_KERNING_OPTION_ROW                                                                \
    {"kerning", pdc_booleanlist, PDC_OPTF_DEPRECATED8, 1, 1, 0.0, 0.0, nullptr, 0}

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
// Loads Helvetica with `encoding` for text that names no font; every such request shares the
// first one's slot. Returns the slot, or -1 as the loader does (recorded or raised by the
// error policy `errorpolicy`). Raises the loader's errors.
int pdf_load_default_font(PDF *p, const char *encoding, int errorpolicy);
int pdf_handle_cjkfont(PDF *p, pdf_font *font, const char *name, const char *cmapname);
// The slot answering the request `font` (encoding `enc`): a loaded font, a new style copy of
// an embedded one or a Type 3 copy; the font count when there is none; -1 after a conflict
// recorded with pdc_set_errmsg (2569). Warns 2569; raises 1000.
int pdf_find_cached_font(PDF *p, pdf_font *font, int enc);
// Makes room in the cache's index for the names of `font`; raises 1000. The font's slot is
// taken only after this, so that entering its names cannot fail.
void pdf_reserve_font_names(PDF *p, const pdf_font *font);
// Enters the names of the font in `slot` in the cache's index; a closed font's entries stay
// behind and are skipped by the lookup.
void pdf_index_font_names(PDF *p, int slot);
// The PDFDocEncoding variant of the simple font in `slot`: the font itself when it has that
// encoding, a font loaded or copied that way before, else a new copy without subsetting.
// Raises 1000 and the error of a failed copy.
int pdf_get_pdfdoc_variant(PDF *p, int slot);
// A loaded font's fallback list changed: the cache's index is rebuilt before its next use.
void pdf_fontnames_changed(PDF *p);
// The option check of a request against the loaded font `cached` in `slot`: returns `slot`,
// or -1 with 2569 recorded; the loaded font takes over a requested keepfont. Warns 2569.
int pdf_compare_font_options(PDF *p, pdf_font *font, pdf_font *cached, int slot);
// A style copy of the embedded font in `slot`, sharing everything of it; returns its new
// slot. Raises 1000.
int pdf_create_zombie_font(PDF *p, int fontstyle, int slot);

// Step of the loader: the XMP of the font's metadata option. 1 done (or no option), 0
// failed with the error recorded (2522 without embedding, the file and XMP errors); the
// option errors are raised.
int pdf_load_font_metadata(PDF *p, pdf_font *font, const pdf_font_options *fo);
// Whether a loaded font `cached` carries the metadata a request asks for. Does not raise.
bool pdf_same_font_metadata(const pdf_font *request, const pdf_font *cached);
// Writes the metadata stream of a font program; its object number, or -1 without one.
// Raises the output's errors.
int pdf_write_font_metadata(PDF *p, pdf_font *font);
const char *pdf_get_core_fontname_by_style(PDF *p, pdf_font *font, const char *name,
                                           pdc_bool allowtimes);
int pdf_get_metrics_core(PDF *p, pdf_font *font, const char *name, const char *filename, int enc,
                         pdc_bool allowtimes);
int pdf_finish_core_font(PDF *p, pdf_font *font);
void pdf_optimize_output_encoding(PDF *p, pdf_font *font);
void pdf_finish_font_setup(PDF *p, pdf_font *font);
int pdf_set_font_properties(PDF *p, pdf_font *font);
// PDF/A, PDF/X and PDF/UA rules; slot -1 for the font being loaded (the error is recorded),
// else the error is raised. 1 passes. The default font of a textflow is held to them too.
int pdf_check_textfont_options(PDF *p, int slot, pdf_font *font);
// Whether the document's standards want every font embedded, which the default font is not.
// Does not raise.
bool pdf_fonts_need_embedding(PDF *p);
const char *pdf_get_replchar_name(PDF *p, int value);
const char *pdf_get_encoding_name(PDF *p, int enc, const pdf_font *font);
// Flags of pdf_unicode2gid: the glyph must have a code in the output encoding; record an
// error (2590, 2591) when there is no glyph.
#define PDF_U2G_NEEDCODE 1
#define PDF_U2G_SETERR 2
// The glyph of a Unicode value, 0 when none. Raises only 1000 (the error message).
pdc_ushort pdf_unicode2gid(PDF *p, pdf_font *font, int u, int flags = 0);
// The Unicode value of a code (a glyph id in fonts whose codes are glyph ids); 0 when the
// font has no value. Does not raise.
int pdf_code2unicode(PDF *p, pdf_font *font, int code);
// The conversion record of the font in `slot` (a valid slot): its glyph-name, code and
// glyph-id callbacks over that font. In temporary memory, valid for the current call.
// Raises 1000.
pdc_convert_record *pdf_get_font_convert_record(PDF *p, int slot);
// The CMap-stack slot of a predefined CMap of a character collection, loaded for use as a
// hypertext encoding; -1 for other names and for a CMap that cannot be loaded (its error
// recorded, and raised when `verbose` is set).
int pdf_get_hypertext_cmap(PDF *p, const char *cmapname, pdc_bool verbose);

// ---- fallback fonts and forced characters -------------------------------------------------

extern const pdc_option_def *const pdf_load_fbfont_options;
// Builds the fallback list of a font being loaded from its fallbackfonts option lists:
// 1, or 0 with the error recorded. Raises the option-list errors, 1428 and 1000.
int pdf_process_fallbackfonts(PDF *p, pdf_font *font);
// Adds the fonts (handles) as fallback fonts of the font in `slot` (its master), skipping
// the font itself, repeated handles and fonts already in the list; `optlist` (or null)
// applies to each new entry. Raises the errors of the option lists and 1000.
void pdf_add_fallbackfonts(PDF *p, int slot, int *fonts, int nfonts, const char *optlist,
                           double fontsize, double xheightratio);
// The fallback index of a forced character of a master font (pdf_get_masterfont) and its
// glyph (gidout may be null); -1 when the character is not forced. Does not raise.
int pdf_find_glyph_interval(const pdf_font *font, int uv, pdc_ushort *gidout);
// The index of the first fallback font of the master font that has a glyph for uv (with
// the variation selector vs, 0 for none), the glyph in *gidout; -1 when none. Does not raise
// but for 1000.
int pdf_find_fallback_glyph(PDF *p, pdf_font *font, int uv, int vs, pdc_ushort *gidout);
// Writes each variation selector of the font as "%05X " into text (room for 6 * nuvs + 1
// bytes); returns their number. Does not raise.
int pdf_get_font_selectorlist(PDF *p, pdf_font *font, char *text);
// The smallest and largest base character of the sequences of selector vs (-1: of all);
// -1 in both when there are none. Does not raise.
void pdf_get_selector_range(PDF *p, pdf_font *font, int vs, int *minout, int *maxout);
// A font about to be released stops being a fallback font: its entries get slot -1 and
// the forced characters lose its glyph names. Does not raise.
void pdf_forget_fallback_font(PDF *p, int slot);
// After many fonts went at once: every fallback entry whose font is no longer loaded is
// forgotten, in one pass. Does not raise.
void pdf_forget_closed_fallback_fonts(PDF *p);
// The fallback list of the font's master font (borrowed) and its length.
int pdf_get_fallback_fonts(PDF *p, const pdf_font *font, const pdf_fallbackfont **entries);

// ---- TrueType and OpenType fonts ------------------------------------------------------------

// 0 for a name that would leave the search path as a file name (absolute, "/", "\\", "..").
pdc_bool pdf_is_safe_font_filename(const char *name);
// Reads the metrics of the font file already in the record: 1, 0 (error recorded) or -1 (the
// file is no usable font of this family, go on searching). Raises 7071/7073 for damaged
// tables, 1000.
int pdf_get_metrics_tt(PDF *p, pdf_font *font, const char *fontname, int enc, const char *filename);
// The font file of a FontOutline resource (also for "name:index"): 1, 0 (recorded), -1 none.
int pdf_get_outline_resource(PDF *p, pdf_font *font, const char *name, int enc);
// The file search over the TrueType suffixes: 1, 0 (recorded), -1 not found.
int pdf_search_font_file(PDF *p, pdf_font *font, const char *fontname, const char *name, int enc);
// The file name searched for the font name (without a collection index, PDC_FILENAMELEN
// bytes at `base`): false when the name is too long or not one to search. Does not raise.
pdc_bool pdf_font_file_base(PDF *p, const char *fontname, char *base);
// Codes the font with glyph ids (Identity-H or Identity-V) unless keepnative was given.
void pdf_switch_to_identity_cmap(PDF *p, pdf_font *font);
// A font file with a CMap as encoding: 1 set up (the font is coded through Identity-H/V),
// 0 failed (recorded: 2104), -1 not a predefined CMap.
int pdf_handle_cidfont(PDF *p, pdf_font *font, const char *cmapname);
// 1, or 0 with 2104 recorded for a CMap newer than the document's PDF version.
int pdf_check_cmap_version(PDF *p, const struct fnt_cmap_info *info);

// ---- used glyphs and codes on demand ------------------------------------------------------------

// Creates the used-glyph set with glyph 0 and applies the initialsubset option: 1, or 0
// when an entry was refused (issued as a warning). Raises 1000.
int pdf_set_initial_subset(PDF *p, pdf_font *font);
// A Unicode range "first-last" or one character: 1 with the values (an empty range warns
// 2537), 0 with 2575 or the character's error recorded. Raises 1000.
int pdf_parse_unicode_range(PDF *p, pdf_font *font, const char *text, int *first, int *last);
// Put the glyph of a Unicode value, or a glyph id, into the used-glyph set once. Do not raise.
void pdf_add_subset_unicode(PDF *p, pdf_font *font, int uv, pdc_bool log);
void pdf_add_subset_glyph(PDF *p, pdf_font *font, int gid);
// Marks the glyph of a Unicode value used (text output calls this).
void pdf_set_unicode_glyph_used(PDF *p, pdf_font *font, int uv, pdc_bool log);
// 0 when uv became the glyph's Unicode value now, nonzero when it cannot. Raises 1000.
int pdf_check_glyph_bitarray(PDF *p, pdf_font *font, int gid, int uv);
// Makes glyph `gid`, produced by shaping, stand for the n UTF-16 units `units` in the font's
// ToUnicode map: one character becomes its Unicode value, several its recorded text. 1 when the
// glyph stands for exactly that text now; 0 when it cannot (shown or given another text before,
// or no room for several characters). Raises 1000.
int pdf_set_shaped_glyph_text(PDF *p, pdf_font *font, int gid, const pdc_ushort *units, int n);
// The master font of a copy (borrowed), else the font itself. Does not raise.
pdf_font *pdf_get_masterfont(PDF *p, pdf_font *font);
// Adds usage bits to the font and its master. Does not raise.
void pdf_set_font_flags(PDF *p, pdf_font *font, pdc_uint32 flags);
// A copy of a simple font in a new slot, or -1 with the error recorded; `from` (a font being
// loaded, or null) hands its options and names to the copy. Raises 1000.
int pdf_copy_simple_font(PDF *p, pdf_font *from, pdf_font *master, int enc);
// The slot (the font or a subsequent font) in which the glyph has a code, assigning one;
// -1 when no subsequent font could be made (error recorded).
int pdf_get_code_for_gid(PDF *p, int slot, int gid);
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
// The Unicode sequence of a glyph in UTF-16 units (at most 8); U+FFFD when it has none.
int pdf_get_gid_unicode_sequence(PDF *p, pdf_font *font, pdc_ushort gid, pdc_ushort *buf);
// A ToUnicode CMap stream up to its code space range, and its end.
void pdf_begin_tounicode(PDF *p, int id, const char *codespace);
void pdf_end_tounicode(PDF *p);
// PDF/A and PDF/UA levels whose fonts must carry a ToUnicode CMap.
bool pdf_tounicode_required(PDF *p);
// Writes every object of one used font.
void pdf_put_font(PDF *p, pdf_font *font);
// Without a font, or for a PDFDocEncoding font, writes the document's shared dictionary.
void pdf_put_encoding(PDF *p, pdf_font *font, int id);
// The shared PDFDocEncoding dictionary when a number was taken for it but nothing wrote it.
void pdf_write_pending_encoding(PDF *p);
// fontfile and cidset are object numbers of the font program and the CIDSet, -1 for none;
// `charset` says that the program is a Type 1 subset made for this document (its glyph
// names are listed where PDF/A-1 asks for them). Raises 1000 and the output's errors.
void pdf_put_font_descriptor(PDF *p, pdf_font *font, int missingwidth, int id, int cidset = -1,
                             int fontfile = -1, int charset = 0);
// The Type0 dictionary's entries, the descendant CIDFont and everything behind it of a CID
// font from a font file; the font dictionary is open.
void pdf_put_cidfont(PDF *p, pdf_font *font, int subset);
void pdf_put_cidfont_widths(PDF *p, pdf_font *font);
void pdf_put_cidfont_vmetrics(PDF *p, pdf_font *font);
// The embedded font program of a TrueType or CFF font (its number reserved).
void pdf_put_fontfile(PDF *p, pdf_font *font, int id);
// The /Font entry of the current content state's resource dictionary.
void pdf_write_page_fonts(PDF *p);

// ---- Type 3 fonts ---------------------------------------------------------------------------

// One glyph of a Type 3 definition; its index is the glyph id.
struct pdf_t3glyph
{
    char *name;        // owned
    char *unicode;     // owned UTF-8 text, "" when none
    int code;          // 0..255, -1 none
    int charproc_id;   // glyph procedure stream, -1 until written
    double width;      // glyph space
    double llx, lly, urx, ury; // normalised box, glyph space
    double textwidth;  // thousandths of text space
    int pass;          // the font's pass when the glyph was last begun
};
static_assert(std::is_trivially_destructible_v<pdf_t3glyph>);

// A ligature glyph: its Unicode sequence as UTF-16 units, high byte first.
struct pdf_ligat
{
    pdc_byte *utf16; // owned
    int len;         // bytes
    int gid;
};
static_assert(std::is_trivially_destructible_v<pdf_ligat>);

#define PDF_T3_MAXCOPIES 32

struct pdf_t3font
{
    int svghandle;            // SVG source the definition was made from, -1 none
    pdc_uint32 svggeneration; // generation of that source: a reused handle is not a match
    int svgmissing;           // glyph 0 is the SVG font's missing-glyph, drawn for characters
                              // the font has no glyph for
    pdf_t3glyph *glyphs;
    int capacity;
    int numglyphs;
    int curglyph;    // glyph being defined, -1 none or skipped
    int charprocs_id; // -1 until written
    int res_id;       // -1 until written
    int colorized;
    int pass;         // 0 ordinary, 1 metrics only, 2 outlines of a metrics definition
    const char *stretch; // static keyword text
    int weight;
    int copies[PDF_T3_MAXCOPIES];
    int numcopies;
    pdc_vtr *ligatures; // of pdf_ligat; null until the first
    int suspended;      // the page content was closed for the definition
    struct pdf_t3index *index; // glyphs by code, name and Unicode text; null until used
};
static_assert(std::is_trivially_destructible_v<pdf_t3font>);

// The glyph index: the ascending ids of the glyphs whose code, name or Unicode text equals
// the given one (-1, null or "" match nothing) into `out`; their number, which is more than
// `room` when they do not fit (ask again with more room). Builds the index when needed.
// Raises 1000.
int pdf_t3font_candidates(PDF *p, pdf_t3font *t3, int code, const char *name,
                          const char *unicode, int *out, int room);
// The same into temporary memory when `buf` (16 ids) is too small; *ids receives the array.
int pdf_t3font_candidates_tmp(PDF *p, pdf_t3font *t3, int code, const char *name,
                              const char *unicode, int *buf, int **ids);
// Adds the glyph just appended; pdf_t3font_index_stale after records changed. Raise 1000.
void pdf_t3font_index_add(PDF *p, pdf_t3font *t3, int gid);
void pdf_t3font_index_stale(pdf_t3font *t3);
// Adds a name given to glyph `gid`, which had none. Raises 1000.
void pdf_t3font_index_named(PDF *p, pdf_t3font *t3, int gid);
// Frees the index. Does not raise.
void pdf_delete_t3font_index(PDF *p, pdf_t3font *t3);

// Entries of the definition: begin and end a font and its glyphs. Raise the numbered errors
// of the definition (prefixed "Type3 font '...': ").
void pdf__begin_font(PDF *p, const char *fontname, double a, double b, double c, double d,
                     double e, double f, const char *optlist);
void pdf__end_font(PDF *p);
void pdf__begin_glyph_ext(PDF *p, int uv, const char *optlist);
void pdf__begin_glyph(PDF *p, const char *glyphname, double wx, double llx, double lly,
                      double urx, double ury);
// 1 when the glyph was begun, 0 when it was skipped (only without `raise`: the error is then
// issued as a warning). glyphname and unicode (UTF-8) may be null, code -1 is none.
int pdf_begin_glyph_internal(PDF *p, const char *glyphname, const char *unicode, int code,
                             double width, double llx, double lly, double urx, double ury,
                             pdc_bool raise);
void pdf__end_glyph(PDF *p);
// Frees what the definition owns, not the record. Does not raise.
void pdf_cleanup_t3font(PDF *p, pdf_t3font *t3font);
// Records the slot of a copy in its parent's definition. Does not raise.
void pdf_register_t3font_copy(pdf_font *font, int slot);
// Marks the Type 3 font of `slot` and the copies that share its definition as using
// transparency. Does not raise.
void pdf_mark_t3font_transparency(PDF *p, int slot);
// For a load by the name of a Type 3 parent: the slot of the copy with that encoding (made
// on first use), -1 when the request may not use the font (error recorded, not raised), or
// fonts_number when no Type 3 font has the name. Raises 1000.
int pdf_find_cached_t3font(PDF *p, pdf_font *font, int enc);
// The slot of the loaded Type 3 parent named `name`, -1 when there is none. Does not raise.
int pdf_find_t3_parent(PDF *p, const char *name);
// Enters the Type 3 parent of `slot` into the index by name. Raises 1000.
void pdf_index_t3_parent(PDF *p, int slot);
// The slot of a new copy of `parent` for the request `font`, or -1 (error recorded).
int pdf_find_t3font(PDF *p, pdf_font *font, pdf_font *parent, int enc);
// The colorized flag of the font whose glyph is being defined. Raises 1926 outside one.
pdc_bool pdf_get_t3font_colorized(PDF *p);
// The glyph id of the longest ligature at `text` (UTF-16, high byte first, `remaining`
// bytes) and its length in *matchlen; 0 and 0 when none matches. Raises 1000.
int pdf_add_t3font_ligature(PDF *p, pdf_font *font, const pdc_byte *text, int remaining,
                            int *matchlen);

// Font sources the font part does not read itself, which the top floor hands to the font
// part's record when the library object is created. Without them an SVG file is no font
// source.
struct pdf_font_sources
{
    // The Type 3 font made from the SVG font in `filename` for the request `font` with
    // encoding `enc`: 1 with its slot in *slot, 0 failed (error recorded), -1 when there is
    // no such file or it holds no SVG font.
    int (*svg_font)(PDF *p, const char *filename, pdf_font *font, int enc, int *slot);
};
// Sets them, after the font part's row has made its record (else 1926).
void pdf_set_font_sources(PDF *p, const pdf_font_sources *sources);
// The font sources that are set, else ones that find nothing. Does not raise.
const pdf_font_sources *pdf_get_font_sources(PDF *p);

// ---- OpenType substitution and variation sequences ----------------------------------------------
// They work on the master font (pdf_get_masterfont), whose state its subsequent fonts share.

// The substitution state of the font, made on first use; null for a font without a kept
// 'GSUB' table. Raises 7071/7073 for a damaged table, 1000.
fnt_gidsubst *pdf_create_gidsubst(PDF *p, pdf_font *font);
// Frees a state (the reader, the lookups, the record); null does nothing. Does not raise.
void pdf_cleanup_gsub(PDF *p, fnt_gidsubst *gs);
// `features` is a feature bit set (FNT_FEATURE_BYTES, bit n in byte n / 8) whose bit 0 marks
// a changed request; the marker is cleared and "vert" follows the font's writing mode; bits
// above the feature codes are ignored. Returns the highest
// lookup to apply, -1 for none; warning 2588 for a font that cannot substitute. Raises what
// pdf_create_gidsubst raises.
int pdf_select_gsub_features(PDF *p, pdf_font *font, char *features, int script, int language);
// Applies the selected lookups 0..maxlookup to `glyphs`; *out receives the list (borrowed from
// the state until its next use, or `glyphs` itself when nothing was applied) and *outlen its
// length. Returns 1 when a lookup substituted something, else 0. Raises 1000.
int pdf_apply_gsub(PDF *p, pdf_font *font, int maxlookup, const pdc_ushort *glyphs, int len,
                   const pdc_ushort **out, int *outlen);
// The components of a Unicode ligature character (U+FB03: f, f, i) into units
// (PDC_GLYPH_SEQ_LIMIT); their number, 0 for another value. Does not raise.
int pdf_get_ligature_components(PDF *p, int u, pdc_ushort *units);
// The UTF-16 text of a glyph (a recorded text for a glyph in the Private Use Area) into buf
// (8 units); the number of units. Does not raise.
int pdf_get_glyph_utf16(PDF *p, pdf_font *font, pdc_ushort gid, pdc_ushort *buf);
// Gives the font's own character `u` the line-break class of character `ref` for text set
// in the font (kept in the master font); a character registered already keeps its class.
// Raises 1000.
void pdf_register_font_charclass(PDF *p, pdf_font *font, pdc_ushort ref, pdc_ushort u);
// The character whose line-break class `u` takes in the font: the registered one, else u.
// Does not raise.
int pdf_get_font_classchar(PDF *p, pdf_font *font, int u);
// "name " for each feature the font can use into text (size bytes); their number.
int pdf_get_font_featurelist(PDF *p, pdf_font *font, char *text, size_t size);
// 1 when the font has lookups for the feature in the script and language, 0 when not or
// for an unknown name (warning 1414), -1 for a font without a 'GSUB' table.
int pdf_check_font_feature(PDF *p, pdf_font *font, const char *feature, const char *script,
                           const char *language);
// The glyph of the variation sequence uv + vs, 0 for none. *uvout gets the Unicode value the
// glyph stands for (uv for a default sequence without a glyph, 0 for an unknown sequence),
// *kindout the kind: -1 unknown, 0 default (the base character's glyph), 1 a glyph of its
// own; both may be null. A default sequence without a glyph records (does not raise) 2590,
// or 2591 when the base character's glyph has no code in a font with fixed codes. Raises
// only 1000.
int pdf_get_ivs_glyph(PDF *p, pdf_font *font, int uv, int vs, int *uvout, int *kindout);

// ---- queries --------------------------------------------------------------------------------

double pdf__info_font(PDF *p, int slot, const char *keyword, const char *optlist);
double pdf__get_kern_amount(PDF *p, int slot, int gidleft, int gidright);

#endif
