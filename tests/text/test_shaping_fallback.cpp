// Shaped lines whose characters come partly from fallback fonts: the characters the font lacks
// are shaped in their fallback font, the line is split into runs per font, and widths and
// texts come out as if each part had been set in its own font.
#include <string>
#include <vector>

#include "../document/doc_test_util.h"
#include "shaping_test_util.h"
#include "text_test_util.h"

namespace
{

const std::string kSans = std::string(vtest::kDejaVuDir) + "/DejaVuSans.ttf";
const std::string kSerif = std::string(vtest::kDejaVuDir) + "/DejaVuSerif.ttf";

const char kSalam[] = "\xD8\xB3\xD9\x84\xD8\xA7\xD9\x85";
const char kBayt[] = "\xD8\xA8\xD9\x8E\xD9\x8A\xD9\x92\xD8\xAA\xD9\x8C"; // with harakat

// The sum of hb-shape's advances at 1000 units per em; `options` go to hb-shape.
double HbAdvance(const std::string &font, const std::string &text, const char *options = "")
{
    std::string out;
    vtest::RunCommand(std::string("LC_ALL=C.UTF-8 hb-shape --features=-kern,-liga,-clig "
                                  "--font-size=1000 --output-format=json ") +
                          options + " " +
                          vtest::ShellQuote(font) + " " + vtest::ShellQuote(text),
                      &out);
    double sum = 0;
    for (size_t at = out.find("\"ax\":"); at != std::string::npos; at = out.find("\"ax\":", at + 1))
        sum += atof(out.c_str() + at + 5);
    return sum;
}

struct ShapedFallback : vtest::DejaVuTextTest
{
    // DejaVu Serif has no Arabic: DejaVu Sans stands in for it.
    std::string Line(const std::string &text, const char *fallbackopts, double *width)
    {
        return Content([&] {
            std::string load = std::string("embedding fallbackfonts={{fontname=DejaVuSans "
                                           "encoding=unicode embedding ") +
                               fallbackopts + "}}";
            int serif = PDF_load_font(p, "DejaVuSerif", 0, "unicode", load.c_str());
            ASSERT_GE(serif, 0) << PDF_get_errmsg(p);
            std::string opts = "font=" + std::to_string(serif) +
                               " fontsize=20 shaping=true script=_auto textformat=utf8";
            PDF_fit_textline(p, text.c_str(), 0, 50, 700, opts.c_str());
            *width = PDF_info_textline(p, text.c_str(), 0, "width", opts.c_str());
        });
    }
};

TEST_F(ShapedFallback, CharactersTheFontLacksAreShapedInTheirFallbackFont)
{
    struct Case
    {
        const char *fault;
        std::string before, arabic, after; // the Latin parts are the serif font's
    } cases[] = {
        {"Arabic with harakat and lam-alef", "", std::string(kBayt) + " " + kSalam, ""},
        {"Arabic inside Latin", "abc ", kSalam, " def"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        std::string text = c.before + c.arabic + c.after;
        double width = 0;
        std::string content = Line(text, "", &width);
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        // the Arabic glyphs are those DejaVu Sans itself shapes: joining forms, lam-alef and
        // the space between the words, which the serif font has, from the serif font
        std::vector<int> want = vtest::HbShape(kSerif.c_str(), c.before, "ltr");
        std::vector<int> arabic;
        size_t space = c.arabic.find(' ');
        if (space == std::string::npos)
            arabic = vtest::HbShape(kSans.c_str(), c.arabic, "rtl");
        else
        {
            // right to left: the second word stands first
            arabic = vtest::HbShape(kSans.c_str(), c.arabic.substr(space + 1), "rtl");
            std::vector<int> sp = vtest::HbShape(kSerif.c_str(), " ", "ltr");
            std::vector<int> first = vtest::HbShape(kSans.c_str(), c.arabic.substr(0, space), "rtl");
            arabic.insert(arabic.end(), sp.begin(), sp.end());
            arabic.insert(arabic.end(), first.begin(), first.end());
        }
        want.insert(want.end(), arabic.begin(), arabic.end());
        std::vector<int> after = vtest::HbShape(kSerif.c_str(), c.after, "ltr");
        want.insert(want.end(), after.begin(), after.end());
        EXPECT_EQ(want, vtest::ShownGlyphs(content)) << content;

        // each part as wide as in its own font
        double expected = 0;
        for (const std::string &latin : {c.before, c.after})
            expected += HbAdvance(kSerif, latin) * 20 / 1000;
        if (space != std::string::npos)
        {
            expected += HbAdvance(kSerif, " ") * 20 / 1000;
            expected += HbAdvance(kSans, c.arabic.substr(0, space)) * 20 / 1000;
            expected += HbAdvance(kSans, c.arabic.substr(space + 1)) * 20 / 1000;
        }
        else
        {
            expected += HbAdvance(kSans, c.arabic) * 20 / 1000;
        }
        EXPECT_NEAR(expected, width, 0.05);

        std::string read = vtest::PdfToText(path);
        for (const char *word : {kSalam, "abc", "def"})
        {
            if (text.find(word) != std::string::npos)
            {
                EXPECT_NE(std::string::npos, read.find(word)) << read;
            }
        }
        std::string fonts = vtest::ToolOutput("pdffonts", path);
        EXPECT_NE(std::string::npos, fonts.find("DejaVuSerif")) << fonts;
        EXPECT_NE(std::string::npos, fonts.find("DejaVuSans")) << fonts;
    }
}

TEST_F(ShapedFallback, AFallbackFontWithoutLayoutTablesTakesItsCharactersOneByOne)
{
    double width = 0;
    std::string content = Line(kSalam, "readshaping=false", &width);
    EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    // HarfBuzz's own fallback shaper maps each character to its glyph, last letter first
    EXPECT_EQ(vtest::HbShape(kSans.c_str(), kSalam, "rtl", "--shapers=fallback"),
              vtest::ShownGlyphs(content))
        << content;
    EXPECT_NEAR(HbAdvance(kSans, kSalam, "--shapers=fallback") * 20 / 1000, width, 0.05);
}

} // namespace
