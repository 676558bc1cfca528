// Extended graphics states: one handle per distinct option set, the gs operator and the
// resource entries of the page, the objects written at the end, and the standards' limits.
#include "gfx_test_util.h"

#include "api/pdf_lib.h"
#include "document/pdf_document.h"

namespace vtest
{
namespace
{

using GfxExtGState = GfxTest;

// The dictionary of the ExtGState object named /GS<n> in the page's resources.
std::string ExtGStateObject(const std::string &qdf, int n)
{
    // The blank at the end keeps /GS1 from matching /GS10.
    std::string key = "/GS" + std::to_string(n) + " ";
    for (size_t pos = 0; (pos = qdf.find(key, pos)) != std::string::npos; ++pos)
    {
        const char *ref = qdf.c_str() + pos + key.size();
        // Tells the resource entry "/GS0 12 0 R" from the operator "/GS0 gs" in the content
        // stream, which has the same key but no digit after it. In the first case atoi yields 12;
        // in the second the search goes on one character further.
        if (*ref >= '0' && *ref <= '9')
            return QdfObject(qdf, atoi(ref));
    }
    // Callers compare with the empty string to learn that the name has no entry.
    return "";
}

TEST_F(GfxExtGState, EqualOptionSetsShareOneHandle)
{
    int a = -1, b = -1, c = -1;
    std::string content = Draw(
        [&]
        {
            // The first two lists differ only in the order of their options and must give one
            // handle; the third lacks the blend mode and is a state of its own.
            a = PDF_create_gstate(p, "opacityfill=0.5 blendmode=Multiply");
            b = PDF_create_gstate(p, "blendmode=Multiply opacityfill=0.5");
            c = PDF_create_gstate(p, "opacityfill=0.5");
            PDF_set_gstate(p, a);
            PDF_set_gstate(p, b);
            PDF_save(p);
            PDF_set_gstate(p, a); // the new level inherits the handle
            PDF_restore(p);
            PDF_set_gstate(p, c);
        });
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Setting b after a writes nothing, since both are handle 0 and already current. The same goes
    // for a between q and Q. Only c, which is handle 1, brings a second operator.
    EXPECT_EQ("/GS0 gs\nq\nQ\n/GS1 gs\n", content);
    EXPECT_EQ("<<\n  /BM /Multiply\n  /Type /ExtGState\n  /ca 0.5\n>>\n", ExtGStateObject(qdf, 0));
    EXPECT_EQ("<<\n  /Type /ExtGState\n  /ca 0.5\n>>\n", ExtGStateObject(qdf, 1));
}

// The dictionaries as written, before qpdf rewrites them.
TEST_F(GfxExtGState, DictionariesAsWritten)
{
    // The keys come in a fixed order, whatever the order of the options, and the blend modes
    // {Screen Multiply} come out as Multiply, Screen. Stroke overprint switched on alone also
    // writes /op false, because a reader that finds no /op applies /OP to fills too. Percentages
    // are stored as fractions: 50% becomes 0.5.
    const struct
    {
        const char *optlist;
        const char *dict;
    } cases[] = {
        {"opacityfill=0.5", "<</Type/ExtGState/ca 0.5>>"},
        {"opacityfill=0.5 blendmode=Multiply", "<</Type/ExtGState/ca 0.5/BM/Multiply>>"},
        {"blendmode={Screen Multiply}", "<</Type/ExtGState/BM[/Multiply/Screen]>>"},
        {"overprintstroke=true", "<</Type/ExtGState/OP true/op false>>"},
        {"overprintstroke=false", "<</Type/ExtGState/OP false>>"},
        {"overprintfill=true overprintmode=1", "<</Type/ExtGState/op true/OPM 1>>"},
        {"linewidth=2 linecap=round linejoin=bevel miterlimit=3 flatness=0.5 smoothness=50%",
         "<</Type/ExtGState/LW 2/LC 1/LJ 2/ML 3/FL 0.5/SM 0.5>>"},
        {"renderingintent=Perceptual strokeadjust=true alphaisshape=false textknockout=true "
         "opacitystroke=25%",
         "<</Type/ExtGState/RI/Perceptual/SA true/CA 0.25/AIS false/TK true>>"},
        {"softmask=none", "<</Type/ExtGState/SMask/None>>"},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.optlist);
        // The empty file name builds the document in memory. Without object streams the
        // dictionaries stay plain text that can be searched for.
        ASSERT_EQ(1, PDF_begin_document(p, "", 0, "objectstreams=none"));
        int h = PDF_create_gstate(p, c.optlist);
        // Handles start again at 0 with each document, although the loop reuses one object.
        EXPECT_EQ(0, h);
        PDF_begin_page_ext(p, 100, 100, "");
        PDF_set_gstate(p, h);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        long size = 0;
        const char *buf = PDF_get_buffer(p, &size);
        // Copied with its length, as a PDF may contain zero bytes.
        std::string pdf(buf, (size_t)size);
        EXPECT_TRUE(QpdfCheckBuffer(buf, (size_t)size));
        EXPECT_NE(std::string::npos, pdf.find(c.dict)) << pdf;
        EXPECT_NE(std::string::npos, pdf.find("/ExtGState<</GS0 ")) << pdf;
    }
}

TEST_F(GfxExtGState, ResourcesListWhatTheContentUsed)
{
    std::string content = Draw(
        [&]
        {
            // The three states get the handles 0, 1 and 2 in the order of creation; the names in
            // the content and the "gstate=2" below depend on that.
            int g0 = PDF_create_gstate(p, "linewidth=1");
            PDF_create_gstate(p, "linewidth=2"); // never used: still written
            int g2 = PDF_create_gstate(p, "linewidth=3");
            PDF_set_gstate(p, g2);
            PDF_set_gstate(p, g0);
            // The option takes a handle just as PDF_set_gstate does. Handle 0 is current by now,
            // so the operator for 2 is written a second time.
            PDF_set_graphics_option(p, "gstate=2");
        },
        "", "objectstreams=none");
    EXPECT_EQ("/GS2 gs\n/GS0 gs\n/GS2 gs\n", content);
    EXPECT_NE("", ExtGStateObject(qdf, 0));
    EXPECT_NE("", ExtGStateObject(qdf, 2));
    EXPECT_EQ(std::string::npos, qdf.find("/GS1 ")) << "unused by the page";
    // Looks at the raw file, where the unused state can be found by its contents; having no name
    // in the page's resources, it cannot be looked up by ExtGStateObject. This needs
    // objectstreams=none.
    EXPECT_NE(std::string::npos, ReadFile(path).find("<</Type/ExtGState/LW 2>>"))
        << "written as an object all the same";
}

TEST_F(GfxExtGState, InitgraphicsForgetsTheState)
{
    EXPECT_EQ("/GS0 gs\n/GS0 gs\n", Draw(
                                        [&]
                                        {
                                            int g = PDF_create_gstate(p, "opacitystroke=0.3");
                                            PDF_set_gstate(p, g);
                                            // After this call no state counts as current, so
                                            // setting the same handle writes the operator again.
                                            // Otherwise the repeat would be dropped, as for equal
                                            // handles in the test above.
                                            PDF_initgraphics(p);
                                            PDF_set_gstate(p, g);
                                        }));
}

TEST_F(GfxExtGState, InternalStates)
{
    Draw(
        [&]
        {
            // The internal call brings values into the range 0 to 1: 1.5 becomes stroke opacity 1
            // and -0.2 fill opacity 0, hence the same handle as the option list below.
            // PDF_create_gstate itself refuses 1.5, as the last error case shows.
            int a = pdf_set_opacity(p, 1.5, -0.2, 0);
            int b = PDF_create_gstate(p, "opacitystroke=1 opacityfill=0");
            EXPECT_EQ(a, b);
            EXPECT_TRUE(pdf_extgstate_has_transparency(p, a));
            // Transparency depends on the values, not on which options are present: full opacity
            // and the blend mode Normal do not count, while opacity 0 or 0.4 does.
            EXPECT_FALSE(pdf_extgstate_has_transparency(p, PDF_create_gstate(p, "opacityfill=1")));
            int r = pdf_get_reset_extgstate(p);
            // Asking twice must not create a second reset state.
            EXPECT_EQ(r, pdf_get_reset_extgstate(p));
            EXPECT_GT(pdf_use_extgstate(p, r), 0);
            int t = PDF_create_gstate(p, "blendmode=Normal");
            EXPECT_FALSE(pdf_extgstate_has_transparency(p, t));
            EXPECT_TRUE(pdf_extgstate_has_transparency(p, PDF_create_gstate(p, "opacityfill=0.4")));
            pdf_write_textstate_reset(p);
        },
        "", "objectstreams=none");
    EXPECT_NE(std::string::npos,
              ReadFile(path).find("<</Type/ExtGState/OP false/OPM 0/BG2/Default/UCR2/Default/SA "
                                  "false/AIS false/TK true>>"));
    EXPECT_NE(std::string::npos, qdf.find("0 Tc\n0 Tw\n100 Tz\n0 TL\n0 Tr\n0 Ts\n1.0 w\n0 J\n0 j\n"
                                          "10.0 M\n[] 0 d\n/RelativeColorimetric ri\n1.0 i\n"));
}

TEST_F(GfxExtGState, Errors)
{
    // The standards are set directly on the object inside the lambdas, just before the call under
    // test. Both handle cases run with no state created, so even 0, the first handle there would
    // be, is refused.
    const ErrCase cases[] = {
        {"empty list", "", [](PDF *p) { PDF_create_gstate(p, ""); }, 1100,
         "Parameter 'optlist' is empty"},
        {"PDF 1.3", "compatibility=1.3", [](PDF *p) { PDF_create_gstate(p, "opacityfill=0.5"); },
         1432, "Option 'opacityfill' is not supported in PDF 1.3"},
        {"PDF/A-1b opacity", "",
         [](PDF *p)
         {
             p->pdfa = 2;
             PDF_create_gstate(p, "opacityfill=0.5");
         },
         3307, "Option 'opacity...' not allowed in PDF/A-1"},
        {"PDF/A-1a blend", "",
         [](PDF *p)
         {
             p->pdfa = 1;
             // Both options break the rule; the message names the blend mode.
             PDF_create_gstate(p, "blendmode=Screen opacityfill=0.5");
         },
         3307, "Option 'blendmode' not allowed in PDF/A-1"},
        {"PDF/A-1b soft mask", "",
         [](PDF *p)
         {
             p->pdfa = 2;
             // The list has no template, which would be error 1428 in an ordinary document. The
             // expected 3304 shows that the standard's ban takes precedence over the contents of
             // the list.
             PDF_create_gstate(p, "softmask={type=Alpha}");
         },
         3304, "Option 'softmask' not allowed in PDF/A"},
        {"PDF/X-3 transparency", "",
         [](PDF *p)
         {
             p->pdfx = 3;
             PDF_create_gstate(p, "opacitystroke=0.2");
         },
         2733,
         "Options 'opacityfill', 'opacitystroke' and 'blendmode' (transparency) not allowed in "
         "PDF/X-1/2/3"},
        {"PDF/X-1a soft mask", "",
         [](PDF *p)
         {
             p->pdfx = 1;
             // Incomplete in the same way, and again the standard's own error is the one expected.
             PDF_create_gstate(p, "softmask={type=Alpha}");
         },
         2737, "Soft mask for graphic state not allowed in PDF/X-1/2/3"},
        {"PDF/VT without transparency", "",
         [](PDF *p)
         {
             p->pdfvt = 1;
             // The refusal under PDF/VT is tested with this flag cleared, so both assignments
             // belong to the case.
             p->document->usestransparency = 0;
             PDF_create_gstate(p, "blendmode=Darken");
         },
         3628, nullptr},
        {"PDF/X-4 admits transparency", "",
         [](PDF *p)
         {
             p->pdfx = 4;
             p->outputintent = 0;
             PDF_create_gstate(p, "opacitystroke=0.2");
         },
         0, nullptr},
        {"bad handle", "", [](PDF *p) { PDF_set_gstate(p, 0); }, 1118,
         "Handle parameter or option of type 'gstate' has bad value 0"},
        {"bad handle in graphics options", "",
         [](PDF *p) { PDF_set_graphics_option(p, "gstate=3"); }, 1434,
         "Option 'gstate' has bad gstate handle 3"},
        {"bad blend mode", "", [](PDF *p) { PDF_create_gstate(p, "blendmode=Dodge"); }, 1414,
         nullptr},
        {"opacity above 1", "", [](PDF *p) { PDF_create_gstate(p, "opacityfill=1.5"); }, 1418,
         nullptr},
    };
    CheckErrors(cases);
}

TEST_F(GfxExtGState, Pdfa1AcceptsFullOpacity)
{
    std::string msg;
    EXPECT_EQ(0, DrawError(
                     [&]
                     {
                         p->pdfa = 2;
                         // The same options that PDF/A-1 refuses above pass here because of their
                         // values: opacity 1 and Normal have no transparent effect.
                         PDF_set_gstate(p, PDF_create_gstate(p, "opacityfill=1 blendmode=Normal"));
                     },
                     &msg))
        << msg;
}

} // namespace
} // namespace vtest
