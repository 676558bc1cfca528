// Actions through the C API: each type's dictionary as qpdf reads it, the refusals of the
// standards and of missing options, and the event lists of documents, pages and bookmarks.
#include <algorithm>
#include <string>

#include "inter_test_util.h"

#include "../color/icc_test_util.h"

namespace
{
using vtest::QdfDoc;
using vtest::RefOf;

struct ActionTest : vtest::InterTest
{
    void OnePage(const std::string &optlist = "")
    {
        PDF_begin_page_ext(p, 200, 200, "");
        PDF_end_page_ext(p, optlist.c_str());
    }
    std::string Handles(std::initializer_list<int> hs)
    {
        std::string s = "{";
        for (int h : hs)
            s += " " + std::to_string(h);
        return s + "}";
    }
};

struct DictCase
{
    const char *fault;
    const char *docopts;
    const char *type;
    const char *optlist;
    const char *dict; // the open action as qpdf writes it
};

TEST_F(ActionTest, EachTypeWritesItsDictionary)
{
    const DictCase cases[] = {
        {"URI with ismap", "", "URI", "url={http://example.com/} ismap",
         "<< /IsMap true /S /URI /Type /Action /URI (http://example.com/) >>"},
        {"SubmitForm with exclude and canonicaldate sets flags 1 and 512", "", "SubmitForm",
         "url={http://x/} exclude canonicaldate",
         "<< /F << /F (http://x/) /FS /URL >> /Flags 513 /S /SubmitForm /Type /Action >>"},
        {"SubmitForm without flag options writes no /Flags", "", "SubmitForm", "url={http://x/}",
         "<< /F << /F (http://x/) /FS /URL >> /S /SubmitForm /Type /Action >>"},
        {"SubmitForm drops the fdf bit but keeps the other export bits", "", "SubmitForm",
         "url={http://x/} exportmethod={fdf updates} namelist={a b}",
         "<< /F << /F (http://x/) /FS /URL >> /Fields [ (a) (b) ] /Flags 64 /S /SubmitForm /Type "
         "/Action >>"},
        {"Trans none is the name R", "", "Trans", "transition=none",
         "<< /S /Trans /Trans << /D 1 /S /R /Type /Trans >> /Type /Action >>"},
        {"Trans replace writes no /S, duration 0 no /D", "", "Trans",
         "transition=replace duration=0", "<< /S /Trans /Trans << /Type /Trans >> /Type /Action >>"},
        {"GoToR below PDF 1.7 has no /UF", "compatibility=1.6", "GoToR",
         "filename=other.pdf destination={page=2 type=fitwindow}",
         "<< /D [ 1 /Fit ] /F << /F (other.pdf) /Type /Filespec >> /S /GoToR /Type /Action >>"},
        {"GoToR at PDF 1.7 has /UF", "", "GoToR", "filename=other.pdf destname=chapter newwindow",
         "<< /D (chapter) /F << /F (other.pdf) /Type /Filespec /UF <feff006f0074006800650072002e007000640066> >> /NewWindow true /S /GoToR /Type /Action >>"},
        {"Launch with a plain file name has no /Win", "compatibility=1.6", "Launch",
         "filename=run.exe", "<< /F << /F (run.exe) /Type /Filespec >> /S /Launch /Type /Action >>"},
        {"Launch with parameters gets /Win", "compatibility=1.6", "Launch",
         "filename=run.exe parameters={-x 1} operation=print defaultdir={C:\\tmp}",
         "<< /F << /F (run.exe) /Type /Filespec >> /S /Launch /Type /Action /Win << /D (C:\\\\tmp) "
         "/F (run.exe) /O (print) /P (-x 1) >> >>"},
        {"Named writes a name", "", "Named", "menuname=NextPage",
         "<< /N /NextPage /S /Named /Type /Action >>"},
        {"Hide with hide false", "", "Hide", "namelist={f1 f2} hide=false",
         "<< /H false /S /Hide /T [ (f1) (f2) ] /Type /Action >>"},
        {"ResetForm with exclude", "", "ResetForm", "exclude namelist={f1}",
         "<< /Fields [ (f1) ] /Flags 1 /S /ResetForm /Type /Action >>"},
        {"ImportData", "compatibility=1.6", "ImportData", "filename=data.fdf",
         "<< /F << /F (data.fdf) /Type /Filespec >> /S /ImportData /Type /Action >>"},
        {"JavaScript inline", "", "JavaScript", "script={app.alert(\"(x)\")}",
         "<< /JS (app.alert\\(\"\\(x\\)\"\\)) /S /JavaScript /Type /Action >>"},
        {"GoTo with a fixed destination on page 1", "", "GoTo",
         "destination={page=1 type=fixed left=10 top=20 zoom=2}", "<< /D [ @ 0 R /XYZ 10 20 2 ] /S /GoTo /Type /Action >>"},
        {"GoToE with a two-level target path", "", "GoToE",
         "destname=d targetpath={relation=child annotation=att destname=x targetpath={relation=child "
         "name=inner}}",
         "<< /D (d) /S /GoToE /T << /A (att) /P (x) /R /C /T << /N (inner) /R /C >> >> /Type /Action "
         ">>"},
    };
    int i = 0;
    for (const DictCase &c : cases)
    {
        SCOPED_TRACE(c.fault);
        Begin("dict" + std::to_string(i++) + ".pdf", c.docopts);
        int a = PDF_create_action(p, c.type, c.optlist);
        OnePage();
        PDF_end_document(p, ("action={open=" + std::to_string(a) + "}").c_str());
        QdfDoc d(path);
        std::string want = c.dict;
        size_t at = want.find('@');
        if (at != std::string::npos)
        {
            // the page object's number
            int page = RefOf(d.Find("/Type /Pages"), "/Kids \\[");
            want.replace(at, 1, std::to_string(page));
        }
        EXPECT_EQ(want, d.CatalogRef("/OpenAction"));
    }
}

TEST_F(ActionTest, LongScriptGoesIntoAStreamShortOneStaysInline)
{
    Begin("script.pdf");
    std::string exact(65535, 'x'), longer(65536, 'x');
    int a = PDF_create_action(p, "JavaScript", ("script={" + exact + "}").c_str());
    int b = PDF_create_action(p, "JavaScript", ("script={" + longer + "}").c_str());
    OnePage("action={open=" + std::to_string(a) + " close=" + std::to_string(b) + "}");
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::string page = d.Find("/Type /Page ");
    std::string inl = d.Obj(RefOf(page, "/O"));
    std::string streamed = d.Obj(RefOf(page, "/C"));
    EXPECT_EQ(0u, inl.find("<< /JS (xxxx"));
    int js = RefOf(streamed, "/JS");
    ASSERT_NE(-1, js);
    EXPECT_EQ(0u, d.Obj(js).find("<< /Length"));
    std::string out;
    // numbers of the QDF view, which QdfDoc left beside the file
    vtest::RunCommand("qpdf --show-object=" + std::to_string(js) + " --filtered-stream-data " +
                          vtest::ShellQuote(path + ".qdf") + " | wc -c",
                      &out);
    EXPECT_EQ(65536, std::stoi(out));
}

TEST_F(ActionTest, ThreeActionsOnOneEventChainFromTheLastAndASingleOneIsShared)
{
    Begin("chain.pdf");
    int a = PDF_create_action(p, "URI", "url={http://a/}");
    int b = PDF_create_action(p, "URI", "url={http://b/}");
    int c = PDF_create_action(p, "URI", "url={http://c/}");
    int s = PDF_create_action(p, "Named", "menuname=FirstPage");
    OnePage("action={open=" + Handles({a, b, c}) + " close=" + std::to_string(s) + "}");
    PDF_create_bookmark(p, "one", 0, ("action={activate=" + std::to_string(s) + "}").c_str());
    PDF_end_document(p, ("action={open=" + std::to_string(s) + "}").c_str());
    QdfDoc d(path);
    std::string page = d.Find("/Type /Page ");
    std::string first = d.Obj(RefOf(page, "/O"));
    EXPECT_NE(std::string::npos, first.find("(http://a/)"));
    std::string second = d.Obj(RefOf(first, "/Next"));
    EXPECT_NE(std::string::npos, second.find("(http://b/)"));
    std::string third = d.Obj(RefOf(second, "/Next"));
    EXPECT_NE(std::string::npos, third.find("(http://c/)"));
    EXPECT_EQ(std::string::npos, third.find("/Next"));
    // the single action is one object for the page, the bookmark and the document
    int shared = RefOf(page, "/C");
    EXPECT_EQ(1, d.Count("/S /Named"));
    EXPECT_EQ(shared, RefOf(d.Obj(d.catalog), "/OpenAction"));
    EXPECT_EQ(shared, RefOf(d.Find("/Title \\(one\\)"), "/A"));
}

TEST_F(ActionTest, DocumentEventsGoIntoAAAndTheOpenEventReplacesTheDestination)
{
    Begin("docevents.pdf", "destination={page=1 type=fitwidth}");
    int js = PDF_create_action(p, "JavaScript", "script={x}");
    int uri = PDF_create_action(p, "URI", "url={http://u/}");
    OnePage();
    PDF_end_document(p, ("action={open=" + std::to_string(uri) + " willclose=" + std::to_string(js) +
                         " didprint=" + std::to_string(js) + "}")
                            .c_str());
    QdfDoc d(path);
    std::string cat = d.Obj(d.catalog);
    EXPECT_NE(std::string::npos, d.CatalogRef("/OpenAction").find("/S /URI"));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(cat, m, std::regex("/AA << /DP (\\d+) 0 R /WC (\\d+) 0 R >>")));
    EXPECT_EQ(m[1], m[2]);
    EXPECT_EQ(1, d.Count("/S /JavaScript"));

    // without an open event the destination stays the open action; an empty list writes nothing
    Begin("docdest.pdf", "destination={page=1 type=fitwidth}");
    OnePage();
    PDF_end_document(p, "action={}");
    QdfDoc e(path);
    EXPECT_NE(std::string::npos, e.Obj(e.catalog).find("/OpenAction [ "));
    EXPECT_EQ(std::string::npos, e.Obj(e.catalog).find("/AA"));
    EXPECT_EQ(std::string::npos, e.Find("/Type /Page ").find("/AA"));
}

TEST_F(ActionTest, BookmarkActionReplacesItsDestination)
{
    Begin("bookmark.pdf");
    int a = PDF_create_action(p, "URI", "url={http://b/}");
    PDF_begin_page_ext(p, 200, 200, "");
    PDF_create_bookmark(p, "B", 0,
                        ("destination={type=fitwindow} action={activate=" + std::to_string(a) + "}").c_str());
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::string bm = d.Find("/Title \\(B\\)");
    EXPECT_EQ(std::string::npos, bm.find("/Dest"));
    EXPECT_NE(std::string::npos, d.Obj(RefOf(bm, "/A")).find("/S /URI"));
}

TEST_F(ActionTest, RefusalsNameTheirReason)
{
    const vtest::InterErrorCase cases[] = {
        {"Launch in PDF/A-1b", "pdfa=PDF/A-1b:2005", "Launch", "filename=x", 3314,
         "Action type 'Launch' not allowed in PDF/A-1"},
        {"Trans in PDF/A-2b", "pdfa=PDF/A-2b", "Trans", "", 3315,
         "Action type 'Trans' not allowed in PDF/A-2/3"},
        {"Launch in PDF/A-2b", "pdfa=PDF/A-2b", "launch", "filename=x", 3315,
         "Action type 'launch' not allowed in PDF/A-2/3"},
        {"a menu name PDF/A does not know", "pdfa=PDF/A-1b:2005", "Named", "menuname=Print", 3316,
         "Action name 'Print' not allowed in PDF/A"},
        {"GoToR with a file but no destination", "", "GoToR", "filename=a.pdf", 1428,
         "Required option 'destination' | 'destname' is missing"},
        {"GoToR with nothing reports the last option checked", "", "GoToR", "", 1428,
         "Required option 'filename' is missing"},
        {"URI without url", "", "URI", "", 1428, "Required option 'url' is missing"},
        {"child target without annotation and name", "", "GoToE",
         "destname=d targetpath={relation=child}", 1428,
         "Required option 'annotation' | 'name' is missing"},
        {"child target with annotation but no place", "", "GoToE",
         "destname=d targetpath={relation=child annotation=a}", 1428,
         "Required option 'destname' | 'pagenumber' is missing"},
        {"fdf with html", "", "SubmitForm", "url=u exportmethod={fdf html}", 1446,
         "Option 'exportmethod' contains a bad combination of keywords"},
        {"layerstate with an odd count", "", "SetOCGState", "layerstate={ON 0 OFF}", 1442,
         "Option 'layerstate' has odd number of values"},
        {"layerstate naming no layer", "", "SetOCGState", "layerstate={ON 0}", 1118, nullptr},
        {"Launch with operation Play", "", "Launch", "filename=x operation=Play", 1414,
         "Option 'operation' has bad keyword 'Play'"},
        {"Movie with operation print", "", "Movie", "target=m operation=print", 1414,
         "Option 'operation' has bad keyword 'print'"},
        {"RichMediaExecute at PDF 1.7", "", "RichMediaExecute", "", 1432,
         "Option 'RichMediaExecute' is not supported in PDF 1.7"},
        {"SetOCGState at PDF 1.4", "compatibility=1.4", "SetOCGState", "", 1432,
         "Option 'SetOCGState' is not supported in PDF 1.4"},
        {"an unknown type", "", "Jump", "", 1110, "String parameter 'type' has bad value 'Jump'"},
        {"an empty type", "", "", "", 1100, "Parameter 'type' is empty"},
        {"arguments naming no container", "compatibility=1.7ext3", "RichMediaExecute",
         "target=t functionname=f richmediaargs=0", 1434,
         "Option 'richmediaargs' has bad NUBO container handle 0"},
    };
    int i = 0;
    for (const vtest::InterErrorCase &c : cases)
    {
        SCOPED_TRACE(c.fault);
        Begin("err" + std::to_string(i++) + ".pdf", c.docopts);
        std::string msg;
        EXPECT_EQ(c.errnum, Errnum([&] { PDF_create_action(p, c.type, c.optlist); }, &msg));
        if (c.msg != nullptr)
        {
            EXPECT_EQ(c.msg, msg);
        }
    }
    // Under errorpolicy=return the same refusals cost the call only: -1 with the error, no
    // record left behind (the next action takes the first handle), and the document ends.
    // What the option list's parser refuses stays raised, as the list cannot be read.
    const int parsed[] = {1442, 1434};
    i = 0;
    for (const vtest::InterErrorCase &c : cases)
    {
        SCOPED_TRACE(c.fault);
        Begin("ret" + std::to_string(i++) + ".pdf", c.docopts);
        std::string opts = std::string(c.optlist) + " errorpolicy=return";
        volatile int h = -2;
        int errnum = VTEST_PDF_ERRNUM(p, h = PDF_create_action(p, c.type, opts.c_str()));
        if (std::find(std::begin(parsed), std::end(parsed), c.errnum) != std::end(parsed))
        {
            EXPECT_EQ(c.errnum, errnum);
            PDF_delete(p);
            p = env.New();
            continue;
        }
        ASSERT_EQ(0, errnum) << PDF_get_errmsg(p);
        EXPECT_EQ(-1, h);
        EXPECT_EQ(c.errnum, PDF_get_errnum(p));
        if (c.msg != nullptr)
        {
            EXPECT_STREQ(c.msg, PDF_get_errmsg(p));
        }
        EXPECT_EQ(0, PDF_create_action(p, "URI", "url=x"));
        OnePage();
        PDF_end_document(p, "");
        EXPECT_QPDF_OK(path);
    }
}

TEST_F(ActionTest, EventChecksAndWritingErrors)
{
    std::string msg;
    // the document's later events take JavaScript only
    Begin("willclose.pdf");
    int uri = PDF_create_action(p, "URI", "url={http://u/}");
    OnePage();
    // option texts live outside the try level: a raise does not unwind them
    std::string opts = "action={willclose=" + std::to_string(uri) + "}";
    EXPECT_EQ(2862, Errnum([&] { PDF_end_document(p, opts.c_str()); }, &msg));
    EXPECT_EQ("Action type 'URI' for event 'willclose' not allowed", msg);

    // a handle that is no action is refused by the option parser
    Begin("nohandle.pdf");
    PDF_create_action(p, "URI", "url={http://u/}");
    EXPECT_EQ(1434, Errnum([&] { PDF_begin_page_ext(p, 100, 100, "action={open=5}"); }));

    // the document's later events need PDF 1.4
    Begin("v13.pdf", "compatibility=1.3");
    int js = PDF_create_action(p, "JavaScript", "script=x");
    OnePage();
    opts = "action={willsave=" + std::to_string(js) + "}";
    EXPECT_EQ(1432, Errnum([&] { PDF_end_document(p, opts.c_str()); }));

    // actions whose target annotation does not exist fail when they are written
    Begin("target.pdf");
    int m = PDF_create_action(p, "Movie", "target=film");
    PDF_begin_page_ext(p, 200, 200, "");
    opts = "action={open=" + std::to_string(m) + "}";
    EXPECT_EQ(2864, Errnum([&] { PDF_end_page_ext(p, opts.c_str()); }, &msg));
    EXPECT_EQ("Target Movie annotation 'film' for action not found", msg);
}

TEST_F(ActionTest, PdfxRefusesEventListsWhenWritten)
{
    Begin("pdfx.pdf", "pdfx=PDF/X-4 createoutput=false");
    ASSERT_EQ(0, vtest::icc::LoadCmykOutputIntent(p, vtest::TempPath("oi-cmyk.icc")));
    PDF_set_info(p, "Creator", "test");
    PDF_set_info(p, "Title", "actions");
    int a = PDF_create_action(p, "URI", "url={http://u/}");
    PDF_begin_page_ext(p, 200, 200, "");
    std::string msg;
    std::string opts = "action={open=" + std::to_string(a) + "}";
    EXPECT_EQ(2754, Errnum([&] {
                  PDF_end_page_ext(p, opts.c_str());
                  PDF_end_document(p, "");
              },
                           &msg));
    EXPECT_EQ("Actions not allowed in PDF/X", msg);
}

TEST_F(ActionTest, ScriptNameEntersTheJavaScriptTreeAtOnce)
{
    Begin("scriptname.pdf");
    PDF_begin_page_ext(p, 200, 200, "");
    PDF_create_action(p, "JavaScript", "script={var x = 1;} scriptname=init");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::string tree = d.Obj(RefOf(d.Obj(d.catalog), "/Names << /JavaScript"));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(tree, m, std::regex("/Names \\[ \\(init\\) (\\d+) 0 R \\]")));
    EXPECT_EQ("<< /JS (var x = 1;) /S /JavaScript /Type /Action >>", d.Obj(std::stoi(m[1])));
    // poppler sees a page with content intact
    EXPECT_EQ("1", vtest::PdfInfoField(path, "Pages"));
}

TEST_F(ActionTest, SetOCGStateRefersToTheLayerObject)
{
    Begin("ocg.pdf");
    int l = PDF_define_layer(p, "L", 0, "");
    int a = PDF_create_action(p, "SetOCGState",
                              ("layerstate={Toggle " + std::to_string(l) + "} preserveradio=false").c_str());
    PDF_begin_page_ext(p, 200, 200, "");
    PDF_begin_layer(p, l);
    PDF_end_layer(p);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, ("action={open=" + std::to_string(a) + "}").c_str());
    QdfDoc d(path);
    std::string act = d.CatalogRef("/OpenAction");
    int ocg = RefOf(act, "/State \\[ /Toggle");
    ASSERT_NE(-1, ocg);
    EXPECT_NE(std::string::npos, d.Obj(ocg).find("/Type /OCG"));
    EXPECT_NE(std::string::npos, act.find("/PreserveRB false"));
}

} // namespace
