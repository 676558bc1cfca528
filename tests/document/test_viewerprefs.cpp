// Viewer preferences, open mode, page layout, base URI and search index in the catalog,
// with the legacy parameters that feed them.
#include "nav_test_util.h"

#include "document/pdf_viewerprefs.h"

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
            EXPECT_EQ(c.message, msg);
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
TEST_F(NavTest, LegacyParametersOfTheCatalog)
{
    std::string path = Path("legacy-nav.pdf");
    Write(path, "", [&] {
        Page([&] {
            EXPECT_EQ(1, pdf_set_navigation_parameter(p, "hidetoolbar", "true"));
            pdf_set_navigation_parameter(p, "hidemenubar", "false");
            pdf_set_navigation_parameter(p, "direction", "R2L");
            pdf_set_navigation_parameter(p, "viewarea", "Media");
            pdf_set_navigation_parameter(p, "openmode", "fullscreen");
            pdf_set_navigation_parameter(p, "base", "https://example.org/docs/");
            pdf_set_navigation_parameter(p, "openaction", "type=fitwidth top=300");
            EXPECT_EQ(0, pdf_set_navigation_parameter(p, "nosuchkey", "x"));
        });
    });
    std::string catalog = CatalogBytes(path);
    EXPECT_NE(std::string::npos,
              catalog.find("/ViewerPreferences<</HideToolbar true/Direction/R2L/ViewArea/MediaBox>>"))
        << catalog;
    EXPECT_NE(std::string::npos, catalog.find("/PageMode/FullScreen")) << catalog;
    EXPECT_NE(std::string::npos, catalog.find("/URI<</Base(https://example.org/docs/)>>")) << catalog;
    EXPECT_NE(std::string::npos, catalog.find(" 0 R/FitH 300]")) << catalog;

    EXPECT_EQ(1206, Errnum([&] {
        PDF_begin_document(p, "", 0, "");
        pdf_set_navigation_parameter(p, "direction", "up");
    }));
    EXPECT_EQ(1206, Errnum([&] {
        PDF_begin_document(p, "", 0, "");
        pdf_set_navigation_parameter(p, "viewarea", "media printscaling=none");
    }));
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
