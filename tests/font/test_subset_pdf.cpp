// Subset fonts in written documents: what pdffonts, pdftotext, pdftoppm, mutool and fontTools
// make of the embedded programs.
#include "font_test_util.h"

#include <stdio.h>

#include <map>
#include <regex>
#include <string>

#include "../fontfile/tt_test_util.h"
#include "../support/pdf_check.h"
#include "output/pdc_output.h"
#include "subset_test_util.h"

namespace
{

const vtest::SystemFont kDejaVu = {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                   "fonts-dejavu-core"};
const vtest::SystemFont kNimbus = {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
                                   "fonts-urw-base35"};

std::string Shell(const std::string &cmd)
{
    std::string out;
    vtest::RunCommand(cmd, &out);
    return out;
}

// Dark pixels of a binary PGM (P5, 8 bit).
long DarkPixels(const std::string &pgm)
{
    std::string d = vtest::ReadFile(pgm);
    int w = 0, h = 0, max = 0, n = 0;
    if (sscanf(d.c_str(), "P5 %d %d %d%n", &w, &h, &max, &n) != 3 || w <= 0 || h <= 0)
        return -1;
    size_t start = (size_t)n + 1;
    if (d.size() < start + (size_t)w * h)
        return -1;
    long dark = 0;
    for (size_t i = start; i < start + (size_t)w * h; ++i)
        dark += (unsigned char)d[i] < 128;
    return dark;
}

struct SubsetPdfTest : vtest::FontTest
{
    std::string path;

    // One page showing `text` (ASCII) in the font as glyph-id codes of an Identity-coded font.
    int Write(const std::string &name, const std::string &fontfile, const std::string &text,
              const std::string &enc = "winansi", const std::string &opts = "")
    {
        path = Path(name + ".pdf");
        EXPECT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "objectstreams={none}"));
        PDF_begin_page_ext(p, 300, 300, "");
        PDF_set_option(p, ("FontOutline={SubsetFont {" + fontfile + "}}").c_str());
        int h = PDF_load_font(p, "SubsetFont", 0, enc.c_str(), opts.c_str());
        EXPECT_GE(h, 0) << PDF_get_errmsg(p);
        if (h >= 0)
        {
            pdf_font *font = Font(h);
            pdf_mark_font_used(p, h);
            std::string codes;
            for (char c : text)
            {
                int gid = pdf_unicode2gid(p, font, (unsigned char)c);
                pdf_set_unicode_glyph_used(p, font, (unsigned char)c, pdc_false);
                char buf[8];
                if (font->cidfont)
                    snprintf(buf, sizeof buf, "%04X", gid);
                else
                {
                    // codes handed out on demand (the text stays inside the first font)
                    EXPECT_GE(font->nextcode, 0);
                    EXPECT_EQ(h, pdf_get_code_for_gid(p, h, gid));
                    snprintf(buf, sizeof buf, "%02X", Font(h)->ft.gid2code[gid]);
                }
                codes += buf;
            }
            pdc_printf(p->out, "BT /F%d 40 Tf 10 250 Td <%s> Tj ET\n", h, codes.c_str());
        }
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        return h;
    }

    // The embedded font programs, extracted by mutool into a fresh directory.
    std::string Extract()
    {
        std::string dir = Path("extract-" + std::to_string(rand()));
        Shell("rm -rf '" + dir + "' && mkdir -p '" + dir + "' && cd '" + dir +
              "' && mutool extract '" + path + "'");
        return dir;
    }

    // Both renderers draw something on the page.
    void ExpectRendered()
    {
        std::string base = Path("render");
        Shell("pdftoppm -r 50 -gray -singlefile '" + path + "' '" + base + "'");
        EXPECT_GT(DarkPixels(base + ".pgm"), 50) << "pdftoppm shows the glyphs";
        Shell("mutool draw -q -r 50 -c gray -o '" + base + "-mu.pgm' '" + path + "' 1");
        EXPECT_GT(DarkPixels(base + "-mu.pgm"), 50) << "mutool shows the glyphs";
    }

    std::map<std::string, std::string> Check(const std::string &mode, const std::string &file)
    {
        return vtest::FontToolsCheck(mode, file);
    }
};

TEST_F(SubsetPdfTest, TrueTypeFontIsEmbeddedAsTaggedSubset)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    Write("subset-dejavu", kDejaVu.path, "Hello");
    ASSERT_QPDF_OK(path);
    std::string fonts = vtest::ToolOutput("pdffonts", path);
    std::smatch m;
    ASSERT_TRUE(std::regex_search(fonts, m,
                                  std::regex("([A-Z]{6})\\+DejaVuSans +CID TrueType +Identity-H +"
                                             "yes +yes +yes")))
        << fonts;
    EXPECT_EQ(vtest::PdfToText(path).substr(0, 5), "Hello");
    ExpectRendered();

    std::string dir = Extract();
    std::string ttf = Shell("ls '" + dir + "'/*.ttf | head -1");
    ttf.erase(ttf.find_last_not_of("\n") + 1);
    ASSERT_FALSE(ttf.empty()) << "mutool extracts the FontFile2 program";
    auto kv = Check("sfnt", ttf);
    auto orig = Check("sfnt", kDejaVu.path);
    EXPECT_EQ(kv["loca"], orig["loca"]) << "glyph ids are kept";
    EXPECT_EQ(kv["tables"], "cvt,fpgm,glyf,head,hhea,hmtx,loca,maxp,prep") << kv["output"];
    EXPECT_EQ(kv["checksum"], "ok");
}

TEST_F(SubsetPdfTest, TestRunModeGivesTheSameTagInTwoDocuments)
{
    VTEST_REQUIRE_FONT(kDejaVu);
    p->pdc->ptfrun = pdc_true;
    std::string names[2];
    for (std::string &name : names)
    {
        Write("subset-testrun", kDejaVu.path, "Same text");
        std::string fonts = vtest::ToolOutput("pdffonts", path);
        std::smatch m;
        ASSERT_TRUE(std::regex_search(fonts, m, std::regex("[A-Z]{6}\\+DejaVuSans"))) << fonts;
        name = m[0];
    }
    EXPECT_EQ(names[0], names[1]);
}

TEST_F(SubsetPdfTest, OpenTypeCffFontSubsets)
{
    VTEST_REQUIRE_FONT(kNimbus);
    struct Row
    {
        const char *opts;
        const char *pdffonts;
        const char *cid;
    } rows[] = {
        // a simple font with codes on demand keeps its names
        {"embedding", "[A-Z]{6}\\+NimbusSans-Regular +Type 1C +Custom +yes +yes", "0"},
        // a CID font: the name-keyed program becomes CID-keyed
        {"embedding vertical", "[A-Z]{6}\\+NimbusSans-Regular +CID Type 0C +Identity-V +yes +yes",
         "1"},
    };
    for (const Row &row : rows)
    {
        Write(std::string("subset-nimbus-") + row.cid, kNimbus.path, "Hello", "unicode", row.opts);
        ASSERT_QPDF_OK(path);
        std::string fonts = vtest::ToolOutput("pdffonts", path);
        EXPECT_TRUE(std::regex_search(fonts, std::regex(row.pdffonts))) << row.opts << "\n" << fonts;
        ExpectRendered();

        std::string dir = Extract();
        std::string cff = Shell("ls '" + dir + "'/*.cff '" + dir + "'/*.cid 2>/dev/null | head -1");
        cff.erase(cff.find_last_not_of("\n") + 1);
        ASSERT_FALSE(cff.empty()) << "mutool extracts the FontFile3 program";
        auto kv = Check("cff", cff);
        EXPECT_EQ(kv["cid"], row.cid) << kv["output"];
        EXPECT_EQ(kv["glyphs"], "5") << ".notdef and H, e, l, o";
        EXPECT_EQ(kv["drawn"], "5");
        if (std::string(row.cid) == "1")
            EXPECT_EQ(kv["ros"], "Adobe-Identity-0");
        else
            EXPECT_EQ(kv["charset"], ".notdef,H,e,l,o");
    }
}

// The ToUnicode map of a subset one-byte font lists the codes of its used glyphs, one bfchar
// entry each, and readers get the text back from it.
TEST_F(SubsetPdfTest, SubsetSimpleFontMapsItsUsedCodes)
{
    VTEST_REQUIRE_FONT(kNimbus);
    Write("subset-nimbus-tounicode", kNimbus.path, "Hello", "unicode", "embedding");
    ASSERT_QPDF_OK(path);
    std::string qdf = vtest::QdfText(path);
    size_t cmap = qdf.find("/CMapName/Adobe-Identity-UCS");
    ASSERT_NE(std::string::npos, cmap) << qdf;
    std::string map = qdf.substr(cmap, qdf.find("endcmap", cmap) - cmap);
    EXPECT_EQ(std::string::npos, map.find("bfrange")) << map;
    // H, e, l, o: four codes in one block
    EXPECT_TRUE(std::regex_search(map, std::regex("4 beginbfchar\n(<[0-9A-F]{2}><00(48|65|6C|6F)>\n){4}endbfchar")))
        << map;
    EXPECT_EQ("Hello", vtest::PdfToText(path).substr(0, 5));
}

// A CID-keyed font whose scale is in its Font DICT keeps it in the subset: the box glyph is
// drawn at its size, not 2048 times larger.
TEST_F(SubsetPdfTest, CidFontKeepsTheMatrixOfItsFontDict)
{
    std::string font = std::string(VELLOX_FIXTURES) + "/fontfile/cid-fd-matrix.otf";
    for (const char *opts : {"embedding subsetting", "embedding subsetting=false"})
    {
        SCOPED_TRACE(opts);
        Write(strstr(opts, "false") ? "cid-fd-matrix-whole" : "cid-fd-matrix-subset", font, "A",
              "unicode", opts);
        ASSERT_QPDF_OK(path);
        std::string base = Path("cid-fd-matrix-render");
        Shell("pdftoppm -r 50 -gray -singlefile '" + path + "' '" + base + "'");
        // 40 points x 1536/2048 at 50 dpi: about 21 x 21 pixels
        long dark = DarkPixels(base + ".pgm");
        EXPECT_GT(dark, 300);
        EXPECT_LT(dark, 600);
        // mutool draws with the Top DICT's matrix alone, the file's own program too: it is
        // asked only to read the page without complaint
        EXPECT_EQ("", Shell("mutool draw -q -o /dev/null '" + path + "' 2>&1 | grep -v 'ICC support'"));

        std::string dir = Extract();
        std::string cff = Shell("ls '" + dir + "'/*.cff '" + dir + "'/*.cid 2>/dev/null | head -1");
        cff.erase(cff.find_last_not_of("\n") + 1);
        ASSERT_FALSE(cff.empty());
        auto kv = Check("cff", cff);
        EXPECT_EQ(kv["fdmatrices"], "0.000488281 0 0 0.000488281 0 0") << kv["output"];
        EXPECT_EQ(kv["drawn"], kv["glyphs"]);
    }
}

} // namespace
