// Font dictionaries of source documents into font-file records.
#include <math.h>
#include <string.h>
#include <unistd.h>

#include "fontfile/fnt_corefont.h"
#include "fontfile/srcfont_test_util.h"
#include "options/pdc_glyphname.h"
#include "core/pdc_keyword.h"
#include "support/fault_sweep.h"
#include "options/pdc_optlist.h"

namespace
{

using namespace vtest;

// Works because fnt_corefont_metrics has the order of fnt_base14_names. The key code is used
// directly as the index, so the name must be one from that list.
const fnt_font_metric *CoreMetric(const char *name)
{
    return fnt_corefont_metrics[pdc_get_keycode(name, fnt_base14_names)];
}

// Returns null for a name that is not in the table, which the caller has to check before it reads
// the metrics.
const fnt_font_metric *CidMetric(const char *name)
{
    for (const fnt_font_metric &m : fnt_cid_metrics)
        if (strcmp(m.name, name) == 0)
            return &m;
    return nullptr;
}

// Widths, encodings and ToUnicode streams are not the reader's business: they ride along in
// the dictionaries below to show that they do not disturb it.
Obj WidthsAndDifferences()
{
    // Object 99 is defined by none of the tests, so a reader that followed /ToUnicode would run
    // into a missing object.
    return Dict({{"Type", Name("Font")},
                 {"Subtype", Name("Type1")},
                 {"BaseFont", Name("Times-Roman")},
                 {"FirstChar", Num(32)},
                 {"LastChar", Num(34)},
                 {"Widths", NumArr({250, 333, 408})},
                 {"Encoding", Dict({{"Type", Name("Encoding")},
                                    {"Differences", Arr({Num(32), Name("space"), Name("exclam")})}})},
                 {"ToUnicode", Ref(99)}});
}

// The entries in more are appended to the usual ones. Without them the font has no descriptor and
// so counts as not embedded. In the /W array, 1 [500 600] sets CID 1 to 500 and CID 2 to 600, and
// 10 20 1000 sets CIDs 10 to 20 to 1000.
Obj CidFont(const char *subtype, const char *basefont, std::vector<std::pair<std::string, Obj>> more = {})
{
    std::vector<std::pair<std::string, Obj>> e = {
        {"Type", Name("Font")},
        {"Subtype", Name(subtype)},
        {"BaseFont", Name(basefont)},
        {"CIDSystemInfo", Dict({{"Registry", Str("Adobe")}, {"Ordering", Str("Japan1")}, {"Supplement", Num(4)}})},
        {"DW", Num(1000)},
        // Both forms of /W: a list after a CID, and a range with one width.
        {"W", Arr({Num(1), NumArr({500, 600}), Num(10), Num(20), Num(1000)})}};
    for (auto &m : more)
        e.push_back(m);
    return Dict(e);
}

// The parent has a BaseFont of its own, so that a record which took its name from the parent
// instead of the descendant is noticed. The descendant can be a reference or a dictionary written
// in place.
Obj Type0(Obj descendant, const char *encoding = "Identity-H")
{
    return Dict({{"Type", Name("Font")},
                 {"Subtype", Name("Type0")},
                 {"BaseFont", Name("Parent-Name")},
                 {"Encoding", Name(encoding)},
                 {"DescendantFonts", Arr({descendant})}});
}

// One case: the objects to define, of which number 1 is read and the others are reached by
// reference, and the record expected from it. name is the font's own name and metricname the one
// in its metric; they differ when the descriptor has another FontName.
struct RecordRow
{
    const char *what;
    std::vector<std::pair<int, Obj>> objects; // object 1 is the font
    int type;
    const char *name;
    const char *metricname;
    int isstdfont;
    int embedded;
    int hasdescriptor;
};

// What each kind of font dictionary becomes: type, names, standard-font and embedding marks.
TEST_F(SrcFontTest, DictionariesBecomeRecords)
{
    // The type is settled in steps that the rows follow: the font's subtype, for Type0 the subtype
    // of the descendant, and then the subtype of an embedded FontFile3, so that CIDFontType0 with
    // an OpenType program ends as fnt_OpenTypeC. In the row with several font files FontFile2
    // comes before FontFile3, and the type therefore stays fnt_Type1 instead of becoming
    // fnt_Type1C.
    const RecordRow rows[] = {
        {"simple Type1 with widths and differences", {{1, WidthsAndDifferences()}}, fnt_Type1,
         "Times-Roman", "Times-Roman", 1, 0, 0},
        {"TrueType alias of a standard font",
         {{1, Dict({{"Subtype", Name("TrueType")}, {"BaseFont", Name("Arial,Bold")}})}}, fnt_TrueType,
         "Arial,Bold", "Arial,Bold", 1, 0, 0},
        {"Type0 over a CIDFontType2 descendant (indirect)",
         {{1, Type0(Ref(2))}, {2, CidFont("CIDFontType2", "ABCDEF+MSGothic")}}, fnt_CIDFontType2,
         "ABCDEF+MSGothic", "ABCDEF+MSGothic", 0, 0, 0},
        {"Type0 over a direct CIDFontType0 descendant", {{1, Type0(CidFont("CIDFontType0", "Ryumin"))}},
         fnt_CIDFontType0, "Ryumin", "Ryumin", 0, 0, 0},
        {"Type0 without descendants is taken as Type1",
         {{1, Dict({{"Subtype", Name("Type0")}, {"BaseFont", Name("Lonely")}})}}, fnt_Type1, "Lonely",
         "Lonely", 0, 0, 0},
        {"Type0 whose descendant has no subtype stays Type0",
         {{1, Type0(Dict({{"BaseFont", Name("Bare")}}))}}, fnt_Type0, "Bare", "Bare", 0, 0, 0},
        {"subtype as a string", {{1, Dict({{"Subtype", Str("TrueType")}, {"BaseFont", Str("Verdana")}})}},
         fnt_TrueType, "Verdana", "Verdana", 0, 0, 0},
        {"unknown subtype", {{1, Dict({{"Subtype", Name("Type9")}, {"BaseFont", Name("Odd")}})}},
         fnt_unknownType, "Odd", "Odd", 0, 0, 0},
        {"the wildcard of the type table is no subtype",
         {{1, Dict({{"Subtype", Name("*")}, {"BaseFont", Name("Star")}})}}, fnt_unknownType, "Star", "Star", 0, 0, 0},
        {"a program subtype outside the font types",
         {{1, Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Prog")},
                    {"FontDescriptor", Dict({{"FontFile3", Stream({{"Subtype", Name("*")}})}})}})}},
         fnt_unknownType, "Prog", "Prog", 0, 1, 1},
        {"subtype of the wrong type gives Type1",
         {{1, Dict({{"Subtype", Num(3)}, {"BaseFont", Name("Courier")}})}}, fnt_Type1, "Courier",
         "Courier", 1, 0, 0},
        {"name from /Name when BaseFont is empty",
         {{1, Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("")}, {"Name", Name("F1")}})}},
         fnt_Type1, "F1", "F1", 0, 0, 0},
        {"Type3 is embedded and never standard",
         {{1, Dict({{"Subtype", Name("Type3")}, {"Name", Name("Helvetica")}})}}, fnt_Type3, "Helvetica",
         "Helvetica", 0, 1, 0},
        {"FontFile2 of a TrueType font",
         {{1, Dict({{"Subtype", Name("TrueType")}, {"BaseFont", Name("Emb")}, {"FontDescriptor", Ref(3)}})},
          {3, Dict({{"FontName", Name("Emb")}, {"Flags", Num(32)}, {"FontFile2", Stream()}})}},
         fnt_TrueType, "Emb", "Emb", 0, 1, 1},
        {"FontFile3 Type1C",
         {{1, Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Cff")}, {"FontDescriptor", Ref(3)}})},
          {3, Dict({{"FontFile3", Stream({{"Subtype", Name("Type1C")}})}})}},
         fnt_Type1C, "Cff", "Cff", 0, 1, 1},
        {"FontFile3 OpenType of a CIDFontType0 font",
         {{1, Type0(Ref(2))},
          {2, CidFont("CIDFontType0", "OtfCid", {{"FontDescriptor", Ref(3)}})},
          {3, Dict({{"FontFile3", Stream({{"Subtype", Name("OpenType")}})}})}},
         fnt_OpenTypeC, "OtfCid", "OtfCid", 0, 1, 1},
        {"font files are tried as FontFile, FontFile2, FontFile3",
         {{1, Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Two")}, {"FontDescriptor", Ref(3)}})},
          {3, Dict({{"FontFile", Num(1)}, {"FontFile3", Stream({{"Subtype", Name("Type1C")}})},
                    {"FontFile2", Stream()}})}},
         fnt_Type1, "Two", "Two", 0, 1, 1},
        {"descriptor FontName becomes the metric name",
         {{1, Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Short")}, {"FontDescriptor", Ref(3)}})},
          {3, Dict({{"FontName", Name("Long-Name")}})}},
         fnt_Type1, "Short", "Long-Name", 0, 0, 1},
        {"descriptor written in place",
         {{1, Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Inline")},
                    {"FontDescriptor", Dict({{"FontName", Name("Inline-PS")}, {"FontFile", Stream()}})}})}},
         fnt_Type1, "Inline", "Inline-PS", 0, 1, 1},
    };
    for (const RecordRow &row : rows)
    {
        SCOPED_TRACE(row.what);
        // Starts afresh for each row, so that an object 2 or 3 left by one row cannot be found by
        // the next. The last SetUp is matched by the TearDown that the framework calls.
        TearDown();
        SetUp();
        for (const auto &o : row.objects)
            Define(o.first, o.second);
        ASSERT_EQ(Parse(1), 0) << pdc_get_errmsg(pdc);
        EXPECT_EQ(font.m.type, row.type);
        EXPECT_STREQ(font.name, row.name);
        EXPECT_STREQ(font.m.name, row.metricname);
        EXPECT_EQ(font.isstdfont, row.isstdfont);
        EXPECT_EQ(font.embedded, row.embedded);
        EXPECT_EQ(font.hasdescriptor, row.hasdescriptor);
    }
}

// Without a descriptor, a standard font's values come from the built-in metrics; the record
// keeps its own name, type and default width.
TEST_F(SrcFontTest, StandardFontsTakeBuiltInMetrics)
{
    Define(1, Dict({{"Subtype", Name("TrueType")}, {"BaseFont", Name("Arial,Bold")}}));
    ASSERT_EQ(Parse(1), 0);
    // "Arial,Bold" is an alternative name of Helvetica-Bold, so that is where its values must come
    // from. They are compared with the table itself and not with written numbers, which keeps the
    // test valid when the table changes.
    const fnt_font_metric *hb = CoreMetric("Helvetica-Bold");
    EXPECT_EQ(font.m.capHeight, hb->capHeight);
    EXPECT_EQ(font.m.ascender, hb->ascender);
    EXPECT_EQ(font.m.flags, hb->flags);
    EXPECT_EQ(font.m.type, fnt_TrueType);
    EXPECT_STREQ(font.m.name, "Arial,Bold");
    EXPECT_EQ(font.m.defWidth, 250);

    // A standard CJK font takes its values, default width included.
    Define(2, Type0(CidFont("CIDFontType0", "HeiseiMin-W3")));
    ASSERT_EQ(Parse(2), 0);
    const fnt_font_metric *cjk = CidMetric("HeiseiMin-W3");
    ASSERT_NE(cjk, nullptr);
    EXPECT_EQ(font.m.type, fnt_CIDFontType0);
    EXPECT_EQ(font.m.ascender, cjk->ascender);
    EXPECT_EQ(font.m.defWidth, cjk->defWidth);
    EXPECT_STREQ(font.m.name, "HeiseiMin-W3");
    // isstdfont covers the 14 Latin fonts and not the CJK ones, so it does not tell whether
    // built-in values were used: here they were and the mark is 0, while the Helvetica below has
    // the mark 1 and none of the values.
    EXPECT_EQ(font.isstdfont, 0);

    // With a descriptor the built-in values stay out.
    Define(3, Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Helvetica")},
                    {"FontDescriptor", Dict({{"Flags", Num(0)}})}}));
    ASSERT_EQ(Parse(3), 0);
    EXPECT_EQ(font.isstdfont, 1);
    // A descriptor keeps the built-in values out even if it holds nothing but /Flags. What it does
    // not give stays at FNT_MISSING_WIDTH, so that value must be read as "not known" and not as a
    // measure.
    EXPECT_EQ(font.m.ascender, FNT_MISSING_WIDTH);
}

TEST_F(SrcFontTest, DescriptorValues)
{
    Define(1, Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Desc")}, {"FontDescriptor", Ref(2)}}));
    Define(2, Dict({{"Type", Name("FontDescriptor")},
                    {"FontName", Name("Desc")},
                    {"Flags", Num(4 + 64)},
                    {"FontBBox", NumArr({-50, -210.5, 1000, 900})},
                    {"FontWeight", Num(700)},
                    {"ItalicAngle", Num(-12.5)},
                    {"Ascent", Num(718.9)},
                    {"Descent", Num(-207.9)},
                    {"CapHeight", Num(700)},
                    {"XHeight", Num(500)},
                    {"StemV", Num(88)},
                    {"StemH", Num(40)},
                    {"MissingWidth", Num(600.5)}}));
    ASSERT_EQ(Parse(1), 0);
    const fnt_font_metric &m = font.m;
    // 4 + 64 sets the PDF flags for symbolic and italic. The first of them makes issymbfont 1.
    EXPECT_EQ(m.flags, 68);
    EXPECT_EQ(font.issymbfont, 1);
    EXPECT_DOUBLE_EQ(m.llx, -50);
    EXPECT_DOUBLE_EQ(m.lly, -210.5);
    EXPECT_DOUBLE_EQ(m.urx, 1000);
    EXPECT_DOUBLE_EQ(m.ury, 900);
    EXPECT_EQ(font.weight, 700);
    EXPECT_DOUBLE_EQ(m.italicAngle, -12.5);
    // Truncated, not rounded.
    EXPECT_EQ(m.ascender, 718);
    EXPECT_EQ(m.descender, -207);
    EXPECT_EQ(m.capHeight, 700);
    EXPECT_EQ(m.xHeight, 500);
    EXPECT_EQ(m.StdVW, 88);
    EXPECT_EQ(m.StdHW, 40);
    // The default width is rounded, unlike the heights above: 600.5 becomes 601, while 718.9 was
    // cut to 718 and -207.9 to -207, towards zero.
    EXPECT_EQ(m.defWidth, 601);
}

struct FlagRow
{
    const char *what;
    Obj flags;
    int expected;
    int symbol;
};

TEST_F(SrcFontTest, DescriptorFlags)
{
    // The font is symbolic when the bit with the value 4 is set. 4294967295 has all 32 bits set
    // and reads as -1 in a signed int, and 1e20 is first limited to that value. -4 keeps its bits
    // as they are, and the bit 4 is among them, so it is symbolic too.
    const FlagRow rows[] = {
        {"all 32 bits", Num(4294967295.0), -1, 1},
        {"nonsymbolic", Num(32), 32, 0},
        {"missing flags mean nonsymbolic", Obj(), 32, 0},
        {"flags of the wrong type", Name("Symbolic"), 32, 0},
        {"beyond 32 bits saturates", Num(1e20), -1, 1},
        {"negative numbers keep their low bits", Num(-4), -4, 1},
        {"fractions are cut", Num(4.9), 4, 1},
    };
    for (const FlagRow &row : rows)
    {
        SCOPED_TRACE(row.what);
        std::vector<std::pair<std::string, Obj>> d = {{"FontName", Name("F")}};
        // A default Obj stands for an absent entry. It must be left out of the dictionary, so that
        // the row tests a missing key and not a key with an odd value.
        if (row.flags.type != fnt_pdfobj_missing)
            d.push_back({"Flags", row.flags});
        Define(1, Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("F")}, {"FontDescriptor", Dict(d)}}));
        ASSERT_EQ(Parse(1), 0);
        EXPECT_EQ(font.m.flags, row.expected);
        EXPECT_EQ(font.issymbfont, row.symbol);
    }
}

// Type 3: the width scale of the font matrix applies to MissingWidth; below 1 it is ignored.
TEST_F(SrcFontTest, Type3MatrixScalesMissingWidth)
{
    struct
    {
        double a;
        double missing;
        int defwidth;
    } rows[] = {{0.001, 500, 500}, {0.0005, 1, 250}, {0.0005, 1000, 500}, {-0.002, 300, 600}};
    // The width scale is the first matrix number times 1000, without its sign. 0.0005 halves the
    // width: 1000 becomes 500, but 1 becomes 0.5, which is below 1, so the default 250 stays.
    // -0.002 doubles it, 300 to 600.
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.a);
        Define(1, Dict({{"Subtype", Name("Type3")},
                        {"FontBBox", NumArr({0, -100, 750, 900})},
                        {"FontMatrix", NumArr({row.a, 0, 0, row.a, 0, 0})},
                        {"FontDescriptor", Dict({{"Flags", Num(4)}, {"MissingWidth", Num(row.missing)}})}}));
        ASSERT_EQ(Parse(1), 0);
        EXPECT_EQ(font.m.defWidth, row.defwidth);
        // The matrix in the record keeps its sign and size; the scale is applied to the default
        // width alone.
        EXPECT_DOUBLE_EQ(font.matrix[0], row.a);
        EXPECT_DOUBLE_EQ(font.bbox[1], -100);
        EXPECT_DOUBLE_EQ(font.bbox[2], 750);
        EXPECT_EQ(font.embedded, 1);
    }
}

// Fonts without a name are numbered per reading context; a descriptor FontName replaces the
// generated name.
TEST_F(SrcFontTest, GeneratedNames)
{
    WarningLogFile log;
    log.Start(pdc, "font 2");
    Define(1, Dict({{"Subtype", Name("Type1")}}));
    // Neither entry gives a name: an array is none, and /Name has to be a name object. /BaseFont
    // is less strict and accepts a string, as the Verdana row above shows.
    Define(2, Dict({{"Subtype", Name("Type1")}, {"BaseFont", Arr({})}, {"Name", Str("NotAName")}}));
    Define(3, Dict({{"Subtype", Name("Type1")}, {"FontDescriptor", Dict({{"FontName", Name("Real-PS")}})}}));
    ASSERT_EQ(Parse(1), 0);
    EXPECT_STREQ(font.name, "font_1");
    ASSERT_EQ(Parse(2), 0);
    EXPECT_STREQ(font.name, "font_2");
    // The generated name is made before the descriptor is looked at, so this font uses up the
    // number 3 although its record shows only the PostScript name. The replaced name can be seen
    // in the log alone, which is why the test writes one.
    ASSERT_EQ(Parse(3), 0);
    EXPECT_STREQ(font.name, "Real-PS");
    EXPECT_STREQ(font.m.name, "Real-PS");
    pdc_set_logg_options(pdc, "disable");
    std::string text = log.Text();
    EXPECT_NE(text.find("\tFont name \"font_3\" replaced by PostScript name: \"Real-PS\"\n"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\tFont name (generated): \"font_1\" \n"), std::string::npos) << text;
}

TEST_F(SrcFontTest, SubsetPrefix)
{
    struct
    {
        const char *name;
        int keep;
        const char *shown;
    } rows[] = {
        {"ABCDEF+Times", 0, "Times"},   {"ABCDEF+Times", 1, "ABCDEF+Times"},
        {"ABcDEF+Times", 0, "ABcDEF+Times"}, {"ABCDE+Times", 0, "ABCDE+Times"},
        {"ABCDEF+", 0, "ABCDEF+"},      {"ABCDEF+X", 0, "X"},
        {"ABCDEFG+Times", 0, "ABCDEFG+Times"},
    };
    // A prefix is exactly six capital letters and a plus sign with something after it. "ABCDEF+X"
    // is shown as "X", but "ABCDEF+" stays whole because nothing would be left, and a lower-case
    // letter, five letters or seven letters make no prefix. With keep set, the name is returned as
    // it is.
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.name);
        fnt_font f;
        fnt_init_font(pdc, &f);
        // The name points at a string literal that the record does not own, so this record must
        // not go through fnt_cleanup_font.
        f.name = const_cast<char *>(row.name);
        EXPECT_STREQ(fnt_get_pdffont_name(&f, row.keep), row.shown);
    }
}

// The log lines of a reading: header, summary, character collection, encoding.
TEST_F(SrcFontTest, LogLines)
{
    WarningLogFile log;
    log.Start(pdc, "font 2");
    Define(1, Type0(Ref(2), "Identity-H"));
    Define(2, CidFont("CIDFontType2", "Cid-Font"));
    // The flag passed to the reading selects the header in the log: Korb here, the glyph list
    // check for FNT_PDFFONT_GLYPHCHECK, and page content text when no flag is given.
    ASSERT_EQ(Parse(1, FNT_PDFFONT_KORB), 0);
    Define(3, Dict({{"Subtype", Name("Type0")}}));
    ASSERT_EQ(Parse(3, FNT_PDFFONT_GLYPHCHECK), 0);
    // The box has its top below its bottom. The log still has to show the height 700, the distance
    // without its sign.
    Define(4, Dict({{"Subtype", Name("Type3")}, {"Name", Name("T3")},
                    {"FontBBox", NumArr({0, 0, 500, -700})},
                    {"FontMatrix", NumArr({0.001, 0, 0, -0.002, 0, 0})}}));
    ASSERT_EQ(Parse(4), 0);
    Define(5, Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("NoFlags")},
                    {"FontDescriptor", Dict({{"FontFile3", Stream({{"Subtype", Name("Type1C")}})}})}}));
    ASSERT_EQ(Parse(5), 0);
    pdc_set_logg_options(pdc, "disable");
    std::string text = log.Text();
    // Looks for pieces of the log and not for the whole text, so other lines may stand between
    // them. Where a piece spans several lines, their order is checked as well.
    for (const char *line :
         {"\n\tFont properties for Korb:\n\tFont ID: 1\n\tFont name (/BaseFont): \"Cid-Font\" \n"
          "\tFont type: \"CIDFontType2\"\n",
          "\tPostScript font name: \"Cid-Font\"\n\tnot embedded, not standard, not symbol\n",
          "\tCIDSystemInfo:\n\t\tRegistry: \"Adobe\"\n", "\t\tOrdering: \"Japan1\"\n",
          "\t\tSupplement: 4\n", "\tEncoding: \"Identity-H\"\n",
          "\n\tFont properties for glyphlist check 'allfonts':\n",
          "\twrong font type Type0. Type1 assumed.\n",
          "\n\tFont properties for page content text:\n",
          "\t\tFontBBox: 0 0 500 -700, width=500, height=700\n",
          "\t\tFontMatrix: 0.001 0 0 -0.002 0 0, xscale=1, yscale=0.002\n",
          "\tembedded, not standard, not symbol\n", "\tFont descriptor flags not found\n",
          "\tEmbedded font subtype: \"Type1C\"\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n---\n" << text;
}

// A CID font whose CIDSystemInfo is missing or damaged is read, with an unknown collection.
TEST_F(SrcFontTest, MissingCidSystemInfoIsUnknown)
{
    // Registry and ordering are judged separately. "Foundry" is unknown while its ordering " GB1 "
    // is recognised in spite of the blanks, and the log prints it with them. An entry that is
    // missing or of the wrong type reads as an empty string, and the supplement as 0.
    struct
    {
        const char *what;
        Obj info;
        const char *registry;
        const char *ordering;
        const char *supplement;
    } rows[] = {
        {"missing", Obj(), "\t\tRegistry: \"\" (unknown)\n", "\t\tOrdering: \"\" (unknown)\n",
         "\t\tSupplement: 0\n"},
        {"not a dictionary", Num(1), "\t\tRegistry: \"\" (unknown)\n", "\t\tOrdering: \"\" (unknown)\n",
         "\t\tSupplement: 0\n"},
        {"entries of the wrong type",
         Dict({{"Registry", Num(1)}, {"Ordering", Arr({})}, {"Supplement", Str("2")}}),
         "\t\tRegistry: \"\" (unknown)\n", "\t\tOrdering: \"\" (unknown)\n", "\t\tSupplement: 0\n"},
        {"other registry, padded ordering",
         Dict({{"Registry", Str("Foundry")}, {"Ordering", Str(" GB1 ")}, {"Supplement", Num(2)}}),
         "\t\tRegistry: \"Foundry\" (unknown)\n", "\t\tOrdering: \" GB1 \"\n", "\t\tSupplement: 2\n"},
        {"unknown ordering", Dict({{"Registry", Str("Adobe")}, {"Ordering", Str("Klingon1")}}),
         "\t\tRegistry: \"Adobe\"\n", "\t\tOrdering: \"Klingon1\" (unknown)\n", "\t\tSupplement: 0\n"},
    };
    WarningLogFile log;
    log.Start(pdc, "font 1");
    // The log grows from row to row, so each row looks only at the text behind this offset.
    // Otherwise the "(unknown)" lines of the first row would satisfy the rows after it.
    size_t seen = 0;
    for (const auto &row : rows)
    {
        SCOPED_TRACE(row.what);
        std::vector<std::pair<std::string, Obj>> e = {{"Subtype", Name("CIDFontType2")},
                                                      {"BaseFont", Name("NoInfo")}};
        if (row.info.type != fnt_pdfobj_missing)
            e.push_back({"CIDSystemInfo", row.info});
        Define(1, Type0(Dict(e)));
        ASSERT_EQ(Parse(1, FNT_PDFFONT_KORB), 0) << pdc_get_errmsg(pdc);
        EXPECT_EQ(font.m.type, fnt_CIDFontType2);
        EXPECT_STREQ(font.name, "NoInfo");
        std::string text = log.Text().substr(seen);
        seen += text.size();
        EXPECT_NE(text.find(row.registry), std::string::npos) << text;
        EXPECT_NE(text.find(row.ordering), std::string::npos) << text;
        EXPECT_NE(text.find(row.supplement), std::string::npos) << text;
    }
}

// Named encodings that are predefined CMaps give the writing direction; a CMap of a real
// collection that is neither Adobe's nor a Unicode one is loaded.
TEST_F(SrcFontTest, PredefinedCMaps)
{
    if (access("/usr/share/poppler/cMap/Adobe-Japan1/90ms-RKSJ-H", R_OK) != 0)
        GTEST_SKIP() << "needs the Debian package poppler-data";
    UseSystemCMaps();
    // vertical and loaded are independent: "UniJIS-UCS2-V" sets the direction without a CMap being
    // loaded, and "90ms-RKSJ-H" is loaded but horizontal. Both need FNT_PDFFONT_KORB; under the
    // other flags even "90ms-RKSJ-V" gives direction 0 and no CMap.
    struct
    {
        const char *encoding;
        int flags;
        int vertical;
        bool loaded;
    } rows[] = {
        {"90ms-RKSJ-H", FNT_PDFFONT_KORB, 0, true},  {"90ms-RKSJ-V", FNT_PDFFONT_KORB, 1, true},
        {"UniJIS-UCS2-V", FNT_PDFFONT_KORB, 1, false}, {"Identity-V", FNT_PDFFONT_KORB, 1, false},
        {"Adobe-Japan1-UCS2", FNT_PDFFONT_KORB, 0, false}, {"WinAnsiEncoding", FNT_PDFFONT_KORB, 0, false},
        {"90ms-RKSJ-V", FNT_PDFFONT_GLYPHCHECK, 0, false}, {"90ms-RKSJ-V", 0, 0, false},
    };
    for (const auto &row : rows)
    {
        SCOPED_TRACE(std::string(row.encoding) + " flags " + std::to_string(row.flags));
        Define(1, Type0(CidFont("CIDFontType0", "KozMinPro-Regular"), row.encoding));
        ASSERT_EQ(Parse(1, row.flags), 0) << pdc_get_errmsg(pdc);
        EXPECT_EQ(font.vertical, row.vertical);
        if (row.loaded)
        {
            // font.cmap is an index into the CMap stack, with -1 for none. The assertion keeps -1
            // from being used as an index in the name lookup.
            ASSERT_GE(font.cmap, 0);
            EXPECT_STREQ(fnt_get_cmap_name(ctx.cmapstack, font.cmap), row.encoding);
        }
        else
            EXPECT_EQ(font.cmap, -1);
    }
}

// A name that is not UTF-8 is converted through the font's CMap for the object query, or
// shown by its bytes in hexadecimal; elsewhere it stays as read.
TEST_F(SrcFontTest, NamesThatAreNotUtf8)
{
    if (access("/usr/share/poppler/cMap/Adobe-Japan1/90ms-RKSJ-H", R_OK) != 0)
        GTEST_SKIP() << "needs the Debian package poppler-data";
    UseSystemCMaps();
    // Shift-JIS for "ゴシック" (ゴ 83 53, シ 83 56, ッ 83 62, ク 83 4E).
    const std::string sjis = "\x83\x53\x83\x56\x83\x62\x83\x4e";
    // The byte 0x83 cannot begin a UTF-8 character, so the name is taken as text in the font's
    // encoding. The CMap reads it in pairs: 8 bytes give 4 characters, and each of them takes 3
    // bytes in the UTF-8 result.
    Define(1, Type0(CidFont("CIDFontType0", sjis.c_str()), "90ms-RKSJ-H"));
    ASSERT_EQ(Parse(1, FNT_PDFFONT_KORB), 0) << pdc_get_errmsg(pdc);
    EXPECT_STREQ(font.name, "\xe3\x82\xb4\xe3\x82\xb7\xe3\x83\x83\xe3\x82\xaf");
    EXPECT_STREQ(font.m.name, font.name);

    // Bytes no code page takes.
    Define(2, Dict({{"Subtype", Name("TrueType")}, {"BaseFont", Name("\xff\xff\xfe")}}));
    ASSERT_EQ(Parse(2, FNT_PDFFONT_KORB), 0) << pdc_get_errmsg(pdc);
    // 0xFF does not occur in UTF-8, and this font has no CMap to convert with, so the three bytes
    // are written as six hexadecimal digits. The name in the metric has to change along with the
    // font's own.
    EXPECT_STREQ(font.name, "fffffe");
    EXPECT_STREQ(font.m.name, "fffffe");

    // Reads the same object again without the object query flag: the bytes stay untouched.
    ASSERT_EQ(Parse(2), 0);
    EXPECT_STREQ(font.name, "\xff\xff\xfe");
}

// Errors of the object query carry the font prefix, and the prefix ends with the reading.
struct FailingSource
{
    // inner is the source that really answers. failpath is the one complete path at which a string
    // query raises an error instead.
    const fnt_pdfsource *inner;
    const char *failpath;
};
// Global because the callbacks have no other way to reach it: the failing source is built with a
// null document, and the callbacks ignore that argument.
FailingSource g_failing;

// Passes numbers, types and object numbers through unchanged, so that the reading gets as far as
// the failing string query.
double FailingGetnum(void *, const char *path)
{
    return g_failing.inner->ops->getnum(g_failing.inner->doc, path);
}
const char *FailingGetstr(void *, const char *path, int fontmode)
{
    // The path arrives here already formatted, so a plain string comparison is enough, and other
    // string queries go on to the inner source.
    if (strcmp(path, g_failing.failpath) == 0)
        pdc_error(g_failing.inner->pdc, FNT_E_PDFOBJ_MISSING, path, nullptr, nullptr, nullptr);
    return g_failing.inner->ops->getstr(g_failing.inner->doc, path, fontmode);
}
// The entries are matched by position, so getnum has to come before getstr, as in
// fnt_pdfsource_ops.
const fnt_pdfsource_ops failing_ops = {FailingGetnum, FailingGetstr};

TEST_F(SrcFontTest, QueryErrorsCarryTheFontName)
{
    Define(1, Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Helvetica")}, {"Encoding", Name("X")}}));
    // /Encoding is a query made after the name is known, so the message can begin with "Font
    // 'Helvetica'".
    g_failing = {&src, "objects[1]/Encoding"};
    fnt_pdfsource failing = {pdc, &failing_ops, nullptr};
    ctx.flags = FNT_PDFFONT_KORB;
    EXPECT_EQ(VTEST_ERRNUM(pdc, fnt_parse_pdffont(&ctx, &failing, 1, 1, &font)), FNT_E_PDFOBJ_MISSING);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Font 'Helvetica': Object 'objects[1]/Encoding' does not exist");
    // Asks the inner source directly, outside a reading. The message must come without the prefix:
    // had the failed reading left it in place, later errors would be blamed on Helvetica.
    EXPECT_EQ(VTEST_ERRNUM(pdc, fnt_pdfsource_getnum(&src, "objects[1]/Nothing")), FNT_E_PDFOBJ_MISSING);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Object 'objects[1]/Nothing' does not exist");
}

// The in-memory document answers like the object query: types, object numbers, values, and
// the two errors with their texts.
TEST_F(SrcFontTest, MemoryDocumentQueries)
{
    Define(1, Dict({{"N", Num(7.5)}, {"S", Str("text")}, {"K", Name("Key")}, {"B", Bool(true)},
                    {"A", Arr({Num(1), Ref(2), Arr({Name("deep")})})}, {"R", Ref(2)}, {"Loop", Ref(3)},
                    {"Gone", Ref(9)}, {"St", Stream({{"Subtype", Name("Type1C")}})}}));
    Define(2, Dict({{"X", Num(42)}}));
    // Objects 3 and 4 refer to each other, so following /Loop never reaches a value. The search
    // has to give up: a type query then answers 0, and a query for the value raises "does not
    // exist".
    Define(3, Ref(4));
    Define(4, Ref(3));
    // A path can ask three things. "type:" gives the kind of value, 0 if the path leads nowhere or
    // is malformed; "korbid:" gives the number of the object, 0 for a value written in place;
    // without a prefix the value itself is returned. References are followed on the way: A[1]
    // refers to object 2, so "objects[1]/A[1]/X" is 42.
    struct
    {
        const char *path;
        double value;
    } nums[] = {
        {"type:objects[1]", 6},       {"type:objects[1]/N", 2},      {"type:objects[1]/S", 4},
        {"type:objects[1]/K", 3},     {"type:objects[1]/B", 1},      {"type:objects[1]/A", 5},
        {"type:objects[1]/St", 7},    {"type:objects[1]/R", 6},      {"type:objects[1]/A[1]/X", 2},
        {"type:objects[1]/A[2][0]", 3}, {"type:objects[1]/A[3]", 0}, {"type:objects[1]/Loop", 0},
        {"type:objects[1]/Gone", 0},  {"type:objects[5]", 0},        {"type:objects[1]/N/X", 0},
        {"type:objects[1]/A/X", 0},   {"type:objects[1]/K[0]", 0},   {"type:objects[x]", 0},
        {"type:objects[1", 0},        {"type:object[1]", 0},         {"type:objects[1]/A[99999999999]", 0},
        {"type:objects[1]/A[", 0},    {"type:objects[1]?", 0},       {"korbid:objects[1]/R", 2},
        {"korbid:objects[1]/A[1]", 2}, {"korbid:objects[1]/N", 0},  {"korbid:objects[2]", 2},
        {"objects[1]/N", 7.5},        {"objects[1]/R/X", 42},        {"objects[1]/A[1]/X", 42},
    };
    for (const auto &row : nums)
    {
        SCOPED_TRACE(row.path);
        // Starts at a value that no row expects, so that a query which sets nothing cannot pass as
        // the answer 0.
        double v = -1;
        ASSERT_EQ(VTEST_ERRNUM(pdc, v = fnt_pdfsource_getnum(&src, "%s", row.path)), 0) << pdc_get_errmsg(pdc);
        EXPECT_EQ(v, row.value);
    }
    const char *s = nullptr;
    ASSERT_EQ(VTEST_ERRNUM(pdc, s = fnt_pdfsource_getstr(&src, "objects[1]/S")), 0);
    EXPECT_STREQ(s, "text");
    ASSERT_EQ(VTEST_ERRNUM(pdc, s = fnt_pdfsource_getstr_fontmode(&src, "objects[1]/K")), 0);
    EXPECT_STREQ(s, "Key");

    // text selects the string query, otherwise the number query is made. 4506 reports a missing
    // object and 4512 one of the wrong kind. "korbid:" raises an error for a missing object where
    // "type:" would answer 0, and the message leaves the prefix out.
    struct
    {
        bool text;
        const char *path;
        int errnum;
        const char *msg;
    } errors[] = {
        {false, "objects[1]/Missing", 4506, "Object 'objects[1]/Missing' does not exist"},
        {false, "objects[1]/Loop", 4506, "Object 'objects[1]/Loop' does not exist"},
        {false, "objects[1]/S", 4512, "Illegal attempt to get string object 'objects[1]/S' as a number"},
        {false, "objects[1]/A", 4512, "Illegal attempt to get array object 'objects[1]/A' as a number"},
        {true, "objects[1]/N", 4512, "Illegal attempt to get number object 'objects[1]/N' as a string"},
        {true, "objects[1]/R", 4512,
         "Illegal attempt to get dictionary object 'objects[1]/R' as a string"},
        {true, "objects[7]", 4506, "Object 'objects[7]' does not exist"},
        {false, "korbid:objects[1]/Gone", 4506, "Object 'objects[1]/Gone' does not exist"},
    };
    for (const auto &row : errors)
    {
        SCOPED_TRACE(row.path);
        int err = row.text ? VTEST_ERRNUM(pdc, fnt_pdfsource_getstr(&src, "%s", row.path))
                           : VTEST_ERRNUM(pdc, fnt_pdfsource_getnum(&src, "%s", row.path));
        EXPECT_EQ(err, row.errnum);
        EXPECT_STREQ(pdc_get_errmsg(pdc), row.msg);
    }
    // A path longer than the reader can build names nothing.
    std::string longpath = "objects[1]" + std::string(300, 'A');
    // The path has 310 characters after its prefix. It raises an error even with "type:", which
    // answers 0 for shorter paths that lead nowhere, so a path cut to fit cannot be mistaken for
    // another object.
    EXPECT_EQ(VTEST_ERRNUM(pdc, fnt_pdfsource_getnum(&src, "type:%s", longpath.c_str())), 4506);

    // Values the document refuses.
    EXPECT_EQ(fnt_memdoc_add(doc, -1, nullptr, 0, 0, nullptr, 0), -1);
    // Refusal is reported by -1 and not by a raised error. NaN is not accepted as a number, and a
    // reference has to carry a usable object number, which neither 0 nor 1e12 is.
    EXPECT_EQ(fnt_memdoc_add(doc, -1, nullptr, 2, NAN, nullptr, 0), -1);
    EXPECT_EQ(fnt_memdoc_add(doc, -1, nullptr, FNT_MEMDOC_REF, 0, nullptr, 0), -1);
    EXPECT_EQ(fnt_memdoc_add(doc, -1, nullptr, FNT_MEMDOC_REF, 1e12, nullptr, 0), -1);
    // The result is the handle of the new value, and passing it as the second argument makes it
    // the parent of the next one; -1 there means no parent. Only the handle of a container may be
    // used that way, and in a dictionary the entry needs a key.
    int num = fnt_memdoc_add(doc, -1, nullptr, 2, 1, nullptr, 0);
    EXPECT_EQ(fnt_memdoc_add(doc, num, "K", 2, 1, nullptr, 0), -1) << "a number holds nothing";
    int dict = fnt_memdoc_add(doc, -1, nullptr, 6, 0, nullptr, 0);
    EXPECT_EQ(fnt_memdoc_add(doc, dict, nullptr, 2, 1, nullptr, 0), -1) << "entries need keys";
    // This function reports refusal by 0. Object numbers start at 1, and 1 << 30 is a value handle
    // that was not handed out.
    EXPECT_EQ(fnt_memdoc_set_object(doc, 0, dict), 0);
    EXPECT_EQ(fnt_memdoc_set_object(doc, 1, 1 << 30), 0);
}

// Damaged values give the safe answer: defaults stay, huge numbers are clamped, cycles and
// wrong types read as missing.
TEST_F(SrcFontTest, DamagedDictionaries)
{
    Define(1, Dict({{"Subtype", Name("Type1")}, {"BaseFont", Name("Damaged")}, {"FontDescriptor", Ref(2)}}));
    Define(2, Dict({{"FontName", Str("NotAName")},
                    {"FontBBox", Arr({Num(1), Name("x")})},
                    {"Ascent", Num(1e300)},
                    {"Descent", Num(-1e300)},
                    {"CapHeight", Str("700")},
                    {"FontWeight", Num(-1e30)},
                    {"MissingWidth", Num(-1e300)},
                    {"FontFile", Dict({})},
                    {"FontFile2", Stream({{"Subtype", Str("OpenType")}})}}));
    ASSERT_EQ(Parse(1), 0);
    EXPECT_STREQ(font.m.name, "Damaged");
    // The numbers of an array are taken one by one: the first is good and is kept, while the
    // string behind it leaves lly at its missing value.
    EXPECT_DOUBLE_EQ(font.m.llx, 1);
    EXPECT_DOUBLE_EQ(font.m.lly, FNT_MISSING_WIDTH);
    // Numbers too large for an int are limited to 16777216, which is 2 to the power of 24, before
    // they are converted. The lower limit is the same number with a minus sign, also for the
    // weight below.
    EXPECT_EQ(font.m.ascender, 16777216);
    EXPECT_EQ(font.m.descender, -16777216);
    EXPECT_EQ(font.m.capHeight, FNT_MISSING_WIDTH);
    EXPECT_EQ(font.weight, -16777216);
    EXPECT_EQ(font.m.defWidth, 250);
    // /FontFile holds a plain dictionary, which is no font program, so the search goes on to the
    // stream in /FontFile2.
    EXPECT_EQ(font.embedded, 1);
    EXPECT_EQ(font.m.type, fnt_Type1) << "a subtype string is no program subtype";

    // A descriptor and a descendant reached only through a reference cycle are missing.
    Define(3, Dict({{"Subtype", Name("Type0")}, {"BaseFont", Name("Cyclic")},
                    {"DescendantFonts", Arr({Ref(4)})}, {"FontDescriptor", Ref(5)}}));
    Define(4, Ref(5));
    Define(5, Ref(4));
    ASSERT_EQ(Parse(3), 0);
    // 4 refers to 5 and 5 back to 4, so there is no descendant, and a Type0 font without one is
    // taken as Type1.
    EXPECT_EQ(font.m.type, fnt_Type1);
    EXPECT_EQ(font.hasdescriptor, 0);

    // A Type 3 matrix of the wrong shape keeps the identity defaults it lacks.
    Define(6, Dict({{"Subtype", Name("Type3")}, {"FontMatrix", Arr({Str("a")})},
                    {"FontBBox", Num(3)}, {"FontDescriptor", Dict({{"MissingWidth", Num(700)}})}}));
    ASSERT_EQ(Parse(6), 0);
    // The default 1.0 means that no matrix was read. Put through the usual rule it would scale by
    // 1000 and turn the width 700 into 700000.
    EXPECT_DOUBLE_EQ(font.matrix[0], 1.0);
    EXPECT_EQ(font.m.defWidth, 700) << "a matrix without a first number scales nothing";

    // An object number that does not exist (the Type 3 font above was font_1).
    ASSERT_EQ(Parse(1234567), 0);
    EXPECT_STREQ(font.name, "font_2");
}

// A long array is walked once per question: the reading stays linear.
TEST_F(SrcFontTest, LargeArraysStayCheap)
{
    // The time is not asserted; the size makes it felt. A walk from the start for each of 50000
    // elements would take over a billion steps, while one walk for each question is done at once.
    std::vector<Obj> many(50000, Num(1));
    Obj w = Arr(many);
    Define(2, CidFont("CIDFontType2", "Wide", {{"W2", w}}));
    std::vector<Obj> descendants(50000, Ref(2));
    Define(1, Dict({{"Subtype", Name("Type0")}, {"DescendantFonts", Arr(descendants)}}));
    ASSERT_EQ(Parse(1), 0);
    EXPECT_EQ(font.m.type, fnt_CIDFontType2);
    // The parent has no BaseFont, so the name comes from the first descendant. The other
    // references in the list do not disturb the result.
    EXPECT_STREQ(font.name, "Wide");
}

// Mode 1 leaves the CMap stack to its owner; without bit 1 it goes. Bits 1 and 2 release the
// core's own glyph names and encodings.
TEST_F(SrcFontTest, DeletingTheContext)
{
    // Kept to compare with after each call. The three calls work on the same context and their
    // order matters: mode 4 comes last because it drops the stack that the checks before it still
    // look at.
    fnt_cmapstack *stack = ctx.cmapstack;
    fnt_delete_pdffont_context(&ctx, 1);
    EXPECT_EQ(ctx.cmapstack, stack);
    // The table is created first, so that the null pointer after mode 3 proves a release and not
    // merely that there was no table.
    pdc_new_pglyphtab(pdc);
    ASSERT_NE(pdc->pglyphtab, nullptr);
    fnt_delete_pdffont_context(&ctx, 3);
    EXPECT_EQ(pdc->pglyphtab, nullptr);
    EXPECT_EQ(pdc->encstack, nullptr);
    EXPECT_EQ(ctx.cmapstack, stack);
    fnt_delete_pdffont_context(&ctx, 4);
    EXPECT_EQ(ctx.cmapstack, nullptr);
}

TEST(SrcFontSweep, ReadingFailsCleanly)
{
    // These outlive the steps of the sweep: the second function fills them, the first uses them
    // and may be left at a failed allocation, and the third releases them. The font is initialised
    // before the reading, so that the clean-up finds a valid record even after an early error.
    fnt_memdoc *doc = nullptr;
    fnt_pdfsource src{};
    fnt_pdffont_context ctx{};
    fnt_font font{};
    vtest::SweepAllocationFailures(
        [&](pdc_core *pdc)
        {
            fnt_init_font(pdc, &font);
            ctx.flags = FNT_PDFFONT_KORB;
            // The third argument is the font's id and the fourth its object number: font 3 is
            // object 1 here, and font 4 below is object 5.
            fnt_parse_pdffont(&ctx, &src, 3, 1, &font);
            EXPECT_STREQ(font.name, "fffe");
            // The record is emptied before it is used for the second font, since the names of the
            // first would otherwise be overwritten and leak.
            fnt_cleanup_font(&font);
            fnt_init_font(pdc, &font);
            fnt_parse_pdffont(&ctx, &src, 4, 5, &font);
            EXPECT_EQ(font.m.type, fnt_OpenTypeC);
        },
        [&](pdc_core *pdc)
        {
            fnt_init_font(pdc, &font);
            doc = fnt_new_memdoc(pdc);
            fnt_memdoc_source(doc, &src);
            fnt_new_pdffont_context(pdc, &ctx);
            // Adds the tree of values to the document first and then gives its root the object
            // number. Until that second step nothing can refer to the tree.
            auto define = [&](int n, const Obj &o) { fnt_memdoc_set_object(doc, n, AddObj(doc, -1, nullptr, o)); };
            define(1, Dict({{"Subtype", Name("TrueType")}, {"BaseFont", Name("\xff\xfe")},
                            {"Encoding", Name("UniJIS-UCS2-H")}, {"FontDescriptor", Ref(2)}}));
            define(2, Dict({{"Flags", Num(4)}, {"FontFile2", Stream()}}));
            define(5, Type0(CidFont("CIDFontType0", "ABCDEF+Otf", {{"FontDescriptor", Ref(6)}})));
            define(6, Dict({{"FontName", Name("ABCDEF+Otf")}, {"FontFile3", Stream({{"Subtype", Name("OpenType")}})}}));
        },
        [&](pdc_core *, int)
        {
            fnt_cleanup_font(&font);
            fnt_delete_pdffont_context(&ctx, 0);
            fnt_delete_memdoc(doc);
            // Cleared so that the next round does not start with a pointer to a deleted document.
            doc = nullptr;
        });
}

// Building the document itself fails cleanly too.
TEST(SrcFontSweep, BuildingTheDocumentFailsCleanly)
{
    // Written inside the sweep and read again after an error may have jumped out of the step,
    // hence the volatile pointer.
    fnt_memdoc *volatile doc = nullptr;
    // The trees exist before the sweep: no frame an error crosses owns one.
    const Obj simple = WidthsAndDifferences();
    const Obj type0 = Type0(Ref(3));
    vtest::SweepAllocationFailures(
        [&](pdc_core *pdc)
        {
            doc = fnt_new_memdoc(pdc);
            // Values belong to the document as soon as they are added, so a tree that is only half
            // built when an allocation fails goes away with fnt_delete_memdoc and needs no
            // clean-up of its own.
            fnt_memdoc_set_object(doc, 1, AddObj(doc, -1, nullptr, simple));
            fnt_memdoc_set_object(doc, 2, AddObj(doc, -1, nullptr, type0));
        },
        NoStep(),
        [&](pdc_core *, int)
        {
            fnt_delete_memdoc(doc);
            doc = nullptr;
        });
}

} // namespace
