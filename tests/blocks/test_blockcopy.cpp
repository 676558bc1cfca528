// Blocks of source pages copied onto output pages by PDF_process_wex: what the copy holds,
// its merge with the client's Blocks, the copied Block filled again, the errors with their
// texts, and Block data of files the library did not write.
#include "block_pages.h"
#include "../pdfread/reader_test_util.h"

#include <stdio.h>

namespace
{

using btest::BlockDef;
using btest::FillPage;
using btest::TextBlock;

std::string WithSource(std::string text, const std::string &src)
{
    size_t pos = text.find("$SRC");
    if (pos != std::string::npos)
        text.replace(pos, 4, src);
    return text;
}

size_t Count(const std::string &hay, const std::string &needle)
{
    size_t n = 0;
    for (size_t at = 0; (at = hay.find(needle, at)) != std::string::npos; at += needle.size())
        ++n;
    return n;
}

struct BlockCopy : vtest::DocTest
{
    std::string err; // errnum and message of the last call that returned -1

    // A client Blocks dictionary with one text Block `name` (given to end_page_ext when the
    // name starts with "end:").
    int ClientBlocks(const std::string &name)
    {
        int all = PDF_nubo_new(p, "containertype=dict usage=blocks");
        int d = PDF_nubo_new(p, "containertype=dict usage=blocks");
        PDF_nubo_insert(p, d, ("type=name key=Name value={" + name + "}").c_str());
        PDF_nubo_insert(p, d, "type=name key=Subtype value=Text");
        int r = PDF_nubo_new(p, "containertype=array usage=blocks type=float "
                                "values={50 200 250 230}");
        PDF_nubo_insert(p, d, ("type=array key=Rect value=" + std::to_string(r)).c_str());
        PDF_nubo_insert(p, d, "type=string key=fontname value=Helvetica");
        PDF_nubo_insert(p, d, "type=float key=fontsize value=12");
        PDF_nubo_insert(p, all,
                        ("type=dict key={" + name + "} value=" + std::to_string(d)).c_str());
        return all;
    }

    // Writes `out`: page 1 of `src` placed on a 400 x 300 page, the process_wex option lists
    // `calls` run on it, with the client's Blocks `client` (empty: none). The results of the
    // calls, or an empty list when the document failed (err holds why).
    std::vector<int> Copy(const std::string &src, const std::string &out,
                          const std::vector<std::string> &calls, const std::string &client = "",
                          const std::string &docopts = "")
    {
        std::vector<int> results;
        err.clear();
        PDF_set_option(p, "errorpolicy=return");
        if (PDF_begin_document(p, out.c_str(), 0, "") != 1)
        {
            err = PDF_get_errmsg(p);
            return results;
        }
        int doc = PDF_open_wex_document(p, src.c_str(), 0, docopts.c_str());
        if (doc < 0)
        {
            err = PDF_get_errmsg(p);
            return results;
        }
        bool atend = client.compare(0, 4, "end:") == 0;
        std::string blocks =
            client.empty()
                ? ""
                : "blocks=" + std::to_string(ClientBlocks(atend ? client.substr(4) : client));
        std::string pageopts = atend ? "" : blocks;
        int ok = VTEST_PDF_ERRNUM(p, {
            PDF_begin_page_ext(p, 400, 300, pageopts.c_str());
            if (docopts.empty())
            {
                int page = PDF_open_wex_page(p, doc, 1, "");
                PDF_fit_wex_page(p, page, 0, 0, "");
                PDF_close_wex_page(p, page);
            }
            for (const std::string &c : calls)
            {
                int r = PDF_process_wex(p, doc, -1, c.c_str());
                if (r == -1)
                    err = std::to_string(PDF_get_errnum(p)) + " " + PDF_get_errmsg(p);
                results.push_back(r);
            }
            PDF_end_page_ext(p, atend ? blocks.c_str() : "");
            PDF_close_wex_document(p, doc);
            PDF_end_document(p, "");
        });
        if (ok != 0)
        {
            err = std::to_string(ok) + " " + PDF_get_errmsg(p);
            PDF_delete(p);
            p = env.New();
            results.clear();
        }
        return results;
    }

    // The output's page dictionary and its Blocks as qpdf's JSON shows them.
    static std::string Json(const std::string &pdf)
    {
        std::string json;
        EXPECT_EQ(
            0, vtest::RunCommand("qpdf --json=2 --json-key=qpdf " + vtest::ShellQuote(pdf), &json));
        return json;
    }

    // Fills Block `name` of the page written to `pdf` with `text` and checks that it lands in
    // llx lly urx ury.
    void FillAndCheck(const std::string &pdf, const char *name, double llx, double lly, double urx,
                      double ury)
    {
        SCOPED_TRACE(name);
        PDF *q = env.New();
        std::string filled = Path(std::string("filled-") + name + ".pdf");
        FillPage fp;
        ASSERT_TRUE(fp.Begin(q, pdf, filled));
        EXPECT_EQ(1, PDF_fill_textblock(q, fp.page, name, "Copied", 0, "")) << PDF_get_errmsg(q);
        fp.End();
        PDF_delete(q);
        EXPECT_TRUE(btest::WordsInside(filled, "Copied", llx, lly, urx, ury, 300));
    }
};

// One and all Blocks of a library-made page, with and without the client's Blocks: the page
// carries them in the Block format with /IgnoreID, and each fills where the original would.
TEST_F(BlockCopy, BlocksOfALibraryPageAreCopiedAndFillWhereTheOriginalsWould)
{
    std::string src = Path("src.pdf");
    btest::WriteBlockPage(src, {TextBlock("b1", 50, 100, 250, 130),
                                TextBlock("b2", 50, 150, 350, 180,
                                          {{"backgroundcolor", "type=color value={rgb 0 0 1}"},
                                           {"textflow", "type=boolean value=true"}})});
    struct Row
    {
        const char *what;
        std::vector<std::string> calls;
        const char *client;
        std::vector<std::string> names; // Blocks of the output page
    } rows[] = {
        {"one Block", {"action=copyblock block={pagenumber=1 blockname=b1}"}, "", {"b1"}},
        {"one Block renamed",
         {"action=copyblock block={pagenumber=1 blockname=b1 outputblockname=renamed}"},
         "",
         {"renamed"}},
        {"all Blocks", {"action=copyallblocks block={pagenumber=1}"}, "", {"b1", "b2"}},
        {"one Block beside the client's",
         {"action=copyblock block={pagenumber=1 blockname=b2}"},
         "mine",
         {"b2", "mine"}},
        {"all Blocks beside the client's",
         {"action=copyallblocks block={pagenumber=1}"},
         "mine",
         {"b1", "b2", "mine"}},
        {"two calls",
         {"action=copyblock block={pagenumber=1 blockname=b2}",
          "action=copyblock block={pagenumber=1 blockname=b2 outputblockname=b3}"},
         "",
         {"b2", "b3"}},
    };
    int n = 0;
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.what);
        std::string out = Path("out" + std::to_string(n++) + ".pdf");
        std::vector<int> results = Copy(src, out, row.calls, row.client);
        ASSERT_EQ(std::vector<int>(row.calls.size(), 1), results) << err;
        EXPECT_QPDF_OK(out);
        std::string json = Json(out);
        EXPECT_EQ(1u, Count(json, "\"/IgnoreID\": true")) << json;
        EXPECT_EQ(1u, Count(json, "\"/Version\": 10.0"));
        EXPECT_EQ(row.names.size(), Count(json, "\"/Subtype\": \"/Text\"")) << json;
        for (const std::string &name : row.names)
            EXPECT_EQ(1u, Count(json, "\"/Name\": \"/" + name + "\"")) << name << json;
        // what the copy keeps of the original
        if (Count(json, "\"/Name\": \"/b2\"") != 0)
        {
            EXPECT_NE(std::string::npos, json.find("\"/textflow\": true"));
            EXPECT_NE(std::string::npos, json.find("\"/backgroundcolor\": ["));
        }
        for (const std::string &name : row.names)
        {
            if (name == "mine")
                FillAndCheck(out, "mine", 50, 200, 250, 230);
            else if (name == "b1" || name == "renamed")
                FillAndCheck(out, name.c_str(), 50, 100, 250, 130);
            else
                FillAndCheck(out, name.c_str(), 50, 150, 350, 180);
        }
    }
}

// A hand-made page: references, nested values, an AcroForm entry and a stream are copied as
// the reader finds them; names are literal keys of the Blocks dictionary.
TEST_F(BlockCopy, BlocksOfAHandMadePageAreCopiedByTheirLiteralNames)
{
    const std::string text = "/Subtype /Text /Rect [50 100 250 130] /fontname (Helvetica) "
                             "/fontsize 12 ";
    std::string src = btest::WriteRawBlockPage(
        "raw.pdf", "<< /a#2Fb << " + text + "/Extra [1 [2.5 (s)] null << /k /v >>] " +
                       "/AcroForm << /Fields [] >> /Data 4 0 R /Big 2147483647 /Huge 12345678901 " +
                       "/Odd [1 99999999999.5 3] >> " + "/x << /y << " + text +
                       ">> >> /#EF#BB#BFcaf#C3#A9 << " + text + ">> " + "/Root << " + text +
                       ">> >>");
    struct Row
    {
        const char *name;
        int result;
        const char *found; // the copy's name in qpdf's JSON, null for none
    } rows[] = {
        // a key holding a slash is found as it stands
        {"a/b", 1, "/a/b"},
        // nested dictionaries are not reached through a slash or brackets
        {"x/y", -1, nullptr},
        {"x[0]", -1, nullptr},
        // a leading slash does not reach the trailer, but the key /Root is a Block's
        {"/Root", -1, nullptr},
        {"Root", 1, "/Root"},
        // a name written as a UTF-8 text string with its mark
        {"caf\xC3\xA9", 1, "/caf\xC3\xA9"},
    };
    int n = 0;
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.name);
        std::string out = Path("raw-out" + std::to_string(n++) + ".pdf");
        std::string call =
            "action=copyblock block={pagenumber=1 blockname={" + std::string(row.name) + "}}";
        ASSERT_EQ(std::vector<int>{row.result}, Copy(src, out, {call})) << err;
        EXPECT_QPDF_OK(out);
        std::string json = Json(out);
        if (row.result == -1)
        {
            EXPECT_EQ(WithSource("3214 Page 1 of PDF document '$SRC' does not contain a Block "
                                 "named '" +
                                     std::string(row.name) + "'",
                                 src),
                      err);
            EXPECT_EQ(0u, Count(json, "\"/Subtype\": \"/Text\""));
            continue;
        }
        EXPECT_EQ(1u, Count(json, "\"/Subtype\": \"/Text\"")) << json;
        EXPECT_NE(std::string::npos, json.find(std::string("\"/Name\": \"") + row.found)) << json;
    }
    // the entries of the first Block: nested values, a null keeping its place, no AcroForm,
    // no stream
    std::string out = Path("raw-entries.pdf");
    ASSERT_EQ(std::vector<int>{1}, Copy(src, out,
                                        {"action=copyblock block={pagenumber=1 "
                                         "blockname={a/b} outputblockname=c}"}))
        << err;
    std::string json;
    for (char c : Json(out))
        if (c != ' ' && c != '\n')
            json += c;
    EXPECT_NE(std::string::npos, json.find("\"/Extra\":[1,[2.5,\"u:s\"],null,{\"/k\":\"/v\"}]"))
        << json;
    EXPECT_NE(std::string::npos, json.find("\"/Big\":2147483647")) << json;
    EXPECT_EQ(std::string::npos, json.find("/AcroForm")) << json;
    EXPECT_EQ(std::string::npos, json.find("\"/Data\"")) << json;
    // numbers the output cannot write are left out, an array keeps its positions
    EXPECT_EQ(std::string::npos, json.find("/Huge")) << json;
    EXPECT_NE(std::string::npos, json.find("\"/Odd\":[1,null,3]")) << json;
    FillAndCheck(out, "c", 50, 100, 250, 130);
}

// Errors of the copy with their texts; under errorpolicy=return the call gives -1.
TEST_F(BlockCopy, ErrorsWithTheirTexts)
{
    std::string src = Path("src.pdf");
    btest::WriteBlockPage(src, {TextBlock("b1", 50, 100, 250, 130)});
    std::string v11 = btest::WriteRawBlockPage("v11.pdf", "<< >>", "11");
    std::string vbad = btest::WriteRawBlockPage("vbad.pdf", "<< >>", "/ten");
    struct Row
    {
        const char *what;
        std::string src;
        std::vector<std::string> calls;
        const char *client;
        const char *docopts;
        const char *msg; // errnum and message
    } rows[] = {
        {"no block list",
         src,
         {"action=copyblock"},
         "",
         "",
         "1428 Required option 'block' is missing"},
        {"no blockname",
         src,
         {"action=copyblock block={pagenumber=1}"},
         "",
         "",
         "1428 Required option 'blockname' is missing"},
        {"no pagenumber",
         src,
         {"action=copyblock block={blockname=b1}"},
         "",
         "",
         "1428 Required option 'pagenumber' is missing"},
        {"info mode",
         src,
         {"action=copyallblocks block={pagenumber=1}"},
         "",
         "infomode=true",
         "2254 Input PDF document '$SRC' was opened in info mode"},
        {"page beyond the document",
         src,
         {"action=copyblock block={pagenumber=2 blockname=b1}"},
         "",
         "",
         "4100 Bad page number 2 in PDF file '$SRC' (the document has 1 page)"},
        {"format version 11",
         v11,
         {"action=copyallblocks block={pagenumber=1}"},
         "",
         "",
         "2260 Block format version 11 not supported (file '$SRC', page 1)"},
        {"format version not a number",
         vbad,
         {"action=copyallblocks block={pagenumber=1}"},
         "",
         "",
         "2280 Missing or invalid Block format version (file '$SRC', page 1)"},
        {"no such Block",
         src,
         {"action=copyblock block={pagenumber=1 blockname=zz}"},
         "",
         "",
         "3214 Page 1 of PDF document '$SRC' does not contain a Block named 'zz'"},
        {"all Blocks twice",
         src,
         {"action=copyallblocks block={pagenumber=1}", "action=copyallblocks block={pagenumber=1}"},
         "",
         "",
         "3216 Block 'b1' imported from page 1 of PDF document '$SRC' has duplicate name"},
        {"an output name of the client's",
         src,
         {"action=copyblock block={pagenumber=1 blockname=b1 outputblockname=mine}"},
         "mine",
         "",
         "3216 Block 'mine' imported from page 1 of PDF document '$SRC' has duplicate name"},
    };
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.what);
        std::string out = Path("err.pdf");
        std::vector<int> results = Copy(row.src, out, row.calls, row.client, row.docopts);
        EXPECT_EQ(WithSource(row.msg, row.src), err);
        if (row.calls.size() == 2)
        {
            // the first copy stays, nothing of the second is added
            EXPECT_EQ((std::vector<int>{1, -1}), results);
            EXPECT_EQ(1u, Count(Json(out), "\"/Subtype\": \"/Text\""));
        }
        else if (std::string(row.msg).compare(0, 4, "1428") != 0)
        {
            EXPECT_EQ(std::vector<int>{-1}, results);
        }
        if (!results.empty())
        {
            EXPECT_QPDF_OK(out);
        }
    }
}

// Errors raised whatever the policy: the document scope, the client's name taken by an
// imported Block (found when the page ends), and a failure under errorpolicy=exception.
TEST_F(BlockCopy, RaisedErrors)
{
    std::string src = Path("src.pdf");
    btest::WriteBlockPage(src, {TextBlock("b1", 50, 100, 250, 130)});
    std::string out = Path("raised.pdf");
    std::string msg;
    EXPECT_EQ(2100, Errnum(
                        [&]
                        {
                            PDF_begin_document(p, out.c_str(), 0, "");
                            int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
                            PDF_process_wex(p, doc, -1,
                                            "action=copyblock block={pagenumber=1 blockname=b1} "
                                            "errorpolicy=exception");
                        },
                        &msg));
    EXPECT_EQ("Function must not be called in 'document' scope (it belongs in 'page' scope: call PDF_begin_page_ext first)",
              msg);

    EXPECT_TRUE(
        Copy(src, out, {"action=copyblock block={pagenumber=1 blockname=b1}"}, "end:b1").empty());
    EXPECT_EQ("3217 Duplicate Block name 'b1' provided in option 'blocks' (collision with name "
              "of an imported Block)",
              err);

    EXPECT_TRUE(
        Copy(src, out, {"action=copyblock block={pagenumber=1 blockname=zz} errorpolicy=exception"})
            .empty());
    EXPECT_EQ(0u, err.find("3214 "));
}

// copyallblocks with blockname or outputblockname warns 1430 and copies every Block.
TEST_F(BlockCopy, OptionsWithoutEffectAreWarned)
{
    std::string src = Path("src.pdf");
    btest::WriteBlockPage(src,
                          {TextBlock("b1", 50, 100, 250, 130), TextBlock("b2", 50, 150, 250, 180)});
    std::string log = Path("warnings.log");
    remove(log.c_str());
    PDF_set_option(p, ("logging={filename={" + log + "} classes={warning=1}}").c_str());
    std::string out = Path("warned.pdf");
    EXPECT_EQ(std::vector<int>{1}, Copy(src, out,
                                        {"action=copyallblocks block={pagenumber=1 blockname=b1 "
                                         "outputblockname=x}"}))
        << err;
    PDF_set_option(p, "logging={disable}");
    std::string warnings = vtest::ReadFile(log);
    EXPECT_EQ(2u, Count(warnings, "Warning message 1430:")) << warnings;
    EXPECT_NE(std::string::npos, warnings.find("'blockname'"));
    EXPECT_NE(std::string::npos, warnings.find("'outputblockname'"));
    EXPECT_QPDF_OK(out);
    EXPECT_EQ(2u, Count(Json(out), "\"/Subtype\": \"/Text\""));
}

// Block data of hostile files: cycles through references, nesting past the cap, and a few
// objects that reach millions of values are refused as damaged, whole, in bounded time;
// a stream value is left out with 3220, the rest copied.
TEST_F(BlockCopy, HostileBlockDictionariesAreBoundedAndCopiedWholeOrNotAtAll)
{
    const std::string text = "/Subtype /Text /Rect [50 100 250 130] /fontname (Helvetica) "
                             "/fontsize 12 ";
    std::string deep;
    for (int i = 0; i < 40; ++i)
        deep += "[";
    deep += std::string(40, ']');
    // objects 5..12: each an array of ten references to the next, 10^8 values in all
    std::vector<std::string> fan;
    for (int i = 5; i <= 12; ++i)
    {
        std::string a = "[";
        for (int k = 0; k < 10; ++k)
            a += std::to_string(i + 1) + " 0 R ";
        fan.push_back(a + "]");
    }
    fan.push_back("(leaf)");
    std::string wide = "[";
    for (int i = 0; i < 10000; ++i)
        wide += "0 ";
    wide += "]";
    struct Row
    {
        const char *what;
        std::string value;                // of the Block's entry /V
        std::vector<std::string> objects; // objects 5 and on
        int result;
        const char *warning; // of a value left out, for each of the two calls
    } rows[] = {
        {"a cycle through a reference", "5 0 R", {"[1 5 0 R]"}, -1, ""},
        {"a dictionary that holds itself", "5 0 R", {"<< /Me 5 0 R >>"}, -1, ""},
        {"nesting past the cap", deep, {}, -1, ""},
        {"a fan of shared arrays", "5 0 R", fan, -1, ""},
        {"too many values", wide, {}, -1, ""},
        {"a stream",
         "5 0 R",
         {"<< /Length 3 >>\nstream\nabc\nendstream"},
         1,
         "Unexpected child type 'stream' in Block for Korb path 'pages[0]/blocks/b/V'"},
        {"a reference to nothing",
         "99 0 R",
         {},
         1,
         "Unexpected child type 'null' in Block for Korb path 'pages[0]/blocks/b/V'"},
    };
    std::string log = Path("hostile.log");
    PDF_set_option(p, ("logging={filename={" + log + "} classes={warning=1}}").c_str());
    for (const Row &row : rows)
    {
        SCOPED_TRACE(row.what);
        std::vector<std::string> objs = {
            "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /Contents 4 0 R /Resources "
            "<< >> /PieceInfo << /Vellox << /Private << /Version 10 /Blocks << /b << " +
                text + "/V " + row.value + " >> >> >> >> >> >>",
            "<< /Length 0 >>\nstream\n\nendstream"};
        objs.insert(objs.end(), row.objects.begin(), row.objects.end());
        std::string src = rtest::WriteTemp("hostile.pdf", rtest::Classic(objs, "/Root 1 0 R"));
        std::string out = Path("hostile-out.pdf");
        for (const char *call : {"action=copyblock block={pagenumber=1 blockname=b}",
                                 "action=copyallblocks block={pagenumber=1}"})
        {
            SCOPED_TRACE(call);
            ASSERT_EQ(std::vector<int>{row.result}, Copy(src, out, {call})) << err;
            EXPECT_QPDF_OK(out);
            std::string json = Json(out);
            EXPECT_EQ(row.result == 1 ? 1u : 0u, Count(json, "\"/Subtype\": \"/Text\"")) << json;
            if (row.result == -1)
            {
                EXPECT_EQ(0u, err.find("4302 ")) << err;
            }
            else
            {
                EXPECT_EQ(std::string::npos, json.find("\"/V\"")) << json;
            }
        }
    }
    PDF_set_option(p, "logging={disable}");
    std::string warnings = vtest::ReadFile(log);
    // by the warning line: the bare number can also stand in an address of the trace
    EXPECT_EQ(4u, Count(warnings, "Warning message 3220:")) << warnings;
    for (const Row &row : rows)
        if (*row.warning != 0)
        {
            EXPECT_EQ(2u, Count(warnings, row.warning)) << warnings;
        }
    // a page of more Blocks than are looked up among each other
    std::string many = "<<";
    for (int i = 0; i <= 10000; ++i)
        many += " /b" + std::to_string(i) + " << /Subtype /Text >>";
    std::string src = btest::WriteRawBlockPage("many.pdf", many + " >>");
    std::string out = Path("many-out.pdf");
    ASSERT_EQ(std::vector<int>{-1}, Copy(src, out, {"action=copyallblocks block={pagenumber=1}"}));
    EXPECT_EQ(0u, err.find("4302 ")) << err;
    EXPECT_QPDF_OK(out);
}

TEST(BlockCopyAlloc, EveryFailingAllocationOfACopyIsReleased)
{
    std::string src = vtest::TempPath("alloc-src.pdf");
    btest::WriteBlockPage(src, {TextBlock("b1", 50, 100, 250, 130,
                                          {{"backgroundcolor", "type=color value={gray 0.8}"}}),
                                TextBlock("b2", 50, 150, 250, 250)});
    std::string path = vtest::TempPath("alloc-copy.pdf");
    int copied = 0;
    vtest::AllocationSweep(
        path, 60000,
        [&](PDF *p)
        {
            copied = 0;
            int refused = 0; // a begin that failed returns -1 with the error recorded
            int raised = VTEST_PDF_ERRNUM(p, {
                if (PDF_begin_document(p, path.c_str(), 0, "removefragments") == -1)
                    refused = PDF_get_errnum(p);
                else
                {
                    int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
                    int all = PDF_nubo_new(p, "containertype=dict usage=blocks");
                    PDF_begin_page_ext(p, 400, 300, ("blocks=" + std::to_string(all)).c_str());
                    copied += PDF_process_wex(p, doc, -1,
                                              "action=copyblock block={pagenumber=1 blockname=b1 "
                                              "outputblockname=c1}") == 1;
                    copied += PDF_process_wex(p, doc, -1,
                                              "action=copyallblocks block={pagenumber=1}") == 1;
                    PDF_end_page_ext(p, "");
                    PDF_close_wex_document(p, doc);
                    PDF_end_document(p, "");
                }
            });
            return raised != 0 ? raised : refused;
        });
    // the run without a failure copied both times
    EXPECT_EQ(2, copied);
}

} // namespace
