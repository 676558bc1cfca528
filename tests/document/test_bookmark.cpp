// Bookmarks: placement by page order and by index, visible counts, styles, targets, the
// legacy calls, and the errors of the options.
#include "nav_test_util.h"

#include <unistd.h>

#include <regex>
#include <vector>

namespace
{
using vtest::NavTest;

// The outline as mutool reads it, depth first: "title@page", indented by one blank per
// level ("title@" for a target that is no page of this file).
std::vector<std::string> Outline(const std::string &path)
{
    std::string text;
    vtest::RunCommand("mutool show " + vtest::ShellQuote(path) + " outline 2>/dev/null", &text);
    std::vector<std::string> items;
    std::regex line(R"re(^[|+-](\t+)"([^"]*)"\t(?:#page=(\d+))?)re");
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string l = text.substr(start, end - start);
        std::smatch m;
        if (std::regex_search(l, m, line))
            items.push_back(std::string(m[1].length() - 1, ' ') + m[2].str() + "@" + m[3].str());
        start = end + 1;
    }
    return items;
}

TEST_F(NavTest, BookmarksAreOrderedByPage)
{
    std::string path = Path("bm-order.pdf");
    Write(path, "", [&] {
        PDF_begin_page_ext(p, 595, 842, "");
        PDF_suspend_page(p, "");
        PDF_begin_page_ext(p, 595, 842, "");
        PDF_suspend_page(p, "");
        Page([&] { PDF_create_bookmark(p, "three", 0, ""); });
        PDF_resume_page(p, "pagenumber=1");
        PDF_create_bookmark(p, "one", 0, "");
        PDF_end_page_ext(p, "");
        PDF_resume_page(p, "pagenumber=2");
        PDF_create_bookmark(p, "two", 0, "");
        PDF_end_page_ext(p, "");
    });
    std::vector<std::string> expected = {"one@1", "two@2", "three@3"};
    EXPECT_EQ(expected, Outline(path));
    // the first bookmark opens the document with the outline shown
    std::string catalog = vtest::ObjectWith(vtest::Qdf(path), "/Type /Catalog");
    EXPECT_NE(std::string::npos, catalog.find("/PageMode /UseOutlines")) << catalog;
    EXPECT_NE(std::string::npos, catalog.find("/Outlines ")) << catalog;
}

// Bookmarks made in document scope keep the order they were made in.
TEST_F(NavTest, DocumentScopeBookmarksKeepTheirOrder)
{
    std::string path = Path("bm-docscope.pdf");
    Write(path, "", [&] {
        Page([] {});
        PDF_create_bookmark(p, "a", 0, "");
        PDF_create_bookmark(p, "b", 0, "");
        PDF_create_bookmark(p, "c", 0, "destination={page=1}");
    });
    std::vector<std::string> expected = {"a@1", "b@1", "c@1"};
    EXPECT_EQ(expected, Outline(path));
}

// A forward reference moves with its page record when a page is inserted in front of it:
// the destination is the page finally made there, never a null object.
TEST_F(NavTest, ForwardReferenceSurvivesAnInsertedPage)
{
    std::string path = Path("bm-forward.pdf");
    std::string warnings;
    Write(path, "", [&] {
        for (int i = 0; i < 3; ++i)
            Page([] {});
        PDF_create_bookmark(p, "ahead", 0, "destination={page=4}");
        PDF_begin_page_ext(p, 595, 842, "pagenumber=1");
        PDF_end_page_ext(p, "");
        Page([] {});
        warnings = PDF_get_errmsg(p);
    });
    std::vector<std::string> expected = {"ahead@5"};
    EXPECT_EQ(expected, Outline(path));
    EXPECT_EQ("5", vtest::PdfInfoField(path, "Pages"));
    EXPECT_EQ(std::string::npos, vtest::Qdf(path).find(" obj null endobj")) << warnings;
}

TEST_F(NavTest, CountsStylesAndOpenState)
{
    std::string path = Path("bm-counts.pdf");
    Write(
        path, "openmode=none", [&] {
            Page([&] {
                int closed = PDF_create_bookmark(p, "closed", 0, "fontstyle=bolditalic");
                for (const char *kid : {"k1", "k2", "k3"})
                    PDF_create_bookmark(p, kid, 0, ("fontstyle=italic parent=" + std::to_string(closed)).c_str());
                int open = PDF_create_bookmark(p, "open", 0, "open=true fontstyle=bold");
                PDF_create_bookmark(p, "o1", 0, ("parent=" + std::to_string(open)).c_str());
                PDF_create_bookmark(p, "o2", 0, ("parent=" + std::to_string(open)).c_str());
                PDF_create_bookmark(p, "last", 0, "");
            });
        });
    std::string qdf = vtest::Qdf(path);
    std::string closed = vtest::ObjectWith(qdf, "/Title (closed)");
    EXPECT_NE(std::string::npos, closed.find("/Count -3")) << closed;
    EXPECT_NE(std::string::npos, closed.find("/F 3")) << closed;
    std::string open = vtest::ObjectWith(qdf, "/Title (open)");
    EXPECT_NE(std::string::npos, open.find("/Count 2")) << open;
    EXPECT_NE(std::string::npos, open.find("/F 2")) << open;
    std::string kid = vtest::ObjectWith(qdf, "/Title (k1)");
    EXPECT_NE(std::string::npos, kid.find("/F 1")) << kid;
    EXPECT_EQ(std::string::npos, kid.find("/Count")) << kid;
    std::string last = vtest::ObjectWith(qdf, "/Title (last)");
    EXPECT_EQ(std::string::npos, last.find("/F ")) << last;
    EXPECT_EQ(std::string::npos, last.find("/C ")) << last;
    // the root counts the three top-level entries and the two kids of the open one
    std::string root = vtest::ObjectWith(qdf, "/First ");
    EXPECT_NE(std::string::npos, root.find("/Count 5")) << root;
    EXPECT_EQ(std::string::npos, root.find("/Title")) << root;
    // an explicit open mode stays
    std::string catalog = vtest::ObjectWith(qdf, "/Type /Catalog");
    EXPECT_EQ(std::string::npos, catalog.find("/PageMode")) << catalog;
}

TEST_F(NavTest, IndexPlacesAmongTheKids)
{
    std::string path = Path("bm-index.pdf");
    Write(path, "", [&] {
        Page([&] {
            int parent = PDF_create_bookmark(p, "parent", 0, "open=true");
            std::string of = "parent=" + std::to_string(parent);
            PDF_create_bookmark(p, "a", 0, (of + " index=0").c_str());
            PDF_create_bookmark(p, "b", 0, of.c_str());
            PDF_create_bookmark(p, "between", 0, (of + " index=1").c_str());
            PDF_create_bookmark(p, "end", 0, (of + " index=-1").c_str());
            PDF_create_bookmark(p, "front", 0, (of + " index=0").c_str());
        });
    });
    std::vector<std::string> expected = {"parent@1", " front@1", " a@1", " between@1", " b@1", " end@1"};
    EXPECT_EQ(expected, Outline(path));
}

TEST_F(NavTest, BookmarkErrors)
{
    struct Case
    {
        const char *text;
        const char *optlist;
        int errnum;
        const char *message;
    } cases[] = {
        {"t", "parent=1 index=2", 1410, "Option 'index' has bad integer value '2'"},
        {"t", "index=1", 1410, "Option 'index' has bad integer value '1'"},
        {"t", "parent=99", 1118, "Handle parameter or option of type 'bookmark' has bad value 99"},
        {"", "", 1100, "Parameter 'text' is empty"},
        // a title colour is at most RGB
        {"t", "textcolor={cmyk 0 0 0 1}", 1414, "Option 'textcolor' has bad keyword 'cmyk'"},
        {"t", "textcolor={rgb 1 0}", 1402, "Option 'textcolor' has too few values (< 4)"},
        {"t", "textcolor={rgb 2 0 0}", 1412, nullptr},
        // actions come with their subsystem
        {"t", "action={activate 1}", 1434, "Option 'activate' has bad action handle 1"},
        // an untagged document has no structure items
        {"t", "item=1", 3010, "Invalid structure element id '1'"},
        {"t", "item=current", 3010, "Invalid structure element id '-1'"},
        {"t", "destination={type=fitrect right=3}", 1428, "Required option 'bottom' is missing"},
    };
    for (const Case &c : cases)
    {
        ExpectError(c.errnum, c.message, c.optlist, true, [&] {
            PDF_create_bookmark(p, "first", 0, "");
            PDF_create_bookmark(p, c.text, 0, c.optlist);
        });
    }
}

// The title colour is written as an RGB array whatever colour form gave it; black and none
// write nothing.
TEST_F(NavTest, TitleColours)
{
    struct Case
    {
        const char *textcolor;
        const char *array; // nullptr: no /C
    } cases[] = {
        {"{rgb 1 0 0}", "/C [ 1 0 0 ]"},
        {"{gray 0.5}", "/C [ 0.5 0.5 0.5 ]"},
        {"blue", "/C [ 0 0 1 ]"},
        {"{#00ff00}", "/C [ 0 1 0 ]"},
        {"{rgb 0 0 0}", nullptr},
        {"none", nullptr},
    };
    std::string path = Path("bm-colours.pdf");
    Write(path, "", [&] {
        Page([&] {
            for (const Case &c : cases)
                PDF_create_bookmark(p, c.textcolor, 0, (std::string("textcolor=") + c.textcolor).c_str());
        });
    });
    std::string qdf = vtest::Qdf(path);
    for (const Case &c : cases)
    {
        std::string title = std::string("/Title (") + c.textcolor + ")";
        std::string entry = vtest::ObjectWith(qdf, title);
        ASSERT_NE("", entry) << title;
        if (c.array == nullptr)
            EXPECT_EQ(std::string::npos, entry.find("/C ")) << entry;
        else
            EXPECT_NE(std::string::npos, entry.find(c.array)) << entry;
    }
}

// A bookmark of a tagged document points at the structure element of an open item, named
// by its id or as the current one; closed items are refused.
TEST_F(NavTest, BookmarksPointAtStructureElements)
{
    std::string path = Path("bm-items.pdf");
    Write(path, "tagged=true", [&] {
        int doc = PDF_begin_item(p, "Document", "");
        Page([&] {
            int h1 = PDF_begin_item(p, "H1", "");
            PDF_create_bookmark(p, "heading", 0, ("item=" + std::to_string(h1)).c_str());
            PDF_end_item(p, h1);
            int para = PDF_begin_item(p, "P", "");
            PDF_create_bookmark(p, "paragraph", 0, "item=current");
            PDF_end_item(p, para);
        });
        PDF_end_item(p, doc);
    });
    std::string qdf = vtest::Qdf(path);
    for (auto [title, tag] : {std::pair{"heading", "/H1"}, std::pair{"paragraph", "/P"}})
    {
        std::string entry = vtest::ObjectWith(qdf, std::string("/Title (") + title + ")");
        std::smatch m;
        ASSERT_TRUE(std::regex_search(entry, m, std::regex("/SE (\\d+) 0 R"))) << entry;
        std::string head = " " + m[1].str() + " 0 obj ";
        size_t at = qdf.find(head);
        ASSERT_NE(std::string::npos, at) << head;
        std::string element = qdf.substr(at, qdf.find("endobj", at) - at);
        EXPECT_NE(std::string::npos, element.find("/Type /StructElem")) << element;
        EXPECT_NE(std::string::npos, element.find(std::string("/S ") + tag + " ")) << element;
    }
    std::string structure = vtest::ToolOutput("pdfinfo -struct", path);
    EXPECT_NE(std::string::npos, structure.find("H1")) << structure;

    std::string msg;
    int errnum = Errnum(
        [&] {
            PDF_begin_document(p, "", 0, "tagged=true");
            PDF_begin_item(p, "Document", "");
            PDF_begin_page_ext(p, 595, 842, "");
            int para = PDF_begin_item(p, "P", "");
            PDF_end_item(p, para);
            char opt[32];
            snprintf(opt, sizeof opt, "item=%d", para);
            PDF_create_bookmark(p, "late", 0, opt);
        },
        &msg);
    EXPECT_EQ(3010, errnum) << msg;
}

TEST_F(NavTest, BookmarkTargets)
{
    std::string path = Path("bm-targets.pdf");
    Write(path, "", [&] {
        // outside a page without destination: the first page, fit in the window
        PDF_create_bookmark(p, "start", 0, "");
        Page();
        Page([&] { PDF_add_nameddest(p, "here", 0, ""); });
        // outside a page a bookmark would go first by page order: these append
        PDF_create_bookmark(p, "third", 0, "index=-1 destination={page=3 type=fixed top=700}");
        PDF_create_bookmark(p, "named", 0, "index=-1 destname=here");
        // a file target is a launch action: a destination array needs a page and a view
        PDF_create_bookmark(p, "file", 0, "index=-1 destination={type=file filename=other.pdf}");
        Page();
    });
    std::string qdf = vtest::Qdf(path);
    std::string start = vtest::ObjectWith(qdf, "/Title (start)");
    EXPECT_NE(std::string::npos, start.find(" 0 R /Fit ]")) << start;
    std::string third = vtest::ObjectWith(qdf, "/Title (third)");
    EXPECT_NE(std::string::npos, third.find(" 0 R /XYZ null 700 null ]")) << third;
    std::string named = vtest::ObjectWith(qdf, "/Title (named)");
    EXPECT_NE(std::string::npos, named.find("/Dest (here)")) << named;
    std::string file = vtest::ObjectWith(qdf, "/Title (file)");
    EXPECT_NE(std::string::npos, file.find("/A << /F (other.pdf) /S /Launch >>")) << file;
    EXPECT_EQ(std::string::npos, file.find("/Dest")) << file;
    std::vector<std::string> expected = {"start@1", "third@3", "named@2", "file@"};
    EXPECT_EQ(expected, Outline(path));
}

TEST_F(NavTest, LegacyBookmarksAndUnicodeTitles)
{
    std::string path = Path("bm-legacy.pdf");
    Write(path, "", [&] {
        Page([&] {
            // a UTF-16 text comes with its length: a measured one ends at its first zero byte
            static const char utf16[] = "\xFE\xFF\x00T\x00i\x00t\x00l\x00""e\x00\x00";
            int top = PDF_add_bookmark2(p, utf16, (int)sizeof utf16 - 3, 0, 1);
            EXPECT_EQ(1, top);
            EXPECT_EQ(2, PDF_add_bookmark2(p, "kid and more", 3, top, 0));
            PDF_create_bookmark(p, "\xEF\xBB\xBF\xC3\x9C" "bersicht \xE6\x97\xA5\xE6\x9C\xAC", 0, "");
        });
    });
    std::vector<std::string> expected = {"Title@1", " kid@1", "\xC3\x9C" "bersicht \xE6\x97\xA5\xE6\x9C\xAC@1"};
    EXPECT_EQ(expected, Outline(path));
}

} // namespace

namespace
{
// Every allocation of a short document with navigation fails once: each run ends in
// success or the out-of-memory error, with nothing leaked.
TEST(NavFaults, AllocationFailureSweepOverNavigation)
{
    std::string path = vtest::TempPath("nav-sweep.pdf");
    long swept = vtest::AllocationSweep(path, 20000, [&](PDF *p) {
        return VTEST_PDF_ERRNUM(p, {
            PDF_set_info(p, "Author", "sweep");
            if (PDF_begin_document(p, path.c_str(), 0,
                                   "viewerpreferences={fitwindow} search={filename=a.pdx} "
                                   "removefragments") == -1)
            {
                int recorded = PDF_get_errnum(p);
                pdf_exit_try(p);
                return recorded;
            }
            PDF_begin_page_ext(p, 595, 842, "");
            int top = PDF_create_bookmark(p, "one", 0, "open");
            PDF_add_nameddest(p, "here", 0, "type=fitwidth");
            PDF_end_page_ext(p, "");
            PDF_begin_page_ext(p, 595, 842, "");
            char opts[64];
            snprintf(opts, sizeof opts, "destname=here parent=%d", top);
            PDF_create_bookmark(p, "two", 0, opts);
            PDF_add_bookmark(p, "legacy", 0, 0);
            PDF_set_info(p, "Title", "sweep");
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "destination={page=2}");
        });
    });
    EXPECT_GT(swept, 200) << "the sweep reached the navigation";
}
} // namespace

namespace
{
using vtest::NavTest;

// A client text that begins with a UTF-16 byte-order mark runs to its double null: given
// with length 0, or measured by a call without a length, in either byte order.
TEST_F(NavTest, Utf16TextsRunToTheirDoubleNull)
{
    // "café" after the mark, ended by a 16-bit zero unit
    static const char be[] = "\xFE\xFF\x00" "c\x00" "a\x00" "f\x00\xE9\x00";
    static const char le[] = "\xFF\xFE" "c\x00" "a\x00" "f\x00\xE9\x00\x00";
    struct Case
    {
        const char *call;
        void (*make)(PDF *, const char *);
    };
    const Case cases[] = {
        {"PDF_create_bookmark", [](PDF *q, const char *t) { PDF_create_bookmark(q, t, 0, ""); }},
        {"PDF_add_bookmark", [](PDF *q, const char *t) { PDF_add_bookmark(q, t, 0, 0); }},
        {"PDF_add_bookmark2", [](PDF *q, const char *t) { PDF_add_bookmark2(q, t, 0, 0, 0); }},
    };
    for (const char *text : {be, le})
    {
        SCOPED_TRACE(text == be ? "big-endian" : "little-endian");
        std::string path = Path(text == be ? "bom-be.pdf" : "bom-le.pdf");
        Write(path, "", [&] {
            Page([&] {
                for (const Case &c : cases)
                {
                    EXPECT_EQ(0, VTEST_PDF_ERRNUM(p, c.make(p, text))) << c.call << ": " << PDF_get_errmsg(p);
                }
            });
            EXPECT_EQ(0, VTEST_PDF_ERRNUM(p, PDF_set_info(p, "Title", text)));
            EXPECT_EQ(0, VTEST_PDF_ERRNUM(p, PDF_set_info2(p, "Subject", text, 0)));
        });
        std::vector<std::string> expected = {"café@1", "café@1", "café@1"};
        EXPECT_EQ(expected, Outline(path));
        EXPECT_EQ("café", vtest::PdfInfoField(path, "Title"));
        EXPECT_EQ("café", vtest::PdfInfoField(path, "Subject"));
    }
}

} // namespace
