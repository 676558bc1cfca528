// The library's own marked content (tagged placements, ActualText spans, the links of
// graphics) inside a sequence the client began: it nests by construction, so the rule that
// keeps the client's sequences and save levels in step does not refuse it.
#include "tag_test_util.h"

#include <stdio.h>

#include <functional>

namespace
{
using vtest::TagTest;

// Base option list for the text calls; rows that need tagging append their own options to it after
// a space.
const char *const kFont = "fontname=Helvetica encoding=winansi fontsize=12";

std::string WriteFile(const std::string &path, const std::string &text)
{
    FILE *fp = fopen(path.c_str(), "wb");
    if (fp != nullptr)
    {
        fwrite(text.data(), 1, text.size(), fp);
        fclose(fp);
    }
    return path;
}

// Every row gets a document of its own: a paragraph with a line of text, then the client's Span
// sequence, then the row's call inside that sequence. After the client ends the sequence, a second
// line goes into the same paragraph before the file is checked.
TEST_F(TagTest, OwnSequencesNestInsideTheClientsSequence)
{
    std::string svg = WriteFile(
        Path("link.svg"), "<svg xmlns='http://www.w3.org/2000/svg' "
                          "xmlns:xlink='http://www.w3.org/1999/xlink' width='20' height='20'>"
                          "<a xlink:href='https://example.com/'><rect width='10' height='10'/></a>"
                          "</svg>");
    std::string image = std::string(VELLOX_FIXTURES) + "/image/bmp24-10x5.bmp";
    struct Row
    {
        // Names the row in the trace, so a failure inside the loop can be told from the others.
        const char *what;
        std::function<void(PDF *)> call; // placed after the client's PDF_begin_mc
        const char *element;             // what the structure shows inside the P
    } rows[] = {
        {"a text line tagged as a Span",
         [](PDF *q)
         {
             PDF_fit_textline(q, "auto span", 0, 50, 600,
                              (std::string(kFont) + " tag={tagname=Span}").c_str());
         },
         "    \"auto span\""},
        {"a text line with an ActualText span",
         [](PDF *q)
         {
             PDF_fit_textline(q, "ab", 0, 50, 600,
                              (std::string(kFont) + " tag={tagname=Span ActualText={x}}").c_str());
         },
         "    \"ab\""},
        {"a text line with a shadow, tagged as a Span",
         [](PDF *q) {
             // The expected text has no closing quote, so the row also passes when more text
             // follows the word in the same string.
             PDF_fit_textline(
                 q, "shadow", 0, 50, 600,
                 (std::string(kFont) + " shadow={offset={2 -2}} tag={tagname=Span}").c_str());
         },
         "    \"shadow"},
        {"a textflow tagged as a Span",
         [](PDF *q)
         {
             int tf = PDF_create_textflow(q, "flowing", 0, kFont);
             PDF_fit_textflow(q, tf, 50, 400, 300, 600, "tag={tagname=Span}");
             PDF_delete_textflow(q, tf);
         },
         "    \"flowing\""},
        {"a textflow broken at a soft hyphen",
         [](PDF *q)
         {
             // The escape ends after AD because the next letter, o, is no hex digit. The box is 40
             // units wide (50 to 90), while the whole word needs about 70 at 12 points, so the
             // line has to break at the soft hyphen.
             int tf = PDF_create_textflow(q, "extra\xADordinary", 0, kFont);
             PDF_fit_textflow(q, tf, 50, 400, 90, 600, "");
             PDF_delete_textflow(q, tf);
         },
         "extra"},
        {"an image tagged as a Span",
         [image](PDF *q)
         {
             // An image has no text, so the reader shows its content as an empty string right
             // behind the text placed before it.
             int im = PDF_load_image(q, "auto", image.c_str(), 0, "");
             PDF_fit_image(q, im, 50, 500, "tag={tagname=Span}");
         },
         "    \"before\"\n    \"\""},
        {"a graphic with a link",
         [svg](PDF *q)
         {
             // No tag option is given: the Link element and its object reference come from the
             // link in the SVG alone.
             int g = PDF_load_graphics(q, "auto", svg.c_str(), 0, "");
             PDF_fit_graphics(q, g, 50, 300, "");
         },
         "    Link (inline)\n      Object"},
        {"a graphic with a link, tagged as a Span",
         [svg](PDF *q)
         {
             int g = PDF_load_graphics(q, "auto", svg.c_str(), 0, "");
             PDF_fit_graphics(q, g, 50, 300, "tag={tagname=Span}");
         },
         "    Link (inline)\n      Object"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string path = Path("own-in-client.pdf");
        Begin(path, "objectstreams=none lang=en");
        int doc = PDF_begin_item(p, "Document", "");
        Page();
        int para = PDF_begin_item(p, "P", "");
        PDF_fit_textline(p, "before", 0, 50, 700, kFont);
        PDF_begin_mc(p, "Span", "");
        int errnum = 0;
        std::string msg;
        // A refused call is caught here and reported for its row, so the remaining rows still run.
        PDF_TRY(p)
        {
            r.call(p);
        }
        PDF_CATCH(p)
        {
            errnum = PDF_get_errnum(p);
            msg = PDF_get_errmsg(p);
        }
        EXPECT_EQ(0, errnum) << msg;
        if (errnum != 0)
        {
            // The document was abandoned in the middle of a page, so the next row starts with a
            // new library object.
            Renew();
            continue;
        }
        // the client's sequence is still its own to end, and the page nests
        PDF_end_mc(p);
        // Placed after the client's sequence has ended but with the paragraph still open, this
        // line needs a working sequence of the paragraph again.
        PDF_fit_textline(p, "after", 0, 50, 200, kFont);
        PDF_end_item(p, para);
        EndPage();
        PDF_end_item(p, doc);
        End();
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        ASSERT_QPDF_OK(path);
        // The checkers answer with ok followed by counts, so only the first two characters are
        // compared; the full answer is printed on failure.
        EXPECT_EQ("ok", ContentCheck(path).substr(0, 2)) << ContentCheck(path);
        EXPECT_EQ("ok", ParentTreeCheck(path).substr(0, 2)) << ParentTreeCheck(path);
        EXPECT_NE(std::string::npos, StructText(path).find(r.element)) << StructText(path);
        Renew();
    }
}

} // namespace
