// The checks of imported pages (role maps, languages, custom types, nesting, headings, a
// second placement) with their messages, and the page queries that describe an imported
// page's structure before it is placed.
#include "tagimport_util.h"

namespace
{

using itest::TaggedSource;

// Builds a paragraph element whose parent is object 5 and whose page is object 3. `k` goes in
// unchanged, so it can be a bare marked-content number such as "0" or a whole array, and `extra`
// adds further dictionary entries, e.g. "/Lang (de)". The parent is fixed, so nested elements
// can't be built with it and are written out in the tables below.
std::string P(const std::string &k, const std::string &extra = "")
{
    return "<< /Type /StructElem /S /P /P 5 0 R /Pg 3 0 R /K " + k + " " + extra + " >>";
}

// Replaces "$F" in a message by the file name.
std::string WithFile(std::string msg, const std::string &file)
{
    // Only the first "$F" is replaced, which is enough for messages that name the file once. A
    // message without the marker comes back unchanged, including the empty one of a successful
    // case.
    size_t at = msg.find("$F");
    if (at != std::string::npos)
        msg.replace(at, 2, file);
    return msg;
}

// Each case imports page 1 of a small source made for it and compares error number and message
// with the expected ones. Several cases come in pairs that differ in one respect, such as a role
// map conflict inside and outside PDF/UA, so that a rule is seen both to apply and not to apply.
TEST(TagImportChecks, RefusedPagesNameTheirReason)
{
    // Flag for sources that claim PDF/UA themselves. It can be combined with others by "|", as the
    // first case does with kUntagged.
    const int ua = itest::kClaimsUa;
    // The cases fill this struct by position, so the order of the fields matters. A case that
    // needs `pageopts` has to pass a nullptr for `rolemap` first, as "a page opened without its
    // structure" does.
    struct Case
    {
        const char *what;
        std::string src;
        std::string docopts, openopts;
        int placements;
        // 0 stands for an import that succeeds; `msg` is then empty and the output is checked as
        // well.
        int errnum;
        // May hold "$F" for the source's path, which is known only once the source has been made.
        const char *msg;
        const char *rolemap = nullptr; // the output's role map holds it
        const char *pageopts = "";
    };
    // Shared by the PDF/UA cases, which append to it when they need more, e.g. " rolemap={{Custom
    // Div}}"; the leading space there separates the options.
    const std::string uadoc = "pdfua=PDF/UA-1 lang=en";
    // All sources are made while this array is initialised, before the first case runs, so each
    // case needs a file name of its own. The elements of a tree are numbered from object 7 in list
    // order: with "[7 0 R]" as root entry, a section listed first is object 7, and its /K [8 0 R 9
    // 0 R] names the second and third elements, whose /P in turn is 7 0 R.
    const Case cases[] = {
        {"PDF/UA: an untagged source",
         TaggedSource("ua-untagged.pdf", {"x"}, "[]", {}, "", "/Lang (en)", ua | itest::kUntagged),
         uadoc, "", 1, 12022,
         "Can't import page 1 of Tagged PDF document '$F' (must be opened with usetags=true)"},
        {"PDF/UA: a source opened without its structure",
         TaggedSource("ua-open-notags.pdf", {"x"}, "[7 0 R]", {P("0")}, "", "/Lang (en)", ua),
         uadoc, "usetags=false", 1, 12026, "Option 'usetags=false' not allowed in PDF/UA"},
        {"PDF/UA: a page opened without its structure",
         TaggedSource("ua-page-notags.pdf", {"x"}, "[7 0 R]", {P("0")}, "", "/Lang (en)", ua),
         uadoc, "", 1, 12026, "Option 'usetags=false' not allowed in PDF/UA", nullptr,
         "usetags=false"},
        {"PDF/UA: no language up to the catalog",
         TaggedSource("ua-nolang.pdf", {"x"}, "[7 0 R]", {P("0")}, "", "", ua), uadoc, "", 1, 12050,
         "Can't import page 1 of PDF/UA document '$F' (language identifier of element type 'P' "
         "missing)"},
        {"PDF/UA: a language on the element is enough",
         TaggedSource("ua-ownlang.pdf", {"x"}, "[7 0 R]", {P("0", "/Lang (de)")}, "", "", ua),
         uadoc, "", 1, 0, ""},
        {"PDF/UA: a custom type without mapping",
         TaggedSource("ua-custom.pdf", {"x"}, "[7 0 R]",
                      {"<< /S /Custom /P 5 0 R /Pg 3 0 R /K 0 >>"}, "", "/Lang (en)", ua),
         uadoc, "", 1, 3076,
         "Custom element type 'Custom' requires role mapping to a standard element type"},
        {"PDF/UA: a role map against the document's",
         TaggedSource("ua-conflict.pdf", {"x"}, "[7 0 R]",
                      {"<< /S /Custom /P 5 0 R /Pg 3 0 R /K 0 >>"}, "/RoleMap << /Custom /P >>",
                      "/Lang (en)", ua),
         uadoc + " rolemap={{Custom Div}}", "", 1, 12206,
         "Rolemap conflict for custom element type 'Custom' ('Div' vs. 'P')"},
        {"PDF/UA: a role-map chain to a standard type",
         TaggedSource("ua-chain.pdf", {"x"}, "[7 0 R]",
                      {"<< /S /Mine /P 5 0 R /Pg 3 0 R /K 0 >>"},
                      "/RoleMap << /Mine /Other /Other /P >>", "/Lang (en)", ua),
         uadoc, "", 1, 0, "", "/Mine /P"},
        {"PDF/UA: a role-map chain to no standard type",
         TaggedSource("ua-chain-nowhere.pdf", {"x"}, "[7 0 R]",
                      {"<< /S /Mine /P 5 0 R /Pg 3 0 R /K 0 >>"}, "/RoleMap << /Mine /Other >>",
                      "/Lang (en)", ua),
         uadoc, "", 1, 3076,
         "Custom element type 'Mine' requires role mapping to a standard element type"},
        {"PDF/UA: a role-map circle",
         TaggedSource("ua-chain-circle.pdf", {"x"}, "[7 0 R]",
                      {"<< /S /Mine /P 5 0 R /Pg 3 0 R /K 0 >>"},
                      "/RoleMap << /Mine /Other /Other /Mine >>", "/Lang (en)", ua),
         uadoc, "", 1, 3076,
         "Custom element type 'Mine' requires role mapping to a standard element type"},
        {"the same conflict outside PDF/UA keeps the document's mapping",
         TaggedSource("conflict.pdf", {"x"}, "[7 0 R]",
                      {"<< /S /Custom /P 5 0 R /Pg 3 0 R /K 0 >>"}, "/RoleMap << /Custom /P >>"),
         "rolemap={{Custom Div}}", "", 1, 0, "", "/Custom /Div"},
        {"PDF/UA, strong structure: a topmost H1",
         TaggedSource("ua-h1.pdf", {"x"}, "[7 0 R]", {"<< /S /H1 /P 5 0 R /Pg 3 0 R /K 0 >>"}, "",
                      "/Lang (en)", ua),
         uadoc + " structuretype=strong", "", 1, 12012,
         "'H1' element must not be used in strongly structured PDF/UA"},
        {"PDF/UA: a skipped heading level",
         TaggedSource(
             "ua-h3.pdf", {"x", "y"}, "[7 0 R 8 0 R]",
             {"<< /S /H1 /P 5 0 R /Pg 3 0 R /K 0 >>", "<< /S /H3 /P 5 0 R /Pg 3 0 R /K 1 >>"}, "",
             "/Lang (en)", ua),
         uadoc, "", 1, 12008, "Heading level 'H2' must not be skipped in weakly structured PDF/UA"},
        {"PDF/UA: a skipped heading level inside a section",
         TaggedSource("ua-sect-h3.pdf", {"x", "y"}, "[7 0 R]",
                      {"<< /S /Sect /P 5 0 R /K [8 0 R 9 0 R] >>",
                       "<< /S /H1 /P 7 0 R /Pg 3 0 R /K 0 >>",
                       "<< /S /H3 /P 7 0 R /Pg 3 0 R /K 1 >>"},
                      "", "/Lang (en)", ua),
         uadoc, "", 1, 12008, "Heading level 'H2' must not be skipped in weakly structured PDF/UA"},
        {"PDF/UA: heading levels in order inside a section",
         TaggedSource("ua-sect-h2.pdf", {"x", "y"}, "[7 0 R]",
                      {"<< /S /Sect /P 5 0 R /K [8 0 R 9 0 R] >>",
                       "<< /S /H1 /P 7 0 R /Pg 3 0 R /K 0 >>",
                       "<< /S /H2 /P 7 0 R /Pg 3 0 R /K 1 >>"},
                      "", "/Lang (en)", ua),
         uadoc, "", 1, 0, ""},
        {"PDF/UA, strong structure: an H1 inside a section",
         TaggedSource(
             "ua-sect-h1.pdf", {"x"}, "[7 0 R]",
             {"<< /S /Sect /P 5 0 R /K [8 0 R] >>", "<< /S /H1 /P 7 0 R /Pg 3 0 R /K 0 >>"}, "",
             "/Lang (en)", ua),
         uadoc + " structuretype=strong", "", 1, 12012,
         "'H1' element must not be used in strongly structured PDF/UA"},
        {"strict nesting of the source",
         TaggedSource("nesting.pdf", {"x"}, "[7 0 R]",
                      {"<< /S /Table /P 5 0 R /Pg 3 0 R /K [8 0 R] >>",
                       "<< /S /P /P 7 0 R /Pg 3 0 R /K 0 >>"}),
         "", "checktags=strict", 1, 12218,
         "Element type 'Table' in Page 1 of Tagged PDF document '$F'  not allowed as parent for "
         "item 'P'"},
        {"the same nesting unchecked",
         TaggedSource("nesting-none.pdf", {"x"}, "[7 0 R]",
                      {"<< /S /Table /P 5 0 R /Pg 3 0 R /K [8 0 R] >>",
                       "<< /S /P /P 7 0 R /Pg 3 0 R /K 0 >>"}),
         "", "", 1, 0, ""},
        // a section in a paragraph counts against an imported tree only when checked relaxed
        {"relaxed nesting of the source",
         TaggedSource("relaxed.pdf", {"x"}, "[7 0 R]",
                      {"<< /S /P /P 5 0 R /Pg 3 0 R /K [8 0 R] >>",
                       "<< /S /Sect /P 7 0 R /Pg 3 0 R /K 0 >>"}),
         "", "checktags=relaxed", 1, 12218,
         "Element type 'P' in Page 1 of Tagged PDF document '$F'  not allowed as parent for "
         "item 'Sect'"},
        {"the same nesting checked strictly",
         TaggedSource("relaxed-strict.pdf", {"x"}, "[7 0 R]",
                      {"<< /S /P /P 5 0 R /Pg 3 0 R /K [8 0 R] >>",
                       "<< /S /Sect /P 7 0 R /Pg 3 0 R /K 0 >>"}),
         "", "checktags=strict", 1, 0, ""},
        {"a bad processtags list", TaggedSource("badopts.pdf", {"x"}, "[7 0 R]", {P("0")}), "",
         "processtags={bogus=true}", 1, 1400, "Unknown option 'bogus'"},
        {"a page placed twice", TaggedSource("twice.pdf", {"x"}, "[7 0 R]", {P("0")}), "", "", 2,
         12214, "Page '1' of Tagged PDF document '$F' can be placed only once with usetags=true"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // One output name serves all cases, so everything about an output must be checked before
        // the next iteration overwrites it.
        std::string out = vtest::TempPath("checks-out.pdf");
        itest::ImportRun r = itest::ImportPages(
            out, c.src, {c.docopts, c.openopts, c.pageopts, "", 1, c.placements});
        EXPECT_EQ(r.errnum, c.errnum) << r.msg;
        // The whole text is compared, including the two spaces that follow the file name in the
        // nesting messages.
        EXPECT_EQ(r.msg, WithFile(c.msg, c.src));
        // Only a successful import leaves an output worth examining; for a refused one the number
        // and message are the whole result.
        if (c.errnum == 0)
        {
            EXPECT_QPDF_OK(out);
            // The walk's report starts with "ok " when the parent tree is consistent. The full
            // report is printed on a mismatch, since the three characters compared would not tell
            // what went wrong.
            EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
        }
        // Set only for cases where the mapping written to the output is the point. The chain /Mine
        // to /Other to /P must arrive as "/Mine /P", with the middle step resolved; the conflict
        // outside PDF/UA must arrive as "/Custom /Div", the document's own choice and not the
        // source's /P.
        if (c.rolemap != nullptr)
        {
            // A plain text search, so the expected string has to be spelled with the single space
            // that the QDF output puts between key and value.
            EXPECT_NE(vtest::QdfText(out).find(c.rolemap), std::string::npos);
        }
    }
}

// Asks `keyword` of page 1 of `src`, opened with `openopts` and the page with `pageopts`, in a
// tagged document of `docopts` (PDF_get_string's text for "lang" and "topleveltag"); after
// `placed` placements. "<errnum> <msg>" of a raise, the recorded message after a 0 of
// "fittingpossible".
std::string Ask(const std::string &src, const std::string &keyword, const std::string &optlist,
                const std::string &pageopts = "", int placed = 0, const std::string &openopts = "",
                const std::string &docopts = "")
{
    // Declared outside the try block because the catch block and the return need it too.
    std::string answer;
    const std::string out = vtest::TempPath("ask-out.pdf");
    const std::string dopts = "tagged=true " + docopts;
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_begin_document(p, out.c_str(), 0, dopts.c_str());
        // This open item is the parent against which "fittingpossible" measures the page when the
        // query names no "tag" option.
        PDF_begin_item(p, "Document", "");
        int doc = PDF_open_wex_document(p, src.c_str(), 0, openopts.c_str());
        int pg = PDF_open_wex_page(p, doc, 1, pageopts.c_str());
        PDF_begin_page_ext(p, 300, 300, "");
        // Placements come before the query, so with `placed` = 1 "fittingpossible" sees a page
        // that is already used and answers 0 with the "only once" message.
        for (int i = 0; i < placed; ++i)
            PDF_fit_wex_page(p, pg, 0, 0, "");
        // The result is a number for every keyword. For the text keywords it is a string index to
        // be resolved by PDF_get_string, and a negative value means that there is no such string.
        double v = PDF_info_wex_page(p, pg, keyword.c_str(), optlist.c_str());
        if (keyword == "lang" || keyword == "topleveltag")
            answer = v < 0 ? "none" : PDF_get_string(p, (int)v, "");
        else
        {
            // The cast drops the decimals that std::to_string would print for a double, so a count
            // reads "4" and not "4.000000".
            answer = std::to_string((int)v);
            // A 0 here is an answer and not a raised error, so the reason has to be fetched
            // separately, and before another call can replace the recorded message.
            if (v == 0 && keyword == "fittingpossible")
                answer += std::string(" ") + PDF_get_errmsg(p);
        }
    }
    PDF_CATCH(p)
    {
        // Raised errors become answers too: index=4 on a page with four topmost elements gives
        // "1410 Option 'index' has bad integer value '4'".
        answer = std::to_string(PDF_get_errnum(p)) + " " + PDF_get_errmsg(p);
    }
    // Page, item and document are still open at this point. The output is never completed, and no
    // caller reads it; the answer is all that is kept.
    PDF_delete(p);
    return answer;
}

// The index counts from 0, so the four elements below the Document are 0 to 3, and a query without
// an index describes the H1. That H1 has no /Lang of its own, which is why "lang" without options
// falls back to the catalog's "en", while index=1 finds the paragraph's "de".
TEST(TagImportChecks, PageQueriesDescribeTheTopmostElements)
{
    // Document (looked through) > H1, P in German, an element mapped to P, a Figure
    std::string src = TaggedSource("queries.pdf", {"a", "b", "c", "d"}, "[7 0 R]",
                                   {"<< /S /Document /P 5 0 R /K [8 0 R 9 0 R 10 0 R 11 0 R] >>",
                                    "<< /S /H1 /P 7 0 R /Pg 3 0 R /K 0 >>",
                                    "<< /S /P /P 7 0 R /Pg 3 0 R /K 1 /Lang (de) >>",
                                    "<< /S /Note2 /P 7 0 R /Pg 3 0 R /K 2 >>",
                                    "<< /S /Figure /Alt (f) /P 7 0 R /Pg 3 0 R /K 3 >>"},
                                   "/RoleMap << /Note2 /P >>");
    // Counterpart without any structure: its tag count is 0, and its content is judged as direct
    // content, which a Figure may hold and a Sect may not.
    std::string untagged = wtest::WriteSource("queries-untagged.pdf", 1);
    // `openopts` stands last with a default because few cases open the source with options; all
    // other fields must be given.
    struct Case
    {
        const char *what;
        std::string src, keyword, optlist, pageopts;
        int placed;
        std::string answer;
        std::string openopts = "";
    };
    // The message names the H1 because it is the first of the topmost elements to be tested
    // against the Table.
    const std::string table = "Element type 'Table' in Page 1 of Tagged PDF document '" + src +
                              "'  not allowed as parent for item 'H1'";
    // "usetags=false" appears both as page option and as source option. Either way the tag count
    // is 0; opened like that, the source's content also loses its elements for the fitting test,
    // so a Sect that would accept the tagged page refuses it.
    const Case cases[] = {
        {"count", src, "topleveltagcount", "", "", 0, "4"},
        {"first tag", src, "topleveltag", "", "", 0, "H1"},
        {"a mapped tag by its standard type", src, "topleveltag", "index=2", "", 0, "P"},
        {"last tag", src, "topleveltag", "index=3", "", 0, "Figure"},
        {"an index beyond the last", src, "topleveltag", "index=4", "", 0,
         "1410 Option 'index' has bad integer value '4'"},
        {"own language", src, "lang", "index=1", "", 0, "de"},
        {"the source catalog's language", src, "lang", "", "", 0, "en"},
        {"a page opened without its structure", src, "topleveltagcount", "", "usetags=false", 0,
         "0"},
        {"its tag", src, "topleveltag", "", "usetags=false", 0, "none"},
        {"a source opened without its structure", src, "topleveltagcount", "", "", 0, "0",
         "usetags=false"},
        {"its content is direct content", src, "fittingpossible", "tag={tagname=Sect}", "", 0,
         "0 Element type 'Sect' cannot contain direct content, but only other structure elements (give the content a 'tag' option, e.g. tag={tagname=P}, or place it in an item that holds content)",
         "usetags=false"},
        {"fits the active item", src, "fittingpossible", "", "", 0, "1"},
        {"fits a Sect", src, "fittingpossible", "tag={tagname=Sect}", "", 0, "1"},
        {"no H1 in a Table", src, "fittingpossible", "tag={tagname=Table}", "", 0, "0 " + table},
        {"placed already", src, "fittingpossible", "", "", 1,
         "0 Page '1' of Tagged PDF document '" + src +
             "' can be placed only once with usetags=true"},
        {"untagged source: no tags", untagged, "topleveltagcount", "", "", 0, "0"},
        {"untagged source: content fits a Figure", untagged, "fittingpossible",
         "tag={tagname=Figure}", "", 0, "1"},
        {"untagged source: content does not fit a Sect", untagged, "fittingpossible",
         "tag={tagname=Sect}", "", 0,
         "0 Element type 'Sect' cannot contain direct content, but only other structure elements (give the content a 'tag' option, e.g. tag={tagname=P}, or place it in an item that holds content)"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // Both kinds of failure, a 0 with its reason and a raised error with its number, arrive as
        // one string, so a single comparison covers them.
        EXPECT_EQ(Ask(c.src, c.keyword, c.optlist, c.pageopts, c.placed, c.openopts), c.answer);
    }
}

// The PDF/UA rules of "fittingpossible" for the parent a "tag" option names: headings as
// parents, H inside H, a skipped heading level named by the level that is missing, also
// below the topmost elements.
TEST(TagImportChecks, FittingPossibleInPdfUaOutput)
{
    // Makes a source of one topmost element. It claims PDF/UA and has a language in its catalog,
    // so neither of these can be the reason for a refusal and only the heading rules decide.
    auto source = [](const std::string &name, const std::string &element)
    { return TaggedSource(name, {"x"}, "[7 0 R]", {element}, "", "/Lang (en)", itest::kClaimsUa); };
    const std::string p = source("ua-fit-p.pdf", "<< /S /P /P 5 0 R /Pg 3 0 R /K 0 >>");
    // A lone H3: no H1 or H2 comes before it, and the expected message names H2, the level
    // directly above it.
    const std::string h3 = source("ua-fit-h3.pdf", "<< /S /H3 /P 5 0 R /Pg 3 0 R /K 0 >>");
    const std::string h = source("ua-fit-h.pdf", "<< /S /H /P 5 0 R /Pg 3 0 R /K 0 >>");
    // The topmost element, a Sect, breaks no rule. The jump from H1 to H3 is one level further
    // down, so it is found only if the check descends into the tree.
    const std::string sect = TaggedSource("ua-fit-sect.pdf", {"x", "y"}, "[7 0 R]",
                                          {"<< /S /Sect /P 5 0 R /K [8 0 R 9 0 R] >>",
                                           "<< /S /H1 /P 7 0 R /Pg 3 0 R /K 0 >>",
                                           "<< /S /H3 /P 7 0 R /Pg 3 0 R /K 1 >>"},
                                          "", "/Lang (en)", itest::kClaimsUa);
    // `structure` becomes the value of the output's "structuretype" option. The H case needs
    // "strong", the numbered headings "weak", as the rules differ between the two.
    struct Case
    {
        const char *what;
        std::string src, optlist, structure, answer;
    };
    const Case cases[] = {
        {"a paragraph in a section", p, "tag={tagname=Sect}", "weak", "1"},
        {"a heading as parent", p, "tag={tagname=H1}", "weak",
         "0 Element type 'H1' cannot have any descendants in weakly structured PDF/UA"},
        {"H inside H", h, "tag={tagname=H}", "strong",
         "0 'H' element must not be a descendant of 'H' in strongly structured PDF/UA"},
        {"a skipped heading level", h3, "tag={tagname=Sect}", "weak",
         "0 Heading level 'H2' must not be skipped in weakly structured PDF/UA"},
        {"a skipped heading level inside a section", sect, "", "weak",
         "0 Heading level 'H2' must not be skipped in weakly structured PDF/UA"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // An empty `optlist`, as in the last case, tests the page against the Document item that
        // Ask has open.
        EXPECT_EQ(Ask(c.src, "fittingpossible", c.optlist, "", 0, "",
                      "pdfua=PDF/UA-1 lang=en structuretype=" + c.structure),
                  c.answer);
    }
}

} // namespace

namespace
{

// A page refused at its opening adds nothing to the document: no role mapping, no item.
TEST(TagImportChecks, ARefusedPageLeavesNothingBehind)
{
    // The Custom paragraph is mapped to P, and P is not allowed directly in a Table. The page
    // therefore brings both a role mapping and a nesting error, and a mapping taken over before
    // the nesting check would show up in the output.
    std::string src = TaggedSource("refused.pdf", {"x"}, "[7 0 R]",
                                   {"<< /S /Table /P 5 0 R /Pg 3 0 R /K [8 0 R] >>",
                                    "<< /S /Custom /P 7 0 R /Pg 3 0 R /K 0 >>"},
                                   "/RoleMap << /Custom /P >>");
    std::string out = vtest::TempPath("refused-out.pdf");
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_begin_document(p, out.c_str(), 0, "tagged=true");
        int top = PDF_begin_item(p, "Document", "");
        // Strict checking is what causes the refusal; the same kind of nesting is accepted when
        // the source is opened without "checktags".
        int doc = PDF_open_wex_document(p, src.c_str(), 0, "checktags=strict");
        // With "errorpolicy=return" the refusal comes back as -1 and not as an exception, so the
        // document can be continued.
        EXPECT_EQ(PDF_open_wex_page(p, doc, 1, "errorpolicy=return"), -1);
        EXPECT_EQ(PDF_get_errnum(p), 12218);
        PDF_begin_page_ext(p, 300, 300, "");
        // Content of the document's own after the refusal shows that it is still usable, and gives
        // the output a structure for the parent tree walk to follow.
        int para = PDF_begin_item(p, "P", "");
        PDF_setfont(p, PDF_load_font(p, "Helvetica", 0, "winansi", ""), 12);
        PDF_show_xy(p, "own text", 20, 20);
        // The paragraph was begun on the page and is ended before it; the Document item was begun
        // outside the page and is ended after it.
        PDF_end_item(p, para);
        PDF_end_page_ext(p, "");
        PDF_end_item(p, top);
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        // The refusal was handled by its return value, so an exception that gets here comes from
        // some other call and fails the test.
        ADD_FAILURE() << PDF_get_errmsg(p);
    }
    PDF_delete(p);
    // An assertion and not an expectation: the searches below look for text that must be absent,
    // and would pass on a broken output without proving anything.
    ASSERT_QPDF_OK(out);
    std::string qdf = vtest::QdfText(out);
    // /Custom would appear either as a role map entry or as an element's type; its absence
    // excludes both.
    EXPECT_EQ(qdf.find("/Custom"), std::string::npos);
    EXPECT_EQ(qdf.find("/S /Table"), std::string::npos);
    EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
}

// Every allocation of opening a tagged source and opening and placing its pages may fail:
// each run ends in success or the out-of-memory error, with nothing leaked; also where the
// parent tree is read and a reference moved, attribute names given anew are sorted out and
// a section's slots are made (the fixtures of the sources test).
TEST(TagImportChecks, AllocationFailureSweepOverOpeningAndPlacing)
{
    // Packs several kinds of content into one page: a mapped custom type with a layout attribute,
    // a /K array that mixes a content number with a child element, and a Link that holds an object
    // reference beside its content.
    std::string src = TaggedSource(
        "sweep.pdf", {"a", "b", "c"}, "[7 0 R]",
        {"<< /S /Document /P 5 0 R /K [8 0 R 9 0 R] >>", "<< /S /H1 /P 7 0 R /Pg 3 0 R /K 0 >>",
         "<< /S /Custom /P 7 0 R /Pg 3 0 R /A << /O /Layout /Placement /Block >> /K [1 10 0 R] >>",
         "<< /S /Link /P 9 0 R /Pg 3 0 R /K [<< /Type /OBJR /Obj 3 0 R >> 2] >>"},
        "/RoleMap << /Custom /P >>");
    const std::string fixtures = std::string(VELLOX_FIXTURES) + "/tagimport/";
    // Each path comes with the number of pages to import from it; page numbers run from 1 to that
    // count.
    const std::pair<std::string, int> sources[] = {
        {src, 1},
        {fixtures + "pg-names-another-page.pdf", 2},
        {fixtures + "attribute-array.pdf", 1},
        {fixtures + "section-around-every-page.pdf", 2}};
    for (const auto &source : sources)
    {
        SCOPED_TRACE(source.first);
        const std::string &from = source.first;
        const int pages = source.second;
        std::string path = vtest::TempPath("sweep-out.pdf");
        // The callback is a complete import on the PDF object it is handed. It returns the error
        // number of that run, which tells the sweep whether the run succeeded, ran out of memory
        // or ended in some other error.
        long swept = vtest::AllocationSweep(
            path, 40000,
            [&](PDF *p)
            {
                return VTEST_PDF_ERRNUM(p, {
                    if (PDF_begin_document(p, path.c_str(), 0, "tagged=true removefragments") ==
                        -1)
                    {
                        // PDF_begin_document can report failure by returning -1 instead of
                        // raising, so the error number is picked up here.
                        int recorded = PDF_get_errnum(p);
                        // Returning from inside a try block skips its regular end, so the block
                        // has to be left explicitly first; otherwise the PDF object's exception
                        // state would still refer to a function that has returned.
                        pdf_exit_try(p);
                        return recorded;
                    }
                    int top = PDF_begin_item(p, "Document", "");
                    int doc = PDF_open_wex_document(p, from.c_str(), 0, "errorpolicy=exception");
                    for (int n = 1; n <= pages; ++n)
                    {
                        // With "errorpolicy=exception" a failed open raises at once, so the calls
                        // below never receive -1 as a page handle.
                        int pg = PDF_open_wex_page(p, doc, n, "errorpolicy=exception");
                        PDF_begin_page_ext(p, 300, 300, "");
                        PDF_fit_wex_page(p, pg, 0, 0, "");
                        PDF_end_page_ext(p, "");
                        PDF_close_wex_page(p, pg);
                    }
                    PDF_close_wex_document(p, doc);
                    PDF_end_item(p, top);
                    PDF_end_document(p, "");
                });
            });
        // A lower bound, so that a sweep which ended almost at once does not count as a pass.
        EXPECT_GT(swept, 100);
    }
}

} // namespace

namespace
{

// A /Pg that names no page of the source is dropped: the element takes its ancestor's page.
// A page that then has no elements while some of the tree's content lies on no known page
// is refused at its opening, under its error policy, instead of failing where it is placed.
TEST(TagImportChecks, APageLinkToNoPage)
{
    // `tree_out` is the expected structure of the output and is null for refused pages, which have
    // none to compare.
    struct Case
    {
        const char *what;
        std::vector<std::string> tree;
        std::string rootk;
        int errnum;
        const char *tree_out;
    };
    // In these sources object 1 is the catalog, 2 the page tree, 3 the page and 6 the parent tree.
    // In the last case the paragraph's link to object 6 is dropped and the section's link to
    // object 3 takes its place, so the content has a page again and the import succeeds.
    const Case cases[] = {
        {"the only element's /Pg is the parent tree",
         {"<< /S /P /P 5 0 R /Pg 6 0 R /K 0 >>"}, "[7 0 R]", 4302, nullptr},
        {"the only element's /Pg is the catalog", {"<< /S /P /P 5 0 R /Pg 1 0 R /K 0 >>"},
         "[7 0 R]", 4302, nullptr},
        {"an MCR's /Pg is the page tree",
         {"<< /S /P /P 5 0 R /K [<< /Type /MCR /MCID 0 /Pg 2 0 R >>] >>"}, "[7 0 R]", 4302,
         nullptr},
        {"the ancestor names the page",
         {"<< /S /Sect /P 5 0 R /Pg 3 0 R /K [8 0 R] >>", "<< /S /P /P 7 0 R /Pg 6 0 R /K 0 >>"},
         "[7 0 R]", 0, "Document\n  Sect\n    P (block)\n      \"x\"\n"},
    };
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        // The file name can be reused here because each source is made inside the loop, just
        // before it is read.
        std::string src = TaggedSource("pg-not-a-page.pdf", {"x"}, c.rootk, c.tree);
        std::string out = vtest::TempPath("pg-not-a-page-out.pdf");
        // Starts at a value that no case expects, so a callback that never gets as far as opening
        // the page is noticed.
        int errnum = -1;
        std::string msg;
        itest::WriteDocument(out, "tagged=true",
                             [&](PDF *p)
                             {
                                 int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
                                 int pg = PDF_open_wex_page(p, doc, 1, "errorpolicy=return");
                                 // Read directly after the open, before a later call can change
                                 // the recorded error.
                                 errnum = pg == -1 ? PDF_get_errnum(p) : 0;
                                 msg = PDF_get_errmsg(p);
                                 // The page is begun even after a refusal, so the output has a
                                 // page and can be checked in every case.
                                 PDF_begin_page_ext(p, 300, 300, "");
                                 if (pg != -1)
                                     PDF_fit_wex_page(p, pg, 0, 0, "");
                                 PDF_end_page_ext(p, "");
                                 PDF_close_wex_document(p, doc);
                             });
        EXPECT_EQ(errnum, c.errnum) << msg;
        ASSERT_QPDF_OK(out);
        if (c.errnum != 0)
        {
            // rfind with start position 0 can match only at the beginning, so this tests for a
            // prefix without searching the rest.
            EXPECT_EQ(msg.rfind("PDF format error in file '" + src + "'", 0), 0u) << msg;
            EXPECT_NE(msg.find("(pdf_tagged_import 2)"), std::string::npos) << msg;
            // Also keeps the null `tree_out` of the refused cases away from the string comparison
            // below.
            continue;
        }
        std::string all;
        // Each line gets its line break back, so the result has the form of `tree_out`, in which
        // two spaces of indentation mark one level of nesting.
        for (const std::string &l : itest::StructLines(out))
            all += l + "\n";
        EXPECT_EQ(all, c.tree_out);
        EXPECT_EQ(itest::ParentTreeWalk(out).substr(0, 3), "ok ") << itest::ParentTreeWalk(out);
    }
}

} // namespace
