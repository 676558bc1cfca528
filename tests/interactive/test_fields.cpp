// Form fields through the C API: field dictionaries and the form dictionary as qpdf reads
// them, the flag arithmetic, group names and refusals, button states rendered by poppler
// and MuPDF, tagged fields and an allocation sweep.
#include <string.h>

#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "inter_test_util.h"

#include "../color/icc_test_util.h"

#include "api/pdf_lib.h"

namespace
{
using vtest::QdfDoc;
using vtest::RefOf;

// The fixture builds a PDF through the C API and leaves it at `path`. Tests call Begin, create
// their fields and call End, and only then read the file back, because the checks work on the
// written document and not on the library's state. Tests with options or items that must come
// before the first page open the document themselves and set `path` by hand.
struct FieldTest : vtest::DocTest
{
    // Begin sets this, as do tests that open their own document; End does not clear it, so
    // AcroForm() and the renderers read the file begun last.
    std::string path;
    // A handle of the document now open. It stays -1 in tests that load no font, which works only
    // as long as their fields need none.
    int font = -1;
    // The font is loaded before the page starts, so its handle is ready for every option list made
    // with Font(). Only the opening of the document is asserted: ASSERT_EQ in a void function
    // leaves this function, not the test that called it. A test may call Begin again for a further
    // document.
    void Begin(const std::string &name, const std::string &optlist = "")
    {
        path = Path(name);
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, optlist.c_str()));
        font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        PDF_begin_page_ext(p, 300, 300, "");
    }
    // The page has to be closed before its document. The file is complete only after the second
    // call, so QdfDoc, qpdf and the renderers come after End.
    void End()
    {
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    // The leading blank lets the result be appended straight to another option list: "caption=Go"
    // and handle 0 give "caption=Go font=0". With nothing before it, it is a valid list of its
    // own.
    std::string Font() { return " font=" + std::to_string(font); }
    // The widgets of the page in /Annots order.
    std::vector<std::string> Widgets(const QdfDoc &d)
    {
        std::vector<std::string> out;
        // The blank after "/Page" keeps the page tree's "/Type /Pages" from matching. The array is
        // looked up as an object of its own, so /Annots must be an indirect reference.
        std::string arr = d.Obj(RefOf(d.Find("/Type /Page "), "/Annots"));
        std::regex ref("(\\d+) 0 R");
        // Each "12 0 R" gives object number 12, and the text of that object goes into the result.
        // Nothing filters by subtype, so an annotation that is not a field is returned too and
        // shifts the indexes of the fields after it.
        for (auto it = std::sregex_iterator(arr.begin(), arr.end(), ref); it != std::sregex_iterator(); ++it)
            out.push_back(d.Obj(std::stoi((*it)[1])));
        return out;
    }
    // qpdf's acroform section of the JSON view.
    std::string AcroForm()
    {
        // Runs of white space become single blanks, so a check can look for "\"fullname\":
        // \"name\"" without knowing how qpdf indents or breaks its lines.
        std::string json = vtest::ToolOutput("qpdf --json --json-key=acroform", path);
        return std::regex_replace(json, std::regex("\\s+"), " ");
    }
};

// A plain substring test: a needle ending in a digit also matches a longer number, and "/T " needs
// its blank to tell a field name from /TU or /Type. Where a value has to match to its end, the
// needle carries the following delimiter or the test uses a regular expression.
bool Has(const std::string &s, const std::string &part)
{
    return s.find(part) != std::string::npos;
}

// Mean gray (255 white) of a w x h region of a rendered page, read by netpbm.
double MeanGray(const std::string &img, int x, int y, int w, int h)
{
    // Here y counts pixels from the top of the image, while field rectangles count points from the
    // bottom of the page. At the 72 dpi of RenderBoth a pixel is a point, so a field whose upper
    // edge is at 240 on a page 300 high starts at y = 60.
    std::string out;
    std::string cmd = "pamcut -left " + std::to_string(x) + " -top " + std::to_string(y) + " -width " +
                      std::to_string(w) + " -height " + std::to_string(h) + " " + vtest::ShellQuote(img) +
                      " | pamsumm -mean -brief";
    // A failed command gives -1, which lies outside the gray range of 0 to 255.
    if (vtest::RunCommand(cmd, &out) != 0)
        return -1;
    return std::stod(out);
}

// Renders page 1 with poppler and MuPDF into gray maps; their paths, poppler's messages in `log`.
std::vector<std::string> RenderBoth(const std::string &path, std::string *log)
{
    // The two tools name their output differently: pdftoppm takes a prefix and adds ".pgm" itself,
    // mutool takes the whole file name. Hence the suffix is added to only one of the two in the
    // returned list.
    std::string ppm = path + ".poppler", mu = path + ".mupdf.pgm", out;
    // With -singlefile pdftoppm leaves the page number out of the file name, so the name can be
    // told in advance.
    EXPECT_EQ(0, vtest::RunCommand("pdftoppm -gray -r 72 -singlefile " + vtest::ShellQuote(path) + " " +
                                       vtest::ShellQuote(ppm),
                                   log));
    // What mutool prints goes to a string of its own, so that `log` holds poppler's messages alone
    // and a test can search it for poppler's complaints.
    EXPECT_EQ(0, vtest::RunCommand("mutool draw -q -r 72 -c gray -o " + vtest::ShellQuote(mu) + " " +
                                       vtest::ShellQuote(path) + " 1",
                                   &out));
    return {ppm + ".pgm", mu};
}

// Flag arithmetic: the option list of one field and its /Ff and /F.
TEST_F(FieldTest, FlagsAddUpAsTheOptionsSay)
{
    // The numbers are sums of flag bits. The first row is 4096 (multiline) + 4194304 (no spell
    // check) + 8388608 (no scrolling) = 12587008; the second is 8192 (password) + 1 (read-only) +
    // 2 (required) + 4 (no export) = 8199. In /F, 4 is print: noview gives 32 + 4 = 36, locked 128
    // + 4 = 132, and noprint alone leaves 0, for which no entry is written.
    struct Case
    {
        const char *type;
        const char *optlist;
        const char *ff; // "" none
        const char *f;  // "" none
    } const cases[] = {
        {"textfield", "multiline scrollable=false spellcheck=false", "/Ff 12587008", "/F 4"},
        {"textfield", "password readonly required exportable=false", "/Ff 8199", "/F 4"},
        {"textfield", "comb maxchar=5 fileselect=false", "/Ff 16777216", "/F 4"},
        {"textfield", "richtext fontsize=10 scrollable spellcheck", "/Ff 33554432", "/F 4"},
        {"combobox", "editable sorted itemtextlist={a b}", "/Ff 917504", "/F 4"},
        {"listbox", "multiselect commitonselect itemtextlist={a b}", "/Ff 69206016", "/F 4"},
        {"checkbox", "display={hidden noprint}", "", "/F 2"},
        {"checkbox", "display=noview", "", "/F 36"},
        {"checkbox", "display=noprint", "", ""},
        {"checkbox", "locked", "", "/F 132"},
        {"pushbutton", "caption=Go", "/Ff 65536", "/F 4"},
    };
    Begin("flags.pdf");
    int i = 0;
    for (const Case &c : cases)
    {
        // Every row gets the font, the check boxes too, so the table need not say which types
        // require one.
        std::string opts = std::string(c.optlist) + Font();
        // The index makes the name unique and moves the rectangle up by 20 units; each is 15 high,
        // so neighbours do not overlap and the last, from 210 to 225, still fits the page.
        PDF_create_field(p, 10, 10 + 20 * i, 100, 25 + 20 * i, ("f" + std::to_string(i)).c_str(), 0, c.type,
                         opts.c_str());
        ++i;
    }
    End();
    QdfDoc d(path);
    std::vector<std::string> w = Widgets(d);
    // The loop below indexes both lists with one counter, so a missing or extra widget has to end
    // the test here.
    ASSERT_EQ(std::size(cases), w.size());
    for (size_t k = 0; k < w.size(); ++k)
    {
        const Case &c = cases[k];
        std::smatch ff, f;
        // A search without a match leaves the result empty and str() gives "", which is how the
        // table's "" comes to mean that the entry is absent.
        std::regex_search(w[k], ff, std::regex("/Ff \\d+"));
        // The blank after "/F" keeps this search from finding /Ff or /FT.
        std::regex_search(w[k], f, std::regex("/F \\d+"));
        EXPECT_EQ(c.ff, ff.str()) << c.type << " " << c.optlist;
        EXPECT_EQ(c.f, f.str()) << c.type << " " << c.optlist;
    }
}

// A rich-text field carries the default style of its font, size, colour and alignment; the
// family's kind and the slant come from the font's descriptor flags.
TEST_F(FieldTest, RichTextFieldsCarryTheirDefaultStyle)
{
    // `style` is only the part of /DS that depends on the font. The rest is the same for all rows:
    // fontsize=12 becomes 12pt, alignment=center becomes text-align:center and {rgb 0 0 1} becomes
    // #0000FF. The closing parenthesis in the check makes sure that nothing follows the colour.
    struct Case
    {
        const char *font;
        const char *style;
    } const cases[] = {
        {"Helvetica", "font-family:Helvetica;font-weight:400;"},
        {"Helvetica-Oblique", "font-family:Helvetica-Oblique;font-style:italic;font-weight:400;"},
        {"Courier", "font-family:Courier,serif,monospace;font-weight:500;"},
    };
    Begin("richtext-field.pdf");
    int i = 0;
    for (const Case &c : cases)
    {
        // A local handle is used here, not the fixture's font, since each row is about the
        // descriptor of its own font.
        int f = PDF_load_font(p, c.font, 0, "winansi", "");
        std::string opts = "richtext fontsize=12 fillcolor={rgb 0 0 1} alignment=center font=" + std::to_string(f);
        PDF_create_field(p, 10, 10 + 40 * i, 200, 40 + 40 * i, ("note" + std::to_string(i)).c_str(), 0, "textfield",
                         opts.c_str());
        ++i;
    }
    End();
    QdfDoc d(path);
    std::vector<std::string> w = Widgets(d);
    ASSERT_EQ(std::size(cases), w.size());
    for (size_t k = 0; k < w.size(); ++k)
        EXPECT_TRUE(Has(w[k], "/DS (" + std::string(cases[k].style) + "font-size:12pt;text-align:center;color:#0000FF)"))
            << w[k];
}

// A field's text is written by the viewer in codes of its font: a CID font of glyph ids
// becomes the same font with WinAnsi codes for the field, listed as a TrueType font.
TEST_F(FieldTest, GlyphIdFontsAreLoadedAgainForFieldText)
{
    Begin("glyphid-field.pdf");
    // The outline is bound to the name before the font is loaded under that name. The test needs
    // the DejaVu font installed at this path.
    PDF_set_option(p, "FontOutline={DejaVuSans {/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}}");
    int cid = PDF_load_font(p, "DejaVuSans", 0, "glyphid", "embedding");
    // A negative handle means that the load failed; the message says why, for instance when the
    // font file is not installed.
    ASSERT_GE(cid, 0) << PDF_get_errmsg(p);
    std::string opts = "fontsize=12 font=" + std::to_string(cid);
    PDF_create_field(p, 10, 10, 200, 40, "name", 0, "textfield", opts.c_str());
    End();
    QdfDoc d(path);
    std::string acro = d.CatalogRef("/AcroForm");
    ASSERT_FALSE(acro.empty());
    // No text on the page uses the CID font, and the field has its own variant, so the file should
    // hold one TrueType font and no composite font. The Helvetica that Begin loads is of neither
    // kind and does not disturb the counts.
    EXPECT_EQ(0, d.Count("/Subtype /Type0")) << "no CID font is left for the field";
    EXPECT_EQ(1, d.Count("/Subtype /TrueType"));
    std::string out;
    // The exit status alone matters here: poppler must be able to read the font dictionaries.
    EXPECT_EQ(0, vtest::RunCommand("pdffonts " + vtest::ShellQuote(path), &out)) << out;
}

// The numbers of a flat "[ a b c ]" array following `key`.
std::vector<int> Numbers(const std::string &flat, const std::string &key)
{
    std::vector<int> out;
    // The key has to be followed by a direct array; if it is missing or refers to another object,
    // the result is empty.
    size_t at = flat.find(key + " [ ");
    if (at == std::string::npos)
        return out;
    // The 3 skips " [ ". For "/Widths [ 250 333 ]" found at 0 the body starts at 7 + 3 = 10, and
    // its length is the position of the bracket less those 10.
    std::string body = flat.substr(at + key.size() + 3, flat.find(']', at) - at - key.size() - 3);
    // Whole numbers only: "1.5" would come out as the two entries 1 and 5.
    std::regex num("-?\\d+");
    for (auto it = std::sregex_iterator(body.begin(), body.end(), num); it != std::sregex_iterator(); ++it)
        out.push_back(std::stoi(it->str()));
    return out;
}

// A viewer types a field's text in the codes of the form's font. A font of another 8-bit
// encoding gives the field its PDFDocEncoding variant, which the form's resources name together
// with the encoding dictionary; the page keeps the font as loaded. The value € ü must come out
// in the poppler and MuPDF renderings of the field.
TEST_F(FieldTest, EightBitFieldFontsTakeTheirPdfDocEncodingVariant)
{
    struct Case
    {
        // A label for SCOPED_TRACE, so a failure anywhere in the loop shows which row it belongs
        // to.
        const char *fault;
        const char *font;
        const char *encoding;
        const char *loadopts;
        const char *subtype; // of the field's font
        bool unchanged;      // the page's font serves the field
    } const cases[] = {
        {"a standard font in WinAnsi was listed as loaded", "Helvetica", "winansi", "", "/Type1", false},
        {"MacRoman codes put € elsewhere", "Helvetica", "macroman", "", "/Type1", false},
        {"a PDFDocEncoding font is taken as it is", "Helvetica", "pdfdoc", "", "/Type1", true},
        {"a simple TrueType font", "DejaVuSans", "winansi", "simplefont", "/TrueType", false},
        // the page's font is a subset of glyph ids: poppler found no glyph for the value
        {"an embedded TrueType font written as a CID subset", "DejaVuSans", "iso8859-2", "embedding", "/TrueType",
         false},
        {"a Type 3 font", "Boxes", "winansi", "", "/Type3", false},
    };
    int i = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        path = Path("pdfdoc-" + std::to_string(i++) + ".pdf");
        // Opened without Begin, because the options and the Type 3 font come before the page and
        // the row's own font has to be the first on it: the resources are checked under /F0 below.
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        // The field's value is passed as UTF-8 bytes, so the hypertext format is set before any
        // field is made.
        PDF_set_option(p, "hypertextformat=utf8 hypertextencoding=unicode");
        PDF_set_option(p, "FontOutline={DejaVuSans {/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}}");
        if (strcmp(c.font, "Boxes") == 0)
        {
            // The matrix scales by 0.001, so glyphs are drawn in thousandths of the font size. At
            // the field's 24 points the filled rectangle of 400 x 500 units comes out 9.6 x 12
            // points, enough to show in the gray measurement.
            PDF_begin_font(p, "Boxes", 0, 0.001, 0, 0, 0.001, 0, 0, "");
            // Space, A, euro and u with dieresis: the three characters of the field's value are
            // among them.
            for (int uv : {0x20, 0x41, 0x20AC, 0xFC})
            {
                PDF_begin_glyph_ext(p, uv, "width=600 boundingbox={0 0 500 500}");
                PDF_rect(p, 50, 0, 400, 500);
                PDF_fill(p);
                PDF_end_glyph(p);
            }
            PDF_end_font(p);
        }
        // Stored in the fixture's member, so that Font() in the field's option list names the font
        // of this row.
        font = PDF_load_font(p, c.font, 0, c.encoding, c.loadopts);
        ASSERT_GE(font, 0) << PDF_get_errmsg(p);
        PDF_begin_page_ext(p, 300, 300, "");
        PDF_setfont(p, font, 12);
        // Text on the page makes the file use the font as loaded, beside the one for the field.
        // Without it there would be no page font to compare with at the end of the loop.
        PDF_fit_textline(p, "Hallo", 0, 10, 10, "");
        // The bytes E2 82 AC are the euro and C3 BC the u with dieresis. Expected back is UTF-16BE
        // after its byte order mark: feff, 20ac, 0020, 00fc.
        PDF_create_field(p, 10, 200, 290, 240, "amount", 0, "textfield",
                         ("fontsize=24 currentvalue={\xE2\x82\xAC \xC3\xBC}" + Font()).c_str());
        End();

        QdfDoc d(path);
        std::string form = d.CatalogRef("/AcroForm");
        // The object number of the shared encoding dictionary; the checks on the widget and on the
        // standard fonts compare against it.
        int encoding = RefOf(form, "/Encoding << /PDFDocEncoding");
        ASSERT_GT(encoding, 0) << form;
        std::smatch m;
        // The closing ">>" straight after the reference demands that the form lists this one font
        // and no other.
        ASSERT_TRUE(std::regex_search(form, m, std::regex("/Font << /" + std::string(c.font) + " (\\d+) 0 R >>")))
            << form;
        int fieldfont = std::stoi(m[1]);
        std::vector<std::string> w = Widgets(d);
        ASSERT_EQ(1u, w.size());
        // The widget's own resources must point at the same objects as the form's, not at copies,
        // hence the comparison of object numbers.
        EXPECT_TRUE(Has(w[0], "/Encoding << /PDFDocEncoding " + std::to_string(encoding) + " 0 R >>")) << w[0];
        EXPECT_TRUE(Has(w[0], "/Font << /" + std::string(c.font) + " " + std::to_string(fieldfont) + " 0 R >>"));
        EXPECT_TRUE(Has(w[0], "/V <feff20ac002000fc>")) << w[0];

        std::string fdict = d.Obj(fieldfont);
        EXPECT_TRUE(Has(fdict, "/Subtype " + std::string(c.subtype))) << fdict;
        // Six capitals and a plus sign before the name mark a font subset. A viewer may need any
        // character the user types, so the field's font has to be complete.
        EXPECT_FALSE(std::regex_search(fdict, std::regex("/BaseFont /[A-Z]{6}\\+"))) << "a subset lacks what is typed";
        // the form's dictionary against StandardEncoding, the font's own against its base
        std::string shared = d.Obj(encoding);
        // PDFDocEncoding has the euro at 160, 0xA0. An encoding's list of differences gives a code
        // only where a run of names starts, which is why the dieresis check names no code.
        EXPECT_TRUE(Has(shared, "160 /Euro")) << shared;
        EXPECT_TRUE(Has(shared, "/udieresis")) << shared;
        // the glyphs of a Type 3 font have names of their own
        bool type3 = strcmp(c.subtype, "/Type3") == 0;
        std::string names = d.Obj(RefOf(fdict, "/Encoding"));
        if (type3)
        {
            // listed from code 0 without gaps
            std::istringstream list(names.substr(names.find('[') + 1));
            // The braces make this a list of tokens and not a function declaration; the empty pair
            // is the iterator for the end of the stream.
            std::vector<std::string> entries{std::istream_iterator<std::string>(list), {}};
            // Token 0 is the starting code and token n + 1 the name for code n, so entry 161
            // belongs to code 160, the euro. The size has to be known before that entry is read.
            ASSERT_GT(entries.size(), 161u) << names;
            EXPECT_EQ("0", entries[0]);
            EXPECT_TRUE(std::regex_match(entries[161], std::regex("/G\\d+"))) << names;
        }
        else
            EXPECT_TRUE(Has(names, "160 /Euro")) << names;
        if (strcmp(c.subtype, "/Type1") == 0)
        {
            // A standard font shares the form's encoding dictionary instead of having one of its
            // own.
            EXPECT_EQ(encoding, RefOf(fdict, "/Encoding"));
        }
        if (!type3)
        {
            // PDFDocEncoding has the euro where WinAnsi has a space
            std::vector<int> widths = Numbers(fdict, "/Widths");
            // With 256 entries the index into the list is the character code itself.
            ASSERT_EQ(256u, widths.size()) << fdict;
            EXPECT_NE(widths[0x20], widths[0xA0]);
        }
        std::string resources = d.Obj(RefOf(d.Find("/Type /Page "), "/Resources"));
        // /F0 is the page's font. It may be the same object as the field's only in the row whose
        // font is in PDFDocEncoding already; in the others the page must keep its own.
        EXPECT_EQ(c.unchanged, RefOf(resources, "/F0") == fieldfont) << resources;

        std::string log;
        // The field spans y 200 to 240 on a page 300 high, so it starts 60 pixels from the top.
        // The strip covers its left 60 points, where the value stands; a mean below 240 shows that
        // glyphs were drawn on the white ground.
        for (const std::string &img : RenderBoth(path, &log))
            EXPECT_LT(MeanGray(img, 10, 60, 60, 40), 240) << img;
        EXPECT_FALSE(Has(log, "couldn't find a font")) << log;
    }
}

// Two encodings of one font share its PDFDocEncoding variant; a font of the same name that
// serves unchanged (a Unicode CID font) gets a name of its own in the form's resources
// instead of a second key of the same name.
TEST_F(FieldTest, FontsOfOneNameStayApartInTheFormResources)
{
    Begin("one-name.pdf");
    PDF_set_option(p, "FontOutline={DejaVuSans {/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}}");
    // The order matters: the Unicode font serves its field unchanged and takes the plain name, so
    // the variant made for the second font becomes DejaVuSans_1. Entries 2 and 3 are Helvetica in
    // WinAnsi, loaded by Begin, and in MacRoman, which lead to one variant.
    int fonts[] = {PDF_load_font(p, "DejaVuSans", 0, "unicode", "embedding"),
                   PDF_load_font(p, "DejaVuSans", 0, "winansi", "simplefont"), font,
                   PDF_load_font(p, "Helvetica", 0, "macroman", "")};
    const char *names[] = {"DejaVuSans", "DejaVuSans_1", "Helvetica", "Helvetica"};
    for (int i = 0; i < 4; ++i)
    {
        ASSERT_GE(fonts[i], 0) << PDF_get_errmsg(p);
        PDF_create_field(p, 10, 10 + 40 * i, 200, 40 + 40 * i, ("f" + std::to_string(i)).c_str(), 0, "textfield",
                         ("fontsize=12 font=" + std::to_string(fonts[i])).c_str());
    }
    End();
    QdfDoc d(path);
    std::string form = d.CatalogRef("/AcroForm");
    std::smatch m;
    // The expression lists the whole font dictionary, so a fourth font or a repeated key would
    // fail it.
    ASSERT_TRUE(std::regex_search(
        form, m, std::regex("/Font << /DejaVuSans (\\d+) 0 R /DejaVuSans_1 (\\d+) 0 R /Helvetica (\\d+) 0 R >>")))
        << form;
    EXPECT_TRUE(Has(d.Obj(std::stoi(m[1])), "/Subtype /Type0"));
    std::vector<std::string> w = Widgets(d);
    ASSERT_EQ(4u, w.size());
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_TRUE(Has(w[i], "/DA (/" + std::string(names[i]) + " 12 Tf")) << w[i];
        // Capture groups count from 1 and there are three for four fields: fields 0, 1 and 2 use
        // groups 1, 2 and 3, and field 3 uses group 3 again because it shares Helvetica with field
        // 2.
        EXPECT_TRUE(Has(w[i], "/Font << /" + std::string(names[i]) + " " + m[i < 3 ? i + 1 : 3].str() + " 0 R >>"))
            << w[i];
        // the Unicode font is no PDFDocEncoding font
        EXPECT_EQ(i != 0, Has(w[i], "/Encoding << /PDFDocEncoding")) << w[i];
    }
}

TEST_F(FieldTest, TextFieldsAndCheckBoxesFillTheFormDictionary)
{
    Begin("text.pdf");
    // The default value holds parentheses and a backslash, which PDF strings must escape, and the
    // current value holds braces, which the option list syntax uses itself. Both must survive the
    // way through the option parser and the file.
    PDF_create_field(p, 10, 200, 200, 230, "name", 0, "textfield",
                     ("defaultvalue={John (Q) \\Doe} currentvalue={a {braced} value} maxchar=40 "
                      "alignment=center fontsize=12 fillcolor={rgb 1 0 0} tooltip={Your name} "
                      "bordercolor={gray 0} backgroundcolor={rgb 1 1 0.8}" + Font())
                         .c_str());
    // No font is given for the check boxes: their marks come from ZapfDingbats. The first is
    // switched on by its value, the second has none and starts as off.
    PDF_create_field(p, 10, 150, 30, 170, "agree", 0, "checkbox", "currentvalue=Yes");
    PDF_create_field(p, 40, 150, 60, 170, "news", 0, "checkbox", "buttonstyle=cross");
    End();
    QdfDoc d(path);
    std::vector<std::string> w = Widgets(d);
    ASSERT_EQ(3u, w.size());
    EXPECT_TRUE(Has(w[0], "/FT /Tx")) << w[0];
    EXPECT_TRUE(Has(w[0], "/T (name)"));
    EXPECT_TRUE(Has(w[0], "/MaxLen 40"));
    EXPECT_TRUE(Has(w[0], "/Q 1"));
    EXPECT_TRUE(Has(w[0], "/TU (Your name)"));
    // The fill colour becomes "1 0 0 rg"; the stroke colour was not set and is written as black,
    // "0 G".
    EXPECT_TRUE(Has(w[0], "/DA (/Helvetica 12 Tf 1 0 0 rg 0 G)")) << w[0];
    // The number of components tells the colour space: one for the gray border, three for the RGB
    // background.
    EXPECT_TRUE(Has(w[0], "/MK << /BC [ 0 ] /BG [ 1 1 0.8 ] >>")) << w[0];
    EXPECT_TRUE(Has(w[0], "/BS << /S /S /W 1 >>"));
    EXPECT_TRUE(std::regex_search(
        w[0], std::regex("/DR << /Encoding << /PDFDocEncoding \\d+ 0 R >> /Font << /Helvetica \\d+ 0 R >> >>")))
        << w[0];
    // the check box: on by its value, both states map to appearances
    EXPECT_TRUE(Has(w[1], "/AS /Yes")) << w[1];
    EXPECT_TRUE(Has(w[1], "/V /Yes"));
    // The caption is a character code in ZapfDingbats: 4 is the check mark, used when no style is
    // named, and 8 the cross asked for by the second box.
    EXPECT_TRUE(Has(w[1], "/MK << /CA (4) >>"));
    EXPECT_TRUE(Has(w[1], "/DA (/ZapfDingbats 0 Tf 0 g 0 G)")) << w[1];
    // /N holds the normal and /D the pressed look. Both need an entry for each state, since /AS
    // selects the appearance by its name.
    EXPECT_TRUE(std::regex_search(w[1], std::regex("/AP << /D << /Off \\d+ 0 R /Yes \\d+ 0 R >> /N << /Off \\d+ 0 R /Yes \\d+ 0 R >> >>"))) << w[1];
    // The check box has no resources of its own; its font is found through those of the form,
    // checked below.
    EXPECT_FALSE(Has(w[1], "/DR"));
    EXPECT_TRUE(Has(w[2], "/AS /Off")) << w[2];
    EXPECT_TRUE(Has(w[2], "/MK << /CA (8) >>"));

    std::string form = d.CatalogRef("/AcroForm");
    EXPECT_TRUE(Has(form, "/NeedAppearances true")) << form;
    EXPECT_TRUE(std::regex_search(form, std::regex("/Fields \\[ \\d+ 0 R \\d+ 0 R \\d+ 0 R \\]")));
    // the check boxes' default appearance names ZapfDingbats, which viewers also call ZaDb
    EXPECT_TRUE(std::regex_search(
        form, std::regex("/DR << /Encoding << /PDFDocEncoding \\d+ 0 R >> /Font << /Helvetica \\d+ 0 R /ZaDb << "
                         "/BaseFont /ZapfDingbats /Subtype /Type1 /Type /Font >> /ZapfDingbats << /BaseFont "
                         "/ZapfDingbats /Subtype /Type1 /Type /Font >> >> >>")))
        << form;
    EXPECT_TRUE(Has(form, "/DA (/Helvetica 12 Tf"));

    // the values escape as the string syntax wants; qpdf reads them back whole
    std::string json = AcroForm();
    EXPECT_TRUE(Has(json, "\"fullname\": \"name\"")) << json;
    EXPECT_TRUE(Has(json, "\"value\": \"u:a {braced} value\"")) << json;
    // Escaped twice: the four backslashes in the source are two in the JSON text, which stand for
    // the single one in the value. The "u:" is qpdf's mark for a Unicode string.
    EXPECT_TRUE(Has(json, "\"defaultvalue\": \"u:John (Q) \\\\Doe\"")) << json;
    EXPECT_TRUE(Has(json, "\"fieldtype\": \"/Btn\""));
    EXPECT_TRUE(Has(json, "\"appearancestate\": \"/Yes\""));
    EXPECT_TRUE(Has(json, "\"appearancestate\": \"/Off\""));
}

// A field's tooltip and values are hypertext: UTF-8 in the format utf8, set globally or in
// the field's own list, and under stringformat=utf8; qpdf reads them back as written.
TEST_F(FieldTest, TooltipsAndValuesFollowTheHypertextFormat)
{
    // `field` ends in a blank when it is set, because the rest of the option list is appended
    // directly to it.
    const struct
    {
        const char *what, *global, *field;
    } rows[] = {
        {"global hypertextformat", "hypertextformat=utf8", ""},
        {"the field's hypertextformat", "", "hypertextformat=utf8 "},
        {"stringformat", "stringformat=utf8", ""},
    };
    for (const auto &r : rows)
    {
        SCOPED_TRACE(r.what);
        // Each row gets a new object: an option set globally for one row would otherwise still
        // hold in the next and hide a failure there.
        PDF_delete(p);
        p = env.New();
        // An empty option list has to pass without an error too, as in the row that sets the
        // format only on the field.
        PDF_set_option(p, r.global);
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        Begin(std::string("utf8-") + r.what + ".pdf");
        // The name is UTF-8 as well and follows the same format as the tooltip and the values,
        // even when that format is set only in the field's own list.
        PDF_create_field(p, 10, 200, 200, 230, "Straße", 0, "textfield",
                         (std::string(r.field) + "tooltip={Grüße} currentvalue={Ærø} "
                                                 "defaultvalue={naïve}" + Font())
                             .c_str());
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        End();
        EXPECT_QPDF_OK(path);
        std::string json = AcroForm();
        EXPECT_TRUE(Has(json, "\"fullname\": \"Straße\"")) << json;
        // qpdf reports the tooltip, /TU, as the field's alternative name.
        EXPECT_TRUE(Has(json, "\"alternativename\": \"Grüße\"")) << json;
        EXPECT_TRUE(Has(json, "\"value\": \"u:Ærø\"")) << json;
        EXPECT_TRUE(Has(json, "\"defaultvalue\": \"u:naïve\"")) << json;
    }
}

TEST_F(FieldTest, ButtonStatesRenderInBothRenderers)
{
    // Begin is not used because no font is wanted: the check boxes must render with what they
    // bring along themselves.
    path = Path("render.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 200, 100, "");
    PDF_create_field(p, 10, 10, 90, 90, "on", 0, "checkbox", "currentvalue=Yes");
    PDF_create_field(p, 110, 10, 190, 90, "off", 0, "checkbox", "");
    End();
    EXPECT_QPDF_OK(path);
    std::string log;
    for (const std::string &img : RenderBoth(path, &log))
    {
        // the check mark darkens the box that is on; the other stays white
        EXPECT_LT(MeanGray(img, 20, 20, 60, 60), 200) << img;
        EXPECT_GT(MeanGray(img, 120, 20, 60, 60), 250) << img;
    }
    // poppler draws the buttons anew in the font of the form's resources
    EXPECT_FALSE(Has(log, "Unknown font")) << log;
}

TEST_F(FieldTest, GroupsGiveDottedNamesAndRadioKids)
{
    Begin("groups.pdf");
    // With a field type the group is itself the field and the buttons are only its widgets. The
    // address group below has no type, so it merely holds fields of any kind.
    PDF_create_fieldgroup(p, "color", 0, "fieldtype=radiobutton");
    PDF_create_field(p, 10, 10, 30, 30, "color.red", 0, "radiobutton", "currentvalue=on");
    PDF_create_field(p, 40, 10, 60, 30, "color.blue", 0, "radiobutton", "");
    // The font, tooltip and border colour set here apply to the members. The text fields below
    // name no font, which would be refused outside such a group.
    PDF_create_fieldgroup(p, "address", 0, ("tooltip={Where} bordercolor={rgb 0 0 1}" + Font()).c_str());
    PDF_create_field(p, 10, 50, 200, 70, "address.street", 0, "textfield", "");
    // A nested group without options passes on what it got from its parent: address.city.zip finds
    // its font two levels up.
    PDF_create_fieldgroup(p, "address.city", 0, "");
    PDF_create_field(p, 10, 80, 200, 100, "address.city.zip", 0, "textfield", "tooltip={Postal code}");
    End();
    QdfDoc d(path);
    std::vector<std::string> w = Widgets(d);
    ASSERT_EQ(4u, w.size());
    // radio kids are widgets of the group's field
    for (int i = 0; i < 2; ++i)
    {
        // The name, type and value belong to the parent alone; a kid with a /T of its own would be
        // a separate field.
        EXPECT_NE(-1, RefOf(w[i], "/Parent"));
        EXPECT_FALSE(Has(w[i], "/T ")) << w[i];
        EXPECT_FALSE(Has(w[i], "/FT")) << w[i];
        EXPECT_FALSE(Has(w[i], "/V ")) << w[i];
    }
    // The last part of the dotted name becomes the name of the on state, so color.red is shown by
    // /red, and the same name is the value of the group.
    EXPECT_TRUE(Has(w[0], "/AS /red"));
    EXPECT_TRUE(Has(w[1], "/AS /Off"));
    EXPECT_TRUE(std::regex_search(w[1], std::regex("/N << /Off \\d+ 0 R /blue \\d+ 0 R >>")));
    std::string radio = d.Obj(RefOf(w[0], "/Parent"));
    EXPECT_TRUE(Has(radio, "/T (color)")) << radio;
    EXPECT_TRUE(Has(radio, "/FT /Btn"));
    EXPECT_TRUE(Has(radio, "/V /red"));
    // 32768 marks radio buttons and 16384 forbids switching the chosen one off: 49152 together.
    EXPECT_TRUE(Has(radio, "/Ff 49152"));
    EXPECT_TRUE(std::regex_search(radio, std::regex("/Kids \\[ \\d+ 0 R \\d+ 0 R \\]")));
    // a field in a mixed group is a field of its own, with the group's settings
    EXPECT_TRUE(Has(w[2], "/T (street)")) << w[2];
    EXPECT_TRUE(Has(w[2], "/FT /Tx"));
    EXPECT_TRUE(Has(w[2], "/TU (Where)"));
    EXPECT_TRUE(Has(w[2], "/BC [ 0 0 1 ]"));
    // The field's own tooltip takes precedence over the one inherited from the group.
    EXPECT_TRUE(Has(w[3], "/TU (Postal code)"));
    EXPECT_TRUE(Has(w[3], "/T (zip)"));
    std::string address = d.Obj(RefOf(w[2], "/Parent"));
    EXPECT_TRUE(Has(address, "/T (address)"));
    // A group that only holds fields has a name but no field type.
    EXPECT_FALSE(Has(address, "/FT"));

    std::string json = AcroForm();
    // qpdf joins the /T entries along the parents. The radio buttons appear under the group's
    // name, since they have none of their own.
    for (const char *name : {"color", "address.street", "address.city.zip"})
        EXPECT_TRUE(Has(json, std::string("\"fullname\": \"") + name + "\"")) << name << json;
}

// Refusals: the error number and its text.
TEST_F(FieldTest, BadDefinitionsAreRefusedWithTheirMessages)
{
    // Each row makes at most one field or group first and then tries the field under test. An
    // `errnum` of 0 stands for a field that must be accepted, and an empty `msg` means that the
    // text is not compared.
    struct Case
    {
        const char *setup; // a field made first: "name type", or ""
        const char *name;
        const char *type;
        const char *optlist;
        int errnum;
        const char *msg;
    } const cases[] = {
        {"", "r", "radiobutton", "", 2822, "Required field group missing for radio button field 'r'"},
        {"g group", "g.r", "radiobutton", "", 2846, "Type 'radiobutton' of field 'g.r' doesn't match type 'mixed' of group"},
        {"", "push", "pushbutton", "", 2834, "No caption or icon specified for field 'push'"},
        {"", "t", "textfield", "", 2824, "Font not specified for field 't'"},
        {"a checkbox", "a.b", "textfield", "", 2844, "Invalid field pathname 'a.b' ('a' is not a field group)"},
        {"", "x.y", "checkbox", "", 2840, "Invalid field pathname 'x.y' (name 'x' not found)"},
        {"t checkbox", "t", "checkbox", "", 2842, "Invalid field pathname 't' (name 't' already exists)"},
        {"s signature", "s2", "signature", "", 0, ""},
        {"", "a.", "checkbox", "", 1110, "String parameter 'name' has bad value 'a.'"},
        {"", "c", "combobox", "FONT", 2826, "Option 'itemtextlist' not specified for field 'c'"},
        {"", "c", "button", "", 1110, "String parameter 'type' has bad value 'button'"},
        {"", "c", "textfield", "richtext FONT", 2856, "fontsize 0 not supported for fields with rich text"},
    };
    for (const Case &c : cases)
    {
        // A new document for each row, so names from the row before cannot clash. A refused one is
        // not ended; the next Begin simply starts over on the same object.
        Begin("refused.pdf");
        if (*c.setup != 0)
        {
            std::string s = c.setup;
            // Split at the first blank: "g group" gives the name g and the word group, which
            // selects a field group instead of a field type.
            std::string n = s.substr(0, s.find(' ')), t = s.substr(s.find(' ') + 1);
            if (t == "group")
                PDF_create_fieldgroup(p, n.c_str(), 0, "");
            else
                PDF_create_field(p, 0, 0, 10, 10, n.c_str(), 0, t.c_str(), "");
        }
        // "FONT" at the end stands for the test's font
        std::string opts = c.optlist;
        // The handle is known only at run time, so the table holds a placeholder: "richtext FONT"
        // becomes "richtext " followed by " font=" and the number.
        if (opts.size() >= 4 && opts.compare(opts.size() - 4, 4, "FONT") == 0)
            opts = opts.substr(0, opts.size() - 4) + Font();
        std::string msg;
        EXPECT_EQ(c.errnum, Errnum([&] { PDF_create_field(p, 0, 20, 10, 30, c.name, 0, c.type, opts.c_str()); },
                                   &msg))
            << c.name;
        if (*c.msg != 0)
        {
            EXPECT_EQ(c.msg, msg);
        }
        // Only an accepted field leaves a document that can be finished; this shows that two
        // signature fields of different names may stand on one page.
        if (c.errnum == 0)
            End();
    }
}

TEST_F(FieldTest, SignatureNamesAreUniqueAcrossPages)
{
    Begin("sig.pdf");
    PDF_create_field(p, 10, 10, 100, 40, "sign", 0, "signature", "lockmode=include fieldnamelist={name}");
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 300, 300, "");
    std::string msg;
    // The first page is closed already, and still the name is taken. Other field types may use a
    // name again on a later page, as the test of reused names shows.
    EXPECT_EQ(2843, Errnum([&] { PDF_create_field(p, 10, 10, 100, 40, "sign", 0, "signature", ""); }, &msg));
    EXPECT_EQ("Invalid name 'sign' for a signature field (name already exists in the document)", msg);

    // The lock dictionary is checked in a second document, because the refusal above ended work on
    // the first. The listed field "name" is not created here; the list is written as given.
    Begin("sig2.pdf");
    PDF_create_field(p, 10, 10, 100, 40, "sign", 0, "signature", "lockmode=include fieldnamelist={name}");
    End();
    QdfDoc d(path);
    std::string form = d.CatalogRef("/AcroForm");
    // Bit 1 of /SigFlags says that the document contains a signature field.
    EXPECT_TRUE(Has(form, "/SigFlags 1")) << form;
    std::vector<std::string> w = Widgets(d);
    EXPECT_TRUE(Has(w[0], "/FT /Sig"));
    std::string lock = d.Obj(RefOf(w[0], "/Lock"));
    EXPECT_TRUE(Has(lock, "/Action /Include /Fields [ (name) ] /Type /SigFieldLock")) << lock;

    // Here a signature field without any other fault is refused because of the standard alone.
    Begin("pdfa.pdf", "pdfa=PDF/A-1b:2005");
    EXPECT_EQ(3390, Errnum([&] { PDF_create_field(p, 10, 10, 100, 40, "sign", 0, "signature", ""); }, &msg));
    EXPECT_EQ("Form fields are not supported with PDF/A", msg);
}

TEST_F(FieldTest, ChoiceFieldsListItemsAndSelections)
{
    Begin("choice.pdf");
    // Indexes in the options refer to the items as given: 0 is C and 1 is A. Sorting has to carry
    // the export names and the selections along with the texts.
    PDF_create_field(p, 10, 10, 100, 80, "list", 0, "listbox",
                     ("sorted itemtextlist={C A B} itemnamelist={c a b} currentvalue={0 7} defaultvalue=1" + Font())
                         .c_str());
    PDF_create_field(p, 10, 100, 100, 120, "combo", 0, "combobox",
                     ("itemtextlist={one two} currentvalue=two" + Font()).c_str());
    End();
    QdfDoc d(path);
    std::vector<std::string> w = Widgets(d);
    ASSERT_EQ(2u, w.size());
    // sorted: A B C; the current C is now index 2, the out-of-range 7 is dropped
    EXPECT_TRUE(Has(w[0], "/Opt [ [ (a) <feff0041> ] [ (b) <feff0042> ] [ (c) <feff0043> ] ]")) << w[0];
    EXPECT_TRUE(Has(w[0], "/I [ 2 ]")) << w[0];
    // The list box stores export names as its value. The combo box below has no item names, so its
    // value is the text itself: 0074 0077 006f spells "two".
    EXPECT_TRUE(Has(w[0], "/V [ (c) ]"));
    EXPECT_TRUE(Has(w[0], "/DV [ (a) ]"));
    EXPECT_TRUE(Has(w[1], "/FT /Ch"));
    EXPECT_TRUE(Has(w[1], "/V <feff00740077006f>")) << w[1];
}

TEST_F(FieldTest, TaggedFieldsAreFormElements)
{
    path = Path("tagged.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "tagged=true lang=en"));
    // The Document element is opened before the first page and closed after it, which is why this
    // test does not use Begin.
    int doc = PDF_begin_item(p, "Document", "");
    PDF_begin_page_ext(p, 300, 300, "");
    int form = PDF_begin_item(p, "Form", "");
    PDF_create_field(p, 10, 10, 30, 30, "ok", 0, "checkbox", "tooltip={Agree}");
    PDF_end_item(p, form);
    // The short way: the tag option opens and closes the Form element around this one field. The
    // result must equal that of the explicit item above.
    PDF_create_field(p, 40, 10, 60, 30, "ok2", 0, "checkbox", "tooltip={Agree too} tag={tagname=Form}");
    PDF_end_page_ext(p, "");
    PDF_end_item(p, doc);
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::vector<std::string> w = Widgets(d);
    ASSERT_EQ(2u, w.size());
    // Each widget needs a key of its own, since the number leads from the annotation back to its
    // structure element.
    EXPECT_TRUE(Has(w[0], "/StructParent 0"));
    EXPECT_TRUE(Has(w[1], "/StructParent 1"));
    std::string st = vtest::ToolOutput("pdfinfo -struct", path);
    // The bounding box repeats the field's rectangle, and "Object" is the reference from the
    // element to the widget.
    EXPECT_TRUE(std::regex_search(st, std::regex("  Form:\n +/BBox \\[10 10 30 30\\]\n    Object \\d+ 0\n"
                                                 "  Form:\n +/BBox \\[40 10 60 30\\]\n    Object \\d+ 0\n")))
        << st;

    path = Path("ua.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "pdfua=PDF/UA-1 tagged=true lang=en"));
    doc = PDF_begin_item(p, "Document", "");
    PDF_begin_page_ext(p, 300, 300, "");
    form = PDF_begin_item(p, "Form", "");
    std::string msg;
    // Nothing but the tooltip is missing here. The scope, the tagging and the language are in
    // order, so the error can come only from that rule.
    EXPECT_EQ(12052, Errnum([&] { PDF_create_field(p, 10, 10, 30, 30, "ok", 0, "checkbox", ""); }, &msg));
    EXPECT_EQ("Form field or group 'ok' requires non-empty option 'tooltip' in PDF/UA", msg);
}

TEST_F(FieldTest, TabOrderCalculationOrderAndReusedNames)
{
    Begin("order.pdf");
    int calc = PDF_create_action(p, "JavaScript", "script={event.value = 1;}");
    std::string action = " action={calculate=" + std::to_string(calc) + "}";
    // Not a field, but it stands in /Annots as well. It takes index 0, so the fields are checked
    // from index 1 on.
    PDF_create_annotation(p, 200, 200, 250, 250, "Square", "");
    // Fields are made in the order c, a, b, total with the tab positions 30, 10, 20 and none;
    // expected is a, b, c and then the one without a position.
    PDF_create_field(p, 10, 10, 100, 30, "c", 0, "textfield", ("taborder=30 calcorder=5" + Font() + action).c_str());
    PDF_create_field(p, 10, 40, 100, 60, "a", 0, "textfield", ("taborder=10" + Font() + action).c_str());
    // This field has a calculation order but no calculate action, so it must be missing from /CO
    // although its 1 would put it first.
    PDF_create_field(p, 10, 70, 100, 90, "b", 0, "textfield", ("taborder=20 calcorder=1" + Font()).c_str());
    PDF_create_field(p, 10, 100, 100, 120, "total", 0, "textfield", Font().c_str());
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 300, 300, "");
    // the name is free again once its field is written with its page
    PDF_create_field(p, 10, 100, 100, 120, "total", 0, "textfield", Font().c_str());
    End();
    QdfDoc d(path);
    std::vector<std::string> w = Widgets(d);
    ASSERT_EQ(5u, w.size());
    EXPECT_TRUE(Has(w[0], "/Subtype /Square"));
    const char *order[] = {"(a)", "(b)", "(c)", "(total)"};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(Has(w[i + 1], std::string("/T ") + order[i])) << i << w[i + 1];
    EXPECT_NE(-1, RefOf(w[3], "/AA << /C"));
    std::string form = d.CatalogRef("/AcroForm");
    std::smatch m;
    // The brackets close right after the second reference, so exactly two fields may be listed.
    // Field a gives no order and gets 5 + 10 = 15, behind the 5 of c.
    ASSERT_TRUE(std::regex_search(form, m, std::regex("/CO \\[ (\\d+) 0 R (\\d+) 0 R \\]"))) << form;
    // calculation order: c (5) before a (the highest so far + 10)
    EXPECT_TRUE(Has(d.Obj(std::stoi(m[1])), "/T (c)"));
    EXPECT_TRUE(Has(d.Obj(std::stoi(m[2])), "/T (a)"));
    std::string json = AcroForm();
    // The second search starts just past the first hit, so it succeeds only if both pages have a
    // field named total.
    size_t first = json.find("\"fullname\": \"total\"");
    ASSERT_NE(std::string::npos, first);
    EXPECT_NE(std::string::npos, json.find("\"fullname\": \"total\"", first + 1)) << json;
}

TEST_F(FieldTest, ScopesVersionsAndItemNames)
{
    std::string msg;
    path = Path("scope.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    // The document is open but no page is, so the call comes in the wrong scope.
    EXPECT_EQ(2100, Errnum([&] { PDF_create_fieldgroup(p, "g", 0, ""); }, &msg));
    EXPECT_EQ("Function must not be called in 'document' scope (it belongs in 'page' scope: call PDF_begin_page_ext first)",
              msg);

    Begin("v14.pdf", "compatibility=1.4");
    // The first three bytes are the UTF-8 byte order mark, which identifies the encoding without
    // an option; CE A9 is a capital omega. The message repeats the name without the mark.
    EXPECT_EQ(2852, Errnum([&] { PDF_create_field(p, 0, 0, 10, 10, "\xEF\xBB\xBF\xCE\xA9", 0, "checkbox", ""); },
                           &msg));
    EXPECT_EQ("Invalid field name '\xCE\xA9' (Unicode names are not supported in PDF 1.4", msg);

    // all buttons of a group carry item names or none does
    Begin("items.pdf");
    PDF_create_fieldgroup(p, "g", 0, "fieldtype=checkbox");
    PDF_create_field(p, 0, 0, 10, 10, "g.a", 0, "checkbox", "itemname=first");
    // The first button has set the rule for the group by giving an item name, so the error comes
    // with the second one, which has none.
    EXPECT_EQ(2848, Errnum([&] { PDF_create_field(p, 20, 0, 30, 10, "g.b", 0, "checkbox", ""); }, &msg));
    EXPECT_EQ("Either all or none of the buttons/checkboxes in a group can have item names", msg);

    Begin("items2.pdf");
    PDF_create_fieldgroup(p, "g", 0, "fieldtype=radiobutton");
    PDF_create_field(p, 0, 0, 10, 10, "g.a", 0, "radiobutton", "itemname={A (1)}");
    PDF_create_field(p, 20, 0, 30, 10, "g.b", 0, "radiobutton", "itemname=B currentvalue=on");
    // two item names for three texts: three pairs become two
    PDF_create_field(p, 0, 50, 100, 90, "l", 0, "listbox",
                     ("itemnamelist={x y} itemtextlist={X Y Z} topindex=5" + Font()).c_str());
    // a name given in UTF-16BE with its length in bytes
    PDF_create_field(p, 0, 100, 10, 110, "\0x\0y", 4, "checkbox", "hypertextformat=utf16be");
    End();
    QdfDoc d(path);
    std::vector<std::string> w = Widgets(d);
    ASSERT_EQ(4u, w.size());
    // The bytes are 00 78 00 79. The first is zero, so the name would be empty as a C string and
    // needs the explicit length of 4.
    EXPECT_TRUE(Has(w[3], "/T (xy)")) << w[3];
    EXPECT_TRUE(Has(w[0], "/AS /Off"));
    // The item name "A (1)" serves as the state name instead of the last part of the field name.
    // In a PDF name the blank and the parentheses are written as #20, #28 and #29.
    EXPECT_TRUE(Has(w[0], "/N << /A#20#281#29 ")) << w[0];
    EXPECT_TRUE(Has(w[1], "/AS /B"));
    EXPECT_TRUE(Has(d.Obj(RefOf(w[0], "/Parent")), "/V /B"));
    EXPECT_TRUE(Has(w[2], "/Opt [ [ (x) <feff0058> ] [ (y) <feff0059> ] ]")) << w[2];
    // The top index of 5 lies beyond the two remaining items, so no entry is written for it.
    EXPECT_FALSE(Has(w[2], "/TI"));
}

TEST_F(FieldTest, BarcodeFieldsWritePaperMetadata)
{
    // The heights are checked as a ratio to the width: 5 / 2 is no whole number, and 10 / 2 = 5 is
    // one but exceeds 4.
    struct Case
    {
        const char *barcode;
        int errnum;
        const char *msg;
    } const cases[] = {
        {"symbology=QRCode xsymwidth=2", 1428, "Required option 'ecc' is missing"},
        {"symbology=QRCode xsymwidth=2 ecc=4", 2855, "For symbology=QRCode the ecc value must be in the range 0-3"},
        {"symbology=PDF417 xsymwidth=2 ecc=2", 1428, "Required option 'xsymheight' is missing"},
        {"symbology=PDF417 xsymwidth=2 ecc=9 xsymheight=4", 2853, "For symbology=PDF417 the ecc value must be in the range 0-8"},
        {"symbology=PDF417 xsymwidth=2 ecc=2 xsymheight=5", 2857, "Ratio xsymheight/xsymwidth must be an integer value"},
        {"symbology=PDF417 xsymwidth=2 ecc=2 xsymheight=10", 2859, "Allowed range for the ratio xsymheight/xsymwidth is 1 to 4"},
        {"ecc=1 xsymwidth=2", 1428, "Required option 'symbology' is missing"},
    };
    for (const Case &c : cases)
    {
        // Barcode fields need this compatibility level. With plain 1.7 the option itself is
        // refused, which is checked after the loop.
        Begin("barcode-refused.pdf", "compatibility=1.7ext3");
        std::string opts = "barcode={" + std::string(c.barcode) + "}" + Font();
        std::string msg;
        EXPECT_EQ(c.errnum, Errnum([&] { PDF_create_field(p, 0, 0, 144, 72, "bc", 0, "textfield", opts.c_str()); },
                                   &msg))
            << c.barcode;
        EXPECT_EQ(c.msg, msg);
    }
    std::string msg;
    Begin("barcode-old.pdf", "compatibility=1.7");
    std::string qr = "barcode={symbology=QRCode xsymwidth=2 ecc=1}" + Font();
    EXPECT_EQ(1432, Errnum([&] { PDF_create_field(p, 0, 0, 144, 72, "bc", 0, "textfield", qr.c_str()); }));

    Begin("barcode.pdf", "compatibility=1.7ext3");
    // The field is 144 x 72 units, so the metadata gives its size as 2 by 1 inches. The resolution
    // is not set and is expected as 300.
    PDF_create_field(p, 0, 0, 144, 72, "qr", 0, "textfield",
                     ("currentvalue={https://example.org/} barcode={symbology=QRCode xsymwidth=2 ecc=3 "
                      "caption={Scan (me)}}" + Font())
                         .c_str());
    // The height of 9 asked for is not what is written: a DataMatrix gets square modules, so the
    // expected /XSymHeight is 3 like the width. No ecc is given and no /ECC is expected.
    PDF_create_field(p, 0, 100, 72, 172, "dm", 0, "textfield",
                     ("barcode={symbology=DataMatrix xsymwidth=3 xsymheight=9 resolution=600}" + Font()).c_str());
    End();
    QdfDoc d(path);
    std::vector<std::string> w = Widgets(d);
    ASSERT_EQ(2u, w.size());
    EXPECT_TRUE(Has(w[0], "/PMD << /Caption (Scan \\(me\\)) /ECC 3 /Height 1 /Resolution 300.0 /Symbology /QRCode "
                          "/Type /PaperMetaData /Version 1 /Width 2 /XSymHeight 2 /XSymWidth 2 >>"))
        << w[0];
    EXPECT_TRUE(Has(w[0], "/DataPrep 0"));
    // The options ask for no flag: read-only, with the value 1, comes with the barcode.
    EXPECT_TRUE(Has(w[0], "/Ff 1")) << w[0];
    EXPECT_FALSE(Has(w[0], "/DR"));
    EXPECT_TRUE(Has(w[1], "/PMD << /Height 1 /Resolution 600.0 /Symbology /DataMatrix /Type /PaperMetaData "
                          "/Version 1 /Width 1 /XSymHeight 3 /XSymWidth 3 >>"))
        << w[1];
}

TEST_F(FieldTest, PushButtonsWithCaptionsAndIcons)
{
    path = Path("push.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
    // The icon is a solid black square, made before the page begins; its handle is then passed to
    // the buttons as an option.
    int t = PDF_begin_template_ext(p, 20, 20, "");
    PDF_setcolor(p, "fill", "gray", 0, 0, 0, 0);
    PDF_rect(p, 0, 0, 20, 20);
    PDF_fill(p);
    PDF_end_template_ext(p, 0, 0);
    PDF_begin_page_ext(p, 300, 300, "");
    std::string icon = " icon=" + std::to_string(t);
    // Percentages become fractions: {0 100} is written as /A [ 0 1 ]. /TP 1 stands for a button
    // that shows only its icon.
    PDF_create_field(p, 10, 10, 60, 60, "onlyicon", 0, "pushbutton", ("position={0 100}" + icon).c_str());
    // fitmethod=entire stretches the icon to the button without keeping its proportions, /S /A in
    // contrast to /S /P above. /TP 2 puts the caption below the icon.
    PDF_create_field(p, 70, 10, 120, 60, "both", 0, "pushbutton",
                     ("caption={Go (now)} buttonlayout=below fitmethod=entire bordercolor={gray 0}" + icon + Font())
                         .c_str());
    PDF_create_field(p, 130, 10, 180, 60, "text", 0, "pushbutton", ("caption=Go position={50 50}" + Font()).c_str());
    End();
    QdfDoc d(path);
    std::vector<std::string> w = Widgets(d);
    ASSERT_EQ(3u, w.size());
    int x = RefOf(w[0], "/I");
    EXPECT_NE(-1, x);
    EXPECT_TRUE(Has(d.Obj(x), "/Subtype /Form"));
    EXPECT_TRUE(Has(w[0], "/IF << /A [ 0 1 ] /FB true /S /P /SW /A >> /TP 1")) << w[0];
    // The caption is UTF-16BE in hexadecimal: 0047 is G, 006f is o and 0020 the blank.
    EXPECT_TRUE(Has(w[1], "/CA <feff0047006f002000280020006e006f00770029>") ||
                Has(w[1], "/CA <feff0047006f0020"))
        << w[1];
    EXPECT_TRUE(Has(w[1], "/IF << /S /A /SW /A >> /TP 2")) << w[1];
    // Without an icon neither the fit dictionary nor the layout is written, although a position
    // was given.
    EXPECT_FALSE(Has(w[2], "/IF")) << w[2];
    EXPECT_FALSE(Has(w[2], "/TP")) << w[2];
    EXPECT_TRUE(Has(w[2], "/Ff 65536"));
}

TEST_F(FieldTest, PdfxRefusesWidgetsInsideTheBleedBox)
{
    path = Path("pdfx.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "pdfx=PDF/X-4 createoutput=false"));
    // The output intent is part of the setup PDF/X asks for, like the document information below;
    // it is not what is tested.
    ASSERT_EQ(0, vtest::icc::LoadCmykOutputIntent(p, vtest::TempPath("oi-cmyk-fields.icc")));
    PDF_set_info(p, "Creator", "test");
    PDF_set_info(p, "Title", "fields");
    // The bleed box covers 20 to 280 in both directions. The first field ends at 15 and stays
    // clear of it; the second runs from 10 to 40 and overlaps, which is enough for the refusal.
    PDF_begin_page_ext(p, 300, 300, "bleedbox={20 20 280 280} trimbox={30 30 270 270}");
    PDF_create_field(p, 0, 0, 15, 15, "outside", 0, "checkbox", "");
    PDF_create_field(p, 10, 10, 40, 40, "inside", 0, "checkbox", "");
    std::string msg;
    // The fields themselves are accepted; the check against the box is made when the page ends.
    EXPECT_EQ(2706, Errnum([&] { PDF_end_page_ext(p, ""); }, &msg));
    EXPECT_EQ("Annotations inside the BleedBox are not allowed in PDF/X", msg);
}

TEST(FieldSweep, AllocationSweepOverAFormWithEachType)
{
    std::string file = vtest::TempPath("fieldsweep.pdf");
    // handles are the same in every run: the option texts are made once, outside the try
    // level whose raises would skip their destructors
    vtest::AllocationSweep(file, 20000, [&](PDF *q) {
        // The call sequence makes every field type at least once. All rectangles are the same,
        // because only the allocations and the error paths matter here.
        return VTEST_PDF_ERRNUM(q, {
            if (PDF_begin_document(q, file.c_str(), 0, "removefragments compatibility=1.7ext3") == -1)
            {
                // This failure is reported by the return value and not raised. The error number is
                // fetched first, then the try level is closed by hand, because a return from
                // inside the block would otherwise leave it open.
                int recorded = PDF_get_errnum(q);
                pdf_exit_try(q);
                return recorded;
            }
            PDF_load_font(q, "Helvetica", 0, "winansi", "");
            PDF_begin_template_ext(q, 10, 10, "");
            PDF_end_template_ext(q, 0, 0);
            PDF_begin_page_ext(q, 300, 300, "");
            PDF_create_fieldgroup(q, "g", 0, "fieldtype=radiobutton");
            PDF_create_field(q, 0, 0, 10, 10, "g.a", 0, "radiobutton", "currentvalue=on");
            PDF_create_field(q, 0, 0, 10, 10, "g.b", 0, "radiobutton", "");
            PDF_create_field(q, 0, 0, 10, 10, "t", 0, "textfield", "currentvalue=x font=0");
            PDF_create_field(q, 0, 0, 10, 10, "c", 0, "checkbox", "currentvalue=Yes");
            PDF_create_field(q, 0, 0, 10, 10, "p", 0, "pushbutton", "caption=Go font=0");
            PDF_create_field(q, 0, 0, 10, 10, "l", 0, "listbox", "sorted itemtextlist={b a} currentvalue=0 font=0");
            PDF_create_field(q, 0, 0, 10, 10, "o", 0, "combobox", "itemtextlist={b a} font=0");
            PDF_create_field(q, 0, 0, 10, 10, "s", 0, "signature", "lockmode=include fieldnamelist={t}");
            PDF_create_field(q, 0, 0, 10, 10, "i", 0, "pushbutton", "icon=0");
            PDF_create_field(q, 0, 0, 10, 10, "q", 0, "textfield",
                             "barcode={symbology=QRCode xsymwidth=2 ecc=1 caption=c} font=0");
            PDF_end_page_ext(q, "");
            PDF_end_document(q, "");
        });
    });
}
} // namespace
