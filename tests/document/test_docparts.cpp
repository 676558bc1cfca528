// Document parts: the DPart tree of a PDF 2.0 document, its leaves and kid arrays, and the
// errors of the calls and options.
#include "nav_test_util.h"

namespace
{
using vtest::NavTest;

// The tree under test is one root with two leaves of one and two pages, so 1 + 2 = 3 pages in all.
// The checks then follow the links in the file from the catalog to the root object, the nodes and
// back from a page to its part.
TEST_F(NavTest, DocumentPartsOfAPdf20Document)
{
    std::string path = Path("dparts.pdf");
    Write(path, "compatibility=2.0 nodenamelist={doc record} recordlevel=1",
          [&]
          {
              // The nesting depth picks the name: the outer part stands at level 0 (doc), the
              // inner ones at level 1 (record). recordlevel=1 thus means the leaves, and with two
              // names 2 would be out of range, as the error table below shows.
              PDF_begin_dpart(p, "");
              PDF_begin_dpart(p, "");
              Page();
              PDF_end_dpart(p, "");
              PDF_begin_dpart(p, "");
              Page();
              Page();
              PDF_end_dpart(p, "");
              PDF_end_dpart(p, "");
          });
    EXPECT_EQ("3", vtest::PdfInfoField(path, "Pages"));
    std::string qdf = vtest::Qdf(path);
    std::string catalog = vtest::ObjectWith(qdf, "/Type /Catalog");
    // The blank after the key matters, since "/DPartRoot" alone would also match the longer key
    // /DPartRootNode.
    EXPECT_NE(std::string::npos, catalog.find("/DPartRoot ")) << catalog;
    std::string root = vtest::ObjectWith(qdf, "/Type /DPartRoot");
    EXPECT_NE(std::string::npos, root.find("/NodeNameList [ /doc /record ]")) << root;
    EXPECT_NE(std::string::npos, root.find("/RecordLevel 1")) << root;
    EXPECT_NE(std::string::npos, root.find("/DPartRootNode ")) << root;
    // a one-page leaf has /Start only, a longer one /Start and /End
    std::string one = vtest::ObjectWith(qdf, "/Start ");
    // Both leaves carry /Start, so this check depends on the lookup landing on the one-page leaf,
    // which is begun first. Keep that order of parts when the tree is changed.
    EXPECT_EQ(std::string::npos, one.find("/End")) << one;
    std::string two = vtest::ObjectWith(qdf, "/End ");
    EXPECT_NE(std::string::npos, two.find("/Start ")) << two;
    std::string inner = vtest::ObjectWith(qdf, "/DParts [");
    EXPECT_NE(std::string::npos, inner.find("/Type /DPart")) << inner;
    // The blank at the end keeps the page tree's "/Type /Pages" from matching.
    std::string page = vtest::ObjectWith(qdf, "/Type /Page ");
    EXPECT_NE(std::string::npos, page.find("/DPart ")) << page;
}

// A part's metadata dictionary, given at its begin or at its end, is written once and named
// by the part's /DPM.
TEST_F(NavTest, PartMetadataComesFromADpmDictionary)
{
    std::string path = Path("dparts-dpm.pdf");
    Write(path, "compatibility=2.0 nodenamelist={doc record}",
          [&]
          {
              // One dictionary is handed over at the begin of its part and the other at the end of
              // the next, so both ways of giving it are covered by a single file.
              int first = PDF_nubo_new(p, "containertype=dict usage=dpm");
              PDF_nubo_insert(p, first, "key=CustomerID type=string value={C-1001}");
              int second = PDF_nubo_new(p, "containertype=dict usage=dpm");
              PDF_nubo_insert(p, second, "key=Copies type=integer value=3");
              PDF_begin_dpart(p, "");
              PDF_begin_dpart(p, ("dpm=" + std::to_string(first)).c_str());
              Page();
              PDF_end_dpart(p, "");
              PDF_begin_dpart(p, "");
              Page();
              PDF_end_dpart(p, ("dpm=" + std::to_string(second)).c_str());
              PDF_end_dpart(p, "");
          });
    std::string qdf = vtest::Qdf(path);
    // each leaf names its own dictionary
    for (const char *entry : {"/CustomerID (C-1001)", "/Copies 3"})
    {
        size_t at = qdf.find(entry);
        ASSERT_NE(std::string::npos, at) << qdf;
        // Finds the object that holds the entry by walking back to the nearest object header. For
        // "... 12 0 obj << /CustomerID" the text before the match ends in 12, and cutting after
        // its last blank leaves the id "12".
        size_t obj = qdf.rfind(" 0 obj ", at);
        std::string id = qdf.substr(0, obj);
        id = id.substr(id.find_last_of(' ') + 1);
        // Searching for the whole reference, as in "/DPM 12 0 R", ties the number to its key, so
        // that id 2 cannot match inside 12.
        std::string leaf = vtest::ObjectWith(qdf, "/DPM " + id + " 0 R");
        EXPECT_NE(std::string::npos, leaf.find("/Type /DPart")) << leaf;
        EXPECT_NE(std::string::npos, leaf.find("/Start ")) << leaf;
    }
}

// With 8193 leaves, one more than a single array may hold, the kids split into 8192 + 1. The
// root's /DParts must then refer to two arrays.
TEST_F(NavTest, KidsGoInArraysOf8192)
{
    std::string path = Path("dparts-kids.pdf");
    // Without object streams the nodes stand as plain text in the file, so the test can search the
    // raw bytes and needs no conversion of a file this large.
    Write(path, "compatibility=2.0 nodenamelist={doc leaf} objectstreams={none}",
          [&]
          {
              PDF_begin_dpart(p, "");
              for (int i = 0; i < 8193; ++i)
              {
                  PDF_begin_dpart(p, "");
                  Page();
                  PDF_end_dpart(p, "");
              }
              PDF_end_dpart(p, "");
          });
    std::string bytes = vtest::ReadFile(path);
    // The raw file has no blank between key and bracket, unlike the converted text searched in the
    // first test.
    size_t at = bytes.find("/DParts[");
    ASSERT_NE(std::string::npos, at);
    std::string arrays = bytes.substr(at, bytes.find("]", at) - at);
    int n = 0;
    // Counts the references between the brackets. " 0 R" is four characters long, so r moves on by
    // 4 past each match: "[12 0 R 13 0 R" gives 2.
    for (size_t r = 0; (r = arrays.find(" 0 R", r)) != std::string::npos; r += 4)
        ++n;
    EXPECT_EQ(2, n) << arrays;
}

TEST_F(NavTest, DocumentPartErrors)
{
    // Each row gives the options of the begin, the calls made after it and the error expected from
    // either. Rows with an empty function must already fail in PDF_begin_document.
    struct Case
    {
        const char *begin;
        const char *what;
        std::function<void(PDF *)> calls;
        int errnum;
        // A null text means that only the error number is compared.
        const char *message;
    } cases[] = {
        {"nodenamelist={a}", "below 2.0", [](PDF *) {}, 3710,
         "Document part hierarchy requires PDF/VT or PDF 2.0"},
        {"compatibility=2.0 nodenamelist={{a b}}", "blank in a name", [](PDF *) {}, 3612, nullptr},
        {"compatibility=2.0 nodenamelist={{}}", "empty name", [](PDF *) {}, 3604, nullptr},
        {"compatibility=2.0 nodenamelist={a b} recordlevel=2", "record level", [](PDF *) {}, 3606,
         nullptr},
        {"compatibility=2.0", "no tree", [](PDF *q) { PDF_begin_dpart(q, ""); }, 3712, nullptr},
        {"compatibility=2.0 nodenamelist={a}", "end without begin",
         [](PDF *q) { PDF_end_dpart(q, ""); }, 3704, nullptr},
        {"compatibility=2.0 nodenamelist={a} groups={g}", "page groups beside a tree", [](PDF *) {},
         3738,
         "Option 'groups' is not allowed when a DPart tree is generated (when option "
         "'nodenamelist' "
         "was specified for PDF_begin_document())"},
        {"compatibility=2.0 nodenamelist={a}", "a page placed by number in a tree",
         [](PDF *q)
         {
             // A first page is finished before the numbered one, so that number 1 names an
             // existing page and only the tree can be the reason for the refusal.
             PDF_begin_dpart(q, "");
             PDF_begin_page_ext(q, 595, 842, "");
             PDF_end_page_ext(q, "");
             PDF_begin_page_ext(q, 595, 842, "pagenumber=1");
         },
         3738,
         "Option 'pagenumber' is not allowed when a DPart tree is generated (when option "
         "'nodenamelist' was specified for PDF_begin_document())"},
        {"compatibility=2.0 nodenamelist={a}", "page before the root",
         [](PDF *q) { PDF_begin_page_ext(q, 595, 842, ""); }, 3730, nullptr},
        {"compatibility=2.0 nodenamelist={a}", "page after the root",
         [](PDF *q)
         {
             // The page after the closed root would belong to no part. The row above covers the
             // same rule at the other end, before the root is begun.
             PDF_begin_dpart(q, "");
             PDF_begin_page_ext(q, 595, 842, "");
             PDF_end_page_ext(q, "");
             PDF_end_dpart(q, "");
             PDF_begin_page_ext(q, 595, 842, "");
         },
         3732, nullptr},
        {"compatibility=2.0 nodenamelist={a b}", "child of a part with pages",
         [](PDF *q)
         {
             PDF_begin_dpart(q, "");
             // Two pages make the message show a range, "1-2", and not just a single number.
             for (int i = 0; i < 2; ++i)
             {
                 PDF_begin_page_ext(q, 595, 842, "");
                 PDF_end_page_ext(q, "");
             }
             PDF_begin_dpart(q, "");
         },
         3740, "DPart node containing page(s) 1-2 must be closed before creating another node"},
        {"compatibility=2.0 nodenamelist={a b c}", "too few levels",
         [](PDF *q)
         {
             // Two nested parts stand against three names, which gives the 2 levels and 3 entries
             // quoted in the message. The page is there so that the inner part is not refused as a
             // leaf without page.
             PDF_begin_dpart(q, "");
             PDF_begin_dpart(q, "");
             PDF_begin_page_ext(q, 595, 842, "");
             PDF_end_page_ext(q, "");
             PDF_end_dpart(q, "");
             PDF_end_dpart(q, "");
         },
         3736,
         "Number of DPart node levels is less than the number of entries in the 'nodenamelist' "
         "option (2 DPart node levels, 3 entries in 'nodenamelist' option)"},
        {"compatibility=2.0 nodenamelist={a}", "too many levels",
         [](PDF *q)
         {
             // One name allows one level, so the nested begin, which would be level 2, is the call
             // that fails.
             PDF_begin_dpart(q, "");
             PDF_begin_dpart(q, "");
         },
         3734, nullptr},
        {"compatibility=2.0 nodenamelist={a}", "leaf without page",
         [](PDF *q)
         {
             PDF_begin_dpart(q, "");
             PDF_end_dpart(q, "");
         },
         3708, nullptr},
        {"compatibility=2.0 nodenamelist={a}", "unfinished tree",
         [](PDF *q)
         {
             // The part is still open when the document ends; its page is complete, so the open
             // part is the only thing wrong.
             PDF_begin_dpart(q, "");
             PDF_begin_page_ext(q, 595, 842, "");
             PDF_end_page_ext(q, "");
             PDF_end_document(q, "");
         },
         3728, nullptr},
        {"compatibility=2.0 nodenamelist={a}", "dpm of no container",
         [](PDF *q) { PDF_begin_dpart(q, "dpm=7"); }, 1434, "Option 'dpm' has bad NUBO container handle 7"},
        {"compatibility=2.0 nodenamelist={a}", "dpm that is an array",
         [](PDF *q)
         {
             // The handle is valid and made for this use, so only the container type can be
             // refused. The next row turns that round, with the right type made for another use.
             int a = PDF_nubo_new(q, "containertype=array usage=dpm");
             PDF_begin_dpart(q, ("dpm=" + std::to_string(a)).c_str());
         },
         3920, "Only dictionary handles may be specified via option 'dpm'"},
        {"compatibility=2.0 nodenamelist={a}", "dpm made for Blocks",
         [](PDF *q)
         {
             int d = PDF_nubo_new(q, "containertype=dict usage=blocks");
             PDF_begin_dpart(q, ("dpm=" + std::to_string(d)).c_str());
         },
         3922, "The dictionary provided via option 'dpm' was not created with option 'usage=dpm'"},
        {"compatibility=2.0 nodenamelist={a}", "dpm at begin and end",
         [](PDF *q)
         {
             int d = PDF_nubo_new(q, "containertype=dict usage=dpm");
             std::string opt = "dpm=" + std::to_string(d);
             PDF_begin_dpart(q, opt.c_str());
             // With a page in the part, its end cannot fail as a leaf without page, and the
             // repeated option is what gets reported.
             PDF_begin_page_ext(q, 595, 842, "");
             PDF_end_page_ext(q, "");
             PDF_end_dpart(q, opt.c_str());
         },
         1126,
         "The 'dpm' option was already specified in PDF_begin_dpart(), may be specified only once"},
    };
    for (const Case &c : cases)
    {
        // no object with a destructor inside: the error jumps over the frame
        std::string msg, begin = std::string("errorpolicy=exception ") + c.begin;
        // With errorpolicy=exception a failing begin raises its error instead of returning -1, so
        // Errnum sees errors of the options and errors of the later calls in the same way.
        int errnum = Errnum(
            [&]
            {
                PDF_begin_document(p, "", 0, begin.c_str());
                c.calls(p);
            },
            &msg);
        EXPECT_EQ(c.errnum, errnum) << c.what << ": " << msg;
        if (c.message != nullptr)
        {
            EXPECT_EQ(c.message, msg) << c.what;
        }
    }
}

} // namespace
