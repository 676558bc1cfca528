// 3D artwork through the C API: 3D streams with their views and default view, 3D view
// dictionaries, the refusals of both calls with their texts, 3D annotations with their
// activation, box and own appearance, and GoTo3DView actions, all read back by qpdf and
// MuPDF.
#include <string>

#include "media_test_util.h"

namespace
{
using vtest::NoLength;
using vtest::QdfDoc;
using vtest::RefOf;
using vtest::Unref;

// Fixture shared by the tests below. The document stays open while views, data and annotations are
// made through the C API. Only after PDF_end_document is the file at `path` read back, so calls
// that need output run last. File names such as minimal.u3d resolve because the inherited Begin
// puts the media fixtures on the search path.
struct ThreeDTest : vtest::MediaTest
{
    // Returns the new view's handle, counted from 0 by default, or -1 when the call fails under
    // errorpolicy=return. The tests put this number into later option lists such as "views={0}".
    int View(const std::string &name, const std::string &optlist = "")
    {
        // The length 0 makes the library take the name as a null-terminated string.
        return PDF_create_3dview(p, name.c_str(), 0, optlist.c_str());
    }
    // A page whose 3D annotation shows the data: qpdf keeps only objects it can reach.
    void ShowOnPage(int data)
    {
        // This annotation is the first on the page it opens, and the MuPDF paths ending in
        // Kids/1/Annots/1/3DD rely on that (MuPDF counts from 1). Call it only outside a page,
        // with the data handle already made.
        Page();
        PDF_create_annotation(p, 0, 0, 100, 100, "3D", ("3ddata=" + std::to_string(data)).c_str());
        EndPage();
    }
    // The object a reference of a flat object points to.
    static std::string Follow(const QdfDoc &d, const std::string &flat, const std::string &key)
    {
        // Goes one reference deep: the number written after `key` selects the object whose flat
        // text is returned.
        return d.Obj(RefOf(flat, key));
    }
};

// One row: load `file` with `optlist` in a document opened with `docopts`, then compare the
// written 3D stream with the last three fields.
struct StreamCase
{
    const char *fault;
    // Options for Begin, except the marker "@nocompress", which the loop turns into an option set
    // on the open document.
    const char *docopts;
    const char *file;
    const char *optlist; // @0 @1 @2 stand for the views made first
    const char *dict;    // references as R
    const char *dv;      // the /XN of the view /DV refers to, "" none
    // Whether the file itself carries /FlateDecode on the stream, as MuPDF shows it.
    bool filtered;
};

// The rows pin how a default view is written. With views={0 1 2}, defaultview=2 becomes the index
// /DV 2, while handle 0 is the first entry and writes nothing. A handle outside the list, as in
// views={0} defaultview=2, becomes a reference to the view object instead.
TEST_F(ThreeDTest, StreamsListTheirViewsAndDefaultView)
{
    const StreamCase cases[] = {
        {"U3D alone is compressed", "", "minimal.u3d", "",
         "<< /Subtype /U3D /Type /3D >>", "", true},
        {"first view by default writes no /DV", "", "minimal.u3d", "views={@0 @1 @2}",
         "<< /Subtype /U3D /Type /3D /VA [ R R R ] >>", "", true},
        {"the last view is the name L", "", "minimal.u3d", "views={@0 @1 @2} defaultview=last",
         "<< /DV /L /Subtype /U3D /Type /3D /VA [ R R R ] >>", "", true},
        {"the third listed view is index 2", "", "minimal.u3d", "views={@0 @1 @2} defaultview=@2",
         "<< /DV 2 /Subtype /U3D /Type /3D /VA [ R R R ] >>", "", true},
        {"the first listed view by handle writes no /DV", "", "minimal.u3d",
         "views={@0 @1} defaultview=@0", "<< /Subtype /U3D /Type /3D /VA [ R R ] >>", "", true},
        {"a view not listed is a reference", "", "minimal.u3d", "views={@0} defaultview=@2",
         "<< /DV R /Subtype /U3D /Type /3D /VA [ R ] >>", "v2", true},
        {"a default view without views is a reference", "", "minimal.u3d", "defaultview=@1",
         "<< /DV R /Subtype /U3D /Type /3D >>", "v1", true},
        {"PRC is written unfiltered", "compatibility=1.7ext3", "minimal.prc", "type=PRC",
         "<< /Subtype /PRC /Type /3D >>", "", false},
        {"compression off leaves U3D unfiltered", "@nocompress", "minimal.u3d", "",
         "<< /Subtype /U3D /Type /3D >>", "", false},
    };
    int i = 0;
    for (const StreamCase &c : cases)
    {
        SCOPED_TRACE(c.fault);
        // The marker must not reach Begin as an option list, so an empty list is passed in its
        // place. This row is the last in the table, so no other row runs after compression is
        // turned off.
        bool nocompress = strcmp(c.docopts, "@nocompress") == 0;
        Begin("stream" + std::to_string(i++) + ".pdf", nocompress ? "" : c.docopts);
        if (nocompress)
            PDF_set_option(p, "compress=0");
        // Views must have the type of the data that uses them, otherwise loading fails with error
        // 2868, so the PRC row makes PRC views.
        std::string type = strstr(c.optlist, "PRC") != nullptr ? "type=PRC" : "";
        int v[3];
        // Three views are made in every row, even where the options name none of them. Unused ones
        // are not reachable from the page and drop out of what qpdf writes.
        for (int k = 0; k < 3; ++k)
            v[k] = View("v" + std::to_string(k), type);
        // With handles 0, 1 and 2, "views={@0} defaultview=@2" becomes "views={0} defaultview=2".
        std::string opts = vtest::Substitute(c.optlist, {{"@0", v[0]}, {"@1", v[1]}, {"@2", v[2]}});
        int h = PDF_load_3ddata(p, c.file, 0, opts.c_str());
        // Data handles have a numbering of their own: three views exist by now and the first data
        // is still 0.
        EXPECT_EQ(0, h);
        ShowOnPage(h);
        PDF_end_document(p, "");
        QdfDoc d(path);
        // The blank after /3D matters: without it the search could also stop at /3DView.
        std::string stream = d.Find("/Type /3D ");
        EXPECT_EQ(c.dict, Unref(NoLength(stream)));
        if (*c.dv != 0)
        {
            // The dictionary comparison only shows /DV R. Following the reference proves that it
            // leads to the intended view, for example v2 for defaultview=@2.
            EXPECT_NE(std::string::npos, Follow(d, stream, "/DV").find("/XN (" + std::string(c.dv) + ")"));
        }
        const char *at = "trailer/Root/Pages/Kids/1/Annots/1/3DD";
        // The dictionary compared above shows no /Filter even for the compressed rows, so
        // compression is checked in the file as written, through MuPDF.
        EXPECT_EQ(c.filtered, vtest::ShownDict(path, at).find("/Filter /FlateDecode") != std::string::npos);
        // Decoding must give back the fixture byte for byte, whether or not the stream was
        // compressed.
        EXPECT_EQ(vtest::ReadFile(vtest::MediaFixtures() + "/" + c.file), vtest::StreamData(path, at));
    }
}

// The views are listed in the reverse of the order they were made in, so a writer that followed
// creation order instead of the option would fail.
TEST_F(ThreeDTest, ViewsAreListedInOrderAndTheScriptRunsOnInstantiation)
{
    Begin("views.pdf");
    int a = View("front"), b = View("side");
    // The script text holds a backslash, u00e9 as plain ASCII characters, not the accented letter
    // itself. An assertion is used because the code after it shows data handle 0.
    ASSERT_EQ(0, PDF_load_3ddata(p, "minimal.u3d", 0,
                                 ("views={" + std::to_string(b) + " " + std::to_string(a) +
                                  "} script={var n = \"\\u00e9\";}")
                                     .c_str()));
    ShowOnPage(0);
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::string stream = d.Find("/Type /3D ");
    std::smatch m;
    // Exactly two entries must stand in the array. Their object numbers are captured so that the
    // names can be checked by position.
    ASSERT_TRUE(std::regex_search(stream, m, std::regex("/VA \\[ (\\d+) 0 R (\\d+) 0 R \\]")));
    EXPECT_NE(std::string::npos, d.Obj(std::stoi(m[1])).find("/XN (side)"));
    EXPECT_NE(std::string::npos, d.Obj(std::stoi(m[2])).find("/XN (front)"));
    // Reads the object number of the script. The script's text is then compared through MuPDF,
    // since it is stored as a stream and not as a string in the dictionary.
    int script = RefOf(stream, "/OnInstantiate");
    ASSERT_NE(-1, script);
    EXPECT_EQ("var n = \"\\u00e9\";", vtest::StreamData(path, "trailer/Root/Pages/Kids/1/Annots/1/3DD/OnInstantiate"));
}

// One row: the options of a single view and the complete dictionary expected for it, with keys in
// qpdf's sorted order.
struct ViewCase
{
    const char *fault;
    const char *docopts;
    const char *optlist;
    const char *dict;
    const char *warning; // a 1430 option, or null
};

// Values equal to a default are left out of the dictionary. Crease 45 and opacity 0.5 write
// nothing, while crease 30 and opacity 1 give /CV 30 and /O 1; a white background writes no /C.
// Where camera2world is given, /MS becomes /M and the U3D path is dropped without a warning.
TEST_F(ThreeDTest, ViewsWriteCameraBackgroundRenderModeAndLighting)
{
    const ViewCase cases[] = {
        {"a U3D view by default selects the U3D views", "", "", "<< /MS /U3D /Type /3DView /XN (v) >>", nullptr},
        {"internal name and U3D path", "", "name={In} U3Dpath={/Scene/Camera}",
         "<< /IN (In) /MS /U3D /Type /3DView /U3DPath (/Scene/Camera) /XN (v) >>", nullptr},
        {"a PRC view without camera has no /MS", "compatibility=1.7ext3", "type=PRC", "<< /Type /3DView /XN (v) >>", nullptr},
        {"a camera with twelve digits, the path ignored", "",
         "camera2world={1 0 0 0 1 0 0 0 1 0.123456789012 -2.5 100} cameradistance=12.5 U3Dpath={/x}",
         "<< /C2W [ 1 0 0 0 1 0 0 0 1 0.123456789012 -2.5 100 ] /CO 12.5 /MS /M /Type /3DView /XN (v) >>", nullptr},
        {"a red background filling the whole rectangle", "", "background={fillcolor={rgb 1 0 0} entire}",
         "<< /BG << /C [ 1 0 0 ] /EA true /Type /3DBG >> /MS /U3D /Type /3DView /XN (v) >>", nullptr},
        {"a white background writes no colour", "", "background={fillcolor={rgb 1 1 1}}",
         "<< /BG << /Type /3DBG >> /MS /U3D /Type /3DView /XN (v) >>", nullptr},
        {"a gray background is three equal components", "", "background={fillcolor={gray 0.25}}",
         "<< /BG << /C [ 0.25 0.25 0.25 ] /Type /3DBG >> /MS /U3D /Type /3DView /XN (v) >>", nullptr},
        {"a background without colour or entire is not written", "", "background={entire=false}",
         "<< /MS /U3D /Type /3DView /XN (v) >>", nullptr},
        {"defaults of the render mode write no /CV and /O", "",
         "rendermode={type=Wireframe crease=45 opacity=0.5}",
         "<< /MS /U3D /RM << /Subtype /Wireframe /Type /3DRenderMode >> /Type /3DView /XN (v) >>", nullptr},
        {"illustration takes its face colour; gray auxiliary colour", "",
         "rendermode={type=Illustration crease=30 opacity=1 facecolor={rgb 0 0 1} rendercolor={gray 0.5}}",
         "<< /MS /U3D /RM << /AC [ /DeviceRGB 0.5 0.5 0.5 ] /CV 30 /FC [ /DeviceRGB 0 0 1 ] /O 1 /Subtype "
         "/Illustration /Type /3DRenderMode >> /Type /3DView /XN (v) >>",
         nullptr},
        {"a face colour of another mode is ignored", "", "rendermode={type=Solid facecolor={rgb 0 1 0}}",
         "<< /MS /U3D /RM << /Subtype /Solid /Type /3DRenderMode >> /Type /3DView /XN (v) >>", "facecolor"},
        {"the background colour as face colour", "", "rendermode={type=Illustration facecolor=BackgroundColor}",
         "<< /MS /U3D /RM << /Subtype /Illustration /Type /3DRenderMode >> /Type /3DView /XN (v) >>", nullptr},
        {"artwork writes no render mode and no lighting", "", "rendermode={type=Artwork} lighting={type=Artwork}",
         "<< /MS /U3D /Type /3DView /XN (v) >>", nullptr},
        {"a lighting scheme", "", "lighting={type=CAD}",
         "<< /LS << /Subtype /CAD /Type /3DLightingScheme >> /MS /U3D /Type /3DView /XN (v) >>", nullptr},
    };
    int i = 0;
    for (const ViewCase &c : cases)
    {
        SCOPED_TRACE(c.fault);
        Begin("view" + std::to_string(i) + ".pdf", c.docopts);
        // The PDF and the log share one number, so the counter moves on only here. Logging starts
        // after Begin, and an old log of the same name is removed first, so earlier output cannot
        // count as a warning.
        LogWarnings("view" + std::to_string(i++));
        EXPECT_EQ(0, View("v", c.optlist));
        // Logging ends before the data is loaded, so the log holds only what creating the view
        // reported.
        PDF_set_option(p, "logging={disable}");
        // The data has to match the view's type to list it. A row mentioning PRC therefore loads
        // the PRC fixture, and view 0 is the one just made.
        ShowOnPage(PDF_load_3ddata(p, strstr(c.optlist, "PRC") ? "minimal.prc" : "minimal.u3d", 0,
                                   strstr(c.optlist, "PRC") ? "type=PRC views={0}" : "views={0}"));
        PDF_end_document(p, "");
        QdfDoc d(path);
        EXPECT_EQ(c.dict, d.Find("/Type /3DView"));
        bool warned = Warnings().find("ignored (doesn't have any effect)") != std::string::npos;
        // Compared in both directions: a row without an expected option also fails if such a
        // warning appears.
        EXPECT_EQ(c.warning != nullptr, warned) << Warnings();
        if (c.warning != nullptr)
        {
            EXPECT_NE(std::string::npos, Warnings().find("Option '" + std::string(c.warning) + "' ignored"));
        }
    }
}

// The string literals are split after the hex escapes because "be" and "e" are hex digits too and
// would otherwise be read as part of the escape.
TEST_F(ThreeDTest, UnicodeUserNamesAreTextStrings)
{
    Begin("names.pdf");
    // the user name in UTF-8, the option list marked as UTF-8
    EXPECT_EQ(0, PDF_create_3dview(p, "\xc3\x9c" "ber", 0, "\xef\xbb\xbfhypertextformat=utf8 name={Stra\xc3\x9f" "e}"));
    ShowOnPage(PDF_load_3ddata(p, "minimal.u3d", 0, "views={0}"));
    PDF_end_document(p, "");
    QdfDoc d(path);
    // The UTF-8 input is written with one byte per character: c3 9c becomes dc at the start of the
    // user name, and c3 9f becomes df in the internal name. The hex form <dc626572> is the same
    // kind of string as the one in parentheses.
    EXPECT_EQ("<< /IN (Stra\xdf" "e) /MS /U3D /Type /3DView /XN <dc626572> >>", d.Find("/Type /3DView"));
}

// One row: a single call that must raise `errnum`.
struct ErrorCase
{
    const char *fault;
    const char *docopts;
    bool view; // the call: PDF_create_3dview, else PDF_load_3ddata
    // The user name of the view or the file name of the data, depending on `view`.
    const char *arg;
    const char *optlist;
    int errnum;
    // The exact text, or null where only the number is compared.
    const char *msg;
};

TEST_F(ThreeDTest, RefusalsNameTheirReason)
{
    // Has to outlive the table, which keeps only the pointer from c_str().
    std::string empty = vtest::WriteTemp("empty.u3d", "", 0);
    const ErrorCase cases[] = {
        {"3D data below PDF 1.6", "compatibility=1.5", false, "minimal.u3d", "", 2866,
         "3D artwork requires PDF 1.6"},
        {"a view below PDF 1.6", "compatibility=1.5", true, "v", "", 2866, "3D artwork requires PDF 1.6"},
        {"PRC below extension level 3", "", false, "minimal.prc", "type=PRC", 1432,
         "Option 'type=PRC' is not supported in PDF 1.7"},
        {"PRC data without its signature", "compatibility=1.7ext3", false, "not-prc.prc", "type=PRC", 1054,
         "'not-prc.prc' does not appear to be a PRC file"},
        {"a file that is not there", "", false, "missing.u3d", "", 1016,
         "Couldn't open 3D file 'missing.u3d' for reading (no such regular file)"},
        {"an empty file", "", false, empty.c_str(), "", 1056, nullptr},
        {"a PRC view in U3D data", "", false, "minimal.u3d", "views={1}", 2868,
         "Type 'PRC' of 3D view with handle 1 does not match 3D data's type 'U3D'"},
        {"a view handle that does not exist", "", false, "minimal.u3d", "views={7}", 1434,
         "Option 'views' has bad 3D view handle 7"},
        {"a U3D path in a PRC view", "", true, "v", "type=PRC U3Dpath={/a}", 1450,
         "Option 'U3Dpath' must not be combined with option 'type=PRC'"},
        {"an empty user name", "", true, "", "", 1100, "Parameter 'username' is empty"},
        {"a render mode below PDF 1.7", "compatibility=1.6", true, "v", "rendermode={type=Solid}", 1432,
         "Option 'rendermode' is not supported in PDF 1.6"},
        {"a lighting scheme below PDF 1.7", "compatibility=1.6", true, "v", "lighting={type=Day}", 1432,
         "Option 'lighting' is not supported in PDF 1.6"},
        {"a render mode without type", "", true, "v", "rendermode={crease=10}", 1428,
         "Required option 'type' is missing"},
        {"a CMYK background", "", true, "v", "background={fillcolor={cmyk 0 0 0 1}}", 1414, nullptr},
        {"a crease angle above 180", "", true, "v", "rendermode={type=Solid crease=200}", 1418,
         "Value 200 for option 'crease' is too large (maximum 180)"},
    };
    int i = 0;
    for (const ErrorCase &c : cases)
    {
        SCOPED_TRACE(c.fault);
        Begin("err" + std::to_string(i++) + ".pdf", c.docopts);
        // The compatibility is held as 160 for PDF 1.6. In the rows for 1.5 these calls would
        // themselves raise 2866, outside Errnum, so they are skipped.
        if (p->compatibility >= 160)
        {
            // Gives the rows known handles: 0 is a U3D view and 1 a PRC view. So views={1} on U3D
            // data fails by type (2868), and views={7} fails as a handle that does not exist
            // (1434).
            View("u3d");
            View("prc", "type=PRC");
        }
        std::string msg;
        // Errnum renews the library object after a raise, which is why each row begins a document
        // of its own and never ends it.
        EXPECT_EQ(c.errnum, Errnum(
                                [&] {
                                    // C texts only: a raise skips destructors
                                    if (c.view)
                                        PDF_create_3dview(p, c.arg, 0, c.optlist);
                                    else
                                        PDF_load_3ddata(p, c.arg, 0, c.optlist);
                                },
                                &msg));
        if (c.msg != nullptr)
        {
            EXPECT_EQ(c.msg, msg);
        }
    }
}

// A failed call must not use up a handle: after a -1 the next success still gets 0, for data as
// well as for views.
TEST_F(ThreeDTest, AFailedCallUnderPolicyReturnLeavesTheNumberingAlone)
{
    Begin("policy.pdf");
    EXPECT_EQ(-1, PDF_load_3ddata(p, "missing.u3d", 0, "errorpolicy=return"));
    EXPECT_EQ(1016, PDF_get_errnum(p));
    EXPECT_EQ(0, PDF_load_3ddata(p, "minimal.u3d", 0, ""));
    EXPECT_EQ(-1, View("v", "type=PRC U3Dpath={/a} errorpolicy=return"));
    EXPECT_EQ(0, View("v"));
    EXPECT_EQ(1, View("w"));
    // option errors raise under every policy
    EXPECT_EQ(1414, Errnum([&] { PDF_create_3dview(p, "x", 0, "errorpolicy=return type=STEP"); }));
    // Set on the renewed object, because the raise just above discarded the old one. The policy
    // now comes from the object and not from the call's own options, and the failing load returns
    // -1 all the same.
    PDF_set_option(p, "errorpolicy=return");
    Begin("policy2.pdf");
    EXPECT_EQ(-1, PDF_load_3ddata(p, "missing.u3d", 0, ""));
    EXPECT_EQ(0, PDF_load_3ddata(p, "minimal.u3d", 0, ""));
    ShowOnPage(0);
    PDF_end_document(p, "");
    QdfDoc d(path);
    // The data shown on the page is the only 3D stream that qpdf reaches.
    EXPECT_EQ(1, d.Count("/Type /3D "));
}

TEST_F(ThreeDTest, HandlesCountFromOneForClientsThatAskForIt)
{
    // Set before the document begins, so that the first handle given out is already 1.
    p->pdc->hastobepos = pdc_true;
    Begin("pos.pdf");
    EXPECT_EQ(1, View("a"));
    EXPECT_EQ(2, View("b", "type=PRC"));
    // Handles inside option lists are shifted as well: views={1} means the first view made. Read
    // from 0 it would be the PRC view, and the load would fail.
    EXPECT_EQ(1, PDF_load_3ddata(p, "minimal.u3d", 0, "views={1} defaultview=1"));
    std::string msg;
    EXPECT_EQ(2868, Errnum([&] { PDF_load_3ddata(p, "minimal.u3d", 0, "views={2}"); }, &msg));
    // The message repeats the client's own number 2, not a number counted from 0.
    EXPECT_EQ("Type 'PRC' of 3D view with handle 2 does not match 3D data's type 'U3D'", msg);
}

TEST_F(ThreeDTest, DataLoadedInsideAPageStaysOutOfItsContent)
{
    Begin("inpage.pdf");
    Page();
    PDF_moveto(p, 10, 10);
    // Made between moveto and lineto on purpose, while a path is under construction. If creating
    // the view disturbed the page's content, the line from 10 10 to 100 100 would break.
    int v = View("v");
    PDF_lineto(p, 100, 100);
    PDF_stroke(p);
    int h = PDF_load_3ddata(p, "minimal.u3d", 0, ("views={" + std::to_string(v) + "}").c_str());
    PDF_create_annotation(p, 50, 50, 250, 250, "3D", ("3ddata=" + std::to_string(h)).c_str());
    EndPage();
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
    // the path survives in the page's content streams, the objects stay outside them
    std::string all;
    // The trace lists the drawing operations MuPDF carries out, so a stroke in it shows that the
    // path can still be drawn and not only that its operators are in the file.
    vtest::RunCommand("mutool draw -F trace -o - " + vtest::ShellQuote(path), &all);
    EXPECT_NE(std::string::npos, all.find("<stroke_path")) << all;
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(std::string::npos, qdf.find("10 10 m")) << qdf;
    EXPECT_NE(std::string::npos, qdf.find("100 100 l")) << qdf;
}

// One row: an annotation made with `rect` and `optlist`, and its dictionary as written.
struct AnnotCase
{
    const char *fault;
    const char *docopts;
    // Lower left and upper right corner in page coordinates, used again for the /BBox expected of
    // the annotation's form.
    double rect[4];
    // @t also occurs and stands for the template made first.
    const char *optlist; // @d the data, @v the view
    // /P, /3DD and /AP do appear in this text, but only as R. The loop follows the references to
    // check where they lead.
    const char *dict;    // without /P, /3DD, /AP (references as R)
};

TEST_F(ThreeDTest, AnnotationsWriteDataViewActivationAndBox)
{
    // The box is cut to the rectangle and then measured from its centre. For the rectangle 100 100
    // 300 200, the box 150 50 350 180 is cut to 150 100 300 180; less the centre 200 150 that
    // gives /3DB [ -50 -50 100 30 ]. Activation values equal to their default, such as
    // disablestate=reset, are not written.
    const AnnotCase cases[] = {
        {"defaults", "", {0, 0, 200, 100}, "3ddata=@d",
         "<< /3DD R /AP << /N R >> /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /F 4 /P R /Rect [ 0 0 200 100 ] "
         "/Subtype /3D /Type /Annot >>"},
        {"only the model tree", "", {0, 0, 200, 100}, "3ddata=@d 3dactivate={modeltree}",
         "<< /3DA << /NP true >> /3DD R /AP << /N R >> /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /F 4 /P R /Rect [ 0 0 "
         "200 100 ] /Subtype /3D /Type /Annot >>"},
        {"every activation value changed", "", {0, 0, 200, 100},
         "3ddata=@d 3dactivate={enable=open enablestate=pause disable=click disablestate=play toolbar=false}",
         "<< /3DA << /A /PO /AIS /I /D /XD /DIS /L /TB false >> /3DD R /AP << /N R >> /BS << /S /S /W 1 >> /Border "
         "[ 0 0 1 ] /F 4 /P R /Rect [ 0 0 200 100 ] /Subtype /3D /Type /Annot >>"},
        {"disable on close, state reset is the default", "", {0, 0, 200, 100},
         "3ddata=@d 3dactivate={enable=visible disable=close disablestate=reset}",
         "<< /3DA << /A /PV /D /PC >> /3DD R /AP << /N R >> /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /F 4 /P R /Rect "
         "[ 0 0 200 100 ] /Subtype /3D /Type /Annot >>"},
        {"a view handle, not interactive, a box cut to the rectangle", "", {100, 100, 300, 200},
         "3ddata=@d 3dinitialview=@v 3dinteractive=false 3dbox={150 50 350 180}",
         "<< /3DB [ -50 -50 100 30 ] /3DD R /3DI false /3DV R /AP << /N R >> /BS << /S /S /W 1 >> /Border [ 0 0 1 ] "
         "/F 4 /P R /Rect [ 100 100 300 200 ] /Subtype /3D /Type /Annot >>"},
        {"the last and the default view are names", "", {0, 0, 10, 10}, "3ddata=@d 3dinitialview=last",
         "<< /3DD R /3DV /L /AP << /N R >> /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /F 4 /P R /Rect [ 0 0 10 10 ] "
         "/Subtype /3D /Type /Annot >>"},
        {"the default view", "", {0, 0, 10, 10}, "3ddata=@d 3dinitialview=default",
         "<< /3DD R /3DV /D /AP << /N R >> /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /F 4 /P R /Rect [ 0 0 10 10 ] "
         "/Subtype /3D /Type /Annot >>"},
        {"the first view is the viewer's own choice", "", {0, 0, 10, 10}, "3ddata=@d 3dinitialview=first",
         "<< /3DD R /AP << /N R >> /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /F 4 /P R /Rect [ 0 0 10 10 ] "
         "/Subtype /3D /Type /Annot >>"},
        {"a rollover template beside the own form", "", {0, 0, 10, 10}, "3ddata=@d template={rollover=@t}",
         "<< /3DD R /AP << /N R /R R >> /BS << /S /S /W 1 >> /Border [ 0 0 1 ] /F 4 /P R /Rect [ 0 0 10 10 ] "
         "/Subtype /3D /Type /Annot >>"},
    };
    int i = 0;
    for (const AnnotCase &c : cases)
    {
        SCOPED_TRACE(c.fault);
        Begin("annot" + std::to_string(i++) + ".pdf", c.docopts);
        // An empty template, made in every row but used only by the one with a rollover
        // appearance.
        int t = PDF_begin_template_ext(p, 10, 10, "");
        PDF_end_template_ext(p, 0, 0);
        int v = View("v");
        int h = PDF_load_3ddata(p, "minimal.u3d", 0, "");
        std::string opts = vtest::Substitute(c.optlist, {{"@d", h}, {"@v", v}, {"@t", t}});
        Page();
        PDF_create_annotation(p, c.rect[0], c.rect[1], c.rect[2], c.rect[3], "3D", opts.c_str());
        EndPage();
        PDF_end_document(p, "");
        QdfDoc d(path);
        std::vector<int> ids = AnnotIds(d);
        ASSERT_EQ(1u, ids.size());
        std::string annot = d.Obj(ids[0]);
        EXPECT_EQ(c.dict, Unref(annot));
        EXPECT_NE(std::string::npos, Follow(d, annot, "/3DD").find("/Type /3D "));
        // The page reference must lead to the page the annotation stands on, here the first in
        // /Kids.
        EXPECT_EQ(PageObj(d), RefOf(annot, "/P"));
        // The key is matched against the flat text, so it can reach into the nested appearance
        // dictionary.
        std::string form = Follow(d, annot, "/AP << /N");
        char box[96];
        // The form's box keeps the page coordinates of the rectangle and is not moved to the
        // origin: the row at 100 100 expects /BBox [ 100 100 300 200 ]. The format %g writes whole
        // numbers without decimals, as the file does.
        snprintf(box, sizeof box, "/BBox [ %g %g %g %g ]", c.rect[0], c.rect[1], c.rect[2], c.rect[3]);
        EXPECT_NE(std::string::npos, form.find(box)) << form;
        EXPECT_NE(std::string::npos, form.find("/Subtype /Form")) << form;
        if (strstr(c.optlist, "@v") != nullptr)
        {
            EXPECT_NE(std::string::npos, Follow(d, annot, "/3DV").find("/XN (v)"));
        }
        // MuPDF reads the same dictionary
        std::string shown = vtest::MutoolShow(path, "trailer/Root/Pages/Kids/1/Annots/1");
        EXPECT_NE(std::string::npos, shown.find("/Subtype /3D")) << shown;
    }
}

TEST_F(ThreeDTest, TheOwnFormCarriesFormType1BelowPdf17)
{
    Begin("form16.pdf", "compatibility=1.6");
    int h = PDF_load_3ddata(p, "minimal.u3d", 0, "");
    Page();
    PDF_create_annotation(p, 0, 0, 50, 50, "3D", ("3ddata=" + std::to_string(h)).c_str());
    EndPage();
    PDF_end_document(p, "");
    QdfDoc d(path);
    // Two steps: from the annotation to its normal appearance. The length is then masked whether
    // it is a direct number or a reference, since it depends on how the stream is written.
    std::string form = d.Obj(RefOf(d.Obj(AnnotIds(d)[0]), "/AP << /N"));
    EXPECT_EQ("<< /BBox [ 0 0 50 50 ] /FormType 1 /Resources << >> /Subtype /Form /Type /XObject /Length R >>",
              std::regex_replace(Unref(form), std::regex("/Length \\d+"), "/Length R"));
}

// With 3dshared the annotations point to a small /3DRef dictionary, which in turn points to the
// stream. Two sharing annotations must use the same dictionary, while one without the option
// points straight to the stream.
TEST_F(ThreeDTest, SharedDataGoesThroughOneReferenceDictionary)
{
    Begin("shared.pdf");
    std::string opts = "3ddata=" + std::to_string(PDF_load_3ddata(p, "minimal.u3d", 0, "")) + " 3dshared";
    Page();
    PDF_create_annotation(p, 0, 0, 50, 50, "3D", opts.c_str());
    PDF_create_annotation(p, 60, 0, 110, 50, "3D", opts.c_str());
    // Cutting the options at the blank leaves "3ddata=0", so this annotation uses the same data
    // without sharing.
    PDF_create_annotation(p, 120, 0, 170, 50, "3D", opts.substr(0, opts.find(' ')).c_str());
    EndPage();
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::vector<int> ids = AnnotIds(d);
    ASSERT_EQ(3u, ids.size());
    int ref = RefOf(d.Obj(ids[0]), "/3DD");
    EXPECT_EQ(ref, RefOf(d.Obj(ids[1]), "/3DD"));
    EXPECT_EQ("<< /3DD R /Type /3DRef >>", Unref(d.Obj(ref)));
    int stream = RefOf(d.Obj(ref), "/3DD");
    EXPECT_EQ(stream, RefOf(d.Obj(ids[2]), "/3DD"));
    EXPECT_EQ(1, d.Count("/Type /3DRef"));
}

// Error number 0 marks a call that must succeed: 3D options on a Square are accepted. Two rows
// also fix the order of the checks, since PDF/A and the PDF version are reported although the
// required 3ddata is missing too.
TEST_F(ThreeDTest, AnnotationRefusals)
{
    const vtest::InterErrorCase cases[] = {
        {"a 3D annotation without data", "", "3D", "", 1428, "Required option '3ddata' is missing"},
        {"3D options on another type", "", "Square", "3ddata=0", 0, nullptr},
        {"3D in PDF/A-2b", "pdfa=PDF/A-2b", "3D", "", 3301, "3D annotations not allowed in PDF/A-2"},
        {"a 3D data handle that does not exist", "", "3D", "3ddata=5", 1434,
         "Option '3ddata' has bad 3D handle 5"},
        {"3D options below PDF 1.6", "compatibility=1.5", "3D", "3dinteractive=false", 1432,
         "Option '3dinteractive' is not supported in PDF 1.5"},
        {"a bad activation keyword", "", "3D", "3ddata=0 3dactivate={enable=never}", 1414,
         "Option 'enable' has bad keyword 'never'"},
    };
    int i = 0;
    for (const vtest::InterErrorCase &c : cases)
    {
        SCOPED_TRACE(c.fault);
        Begin("aerr" + std::to_string(i++) + ".pdf", c.docopts);
        // Below PDF 1.6 the load would raise outside Errnum. The rows that skip it name no data
        // handle, so they don't need the data.
        if (p->compatibility >= 160 && p->pdfa == 0)
            PDF_load_3ddata(p, "minimal.u3d", 0, "");
        Page();
        std::string msg;
        EXPECT_EQ(c.errnum, Errnum([&] { PDF_create_annotation(p, 0, 0, 10, 10, c.type, c.optlist); }, &msg));
        if (c.msg != nullptr)
        {
            EXPECT_EQ(c.msg, msg);
        }
        // Only an accepted call leaves a document that can be finished. After a raise the object
        // has been renewed and the page is gone.
        if (c.errnum == 0)
        {
            EndPage();
            PDF_end_document(p, "");
            EXPECT_QPDF_OK(path);
        }
    }
}

// The actions are created before the annotation they name exists, so the name can only be turned
// into a reference later. The Link annotations then prove that /TA leads to the 3D annotation.
TEST_F(ThreeDTest, GoTo3DViewActionsTargetTheNamedAnnotation)
{
    Begin("goto.pdf");
    int v = View("top");
    int h = PDF_load_3ddata(p, "minimal.u3d", 0, ("views={" + std::to_string(v) + "}").c_str());
    int next = PDF_create_action(p, "GoTo3DView", "target=model 3dview=next");
    int byhandle = PDF_create_action(p, "GoTo3DView", ("target=model 3dview=" + std::to_string(v)).c_str());
    Page();
    PDF_create_annotation(p, 0, 0, 200, 200, "3D", ("name=model 3ddata=" + std::to_string(h)).c_str());
    PDF_create_annotation(p, 0, 210, 50, 230, "Link", ("action={activate=" + std::to_string(next) + "}").c_str());
    PDF_create_annotation(p, 60, 210, 110, 230, "Link",
                          ("action={activate=" + std::to_string(byhandle) + "}").c_str());
    EndPage();
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::vector<int> ids = AnnotIds(d);
    ASSERT_EQ(3u, ids.size());
    std::string a1 = d.Obj(RefOf(d.Obj(ids[1]), "/A"));
    std::string a2 = d.Obj(RefOf(d.Obj(ids[2]), "/A"));
    // The keyword next is written as the name /N, while a view handle becomes a reference to the
    // view object.
    EXPECT_EQ("<< /S /GoTo3DView /TA R /Type /Action /V /N >>", Unref(a1));
    EXPECT_EQ("<< /S /GoTo3DView /TA R /Type /Action /V R >>", Unref(a2));
    EXPECT_EQ(ids[0], RefOf(a1, "/TA"));
    EXPECT_EQ(ids[0], RefOf(a2, "/TA"));
    EXPECT_NE(std::string::npos, d.Obj(RefOf(a2, "/V")).find("/XN (top)"));
}

// Creating the action and the annotations succeeds. The type of the target is checked only when
// the page ends, so the error has to be expected there.
TEST_F(ThreeDTest, GoTo3DViewOfAnotherTypeIsRefused)
{
    Begin("wrongtarget.pdf");
    int a = PDF_create_action(p, "GoTo3DView", "target=note 3dview=first");
    Page();
    PDF_create_annotation(p, 0, 0, 20, 20, "Text", "name=note");
    PDF_create_annotation(p, 0, 30, 20, 50, "Link", ("action={activate=" + std::to_string(a) + "}").c_str());
    std::string msg;
    EXPECT_EQ(2865, Errnum([&] { EndPage(); }, &msg));
    EXPECT_EQ("Target annotation 'note' has wrong type Text (must be 3D)", msg);
}

} // namespace
