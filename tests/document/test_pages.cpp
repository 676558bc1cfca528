// Pages through the C API: page-tree shapes, insertion, groups, suspend and resume, boxes,
// page options and labels, each file read back by qpdf, pdfinfo and the renderers.
#include <algorithm>
#include <sstream>
#include <vector>

#include "doc_test_util.h"

namespace
{
using vtest::DocTest;

// The /Count of every /Pages node and the largest number of kids, read from qpdf's QDF form.
struct TreeShape
{
    std::vector<int> counts; // sorted, largest first
    int maxkids = 0;
    int pages = 0; // /Type /Page objects
};

// Walks the objects of a QDF text by searching for their headers, so it needs the uncompressed
// form. The test for /Pages comes first because "/Type /Page" is a prefix of it; the newline in
// the second test keeps the two apart as well.
TreeShape ShapeOf(const std::string &qdf)
{
    TreeShape shape;
    size_t pos = 0;
    while ((pos = qdf.find(" 0 obj\n", pos)) != std::string::npos)
    {
        size_t end = qdf.find("endobj", pos);
        std::string obj = qdf.substr(pos, end - pos);
        pos = end;
        if (obj.find("/Type /Pages") != std::string::npos)
        {
            size_t c = obj.find("/Count ");
            // The 7 is the length of "/Count ", which leaves atoi at the first digit.
            shape.counts.push_back(atoi(obj.c_str() + c + 7));
            size_t k = obj.find("/Kids [");
            size_t kend = obj.find("]", k);
            // Cutting out the array keeps the node's /Parent reference from being counted as a
            // kid.
            std::string kids = obj.substr(k, kend - k);
            int n = 0;
            for (size_t r = 0; (r = kids.find(" 0 R", r)) != std::string::npos; r += 4)
                ++n;
            shape.maxkids = std::max(shape.maxkids, n);
        }
        else if (obj.find("/Type /Page\n") != std::string::npos)
            ++shape.pages;
    }
    // Sorting through reverse iterators gives descending order, which puts the root's count first
    // and equal counts side by side, as Describe needs.
    std::sort(shape.counts.rbegin(), shape.counts.rend());
    return shape;
}

// "1001 1000 100x10 10x100 1": each node count with its multiplicity.
std::string Describe(const std::vector<int> &counts)
{
    // Run-length coding of neighbours: j runs to the end of the group of equal counts that starts
    // at i. The counts 25, 10, 10, 5 become "25 10x2 5". Equal counts that are not adjacent would
    // be listed as separate groups.
    std::ostringstream s;
    for (size_t i = 0; i < counts.size();)
    {
        size_t j = i;
        while (j < counts.size() && counts[j] == counts[i])
            ++j;
        if (i != 0)
            s << " ";
        s << counts[i];
        if (j - i > 1)
            s << "x" << (j - i);
        i = j;
    }
    return s.str();
}

TEST_F(DocTest, PageTreeShapes)
{
    // Each string lists the /Count of every node. With 25 pages the leaves hold 10, 10 and 5 below
    // a root of 25. With 101 pages ten full leaves share a node of 100, while the last leaf, with
    // its one page, hangs directly under the root: a node wrapped around it would show as a second
    // 1.
    struct Case
    {
        int pages;
        const char *nodes;
    } cases[] = {
        {1, "1"},
        {7, "7"},
        {10, "10"},                            // one leaf as root
        {11, "11 10 1"},                       // root with two leaves
        {25, "25 10x2 5"},
        {100, "100 10x10"},
        {101, "101 100 10x10 1"},
        {1001, "1001 1000 100x10 10x100 1"},   // root with two kids
    };
    for (const Case &c : cases)
    {
        std::string path = Path("tree.pdf");
        WritePages(path, c.pages);
        ASSERT_QPDF_OK(path) << c.pages;
        TreeShape shape = ShapeOf(vtest::QdfText(path));
        EXPECT_EQ(c.nodes, Describe(shape.counts)) << c.pages << " pages";
        // The counts alone do not prove how the nodes are linked, so the width of the widest node
        // is checked separately.
        EXPECT_LE(shape.maxkids, 10) << c.pages;
        EXPECT_EQ(c.pages, shape.pages);
        EXPECT_EQ(std::to_string(c.pages), vtest::PdfInfoField(path, "Pages"));
    }
    // the same tree shape in qpdf's JSON view
    std::string path = Path("tree11.pdf");
    WritePages(path, 11);
    std::string json = vtest::ToolOutput("qpdf --json --json-key=pages", path);
    size_t n = 0;
    // qpdf gives one such key per page object, so the number of matches is the number of pages it
    // reached through the tree.
    for (size_t pos = 0; (pos = json.find("\"pageposfrom1\"", pos)) != std::string::npos; ++pos)
        ++n;
    EXPECT_EQ(11u, n);
}

// The widths of all pages in page order, from pdfinfo.
std::string Widths(const std::string &path, int n)
{
    // Returns the widths as one string with a space after each, which is why the expected strings
    // end in a space. The range options make pdfinfo print a size line for each page instead of
    // one for the document.
    std::string out = vtest::ToolOutput("pdfinfo -f 1 -l " + std::to_string(n), path);
    std::string widths;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
    {
        size_t pos = line.find(" size: ");
        // The "File size:" line also contains " size: ", so the start of the line has to be tested
        // too.
        if (line.compare(0, 5, "Page ") != 0 || pos == std::string::npos)
            continue;
        // The 7 skips " size: "; the width then runs from the first non-blank to the next space,
        // as in "595 x 842 pts".
        size_t start = line.find_first_not_of(' ', pos + 7);
        widths += line.substr(start, line.find(' ', start) - start) + " ";
    }
    return widths;
}

TEST_F(DocTest, InsertionBeforeAnExistingPage)
{
    std::string path = Path("insert.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    for (int w : {100, 200, 300})
    {
        PDF_begin_page_ext(p, w, 500, "");
        PDF_end_page_ext(p, "");
    }
    // The number names the page to insert before. The order 100 200 300 becomes 100 400 200 300,
    // and the next insertion, before page 1, puts 500 in front of them all.
    PDF_begin_page_ext(p, 400, 500, "pagenumber=2");
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 500, 500, "pagenumber=1");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    EXPECT_EQ("500 100 400 200 300 ", Widths(path, 5));
}

TEST_F(DocTest, PageGroupsReserveTheirRanges)
{
    std::string path = Path("groups.pdf");
    // Groups fix the order of the ranges, whatever order the pages are made in: all pages of A
    // come before those of B. Widths are chosen so that the finished order reads 100 200 for A and
    // 300 350 400 for B.
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0,
                                    "groups={A B} labels={{group=B style=A prefix=B-}}"));
    PDF_begin_page_ext(p, 100, 500, "group=A");
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 300, 500, "group=B");
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 400, 500, "group=B");
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 200, 500, "group=A");
    PDF_end_page_ext(p, "");
    // The page number counts within the group, so 2 means before the second page of B (400), not
    // before the document's second page.
    PDF_begin_page_ext(p, 350, 500, "group=B pagenumber=2");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    EXPECT_EQ("100 200 300 350 400 ", Widths(path, 5));
    std::string qdf = vtest::QdfText(path);
    // The keys of the label tree are page indices from zero. A holds indices 0 and 1, so the label
    // of group B starts at 2. The entry for index 0, which no option asked for, gives the pages of
    // A plain decimal numbers.
    EXPECT_NE(std::string::npos, qdf.find("/Nums [\n    0\n    <<\n      /S /D\n    >>\n    2\n"
                                          "    <<\n      /P (B-)\n      /S /A\n    >>\n  ]"))
        << qdf.substr(0, 600);

    std::string msg;
    EXPECT_EQ(2136, Errnum([&] {
                  PDF_begin_document(p, "", 0, "groups={A}");
                  PDF_begin_page_ext(p, 100, 100, "rotate=90");
              }, &msg));
    EXPECT_EQ("No page group specified", msg);
    // The same omission through the call without an option list has its own number and a message
    // pointing to the call that can name a group.
    EXPECT_EQ(2138, Errnum([&] {
                  PDF_begin_document(p, "", 0, "groups={A}");
                  PDF_begin_page(p, 100, 100);
              }, &msg));
    EXPECT_EQ("No page group specified (use PDF_begin_page_ext)", msg);
    // The error policy makes the refusal arrive as an exception and not as a return value of
    // PDF_begin_document.
    EXPECT_EQ(2146, Errnum([&] { PDF_begin_document(p, "", 0, "groups={A A} errorpolicy=exception"); }, &msg));
    EXPECT_EQ("Duplicate definition of group 'A' in option 'grouporder'", msg);
    // Group A has one page at this point, so page 3 does not exist in it.
    EXPECT_EQ(2134, Errnum([&] {
                  PDF_begin_document(p, "", 0, "groups={A}");
                  PDF_begin_page_ext(p, 100, 100, "group=A");
                  PDF_end_page_ext(p, "");
                  PDF_begin_page_ext(p, 100, 100, "group=A pagenumber=3");
              }, &msg));
    EXPECT_EQ("Page number 3 in group 'A' does not exist", msg);
}

TEST_F(DocTest, SuspendedPageGetsTwoContentSections)
{
    std::string path = Path("suspend.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, "");
    // Page 2 is left open by the suspension while page 3 is made from start to end. It is resumed
    // just after page 3 is closed, and needs its own end call before the document can be ended.
    PDF_begin_page_ext(p, 200, 200, "");
    PDF_suspend_page(p, "");
    PDF_begin_page_ext(p, 300, 300, "");
    PDF_end_page_ext(p, "");
    PDF_resume_page(p, "pagenumber=2");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    EXPECT_EQ("100 200 300 ", Widths(path, 3));
    std::string qdf = vtest::QdfText(path);
    size_t page2 = qdf.find("%% Page 2");
    size_t contents = qdf.find("/Contents ", page2);
    ASSERT_NE(std::string::npos, contents);
    // The text after "/Contents " (10 characters) is the number of the object referred to. The
    // next search requires that this object starts with a bracket, so a page with a single content
    // stream fails there.
    int array = atoi(qdf.c_str() + contents + 10);
    size_t obj = qdf.find("\n" + std::to_string(array) + " 0 obj\n[");
    ASSERT_NE(std::string::npos, obj) << "the contents of page 2 are an array";
    std::string refs = qdf.substr(obj, qdf.find("]", obj) - obj);
    // Every reference has the form "n 0 R", so counting the letter R counts the streams: one from
    // before the suspension and one from after it.
    EXPECT_EQ(2, std::count(refs.begin(), refs.end(), 'R')) << refs;
    // A page that was ended, not suspended, cannot be resumed.
    EXPECT_EQ(2126, Errnum([&] {
                  PDF_begin_document(p, "", 0, "");
                  PDF_begin_page_ext(p, 100, 100, "");
                  PDF_end_page_ext(p, "");
                  PDF_resume_page(p, "pagenumber=1");
              }));
}

TEST_F(DocTest, BoxesSizesAndPageEntries)
{
    std::string path = Path("boxes.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 595, 842,
                       "cropbox={10 10 585 832} bleedbox={5 5 590 837} trimbox={20 20 575 822} "
                       "artbox={30 30 565 812} rotate=90 duration=3 transition=fade userunit=2");
    PDF_end_page_ext(p, "");
    // a page without size gets it at its end from the size keywords
    PDF_begin_page_ext(p, 0, 0, "");
    PDF_end_page_ext(p, "width=a4.width height=a4.height");
    // The unit mm stands for 72 / 25.4 = 2.8346 points, the value looked for below. This page too
    // starts without a size and gets it from the media box in the end call.
    PDF_begin_page_ext(p, 0, 0, "userunit=mm taborder=row");
    PDF_end_page_ext(p, "mediabox={0 0 200 300}");
    PDF_begin_page_ext(p, 400, 300, "topdown");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string boxes = vtest::ToolOutput("pdfinfo -box -f 1 -l 1", path);
    EXPECT_NE(std::string::npos, boxes.find("CropBox:      10.00    10.00   585.00   832.00"))
        << boxes;
    EXPECT_NE(std::string::npos, boxes.find("BleedBox:      5.00     5.00   590.00   837.00"));
    EXPECT_NE(std::string::npos, boxes.find("TrimBox:      20.00    20.00   575.00   822.00"));
    EXPECT_NE(std::string::npos, boxes.find("ArtBox:       30.00    30.00   565.00   812.00"));
    EXPECT_NE(std::string::npos, boxes.find("Page    1 rot:   90"));
    // pdfinfo gives the size of the trim box where there is one
    EXPECT_EQ("575 595 200 400 ", Widths(path, 4));
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(std::string::npos, qdf.find("/Dur 3"));
    EXPECT_NE(std::string::npos, qdf.find("/Trans <<\n    /S /Fade\n  >>"));
    // The newline matters: without it the search would also be met by the 2.8346 of the third
    // page.
    EXPECT_NE(std::string::npos, qdf.find("/UserUnit 2\n"));
    EXPECT_NE(std::string::npos, qdf.find("/UserUnit 2.8346"));
    EXPECT_NE(std::string::npos, qdf.find("/Tabs /R"));
    // the top-down page begins with the flip of its height
    EXPECT_NE(std::string::npos, qdf.find("stream\n1 0 0 -1 0 300 cm\n"));
    // a plain page writes none of the optional entries
    size_t page2 = qdf.find("%% Page 2"), page3 = qdf.find("%% Page 3");
    // The page comments of QDF form bound the slice, so keys of the first page, which has nearly
    // all of these entries, cannot be found by mistake.
    std::string plain = qdf.substr(page2, page3 - page2);
    for (const char *key : {"/Rotate", "/UserUnit", "/Dur", "/Trans", "/CropBox", "/Group"})
        EXPECT_EQ(std::string::npos, plain.find(key)) << key;
}

// A tagged page with every optional entry writes its keys in the fixed order readers and
// byte-comparing tools rely on; the structure key comes after the group, not before the tabs.
TEST_F(DocTest, PageDictionaryKeysInFixedOrder)
{
    std::string xmp = Path("page-keys.xmp");
    {
        // The file has to be closed before the page is begun, since its name is passed in the
        // metadata option and buffered text might not be on disk yet.
        FILE *f = fopen(xmp.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        fputs("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
              "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
              "rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"><xmp:Label>page</xmp:Label>"
              "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>",
              f);
        fclose(f);
    }
    std::string path = Path("page-keys.pdf");
    // Without object streams the page dictionary stands in the file as plain text. The raw bytes
    // are searched below, not the QDF form, because qpdf writes dictionary keys sorted and would
    // hide the order under test.
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "tagged=true compatibility=2.0 objectstreams={none}"))
        << PDF_get_errmsg(p);
    // The action comes first because its handle is pasted into the option list of the page.
    int action = PDF_create_action(p, "URI", "url={https://example.org/}");
    // The document element is opened before the page and closed after it, while the figure lies
    // wholly inside the page. The figure gives the page tagged content, and with it the
    // /StructParents key.
    int doc = PDF_begin_item(p, "Document", "");
    PDF_begin_page_ext(p, 595, 842,
                       ("cropbox={10 10 585 832} rotate=90 duration=3 transition=fade userunit=2 "
                        "taborder=row transparencygroup={CS=DeviceRGB} "
                        "viewports={{boundingbox={10 10 90 90} georeference={worldpoints={48.1 11.5 48.2 11.5 "
                        "48.2 11.6 48.1 11.6} mappoints={0 0 0 1 1 1 1 0} worldsystem={type=geographic "
                        "epsg=4326}}}} action={open=" +
                        std::to_string(action) + "} metadata={filename={" + xmp + "}}")
                           .c_str());
    int para = PDF_begin_item(p, "Figure", "Alt={box}");
    PDF_rect(p, 20, 20, 50, 50);
    PDF_fill(p);
    PDF_end_item(p, para);
    PDF_end_page_ext(p, "");
    PDF_end_item(p, doc);
    PDF_end_document(p, "");
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string raw = vtest::ReadFile(path);
    // The slash after Page keeps this from matching a /Pages node.
    size_t start = raw.find("<</Type/Page/");
    ASSERT_NE(std::string::npos, start) << raw;
    std::string page = raw.substr(start, raw.find("endobj", start) - start);
    const char *order[] = {"/Parent",  "/Contents", "/Resources", "/Dur",      "/Tabs",
                           "/UserUnit", "/Rotate",  "/AA",        "/Metadata", "/VP",
                           "/Trans",   "/Group",    "/StructParents", "/CropBox", "/MediaBox"};
    // Zero works as the start value because the slice begins with "<<", so that every key stands
    // at a position above it. Each key must then come after the one before; other keys in between
    // are allowed.
    size_t last = 0;
    for (const char *key : order)
    {
        size_t at = page.find(key);
        ASSERT_NE(std::string::npos, at) << key << " in " << page;
        EXPECT_LT(last, at) << key << " in " << page;
        last = at;
    }
}

TEST_F(DocTest, PageOptionErrors)
{
    // A row is run as one short document, with the options of the begin and end calls kept apart
    // so that either can cause the error. Handle 1 is bad in the rows that use it because nothing
    // was opened that could have returned it.
    struct Case
    {
        const char *docopts, *begin, *end;
        int errnum;
        const char *msg;
    } cases[] = {
        {"", "rotate=45", "", 2154, "Option 'rotate' has invalid value 45"},
        {"compatibility=1.4", "transition=fade", "", 2152, "Page transition 'fade' requires PDF 1.5"},
        {"compatibility=1.5", "userunit=2", "", 1432, "Option 'userunit' is not supported in PDF 1.5"},
        {"", "", "rotate=300", 1404, nullptr},
        {"", "defaultrgb=1", "", 1434, "Option 'defaultrgb' has bad ICC profile handle 1"},
        {"", "blocks=1", "", 1434, "Option 'blocks' has bad NUBO container handle 1"},
        {"", "label={group=A}", "", 2148, "Label option 'group' not allowed for this function"},
    };
    for (const Case &c : cases)
    {
        std::string msg;
        int errnum = Errnum(
            [&] {
                PDF_begin_document(p, "", 0, c.docopts);
                PDF_begin_page_ext(p, 100, 100, c.begin);
                PDF_end_page_ext(p, c.end);
            },
            &msg);
        // A null message marks a row where any error will do; the number in the table is then not
        // compared.
        if (c.msg == nullptr)
        {
            EXPECT_NE(0, errnum) << c.begin << c.end;
            continue;
        }
        EXPECT_EQ(c.errnum, errnum) << c.begin << c.end;
        EXPECT_EQ(c.msg, msg) << c.begin << c.end;
    }
    // fly is accepted from PDF 1.5 on
    std::string path = Path("fly.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "compatibility=1.5"));
    // The group is given at the start and again as AUTO at the end. The second page uses the long
    // option name and a keyword, which has to come out as the PDF name /DeviceCMYK.
    PDF_begin_page_ext(p, 100, 100, "transition=fly transparencygroup={CS=DeviceRGB I=true}");
    PDF_end_page_ext(p, "transparencygroup=AUTO");
    PDF_begin_page_ext(p, 100, 100, "transparencygroup={colorspace=cmyk K=true}");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(std::string::npos, qdf.find("/S /Fly"));
    EXPECT_NE(std::string::npos, qdf.find("/CS /DeviceCMYK"));
    EXPECT_NE(std::string::npos, qdf.find("/K true"));
}

// A page size or box beyond the largest number a PDF holds, inverted, empty, or narrower
// than the places the writer keeps is refused by the call that gives it, under
// errorpolicy=return too: the end of the document never meets a box it cannot write. The
// largest number itself is a page qpdf reads.
TEST_F(DocTest, PageSizesBeyondPdfNumbersAreRefusedWhereGiven)
{
    // Numbers in the messages have six decimals, so 1e-9 reads as 0.000000 and 10.0000001 as
    // 10.000000. A width or height of zero at the start is not refused, since the end call may
    // still supply it. One limit is derived: with a media box starting at 2e9, a width may be at
    // most 2147483647 - 2e9 = 147483647, printed as 1.47484e+08.
    struct Case
    {
        const char *why;
        double width, height;
        const char *begin, *end;
        const char *call; // the call that refuses it
        int errnum;
        const char *msg;
        // Rows that leave this out get a null key, and the loop then skips PDF_set_value.
        const char *key = nullptr; // a legacy box key set inside the page
        double value = 0;
    } cases[] = {
        {"a page 1e-9 wide", 1e-9, 842, "", "", "PDF_begin_page_ext", 2112,
         "Invalid MediaBox [0.000000 0.000000 0.000000 842.000000]"},
        {"an inverted media box", 595, 842, "mediabox={100 100 0 0}", "", "PDF_begin_page_ext", 2112,
         "Invalid MediaBox [100.000000 100.000000 0.000000 0.000000]"},
        {"an inverted crop box", 595, 842, "cropbox={100 100 0 0}", "", "PDF_begin_page_ext", 2112,
         "Invalid CropBox [100.000000 100.000000 0.000000 0.000000]"},
        {"an inverted bleed box", 595, 842, "bleedbox={5 5 3 3}", "", "PDF_begin_page_ext", 2112,
         "Invalid BleedBox [5.000000 5.000000 3.000000 3.000000]"},
        {"an empty art box", 595, 842, "artbox={50 50 50 50}", "", "PDF_begin_page_ext", 2112,
         "Invalid ArtBox [50.000000 50.000000 50.000000 50.000000]"},
        {"a trim box thinner than the written places", 595, 842, "trimbox={10 10 10.0000001 20}", "",
         "PDF_begin_page_ext", 2112, "Invalid TrimBox [10.000000 10.000000 10.000000 20.000000]"},
        {"an inverted crop box at the end", 595, 842, "", "cropbox={100 100 0 0}", "PDF_end_page_ext",
         2112, "Invalid CropBox [100.000000 100.000000 0.000000 0.000000]"},
        {"a height given at the end that rounds to nothing", 595, 0, "", "height=1e-9",
         "PDF_end_page_ext", 2112, "Invalid MediaBox [0.000000 0.000000 595.000000 0.000000]"},
        {"legacy page width", 595, 842, "", "", "PDF_set_value", 1208,
         "Bad value 3000000000.000000 for key 'pagewidth'", "pagewidth", 3e9},
        {"legacy page height too small to write", 595, 842, "", "", "PDF_set_value", 1208,
         "Bad value 0.000000 for key 'pageheight'", "pageheight", 1e-9},
        {"legacy crop box corner", 595, 842, "", "", "PDF_set_value", 1208,
         "Bad value 3000000000.000000 for key 'CropBox/urx'", "CropBox/urx", 3e9},
        {"legacy art box corner below", 595, 842, "", "", "PDF_set_value", 1208,
         "Bad value -3000000000.000000 for key 'ArtBox/lly'", "ArtBox/lly", -3e9},
        {"legacy bleed box left of its right side", 595, 842, "", "", "PDF_set_value", 1208,
         "Bad value 700.000000 for key 'BleedBox/llx'", "BleedBox/llx", 700},
        {"legacy trim box of no height", 595, 842, "", "", "PDF_set_value", 1208,
         "Bad value 0.000000 for key 'TrimBox/ury'", "TrimBox/ury", 0},
        {"width", 3e9, 842, "", "", "PDF_begin_page_ext", 1109,
         "Floating point parameter 'width' has bad value 3000000000.000000000000000 (maximum "
         "2147483647.000000)"},
        {"height", 595, 1e15, "", "", "PDF_begin_page_ext", 1109,
         "Floating point parameter 'height' has bad value 1000000000000000.000000000000000 "
         "(maximum 2147483647.000000)"},
        {"media box", 595, 842, "mediabox={0 0 3e9 842}", "", "PDF_begin_page_ext", 1418,
         "Value 3e9 for option 'mediabox' is too large (maximum 2.14748e+09)"},
        {"crop box at the end", 595, 842, "", "cropbox={-3e9 0 10 10}", "PDF_end_page_ext", 1416,
         "Value -3e9 for option 'cropbox' is too small (minimum -2.14748e+09)"},
        {"width option", 0, 842, "", "width=5e9", "PDF_end_page_ext", 1418,
         "Value 5e9 for option 'width' is too large (maximum 2.14748e+09)"},
        {"width beyond a media box that starts far right", 0, 0,
         "mediabox={2e9 0 2e9 842}", "width=2e9", "PDF_end_page_ext", 1418,
         "Value 2e+09 for option 'width' is too large (maximum 1.47484e+08)"},
        {"duration", 595, 842, "duration=1e10", "", "PDF_begin_page_ext", 1418,
         "Value 1e10 for option 'duration' is too large (maximum 2.14748e+09)"},
    };
    for (const Case &c : cases)
    {
        std::string path = Path("huge-page.pdf");
        PDF_set_option(p, "errorpolicy=return");
        // The calls run in their usual order up to the one that raises the error. Several of them
        // could refuse a row's values, which is why the name of the failing call is compared as
        // well as number and message.
        int errnum = VTEST_PDF_ERRNUM(p, {
            PDF_begin_document(p, path.c_str(), 0, "");
            PDF_begin_page_ext(p, c.width, c.height, c.begin);
            if (c.key != nullptr)
                PDF_set_value(p, c.key, c.value);
            PDF_end_page_ext(p, c.end);
            PDF_end_document(p, "");
        });
        EXPECT_EQ(c.errnum, errnum) << c.why << ": " << PDF_get_errmsg(p);
        EXPECT_STREQ(c.msg, PDF_get_errmsg(p)) << c.why;
        EXPECT_STREQ(c.call, PDF_get_apiname(p)) << c.why;
        // After an exception the object is good for little more than error queries and deletion,
        // so each row gets a new one. The number, message and call name belong to the old object
        // and have to be read before it is deleted.
        PDF_delete(p);
        p = env.New();
    }
    std::string path = Path("largest-page.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    // 2147483647 is 2^31 - 1, the largest value accepted in the table above. The crop box starts
    // at its negative, so the lower limit is tried as well.
    PDF_begin_page_ext(p, 2147483647.0, 2147483647.0, "cropbox={-2147483647 0 10 10}");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    // The number has to be written in full as an integer; an exponent or rounded digits would not
    // match.
    EXPECT_NE(std::string::npos, vtest::QdfText(path).find("/MediaBox [\n    0\n    0\n    2147483647\n"));
}

// A placement that sizes the page to what it placed is refused by that placement when the
// size is one a PDF cannot hold or the writer cannot tell from nothing.
TEST_F(DocTest, PlacementsThatSizeThePageRefuseSizesThatCannotBeWritten)
{
    struct Case
    {
        const char *why;
        // The placed size is this value times the scale: 10 * 1e9 = 1e10 lies above 2147483647,
        // and 1e-6 * 0.5 = 5e-7 is shown as 0.000000.
        double size; // of the template placed
        const char *fitopts;
        int errnum;
        const char *msg;
    } cases[] = {
        {"a scale beyond PDF numbers", 10, "adjustpage scale=1e9", 2112,
         "Invalid MediaBox [0.000000 0.000000 10000000000.000000 10000000000.000000]"},
        {"a size below the written places", 1e-6, "adjustpage scale=0.5", 2112,
         "Invalid MediaBox [0.000000 0.000000 0.000000 0.000000]"},
    };
    for (const Case &c : cases)
    {
        std::string path = Path("adjusted-page.pdf");
        // The page starts with a valid size of 595 by 842, so nothing but the resizing by
        // adjustpage can be refused. The template is finished before the page begins, as the two
        // cannot be open together.
        int errnum = VTEST_PDF_ERRNUM(p, {
            PDF_begin_document(p, path.c_str(), 0, "");
            int t = PDF_begin_template_ext(p, c.size, c.size, "");
            PDF_rect(p, 0, 0, c.size, c.size);
            PDF_fill(p);
            PDF_end_template_ext(p, 0, 0);
            PDF_begin_page_ext(p, 595, 842, "");
            PDF_fit_image(p, t, 0, 0, c.fitopts);
            PDF_end_page_ext(p, "");
            PDF_end_document(p, "");
        });
        EXPECT_EQ(c.errnum, errnum) << c.why << ": " << PDF_get_errmsg(p);
        EXPECT_STREQ(c.msg, PDF_get_errmsg(p)) << c.why;
        // The error must not wait for PDF_end_page_ext, where the caller could no longer tell
        // which placement caused it.
        EXPECT_STREQ("PDF_fit_image", PDF_get_apiname(p)) << c.why;
        PDF_delete(p);
        p = env.New();
    }
}

// Separation groups: the first page names the group's size, the others follow it; every page
// of a group lists all of them, with its colorant by name or by a spot colour's space.
TEST_F(DocTest, SeparationInfoOfAGroupOfPages)
{
    std::string path = Path("separations.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    // The colour is made before the pages because its handle goes into the option list of the
    // third.
    int gold = PDF_makespotcolor(p, "Gold", 0);
    const std::string begin[] = {
        "separationinfo={pages=3 spotname=Cyan}",
        "separationinfo={spotname={Warm Red}}",
        "separationinfo={spotcolor=" + std::to_string(gold) + "}",
        "rotate=90", // a list without separation information once the group is complete
        "separationinfo={pages=1 spotname=Black}",
    };
    for (const std::string &b : begin)
    {
        PDF_begin_page_ext(p, 200, 200, b.c_str());
        PDF_end_page_ext(p, "");
    }
    PDF_end_document(p, "");
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    EXPECT_EQ("5", vtest::PdfInfoField(path, "Pages"));
    std::string qdf = vtest::QdfText(path);
    std::string shown;
    // The page ids are taken from the .qdf file, the one whose text is searched, because qpdf can
    // number objects differently there than in the PDF itself.
    ASSERT_EQ(0, vtest::RunCommand("qpdf --show-pages " + vtest::ShellQuote(path + ".qdf"), &shown));
    std::vector<std::string> ids;
    std::istringstream lines(shown);
    for (std::string line; std::getline(lines, line);)
        if (line.compare(0, 5, "page ") == 0)
            ids.push_back(line.substr(line.find(": ") + 2));
    ASSERT_EQ(5u, ids.size()) << shown;
    // The line breaks and indentation are those of QDF form and part of the match. The closing
    // bracket makes sure that the list ends after the third page.
    std::string group = "/Pages [\n      " + ids[0] + "\n      " + ids[1] + "\n      " +
                        ids[2] + "\n    ]";
    for (int i = 0; i < 5; ++i)
    {
        size_t at = qdf.find("%% Page " + std::to_string(i + 1) + "\n");
        // After the last page there is no further marker, so end is npos and the slice runs to the
        // end of the text.
        size_t end = qdf.find("%% Page " + std::to_string(i + 2) + "\n");
        std::string page = qdf.substr(at, end == std::string::npos ? end : end - at);
        size_t contents = page.find("%% Contents");
        // Dropping everything from the contents on leaves the page's own dictionary; otherwise the
        // last slice would take in all objects that follow.
        page = page.substr(0, contents);
        if (i < 3)
        {
            EXPECT_NE(std::string::npos, page.find(group)) << page;
        }
        else if (i == 3)
        {
            EXPECT_EQ(std::string::npos, page.find("/SeparationInfo")) << page;
        }
        else
        {
            EXPECT_NE(std::string::npos, page.find("/Pages [\n      " + ids[4] + "\n    ]"))
                << page;
        }
        // Indexed by page, with an empty string for the fourth, which has no colorant. A space
        // inside a PDF name is written as #20.
        const char *colorant[] = {"/DeviceColorant /Cyan\n", "/DeviceColorant /Warm#20Red\n",
                                  "/DeviceColorant /Gold\n", "", "/DeviceColorant /Black\n"};
        if (*colorant[i])
        {
            EXPECT_NE(std::string::npos, page.find(colorant[i])) << page;
        }
        // The third page was given a colour handle in place of a name, so its entry must refer to
        // a colour space besides naming the colorant.
        if (i == 2)
        {
            EXPECT_NE(std::string::npos, page.find("/ColorSpace ")) << page;
        }
    }
    // the spot colour's own space is the one referred to
    EXPECT_NE(std::string::npos, qdf.find("/Separation\n  /Gold\n")) << qdf;
}

TEST_F(DocTest, SeparationInfoErrors)
{
    // The two strings are the options of two successive pages, since some rules show only on the
    // second. A page with rotate=90 alone is refused here because the first page announced two
    // pages and the group is still one short. Handle 7 is bad because no spot colour was made in
    // this document.
    struct Case
    {
        const char *what;
        const char *first, *second;
        int errnum;
        const char *msg;
    } cases[] = {
        {"neither a name nor a colour", "separationinfo={pages=2}", "", 2158,
         "Option 'separationinfo' requires 'spotname' or 'spotcolor'"},
        {"a second start inside a group", "separationinfo={pages=2 spotname=Cyan}",
         "separationinfo={pages=2 spotname=Magenta}", 2160,
         "Option 'separationinfo' must not use 'pages' if not first page in group"},
        {"a follower without a group", "separationinfo={spotname=Cyan}", "", 2162,
         "Option 'separationinfo' requires 'pages'"},
        {"a page of the group without it", "separationinfo={pages=2 spotname=Cyan}", "rotate=90",
         2164, "Option 'separationinfo' missing"},
        {"a colour handle that is no spot colour", "separationinfo={pages=1 spotcolor=7}", "", 1434,
         "Option 'spotcolor' has bad color handle 7"},
        {"pages below 1", "separationinfo={pages=0 spotname=Cyan}", "", 1404, nullptr},
    };
    for (const Case &c : cases)
    {
        // Adds the row's description to every failure reported in this pass of the loop.
        SCOPED_TRACE(c.what);
        std::string msg;
        int errnum = Errnum(
            [&] {
                PDF_begin_document(p, "", 0, "");
                PDF_begin_page_ext(p, 100, 100, c.first);
                PDF_end_page_ext(p, "");
                PDF_begin_page_ext(p, 100, 100, c.second);
                PDF_end_page_ext(p, "");
            },
            &msg);
        // As in the other option tables, a null message means that some error is required,
        // whichever number it has.
        if (c.msg == nullptr)
        {
            EXPECT_NE(0, errnum) << msg;
            continue;
        }
        EXPECT_EQ(c.errnum, errnum) << msg;
        EXPECT_EQ(c.msg, msg);
    }
}

TEST_F(DocTest, PageLabelsByPageNumber)
{
    std::string path = Path("labels.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    for (int i = 0; i < 5; ++i)
    {
        // The fifth page brings its own label, while those of pages 3 and 4 are given when the
        // document ends. Both sources have to end up in one tree, sorted by page.
        PDF_begin_page_ext(p, 200, 200, i == 4 ? "label={style=A start=3}" : "");
        PDF_end_page_ext(p, "");
    }
    PDF_end_document(p, "labels={{pagenumber=3 style=r prefix={Anh. }} {pagenumber=4}}");
    ASSERT_QPDF_OK(path);
    std::string qdf = vtest::QdfText(path);
    // Page numbers count from 1 and keys from 0, so pages 3, 4 and 5 appear under 2, 3 and 4. The
    // empty dictionary under 3 is needed: without it the roman numbering and prefix of page 3
    // would run on to page 4. Page 1, for which no label was given, gets decimal numbering under
    // key 0.
    EXPECT_NE(std::string::npos,
              qdf.find("/Nums [\n    0\n    <<\n      /S /D\n    >>\n    2\n    <<\n"
                       "      /P (Anh. )\n      /S /r\n    >>\n    3\n    <<\n    >>\n    4\n"
                       "    <<\n      /S /A\n      /St 3\n    >>\n  ]"))
        << qdf;
    std::string msg;
    // At the end of the document there is no current page the label could belong to, so the page
    // number has to be given.
    EXPECT_EQ(2150, Errnum([&] {
                  PDF_begin_document(p, "", 0, "");
                  PDF_begin_page_ext(p, 100, 100, "");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "labels={{style=r}}");
              }, &msg));
    EXPECT_EQ("Option 'labels' requires suboption 'pagenumber' if used with this function", msg);
    // The document has a single page, so 2 is the first number past its end.
    EXPECT_EQ(2132, Errnum([&] {
                  PDF_begin_document(p, "", 0, "");
                  PDF_begin_page_ext(p, 100, 100, "");
                  PDF_end_page_ext(p, "");
                  PDF_end_document(p, "labels={{pagenumber=2}}");
              }, &msg));
    EXPECT_EQ("Page number 2 does not exist (give at most the number of the last page)", msg);
}

TEST_F(DocTest, RenderedByPopplerAndMupdf)
{
    std::string path = Path("render.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 144, 72, "");
    PDF_end_page_ext(p, "");
    PDF_begin_page_ext(p, 72, 144, "rotate=90");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string png = Path("render-1.png");
    // The first page just has to render; its picture is not measured.
    ASSERT_TRUE(vtest::RenderPage(path, 1, png));
    std::string out;
    std::string mu = Path("render-mu.png");
    // At 72 dpi one pixel is one point, so the picture's size can be compared with the page's size
    // directly. The final 2 selects the rotated page.
    ASSERT_EQ(0, vtest::RunCommand("mutool draw -q -r 72 -o " + vtest::ShellQuote(mu) + " " + vtest::ShellQuote(path) + " 2", &out))
        << out;
    // the second page is shown rotated: 144 wide, 72 high
    std::string info = vtest::ToolOutput("file", mu);
    // The page was made 72 wide and 144 high, so an ignored rotation would give 72 x 144 here.
    EXPECT_NE(std::string::npos, info.find("144 x 72")) << info;
}

TEST_F(DocTest, LabelPrefixesAreHypertext)
{
    std::string path = Path("label-text.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    // The prefix starts with the UTF-8 byte order mark EF BB BF, which marks the text as Unicode.
    // The pairs CE A0, CE B1 and CF 81 are U+03A0, U+03B1 and U+03C1.
    PDF_begin_page_ext(p, 100, 100, "label={prefix={\xEF\xBB\xBF\xCE\xA0\xCE\xB1\xCF\x81-}}");
    PDF_end_page_ext(p, "");
    // Here the bytes carry no mark, so the encoding has to be named: in winansi the byte E4 is
    // U+00E4, which the JSON output shows as the UTF-8 pair C3 A4. The inner braces keep the blank
    // at the end of the prefix.
    PDF_begin_page_ext(p, 100, 100,
                       "label={hypertextencoding=winansi prefix={Anh\xE4ng } style=A}");
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string json = vtest::ToolOutput("qpdf --json --json-key=pages", path);
    // a Greek prefix as UTF-16, a Latin one in PDFDocEncoding: qpdf reads both back
    EXPECT_NE(std::string::npos, json.find("\"/P\": \"u:\xCE\xA0\xCE\xB1\xCF\x81-\"")) << json;
    EXPECT_NE(std::string::npos, json.find("\"/P\": \"u:Anh\xC3\xA4ng \"")) << json;
    std::string qdf = vtest::QdfText(path);
    // The string is the mark FEFF followed by two bytes for each character: 03A0, 03B1, 03C1 and
    // 002D for the hyphen. The UTF-8 mark of the input must not survive in it.
    EXPECT_NE(std::string::npos, qdf.find("/P <feff03a003b103c1002d>")) << qdf;
}

} // namespace

