// Imported pages in PDF/A, PDF/X, PDF/UA and PDF/VT output: which sources each output level
// accepts, the output intents of both sides, transparency, and output intents copied from
// a source (read back by qpdf, PDFBox's preflight and poppler).
#include "wex_test_util.h"

#include <stdio.h>

#include <map>
#include <vector>

#include "color/icc_test_util.h"

namespace
{

using wtest::Metadata;
using wtest::WriteBytes;

using vtest::icc::Bytes;

std::string Q(const std::string &s)
{
    return vtest::ShellQuote(s);
}

// The iterator pair copies the profile by length, so zero bytes inside the binary data survive.
// Building the string from a plain character pointer would stop at the first one.
std::string AsString(const Bytes &b)
{
    return std::string(b.begin(), b.end());
}

// Output profiles: a CMYK and an RGB press, and a second CMYK press of another description.
const std::string &CmykPress()
{
    // The static is filled on the first call only, so the profile is written once per run and
    // later calls hand out the same path. Sources and outputs that name this path therefore share
    // byte-identical profiles, which the output intent cases rely on.
    static std::string path = WriteBytes("std-cmyk.icc", AsString(vtest::icc::PressProfile()));
    return path;
}

const std::string &RgbPress()
{
    // Profile colour spaces are signatures of four characters, so the trailing blank belongs to
    // the argument.
    static std::string path = WriteBytes("std-rgb.icc", AsString(vtest::icc::PressProfile("RGB ")));
    return path;
}

const std::string &OtherCmykPress()
{
    using namespace vtest::icc;
    // Has the same CMYK colour space as CmykPress() but other bytes, so the component counts agree
    // (4 and 4) while the profiles differ. The description is built with an explicit length of 12:
    // eleven letters and blanks plus the terminating zero, which a plain literal conversion would
    // drop.
    static std::string path = WriteBytes(
        "std-cmyk2.icc",
        AsString(Profile({{"desc", Desc(std::string("Other press\0", 12), 12, EmptyTail())},
                          {"A2B1", Body("mft2", Bytes(40, 0))},
                          {"wtpt", Body("XYZ ", Bytes(12, 0))}},
                         "prtr", "CMYK")));
    return path;
}

// How a source page is drawn.
struct Drawing
{
    const char *colour = "rgb"; // "rgb", "cmyk" or "icccmyk" (ICCBased with `iccprofile`)
    const char *gstate = "";    // graphics state set before the box
    // When this is set the box is painted through the profile whatever `colour` says, but the text
    // still follows `colour`. Set both together, as the icccmyk source does.
    std::string iccprofile;
};

// A one-page document of `docopts` whose output intent is `intent` ("" none): text in an
// embedded font and a box drawn as `d` says.
std::string StdSource(const std::string &name, const std::string &docopts, const std::string &intent,
                      const Drawing &d = Drawing())
{
    std::string path = vtest::TempPath(name);
    // True for "icccmyk" as well as "cmyk". It picks the colour of the text, and that of the box
    // when no profile is loaded.
    const bool cmyk = std::string(d.colour) != "rgb";
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        // The outline path is registered before the font is loaded by name further down. PDF/A and
        // PDF/X require embedded fonts, so the tests need this font file on the machine.
        PDF_set_option(p, "FontOutline={DejaVuSans /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf}");
        // EXPECT and not ASSERT: an ASSERT returns from the function, which must not happen inside
        // the try block and does not compile in a function that returns a string.
        EXPECT_EQ(PDF_begin_document(p, path.c_str(), 0, docopts.c_str()), 1) << PDF_get_errmsg(p);
        PDF_set_info(p, "Title", "standards source");
        PDF_set_info(p, "Creator", "standards test");
        if (!intent.empty())
            PDF_load_iccprofile(p, intent.c_str(), 0, "usage=outputintent");
        // -1 stands for no profile handle; the choice of colour below tests for a handle of 0 or
        // more.
        int icc = -1;
        if (!d.iccprofile.empty())
            icc = PDF_load_iccprofile(p, d.iccprofile.c_str(), 0, "usage=iccbased");
        // PDF/X asks each page for a trim or art box, so the box is given for every source,
        // including the PDF/A ones where it does no harm.
        PDF_begin_page_ext(p, 300, 300, "trimbox={0 0 300 300}");
        // The graphics state is not wrapped in a save and restore, so an opacity set here covers
        // the text drawn later as well as the box.
        if (*d.gstate != 0)
            PDF_set_gstate(p, PDF_create_gstate(p, d.gstate));
        if (icc >= 0)
        {
            // The option selects the loaded profile as the one that the iccbasedcmyk colour space
            // refers to, so it has to be set before the colour.
            PDF_set_value(p, "iccprofilecmyk", icc);
            PDF_setcolor(p, "fill", "iccbasedcmyk", 0.1, 0.9, 0.2, 0);
        }
        else if (cmyk)
            PDF_setcolor(p, "fill", "cmyk", 0.1, 0.9, 0.2, 0);
        else
            PDF_setcolor(p, "fill", "rgb", 0.8, 0.1, 0.1, 0);
        PDF_rect(p, 40, 40, 150, 90);
        PDF_fill(p);
        int font = PDF_load_font(p, "DejaVuSans", 0, "winansi", "embedding");
        PDF_setfont(p, font, 18);
        // Black in both cases: CMYK gets 0 0 0 1, only the black ink, and gray gets 0 in its first
        // component. The RGB sources thus hold gray text besides their RGB box.
        PDF_setcolor(p, "fill", cmyk ? "cmyk" : "gray", 0, 0, 0, cmyk ? 1 : 0);
        PDF_show_xy(p, "Imported page", 40, 200);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    // A raise becomes a test failure here, and the function still deletes the object and returns
    // the path.
    PDF_CATCH(p)
    {
        ADD_FAILURE() << name << ": " << PDF_get_errmsg(p);
    }
    PDF_delete(p);
    EXPECT_QPDF_OK(path);
    return path;
}

// A hand-made one-page file: `catalog` entries, `extra` objects from number 6 on, and a page
// that paints a box through the graphics state /GS0 of `extgstate`.
std::string HandMade(const std::string &name, const std::string &catalog, const std::string &info,
                     const std::string &extgstate, const std::vector<std::string> &extra = {},
                     const std::string &pageextra = "")
{
    // The gs operator comes before the fill, so whatever the caller put into /GS0 is in force when
    // the box is painted. The q and Q pair keeps it local to this content.
    const std::string content = "q /GS0 gs 0 0 1 rg 20 20 100 100 re f Q";
    // The position in this vector is the object number: 1 catalog, 2 page tree, 3 page, 4 content,
    // 5 info. The references in the strings are written out by hand, so an object inserted here
    // would shift the numbers and break them, along with the "6 0 R" that callers use for their
    // first extra object.
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R " + catalog + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /TrimBox [0 0 200 200] "
        "/Resources << /ExtGState << /GS0 << /Type /ExtGState " + extgstate +
            " >> >> >> /Contents 4 0 R " + pageextra + " >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
        "<< /Producer (hand) " + info + " >>"};
    objs.insert(objs.end(), extra.begin(), extra.end());
    std::string body = wtest::HandPdf("1.4", objs,
                                      "/Root 1 0 R /Info 5 0 R /ID [<0102030405060708090a0b0c0d0e0f10> "
                                      "<0102030405060708090a0b0c0d0e0f10>]");
    std::string path = WriteBytes(name, body);
    // A claim may be false, but the file structure has to be sound. Otherwise a refusal in the
    // tables could come from a damaged file and not from the rule under test.
    EXPECT_QPDF_OK(path);
    return path;
}

std::string PdfA1bMetadata()
{
    // This is the claim alone. Nothing ties it to the page content, which is how a page with
    // opacity can be labelled PDF/A-1b below.
    return Metadata("pdfaid", "http://www.aiim.org/pdfa/ns/id/",
                    "<pdfaid:part>1</pdfaid:part><pdfaid:conformance>B</pdfaid:conformance>");
}

// A PDF/X-4p claim whose output intent refers to a profile of colour space `cs`.
std::string X4pSource(const std::string &name, const std::string &cs)
{
    // The metadata is the first extra object, hence 6 0 R. `cs` must be a four-character signature
    // such as "CMYK" or "Lab ". A line width as the only graphics state entry keeps the page free
    // of transparency.
    return HandMade(name,
                    "/Metadata 6 0 R /OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX "
                    "/OutputConditionIdentifier (CGATS TR 001) /DestOutputProfileRef << "
                    "/ProfileName (Press) /ProfileCS (" + cs + ") /URLs [(http://x.test/p.icc)] >> >>]",
                    "", "/LW 2",
                    {Metadata("pdfxid", "http://www.npes.org/pdfx/ns/id/",
                              "<pdfxid:GTS_PDFXVersion>PDF/X-4p</pdfxid:GTS_PDFXVersion>")});
}

// The sources of the tables, made once.
struct Sources
{
    // `plain` claims no standard. The first two `lying_` members claim one while their graphics
    // state sets an opacity; lying_x3_opaque is the same file as lying_x3 but with a line width in
    // its place, so the pair differs in transparency alone.
    std::string plain, a1b, a2b, a2b_transparent, x1a2001, x1a2003, x3_2002, x4, x4_transparent,
        x4_iccpage, a1b_cmyk, lying_a1b, lying_x3, lying_x3_opaque, x3_without_intent,
        inconsistent, n2, x4p, x4p_lab, two_intents;
};

const Sources &S()
{
    // Built on the first call and then shared by the tests of this file, which only read the
    // files. A failure while making a source is therefore reported in whichever test happens to
    // run first.
    static Sources s = []
    {
        Sources r;
        r.plain = wtest::WriteSource("std-plain.pdf", 1);
        r.a1b = StdSource("std-a1b.pdf", "pdfa=PDF/A-1b:2005", "sRGB");
        r.a2b = StdSource("std-a2b.pdf", "pdfa=PDF/A-2b", "sRGB");
        Drawing half;
        half.gstate = "opacityfill=0.5";
        r.a2b_transparent = StdSource("std-a2b-transparent.pdf", "pdfa=PDF/A-2b", "sRGB", half);
        Drawing cmyk;
        cmyk.colour = "cmyk";
        r.x1a2001 = StdSource("std-x1a2001.pdf", "pdfx=PDF/X-1a:2001", CmykPress(), cmyk);
        r.x1a2003 = StdSource("std-x1a2003.pdf", "pdfx=PDF/X-1a:2003", CmykPress(), cmyk);
        r.x3_2002 = StdSource("std-x3-2002.pdf", "pdfx=PDF/X-3:2002", CmykPress(), cmyk);
        r.x4 = StdSource("std-x4.pdf", "pdfx=PDF/X-4", CmykPress(), cmyk);
        Drawing cmykhalf = cmyk;
        cmykhalf.gstate = "opacityfill=0.5";
        r.x4_transparent = StdSource("std-x4-transparent.pdf", "pdfx=PDF/X-4", CmykPress(), cmykhalf);
        Drawing icc;
        icc.colour = "icccmyk";
        icc.iccprofile = CmykPress();
        // The page's profile is CmykPress() and the output intent is OtherCmykPress(). Importing
        // into an output whose intent is CmykPress() meets the clash of equal profiles, while
        // OtherCmykPress() as output intent does not.
        r.x4_iccpage = StdSource("std-x4-iccpage.pdf", "pdfx=PDF/X-4", OtherCmykPress(), icc);
        r.a1b_cmyk = StdSource("std-a1b-cmyk.pdf", "pdfa=PDF/A-1b:2005", CmykPress(), cmyk);
        // Names a printing condition without embedding a profile. OutputIntents() shows such an
        // intent as "/GTS_PDFX:-", and the import has to take it for CMYK.
        const std::string intent =
            "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier "
            "(CGATS TR 001) >>]";
        const std::string x3 = "/GTS_PDFXVersion (PDF/X-3:2002)";
        r.lying_a1b = HandMade("std-lying-a1b.pdf", "/Metadata 6 0 R", "", "/ca 0.5",
                               {PdfA1bMetadata()});
        // /CA is the stroking opacity, while the page only fills. The table still expects a
        // refusal, so the entry in the graphics state has to count even though it changes no
        // pixel.
        r.lying_x3 = HandMade("std-lying-x3.pdf", intent, x3, "/CA 0.5");
        r.lying_x3_opaque = HandMade("std-x3-opaque.pdf", intent, x3, "/LW 2");
        r.x3_without_intent = HandMade("std-x3-without-intent.pdf", "", x3, "/LW 2");
        // a CMYK profile whose stream says /N 3
        const std::string prof = AsString(vtest::icc::PressProfile());
        // The profile header says four components and the stream dictionary three, so the import
        // has to compare the two instead of trusting /N. The length comes from the string size,
        // which counts zero bytes too.
        r.inconsistent = HandMade(
            "std-inconsistent-intent.pdf",
            "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier "
            "(Custom) /DestOutputProfile 6 0 R >>]",
            x3, "/LW 2",
            {"<< /N 3 /Length " + std::to_string(prof.size()) + " >>\nstream\n" + prof +
             "\nendstream"});
        // Uses the same profile bytes, but /N 2 matches no gray, RGB or CMYK output space, so a
        // different error is expected than for the /N 3 file.
        r.n2 = HandMade("std-intent-n2.pdf",
                        "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX "
                        "/OutputConditionIdentifier (Custom) /DestOutputProfile 6 0 R >>]",
                        x3, "/LW 2",
                        {"<< /N 2 /Length " + std::to_string(prof.size()) + " >>\nstream\n" + prof +
                         "\nendstream"});
        r.x4p = X4pSource("std-x4p.pdf", "CMYK");
        r.x4p_lab = X4pSource("std-x4p-lab.pdf", "Lab ");
        // The PDF/A intent comes first on purpose: a copy that simply took the first entry would
        // miss the PDF/X one that the output needs.
        r.two_intents = HandMade(
            "std-two-intents.pdf",
            "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (A) "
            ">> << /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier (X) >>]",
            x3, "/LW 2");
        return r;
    }();
    return s;
}

// The result of importing page 1 of a source.
struct Outcome
{
    // 0 means no error. A refused import sets the error and still leaves `written` true, so the
    // two members have to be judged separately.
    int errnum = 0;
    std::string msg;
    double copy = 0;      // result of copyoutputintent, when asked for
    bool written = false; // the document was ended
};

// Writes `out` (`docopts`) whose output intent is `intent` ("" none, a profile, or "copy" for
// copyoutputintent from the source) and, with `import`, places page 1 of `src` on its one
// page. A document that cannot be ended is removed.
Outcome ImportInto(const std::string &out, const std::string &docopts, const std::string &intent,
                   const std::string &src, const std::string &pageopts = "", bool import = true,
                   const std::string &openopts = "")
{
    Outcome r;
    // The output kind is read from the option text, so a table row needs no extra flags for the
    // structure item of PDF/UA or the document part of PDF/VT.
    const bool ua = docopts.find("pdfua=") != std::string::npos;
    const bool vt = docopts.find("pdfvt=") != std::string::npos;
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        // Under this policy a failed open or copy returns -1, which the branches below handle.
        // Some errors raise all the same, such as the missing output intent of PDF/X, and end in
        // the catch block.
        PDF_set_option(p, "errorpolicy=return");
        PDF_begin_document(p, out.c_str(), 0, docopts.c_str());
        PDF_set_info(p, "Title", "standards output");
        PDF_set_info(p, "Creator", "standards test");
        // The source is opened before the output intent is set because "copy" reads the intent
        // from it. The intent in turn has to be in place before the first page begins.
        int doc = PDF_open_wex_document(p, src.c_str(), 0, openopts.c_str());
        if (intent == "copy")
            r.copy = PDF_process_wex(p, doc, -1, "action=copyoutputintent");
        else if (!intent.empty())
            PDF_load_iccprofile(p, intent.c_str(), 0, "usage=outputintent");
        // Only a requested copy can be negative, since the member starts at 0. After a failed copy
        // no page is made and the document is not ended, so `written` stays false and the file is
        // removed.
        if (r.copy < 0)
        {
            r.errnum = PDF_get_errnum(p);
            r.msg = PDF_get_errmsg(p);
        }
        else
        {
            // -1 marks that no item was opened. The item, the document part and the page are
            // opened in this order and closed in the reverse one.
            int item = ua ? PDF_begin_item(p, "Document", "") : -1;
            if (vt)
                PDF_begin_dpart(p, "");
            PDF_begin_page_ext(p, 300, 300, "trimbox={0 0 300 300}");
            // -2 means that no import was wanted. It keeps that case apart from the -1 of a failed
            // open, so neither branch below runs and the page stays empty.
            int pg = import ? PDF_open_wex_page(p, doc, 1, pageopts.c_str()) : -2;
            if (pg == -1)
            {
                // The error is read before the calls that finish the page. The document then goes
                // on to its normal end, which lets the tests check that a refused page does not
                // spoil the output.
                r.errnum = PDF_get_errnum(p);
                r.msg = PDF_get_errmsg(p);
            }
            else if (pg >= 0)
            {
                PDF_fit_wex_page(p, pg, 0, 0, "");
                PDF_close_wex_page(p, pg);
            }
            PDF_end_page_ext(p, "");
            if (vt)
                PDF_end_dpart(p, "");
            if (item != -1)
                PDF_end_item(p, item);
            PDF_close_wex_document(p, doc);
            PDF_end_document(p, "");
            // Set only after PDF_end_document has returned, so a raise in any earlier call, or in
            // the ending itself, counts as not written.
            r.written = true;
        }
    }
    PDF_CATCH(p)
    {
        // A raise replaces an error noted earlier from a refused import.
        r.errnum = PDF_get_errnum(p);
        r.msg = PDF_get_errmsg(p);
    }
    PDF_delete(p);
    if (!r.written)
        remove(out.c_str());
    return r;
}

// The subtype and profile component count of each output intent of the catalog, read from
// qpdf's JSON: "/GTS_PDFX:4 /GTS_PDFA1:3"; "-" for an intent without profile.
std::string OutputIntents(const std::string &pdf)
{
    // The second element of qpdf's "qpdf" array maps names such as "obj:6 0 R" to objects. get()
    // follows a string that ends in " R" to its object and wraps a direct value, so intents and
    // profiles may be either. For a stream it returns the dictionary, where /N is found.
    const std::string py =
        "import json,sys\n"
        "d=json.load(sys.stdin)['qpdf'][1]\n"
        "def get(v):\n"
        "  o=d['obj:'+v] if isinstance(v,str) and v.endswith(' R') else {'value':v}\n"
        "  return o['stream']['dict'] if 'stream' in o else o['value']\n"
        "root=get(d['trailer']['value']['/Root'])\n"
        "out=[]\n"
        "for oi in get(root.get('/OutputIntents',[])):\n"
        "  o=get(oi)\n"
        "  n=str(get(o['/DestOutputProfile'])['/N']) if '/DestOutputProfile' in o else '-'\n"
        "  out.append(o['/S']+':'+n)\n"
        "print(' '.join(out))\n";
    std::string script = WriteBytes("std-intents.py", py);
    std::string out;
    vtest::RunCommand("qpdf --json " + Q(pdf) + " | python3 " + Q(script), &out);
    // The final newline goes so that the result compares equal to the table text; a catalog
    // without intents gives the empty string.
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return out;
}

// The expected message with the source's name for $F; a final '*' stands for the rest of the
// message (an offset in the file), which `got` is cut to.
std::string Expand(const std::string &msg, const std::string &file, std::string *got)
{
    // The name goes in before the cut below, because the length of the cut has to include it. Only
    // the first $F is replaced.
    std::string s = msg;
    size_t at = s.find("$F");
    if (at != std::string::npos)
        s.replace(at, 2, file);
    if (!s.empty() && s.back() == '*')
    {
        // With "at offset *" the expected text ends in "at offset " and the actual message is cut
        // to that length, so the number after it is ignored. A shorter message is left as it is
        // and still fails the comparison.
        s.pop_back();
        *got = got->substr(0, s.size());
    }
    return s;
}

// The outcome against the expected error and message; a written document passes qpdf.
void ExpectOutcome(Outcome r, int errnum, const char *msg, const std::string &src,
                   const std::string &out, bool written)
{
    // `r` is a copy, so that Expand() can shorten its message without touching the caller's
    // outcome.
    EXPECT_EQ(r.errnum, errnum) << r.msg;
    // The message is compared only for an expected error; the empty text in the rows that succeed
    // is not checked.
    if (errnum != 0)
    {
        std::string want = Expand(msg, src, &r.msg);
        EXPECT_EQ(r.msg, want);
    }
    EXPECT_EQ(r.written, written) << r.msg;
    // Goes by what happened, not by what was expected, so qpdf is not run on a file that
    // ImportInto() has removed.
    if (r.written)
    {
        EXPECT_QPDF_OK(out);
    }
}

TEST(WexStandards, SourcesAgainstOutputLevels)
{
    const Sources &s = S();
    struct Case
    {
        const char *what;
        const char *docopts;
        std::string intent;
        std::string src;
        const char *pageopts;
        int errnum;
        const char *msg; // $F: the source's file name
    };
    // Many rows differ from a neighbour in one factor, so that the cause of a refusal is clear.
    // For instance, a1b_cmyk has a CMYK intent of 4 components and meets an sRGB output of 3,
    // which gives "input N=4, output N=3"; a1b, with an sRGB intent, passes into the same output.
    const Case cases[] = {
        {"PDF/A-1b accepts PDF/A-1b", "pdfa=PDF/A-1b:2005", "sRGB", s.a1b, "", 0, ""},
        {"PDF/A-2b accepts PDF/A-1b", "pdfa=PDF/A-2b", "sRGB", s.a1b, "", 0, ""},
        {"PDF/A-2u refuses PDF/A-1b", "pdfa=PDF/A-2u", "sRGB", s.a1b, "", 3328,
         "Can't import page 1 of PDF/A document '$F' (incompatible PDF/A version)"},
        {"PDF/A-1b refuses PDF/A-2b", "pdfa=PDF/A-1b:2005", "sRGB", s.a2b, "", 3328,
         "Can't import page 1 of PDF/A document '$F' (incompatible PDF/A version)"},
        {"PDF/A refuses an unclaimed source", "pdfa=PDF/A-1b:2005", "sRGB", s.plain, "", 3326,
         "Can't import page 1 of PDF document '$F' (not a PDF/A document)"},
        {"PDF/A without output intent, source with one", "pdfa=PDF/A-1b:2005", "", s.a1b, "",
         3332, "Can't import page of PDF/A document '$F' (no output intent specified)"},
        {"PDF/A-1b RGB output, CMYK source intent", "pdfa=PDF/A-1b:2005", "sRGB", s.a1b_cmyk,
         "", 3330,
         "Can't import page 1 of PDF/A document '$F' (incompatible output intents: input N=4, "
         "output N=3)"},
        {"PDF/A-1 refuses a claimed page that uses transparency", "pdfa=PDF/A-1b:2005", "sRGB",
         s.lying_a1b, "", 3328,
         "Can't import page 1 of PDF/A document '$F' (incompatible PDF/A version)"},
        {"PDF/A-2b accepts a transparent PDF/A-2b page", "pdfa=PDF/A-2b", "sRGB",
         s.a2b_transparent, "", 0, ""},
        {"PDF/X-3:2002 accepts PDF/X-1a:2001", "pdfx=PDF/X-3:2002", CmykPress(), s.x1a2001, "",
         0, ""},
        {"PDF/X-3:2002 refuses PDF/X-1a:2003", "pdfx=PDF/X-3:2002", CmykPress(), s.x1a2003, "",
         2752, "Can't import page 1 of PDF document '$F' (incompatible PDF/X version)"},
        {"PDF/X-4 accepts PDF/X-3:2002", "pdfx=PDF/X-4", CmykPress(), s.x3_2002, "", 0, ""},
        {"PDF/X-1a:2003 refuses PDF/X-4", "pdfx=PDF/X-1a:2003", CmykPress(), s.x4, "", 2752,
         "Can't import page 1 of PDF document '$F' (incompatible PDF/X version)"},
        {"PDF/X refuses an unclaimed source", "pdfx=PDF/X-4", CmykPress(), s.plain, "", 2750,
         "Can't import page 1 of PDF document '$F' (not a PDF/X document)"},
        {"PDF/X without output intent", "pdfx=PDF/X-3:2003", "", s.x1a2001, "", 2716,
         "No output intent specified for PDF/X (load one with PDF_load_iccprofile and usage=outputintent before the first page)"},
        {"PDF/X source without output intent", "pdfx=PDF/X-3:2002", CmykPress(),
         s.x3_without_intent, "", 2717, "No output intent specified in PDF/X input document"},
        {"RGB output intent, CMYK source intent", "pdfx=PDF/X-3:2002", RgbPress(), s.x1a2001, "",
         2776,
         "Can't import or reference page 1 of PDF/X document '$F' (incompatible output intents: "
         "input N=4, output N=3)"},
        {"a named source intent counts as CMYK", "pdfx=PDF/X-3:2002", CmykPress(),
         s.lying_x3_opaque, "", 0, ""},
        {"PDF/X-3 refuses a claimed page that uses transparency", "pdfx=PDF/X-3:2002",
         CmykPress(), s.lying_x3, "", 2752,
         "Can't import page 1 of PDF document '$F' (incompatible PDF/X version)"},
        {"PDF/X-4 accepts transparency", "pdfx=PDF/X-4", CmykPress(), s.x4_transparent, "", 0, ""},
        {"PDF/VT without usestransparency refuses transparency",
         "pdfvt=PDF/VT-1 nodenamelist={doc} usestransparency=false", CmykPress(), s.x4_transparent, "", 3632,
         "Importing PDF pages with transparency not allowed in PDF/VT-1 and PDF/VT-2 with "
         "'usestransparency=false'"},
        {"PDF/VT accepts an opaque PDF/X-4 page", "pdfvt=PDF/VT-1 nodenamelist={doc} usestransparency=false",
         CmykPress(), s.x4, "", 0, ""},
        {"PDF/X-4: page profile equal to the output intent's", "pdfx=PDF/X-4", CmykPress(),
         s.x4_iccpage, "", 2792,
         "Can't import page 1 of PDF document '$F' into PDF/X-4/5 because the page uses a CMYK "
         "ICC profile which is also used as output intent"},
        {"PDF/X-4: page profile other than the output intent's", "pdfx=PDF/X-4",
         OtherCmykPress(), s.x4_iccpage, "", 0, ""},
        {"inconsistent source profile", "pdfx=PDF/X-3:2002", RgbPress(), s.inconsistent, "",
         3335,
         "Can't import page 1 of PDF document '$F' (inconsistent output intent: ICC profile with "
         "4 components, but N=3)"},
        {"a source profile of two components", "pdfx=PDF/X-3:2002", CmykPress(), s.n2, "", 4370,
         "Unknown number of color components in output profile (file '$F' at offset *"},
        {"PDF/UA refuses an unclaimed source", "pdfua=PDF/UA-1 lang=en", "", s.plain, "usetags=false",
         12044, "Can't import page 1 of PDF document '$F' (not a PDF/UA document)"},
    };
    int row = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("std-out-" + std::to_string(row++) + ".pdf");
        // a refused page leaves a document that ends well, but for the errors that always raise
        ExpectOutcome(ImportInto(out, c.docopts, c.intent, c.src, c.pageopts), c.errnum, c.msg,
                      c.src, out, c.errnum != 2716);
    }
}

// A page that uses transparency makes the PDF/A-2 output page a transparency group; a page
// group whose colour space is not a colour space is dropped with a warning outside PDF/A.
TEST(WexStandards, TransparencyOfImportedPages)
{
    const std::string out = vtest::TempPath("std-a2b-group.pdf");
    Outcome a2 = ImportInto(out, "pdfa=PDF/A-2b", "sRGB", S().a2b_transparent);
    ASSERT_EQ(a2.errnum, 0) << a2.msg;
    EXPECT_QPDF_OK(out);

    // a group colour space given as a dictionary: dropped with a warning in plain output,
    // refused where the group matters
    const std::string bad = HandMade(
        "std-bad-group.pdf",
        "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier "
        "(CGATS TR 001) >>]",
        "/GTS_PDFXVersion (PDF/X-3:2002)", "/LW 1", {}, "/Group << /S /Transparency /CS << >> >>");
    const std::string plainout = vtest::TempPath("std-bad-group-out.pdf");
    Outcome plain = ImportInto(plainout, "", "", bad);
    EXPECT_EQ(plain.errnum, 0) << plain.msg;
    EXPECT_QPDF_OK(plainout);
    std::string qdf2;
    // The QDF form leaves dictionaries uncompressed and outside object streams, so a plain text
    // search finds their keys.
    vtest::RunCommand("qpdf --qdf --object-streams=disable " + Q(plainout) + " -", &qdf2);
    EXPECT_EQ(qdf2.find("/Group"), std::string::npos);
    // where transparency is not allowed the group goes, and so does the reuse of nothing else
    const std::string grouped = HandMade(
        "std-x3-group.pdf",
        "/OutputIntents [<< /Type /OutputIntent /S /GTS_PDFX /OutputConditionIdentifier "
        "(CGATS TR 001) >>]",
        "/GTS_PDFXVersion (PDF/X-3:2002)", "/LW 1", {}, "/Group << /S /Transparency /CS /DeviceCMYK >>");
    const std::string x3out = vtest::TempPath("std-x3-group-out.pdf");
    // This group is well formed, unlike the one above. PDF/X-3 allows no transparency, so the
    // group has to be dropped while the opaque page is still accepted.
    Outcome x3 = ImportInto(x3out, "pdfx=PDF/X-3:2002", CmykPress(), grouped);
    EXPECT_EQ(x3.errnum, 0) << x3.msg;
    EXPECT_QPDF_OK(x3out);
    std::string qdf3;
    vtest::RunCommand("qpdf --qdf --object-streams=disable " + Q(x3out) + " -", &qdf3);
    EXPECT_EQ(qdf3.find("/Group"), std::string::npos);
    // Makes sure that the group is missing because it was dropped, not because the page was never
    // placed.
    EXPECT_NE(qdf3.find("/Subtype /Form"), std::string::npos);

    // PDF/X-4 allows transparency, so the group would be kept and its colour space has to be
    // valid. Here the same source is refused instead of losing its group.
    Outcome x4 = ImportInto(vtest::TempPath("std-bad-group-x4.pdf"), "pdfx=PDF/X-4", CmykPress(), bad);
    EXPECT_EQ(x4.errnum, 3228) << x4.msg;
    EXPECT_EQ(x4.msg, "Transparency group from imported page cannot be used: Incorrect data type "
                      "'dict' for color space");
}

// A page opened twice with default options in PDF/A-1b output is one form XObject.
TEST(WexStandards, DefaultOpensShareOneFormInPdfA)
{
    const std::string out = vtest::TempPath("std-a1b-twice.pdf");
    PDF *p = PDF_new();
    PDF_TRY(p)
    {
        PDF_begin_document(p, out.c_str(), 0, "pdfa=PDF/A-1b:2005");
        PDF_load_iccprofile(p, "sRGB", 0, "usage=outputintent");
        int doc = PDF_open_wex_document(p, S().a1b.c_str(), 0, "");
        PDF_begin_page_ext(p, 300, 300, "");
        // The first handle is closed before the second open, so the form has to be remembered by
        // the output document and not by the open page.
        for (int i = 0; i < 2; ++i)
        {
            int pg = PDF_open_wex_page(p, doc, 1, "");
            PDF_fit_wex_page(p, pg, 0, 0, "scale=0.5");
            PDF_close_wex_page(p, pg);
        }
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        ADD_FAILURE() << PDF_get_errmsg(p);
    }
    PDF_delete(p);
    EXPECT_QPDF_OK(out);
    std::string qdf;
    vtest::RunCommand("qpdf --qdf --object-streams=disable " + Q(out) + " -", &qdf);
    // The source draws its page without form XObjects, so each match in the output comes from an
    // import. Two placements of one shared form count 1.
    size_t forms = 0;
    for (size_t at = qdf.find("/Subtype /Form"); at != std::string::npos;
         at = qdf.find("/Subtype /Form", at + 1))
        ++forms;
    EXPECT_EQ(forms, 1u);
}

// Each row copies the output intent of a source into a new document and reads the catalog back.
// The copy must come before any page, so a failed copy ends the row there.
TEST(WexStandards, CopiedOutputIntents)
{
    const Sources &s = S();
    struct Case
    {
        const char *what;
        const char *docopts;
        std::string src;
        double copy; // result of the copy, -1 failed
        int errnum;
        const char *msg;
        const char *intents; // as OutputIntents() gives them
        // False where the copy may succeed although the page itself would be refused: a source
        // with only a PDF/A claim for an output that is also PDF/X, and an unclaimed source for
        // PDF/A.
        bool import = true;  // page 1 is imported after the copy
        const char *openopts = "";
    };
    // With both standards in the options, the single PDF/A intent of a1b_cmyk has to yield two
    // entries, each with 4 components and the PDF/X one first. A "-" in the expected text means
    // that no profile was embedded, whether the intent is only named or refers to an external
    // profile.
    const Case cases[] = {
        {"PDF/X from PDF/X-1a:2001", "pdfx=PDF/X-3:2002", s.x1a2001, 1, 0, "", "/GTS_PDFX:4"},
        {"PDF/A-1b from PDF/A-1b", "pdfa=PDF/A-1b:2005", s.a1b, 1, 0, "", "/GTS_PDFA1:3"},
        {"PDF/A-1b and PDF/X-3 from a source with a PDF/A intent only",
         "pdfa=PDF/A-1b:2005 pdfx=PDF/X-3:2003", s.a1b_cmyk, 1, 0, "",
         "/GTS_PDFX:4 /GTS_PDFA1:4", false},
        {"a named intent without profile", "pdfx=PDF/X-3:2002", s.lying_x3_opaque, 1, 0, "",
         "/GTS_PDFX:-"},
        {"PDF/X-4p from PDF/X-4p: the reference is copied, no profile loaded", "pdfx=PDF/X-4p",
         s.x4p, 1, 0, "", "/GTS_PDFX:-"},
        {"PDF/X-4 refuses a referenced profile", "pdfx=PDF/X-4", s.x4p, -1, 2780,
         "Can't copy an output intent with a reference output profile into a PDF/X version which "
         "doesn't support reference output profiles",
         ""},
        {"PDF/A refuses a referenced profile", "pdfa=PDF/A-2b pdfx=PDF/X-4", s.x4p, -1, 3342,
         "Can't copy output intent with a referenced ICC profile from PDF document '$F' into a "
         "PDF/A document",
         ""},
        {"a referenced profile of an unknown colour space", "pdfx=PDF/X-4p", s.x4p_lab, -1, 4394,
         "Unknown color space signature 'Lab ' in output profile reference (file '$F' at offset *",
         ""},
        {"the PDF/X intent after a PDF/A one", "pdfx=PDF/X-3:2002", s.two_intents, 1, 0, "",
         "/GTS_PDFX:-"},
        {"a document opened in info mode", "pdfx=PDF/X-3:2002", s.x1a2001, -1, 2254,
         "Input PDF document '$F' was opened in info mode", "", true, "infomode=true"},
        {"PDF/X from a source without output intent", "pdfx=PDF/X-3:2002", s.plain, -1, 2717,
         "No output intent specified in PDF/X input document", ""},
        {"PDF/A from a source without output intent: nothing to copy", "pdfa=PDF/A-1b:2005",
         s.plain, 1, 0, "", "", false},
        {"PDF/X-4p needs a referenced profile", "pdfx=PDF/X-4p", s.x3_2002, -1, 2758,
         "Can't copy an output intent without a reference output profile into a PDF/X version "
         "which requires a reference output profile",
         ""},
        {"inconsistent profile", "pdfx=PDF/X-3:2002", s.inconsistent, -1, 3337,
         "Can't copy output intent of PDF document '$F' because it is inconsistent (ICC profile "
         "with 4 components, but N=3)",
         ""},
    };
    int row = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string out = vtest::TempPath("std-copy-" + std::to_string(row++) + ".pdf");
        Outcome r = ImportInto(out, c.docopts, "copy", c.src, "", c.import, c.openopts);
        EXPECT_EQ(r.copy, c.copy);
        // Unlike a refused page, a failed copy leaves no document, so the file is expected exactly
        // when there is no error.
        ExpectOutcome(r, c.errnum, c.msg, c.src, out, c.errnum == 0);
        if (r.written)
        {
            EXPECT_EQ(OutputIntents(out), c.intents);
        }
    }
}

// The try level lives in its own frame so no loop state is live across the longjmp.
static void CopyOutputIntentTwice(const char *level)
{
    SCOPED_TRACE(level);
    // The fourth character tells the levels apart: 'x' in "pdfx=..." and 'a' in "pdfa=...". A
    // level has to start with one of these options.
    const bool pdfx = level[3] == 'x';
    const std::string src = pdfx ? S().x1a2001 : S().a1b;
    const std::string out = vtest::TempPath(std::string("std-twice-") + (pdfx ? "x" : "a") + ".pdf");
    PDF *p = PDF_new();
    // Volatile, so that the value stays defined when it is read after a jump out of the try block.
    // It remains 0 if nothing is raised, which fails the check below.
    volatile int errnum = 0;
    PDF_TRY(p)
    {
        PDF_set_option(p, "errorpolicy=return");
        PDF_begin_document(p, out.c_str(), 0, level);
        PDF_set_info(p, "Title", "twice");
        PDF_set_info(p, "Creator", "standards test");
        int doc = PDF_open_wex_document(p, src.c_str(), 0, "");
        EXPECT_EQ(PDF_process_wex(p, doc, -1, "action=copyoutputintent"), 1);
        // The result is not looked at because this call must raise in spite of errorpolicy=return;
        // the catch block then picks up the error number.
        PDF_process_wex(p, doc, -1, "action=copyoutputintent");
    }
    PDF_CATCH(p)
    {
        errnum = PDF_get_errnum(p);
    }
    EXPECT_EQ(errnum, pdfx ? 2712 : 3320);
    // The message belongs to the PDF object, so it is read before PDF_delete. The document is left
    // unended on purpose, as the raise has already stopped it.
    EXPECT_STREQ(PDF_get_errmsg(p), pdfx ? "Output intent can only be specified once in PDF/X"
                                         : "Output intent can only be specified once in PDF/A");
    PDF_delete(p);
}

// A second copy is refused however the policy is set.
TEST(WexStandards, OutputIntentCopiedOnce)
{
    for (const char *level : {"pdfx=PDF/X-3:2002", "pdfa=PDF/A-1b:2005"})
        CopyOutputIntentTwice(level);
}

// A PDF/A-1b document made of an imported PDF/A-1b page, with the source's output intent,
// passes PDFBox's preflight and renders like its source.
TEST(WexStandards, ImportedPdfA1bPassesPreflight)
{
    const std::string out = vtest::TempPath("std-a1b-imported.pdf");
    Outcome r = ImportInto(out, "pdfa=PDF/A-1b:2005", "copy", S().a1b);
    ASSERT_EQ(r.errnum, 0) << r.msg;
    EXPECT_QPDF_OK(out);
    std::string report;
    int valid = vtest::PreflightA1b(out, &report);
    // The skip leaves the whole test, so the comparison of pixels below does not run either on a
    // machine without preflight.
    if (valid == -1)
        GTEST_SKIP() << "PDFBox preflight is not installed";
    EXPECT_EQ(valid, 1) << report;
    // the source itself passes as well: the import keeps what the source had
    EXPECT_EQ(vtest::PreflightA1b(S().a1b, &report), 1) << report;

    // pixels of both renderers, each against its rendering of the source
    for (const char *tool : {"pdftoppm", "mutool"})
    {
        SCOPED_TRACE(tool);
        std::vector<std::string> px;
        // The order matters for the comparison: px[0] is the rendering of the source and px[1]
        // that of the imported page.
        for (const std::string &f : {S().a1b, out})
        {
            const std::string img = f + "-" + tool + ".ppm";
            // With -singlefile, pdftoppm appends ".ppm" to the name it is given, while mutool
            // takes the full file name. Both ways end at the path in `img`.
            wtest::Run(std::string(tool) == "mutool"
                           ? "mutool draw -q -r 100 -o " + Q(img) + " " + Q(f) + " 1"
                           : "pdftoppm -r 100 -singlefile " + Q(f) + " " + Q(f + "-" + tool));
            px.push_back(img);
        }
        std::string diff;
        vtest::RunCommand("/usr/bin/compare -metric AE " + Q(px[0]) + " " + Q(px[1]) + " null:",
                          &diff);
        char *end = nullptr;
        long n = strtol(diff.c_str(), &end, 10);
        // A 0 counts only if strtol consumed at least one character. Without that test, empty
        // output or an error text from compare would also convert to 0 and pass as identical
        // images.
        EXPECT_TRUE(end != diff.c_str() && n == 0) << diff;
    }
}

} // namespace
