// The TrueType and OpenType reader: one reader record per reading pass over the memory image
// of a single sfnt font, its bounded primitives, the table records it parses, the opening of
// font files (plain, collection member, WOFF) and the reading of a font into the font-file
// record. This is the header the PDF-font layer includes.
#ifndef VELLOX_TT_TRUETYPE_H
#define VELLOX_TT_TRUETYPE_H

#include "core/pdc_core.h"
#include "core/pdc_keyword.h"

struct fnt_font;
struct pdc_file;

// Font file kinds, one number space with the loader's file categories.
#define FNT_KIND_TRUETYPE 7
#define FNT_KIND_OPENTYPE 8
#define FNT_KIND_TTC 9
#define FNT_KIND_WOFF 10
#define FNT_KIND_WOFF2 11

// Size of the file header buffer that fnt_check_tt_filetype fills (a whole WOFF header).
#define TT_HEADER_SIZE 44
// Largest table count of a usable font directory.
#define TT_MAX_TABLES 64
// Offset sums from this value upward are refused as corrupt.
#define TT_MAX_OFFSET 2000000000u
// Metric value that the font did not supply.
#define TT_UNSET -32767

struct tt_dirent
{
    char tag[5];
    pdc_uint32 checksum;
    pdc_uint32 offset;
    pdc_uint32 length;
};

struct tt_tab_head
{
    pdc_sint32 version;
    pdc_sint32 fontRevision;
    pdc_uint32 checkSumAdjustment;
    pdc_uint32 magicNumber;
    pdc_ushort flags;
    pdc_ushort unitsPerEm;
    pdc_uint32 created[2];  // low half first
    pdc_uint32 modified[2]; // low half first
    pdc_short xMin, yMin, xMax, yMax;
    pdc_ushort macStyle;
    pdc_ushort lowestRecPPEM;
    pdc_short fontDirectionHint;
    pdc_short indexToLocFormat;
    pdc_short glyphDataFormat;
};

// 'hhea' and 'vhea' share the layout; numberOfHMetrics is numOfLongVerMetrics for 'vhea'.
struct tt_tab_hhea
{
    pdc_sint32 version;
    pdc_short ascender, descender, lineGap, advanceWidthMax;
    pdc_short minLeftSideBearing, minRightSideBearing, xMaxExtent;
    pdc_short caretSlopeRise, caretSlopeRun, caretOffset;
    pdc_short res1, res2, res3, res4;
    pdc_short metricDataFormat;
    pdc_ushort numberOfHMetrics;
};
typedef tt_tab_hhea tt_tab_vhea;

struct tt_tab_maxp
{
    pdc_sint32 version;
    pdc_ushort numGlyphs;
    pdc_ushort maxPoints, maxContours, maxCompositePoints, maxCompositeContours;
    pdc_ushort maxZones, maxTwilightPoints, maxStorage, maxFunctionDefs;
    pdc_ushort maxInstructionDefs, maxStackElements, maxSizeOfInstructions;
    pdc_ushort maxComponentElements, maxComponentDepth;
};

struct tt_metric
{
    pdc_short advanceWidth;
    pdc_short lsb;
};

struct tt_tab_hmtx
{
    tt_metric *metrics; // numberOfHMetrics entries
    int n_metrics;
    pdc_short *lsbs; // the bearings behind the long metrics, null when there are none
    int n_lsbs;
};

struct tt_vmetric
{
    pdc_ushort advanceHeight;
    pdc_short vert; // topSideBearing, then the vertical origin y
};

struct tt_tab_vmtx
{
    tt_vmetric *metrics; // n_metrics entries, one per glyph
    int n_metrics;
};

struct tt_tab_VORG
{
    pdc_ushort majorVersion;
    pdc_ushort minorVersion;
    pdc_short defaultVertOriginY;
    pdc_ushort numVertOriginYMetrics;
};

struct tt_tab_loca
{
    pdc_uint32 *offsets; // n_offsets = glyph count + 1 absolute positions in the image
    int n_offsets;
};

// ---- 'cmap' ---------------------------------------------------------------------------------

struct tt_cmap0 // formats 0 and 6
{
    pdc_ushort firstCode;
    pdc_ushort entryCount;
    pdc_ushort *glyphIdArray; // indexed by the code itself
    int n_glyphIds;           // entries of glyphIdArray (at least 256)
};

struct tt_cmap2_subheader
{
    pdc_ushort firstCode;
    pdc_ushort entryCount;
    pdc_short idDelta;
    pdc_ushort idRangeOffset; // index of the subheader's first entry in glyphIdArray
};

struct tt_cmap2
{
    pdc_ushort subHeaderKeys[256]; // subheader indexes
    tt_cmap2_subheader *subHeaders;
    int n_subHeaders;
    pdc_uint32 numGlyphIds;
    pdc_ushort *glyphIdArray;
};

struct tt_cmap4
{
    pdc_ushort segCountX2, searchRange, entrySelector, rangeShift;
    int segCount;
    pdc_ushort *endCount;
    pdc_ushort *startCount;
    pdc_short *idDelta;
    pdc_ushort *idRangeOffs;
    pdc_sint32 numGlyphIds;
    pdc_ushort *glyphIdArray; // null when numGlyphIds is 0
};

struct tt_cmap12_group
{
    pdc_uint32 startCharCode;
    pdc_uint32 endCharCode;
    pdc_uint32 startGlyphID;
};

struct tt_cmap12
{
    pdc_uint32 nGroups;
    tt_cmap12_group *groups;
};

struct tt_uvs_range
{
    pdc_uint32 startUnicodeValue;
    pdc_byte additionalCount;
};

struct tt_uvs_mapping
{
    pdc_uint32 unicodeValue;
    pdc_ushort glyphID;
};

struct tt_cmap14
{
    pdc_uint32 varSelector;
    tt_uvs_range *defaultUVS;
    pdc_uint32 numUnicodeValueRanges;
    pdc_uint32 defmin, defmax;
    tt_uvs_mapping *nonDefaultUVS;
    pdc_uint32 numUVSMappings;
    pdc_uint32 nondefmin, nondefmax;
};

struct tt_tab_cmap
{
    pdc_uint32 offset;
    tt_cmap2 *cmap2;
    tt_cmap4 *cmap4;
    tt_cmap0 *cmap06;
    tt_cmap12 *cmap12;
    // the described entry: the picked one, or the one a subset font carries
    pdc_ushort platform;
    pdc_ushort encoding;
    pdc_ushort format;
    pdc_uint32 language;
    pdc_uint32 suboffset;
    pdc_uint32 length;
};

// ---- 'name', 'OS/2', 'post', 'SING' -----------------------------------------------------------

struct tt_name_record
{
    pdc_ushort platform, encoding, language, nameID, length, offset;
};

struct tt_tab_name
{
    pdc_ushort format;
    pdc_ushort count;
    pdc_ushort stringOffset;
    tt_name_record *records;
};

struct tt_tab_OS_2
{
    pdc_ushort version;
    pdc_short xAvgCharWidth;
    pdc_ushort usWeightClass, usWidthClass, fsType;
    pdc_short ySubscriptXSize, ySubscriptYSize, ySubscriptXOffset, ySubscriptYOffset;
    pdc_short ySuperscriptXSize, ySuperscriptYSize, ySuperscriptXOffset, ySuperscriptYOffset;
    pdc_short yStrikeoutSize, yStrikeoutPosition;
    pdc_ushort sFamilyClass;
    pdc_byte panose[10];
    pdc_uint32 ulUnicodeRange1, ulUnicodeRange2, ulUnicodeRange3, ulUnicodeRange4;
    char achVendID[4];
    pdc_ushort fsSelection, usFirstCharIndex, usLastCharIndex;
    pdc_short sTypoAscender, sTypoDescender, sTypoLineGap;
    pdc_ushort usWinAscent, usWinDescent;
    pdc_uint32 ulCodePageRange1, ulCodePageRange2;
    pdc_short sxHeight, sCapHeight;
    pdc_ushort usDefaultChar, usBreakChar, usMaxContext;
    int charcolls[4];
};

struct tt_tab_post
{
    pdc_uint32 format;
    double italicAngle;
    pdc_short underlinePosition;
    pdc_short underlineThickness;
    pdc_uint32 isFixedPitch;
    pdc_uint32 minMemType42, maxMemType42, minMemType1, maxMemType1;
    pdc_ushort numberOfGlyphs;
    char **glyphnames; // custom names not handed to the font-file record
    int n_glyphnames;
};

struct tt_tab_SING
{
    pdc_ushort tableVersionMajor, tableVersionMinor, glyphletVersion, permissions;
    pdc_ushort mainGID, unitsPerEm;
    pdc_short vertAdvance, vertOrigin;
    pdc_byte uniqueName[28];
    pdc_byte METAMD5[16];
    pdc_byte nameLength;
    char baseGlyphName[128];
};

// ---- 'CFF ' -------------------------------------------------------------------------------------

// Values of a CFF DICT; offsets relative to the table, SIDs as in the DICT.
struct tt_cff_dict
{
    pdc_uint32 charset, encoding, charstrings, private_offset, subrs, fdarray, fdselect;
    pdc_ushort private_size;
    pdc_ushort ros_registry, ros_ordering, ros_supplement;
    pdc_ushort fontname, fullname, familyname;
    pdc_ushort defaultwidthx, nominalwidthx;
    pdc_short fontbbox[4];
    double italicangle;
    pdc_ushort isfixedpitch;
    pdc_short underlineposition, underlinethickness;
};

// An INDEX whose offsets are checked once: they start at 1, never descend, and the data
// they delimit lies inside the table.
struct tt_cff_index
{
    pdc_uint32 count;
    int offsize;
    pdc_uint32 offsets; // position of the offset array
    pdc_uint32 base;    // position before the first data byte (offsets count from 1)
    pdc_uint32 end;     // position behind the INDEX
};

// One subroutine kept whole for the subsetter.
struct tt_cff_subr
{
    pdc_byte *data;
    size_t len;
};

// A global subroutine that returns with operands left on the stack.
struct tt_gsstack
{
    int number;
    int count;
    pdc_sint32 *values;
};

// A Font DICT of a CID-keyed font: FontName SID, Private DICT size and offset, and where
// the DICT itself lies (offsets from the start of the 'CFF ' table).
struct tt_cff_fdentry
{
    pdc_ushort fontname;
    pdc_ushort private_size;
    pdc_uint32 private_offset;
    pdc_uint32 dict_offset;
    pdc_uint32 dict_length;
};

// FDSelect in range form: a range starts at `first` and uses Font DICT `fd`.
struct tt_cff_fdrange
{
    pdc_ushort first;
    pdc_byte fd;
};

// What a rebuilt subset table copies or rewrites, collected in the one reading pass.
// Offsets are relative to the 'CFF ' table.
#define TT_CFF_DICTBUF 256
struct tt_cff_subset
{
    char *name;
    pdc_byte dict_a[TT_CFF_DICTBUF]; // entries kept as they are in a rebuilt Top DICT
    pdc_byte dict_a_len;
    pdc_byte dict_b[TT_CFF_DICTBUF]; // every entry but the offsets
    pdc_byte dict_b_len;
    pdc_bool dict_overflow; // an entry did not fit a buffer and was left out
    pdc_uint32 top_dict_offset; // the real start of the Top DICT data
    pdc_uint32 top_dict_length; // and its size
    pdc_ushort notice_sid;
    char *notice;
    pdc_ushort copyright_sid;
    char *copyright;
    pdc_ushort weight_sid;
    char *weight;
    pdc_uint32 strings_offset, strings_length;
    pdc_uint32 charstrings_offset, charstrings_length;
    pdc_uint32 fdarray_data_offset;
    pdc_uint32 private_offset, private_length;
    pdc_uint32 fd_count;
    tt_cff_fdentry *fds;
    pdc_uint32 fdselect_count;
    tt_cff_fdrange *fdselect; // fdselect_count ranges and the sentinel
    pdc_uint32 gsubrs_offset, gsubrs_length;
    pdc_uint32 lsubrs_length;
};

// The Expert and ExpertSubset charsets (SID per GID) and StandardEncoding (SID per code).
extern const pdc_ushort tt_expert_gid2sid[166];
extern const pdc_ushort tt_expertsubset_gid2sid[87];
extern const pdc_byte tt_stdenc_code2sid[256];

// The Local Subrs INDEX of one Font DICT's Private DICT and its bias (count 0 for none).
struct tt_cff_fdlocal
{
    tt_cff_index index;
    int bias;
};

struct tt_tab_CFF_
{
    pdc_uint32 offset;
    pdc_uint32 length;
    pdc_uint32 charstrings;
    int string_count;
    char **strings; // the String INDEX, SID 391 upward
    pdc_bool iscid;
    int sid2gid_count;
    pdc_ushort *sid2gid; // SID (CID of a CID-keyed font) to GID; none for a predefined charset
    pdc_ushort *code2gid; // 256 entries for an Encoding of the font's own, else null
    pdc_short fontbbox[4];
    double italicangle;
    pdc_ushort isfixedpitch;
    pdc_short underlineposition, underlinethickness;
    int local_subr_count, global_subr_count;
    int local_bias, global_bias;
    tt_cff_subr *local_subrs;  // kept only when subsetting
    tt_cff_subr *global_subrs; // kept only when subsetting
    tt_cff_subset *subset;     // only when subsetting
    tt_gsstack *gsstack;
    int gsstack_count, gsstack_cap;
    pdc_ushort defaultwidthx, nominalwidthx;
    int widths_count;
    pdc_short *widths; // advance widths per GID when the font has no 'hmtx'
    tt_cff_index global_index, local_index; // where a width is looked for inside subroutines
    size_t probe_budget; // subroutine bytes that search may still read
    // While the charstrings of a CID-keyed font are scanned: the Font DICT of each glyph
    // and the local subroutines of each Font DICT (temporary memory), else null.
    pdc_byte *glyph_fd;
    tt_cff_fdlocal *fd_locals;
};

// ---- OpenType layout ('GSUB', 'GPOS') ------------------------------------------------------------

struct tt_feature_record
{
    char tag[5];
    pdc_ushort offset; // of its Feature table from the FeatureList
};

struct tt_typo_header
{
    pdc_uint32 offset; // of the table in the image
    pdc_uint32 version;
    pdc_ushort scriptlist, featurelist, lookuplist; // from the table start
    pdc_ushort n_features;
    tt_feature_record *features;
};

// Glyphs in coverage-index order; the same shape holds a glyph sequence.
struct tt_coverage
{
    pdc_ushort *glyphs;
    int count;
};
typedef tt_coverage tt_glyph_sequence;

struct tt_gid_pair
{
    pdc_ushort glyph;
    pdc_ushort substitute;
};

struct tt_multi_subst
{
    pdc_ushort *glyphs; // covered glyphs
    int count;
    tt_glyph_sequence *sequences; // one per covered glyph
};

// A ligature of one component has no further components and replaces the first glyph.
struct tt_ligature
{
    pdc_ushort glyph;
    pdc_ushort *components; // after the first
    int count;
};

struct tt_ligature_set
{
    pdc_ushort first;
    tt_ligature *ligatures;
    int count;
};

struct tt_subst_lookup_record
{
    pdc_ushort sequence;
    pdc_ushort lookup;
};

struct tt_chain_context
{
    tt_coverage *backtrack;
    int n_backtrack;
    tt_coverage *input;
    int n_input;
    tt_coverage *lookahead;
    int n_lookahead;
    tt_subst_lookup_record *records;
    int n_records;
};

// Kinds of stored subtables.
enum
{
    TT_SUB_NONE = 0,
    TT_SUB_SINGLE = 1, // single and alternate: tt_gid_pair array
    TT_SUB_MULTIPLE = 2,
    TT_SUB_LIGATURE = 3,
    TT_SUB_CONTEXT = 4
};

struct tt_subtable
{
    int kind;
    int count;
    void *data;
};

struct tt_lookup
{
    tt_subtable *subtables;
    int n_subtables;
};

// ---- the reader record ----------------------------------------------------------------------------

// One reading pass over the memory image of a single sfnt font. Every read is bounded by
// the image: a read or seek past its end yields 0 and sets the sticky `damaged` mark, and
// tt_check raises the corrupt-font error once the mark is set.
struct tt_file
{
    pdc_core *pdc;
    fnt_font *font;
    const char *filename; // not owned
    const char *fontname; // not owned
    int errorpolicy;
    void *cmapstack; // CMap stack for format-2 subtables (the PDF-font layer)
    pdc_bool noglyphnames;
    pdc_bool namesonly;
    pdc_bool subsetting;
    pdc_bool kerning;
    pdc_bool vertical;
    pdc_bool readuvs;

    const pdc_byte *img; // the image, not owned
    size_t len;          // its length
    size_t pos;          // read position
    pdc_bool damaged;
    pdc_byte *woffimg; // WOFF: the sfnt image under construction, owned until handed over

    int n_tables;
    pdc_uint32 offset_tab; // position of the offset table (collection members)
    tt_dirent *dir;

    tt_tab_cmap *tab_cmap;
    tt_tab_head *tab_head;
    tt_tab_hhea *tab_hhea;
    tt_tab_hmtx *tab_hmtx;
    tt_tab_loca *tab_loca;
    tt_tab_maxp *tab_maxp;
    tt_tab_name *tab_name;
    tt_tab_post *tab_post;
    tt_tab_vhea *tab_vhea;
    tt_tab_vmtx *tab_vmtx;
    tt_tab_OS_2 *tab_OS_2;
    tt_tab_SING *tab_SING;
    tt_tab_VORG *tab_VORG;
    tt_tab_CFF_ *tab_CFF_;

    tt_cmap14 *uvs;
    int n_uvs;

    tt_typo_header *tab_GSUB;
    tt_typo_header *tab_GPOS;
    tt_lookup *lookups; // one per GSUB lookup
    int n_lookups;
    char *relevantlookups; // bit per lookup: a subtable of it was read with a result
    size_t gsub_budget;    // glyph units the GSUB lookups may still store

    pdc_ushort symbolbase;
    int numGlyphs;
    int enc;
    pdc_bool regisadobe;
    int charcoll;
    int supplement;
    pdc_bool issymbol;
    pdc_bool hascmap0;
    pdc_bool hascmap6;
    pdc_bool cmap_bytecodes;
    pdc_bool hasnonbmp;
    pdc_bool hasseac;
    pdc_ushort unitsPerEm;
    pdc_sint32 maxunicode;   // from a format-12 subtable
    pdc_uint32 numintervals; // groups of that subtable

    char *familyname;
    char *subfamilyname;
    char *fullname;
    char *psname;
    char *producer;
    pdc_byte *utf16name;
    int utf16namelen;
};
static_assert(std::is_trivially_destructible_v<tt_file>);

// ---- primitives (tt_reader.cpp) -------------------------------------------------------------
// Reads past the image yield 0 and set the damaged mark; none of them raises.

void tt_seek(tt_file *ttf, pdc_uint32 offset);
size_t tt_tell(tt_file *ttf);
// Bytes left behind the read position.
size_t tt_remaining(tt_file *ttf);
void tt_read(tt_file *ttf, void *buf, size_t n);
pdc_ushort tt_get_ushort(tt_file *ttf);
pdc_short tt_get_short(tt_file *ttf);
pdc_uint32 tt_get_ulong3(tt_file *ttf);
pdc_uint32 tt_get_ulong(tt_file *ttf);
pdc_sint32 tt_get_long(tt_file *ttf);
pdc_byte tt_get_byte(tt_file *ttf);
// An unsigned offset of 1 to 4 bytes; any other size yields 0 and reads nothing.
pdc_uint32 tt_get_offset(tt_file *ttf, int offsize);

// Raises 7073 (7071 without file name) when the damaged mark is set.
void tt_check(tt_file *ttf);
// Raises 7073/7071 unless `count` items of `size` bytes remain behind the read position; so a
// count read from the file is bounded by the file before anything is allocated for it.
void tt_need(tt_file *ttf, size_t count, size_t size);
// a + b, raising 7073/7071 when the exact sum reaches TT_MAX_OFFSET.
pdc_uint32 tt_add_offset(tt_file *ttf, pdc_uint32 a, pdc_uint32 b);
// Raises 7073 "Corrupt TrueType font file" (7071 without file name).
void tt_error_corrupt(tt_file *ttf);

void tt_read_dirent(tt_dirent *dirent, tt_file *ttf);
// Index of the first directory entry with this tag, -1 when none.
int tt_tag2idx(tt_file *ttf, const char *tag);
// Length of the table, 0 when absent.
pdc_uint32 tt_has_tab(tt_file *ttf, const char *tag);
// Positions the reader at the table and returns: for size 0 a pointer into the image, for
// size -1 an owned copy of the table (null for an empty table), for another size a zeroed
// record of that many bytes (owned by the caller). Null when the table is absent. Raises
// 7073/7071 for a table outside the image, 1000.
void *tt_get_tab(tt_file *ttf, const char *tag, int size, pdc_uint32 *offset);
void *tt_load_tab(tt_file *ttf, const char *tag, pdc_bool copy);

// A writer buffer that carries its capacity: every put checks the position first and raises
// 1926 (an internal fault: callers size and check the buffer) instead of writing past it.
struct tt_outbuf
{
    pdc_core *pdc;
    pdc_byte *data;
    size_t cap;
    size_t pos;
};
void tt_put_byte(tt_outbuf *out, unsigned int value);
void tt_put_ushort(tt_outbuf *out, unsigned int value);
void tt_put_ulong3(tt_outbuf *out, pdc_uint32 value);
void tt_put_ulong(tt_outbuf *out, pdc_uint32 value);
void tt_put_string(tt_outbuf *out, const char *text);
void tt_put_bytes(tt_outbuf *out, const pdc_byte *data, size_t len);

// Half away from zero.
int tt_round(double x);

// ---- tables (tt_cmap.cpp, tt_tables.cpp) --------------------------------------------------------
// Each reads its table when present and raises 7073/7071 for damaged data.

void tt_get_tab_cmap(tt_file *ttf);
int tt_cmap06_unicode2gid(tt_file *ttf, int uv, pdc_bool trace);
int tt_cmap4_unicode2gid(tt_file *ttf, int uv, pdc_bool trace);
// The glyph of a code point through whichever subtable was picked (12, 4, 0/6), 0 for none.
int tt_unicode2gid(tt_file *ttf, int uv);
void tt_cleanup_cmap(tt_file *ttf);

void tt_get_tab_head(tt_file *ttf);
void tt_get_tab_hhea(tt_file *ttf);
void tt_get_tab_vhea(tt_file *ttf);
void tt_get_tab_maxp(tt_file *ttf);
void tt_get_tab_hmtx(tt_file *ttf);
pdc_bool tt_get_tab_vmtx(tt_file *ttf);
void tt_get_tab_VORG(tt_file *ttf);
void tt_get_tab_loca(tt_file *ttf);
void tt_get_tab_SING(tt_file *ttf);
// Advance width in 1000 units; warning 7075 and unitsPerEm when there are no widths.
int tt_gid2width(tt_file *ttf, int gid);
// Vertical advance and origin y of a glyph in 1000 units. Raises 7073/7071 for a glyph
// outside the vertical metrics.
void tt_gid2vmetrics(tt_file *ttf, int gid, pdc_short *advance, pdc_short *origin);

// 0 without 'name' table; in search mode 1 for a matching record; else 1.
int tt_get_tab_name(tt_file *ttf);
void tt_get_tab_OS2(tt_file *ttf);
// Writes "cp%d " for each code page of the two code-page words into buf (at least 200 bytes).
int tt_cpflag2codepage(pdc_uint32 range1, pdc_uint32 range2, char *buf);
void tt_get_tab_post(tt_file *ttf);

// ---- opening (tt_open.cpp, fnt_woff.cpp, fnt_ttc.cpp) -----------------------------------------------

// The name of the font-file kind whose signature is the four bytes at `bytes` ("unknown" for
// none). Does not raise.
const char *tt_get_filetype_name(const pdc_byte *bytes);
// A reader over the font-file record's memory image (null record: no image).
tt_file *fnt_new_tt(pdc_core *pdc, fnt_font *font);
// A reader over a borrowed image of `len` bytes (a WOFF file, a collection) with no record.
tt_file *fnt_new_tt_image(pdc_core *pdc, const pdc_byte *data, size_t len, const char *filename);
// Frees the reader and everything parsed into it; with `namesonly` set the record itself and
// `utf16name` stay for the next collection member. Null does nothing.
void fnt_delete_tt(tt_file *ttf);

// The kind (7, 8, 9, 10), 0 refused with the message recorded, -1 for a file of another
// family (0 when quiet). `header` holds TT_HEADER_SIZE bytes, the first 12 filled; `file`
// completes a WOFF header. Does not raise.
int fnt_check_tt_filetype(pdc_core *pdc, pdc_file *file, pdc_byte *header, pdc_uint32 *nfonts,
                          pdc_bool quiet);
// 1 with the table directory read, 0 with 7060, 7061 or 7062 recorded. Raises 7073/7071.
int fnt_read_offset_tab(tt_file *ttf);
// 1 the font image is in the record; 0 refused (message recorded); -1 not found or not of
// this family (0 when quiet). Raises 7073/7071, 1000.
int fnt_read_tt_fontfile(pdc_core *pdc, const char *filename, const char *fontname,
                         fnt_font *font, pdc_bool quiet);
// Over a memory image instead of a file (fuzzing, virtual fonts): the same results.
int fnt_read_tt_image(pdc_core *pdc, const pdc_byte *data, size_t len, const char *filename,
                      const char *fontname, fnt_font *font);

// WOFF 1.0: replaces the WOFF image of the record by the sfnt image. 1, or 0 with 7094 or
// 7073 recorded. Raises 1000.
int fnt_uncompress_woff(pdc_core *pdc, const pdc_byte *woff, size_t len, const char *filename,
                        fnt_font *font);

// Collections: builds the member's image in the record. 1, or 0 with 7074 or the directory
// reader's message recorded. Raises 7073/7071, 1000.
int fnt_find_ttc_font(pdc_core *pdc, const pdc_byte *ttc, size_t len, const char *filename,
                      const char *fontname, fnt_font *font, pdc_uint32 nfonts);
int fnt_read_ttc_font(pdc_core *pdc, const pdc_byte *ttc, size_t len, const char *filename,
                      fnt_font *font, pdc_uint32 index);

// ---- CFF (tt_cff.cpp) ----------------------------------------------------------------------------

// Decodes a DICT into `dict` (the caller sets its defaults): 1, or 0 when operands are left
// without an operator. Does not raise.
int tt_parse_dict_data(tt_file *ttf, const pdc_byte *data, size_t len, tt_cff_dict *dict,
                       tt_cff_subset *subset);
// Appends the text of one real-number nibble; returns the new write position.
char *tt_nibble2text(char *pos, int nibble);
// Scans one charstring: the width operand into *width, the accent-composition flag, the
// operands a global subroutine returns (into gs). 1 for a final endchar with 4 or 5 operands.
int tt_parse_charstrings_data(tt_file *ttf, const pdc_byte *data, size_t len, pdc_short *width,
                              tt_gsstack *gs);
// Reads the 'CFF ' table of the reader's CFF record: names, glyph count (replacing that of
// 'maxp'), CID keying, charset, Top DICT metrics. 1, or 0 with 7081, 7082, 7083, 7085 or
// 7071 recorded. Raises 7073/7071 for damaged data (INDEX offsets that do not start at 1,
// descend or leave the table), 1000.
int tt_read_CFF_(tt_file *ttf);
void tt_cleanup_CFF_(tt_file *ttf);

// ---- kerning (tt_kern.cpp) -------------------------------------------------------------------------
// Add the horizontal pairs of 'kern' format 0 and of the "kern" feature of 'GPOS' to the
// record's kerning pairs. Raise 7073/7071 for damaged tables, 1000.

void tt_get_tab_kern(tt_file *ttf);
void tt_get_gpos_kerning(tt_file *ttf);

// ---- OpenType layout names (tt_otlnames.cpp) ---------------------------------------------------
// Codes of script, language and feature tags; PDC_KEY_NOTFOUND for a name not listed, 0 for a
// null or empty name. The names of codes: null when none. Do not raise.

extern const pdc_keyword_entry fnt_script_keylist[];
extern const pdc_keyword_entry fnt_language_keylist[];
extern const pdc_keyword_entry fnt_feature_keylist[];
extern const pdc_keyword_entry fnt_misnamed_language_keylist[];
#define FNT_MAX_FEATURE 82
#define FNT_FEATURE_BYTES 12
#define FNT_FEATURE_VERT 79
int fnt_get_script_code(const char *name);
int fnt_get_language_code(const char *name);
int fnt_get_feature_code(const char *name);
const char *fnt_get_script_name(int code);
const char *fnt_get_language_name(int code);
const char *fnt_get_feature_name(int code);

// ---- OpenType layout tables (tt_otl.cpp) ----------------------------------------------------------
// Reads past the table raise 7073/7071; allocations raise 1000.

#define TT_TMPMEM 32
// Releases a temporary block; lists of no entries are null.
inline void tt_free_tmp(pdc_core *pdc, void *mem)
{
    if (mem != NULL)
        pdc_free_tmp(pdc, mem);
}
// n big-endian 16-bit values from the read position; null for n 0. Temporary with TT_TMPMEM.
pdc_ushort *tt_read_offsetlist(tt_file *ttf, int n, int flags);
// The header of 'GSUB' or 'GPOS' (owned by the caller, freed by tt_free_typo_header), null
// without the table.
tt_typo_header *tt_get_tab_typo_header(tt_file *ttf, const char *tag);
void tt_free_typo_header(pdc_core *pdc, tt_typo_header *header);
// Lookup count of the first feature with the tag (0 none); *offsets receives a temporary
// array with the offset of each of its lookups from the LookupList (0 for an index that names
// no lookup), or null.
int tt_get_feature_lookup_offsets(tt_file *ttf, const tt_typo_header *h, const char *tag,
                                  pdc_ushort **offsets);
// The same for feature record f of the header.
int tt_get_feature_record_lookups(tt_file *ttf, const tt_typo_header *h, int f,
                                  pdc_ushort **offsets);
// Glyphs of the Coverage table at base + offset in coverage order, clipped to the glyphs of
// the font; their number. Temporary with TT_TMPMEM, else owned. Warning 7084 for an unknown
// format (no glyphs).
int tt_get_coverage(tt_file *ttf, pdc_uint32 base, pdc_uint32 offset, pdc_ushort **glyphs,
                    int flags);
// Coverage index of the glyph in an ascending array, -1 when absent. Does not raise.
int fnt_bsearch_ushort(const pdc_ushort *glyphs, int count, pdc_ushort glyph);
// Feature selection over tab_GSUB; bit sets as pdc_bitarr.
int tt_get_relevant_features(tt_file *ttf, char *features);
int tt_get_langsys_features(tt_file *ttf, pdc_uint32 pos, const char *tag, char *features);
int tt_select_feature_indices(tt_file *ttf, pdc_uint32 script, int language, char *features,
                              pdc_bool strict);
// The highest lookup index marked in `lookups` for the requested features, -1 for none.
int tt_select_lookups_GSUB(tt_file *ttf, const char *requested, int script, int language,
                           char *lookups, pdc_bool strict);

// ---- GSUB lookups (tt_gsub.cpp) -----------------------------------------------------------------

// A reader over a 'GSUB' table held in memory (borrowed; it must outlive the reader), with
// tab_GSUB read. Raises 7071/7073 for a damaged header, 1000.
tt_file *fnt_new_ttf_for_GSUB(pdc_core *pdc, fnt_font *font, const pdc_byte *data, size_t len);
// Reads the lookups of tab_GSUB into `lookups`; the number of subtables read with a result.
// Warnings 7088 and 7084; raises 7071/7073 (with the font name before the message), 1000.
int tt_get_lookups_GSUB(tt_file *ttf);
// Subtable readers, called behind SubstFormat with q the subtable start: 1 with data stored.
int tt_get_single_subst_format1(tt_file *ttf, pdc_uint32 q, tt_subtable *sub);
int tt_get_single_subst_format2(tt_file *ttf, pdc_uint32 q, tt_subtable *sub);
int tt_get_multi_subst_format1(tt_file *ttf, pdc_uint32 q, tt_subtable *sub);
int tt_get_alter_subst_format1(tt_file *ttf, pdc_uint32 q, tt_subtable *sub);
int tt_get_ligat_subst_format1(tt_file *ttf, pdc_uint32 q, tt_subtable *sub);
int tt_get_cont_subst_format3(tt_file *ttf, pdc_uint32 q, tt_subtable *sub);
int tt_get_chain_subst_format3(tt_file *ttf, pdc_uint32 q, tt_subtable *sub);
tt_chain_context *tt_init_chain_cont_struct(pdc_core *pdc);
// Frees the layout records of the reader. Does not raise.
void tt_cleanup_otl(tt_file *ttf);
void fnt_free_ushort_arrays(pdc_core *pdc, tt_coverage *arrays, int n);
void fnt_free_multi_subst(pdc_core *pdc, tt_multi_subst *record);
void fnt_free_ligature_sets(pdc_core *pdc, tt_ligature_set *sets, int count);
void tt_free_chain_cont_struct(pdc_core *pdc, tt_chain_context *record);

// ---- glyph substitution (tt_gsubapply.cpp) ------------------------------------------------------
// A glyph list: units below the font's glyph count are glyphs; a unit at or above it starts a
// two-unit item (a marker and its value) that substitution copies unchanged.

// Nesting depth of the lookups that contexts apply.
#define FNT_GSUB_MAX_NESTING 8

struct fnt_glyphlist
{
    pdc_ushort *units;
    pdc_byte *marks; // 1 where an item starts
    size_t len, cap;
};

// The substitution state of a font: a reader over its kept 'GSUB' table, the relevant
// features, and the last selection.
struct fnt_gidsubst
{
    pdc_core *pdc;
    fnt_font *font; // borrowed
    tt_file *ttf;
    int usable; // the font has features and lookups that can be used
    char features[FNT_FEATURE_BYTES];
    char selfeatures[FNT_FEATURE_BYTES];
    char *sellookups; // bit per lookup
    int maxlookup;
    int selected; // sellookups and maxlookup hold the selection of the last text
    fnt_glyphlist out, in;
    size_t maxunits; // cap of the list being built
    size_t work;     // steps left for this list
    int depth;
};

// The state over `data` (borrowed, kept as long as the state), null without data. Raises
// 7071/7073 for a damaged table, 1000.
fnt_gidsubst *fnt_create_gidsubst(pdc_core *pdc, fnt_font *font, const pdc_byte *data, size_t len);
// Null does nothing. Does not raise.
void fnt_delete_gidsubst(fnt_gidsubst *gs);
// `requested` is a feature bit set whose bit 0 marks a changed request (cleared here); the
// vertical feature follows the font's writing mode. The highest lookup to apply, -1 none.
int fnt_select_gsub_features(fnt_gidsubst *gs, char *requested, int script, int language);
// Applies the selected lookups 0..maxlookup to the list; the result is borrowed from the state
// until its next use. *substituted is 1 when a lookup substituted something. Raises 1000.
const pdc_ushort *fnt_apply_gsub(fnt_gidsubst *gs, const pdc_ushort *glyphs, int len,
                                 int maxlookup, int *outlen, int *substituted);
// One lookup over a list, written behind the state's output list: 1 when it substituted.
int fnt_apply_gsub_lookup(fnt_gidsubst *gs, const pdc_ushort *glyphs, int len, int lookup);
// One subtable at pos: the units consumed, 0 when it does not apply.
int fnt_apply_gsub_subtable(fnt_gidsubst *gs, const pdc_ushort *glyphs, int len, int pos,
                            const tt_subtable *sub);
// The UTF-16 text of a glyph into buf (8 units); their number.
int fnt_get_glyph_utf16(fnt_font *font, pdc_ushort gid, pdc_ushort *buf);
// "name " for each relevant feature, cut after the last whole name that fits `size` bytes;
// the number written.
int fnt_get_font_featurelist(fnt_gidsubst *gs, char *text, size_t size);
// 1 when the font has lookups for the feature in the script and language (strict), 0 when
// not or for an unknown name (warning 1414), -1 without a state.
int fnt_check_font_feature(pdc_core *pdc, fnt_gidsubst *gs, const char *feature,
                           const char *script, const char *language);

// ---- variation sequences (fnt_vselect.cpp) ----------------------------------------------------------

extern const pdc_keyword_entry pdc_selector_keylist[];
// 1 for U+FE00..U+FE0F and U+E0100..U+E01EF.
pdc_bool fnt_is_variation_selector(int vs);
// Frees the lists of n records and the array; null does nothing.
void fnt_free_vselectors(pdc_core *pdc, tt_cmap14 *records, int n);
// The glyph of the sequence uv + vs (0 none); *uvout the Unicode value it stands for, *kindout
// -1 invalid, 0 default, 1 non-default (both may be null). A glyph in the Private Use Area
// gets the sequence as its text. Raises 1000.
int fnt_get_ivs_glyph(fnt_font *font, const tt_cmap14 *records, int n, int uv, int vs,
                      int *uvout, int *kindout);
// "%05X " per selector, cut after the last whole entry that fits `size` bytes; the number of
// records. Does not raise.
int fnt_get_font_selectorlist(const tt_cmap14 *records, int n, char *text, size_t size);
// Smallest and largest base character of selector vs (-1: all selectors); -1 for none.
void fnt_get_selector_range(const tt_cmap14 *records, int n, int vs, int *minout, int *maxout);

// ---- reading a font (tt_font.cpp) -------------------------------------------------------------------

// Reads every table the library needs and builds the glyph maps: 1, or 0 with the message
// recorded (also for a corrupt font, which is caught here). Raises nothing but what it
// rethrows: out of memory.
int fnt_read_tt_tables(tt_file *ttf);
void fnt_set_tt_fontvalues(tt_file *ttf);
// 1, or 0 when the font has no usable name at all (the caller reports 7078).
int fnt_set_tt_fontnames(tt_file *ttf);
int fnt_create_tt_glyphmaps(tt_file *ttf);
// The resource name "family[,weight][,style]" (a no-weight word such as "Regular" counts as
// none) and, for a FontName ending in a cut "Italic" or "Oblique", the full name. Raise 1000.
void fnt_create_fontnames(fnt_font *font, const char *weight, const char *style);
// 1 when the FontName ends in a truncation (two characters or more) of the style word and
// the full name was set to the FontName completed by it; else 0. Raises 1000.
int fnt_create_font_fullname(fnt_font *font, const char *style);
int fnt_create_tt_encoding(tt_file *ttf);
int tt_get_tab_CFF_(tt_file *ttf);

#endif
