// The font-file record: what every font reader learns about a font file (names, type,
// descriptor values, per-glyph and per-code tables, Unicode lookups, kerning pairs, the
// Private Use Area allocator, the open file). The PDF font record begins with one.
#ifndef VELLOX_FNT_FONT_H
#define VELLOX_FNT_FONT_H

#include "core/pdc_core.h"
#include "options/pdc_file.h"
#include "core/pdc_keyword.h"

// Marks a metric value the font did not supply.
#define FNT_MISSING_WIDTH (-32767)

// Font type codes (names in fnt_fonttype_pdfkeylist).
enum fnt_fonttype
{
    fnt_Type0 = 0,
    fnt_Type1 = 1,
    fnt_MMType1 = 2,
    fnt_TrueType = 3,
    fnt_CIDFontType2 = 4,
    fnt_Type1C = 5,
    fnt_CIDFontType0 = 6,
    fnt_CIDFontType0C = 7,
    fnt_OpenType = 8,
    fnt_OpenTypeC = 9,
    fnt_Type3 = 10,
    fnt_unknownType = 11
};

// Font-descriptor flag bits as written to PDF.
#define FNT_FIXEDWIDTH 0x1
#define FNT_SERIF 0x2
#define FNT_SYMBOL 0x4
#define FNT_SCRIPT 0x8
#define FNT_ADOBESTANDARD 0x20
#define FNT_ITALIC 0x40
#define FNT_SMALLCAPS 0x20000
#define FNT_FORCEBOLD 0x40000

// Owned-array bits of fnt_font.flags.
#define FNT_GID2WIDTH 0x1
#define FNT_GID2UNICODE 0x2
#define FNT_GUNIS 0x4
#define FNT_UNICODE2GID 0x8
#define FNT_INTERVALS 0x10
#define FNT_GLYPHNAMES 0x20
#define FNT_GLYPHNAME_INDEX 0x40
#define FNT_GID2CODE 0x80
#define FNT_CODE2GID 0x100
#define FNT_CODE2UNICODE 0x200
#define FNT_CODE2GLYPHNAME 0x400
#define FNT_GID2CID 0x800
#define FNT_CID2GID 0x1000
#define FNT_CID2VALUE 0x2000
#define FNT_WIDTHLIST 0x4000
#define FNT_KERNPAIRS 0x8000
#define FNT_GLYPHNAMES_OWNED 0x10000
#define FNT_CODE2GLYPHNAME_OWNED 0x20000
#define FNT_FILE_OWNED 0x40000
#define FNT_GID2VMETRIC 0x80000
#define FNT_KERNHASH 0x100000

// Entries of the direct Unicode-to-GID table (U+0000..U+04FF).
#define FNT_NUM_DIRECT_UNICODES 1280
// Bytes of the PUA bit set (U+E000..U+F900).
#define FNT_PUAUSED_BYTES 801
#define FNT_PUA_START 0xE000

// Font-descriptor values; also the record type of the built-in metrics, whose name may be
// static text until fnt_set_fontnames copies it.
struct fnt_font_metric
{
    char *name;
    int flags;
    int type;
    int charcoll;
    double italicAngle;
    int isFixedPitch;
    double llx, lly, urx, ury;
    int underlinePosition;
    int underlineThickness;
    int capHeight;
    int xHeight;
    int ascender;
    int descender;
    int StdVW;
    int StdHW;
    int defWidth;
};

// Unicode values startunicode..endunicode show the glyphs from startgid on.
struct fnt_interval
{
    int startunicode;
    int endunicode;
    pdc_ushort startgid;
};

struct fnt_kernpair
{
    pdc_ushort left;
    pdc_ushort right;
    pdc_short value;
    pdc_short priority;
};

// A further Unicode value of a glyph; sorted by GID (same layout as pdc_code_map).
struct fnt_gunimap
{
    pdc_ushort gid;
    pdc_ushort uv;
};

// Vertical advance and vertical origin height of a glyph.
struct fnt_vmetric
{
    pdc_short advance;
    pdc_short height;
};

struct fnt_font
{
    pdc_core *pdc;
    char *name;
    char *fullname;
    char *filename;
    char *familyname;
    char *resname;
    fnt_font_metric m;
    int linegap;
    int weight;
    int isstdfont;
    int ishostfont;
    int issing;
    int issymbfont;
    int hasdescriptor;
    int vertical;
    const char *outlineformat;
    double matrix[6];
    double bbox[4];
    double scale;
    int enc;
    int outenc;
    int cmap;
    char *cmapname;
    pdc_ushort maingid;
    int flags;

    int numglyphs;
    pdc_ushort *gid2width;
    fnt_vmetric *gid2vmetric;
    int *gid2unicode;
    int numgunis;
    int capgunis;
    fnt_gunimap *gunis;
    int maxunicode;
    pdc_ushort *unicode2gid;
    int intervals_unsorted;
    int numcheckedintervals;
    int numintervals;
    int capintervals;
    fnt_interval *intervals;
    int numnonpuaunis;
    char **glyphnames;
    pdc_ushort *glyphname_index;
    pdc_byte *gid2code;
    pdc_ushort *code2gid;
    int *code2unicode;
    char **code2glyphname;
    pdc_ushort *gid2cid;
    int iscidfont;
    int numcids;
    pdc_ushort *cid2gid;
    int *cid2value;
    int numwidthlist;
    int capwidthlist;
    int *widthlist;
    int numkernpairs;
    int capkernpairs;
    fnt_kernpair *kernpairs;
    // an open-addressing table of the sorted pairs' positions plus one (0: empty), at most
    // half full, so a lookup costs a few probes whether the pair is there or not; 16-bit
    // entries while the positions fit. Valid while kernpairs and numkernpairs are those it
    // was made for (kernhashbits 0: no index).
    void *kernhash;
    int kernhashbits;
    const fnt_kernpair *kernindexed;
    int kernindexcount;
    // beside it, where they are small, the amounts in rows: kernrows[left] is 0 for a glyph
    // below kerncols that begins no pair, else its row + 1 of kerncols amounts (null: none);
    // in the index's block, valid with it
    const pdc_ushort *kernrows;
    const pdc_short *kernamounts;
    int kerncols;
    int nextpua;
    pdc_byte puaused[FNT_PUAUSED_BYTES];
    pdc_uint32 codepageranges[2];
    int embedded;
    pdc_file *fp;
    int filelen;
    pdc_byte *img;
};
static_assert(std::is_trivially_destructible_v<fnt_font>);
static_assert(std::is_trivially_destructible_v<fnt_font_metric>);

// ---- record -----------------------------------------------------------------------------

// Registers the font-file error table with the core (again: nothing). Raises 1000.
void fnt_register_errtab(pdc_core *pdc);

// Sets every metric value to its default. Does not raise.
void fnt_init_font_metric(fnt_font_metric *metric);
// Sets every field of the record to its default; allocates nothing; returns 0.
int fnt_init_font(pdc_core *pdc, fnt_font *font);
// Frees the metric's name. Does not raise.
void fnt_cleanup_font_metric(pdc_core *pdc, fnt_font_metric *metric);
// Frees everything the record owns; NULL is allowed. Does not raise.
void fnt_cleanup_font(fnt_font *font);
// Closes or frees the font file when the record owns it. Does not raise.
void fnt_cleanup_fontfile(fnt_font *font);
// Allocates the arrays of the mask zeroed and takes ownership; raises 1000.
void fnt_alloc_arrays(fnt_font *font, int mask);
// Resizes the growable lists of the mask to their capacities; raises 1000.
void fnt_realloc_arrays(fnt_font *font, int mask);
// Empties the tables of the mask, allocating the missing ones; raises 1000.
void fnt_clear_arrays(fnt_font *font, int mask);
// Gives the record owned copies of the shared tables of the mask (FNT_GID2WIDTH,
// FNT_GID2UNICODE, FNT_GID2CODE, FNT_KERNPAIRS), so that they can be changed; tables it owns
// already stay. Raises 1000.
void fnt_make_arrays_owned(fnt_font *font, int mask);

// ---- glyph, code and Unicode maps ---------------------------------------------------------

// 1 for a Private Use Area value (U+E000..U+F8FF, U+F0000 and above).
pdc_bool fnt_is_pua(int u);
void fnt_set_code_unicode(fnt_font *font, int index, int u);
// Records further Unicode values of a glyph once; raises 1000.
void fnt_add_glyph_unicodes(fnt_font *font, pdc_ushort gid, const pdc_ushort *values, int n);
// Further Unicode values of a glyph into buf (8 entries); their number.
int fnt_get_glyph_unicodes(fnt_font *font, pdc_ushort gid, pdc_ushort *buf);
void fnt_trim_glyph_unicodes(fnt_font *font);
// Registers u -> gid; GIDs outside the font and values beyond U+10FFFF are ignored.
void fnt_add_unicode_interval(fnt_font *font, int u, pdc_ushort gid, pdc_bool merge);
// Registers the group start..end -> startgid.. clipped to the font's glyphs and to
// U+10FFFF; returns 0 for end < start (nothing stored), else 1. Raises 1000.
int fnt_add_unicode_group(fnt_font *font, pdc_uint32 start, pdc_uint32 end, pdc_uint32 startgid);
// Sorts and repairs the interval table; raises 1000.
void fnt_check_unicode_intervals(fnt_font *font);
// GID of u, 0 when none or past the font's glyphs.
pdc_ushort fnt_unicode2gid(fnt_font *font, int u);
// GID of a glyph name or -1; a NULL name only builds the index. Raises 1000.
int fnt_glyphname2gid(fnt_font *font, const char *name);
int fnt_glyphname2unicode(fnt_font *font, const char *name);
// Fills code2gid/gid2code (or code2unicode/code2glyphname) from `enc`; codes entered.
int fnt_create_encoding(fnt_font *font);
void fnt_set__notdef(fnt_font *font);
void fnt_set_pua_used(fnt_font *font, int u);
// Next free Private Use Area value; skips values the font maps; -1 when exhausted.
int fnt_get_next_pua(fnt_font *font);

// ---- kerning, names, types, weights -------------------------------------------------------

extern const pdc_keyword_entry fnt_fonttype_pdfkeylist[];
extern const pdc_keyword_entry fnt_fonttype_descrkeylist[];
extern const pdc_keyword_entry fnt_fontweight_keylist[];

// Copies the metric name into owned name, metric name and family name; raises 1000.
void fnt_set_fontnames(pdc_core *pdc, fnt_font *font);
// The end of the FontnameAlias chain that starts at `name` (a borrowed resource value, or
// `name` itself); a cyclic chain sets *cyclic and gives `name`. Raises what reading the
// resource file raises.
const char *fnt_resolve_font_alias(pdc_core *pdc, const char *name, pdc_bool *cyclic);
void fnt_add_kernpair(fnt_font *font, pdc_ushort left, pdc_ushort right, int value, int priority);
// Sorts the pairs by left, then right glyph (a later pair of the same glyphs wins when it has
// priority) and indexes them. Raises 1000.
void fnt_sort_kernpairs(fnt_font *font);
// Indexes pairs already sorted (the built-in ones). Raises 1000.
void fnt_index_kernpairs(fnt_font *font);
// Frees the index; lookups then search the sorted pairs.
void fnt_drop_kernindex(fnt_font *font);
// The kerning amount of a glyph pair, 0 for none. Does not raise.
double fnt_get_kernvalue(fnt_font *font, pdc_ushort left, pdc_ushort right);
// The first slot of the pair `key` (left << 16 | right) in a kerning index of 2^bits slots.
inline pdc_uint32 fnt_kern_slot(pdc_uint32 key, int bits)
{
    return (key * 2654435769u) >> (32 - bits);
}
// The amount of the pair `key` in the index `tab` (T: 16- or 32-bit entries, pair number + 1,
// 0 for a free slot) of the pairs kp, 0 for none.
template <typename T>
inline double fnt_find_kernpair(const T *tab, int bits, const fnt_kernpair *kp, pdc_uint32 key)
{
    pdc_uint32 mask = (1u << bits) - 1;
    for (pdc_uint32 h = fnt_kern_slot(key, bits);; h = (h + 1) & mask)
    {
        T e = tab[h];
        if (e == 0)
            return 0.0;
        if ((((pdc_uint32)kp[e - 1].left << 16) | kp[e - 1].right) == key)
            return kp[e - 1].value;
    }
}
// The rows of kerning amounts of a font, for loops over many pairs.
struct fnt_kernrows
{
    const pdc_ushort *rows;
    const pdc_short *amounts;
    unsigned cols;
    // the amount of a pair of glyphs below cols
    int at(unsigned left, unsigned right) const
    {
        unsigned row = rows[left];
        return row == 0 ? 0 : amounts[(size_t)(row - 1) * cols + right];
    }
};
// The font's valid rows into *kr; false without them (fnt_kernvalue answers then).
inline bool fnt_get_kernrows(const fnt_font *font, fnt_kernrows *kr)
{
    if (font->kernrows == nullptr || font->kernpairs == nullptr ||
        font->kernindexed != font->kernpairs || font->kernindexcount != font->numkernpairs ||
        font->kernhashbits == 0)
        return false;
    *kr = {font->kernrows, font->kernamounts, (unsigned)font->kerncols};
    return true;
}
// fnt_get_kernvalue in line for the measuring and writing loops, where the font has the
// index of 16-bit entries of fewer than 65 535 pairs (by its rows where it has them).
inline double fnt_kernvalue(fnt_font *font, pdc_ushort left, pdc_ushort right)
{
    const fnt_kernpair *kp = font->kernpairs;
    int n = font->numkernpairs;
    if (kp == nullptr || font->kernhashbits == 0 || font->kernindexed != kp ||
        font->kernindexcount != n || n >= 0xFFFF)
        return fnt_get_kernvalue(font, left, right);
    const int cols = font->kerncols;
    if (font->kernrows != nullptr && left < cols && right < cols)
    {
        unsigned row = font->kernrows[left];
        return row == 0 ? 0.0 : font->kernamounts[(size_t)(row - 1) * (size_t)cols + right];
    }
    return fnt_find_kernpair(static_cast<const pdc_ushort *>(font->kernhash), font->kernhashbits,
                             kp, ((pdc_uint32)left << 16) | right);
}
int fnt_get_fonttype_code(const char *name);
const char *fnt_get_pdf_fonttype(int code);
const char *fnt_get_fonttype_descr(int code);
int fnt_check_weight(int weight);
int fnt_weightname2weight(const char *name);
const char *fnt_weight2weightname(int weight);
int fnt_macstyle2weight(int macstyle);
int fnt_weight2stemv(int weight);
int fnt_stemv2weight(int stemv);
void fnt_fill_font_metric(fnt_font *font, int *estimated);
void fnt_dump_font_mappings(fnt_font *font);
void fnt_dump_font(fnt_font *font);
int fnt_dump_unicode(fnt_font *font, int u);

// ---- Type 1 programs and their metrics files ------------------------------------------------

// Kinds of font files (the TrueType family uses 7 to 11).
#define FNT_KIND_PFA 5
#define FNT_KIND_PFB 6

// FNT_KIND_PFA, FNT_KIND_PFB or 0 for the first 8 (or more) bytes of a file. Does not raise.
int fnt_test_type1_file(pdc_core *pdc, const pdc_byte *header);
// The record takes the open file: its image becomes the whole contents (owned by the file,
// both released by fnt_cleanup_fontfile). Raises 1926 and 1000.
void fnt_attach_fontfile(fnt_font *font, int kind, pdc_file *fp);
// 1 when the program's clear text defines an Encoding array of its own (then code2glyphname
// holds owned copies of its names), else 0. Raises 1000.
int fnt_get_type1_glyphnames(fnt_font *font);
// Reads FontName, FamilyName, Weight and ItalicAngle from the clear text and makes the
// resource and full names. Returns 1. Raises 1000.
int fnt_get_type1_fontnames(fnt_font *font);

// A copy of a name read from a font file, owned by the caller. Names are bytes: one that
// happens to begin like a UTF-16 text is copied by its byte length, and the copy ends in
// enough zeros for either reading. Raises 1000.
char *fnt_strdup_name(pdc_core *pdc, const char *name);

// Gives glyph `gid` the value u (the next free Private Use value when u < 1): the glyph's
// value, the PUA mark and the Unicode lookup. Returns the value, -1 when the PUA is used up.
int fnt_add_glyph_unicode(fnt_font *font, int gid, int u);

// Registers every font file of the SearchPath directories (last added first) as FontOutline
// resources with their aliases, and the AFM and PFM files beside Type 1 programs. A file that
// is no font, too large or damaged is passed over (a damaged one with its error as a
// warning). Raises 1000 and what reading the resource file raises.
void fnt_enumerate_fonts(pdc_core *pdc);
// Reads the names of the TrueType-family font in the record's image (`path` names it in
// messages) and makes its resource name: 1, or 0 when its table directory is refused.
// Raises 7073/7071 and 1000.
int fnt_read_tt_fontnames(fnt_font *font, const char *path);

// Reads an AFM file into the record and closes it: 1, or 0 with 2551 or 1058 recorded (the
// record keeps what was read). Warns 2554 for unknown keys; raises 1000.
int fnt_parse_afm(fnt_font *font, pdc_file *fp, const char *filename, pdc_bool readkerning);
// Reads a PFM file into the record and closes it: 1 with its code range, or 0 with 2500
// recorded. Warns 2550 for an unknown character set; raises 1000.
int fnt_parse_pfm(fnt_font *font, pdc_file *fp, const char *filename, pdc_bool readkerning,
                  int *firstchar, int *lastchar);
// The encoding of a PFM character set and the glyph tables for the codes first..last
// (first <= last), from the attached program's own encoding when it has one. Returns 1;
// warns 2550, raises 1000.
int fnt_set_pfm_encoding(fnt_font *font, int charset, int first, int last);

#endif
