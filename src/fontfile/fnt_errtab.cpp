// The font-file error table. The numbers and texts are part of the library's interface.
#include "fontfile/fnt_errtab.h"

#include "core/pdc_errcheck.h"
#include "fontfile/fnt_font.h"

// One row a line, so that a message is found by its text; keep the numbers ascending.
// clang-format off
constexpr pdc_error_info fnt_errors[] = {
    {1, 7000, "Illegal fontstyle '$1' in font name", nullptr},
    {1, 7001, "Font '$1': ", nullptr},
    {0, 7002, "Host font not found", nullptr},
    {0, 7003, "Host font not found (maybe unsupported QuickDraw font name specified)", nullptr},
    {1, 7004, "Font format '$1' not supported", nullptr},
    {2, 7006, "Couldn't load $1 host font (system error code $2)", nullptr},
    {1, 7007, "Font name too long (max. $1 characters)", nullptr},
    {0, 7060, "TrueType bitmap font not supported", nullptr},
    {0, 7061, "TrueType bitmap font not supported (contains 'sbix' table)", nullptr},
    {1, 7062, "Font file '$1' is not a TrueType or OpenType font", nullptr},
    {1, 7063, "Bad number of tables: $1", nullptr},
    {0, 7064, "Font contains only unsupported encodings (cmaps)", nullptr},
    {0, 7066, "Symbol font does not contain OS/2 table", nullptr},
    {0, 7068, "Font cannot be embedded due to licensing restrictions in the font file", nullptr},
    {0, 7070, "TrueType parser error", nullptr},
    {0, 7071, "Corrupt TrueType font", nullptr},
    {1, 7072, "TrueType parser error in font file '$1'", nullptr},
    {1, 7073, "Corrupt TrueType font file '$1'", nullptr},
    {1, 7074, "Font not found in TrueType Collection file '$1'", nullptr},
    {0, 7075, "Glyph widths are missing", nullptr},
    {0, 7076, "TrueType font does not contain any character outlines", nullptr},
    {1, 7077, "Couldn't find glyph id for Unicode value U+$1", nullptr},
    {0, 7078, "TrueType font contains only unsupported records in 'name' table", nullptr},
    {1, 7079, "TrueType 'post' table has unknown reserved character index $1", nullptr},
    {1, 7080, "OpenType font with predefined charset '$1' in CFF table not supported", nullptr},
    {0, 7081, "OpenType font with multiple font entries not supported", nullptr},
    {0, 7082, "OpenType font has no CharStrings data in CFF table", nullptr},
    {0, 7083, "OpenType CID font has no Top DICT INDEX in CFF table", nullptr},
    {2, 7084, "Member $1 has invalid value $2", nullptr},
    {0, 7085, "OpenType CID font has no ordering string in CFF table", nullptr},
    {1, 7086, "OpenType CID font has unknown character collection '$1'", nullptr},
    {2, 7088, "LookupType $1, SubstFormat $2 for OpenType features not supported (the font loads; text whose features use these subtables keeps the glyphs they would substitute)", nullptr},
    {0, 7090, "Type1 font has illegal PostScript syntax", nullptr},
    {1, 7091, "Type1 font has unknown encoding entry '$1'", nullptr},
    {0, 7092, "Type1 font has unsupported encoding syntax", nullptr},
    {2, 7094, "Couldn't uncompress TrueType table '$1' (error code $2)", nullptr},
    {0, 7095, "WOFF2 font not supported (must be converted to TrueType)", nullptr},
    {3, 7102, "CMap '$1' at offset $2: Operator '$3' not expected", nullptr},
    {3, 7103, "CMap '$1' at offset $2: Operator '$3' not found", nullptr},
    {2, 7104, "CMap '$1' at offset $2: Illegal syntax", nullptr},
    {3, 7105, "Illegal code sequence '$1' at text position $2 for CMap '$3'", nullptr},
    {1, 7106, "Predefined CMap '$1' unknown", nullptr},
    {2, 7107, "ToUnicode CMap '$1': Illegal Unicode sequence (> $2 Unicodes)", nullptr},
    {3, 7108, "ToUnicode CMap '$1': Illegal CIDs ($2 > $3)", nullptr},
    {0, 7201, "Couldn't read embedded font data", nullptr},
    {0, 7203, "Glyph widths array not found", nullptr},
    {0, 7204, "Vertical glyph metrics found, not supported", nullptr},
    {1, 7207, "Encoding entry '$1' unknown", nullptr},
};
// clang-format on
constexpr int fnt_errors_count = static_cast<int>(sizeof fnt_errors / sizeof fnt_errors[0]);

// Both bounds belong to the range, and gaps are allowed: 7004 is followed by 7006, and 7007 by
// 7060. A new row has to go where its number falls, so a 7005 placed after 7006 would stop the
// build.
constexpr pdc_errcheck::range font_range[] = {{7000, 7999}};
// The check runs while compiling, and a negative result means that no row was found at fault. An
// unsorted table therefore can't get as far as the registration below.
static_assert(pdc_errcheck::first_bad_number(fnt_errors, font_range) < 0,
              "numbers ascend within 7000 to 7999");
static_assert(pdc_errcheck::first_bad_template(fnt_errors) < 0, "one template a row");
// The first field of a row is the number of parameters its text takes. Row 7006 has 2 because its
// text uses $1 and $2, and row 7105 has 3. Adding a placeholder to a text without raising that
// field breaks the build here, not at the moment the message is raised.
static_assert(pdc_errcheck::first_bad_count(fnt_errors) < 0,
              "parameter counts match the placeholders");

// Hands the table to the core and then asks the core whether the table is there, since the
// registration call gives no result that is used here. Callers have no return value to test: a
// failure arrives as a raised error.
void fnt_register_errtab(pdc_core *pdc)
{
    // The array and its count have static storage, so they stay valid for as long as any core
    // refers to them. The count is computed from the array, so a new row needs no change here.
    pdc_register_errtab(pdc, PDC_ERRTAB_FONT, fnt_errors, fnt_errors_count);
    // Error 1000 lies outside the 7000 to 7999 range of this table, so reporting the failure
    // doesn't depend on the table that couldn't be registered. The size of one pdc_errblock is
    // passed as the amount of memory in the message.
    if (!pdc_errtab_registered(pdc, PDC_ERRTAB_FONT))
        pdc_error(pdc, 1000, "fnt_register_errtab",
                  pdc_errprintf(pdc, "%zu", sizeof(pdc_errblock)), nullptr, nullptr);
}
