// Viewer preferences, open mode, page layout, base URI and search index in the catalog,
// with the legacy parameters that feed them.
#include "nav_test_util.h"

namespace
{
using vtest::NavTest;

// The catalog is never in an object stream: its bytes stand in the file as written.
std::string CatalogBytes(const std::string &path)
{
    std::string bytes = vtest::ReadFile(path);
    size_t at = bytes.find("<</Type/Catalog");
    if (at == std::string::npos)
        return "";
    return bytes.substr(at, bytes.find("endobj", at) - at);
}

TEST_F(NavTest, ViewerPreferencesInTheCatalog)
{
    struct Case
    {
        const char *begin; // document options at begin
        const char *end;   // and at end
        const char *entries; // the dictionary's entries; null: no dictionary
    } cases[] = {
        {"", "", nullptr},
        {"viewerpreferences={hidetoolbar=false direction=L2R viewarea=crop}", "", nullptr},
        {"viewerpreferences={printpagerange={1 3 5 6}}", "", "/PrintPageRange[0 2 4 5 ]"},
        {"viewerpreferences={direction=R2L}", "", "/Direction/R2L"},
        {"viewerpreferences={hidetoolbar}", "viewerpreferences={fitwindow}", "/FitWindow true"},
        {"viewerpreferences={hidemenubar centerwindow displaydoctitle viewclip=media printarea=bleed "
         "printclip=trim nonfullscreenpagemode=thumbnails}",
         "", "/HideMenubar true/CenterWindow true/DisplayDocTitle true/NonFullScreenPageMode/UseThumbs"
             "/ViewClip/MediaBox/PrintArea/BleedBox/PrintClip/TrimBox"},
        {"viewerpreferences={printscaling=none duplex=duplexfliplongedge picktraybypdfsize=false "
         "numcopies=2}",
         "", "/PrintScaling/None/Duplex/DuplexFlipLongEdge/PickTrayByPDFSize false/NumCopies 2"},
    };
    for (const Case &c : cases)
    {
        std::string path = Path("viewerprefs.pdf");
        Write(path, c.begin, [&] { Page(); }, c.end);
        std::string catalog = CatalogBytes(path);
        if (c.entries == nullptr)
            EXPECT_EQ(std::string::npos, catalog.find("/ViewerPreferences")) << c.begin << catalog;
        else
            EXPECT_NE(std::string::npos,
                      catalog.find(std::string("/ViewerPreferences<<") + c.entries + ">>"))
                << c.begin << ": " << catalog;
    }
}

TEST_F(NavTest, ViewerPreferenceErrors)
{
    struct Case
    {
        const char *prefs;
        int errnum;
        const char *message;
    } cases[] = {
        // a box of imported pages has no viewer-preference name
        {"viewarea=wexusebox", 1414, "Option 'viewarea' has bad keyword 'wexusebox'"},
        {"viewclip=wexusebox", 1414, "Option 'viewclip' has bad keyword 'wexusebox'"},
        {"printarea=wexusebox", 1414, "Option 'printarea' has bad keyword 'wexusebox'"},
        {"printclip=wexusebox", 1414, "Option 'printclip' has bad keyword 'wexusebox'"},
        {"printpagerange={1 2 3}", 1442, nullptr},
        {"numcopies=6", 1418, "Value 6 for option 'numcopies' is too large (maximum 5)"},
    };
    for (const Case &c : cases)
    {
        // no object with a destructor inside: the error jumps over the frame
        std::string msg, begin = std::string("errorpolicy=exception viewerpreferences={") + c.prefs + "}";
        int errnum = Errnum([&] { PDF_begin_document(p, "", 0, begin.c_str()); }, &msg);
        EXPECT_EQ(c.errnum, errnum) << c.prefs << ": " << msg;
        if (c.message != nullptr)
        {
            EXPECT_EQ(c.message, msg);
        }
    }
    // the version gates read the version of the document being begun
    EXPECT_EQ(1432, Errnum([&] {
        PDF_begin_document(p, "", 0, "errorpolicy=exception compatibility=1.6 viewerpreferences={duplex=simplex}");
    }));
    EXPECT_EQ(1432, Errnum([&] {
        PDF_begin_document(p, "", 0, "errorpolicy=exception compatibility=1.4 "
                                 "viewerpreferences={nonfullscreenpagemode=layers}");
    }));
}

// The legacy parameters append to the preferences; the document option replaces them.
TEST_F(NavTest, DocumentOptionReplacesLegacyViewerPreferences)
{
    std::string path = Path("legacy-replaced.pdf");
    Write(
        path, "", [&] {
            PDF_set_parameter(p, "hidetoolbar", "true");
            Page();
        },
        "viewerpreferences={fitwindow}");
    std::string catalog = CatalogBytes(path);
    EXPECT_NE(std::string::npos, catalog.find("/ViewerPreferences<</FitWindow true>>")) << catalog;

    // the value is one box keyword: it cannot add options of its own
    EXPECT_EQ(1206, Errnum([&] {
        PDF_begin_document(p, "", 0, "");
        PDF_set_parameter(p, "viewarea", "media printscaling=none");
    }));
}

// "bookmarkdest" is the template of the legacy bookmark calls.
TEST_F(NavTest, LegacyBookmarkDestination)
{
    std::string path = Path("bookmarkdest.pdf");
    Write(path, "", [&] {
        Page([&] {
            PDF_set_parameter(p, "bookmarkdest", "type=fitwidth top=100 color={1 0 0} fontstyle=bold");
            PDF_add_bookmark(p, "styled", 0, 0);
            PDF_set_parameter(p, "bookmarkdest", "type=file filename=other.pdf");
            PDF_add_bookmark(p, "launch", 0, 0);
        });
    });
    std::string qdf = vtest::Qdf(path);
    std::string styled = vtest::ObjectWith(qdf, "/Title (styled)");
    EXPECT_NE(std::string::npos, styled.find("/C [ 1 0 0 ]")) << styled;
    EXPECT_NE(std::string::npos, styled.find("/F 2")) << styled;
    EXPECT_NE(std::string::npos, styled.find(" 0 R /FitH 100 ]")) << styled;
    std::string launch = vtest::ObjectWith(qdf, "/Title (launch)");
    EXPECT_NE(std::string::npos, launch.find("/A << /F (other.pdf) /S /Launch >>")) << launch;
}

TEST_F(NavTest, SearchIndexInTheCatalog)
{
    std::string path = Path("search.pdf");
    Write(path, "search={filename=index.pdx}", [&] { Page(); });
    std::string catalog = vtest::ObjectWith(vtest::Qdf(path), "/Type /Catalog");
    EXPECT_NE(std::string::npos,
              catalog.find("/Search << /Indexes [ << /Index << /F (index.pdx) /Type /Filespec /UF "
                           "(index.pdx) >> /Name /PDX >> ] >>"))
        << catalog;

    path = Path("search-type.pdf");
    Write(path, "compatibility=1.6 search={filename=index.pdx indextype=My/Index}", [&] { Page(); });
    catalog = vtest::ObjectWith(vtest::Qdf(path), "/Type /Catalog");
    // the type is a name: its delimiters cannot end the dictionary
    EXPECT_NE(std::string::npos, catalog.find("/Name /My#2fIndex")) << catalog;
    EXPECT_EQ(std::string::npos, catalog.find("/UF")) << catalog;
}

} // namespace
