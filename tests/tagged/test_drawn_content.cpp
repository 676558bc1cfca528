// Content drawn by the real placing calls in tagged documents: paths and their borders get
// their marked content, the parent tree names the right element for every MCID of every
// page (suspended pages too), and items ended at the root leave nothing active.
#include "tag_test_util.h"

#include <functional>
#include <regex>

namespace
{
using vtest::Has;
using vtest::TagTest;

// A tagged document under a Document root whose first page `body` fills; the file passes
// qpdf. Returns its path.
std::string WriteTagged(TagTest &t, const std::string &name, const std::function<void()> &body)
{
    std::string path = t.Path(name);
    t.Begin(path, "objectstreams=none");
    PDF_begin_item(t.p, "Document", "");
    t.Page();
    body();
    t.EndPage();
    PDF_end_item(t.p, 0);
    t.End();
    EXPECT_EQ(0, PDF_get_errnum(t.p)) << PDF_get_errmsg(t.p);
    EXPECT_QPDF_OK(path);
    return path;
}

TEST_F(TagTest, PathsOpenTheMarkedContentOfTheActiveItem)
{
    std::string path = WriteTagged(*this, "path-in-p.pdf", [&] {
        int para = PDF_begin_item(p, "P", "");
        PDF_rect(p, 10, 10, 10, 10);
        PDF_fill(p);
        PDF_end_item(p, para);
        // a figure whose only content is a path is no figure without content
        int fig = PDF_begin_item(p, "Figure", "Alt={a square}");
        PDF_moveto(p, 0, 0);
        PDF_lineto(p, 20, 20);
        PDF_stroke(p);
        PDF_end_item(p, fig);
    });
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(qdf.find("/P<</MCID 0>>BDC\n10 10 10 10 re\nf\nEMC\n"), std::string::npos) << qdf;
    EXPECT_NE(qdf.find("/Figure<</MCID 1>>BDC\n0 0 m\n20 20 l\nS\nEMC\n"), std::string::npos);
    EXPECT_TRUE(Has(qdf, R"(/StructParents 0)"));
    // a figure's box is the extent of its path
    EXPECT_EQ("Document\n  P (block)\n    \"\"\n  Figure:\n     /BBox [0 0 20 20]\n    \"\"\n",
              StructText(path));
    EXPECT_EQ("ok pages=1 mcids=2\n", ParentTreeCheck(path));
}

// A path's border is decoration: a Layout artifact, outside the figure's content.
TEST_F(TagTest, PathBordersAreLayoutArtifacts)
{
    std::string path = WriteTagged(*this, "path-border.pdf", [&] {
        int fig = PDF_begin_item(p, "Figure", "Alt={a line}");
        int pt = PDF_add_path_point(p, -1, 0, 0, "move", "");
        PDF_add_path_point(p, pt, 10, 10, "line", "");
        PDF_draw_path(p, pt, 50, 50, "stroke boxsize={40 40} showborder");
        PDF_end_item(p, fig);
    });
    std::string qdf = vtest::QdfText(path);
    // the border comes first, then the figure's sequence around the path's save level
    EXPECT_NE(qdf.find("/Artifact<</Type/Layout>>BDC\n50 50 40 40 re\nS\nEMC\n"
                       "/Figure<</MCID 0>>BDC\nq\n50 50 m\n90 90 l\nS\nQ\nEMC\n"),
              std::string::npos)
        << qdf;
    EXPECT_EQ("ok pages=1 mcids=1\n", ParentTreeCheck(path));
    // the figure's box holds the path, not the border around it
    EXPECT_EQ("Document\n  Figure:\n     /BBox [50 50 90 90]\n    \"\"\n", StructText(path));
}

// The content of page 1 in a QDF text: each of its content streams, one after another (a
// page may have several).
std::string PageContent(const std::string &qdf)
{
    std::string content;
    for (size_t at = qdf.find("%% Contents for page 1"); at != std::string::npos;
         at = qdf.find("%% Contents for page 1", at + 1))
    {
        size_t b = qdf.find("stream\n", at);
        content += qdf.substr(b + 7, qdf.find("endstream", b) - b - 7);
    }
    return content;
}

// The operators q, Q, BDC, BMC and EMC of a content stream in order, strings and hex strings
// left out, as one line ("q BDC Q EMC"), and whether they nest.
bool Nests(const std::string &qdf, std::string *ops)
{
    std::string body = std::regex_replace(qdf, std::regex(R"(\((\\.|[^\\)])*\)|<[0-9A-Fa-f\s]*>)"), "");
    std::regex op(R"((^|[\s>\]])(q|Q|BDC|BMC|EMC)(?=\s))");
    std::string open;
    bool nests = true;
    for (auto it = std::sregex_iterator(body.begin(), body.end(), op); it != std::sregex_iterator();
         ++it)
    {
        std::string o = (*it)[2].str();
        *ops += o + " ";
        if (o == "q" || o == "BDC" || o == "BMC")
            open += o == "q" ? 'q' : 'm';
        else if (open.empty() || open.back() != (o == "Q" ? 'q' : 'm'))
            nests = false;
        else
            open.pop_back();
    }
    return nests && open.empty();
}

// Text lines and textflows draw inside a save level of their own, and a client may put one
// around them: an item's marked content that began inside a level ends before its Q, and
// the item's next content opens a sequence of its own.
TEST_F(TagTest, MarkedContentNestsWithSaveLevels)
{
    const char *font = "fontname=Helvetica encoding=unicode fontsize=12";
    std::string path = WriteTagged(*this, "nesting.pdf", [&] {
        PDF_set_option(p, "textformat=utf8");
        int para = PDF_begin_item(p, "P", "");
        PDF_fit_textline(p, "First line", 0, 50, 700, font);
        PDF_fit_textline(p, "second line", 0, 50, 680, font);
        PDF_end_item(p, para);
        para = PDF_begin_item(p, "P", "");
        PDF_save(p);
        PDF_fit_textline(p, "Saved line", 0, 50, 640, font);
        PDF_restore(p);
        PDF_end_item(p, para);
        int tf = PDF_create_textflow(p, "Flowing text", 0, font);
        PDF_fit_textflow(p, tf, 50, 400, 300, 600, "tag={tagname=P}");
        PDF_delete_textflow(p, tf);
    });
    std::string qdf = vtest::QdfText(path), ops;
    size_t at = qdf.find("%% Contents for page 1");
    ASSERT_NE(at, std::string::npos);
    std::string page = qdf.substr(at, qdf.find("endstream", at) - at);
    EXPECT_TRUE(Nests(page, &ops)) << ops << "\n" << page;
    // the first element holds the sequences of its two lines, in their order
    EXPECT_EQ("Document\n  P (block)\n    \"First line\"\n    \"second line\"\n  P (block)\n"
              "    \"Saved line\"\n  P (block)\n    \"Flowing text\"\n",
              StructText(path));
    EXPECT_EQ("ok pages=1 mcids=4\n", ParentTreeCheck(path));
}

// An item whose marked content is open when the client saves the graphics state: its
// sequence ends before the client's q, and what the item draws inside the level opens a
// sequence of its own, so that an item ended before the restore leaves q, Q, BDC and EMC
// nested. Each row draws with the item's content already open.
TEST_F(TagTest, ItemsEndedInsideAClientsSaveLevelNest)
{
    auto line = [&](double y) {
        PDF_moveto(p, 50, y);
        PDF_lineto(p, 300, y);
        PDF_stroke(p);
    };
    struct Row
    {
        const char *what;
        std::function<void()> body;
        const char *ops;
        const char *structure;
        const char *mcids;
    } rows[] = {
        {"an artifact ended inside the level",
         [&] {
             int a = PDF_begin_item(p, "Artifact", "");
             line(700);
             PDF_save(p);
             PDF_end_item(p, a);
             PDF_restore(p);
         },
         "BMC EMC q Q ", "Document\n", "ok pages=1 mcids=0\n"},
        {"a figure that strokes inside the level too",
         [&] {
             int f = PDF_begin_item(p, "Figure", "Alt={two lines}");
             line(700);
             PDF_save(p);
             line(650);
             PDF_end_item(p, f);
             PDF_restore(p);
         },
         "BDC EMC q BDC EMC Q ", nullptr, "ok pages=1 mcids=2\n"},
        {"a figure restored before its end",
         [&] {
             int f = PDF_begin_item(p, "Figure", "Alt={two lines}");
             line(700);
             PDF_save(p);
             line(650);
             PDF_restore(p);
             line(600);
             PDF_end_item(p, f);
         },
         "BDC EMC q BDC EMC Q BDC EMC ", nullptr, "ok pages=1 mcids=3\n"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string path = WriteTagged(*this, "save-level.pdf", r.body);
        std::string qdf = vtest::QdfText(path), ops;
        size_t at = qdf.find("%% Contents for page 1");
        ASSERT_NE(at, std::string::npos);
        std::string page = qdf.substr(at, qdf.find("endstream", at) - at);
        EXPECT_TRUE(Nests(page, &ops)) << ops << "\n" << page;
        EXPECT_EQ(r.ops, ops) << page;
        if (r.structure != nullptr)
        {
            EXPECT_EQ(r.structure, StructText(path));
        }
        EXPECT_EQ(r.mcids, ParentTreeCheck(path));
    }
}

// Marked content the client began and did not end: the end of the page, template or pattern
// closes it with a warning, so the stream never ends inside BMC. Each row leaves `open`
// sequences in the content stream it names.
TEST_F(TagTest, MarkedContentLeftOpenIsClosedAtTheEnd)
{
    enum { page, form, pattern };
    struct Row
    {
        const char *what;
        bool tagged;
        int where;
        int open;
        const char *ops;
    } rows[] = {
        {"a page", false, page, 1, "BMC EMC "},
        {"two on a page", false, page, 2, "BMC BMC EMC EMC "},
        {"a template", false, form, 1, "BMC EMC "},
        {"a pattern", false, pattern, 1, "BMC EMC "},
        {"a span in a tagged paragraph", true, page, 1, "q BDC EMC Q BDC BMC EMC EMC "},
    };
    const char *names[] = {"page", "template", "pattern"};
    int n = 0;
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string path = Path("left-open.pdf");
        std::string log = Path("left-open-" + std::to_string(n++) + ".log");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0,
                                        r.tagged ? "tagged=true lang=en objectstreams=none"
                                                 : "objectstreams=none"));
        PDF_set_option(p, ("logging={filename={" + log + "} classes={warning=1}}").c_str());
        int doc = r.tagged ? PDF_begin_item(p, "Document", "") : -1;
        int h = -1;
        if (r.where == form)
            h = PDF_begin_template_ext(p, 100, 100, "");
        else if (r.where == pattern)
            h = PDF_begin_pattern_ext(p, 10, 10, "");
        else
            Page();
        int para = r.tagged ? PDF_begin_item(p, "P", "") : -1;
        if (r.tagged)
            PDF_fit_textline(p, "Text", 0, 50, 700,
                             "fontname=Helvetica encoding=winansi fontsize=12");
        for (int i = 0; i < r.open; ++i)
            PDF_begin_mc(p, "Span", "");
        if (r.where == form)
        {
            PDF_end_template_ext(p, 0, 0);
            Page();
            PDF_fit_image(p, h, 0, 0, "");
        }
        else if (r.where == pattern)
        {
            PDF_end_pattern(p);
            Page();
            PDF_set_graphics_option(p, ("fillcolor={pattern " + std::to_string(h) + "}").c_str());
            PDF_rect(p, 0, 0, 100, 100);
            PDF_fill(p);
        }
        EndPage();
        if (r.tagged)
        {
            PDF_end_item(p, para);
            PDF_end_item(p, doc);
        }
        End();
        ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        ASSERT_QPDF_OK(path);
        std::string qdf = vtest::QdfText(path), ops;
        size_t at = r.where == form      ? qdf.find("/Subtype /Form")
                    : r.where == pattern ? qdf.find("/PatternType 1")
                                         : qdf.find("%% Contents for page 1");
        ASSERT_NE(at, std::string::npos) << qdf;
        at = qdf.find("stream\n", at);
        std::string stream = qdf.substr(at, qdf.find("endstream", at) - at);
        EXPECT_TRUE(Nests(stream, &ops)) << ops << "\n" << stream;
        EXPECT_EQ(r.ops, ops) << stream;
        std::string warnings = vtest::ReadFile(log);
        EXPECT_NE(std::string::npos,
                  warnings.find("[Warning message 3004: \"" + std::to_string(r.open) +
                                " marked-content sequence(s) left open at the end of the " +
                                names[r.where] + " closed\"]"))
            << warnings;
        Renew();
    }
}

// The client's own marked content and its save levels: a sequence ends in the level it began
// in. Ending it inside a level opened after its begin, or restoring a level while one begun
// in it is open, is refused by that call with its own error, and nothing of the refused call
// reaches the stream; what the client nests right is written as given.
TEST_F(TagTest, ClientMarkedContentNestsWithSaveLevels)
{
    struct Row
    {
        const char *what;
        std::function<void(PDF *)> calls;
        int errnum; // of the last call
        const char *ops; // of the page, when nothing was refused
    } rows[] = {
        {"begun and ended inside a level",
         [](PDF *q) { PDF_save(q); PDF_begin_mc(q, "Span", ""); PDF_end_mc(q); PDF_restore(q); },
         0, "q BMC EMC Q "},
        {"a level inside a sequence",
         [](PDF *q) { PDF_begin_mc(q, "Span", ""); PDF_save(q); PDF_restore(q); PDF_end_mc(q); },
         0, "BMC q Q EMC "},
        {"ended inside a level opened after its begin",
         [](PDF *q) { PDF_begin_mc(q, "Span", ""); PDF_save(q); PDF_end_mc(q); }, 3048, ""},
        {"a level restored while its sequence is open",
         [](PDF *q) { PDF_save(q); PDF_begin_mc(q, "Span", ""); PDF_restore(q); }, 2209, ""},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string path = Path("client-mc.pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "objectstreams=none"));
        Page();
        int errnum = 0;
        PDF_TRY(p) { r.calls(p); }
        PDF_CATCH(p) { errnum = PDF_get_errnum(p); }
        EXPECT_EQ(r.errnum, errnum) << PDF_get_errmsg(p);
        if (errnum == 0)
        {
            EndPage();
            End();
            ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
            ASSERT_QPDF_OK(path);
            std::string ops, stream = PageContent(vtest::QdfText(path));
            EXPECT_TRUE(Nests(stream, &ops)) << ops << "\n" << stream;
            EXPECT_EQ(r.ops, ops) << stream;
        }
        Renew();
    }
}

// Items whose sequence began below a save level the client opened later: the call that
// would end that sequence inside the q is refused, and after the restore it goes through and
// the content nests. An artifact inside an artifact has no sequence of its own, so the outer
// one's stays open below the q (3050 for its end); a paragraph's sequence stays open below a
// level begun inside its Span (3049 for a new block-level item).
TEST_F(TagTest, CallsThatWouldEndASequenceInsideALaterSaveLevelWaitForTheRestore)
{
    struct Row
    {
        const char *what;
        int errnum;
        std::function<int(PDF *)> open;      // opens the items, a save level and returns the outer
        std::function<int(PDF *, int)> call; // the call that ends the outer item's sequence
        std::function<void(PDF *, int, int)> close;
    } rows[] = {
        {"an artifact around an artifact", 3050,
         [](PDF *q) {
             int outer = PDF_begin_item(q, "Artifact", "");
             PDF_fit_textline(q, "x", 0, 20, 20, "fontname=Helvetica encoding=winansi fontsize=10");
             int inner = PDF_begin_item(q, "Artifact", "");
             PDF_save(q);
             PDF_end_item(q, inner);
             return outer;
         },
         [](PDF *q, int outer) { PDF_end_item(q, outer); return -1; },
         [](PDF *, int, int) {}},
        {"a paragraph around a span", 3049,
         [](PDF *q) {
             int para = PDF_begin_item(q, "P", "");
             int span = PDF_begin_item(q, "Span", "");
             PDF_save(q);
             PDF_end_item(q, span);
             return para;
         },
         [](PDF *q, int) { return PDF_begin_item(q, "P", ""); },
         [](PDF *q, int outer, int next) {
             PDF_end_item(q, next);
             PDF_end_item(q, outer);
         }},
    };
    for (const Row &r : rows)
        for (bool restore_first : {false, true})
        {
            SCOPED_TRACE(std::string(r.what) + (restore_first ? ", restored first" : ""));
            std::string path = Path("sequence-levels.pdf");
            Begin(path, "objectstreams=none");
            int doc = PDF_begin_item(p, "Document", "");
            Page();
            int outer = r.open(p);
            if (restore_first)
                PDF_restore(p);
            int errnum = 0;
            volatile int next = -1; // set inside the try, read after it
            PDF_TRY(p) { next = r.call(p, outer); }
            PDF_CATCH(p) { errnum = PDF_get_errnum(p); }
            if (!restore_first)
            {
                EXPECT_EQ(r.errnum, errnum) << PDF_get_errmsg(p);
                Renew();
                continue;
            }
            ASSERT_EQ(0, errnum) << PDF_get_errmsg(p);
            r.close(p, outer, next);
            EndPage();
            PDF_end_item(p, doc);
            End();
            ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
            ASSERT_QPDF_OK(path);
            std::string ops, stream = PageContent(vtest::QdfText(path));
            EXPECT_TRUE(Nests(stream, &ops)) << ops << "\n" << stream;
            Renew();
        }
}

// Content far beyond any page in a Figure (a text line whose character spacing carries it
// some 10^10 units) was accepted by its call: the Figure's box is written at the largest PDF
// number instead of failing the page's end with 1906.
TEST_F(TagTest, AFiguresBoxOfContentBeyondAnyPageEndsAtTheLargestNumber)
{
    std::string path = WriteTagged(*this, "huge-figure.pdf", [&] {
        int fig = PDF_begin_item(p, "Figure", "Alt={a wide line}");
        PDF_fit_textline(p, "Hello", 0, 20, 20,
                         "fontname=Helvetica encoding=winansi fontsize=10 charspacing=2e9");
        EXPECT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
        PDF_end_item(p, fig);
    });
    EXPECT_NE(std::string::npos, StructText(path).find("2147483647")) << StructText(path);
}

// A graphic placed in a Figure: the renderer clips to the graphic's viewport inside a save
// level of its own, below which the Figure's sequence began, so the clip stays inside the
// Figure's content instead of ending the sequence inside the q; the page's content (all its
// streams) nests, and the structure still holds the Figure.
TEST_F(TagTest, GraphicsInAFigureNestWithTheRenderersSaveLevels)
{
    struct Row
    {
        const char *what, *svg, *fit;
    } rows[] = {
        {"a shape", "<rect width='10' height='10' fill='red'/>", ""},
        {"a shape in a bordered box", "<rect width='10' height='10' fill='red'/>",
         "boxsize={100 100} fitmethod=meet showborder"},
        {"a half-transparent group", "<g opacity='0.5'><rect width='3' height='3'/></g>",
         "scale=0.5 rotate=30"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string svg = Path("figure.svg");
        std::string doc = std::string("<svg xmlns='http://www.w3.org/2000/svg' width='20' "
                                      "height='20'>") +
                          r.svg + "</svg>";
        FILE *fp = fopen(svg.c_str(), "wb");
        ASSERT_NE(nullptr, fp);
        fwrite(doc.data(), 1, doc.size(), fp);
        fclose(fp);
        std::string path = WriteTagged(*this, "figure-graphic.pdf", [&] {
            int fig = PDF_begin_item(p, "Figure", "Alt={a red square}");
            int g = PDF_load_graphics(p, "auto", svg.c_str(), 0, "");
            ASSERT_GE(g, 0) << PDF_get_errmsg(p);
            PDF_fit_graphics(p, g, 40, 40, r.fit);
            PDF_end_item(p, fig);
        });
        std::string ops, content = PageContent(vtest::QdfText(path));
        EXPECT_TRUE(Nests(content, &ops)) << ops << "\n" << content;
        EXPECT_NE(std::string::npos, StructText(path).find("Figure")) << StructText(path);
        Renew();
    }
}

// Page 1 is suspended while an element begun there ends on page 2: the parent tree of page 1
// is written only when it is done, and still names every element by its MCID.
TEST_F(TagTest, ParentTreeAfterSuspendAndResume)
{
    std::string path = Path("suspend-resume.pdf");
    Begin(path, "objectstreams=none");
    int doc = PDF_begin_item(p, "Document", "");
    Page();
    int p1 = PDF_begin_item(p, "P", "");
    PDF_rect(p, 0, 0, 5, 5);
    PDF_fill(p);
    int sect = PDF_begin_item(p, "Sect", "parent=0");
    int p2 = PDF_begin_item(p, "P", "");
    PDF_rect(p, 10, 0, 5, 5);
    PDF_fill(p);
    PDF_suspend_page(p, "");
    Page();
    PDF_rect(p, 20, 0, 5, 5);
    PDF_fill(p);
    PDF_end_item(p, p2);
    PDF_end_item(p, sect);
    // a new element may take no slot of an element still named by page 1
    int p3 = PDF_begin_item(p, "P", "");
    PDF_rect(p, 30, 0, 5, 5);
    PDF_fill(p);
    PDF_end_item(p, p3);
    EndPage();
    PDF_resume_page(p, "pagenumber=1");
    PDF_activate_item(p, p1);
    PDF_rect(p, 40, 0, 5, 5);
    PDF_fill(p);
    EndPage();
    PDF_end_item(p, p1);
    PDF_end_item(p, doc);
    End();
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    EXPECT_EQ("ok pages=2 mcids=5\n", ParentTreeCheck(path));
    EXPECT_EQ("Document\n"
              "  P (block)\n    \"\"\n    \"\"\n"
              "  Sect\n    P (block)\n      \"\"\n      \"\"\n"
              "  P (block)\n    \"\"\n",
              StructText(path));
}

// An inline root item could only begin on a page that no item holds: the page is refused,
// so no later placing call (a shadow, a filled matchbox, a tag option) can meet the slot the
// ended root released.
TEST_F(TagTest, NoInlineRootItem)
{
    const char *optlists[] = {"shadow={offset={2 -2}}", "matchbox={fillcolor=red}",
                              "tag={tagname=Span}"};
    for (const char *optlist : optlists)
    {
        std::string msg;
        int errnum = Errnum(
            [&] {
                ASSERT_EQ(1, PDF_begin_document(p, "", 0, "tagged=true"));
                Page();
                PDF_begin_item(p, "Span", "");
                PDF_end_item(p, 0);
                int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
                PDF_setfont(p, font, 12);
                PDF_fit_textline(p, "line", 0, 50, 700, optlist);
            },
            &msg);
        EXPECT_EQ(3020, errnum) << optlist << ": " << msg;
        Renew();
    }
}

} // namespace
