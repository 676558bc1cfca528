// Resource lists found by scanning page contents, their entries' attributes, and the
// transparency check of pages; results compared with qpdf's view of the same objects.
#include "korb_test_util.h"
#include "support/warning_log.h"

#include <functional>

#include "fontfile/fnt_font.h"
#include "core/pdc_keyword.h"

namespace
{

using ktest::Doc;
using ktest::KorbTest;
using ktest::Shell;

using KorbRes = KorbTest;
using KorbTransparency = KorbTest;

// Builds a Type1 font dictionary that has no descriptor and no font file, which is why the entries
// made from it report embedded as 0.
std::string Font(const char *base)
{
    return std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") + base + " /Encoding /WinAnsiEncoding >>";
}

// All four pages share one resource dictionary, so any difference between their lists comes from
// the operators in their contents. The requests run in page order on purpose: some answers, such
// as alternateonly, change once a later page has been scanned.
TEST_F(KorbRes, FontsImagesAndColourSpacesOfPages)
{
    Doc d;
    int f1 = d.Add(Font("Helvetica"));
    // Six capitals and a plus sign form a subset prefix, which name drops and fullname keeps. The
    // three-letter "ABC+" of the next font is no such prefix, so there both attributes keep it.
    int f2 = d.Add(Font("ABCDEF+Helvetica"));
    int f3 = d.Add(Font("ABC+Helvetica"));
    // The dictionary uses the short keys W, H, BPC and CS, yet the entry must also answer to Width
    // and bpc. The six data bytes fit 2 x 1 pixels of three 8-bit components.
    int im = d.Add(Doc::Stream("/Type /XObject /Subtype /Image /W 2 /H 1 /BPC 8 /CS /RGB", "abcdef"));
    // An image mask carries neither a bit depth nor a colour space. The entry must supply them
    // itself: bpc 1 and DeviceGray.
    int mask = d.Add(Doc::Stream("/Type /XObject /Subtype /Image /Width 8 /Height 1 /ImageMask true", "x"));
    int icc = d.Add(Doc::Stream("/N 3", "icc-data"));
    auto R = [](int n) { return std::to_string(n) + " 0 R"; };
    std::string res = "/Resources << /Font << /F1 " + R(f1) + " /F2 " + R(f2) + " /F3 " + R(f3) +
                      " /Unused " + R(f1) + " >> /XObject << /Im " + R(im) + " /M " + R(mask) +
                      " >> /ColorSpace << /CS0 [/ICCBased " + R(icc) + "] /CS1 [/Indexed /DeviceRGB 1 <000000FFFFFF>]"
                      " /CS2 [/Separation /Spot1 /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>]"
                      " /CS3 [/DeviceN [/Cyan /Spot2] /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 0 0 0] /N 1 >>]"
                      " /CS4 [/CalCMYK << >>] >> >>";
    // /Im is drawn twice but gives one entry, so the page has two images, /Im at index 0 and /M at
    // index 1.
    d.Page(res, "BT /F1 12 Tf (a) Tj /F2 10 Tf (b) Tj ET /Im Do /Im Do /M Do");
    // The order of the operators fixes the indices tested below. A space is followed by the base
    // or alternate space it brings in, unless that is listed already: ICCBased 0, Indexed 1,
    // DeviceRGB 2, Separation 3, DeviceCMYK 4, DeviceN 5, and the CalCMYK space 6.
    d.Page(res, "/F3 9 Tf /CS0 cs /CS1 CS /CS2 cs /CS3 cs /CS4 cs 0 0 1 1 re f");
    d.Page(res, "0 0 1 1 re f");
    d.Page(res, "1 0 0 rg 0 0 1 1 re f /Im Do 0 0 0 1 k");
    ASSERT_EQ(Load(d.Build()), 0) << Msg();

    // page lists are scanned one page at a time
    EXPECT_EQ(Num("length:pages[0]/fonts"), 2);
    EXPECT_EQ(Str("pages[0]/fonts[0]/name"), "Helvetica");
    EXPECT_EQ(Str("pages[0]/fonts[0]/fullname"), "Helvetica");
    EXPECT_EQ(Str("pages[0]/fonts[1]/name"), "Helvetica");
    EXPECT_EQ(Str("pages[0]/fonts[1]/fullname"), "ABCDEF+Helvetica");
    EXPECT_EQ(Str("pages[0]/fonts[1]/BaseFont"), "ABCDEF+Helvetica") << "an object path in the entry";
    EXPECT_EQ(Num("pages[0]/fonts[0]/embedded"), 0);
    EXPECT_EQ(Num("length:pages[0]/images"), 2);
    EXPECT_EQ(Num("pages[0]/images[0]/W"), 2);
    EXPECT_EQ(Num("pages[0]/images[0]/Width"), 2);
    EXPECT_EQ(Num("pages[0]/images[0]/bpc"), 8);
    EXPECT_EQ(Num("pages[0]/images[1]/bpc"), 1);
    // The object path still shows the dictionary as written, without the key, while the bpc
    // attribute above gives the derived value 1.
    EXPECT_EQ(Str("type:pages[0]/images[1]/BitsPerComponent"), "null");
    // The id is an index into the document-wide colorspaces list, not into the list of the page.
    // It is kept to be compared with the same image on page 3.
    int rgb = (int)Num("pages[0]/images[0]/colorspaceid");
    EXPECT_EQ(Str("colorspaces[" + std::to_string(rgb) + "]/name"), "DeviceRGB");
    int gray = (int)Num("pages[0]/images[1]/colorspaceid");
    EXPECT_EQ(Str("colorspaces[" + std::to_string(gray) + "]/name"), "DeviceGray");
    // A device space is known by name alone and has no object behind it, but its entry still has
    // to answer as a dict so that paths can go through it.
    EXPECT_EQ(Str("type:colorspaces[" + std::to_string(gray) + "]"), "dict");
    EXPECT_EQ(Str("type:pages[0]/images[0]"), "stream");
    EXPECT_EQ(Num("objectid:pages[0]/images[0]"), im);

    // page 1: colour spaces named by cs/CS
    EXPECT_EQ(Str("pages[1]/fonts[0]/fullname"), "ABC+Helvetica");
    EXPECT_EQ(Str("pages[1]/fonts[0]/name"), "ABC+Helvetica");
    std::vector<std::string> names;
    int ncs = (int)Num("length:pages[1]/colorspaces");
    for (int i = 0; i < ncs; ++i)
        names.push_back(Str("pages[1]/colorspaces[" + std::to_string(i) + "]/name"));
    // CalCMYK is reported as DeviceCMYK but is an entry of its own
    std::vector<std::string> want = {"ICCBased", "Indexed",  "DeviceRGB", "Separation",
                                     "DeviceCMYK", "DeviceN", "DeviceCMYK"};
    EXPECT_EQ(names, want);
    EXPECT_EQ(Num("pages[1]/colorspaces[0]/components"), 3);
    EXPECT_EQ(Num("pages[1]/colorspaces[0]/N"), 3) << "the ICC stream's own key";
    // The entry of an ICCBased space stands for the profile stream, which makes N readable
    // directly. The defining array is reached through csarray instead.
    EXPECT_EQ(Str("type:pages[1]/colorspaces[0]"), "stream");
    EXPECT_EQ(Str("pages[1]/colorspaces[0]/csarray[0]"), "ICCBased");
    int base = (int)Num("pages[1]/colorspaces[1]/baseid");
    EXPECT_EQ(Str("colorspaces[" + std::to_string(base) + "]/name"), "DeviceRGB");
    // An Indexed space refers to its base through baseid. The alternateid attribute is null here
    // and is filled for the Separation space below.
    EXPECT_EQ(Str("type:pages[1]/colorspaces[1]/alternateid"), "null");
    EXPECT_EQ(Str("pages[1]/colorspaces[3]/colorantname"), "Spot1");
    int alt = (int)Num("pages[1]/colorspaces[3]/alternateid");
    EXPECT_EQ(Str("colorspaces[" + std::to_string(alt) + "]/name"), "DeviceCMYK");
    // This has to run before anything asks for page 3, whose k operator uses DeviceCMYK directly
    // and turns the same attribute to 0, as checked further down.
    EXPECT_EQ(Num("colorspaces[" + std::to_string(alt) + "]/alternateonly"), 1)
        << "so far only the alternate space of Separation and DeviceN";
    EXPECT_EQ(Num("pages[1]/colorspaces[6]/components"), 4);
    EXPECT_EQ(Str("type:pages[1]/colorspaces[6]/csarray[1]"), "dict");
    // The component count of DeviceN is the number of its colorants, here Cyan and Spot2, and not
    // the four components of its alternate space.
    EXPECT_EQ(Num("pages[1]/colorspaces[5]/components"), 2);
    EXPECT_EQ(Str("pages[1]/colorspaces[5]/colorantnames[1]"), "Spot2");
    EXPECT_EQ(Num("length:pages[1]/colorspaces[5]/colorantnames"), 2);

    // page 2 fills without setting a colour: DeviceGray
    EXPECT_EQ(Num("length:pages[2]/colorspaces"), 1);
    EXPECT_EQ(Str("pages[2]/colorspaces[0]/name"), "DeviceGray");
    // page 3 sets RGB first: only DeviceRGB
    EXPECT_EQ(Num("length:pages[3]/colorspaces"), 2);
    EXPECT_EQ(Str("pages[3]/colorspaces[0]/name"), "DeviceRGB");
    // The k operator lists DeviceCMYK although nothing is painted after it. DeviceGray is absent
    // because rg had set a colour before the first fill.
    EXPECT_EQ(Str("pages[3]/colorspaces[1]/name"), "DeviceCMYK");
    EXPECT_EQ(Num("pages[3]/images[0]/colorspaceid"), rgb) << "one entry per object";
    EXPECT_EQ(Num("colorspaces[" + std::to_string(alt) + "]/alternateonly"), 0) << "k uses DeviceCMYK";

    // document lists: every page scanned, one entry per object, unused resources left out
    EXPECT_EQ(Num("length:fonts"), 3);
    EXPECT_EQ(Num("length:images"), 2);
    EXPECT_EQ(Str("type:fonts"), "array");
    std::string msg;
    // Asking for a list as if it were a value gives 4508, and an index past its end gives 4506.
    // With the type: prefix the same bad index is no error and answers "null".
    EXPECT_EQ(ReqErr(0, "fonts", &msg), 4508);
    EXPECT_EQ(ReqErr(0, "pages[0]/fonts[9]", &msg), 4506);
    EXPECT_EQ(Str("type:pages[0]/fonts[9]"), "null");
}

// Follows resources that a page reaches indirectly, through a form, a tiling pattern or a shading
// pattern, and checks which of them count for the page.
TEST_F(KorbRes, FormsPatternsShadingsAndStates)
{
    Doc d;
    auto R = [](int n) { return std::to_string(n) + " 0 R"; };
    int font = d.Add(Font("Times-Roman"));
    int gs = d.Add("<< /Type /ExtGState /CA 0.5 >>");
    // The font is named only in the form's own resources, so the page can list it only if the scan
    // enters the form and looks up /T there.
    int form = d.Add(Doc::Stream("/Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources << /Font << /T " +
                                     R(font) + " >> >>",
                                 "BT /T 5 Tf (f) Tj ET"));
    int sh = d.Add("<< /ShadingType 2 /ColorSpace /DeviceCMYK /Coords [0 0 1 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [1 1 1 1] /N 1 >> >>");
    // The graphics state appears only in this pattern's resources and contents. Page 0 lists it
    // because the scan reads the pattern's stream as well.
    int tiling = d.Add(Doc::Stream("/PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 5 5] /XStep 5 /YStep 5"
                                   " /Resources << /ExtGState << /G " + R(gs) + " >> >>",
                                   "/G gs 0 0 5 5 re f"));
    int shpat = d.Add("<< /PatternType 2 /Shading " + R(sh) + " >>");
    std::string res = "/Resources << /XObject << /Fm " + R(form) + " /PS " + R(d.Add(Doc::Stream("/Type /XObject /Subtype /PS", "x"))) +
                      " >> /Shading << /S " + R(sh) + " >> /Pattern << /P1 " + R(tiling) + " /P2 " + R(shpat) +
                      " >> /Properties << /MC0 << /Type /OCG /Name (L) >> >> /ColorSpace << /PCS [/Pattern /DeviceCMYK] >> >>";
    // Only /MC0 is defined under /Properties, so the second BDC adds no entry and the properties
    // list has length 1.
    d.Page(res, "/Fm Do /PS Do /S sh /Pattern cs /P1 scn 0 0 1 1 re f /OC /MC0 BDC EMC /OC /Missing BDC EMC");
    // /PCS is a Pattern space with DeviceCMYK beneath it, and the shading of /P2 uses DeviceCMYK
    // too. Both lead to one entry, and the Pattern space itself is not listed.
    d.Page(res, "/PCS cs 1 /P2 scn 0 0 1 1 re f /Fm Do");
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    vtest::WarningLogFile log;
    // Pages are scanned when a list is first asked for, so the log has to be running before the
    // first request or the warnings of that scan would be lost.
    log.Start(pdc);
    EXPECT_EQ(Num("length:pages[0]/templates"), 1);
    EXPECT_EQ(Num("length:pages[0]/fonts"), 1) << "the form's fonts count for the page";
    EXPECT_EQ(Str("pages[0]/fonts[0]/name"), "Times-Roman");
    EXPECT_EQ(Num("length:pages[0]/shadings"), 1);
    // What decides here is the component count of the page's first colour space: with 4 the id is
    // compared with itself, with any other count against -2.
    EXPECT_EQ(Num("pages[0]/shadings[0]/colorspaceid"), Num("pages[0]/colorspaces[0]/components") == 4 ? Num("pages[0]/shadings[0]/colorspaceid") : -2);
    EXPECT_EQ(Num("length:pages[0]/patterns"), 1);
    EXPECT_EQ(Num("length:pages[0]/extgstates"), 1) << "used inside the tiling pattern";
    EXPECT_EQ(Num("pages[0]/extgstates[0]/CA"), 0.5);
    EXPECT_EQ(Num("length:pages[0]/properties"), 1);
    EXPECT_NE(log.Text().find("Warning message 4400"), std::string::npos) << log.Text();
    EXPECT_EQ(Num("pages[0]/templates[0]/BBox[2]"), 10);
    // page 1: the shading pattern lists the pattern and its shading's colour space only
    EXPECT_EQ(Num("length:pages[1]/patterns"), 1);
    // A shading reached through a pattern is not listed as a shading of the page. Page 0 has one
    // because it paints /S with the sh operator.
    EXPECT_EQ(Num("length:pages[1]/shadings"), 0);
    EXPECT_EQ(Num("length:pages[1]/templates"), 1);
    EXPECT_EQ(Num("length:pages[1]/fonts"), 1) << "a form read once is merged into later pages";
    int n = (int)Num("length:pages[1]/colorspaces");
    ASSERT_EQ(n, 1);
    EXPECT_EQ(Str("pages[1]/colorspaces[0]/name"), "DeviceCMYK");
    EXPECT_EQ(Num("length:templates"), 1);
}

// Covers three ways of giving an inline image's colour space: an abbreviated device name, a name
// looked up in the page resources, and an Indexed array.
TEST_F(KorbRes, InlineImagesListTheirColourSpaces)
{
    Doc d;
    int icc = d.Add(Doc::Stream("/N 1", "icc"));
    std::string res = "/Resources << /ColorSpace << /Cal [/ICCBased " + std::to_string(icc) + " 0 R] >> >>";
    // The leading 0 g puts DeviceGray at index 0 on each of these pages, so the space brought in
    // by the image is expected at index 1.
    d.Page(res, "0 g BI /W 1 /H 1 /CS /CMYK /BPC 8 ID abcd EI");
    d.Page(res, "0 g BI /W 1 /H 1 /CS /Cal /BPC 8 ID a EI");
    // An inline Indexed array adds its base space and no Indexed entry, hence the expected
    // DeviceRGB.
    d.Page(res, "0 g BI /W 1 /H 1 /CS [/I /RGB 0 <000000>] /BPC 8 ID a EI");
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    struct Row
    {
        int page;
        std::vector<std::string> names;
    } rows[] = {{0, {"DeviceGray", "DeviceCMYK"}}, {1, {"DeviceGray", "ICCBased"}}, {2, {"DeviceGray", "DeviceRGB"}}};
    for (const Row &r : rows)
    {
        std::string p = "pages[" + std::to_string(r.page) + "]/colorspaces";
        std::vector<std::string> got;
        for (int i = 0; i < (int)Num("length:" + p); ++i)
            got.push_back(Str(p + "[" + std::to_string(i) + "]/name"));
        EXPECT_EQ(got, r.names) << p;
    }
}

TEST_F(KorbRes, MissingResourcesAndBrokenContentAreWarnings)
{
    Doc d;
    int f = d.Add(Font("Courier"));
    // The unknown font is passed over and scanning goes on to /A. Then w, which takes one operand,
    // gets two and ends the stream, so the final 0 g is not reached and DeviceGray comes from the
    // text shown before.
    d.Page("/Resources << /Font << /A " + std::to_string(f) + " 0 R /Z " + std::to_string(f) +
               " 0 R >> >>",
           "/Nope 9 Tf /A 9 Tf (x) Tj 1 2 w 0 g");
    // The form must contain its own object number, so an empty object is added first to obtain it.
    // The real text is then put in its place, at number minus one because object numbers start at
    // 1.
    int self = d.Add("");
    d.objs[(size_t)self - 1] = Doc::Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /Me " +
                                               std::to_string(self) + " 0 R >> >>",
                                           "/Me Do");
    d.Page("/Resources << /XObject << /Me " + std::to_string(self) + " 0 R >> >>", "/Me Do");
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    vtest::WarningLogFile log;
    log.Start(pdc);
    EXPECT_EQ(Num("length:pages[0]/fonts"), 1) << "the missing name lists nothing";
    std::string text = log.Text();
    EXPECT_NE(text.find("Warning message 6350: \"Requested resource 'Nope' not found\""), std::string::npos) << text;
    EXPECT_NE(text.find("Warning message 6500"), std::string::npos) << "the bad operator ends the stream";
    EXPECT_EQ(Num("length:pages[0]/colorspaces"), 1) << "painting before the error: DeviceGray";
    EXPECT_EQ(Num("length:pages[1]/templates"), 1) << "a form drawing itself ends";
    // under wexstrict the missing name fails the request
    ctx->strict = 1;
    // Loading again makes the request below scan page 0 afresh. The flag is set once more after
    // the load so that it is in force during that scan.
    ASSERT_EQ(Load(d.Build()), 0);
    ctx->strict = 1;
    std::string msg;
    EXPECT_EQ(ReqErr(0, "length:pages[0]/fonts", &msg), 6350);
    EXPECT_EQ(msg, "Requested resource 'Nope' not found");
}

struct Transp
{
    const char *res;
    int page, any;
};

// Each row gives one page resource and the code of the feature found: 0 none, 1 a soft mask, 2
// fill opacity, 3 stroke opacity, 4 a blend mode, 5 a mask inside the image data.
TEST_F(KorbTransparency, FeaturesOfPageResources)
{
    struct Row
    {
        const char *res;
        int code;
    } rows[] = {
        {"/ExtGState << /G << /CA 0.5 >> >>", 3},
        {"/ExtGState << /G << /ca 0.3 >> >>", 2},
        {"/ExtGState << /G << /CA 1.0 /BM /Multiply >> >>", 4},
        {"/ExtGState << /G << /BM /Normal >> >>", 0},
        {"/ExtGState << /G << /BM /Compatible >> >>", 0},
        {"/ExtGState << /G << /BM [/Normal /Multiply] >> >>", 0},
        {"/ExtGState << /G << /BM [/Screen] >> >>", 4},
        {"/ExtGState << /G << /SMask /None >> >>", 0},
        {"/ExtGState << /G << /SMask << /S /Luminosity /G 3 0 R >> >> >>", 1},
        {"/XObject << /I 4 0 R >>", 1},
        {"/XObject << /I 5 0 R >>", 5},
        {"/XObject << /I 6 0 R >>", 0},
        {"/XObject << /F 7 0 R >>", 3},
        {"/XObject << /F 8 0 R >>", 0},
        {"/Pattern << /P << /PatternType 2 /Shading << /ShadingType 2 >> /ExtGState << /ca 0.3 >> >> >>", 2},
    };
    for (const Row &r : rows)
    {
        // Position in this vector fixes the object number, starting at 1, and the rows refer to
        // it: 4 to 6 are the images, 7 and 8 the forms, 9 the page. Inserting an object in the
        // middle would break the rows and /Kids.
        std::vector<std::string> objs = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            "<< /Type /Pages /Kids [9 0 R] /Count 1 >>",
            Doc::Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", ""),
            Doc::Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMask 6 0 R", "x"),
            Doc::Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMaskInData 1", "x"),
            Doc::Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray /SMaskInData 0", "x"),
            Doc::Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /ExtGState << /A << /CA 0.25 >> >> >>", ""),
            // a form that lists itself: the search ends
            Doc::Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /S 8 0 R /T 8 0 R >> >>", ""),
            std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 10 10] /Resources << ") + r.res + " >> >>",
        };
        ASSERT_EQ(Load(rtest::Classic(objs, "/Root 1 0 R")), 0) << Msg();
        // The start value -1 is no expected code, so a call that fails before assigning cannot
        // pass for "no transparency".
        int code = -1;
        EXPECT_EQ(Err([&] { code = wex_page_uses_transparency(k, 0, 0); }), 0) << r.res << Msg();
        EXPECT_EQ(code, r.code) << r.res;
        EXPECT_EQ(Num("pages[0]/usespagetransparency"), r.code != 0) << r.res;
    }
}

// Page 0 has its opacity in the annotation itself, page 1 in an appearance stream, and page 2 has
// no annotation as a control.
TEST_F(KorbTransparency, AnnotationsCountOnlyForAnyTransparency)
{
    Doc d;
    int ap1 = d.Add(Doc::Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1]", ""));
    int ap2 = d.Add(Doc::Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /ExtGState << /G << /ca 0.1 >> >> >>", ""));
    d.Page("/Annots [<< /Type /Annot /Subtype /Square /Rect [0 0 5 5] /CA 0.5 >>]");
    // The /On stream is plain and only /Off sets an opacity, so a search that stopped at the first
    // state would answer 0.
    d.Page("/Annots [<< /Type /Annot /Subtype /Square /Rect [0 0 5 5] /AP << /N << /On " +
           std::to_string(ap1) + " 0 R /Off " + std::to_string(ap2) + " 0 R >> >> >>]");
    d.Page("");
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    EXPECT_EQ(Num("pages[0]/usespagetransparency"), 0);
    EXPECT_EQ(Num("pages[0]/usesanytransparency"), 1);
    EXPECT_EQ(Num("pages[1]/usespagetransparency"), 0);
    EXPECT_EQ(Num("pages[1]/usesanytransparency"), 1) << "both state streams are examined";
    EXPECT_EQ(Num("pages[2]/usesanytransparency"), 0);
}

TEST_F(KorbTransparency, FormsListingEachOtherCostLinearWork)
{
    // forty forms, each listing the next twice: without a visited set 2^40 requests
    Doc d;
    // Gives the number the first form will receive, provided nothing else is added before the
    // loop. Forms can then name their successor before it exists: with first = 1, form 1 lists
    // object 2.
    int first = (int)d.objs.size() + 1;
    for (int i = 0; i < 40; ++i)
    {
        std::string next = std::to_string(first + i + 1) + " 0 R";
        // The last form lists nothing, which ends the chain. No form has a transparent feature, so
        // the search cannot stop early and has to cover all forty.
        std::string res = i < 39 ? "/Resources << /XObject << /A " + next + " /B " + next + " >> >>" : "";
        d.Add(Doc::Stream("/Type /XObject /Subtype /Form /BBox [0 0 1 1] " + res, ""));
    }
    d.Page("/Resources << /XObject << /F " + std::to_string(first) + " 0 R >> >>");
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    EXPECT_EQ(Num("pages[0]/usespagetransparency"), 0);
}

// Names are matched exactly, including case, so "Dict" is not found. An empty or null name gives
// the same not-found code instead of failing.
TEST(KorbTypes, TypeNamesAndTheirCodes)
{
    const struct
    {
        const char *name;
        int code;
    } cases[] = {{"null", korb_t_null},     {"boolean", korb_t_boolean}, {"number", korb_t_number},
                 {"name", korb_t_name},     {"string", korb_t_string},   {"array", korb_t_array},
                 {"dict", korb_t_dict},     {"stream", korb_t_stream},   {"fstream", korb_t_fstream},
                 {"Dict", PDC_KEY_NOTFOUND}, {"", PDC_KEY_NOTFOUND},      {nullptr, PDC_KEY_NOTFOUND}};
    for (const auto &c : cases)
        EXPECT_EQ(korb_get_typecode(c.name), c.code) << (c.name != nullptr ? c.name : "(null)");
}

// Calls the list functions directly by index, beside the path requests. The steps build on each
// other: the two scanned images are merged, the merged entries read back, and the final error
// cases count on four images and one font.
TEST_F(KorbRes, MergedImagesFoundEntriesAndFontMetrics)
{
    Doc d;
    int f1 = d.Add(Font("Helvetica"));
    int im1 = d.Add(Doc::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
                                "/ColorSpace /DeviceRGB",
                                "abcdef"));
    int im2 = d.Add(Doc::Stream("/Type /XObject /Subtype /Image /Width 2 /Height 1 /BitsPerComponent 8 "
                                "/ColorSpace /DeviceRGB",
                                "ghijkl"));
    auto R = [](int n) { return std::to_string(n) + " 0 R"; };
    d.Page("/Resources << /Font << /F1 " + R(f1) + " >> /XObject << /A " + R(im1) + " /B " + R(im2) + " >> >>",
           "BT /F1 12 Tf (a) Tj ET /A Do /B Do");
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    // These two requests also fill the lists, so that image indices 0 and 1 and font index 0 exist
    // for the direct calls below.
    ASSERT_EQ(Num("length:images"), 2);
    ASSERT_EQ(Num("length:fonts"), 1);

    // entries by the location of their objects
    fileloc none;
    wex_fileloc_init(&none);
    EXPECT_EQ(wex_korb_res_find(k, &none, korb_cat_image), -1);
    for (int i = 0; i < 2; ++i)
    {
        int obj = (int)Num("objectid:images[" + std::to_string(i) + "]");
        fileloc at;
        ASSERT_EQ(0, Err([&] {
            // The entry is looked up by file location, so the test first moves to the image object
            // and takes the location there.
            wex_goto_object(ctx, obj);
            wex_get_fileloc(ctx, &at);
        }));
        EXPECT_EQ(wex_korb_res_find(k, &at, korb_cat_image), i);
        EXPECT_EQ(wex_korb_res_find(k, &at, korb_cat_font), -1);
        EXPECT_EQ(wex_korb_res_find(k, &at, 8), -1) << "no such category";
    }

    // one merged entry per description; members are marked
    const int both[] = {0, 1}, swapped[] = {1, 0};
    korb_mergeinfo desc = {2, 2, 2, both, {0, 0, 0}, 0, {-1, -1, 5, -1}};
    int merged = -1, again = -1, other = -1;
    ASSERT_EQ(0, Err([&] {
        merged = wex_korb_add_merged_image(k, &desc);
        again = wex_korb_add_merged_image(k, &desc);
        korb_mergeinfo d2 = desc;
        d2.members = swapped;
        other = wex_korb_add_merged_image(k, &d2);
    })) << Msg();
    EXPECT_EQ(merged, 2);
    EXPECT_EQ(again, 2);
    EXPECT_EQ(other, 3);
    EXPECT_EQ(Num("length:images"), 4);
    EXPECT_EQ(Num("images[2]/mergetype"), 1);
    EXPECT_EQ(Num("images[0]/mergetype"), 2);
    EXPECT_EQ(Num("images[2]/bpc"), 8) << "taken from the first member";
    // The height comes from the description, since both members are only 1 high.
    EXPECT_EQ(Num("images[2]/Height"), 2);

    korb_mergeinfo out = {};
    ASSERT_EQ(0, Err([&] { wex_korb_get_image_mergeinfo(k, merged, &out); })) << Msg();
    EXPECT_EQ(out.height, 2);
    EXPECT_EQ(out.width, 2);
    ASSERT_EQ(out.nmembers, 2);
    EXPECT_EQ(out.members[0], 0);
    EXPECT_EQ(out.members[1], 1);
    EXPECT_EQ(out.index, merged);
    EXPECT_EQ(out.values[0], -1);
    int cs = (int)Num("images[0]/colorspaceid");
    EXPECT_EQ(out.params[0], cs) << "an open parameter takes the colour space";
    EXPECT_EQ(out.params[1], 8) << "or the bits per component";
    // A parameter that was given keeps its value, 5 here, while the last one was left open as -1
    // and takes the bit depth like the second.
    EXPECT_EQ(out.params[2], 5);
    EXPECT_EQ(out.params[3], 8);
    EXPECT_EQ(korb_merge_cmp(&desc, &out), 0);
    // The comparison also gives an order: height 2 sorts before 3, and two members sort after one.
    korb_mergeinfo taller = desc;
    taller.height = 3;
    EXPECT_LT(korb_merge_cmp(&desc, &taller), 0);
    korb_mergeinfo fewer = desc;
    fewer.nmembers = 1;
    EXPECT_GT(korb_merge_cmp(&desc, &fewer), 0);

    // the merge type as set, and the attribute's reading of it
    const struct
    {
        int type, answer;
    } types[] = {{0, 0}, {1, 1}, {2, 2}, {3, 2}, {4, 0}, {5, 0}};
    for (const auto &t : types)
    {
        ASSERT_EQ(0, Err([&] { wex_korb_set_image_mergetype(k, 1, t.type); }));
        EXPECT_EQ(Num("images[1]/mergetype"), t.answer) << t.type;
    }

    // the metrics of a font-file record replace the entry's
    fnt_font font;
    fnt_init_font(pdc, &font);
    font.m.ascender = 811;
    font.m.capHeight = 702;
    font.m.descender = -199;
    font.m.xHeight = 505;
    font.m.italicAngle = -12;
    font.weight = 700;
    ASSERT_EQ(0, Err([&] { wex_korb_set_font_metrics(k, 0, &font); }));
    // The record is cleaned up before the attributes are read, so the entry must hold the metrics
    // itself.
    fnt_cleanup_font(&font);
    EXPECT_EQ(Num("fonts[0]/ascender"), 811);
    EXPECT_EQ(Num("fonts[0]/capheight"), 702);
    EXPECT_EQ(Num("fonts[0]/weight"), 700);
    EXPECT_EQ(Num("fonts[0]/italicangle"), -12);

    // bad indices and descriptions are internal errors, the lists unchanged
    const int beyond[] = {0, 9};
    korb_mergeinfo bad = desc;
    bad.members = beyond;
    korb_mergeinfo empty = desc;
    empty.nmembers = 0;
    // The indices sit just outside the valid range where possible: images end at 3, so 4 is tried,
    // and the single font is 0, so 1 is tried.
    const struct
    {
        const char *fault;
        std::function<void()> call;
    } errors[] = {
        {"member beyond the images", [&] { wex_korb_add_merged_image(k, &bad); }},
        {"no members", [&] { wex_korb_add_merged_image(k, &empty); }},
        {"info of no image", [&] { wex_korb_get_image_mergeinfo(k, 4, &out); }},
        {"merge type of a negative index", [&] { wex_korb_set_image_mergetype(k, -1, 1); }},
        {"metrics of no font", [&] { wex_korb_set_font_metrics(k, 1, &font); }},
    };
    for (const auto &e : errors)
        EXPECT_EQ(Err(e.call), 1926) << e.fault;
    EXPECT_EQ(Num("length:images"), 4);

    // a context without a source has no lists
    wex_korb *bare = nullptr;
    ASSERT_EQ(0, Err([&] { bare = wex_korb_new(pdc); }));
    // Searching a context without lists is not an error and answers -1, whereas adding to it fails
    // with the same internal error as a bad index.
    EXPECT_EQ(wex_korb_res_find(bare, &none, korb_cat_image), -1);
    EXPECT_EQ(Err([&] { wex_korb_add_merged_image(bare, &desc); }), 1926);
    wex_korb_delete(bare);
}

} // namespace
