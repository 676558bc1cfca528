// Tagged sources for the structure import: hand-made files of a chosen structure tree (the
// shapes other writers produce, rewritten by qpdf into object streams), and the output's
// tree read back by poppler, the parent-tree walk and qpdf.
#ifndef VELLOX_TESTS_TAGIMPORT_UTIL_H
#define VELLOX_TESTS_TAGIMPORT_UTIL_H

#include <string.h>

#include <string>
#include <vector>

#include "../document/doc_test_util.h"
#include "../pdfimport/wex_test_util.h"

namespace itest
{

// A one-page source whose content shows texts[i] in a marked-content sequence with MCID i.
// `elements` are the bodies of objects 7, 8, ... (the structure elements; the page is
// 3 0 R, the StructTreeRoot 5 0 R); `rootk` the root's /K, `rootextra` more root entries
// (a /RoleMap), `catalogextra` more catalog entries (a /Lang). With `objstm` the file is
// rewritten by qpdf with object streams.
// A PDF/UA-1 claim in the XMP of the catalog (an object after the elements).
enum
{
    kPlain = 0,
    kObjectStreams = 1,
    kClaimsUa = 2,
    kUntagged = 4 // no StructTreeRoot in the catalog
};

inline std::string TaggedSource(const std::string &name, const std::vector<std::string> &texts,
                                const std::string &rootk, const std::vector<std::string> &elements,
                                const std::string &rootextra = "",
                                const std::string &catalogextra = "/Lang (en)", int flags = kPlain)
{
    const bool objstm = (flags & kObjectStreams) != 0;
    std::string catalog = catalogextra;
    if (!(flags & kUntagged))
        catalog += " /StructTreeRoot 5 0 R /MarkInfo << /Marked true >>";
    if (flags & kClaimsUa)
        catalog += " /Metadata " + std::to_string(7 + elements.size()) + " 0 R";
    std::string content;
    for (size_t i = 0; i < texts.size(); ++i)
        content += "/Span <</MCID " + std::to_string(i) + ">> BDC BT /F1 10 Tf 20 " +
                   std::to_string(280 - 15 * (int)i) + " Td (" + texts[i] + ") Tj ET EMC\n";
    content += "/Artifact BMC 0 0 m 300 0 l S EMC\n";
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R " + catalog + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R /StructParents 0 "
        "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
        "/Encoding /WinAnsiEncoding >> >> >> >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Type /StructTreeRoot /K " + rootk + " /ParentTree 6 0 R " + rootextra + " >>",
        "<< /Nums [] >>",
    };
    objs.insert(objs.end(), elements.begin(), elements.end());
    if (flags & kClaimsUa)
    {
        std::string xmp =
            "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta "
            "xmlns:x=\"adobe:ns:meta/\">"
            "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
            "rdf:about=\"\" xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\"><pdfuaid:part>1"
            "</pdfuaid:part></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
        objs.push_back("<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) +
                       " >>\nstream\n" + xmp + "\nendstream");
    }
    std::string path =
        wtest::WriteObjects(objstm ? "plain-" + name : name, "1.7", objs, "/Root 1 0 R");
    if (!objstm)
        return path;
    std::string out = vtest::TempPath(name), log;
    vtest::RunCommand("qpdf --object-streams=generate " + vtest::ShellQuote(path) + " " +
                          vtest::ShellQuote(out),
                      &log);
    return out;
}

// The lines of poppler's structure view, without attribute lines.
inline std::vector<std::string> StructLines(const std::string &pdf)
{
    std::vector<std::string> lines;
    std::istringstream in(vtest::ToolOutput("pdfinfo -struct-text", pdf));
    std::string line;
    while (std::getline(in, line))
    {
        size_t at = line.find_first_not_of(' ');
        if (at != std::string::npos && line[at] != '/')
            lines.push_back(line);
    }
    return lines;
}

// Poppler's structure view without attribute lines and its complaints, as one text.
inline std::string StructTree(const std::string &pdf)
{
    std::string all;
    for (const std::string &l : StructLines(pdf))
        if (l.rfind("Syntax ", 0) != 0)
            all += l + "\n";
    return all;
}

// The walk of /ParentTree against the MCIDs of pages and form XObjects and the references
// of the elements (tests/tagimport/parenttree_walk.py): "ok ..." or its "error: ..." lines.
inline std::string ParentTreeWalk(const std::string &pdf)
{
    std::string script = std::string(VELLOX_FIXTURES) + "/../tagimport/parenttree_walk.py";
    std::string out;
    vtest::RunCommand(
        "/usr/bin/python3 " + vtest::ShellQuote(script) + " " + vtest::ShellQuote(pdf), &out);
    return out;
}

// How a tagged import runs: the document is begun with `docopts` (after `setup`, which may
// load what the output needs), the source opened with `openopts`, `pages` of it opened with
// `pageopts` (before the document's Document item with `early`) and placed `placements` times
// with `fitopts` (after a blind placement when they are given), each on a page of its own.
// With `ask`, the page queries are asked of each page before it is placed.
struct ImportSetup
{
    std::string docopts, openopts, pageopts, fitopts;
    int pages = 1, placements = 1;
    bool early = false;
    void (*setup)(PDF *p) = nullptr;
    bool ask = false;
};

// Error number and message of the first raise (0 and "" without one), the
// "topleveltagcount" of the last page opened and, with `ask`, the answers of the pages
// ("; " between them): "<count> <tag> <lang> ... <fittingpossible>" ("none" for no text).
struct ImportRun
{
    int errnum = 0;
    std::string msg;
    int toplevel = -1;
    std::string answers;
};

// The text of a query's string handle, "none" for none.
inline std::string QueryText(PDF *p, double handle)
{
    return handle < 0 ? "none" : PDF_get_string(p, (int)handle, "");
}

inline ImportRun ImportPages(const std::string &out, const std::string &source, const ImportSetup &s)
{
    ImportRun r;
    // made before the try: a raise skips the destructors of the frames it leaves
    const std::string dopts = "tagged=true " + s.docopts;
    const std::string oopts = "errorpolicy=exception " + s.openopts;
    const std::string popts = "errorpolicy=exception " + s.pageopts;
    std::string index;
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_begin_document(p, out.c_str(), 0, dopts.c_str());
        PDF_set_info(p, "Title", "Structure import");
        if (s.setup != nullptr)
            s.setup(p);
        int top = s.early ? -1 : PDF_begin_item(p, "Document", "");
        int doc = PDF_open_wex_document(p, source.c_str(), 0, oopts.c_str());
        for (int i = 1; i <= s.pages; ++i)
        {
            int pg = PDF_open_wex_page(p, doc, i, popts.c_str());
            r.toplevel = (int)PDF_info_wex_page(p, pg, "topleveltagcount", "");
            if (s.ask)
            {
                r.answers += (r.answers.empty() ? "" : "; ") + std::to_string(r.toplevel);
                for (int t = 0; t < r.toplevel; ++t)
                {
                    index = "index=" + std::to_string(t);
                    r.answers +=
                        " " + QueryText(p, PDF_info_wex_page(p, pg, "topleveltag", index.c_str()));
                    r.answers +=
                        " " + QueryText(p, PDF_info_wex_page(p, pg, "lang", index.c_str()));
                }
                r.answers +=
                    " " + std::to_string((int)PDF_info_wex_page(p, pg, "fittingpossible", ""));
            }
            if (top == -1)
                top = PDF_begin_item(p, "Document", "");
            PDF_begin_page_ext(p, 300, 300, "");
            if (!s.fitopts.empty())
                PDF_fit_wex_page(p, pg, 0, 0, "blind");
            for (int k = 0; k < s.placements; ++k)
                PDF_fit_wex_page(p, pg, 0, 0, s.fitopts.c_str());
            PDF_end_page_ext(p, "");
            PDF_close_wex_page(p, pg);
        }
        PDF_close_wex_document(p, doc);
        PDF_end_item(p, top);
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        r.errnum = PDF_get_errnum(p);
        r.msg = PDF_get_errmsg(p);
    }
    PDF_delete(p);
    return r;
}

// Writes `out`, begun with `docopts` and in tagged output inside a Document item, with what
// `body` draws; a raise fails the test.
template <typename F> void WriteDocument(const std::string &out, const char *docopts, F body)
{
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_begin_document(p, out.c_str(), 0, docopts);
        const bool tagged = strstr(docopts, "tagged=true") != nullptr;
        int top = tagged ? PDF_begin_item(p, "Document", "") : -1;
        body(p);
        if (tagged)
            PDF_end_item(p, top);
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        ADD_FAILURE() << "raised " << PDF_get_errnum(p) << " " << PDF_get_errmsg(p);
    }
    PDF_delete(p);
}

} // namespace itest

#endif
