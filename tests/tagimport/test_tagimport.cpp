// Structure import from sources of other writers: hand-made trees with MCR dictionaries,
// object references, Document elements, role maps and attribute dictionaries, imported into
// tagged documents and read back by poppler, qpdf and the parent-tree walk.
#include "tagimport_util.h"

#include <regex>

namespace
{

const std::vector<std::string> kTexts = {"Heading one", "First paragraph", "linked words",
                                         "Custom words", "Figure words"};

// Document > H1, P (with a Link holding an OBJR and MCID 2), a role-mapped custom element
// whose MCID is an MCR without /Pg, a Figure with Alt and an /A dictionary.
std::vector<std::string> RichTree()
{
    return {
        "<< /Type /StructElem /S /Document /P 5 0 R /K [8 0 R 9 0 R 11 0 R 12 0 R] >>",
        "<< /Type /StructElem /S /H1 /P 7 0 R /Pg 3 0 R /K 0 >>",
        "<< /Type /StructElem /S /P /P 7 0 R /Pg 3 0 R /K [1 10 0 R] >>",
        "<< /Type /StructElem /S /Link /P 9 0 R /Pg 3 0 R /K [<< /Type /OBJR /Obj 13 0 R >> 2] >>",
        "<< /Type /StructElem /S /Custom /P 7 0 R /Pg 3 0 R /K [<< /Type /MCR /MCID 3 >>] "
        "/Lang (de) >>",
        "<< /Type /StructElem /S /Figure /P 7 0 R /Pg 3 0 R /Alt (A drawn figure) "
        "/A << /O /Layout /BBox [10 10 100 100] /Placement /Block >> /K 4 >>",
        "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>",
    };
}

std::string Rich(const std::string &name, bool objstm = true)
{
    return itest::TaggedSource(name, kTexts, "[7 0 R]", RichTree(), "/RoleMap << /Custom /P >>",
                               "/Lang (en)", objstm ? itest::kObjectStreams : itest::kPlain);
}

// The structure lines from the client's Document down, as one text.
std::string Tree(const std::string &pdf)
{
    return itest::StructTree(pdf);
}

TEST(TagImport, OtherWritersTreeKeepsItsTagsTextsAndOrder)
{
    std::string src = Rich("rich.pdf");
    struct Case
    {
        const char *what;
        const char *openopts;
        const char *tree;    // poppler's view below the client's Document
        const char *rolemap; // expected in the output's role map
    };
    const Case cases[] = {
        {"object references dissolved", "",
         "Document\n  H1 (block)\n    \"Heading one\"\n  P (block)\n    \"First paragraph\"\n"
         "    \"linked words\"\n  P (block)\n    \"Custom words\"\n  Figure:\n    \"Figure "
         "words\"\n",
         "/Custom /P"},
        {"object references kept by name", "processtags={removeOBJRparent=false}",
         "Document\n  H1 (block)\n    \"Heading one\"\n  P (block)\n    \"First paragraph\"\n"
         "    P (block)\n      \"linked words\"\n  P (block)\n    \"Custom words\"\n"
         "  Figure:\n    \"Figure words\"\n",
         "/Vlox_Link_removed /P"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("rich-out.pdf");
        itest::ImportRun r = itest::ImportPages(out, src, {"lang=en", c.openopts, "", ""});
        ASSERT_EQ(r.errnum, 0) << r.msg;
        ASSERT_QPDF_OK(out);
        EXPECT_EQ(Tree(out), c.tree);
        EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
        std::string qdf = vtest::QdfText(out);
        EXPECT_NE(qdf.find(c.rolemap), std::string::npos);
        // entries and attributes of the source elements come along; the inherited Lang of a
        // topmost element from the source catalog too
        std::string fig = vtest::QdfObjectWith(qdf, "/S /Figure");
        EXPECT_NE(fig.find("/Alt (A drawn figure)"), std::string::npos) << fig;
        EXPECT_TRUE(std::regex_search(fig, std::regex("/O /Layout[^>]*/Placement /Block"))) << fig;
        EXPECT_TRUE(
            std::regex_search(fig, std::regex("/BBox \\[\\s*10\\s+10\\s+100\\s+100\\s*\\]")))
            << fig;
        EXPECT_NE(fig.find("/Lang (en)"), std::string::npos) << fig;
        EXPECT_NE(vtest::QdfObjectWith(qdf, "/Lang (de)"), "");
    }
}

// A Link dissolved for its object reference hands its kid element and its own content to
// its parent in the order it held them, also inside a dissolved Link.
TEST(TagImport, ADissolvedLinkKeepsTheReadingOrder)
{
    const std::vector<std::string> texts = {"one", "two", "three", "four"};
    const std::string objr = "<< /Type /OBJR /Obj 11 0 R >>";
    const std::string annot = "<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] >>";
    struct Case
    {
        const char *what;
        std::vector<std::string> tree;
        const char *expected;
    };
    const Case cases[] = {
        {"kid before own content",
         {"<< /S /P /P 5 0 R /Pg 3 0 R /K [0 8 0 R 3] >>",
          "<< /S /Link /P 7 0 R /Pg 3 0 R /K [9 0 R 2 " + objr + "] >>",
          "<< /S /Span /P 8 0 R /Pg 3 0 R /K 1 >>", "<< /S /Span /K [] >>", annot},
         "Document\n  P (block)\n    \"one\"\n    Span (inline)\n      \"two\"\n"
         "    \"three\"\n    \"four\"\n"},
        {"own content around a kid",
         {"<< /S /P /P 5 0 R /Pg 3 0 R /K [8 0 R 3] >>",
          "<< /S /Link /P 7 0 R /Pg 3 0 R /K [0 9 0 R " + objr + " 2] >>",
          "<< /S /Span /P 8 0 R /Pg 3 0 R /K 1 >>", "<< /S /Span /K [] >>", annot},
         "Document\n  P (block)\n    \"one\"\n    Span (inline)\n      \"two\"\n"
         "    \"three\"\n    \"four\"\n"},
        {"a dissolved Link inside a dissolved Link",
         {"<< /S /P /P 5 0 R /Pg 3 0 R /K [0 8 0 R 3] >>",
          "<< /S /Link /P 7 0 R /Pg 3 0 R /K [9 0 R 2 " + objr + "] >>",
          "<< /S /Link /P 8 0 R /Pg 3 0 R /K [10 0 R " + objr + "] >>",
          "<< /S /Span /P 9 0 R /Pg 3 0 R /K 1 >>", annot},
         "Document\n  P (block)\n    \"one\"\n    Span (inline)\n      \"two\"\n"
         "    \"three\"\n    \"four\"\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string src = itest::TaggedSource("link-order.pdf", texts, "[7 0 R]", c.tree);
        std::string out = vtest::TempPath("link-order-out.pdf");
        itest::ImportRun r = itest::ImportPages(out, src, {});
        ASSERT_EQ(r.errnum, 0) << r.msg;
        ASSERT_QPDF_OK(out);
        EXPECT_EQ(Tree(out), c.expected);
        EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
    }
}

// The item of the placement's "tag" option holds the page's structure; a blind placement
// makes nothing.
TEST(TagImport, ThePlacementsTagItemHoldsThePagesStructure)
{
    std::string src = Rich("rich-tagopt.pdf");
    std::string out = vtest::TempPath("rich-tagopt-out.pdf");
    itest::ImportRun r = itest::ImportPages(out, src, {"", "", "", "tag={tagname=Sect}"});
    ASSERT_EQ(r.errnum, 0) << r.msg;
    ASSERT_QPDF_OK(out);
    const std::string head = "Document\n  Sect\n    H1 (block)\n      \"Heading one\"\n";
    EXPECT_EQ(Tree(out).substr(0, head.size()), head);
    EXPECT_EQ(itest::StructLines(out).size(), 11u) << Tree(out);
    EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
}

// Page 1 of `src` opened (errorpolicy=return) and placed in two documents written in turn
// with `docopts`, the source open over both: the error number of each opening (0 for none)
// and the message of a refused one.
void ImportInTurn(const std::string &src, const std::string outs[2],
                  const std::string docopts[2], int errnum[2], std::string *msg)
{
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        int doc = -1;
        for (int i = 0; i < 2; ++i)
        {
            PDF_begin_document(p, outs[i].c_str(), 0, docopts[i].c_str());
            PDF_set_info(p, "Title", "In turn");
            int top = PDF_begin_item(p, "Document", "");
            if (doc == -1)
                doc = PDF_open_wex_document(p, src.c_str(), 0, "");
            int pg = PDF_open_wex_page(p, doc, 1, "errorpolicy=return");
            errnum[i] = pg == -1 ? PDF_get_errnum(p) : 0;
            if (pg == -1)
                *msg = PDF_get_errmsg(p);
            PDF_begin_page_ext(p, 300, 300, "");
            if (pg != -1)
                PDF_fit_wex_page(p, pg, 0, 0, "");
            PDF_end_page_ext(p, "");
            PDF_end_item(p, top);
            PDF_end_document(p, "");
        }
        PDF_close_wex_document(p, doc);
    }
    PDF_CATCH(p)
    {
        ADD_FAILURE() << PDF_get_errnum(p) << " " << PDF_get_errmsg(p);
    }
    PDF_delete(p);
}

// A source stays open over documents written one after the other: each document gets the
// page with its structure, its XObject numbers count anew, and a source mapping that
// contradicted the first document's role map is taken by a second document without one.
TEST(TagImport, ASourceServesDocumentsInTurn)
{
    std::string src = itest::TaggedSource("turns.pdf", {"x"}, "[7 0 R]",
                                          {"<< /S /Custom /P 5 0 R /Pg 3 0 R /K 0 >>"},
                                          "/RoleMap << /Custom /P >>");
    const std::string outs[] = {vtest::TempPath("turn-1.pdf"), vtest::TempPath("turn-2.pdf")};
    const std::string docopts[] = {"tagged=true rolemap={{Custom Div}}", "tagged=true"};
    int errnum[2] = {-1, -1};
    std::string msg;
    ImportInTurn(src, outs, docopts, errnum, &msg);
    EXPECT_EQ(errnum[0], 0) << msg;
    EXPECT_EQ(errnum[1], 0) << msg;
    const char *mapped[] = {"/Custom /Div", "/Custom /P"};
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(outs[i]);
        ASSERT_QPDF_OK(outs[i]);
        EXPECT_NE(vtest::QdfText(outs[i]).find(mapped[i]), std::string::npos);
        EXPECT_EQ(itest::StructLines(outs[i]).size(), 3u) << Tree(outs[i]);
        EXPECT_EQ(itest::ParentTreeWalk(outs[i]).substr(0, 3), "ok ")
            << itest::ParentTreeWalk(outs[i]);
    }
}

// Role maps belong to the document being written: a source kept open into a second
// document brings the mappings its pages use there too, whatever the first document's
// role map held, and a mapping only the second document contradicts is its conflict.
TEST(TagImport, RoleMapsArePerOutputDocument)
{
    const std::string ua = "tagged=true pdfua=PDF/UA-1 lang=en";
    struct Case
    {
        const char *what;
        const char *name; // the source element's type, mapped to P in the source
        std::string docopts[2];
        int errnum[2];
        const char *msg; // of the second document
        const char *mapped[2];
    };
    const Case cases[] = {
        {"a mapping the first document had", "Para", {"tagged=true rolemap={{Para P}}", ua},
         {0, 0}, "", {"/Para /P", "/Para /P"}},
        {"a conflict only the second document has", "Custom",
         {ua, ua + " rolemap={{Custom Div}}"}, {0, 12206},
         "Rolemap conflict for custom element type 'Custom' ('Div' vs. 'P')",
         {"/Custom /P", "/Custom /Div"}},
        {"a conflict only the first document has", "Custom",
         {"tagged=true rolemap={{Custom Div}}", ua}, {0, 0}, "", {"/Custom /Div", "/Custom /P"}},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string src = itest::TaggedSource(
            "per-document.pdf", {"x"}, "[7 0 R]",
            {std::string("<< /S /") + c.name + " /P 5 0 R /Pg 3 0 R /K 0 >>"},
            std::string("/RoleMap << /") + c.name + " /P >>", "/Lang (en)", itest::kClaimsUa);
        const std::string outs[] = {vtest::TempPath("per-document-1.pdf"),
                                    vtest::TempPath("per-document-2.pdf")};
        int errnum[2] = {-1, -1};
        std::string msg;
        ImportInTurn(src, outs, c.docopts, errnum, &msg);
        EXPECT_EQ(msg, c.msg);
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(outs[i]);
            EXPECT_EQ(errnum[i], c.errnum[i]);
            ASSERT_QPDF_OK(outs[i]);
            if (c.errnum[i] != 0)
                continue;
            EXPECT_NE(vtest::QdfText(outs[i]).find(c.mapped[i]), std::string::npos);
            // readers see the element by its standard type, with its text
            EXPECT_EQ(Tree(outs[i]), c.mapped[i] == std::string("/Custom /Div")
                                         ? "Document\n  Div\n    \"x\"\n"
                                         : "Document\n  P (block)\n    \"x\"\n");
            EXPECT_EQ(itest::ParentTreeWalk(outs[i]).substr(0, 3), "ok ")
                << itest::ParentTreeWalk(outs[i]);
        }
    }
}

// The entries of the output's role map, "Key Value" each.
std::vector<std::string> RoleMapEntries(const std::string &pdf)
{
    std::string qdf = vtest::QdfText(pdf);
    std::smatch m;
    std::string root = vtest::QdfObjectWith(qdf, "/Type /StructTreeRoot");
    std::vector<std::string> entries;
    if (!std::regex_search(root, m, std::regex("/RoleMap (\\d+) 0 R")))
        return entries;
    size_t at = qdf.find("\n" + m[1].str() + " 0 obj\n");
    size_t end = qdf.find("endobj", at);
    std::string body = qdf.substr(at, end - at);
    std::regex entry("\n\\s*/(\\S+) /(\\S+)");
    for (auto e = std::sregex_iterator(body.begin(), body.end(), entry);
         e != std::sregex_iterator(); ++e)
        entries.push_back((*e)[1].str() + " " + (*e)[2].str());
    return entries;
}

// A source's role map changes only the source's elements: each imported element reads in
// the output as it reads in the source (poppler's view of the source, placed under the
// client's Document), the client's own P and Document written before the import stay what
// they are, and the output's role map gets no entry for a standard type and no part of a
// chain that ends in no standard type.
TEST(TagImport, ASourcesRoleMapChangesOnlyItsOwnElements)
{
    struct Case
    {
        const char *what;
        const char *rolemap;
        std::vector<std::string> tree; // objects 7, ...; the root's /K is [7 0 R 8 0 R ...]
        int topmost;
        std::vector<std::string> written; // the output's role map, "Key Value" each
        // elements whose type reaches no standard type, which poppler leaves out of its view
        // of the source: written as NonStruct with their content
        bool untyped = false;
    };
    auto el = [](const char *type, int mcid, int parent = 5)
    {
        return "<< /S /" + std::string(type) + " /P " + std::to_string(parent) +
               " 0 R /Pg 3 0 R /K " + std::to_string(mcid) + " >>";
    };
    const Case cases[] = {
        {"a standard type sent to another", "/P /H1", {el("P", 0)}, 1, {}},
        {"the source's Document sent to Art", "/Document /Art",
         {"<< /S /Document /P 5 0 R /K [8 0 R] >>", el("P", 0, 7)}, 1, {}},
        {"two standard types swapped", "/P /H1 /H1 /P", {el("P", 0), el("H1", 1)}, 2, {}},
        {"a standard type sent through a custom name", "/P /Mine /Mine /H2", {el("P", 0)}, 1, {}},
        {"a standard type sent to no standard type", "/P /Mine", {el("P", 0)}, 1, {}},
        {"a custom chain through a mapped standard type", "/Mine /P /P /H1",
         {el("Mine", 0), el("P", 1)}, 2, {"Mine P"}},
        {"a custom chain of two steps", "/Mine /Other /Other /P", {el("Mine", 0)}, 1,
         {"Mine P"}},
        {"a custom chain listed backwards", "/C /Sect /B /C /Mine /B", {el("Mine", 0)}, 1,
         {"Mine Sect"}},
        {"a custom circle", "/A /B /B /C /C /A", {el("A", 0), el("B", 1)}, 2, {}, true},
        {"a custom chain to no standard type", "/Mine /Other", {el("Mine", 0)}, 1, {}, true},
        {"a type mapped to itself", "/Mine /Mine", {el("Mine", 0)}, 1, {}, true},
        {"a role map that is an array", "", {el("Mine", 0)}, 1, {}, true},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<std::string> texts;
        std::string rootk = "[";
        for (int i = 0; i < c.topmost; ++i)
        {
            texts.push_back(std::string(1, (char)('x' + i)));
            rootk += std::to_string(7 + i) + " 0 R ";
        }
        std::string rolemap = *c.rolemap != 0 ? std::string("/RoleMap << ") + c.rolemap + " >>"
                                              : std::string("/RoleMap [/Mine /P]");
        std::string src = itest::TaggedSource("rolemap-source.pdf", texts, rootk + "]", c.tree,
                                              rolemap);
        std::string imported;
        for (const std::string &l : itest::StructLines(src))
            if (l.rfind("Syntax ", 0) != 0)
                imported += "  " + l + "\n";
        if (c.untyped)
            for (const std::string &t : texts)
                imported += "  NonStruct\n    \"" + t + "\"\n";
        std::string out = vtest::TempPath("rolemap-out.pdf");
        itest::WriteDocument(out, "tagged=true",
                             [&](PDF *p)
                             {
                                 PDF_begin_page_ext(p, 300, 300, "");
                                 int own = PDF_begin_item(p, "P", "");
                                 PDF_setfont(p, PDF_load_font(p, "Helvetica", 0, "winansi", ""),
                                             12);
                                 PDF_show_xy(p, "own", 20, 20);
                                 PDF_end_item(p, own);
                                 PDF_end_page_ext(p, "");
                                 int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
                                 int pg = PDF_open_wex_page(p, doc, 1, "");
                                 PDF_begin_page_ext(p, 300, 300, "");
                                 PDF_fit_wex_page(p, pg, 0, 0, "");
                                 PDF_end_page_ext(p, "");
                                 PDF_close_wex_document(p, doc);
                             });
        ASSERT_QPDF_OK(out);
        EXPECT_EQ(Tree(out), "Document\n  P (block)\n    \"own\"\n" + imported);
        EXPECT_EQ(RoleMapEntries(out), c.written);
        EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
    }
}

// Document elements with content of their own become sections mapped once to Sect; one
// without is looked through.
TEST(TagImport, DocumentsWithContentBecomeSections)
{
    std::string src = itest::TaggedSource(
        "docs.pdf", {"first", "second", "third"}, "[7 0 R 8 0 R 9 0 R]",
        {"<< /S /Document /P 5 0 R /Pg 3 0 R /K 0 >>", "<< /S /Document /P 5 0 R /Pg 3 0 R /K 1 >>",
         "<< /S /Document /P 5 0 R /K [10 0 R] >>", "<< /S /P /P 9 0 R /Pg 3 0 R /K 2 >>"});
    std::string out = vtest::TempPath("docs-out.pdf");
    itest::ImportRun r = itest::ImportPages(out, src, {});
    ASSERT_EQ(r.errnum, 0) << r.msg;
    ASSERT_QPDF_OK(out);
    EXPECT_EQ(Tree(out), "Document\n  Sect\n    \"first\"\n  Sect\n    \"second\"\n  P (block)\n"
                         "    \"third\"\n");
    std::string qdf = vtest::QdfText(out);
    size_t at = qdf.find("/Vlox_Sect /Sect");
    ASSERT_NE(at, std::string::npos);
    EXPECT_EQ(qdf.find("/Vlox_Sect /Sect", at + 1), std::string::npos);
    EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
}

// A page opened before the document has any item keeps its structure all the same.
TEST(TagImport, APageOpenedBeforeTheFirstItemKeepsItsStructure)
{
    std::string src = Rich("rich-early.pdf");
    std::string out = vtest::TempPath("rich-early-out.pdf");
    itest::ImportSetup run;
    run.early = true;
    itest::ImportRun r = itest::ImportPages(out, src, run);
    ASSERT_EQ(r.errnum, 0) << r.msg;
    EXPECT_EQ(r.toplevel, 4);
    ASSERT_QPDF_OK(out);
    EXPECT_EQ(itest::StructLines(out).size(), 10u) << Tree(out);
    EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
}

// The source's MCIDs stay those of the page content, which the XObject carries: the
// elements refer to them through MCRs with /Stm and the XObject has a parent-tree entry.
TEST(TagImport, MarkedContentPointsIntoTheFormXObject)
{
    std::string src = Rich("rich-mcr.pdf", false);
    std::string out = vtest::TempPath("rich-mcr-out.pdf");
    itest::ImportRun r = itest::ImportPages(out, src, {});
    ASSERT_EQ(r.errnum, 0) << r.msg;
    ASSERT_QPDF_OK(out);
    std::string qdf = vtest::QdfText(out);
    std::string h1 = vtest::QdfObjectWith(qdf, "/S /H1");
    EXPECT_TRUE(std::regex_search(
        h1, std::regex("/K <<\\s+/MCID 0\\s+/Pg \\d+ 0 R\\s+/Stm \\d+ 0 R\\s+/Type /MCR\\s+>>")))
        << h1;
    EXPECT_TRUE(std::regex_search(qdf, std::regex("/StructParents 0\\s+/Subtype /Form"))) << qdf;
    EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
}

// Hostile trees: loops, shared kids and depth end in a tree the output can hold, or in the
// format error for a tree nested too deep; never a crash, a hang or a wrong parent tree.
TEST(TagImport, HostileTreesAreReadOnceAndBounded)
{
    std::string deep;
    {
        // 300 nested elements, the innermost holding MCID 0
        std::vector<std::string> chain;
        for (int i = 0; i < 300; ++i)
            chain.push_back(i + 1 < 300 ? "<< /S /Div /K " + std::to_string(8 + i) + " 0 R >>"
                                        : "<< /S /P /Pg 3 0 R /K 0 >>");
        deep = itest::TaggedSource("deep.pdf", {"deep"}, "7 0 R", chain);
    }
    struct Case
    {
        const char *what;
        std::string src;
        int errnum;
        const char *tree;
    };
    const Case cases[] = {
        {"a kid that is its own ancestor",
         itest::TaggedSource(
             "loop.pdf", {"looped"}, "[7 0 R]",
             {"<< /S /Sect /K [8 0 R] >>", "<< /S /P /Pg 3 0 R /K [0 7 0 R 8 0 R] >>"}),
         0, "Document\n  Sect\n    P (block)\n      \"looped\"\n"},
        {"a kid shared by two parents",
         itest::TaggedSource("shared.pdf", {"shared", "own"}, "[7 0 R 8 0 R]",
                             {"<< /S /Sect /K [9 0 R] >>", "<< /S /Div /K [9 0 R 10 0 R] >>",
                              "<< /S /P /Pg 3 0 R /K 0 >>", "<< /S /P /Pg 3 0 R /K 1 >>"}),
         0,
         "Document\n  Sect\n    P (block)\n      \"shared\"\n  Div\n    P (block)\n      "
         "\"own\"\n"},
        {"the root among the kids",
         itest::TaggedSource("rootkid.pdf", {"text"}, "[7 0 R 5 0 R]",
                             {"<< /S /P /Pg 3 0 R /K [0 5 0 R] >>"}),
         0, "Document\n  P (block)\n    \"text\"\n"},
        {"entries of no use",
         itest::TaggedSource("junk.pdf", {"kept"}, "[7 0 R 8 0 R 9 0 R (x) 10 0 R]",
                             {"<< /S /P /Pg 3 0 R /K [0 << /Type /MCR >> (s) null] >>",
                              "<< /S /P /K (no kids) >>", "<< /S 12 /K 7 >>",
                              "<< /S /Span /Pg 4 0 R /K [<< /Type /MCR /MCID 5 /Pg 6 0 R >>] >>"},
                             "/RoleMap << /A 1 /B /B >>"),
         0, "Document\n  P (block)\n    \"kept\"\n"},
        {"a tree nested too deep", deep, 4302, nullptr},
    };
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // a page-tree node whose /Kids array never closes before the end of the file: the
    // numbering of the pages ends at the end of the data
    for (const char *name : {"kids-unclosed-into-xref", "kids-unclosed-number", "kids-unclosed"})
        all.push_back({name,
                       std::string(VELLOX_FIXTURES) + "/pdfimport/" + name + ".pdf",
                       0, "Document\n  P (block)\n    \"Sound page 1\"\n"});
    // the nesting checks of a strict opening walk the same records
    for (const char *openopts : {"", "checktags=strict"})
    {
        for (const Case &c : all)
        {
            SCOPED_TRACE(std::string(c.what) + " " + openopts);
            std::string out = vtest::TempPath("hostile-out.pdf");
            itest::ImportRun r = itest::ImportPages(out, c.src, {"", openopts, "", ""});
            EXPECT_EQ(r.errnum, c.errnum) << r.msg;
            if (c.errnum != 0)
            {
                EXPECT_NE(r.msg.find(c.src), std::string::npos) << r.msg;
                continue;
            }
            ASSERT_QPDF_OK(out);
            EXPECT_EQ(Tree(out), c.tree);
            EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
        }
    }
}

} // namespace
