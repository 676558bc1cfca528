// TrueType and OpenType font files as PDF fonts: loading, the encoding and embedding
// decisions, the CID font objects and font programs, read back by poppler, qpdf and mutool.
#include "font_test_util.h"

#include <regex>
#include <sys/stat.h>
#include <vector>

#include "document/pdf_document.h"
#include "output/pdc_output.h"

using vtest::FontTest;

namespace
{

const char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool Exists(const char *path)
{
    struct stat st;
    return stat(path, &st) == 0;
}

#define REQUIRE_FONT(path, package)                                                                \
    if (!Exists(path))                                                                             \
    GTEST_SKIP() << path << " missing (Debian package " package ")"


unsigned Get16(const std::string &d, size_t pos)
{
    return (static_cast<unsigned char>(d[pos]) << 8) | static_cast<unsigned char>(d[pos + 1]);
}

// Offset of a table of an sfnt image (0 when absent).
size_t TableOffset(const std::string &d, const char *tag)
{
    unsigned n = Get16(d, 4);
    for (unsigned i = 0; i < n; ++i)
        if (d.compare(12 + 16 * i, 4, tag) == 0)
        {
            size_t e = 12 + 16 * i + 8;
            return (static_cast<size_t>(static_cast<unsigned char>(d[e])) << 24) |
                   (static_cast<unsigned char>(d[e + 1]) << 16) |
                   (static_cast<unsigned char>(d[e + 2]) << 8) | static_cast<unsigned char>(d[e + 3]);
        }
    return 0;
}

void Put16(std::string &d, size_t pos, unsigned v)
{
    d[pos] = static_cast<char>(v >> 8);
    d[pos + 1] = static_cast<char>(v & 0xFF);
}

} // namespace

struct TTFontTest : FontTest
{
    std::string path;

    // Loads fonts by FontOutline resources named after their files.
    void AddOutline(const std::string &name, const std::string &file)
    {
        PDF_set_option(p, ("FontOutline={" + name + " {" + file + "}}").c_str());
    }

    // Shows `text` (ASCII) with the font on one page: glyphs marked used, codes written as
    // the font's output encoding wants them.
    void ShowText(int h, const std::string &text)
    {
        pdf_font *font = Font(h);
        pdf_mark_font_used(p, h);
        std::string codes;
        char buf[8];
        for (char c : text)
        {
            int gid = pdf_unicode2gid(p, font, static_cast<unsigned char>(c));
            pdf_set_unicode_glyph_used(p, font, static_cast<unsigned char>(c), pdc_false);
            if (font->codesize == 2 || font->cidfont)
                snprintf(buf, sizeof buf, "%04X", gid);
            else
                snprintf(buf, sizeof buf, "%02X", static_cast<unsigned char>(c));
            codes += buf;
        }
        pdc_printf(p->out, "BT /F%d 24 Tf 72 700 Td <%s> Tj ET\n", h, codes.c_str());
    }

    // One document with one page that shows `text` in the font; returns its handle.
    int WriteWith(const std::string &name, const std::string &enc, const std::string &opts,
                  const std::string &text = "Hello", const std::string &docopts = "")
    {
        const ::testing::TestInfo *info = ::testing::UnitTest::GetInstance()->current_test_info();
        path = Path(std::string("ttfont.") + info->name() + ".pdf");
        EXPECT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ("objectstreams={none} " + docopts).c_str()));
        PDF_begin_page_ext(p, 595, 842, "");
        int h = PDF_load_font(p, name.c_str(), 0, enc.c_str(), opts.c_str());
        EXPECT_GE(h, 0) << PDF_get_errmsg(p);
        if (h >= 0)
            ShowText(h, text);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        return h;
    }

    std::string Fonts() { return vtest::ToolOutput("pdffonts", path); }
};

TEST_F(TTFontTest, DejaVuWinAnsiBecomesEmbeddedIdentityCidFont)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    AddOutline("DejaVuSans", kDejaVu);
    WriteWith("DejaVuSans", "winansi", "");
    ASSERT_QPDF_OK(path);
    std::string fonts = Fonts();
    EXPECT_TRUE(std::regex_search(fonts, std::regex("DejaVuSans +CID TrueType +Identity-H +yes")))
        << fonts;
    EXPECT_NE(std::string::npos, vtest::PdfToText(path).find("Hello"));
}

// DejaVu Sans with another embedding-permission word: a file of its own per value.
std::string DejaVuWithFsType(unsigned fstype)
{
    std::string d = vtest::ReadFile(kDejaVu);
    size_t os2 = TableOffset(d, "OS/2");
    Put16(d, os2 + 8, fstype);
    char name[64];
    snprintf(name, sizeof name, "dejavu-fstype-%04x.ttf", fstype);
    return vtest::WriteTemp(name, d.data(), d.size());
}

TEST_F(TTFontTest, EmbeddingPermissionIsReadBitByBit)
{
    REQUIRE_FONT(kDejaVu, "fonts-dejavu-core");
    const std::string refused =
        "Font 'Permission' with encoding 'winansi': Font cannot be embedded due to licensing "
        "restrictions in the font file";
    struct Row
    {
        unsigned fstype;
        const char *opts;
        int errnum;
        int embedded;
        int wholefont;
    } rows[] = {
        {0x0000, "", 0, 1, 0},      // installable
        {0x0002, "", 7068, 0, 0},   // restricted
        {0x0102, "", 7068, 0, 0},   // restricted, no subsetting: was taken as embeddable
        {0x0202, "", 7068, 0, 0},   // restricted, bitmap only: was taken as embeddable
        {0x0200, "", 7068, 0, 0},   // bitmap embedding only: outlines may not be embedded
        {0x0006, "", 0, 1, 0},      // restricted bit with preview & print: embeddable
        {0x000A, "", 0, 1, 0},      // restricted bit with editable: embeddable
        {0x0100, "", 0, 1, 1},      // no subsetting: the whole font is embedded
        {0x0002, "skipembedding={fstype}", 0, 0, 0},
    };
    for (const Row &r : rows)
    {
        std::string file = DejaVuWithFsType(r.fstype);
        AddOutline("Permission", file);
        std::string msg;
        int h = -1;
        int errnum = LoadErr("Permission", "winansi", r.opts, &msg, &h);
        EXPECT_EQ(r.errnum, errnum) << std::hex << r.fstype << " " << msg;
        if (r.errnum != 0)
        {
            EXPECT_EQ(refused, msg) << std::hex << r.fstype;
            continue;
        }
        ASSERT_GE(h, 0) << msg;
        EXPECT_EQ(r.embedded, Font(h)->opt.embedding) << std::hex << r.fstype;
        EXPECT_EQ(r.wholefont, Font(h)->wholefont) << std::hex << r.fstype;
        if (r.wholefont)
        {
            EXPECT_EQ(0, Font(h)->opt.subsetting);
        }
        PDF_close_font(p, h);
    }
}
