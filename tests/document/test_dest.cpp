// Destinations: named destinations as readers list them, the views the option list gives,
// the errors by role, and the document's open destination.
#include "nav_test_util.h"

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

    // destinations of the open action point to existing pages only
    int errnum = Errnum([&] {
        PDF_begin_document(p, "", 0, "destination={page=5}");
        PDF_begin_page_ext(p, 595, 842, "");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    });
    EXPECT_NE(0, errnum);
}

} // namespace
