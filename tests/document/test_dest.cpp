// Destinations: named destinations as readers list them, the views the option list gives,
// the errors by role, and the document's open destination.
#include "nav_test_util.h"

#include <string.h>

namespace
{
using vtest::NavTest;

TEST_F(NavTest, NamedDestinationsAreListedByPdfinfo)
{
    std::string path = Path("nameddests.pdf");
    Write(path, "", [&] {
        Page([&] { PDF_add_nameddest(p, "intro", 0, ""); });
        Page();
        Page();
        PDF_add_nameddest(p, "summary", 0, "page=3 type=fitwidth top=500");
        // a second definition of a name is dropped: the first one stays
        PDF_add_nameddest(p, "intro", 0, "page=2");
    });
    std::string dests = vtest::ToolOutput("pdfinfo -dests", path);
    EXPECT_NE(std::string::npos, dests.find("\"intro\"")) << dests;
    EXPECT_NE(std::string::npos, dests.find("\"summary\"")) << dests;
    // page, view and name in pdfinfo's columns
    EXPECT_NE(std::string::npos, dests.find("   1 [ Fit ")) << dests;
    EXPECT_NE(std::string::npos, dests.find("   3 [ FitH  500 ")) << dests;
    EXPECT_EQ(std::string::npos, dests.find("   2 [")) << dests;
    // the page whose content was split around the destination object still renders
    EXPECT_TRUE(vtest::RenderPage(path, 1, Path("nameddests.png")));
}

TEST_F(NavTest, DestinationOptionsGiveTheirViews)
{
    struct Case
    {
        const char *optlist;
        const char *view; // as qpdf writes the array after the page reference
    } cases[] = {
        {"", "/Fit ]"},
        {"type=fitwidth", "/FitH 10000 ]"},
        {"type=fixed", "/XYZ null null null ]"},
        {"type=fixed left=10 top=20 zoom=150%", "/XYZ 10 20 1.5 ]"},
        {"type=fitrect left=50", "/FitR 50 0 1000 1000 ]"},
        {"type=fitheight left=5", "/FitV 5 ]"},
        {"type=fitvisible", "/FitB ]"},
        {"type=fitvisiblewidth top=30", "/FitBH 30 ]"},
        {"type=fitvisibleheight", "/FitBV 0 ]"},
        // the type wins over the legacy booleans, the later boolean over the earlier
        {"fitpage=true type=fixed", "/XYZ null null null ]"},
        {"fitheight=true fitwidth=true", "/FitH 10000 ]"},
        // an option without effect for the type is dropped with a warning
        {"type=fitwindow zoom=2 left=3", "/Fit ]"},
    };
    for (const Case &c : cases)
    {
        std::string path = Path("dest-view.pdf");
        Write(path, "", [&] { Page([&] { PDF_add_nameddest(p, "d", 0, c.optlist); }); });
        std::string qdf = vtest::Qdf(path);
        std::string obj = vtest::ObjectWith(qdf, "/D [");
        EXPECT_NE(std::string::npos, obj.find(std::string(" 0 R ") + c.view)) << c.optlist << ": " << obj;
    }
}

TEST_F(NavTest, DestinationErrorsByRole)
{
    struct Case
    {
        const char *name;
        const char *optlist;
        bool in_page;
        int errnum;
        const char *message;
    } cases[] = {
        {"d", "type=nameddest name=x", true, 1414, "Option 'type' has bad keyword 'nameddest'"},
        {"d", "type=file filename=a.pdf", true, 1414, "Option 'type' has bad keyword 'file'"},
        {"d", "type=fitrect right=10", true, 1428, "Required option 'bottom' is missing"},
        {"", "", true, 1100, "Parameter 'name' is empty"},
        // outside a page page 0 names no page
        {"d", "", false, 1118, "Handle parameter or option of type 'page' has bad value 0"},
        // a forward reference far past the last page is refused, not grown into
        {"d", "page=2147483647", true, 2132, nullptr},
    };
    for (const Case &c : cases)
    {
        ExpectError(c.errnum, c.message, c.optlist, c.in_page,
                    [&] { PDF_add_nameddest(p, c.name, 0, c.optlist); });
    }
}

TEST_F(NavTest, OpenDestinationInTheCatalog)
{
    std::string path = Path("openaction.pdf");
    Write(path, "destination={page=2 type=fitwidth top=100}", [&] {
        Page();
        Page();
    });
    std::string catalog = vtest::ObjectWith(vtest::Qdf(path), "/Type /Catalog");
    EXPECT_NE(std::string::npos, catalog.find("/OpenAction [ ")) << catalog;
    EXPECT_NE(std::string::npos, catalog.find(" 0 R /FitH 100 ]")) << catalog;

    // a named open destination is a GoTo action: /OpenAction takes no bare string
    path = Path("openaction-named.pdf");
    Write(
        path, "", [&] { Page([&] { PDF_add_nameddest(p, "start", 0, ""); }); }, "destname=start");
    catalog = vtest::ObjectWith(vtest::Qdf(path), "/Type /Catalog");
    EXPECT_NE(std::string::npos, catalog.find("/D (start)")) << catalog;
    EXPECT_NE(std::string::npos, catalog.find("/S /GoTo")) << catalog;
}

// A destination to a page that never came costs only itself: the document ends, with a
// warning, the bookmark stays without a target, and whatever was written before the end
// refers to a null object instead of a page.
TEST_F(NavTest, DestinationsToPagesNeverMadeCostOnlyThemselves)
{
    struct Case
    {
        const char *fault;
        const char *docopts;
        std::function<void(PDF *)> before, in_page; // before the first page, inside it
        const char *absent;                         // in the collapsed QDF text
        const char *present;
    } cases[] = {
        {"a bookmark", "", nullptr,
         [](PDF *p) { PDF_create_bookmark(p, "b", 0, "destination={page=9}"); }, "/Dest",
         "/Title (b)"},
        {"a bookmark made before the first page", "",
         [](PDF *p) { PDF_create_bookmark(p, "b", 0, "destination={page=9}"); }, nullptr, "/Dest",
         "/Title (b)"},
        {"a named destination", "", nullptr, [](PDF *p) { PDF_add_nameddest(p, "n", 0, "page=9"); },
         nullptr, "/Names [ (n) "},
        {"a GoTo action of a bookmark", "", nullptr,
         [](PDF *p)
         {
             int act = PDF_create_action(p, "GoTo", "destination={page=9}");
             PDF_create_bookmark(p, "b", 0, ("action={activate=" + std::to_string(act) + "}").c_str());
         },
         nullptr, "/S /GoTo"},
        {"a link annotation", "", nullptr,
         [](PDF *p) { PDF_create_annotation(p, 0, 0, 10, 10, "Link", "destination={page=9}"); }, nullptr,
         "/Subtype /Link"},
        {"a legacy local link", "", nullptr, [](PDF *p) { PDF_add_locallink(p, 0, 0, 10, 10, 9, ""); },
         nullptr, "/Subtype /Link"},
        {"the open destination", "destination={page=9}", nullptr, nullptr, "/OpenAction", "/Type /Catalog"},
        {"a page of a group that never came", "groups={A}", nullptr,
         [](PDF *p) { PDF_create_bookmark(p, "b", 0, "destination={group=A page=3}"); }, "/Dest",
         "/Count 1"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        std::string path = Path("never-made.pdf");
        std::string log = Path("never-made.log");
        remove(log.c_str());
        PDF_delete(p);
        {
            vtest::LoggingEnv logging("filename={" + log + "} flush classes={warning 1}");
            p = env.New();
        }
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, c.docopts));
        int errnum = VTEST_PDF_ERRNUM(p, {
            if (c.before)
                c.before(p);
            PDF_begin_page_ext(p, 595, 842, strstr(c.docopts, "groups") != nullptr ? "group=A" : "");
            if (c.in_page)
                c.in_page(p);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
        EXPECT_EQ(0, errnum) << PDF_get_errmsg(p);
        if (errnum != 0)
        {
            PDF_delete(p);
            p = env.New();
            continue;
        }
        EXPECT_QPDF_OK(path);
        EXPECT_EQ("1", vtest::PdfInfoField(path, "Pages"));
        std::string qdf = vtest::Qdf(path);
        if (c.absent != nullptr)
        {
            EXPECT_EQ(std::string::npos, qdf.find(c.absent)) << qdf;
        }
        EXPECT_NE(std::string::npos, qdf.find(c.present)) << qdf;
        // the log says which page never came
        std::string said = vtest::ReadFile(log);
        EXPECT_TRUE(said.find("non-existing page '") != std::string::npos ||
                    said.find("Page number 9 does not exist") != std::string::npos)
            << said;
    }
}

} // namespace
