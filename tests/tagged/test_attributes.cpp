// Item options as attributes: owner dictionaries under /A, accessibility entries in the
// element and in property lists, automatic bounding boxes, artifacts, custom properties,
// and the Headers references of table cells.
#include "tag_test_util.h"

#include <string.h>

#include <regex>

#include "tagged/pdf_tagged_priv.h"

namespace
{
using vtest::Has;
using vtest::TagTest;

// Drives the tagging calls through the TagTest fixture and checks the results from outside. Two
// tests write a whole document and read it back: raw bytes for structure elements, QDF text for
// the operators of the page content, and in one test poppler's structure listing. The other two
// run tables of cases, each in a document left unfinished, and compare the error number and the
// full message that Errnum delivers. Items get the handles 0, 1, 2 in the order they begin, and
// some calls and expected messages spell these out.
TEST_F(TagTest, OptionsBecomeAttributes)
{
    std::string path = Path("attributes.pdf");
    // Without object streams the structure elements stand as plain text in the file, which the
    // regexes on the raw bytes rely on.
    Begin(path, "objectstreams=none");
    int doc = PDF_begin_item(p, "Document", "Lang=en");
    Page();
    int table = PDF_begin_item(p, "Table", "Summary={The prices}");
    int tr = PDF_begin_item(p, "TR", "");
    // MCIDs count up in the order of the content, so the patterns below expect K 0 for this TH, 1
    // for the TD, 2 for the Figure and 3 for the P.
    int th = PDF_begin_item(p, "TH", "Scope=Column id=h1");
    Content(pdf_content_text);
    PDF_end_item(p, th);
    int td = PDF_begin_item(p, "TD", "ColSpan=2 RowSpan=1 Headers={h1}");
    Content(pdf_content_text);
    PDF_end_item(p, td);
    PDF_end_item(p, tr);
    PDF_end_item(p, table);
    int fig = PDF_begin_item(p, "Figure", "Alt={a red square} BBox={10 20 110 120}");
    Content(pdf_content_image);
    PDF_end_item(p, fig);
    int para = PDF_begin_item(p, "P", "E={et cetera} Lang=de");
    Content(pdf_content_text);
    // The inline Span gets no structure element: it shows only as a BDC carrying its Lang inside
    // the paragraph's sequence, so the P keeps the single entry K 3 and poppler lists no Span.
    int span = PDF_begin_item(p, "Span", "Lang=fr");
    Content(pdf_content_text);
    PDF_end_item(p, span);
    // Nothing is drawn between begin and end, so the check on the QDF text can demand EMC right
    // after BDC.
    PDF_begin_mc(p, "Span", "ActualText=xyz");
    PDF_end_mc(p);
    PDF_end_item(p, para);
    int art = PDF_begin_item(p, "Artifact", "artifacttype=Pagination artifactsubtype=Header");
    Content();
    PDF_end_item(p, art);
    EndPage();
    PDF_end_item(p, doc);
    End();
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string raw = vtest::ReadFile(path);
    EXPECT_TRUE(Has(raw, R"(/S/TD/P \d+ 0 R/Pg \d+ 0 R/K 1/A<</O/Table/ColSpan 2/Headers\[\(h1\)\]>>>>)"))
        << "RowSpan 1 is the default and left out";
    EXPECT_TRUE(Has(raw, R"(/S/TH/P \d+ 0 R/Pg \d+ 0 R/K 0/ID\(h1\)/A<</O/Table/Scope/Column>>>>)"));
    EXPECT_TRUE(Has(raw, R"(/S/Figure/P \d+ 0 R/Pg \d+ 0 R/K 2/Alt\(a red square\)/A<</O/Layout/BBox\[10\.?0* 20\.?0* 110\.?0* 120\.?0*\]>>>>)"));
    // The closing brackets straight after E show that Lang and E are entries of the element itself
    // and that this P has no /A.
    EXPECT_TRUE(Has(raw, R"(/S/P/P \d+ 0 R/Pg \d+ 0 R/K 3/Lang\(de\)/E\(et cetera\)>>)"));
    EXPECT_TRUE(Has(raw, R"(/S/Table/P \d+ 0 R/K \d+ 0 R/A\[<</O/Table/Summary\(The prices\)>><</O/Layout/BBox\[[-0-9. ]+\]>>\]>>)"))
        << "two owners in one array; the begin position as automatic box";
    // The three kids are the Table, the Figure and the P; the artifact is page content only and
    // must not appear in the tree.
    EXPECT_TRUE(Has(raw, R"(/S/Document/P \d+ 0 R/K\[ \d+ 0 R \d+ 0 R \d+ 0 R\]/Lang\(en\)>>)"));
    EXPECT_TRUE(Has(raw, R"(/IDTree \d+ 0 R)"));

    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(qdf.find("/Span<</Lang(fr)>>BDC\n"), std::string::npos);
    EXPECT_NE(qdf.find("/Span<</ActualText(xyz)>>BDC\nEMC\n"), std::string::npos);
    EXPECT_NE(qdf.find("/Artifact<</Type/Pagination /Subtype/Header>>BDC\n"), std::string::npos);
    // poppler lists the attributes of each element
    EXPECT_EQ("Document\n"
              "  Table (block):\n     /Summary (The prices)\n     /BBox [0 0 0 0]\n"
              "    TR\n"
              "      TH <h1>:\n         /Scope /Column\n        \"\"\n"
              "      TD:\n         /ColSpan 2\n         /Headers [(h1)]\n        \"\"\n"
              "  Figure:\n     /BBox [10 20 110 120]\n    \"\"\n"
              "  P (block)\n    \"\"\n",
              StructText(path));
}

// Custom properties of a marked-content sequence: up to 64, more than the first array held.
TEST_F(TagTest, SixtyFourCustomProperties)
{
    std::string path = Path("custom.pdf");
    Begin(path);
    PDF_begin_item(p, "Document", "");
    Page();
    PDF_begin_item(p, "P", "");
    std::string props = "properties={";
    // Adds one entry a round, from {key=k0 type=name value=v0} up to k63.
    for (int i = 0; i < 64; ++i)
        props += "{key=k" + std::to_string(i) + " type=name value=v" + std::to_string(i) + "} ";
    props += "}";
    PDF_begin_mc(p, "Vlox", props.c_str());
    PDF_end_mc(p);
    PDF_mc_point(p, "Vlox_custom", "properties={{key=On type=boolean value=TRUE} {key=Note type=string value=x}}");
    // Without properties there is no dictionary to write, so this point comes out as MP, while the
    // one before it becomes DP.
    PDF_mc_point(p, "Span", "");
    // The returned handles were not kept, so they are given as numbers: the Document began first
    // and is 0, the P is 1.
    PDF_end_item(p, 1);
    EndPage();
    PDF_end_item(p, 0);
    End();
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    ASSERT_QPDF_OK(path);
    std::string qdf = vtest::QdfText(path);
    EXPECT_NE(qdf.find("/Vlox<</k0/v0 /k1/v1"), std::string::npos);
    EXPECT_NE(qdf.find("/k63/v63>>BDC\nEMC\n"), std::string::npos);
    // the boolean is written as PDF knows it, whatever case the option used
    EXPECT_NE(qdf.find("/Vlox_custom<</On true /Note(x)>>DP\n/Span MP\n"), std::string::npos);
}

// The handles in the expected messages follow from the order of the begin calls: Document 0, Table
// 1, TR 2, first cell 3, second TR 4, referring TD 5. A second table takes 4 and moves the TR to 5
// and the TD to 6, so an item added to the lambda changes these texts.
TEST_F(TagTest, HeadersOfTableCells)
{
    struct Case
    {
        const char *fault;
        // Selects a variant by strcmp: TDref turns the first cell into a TD, TDundef makes the
        // later cell ask for nope, and TD changes neither. The later cell itself is begun as TD in
        // each row.
        const char *second_row; // tag and options of the cell that names h1
        bool other_table;
        int errnum;
        const char *msg;
    } cases[] = {
        {"a header cell of the same table", "TD", false, 0, ""},
        {"a header that is a data cell", "TDref", false, 12200,
         "Id 'h1' in 'Headers' option of 'TD' element (handle '5') refers to a 'TD' element, but must refer to a 'TH' element"},
        {"an identifier never defined", "TDundef", false, 12204,
         "Id 'nope' in 'Headers' option of 'TD' element (handle '5') must refer to a 'TH' element, but is undefined"},
        {"a header of another table", "TD", true, 12202,
         "Id 'h1' in 'Headers' option of 'TD' element (handle '6') must refer to a 'TH' element in the same table"},
    };
    for (const Case &c : cases)
    {
        std::string msg;
        int errnum = Errnum(
            [&] {
                PDF_begin_document(p, "", 0, "tagged");
                PDF_begin_item(p, "Document", "");
                Page();
                int t1 = PDF_begin_item(p, "Table", "");
                int r1 = PDF_begin_item(p, "TR", "");
                // Only the TDref row puts the id on a data cell; h1 then exists but names the
                // wrong kind of element, which is a different error from an unknown id.
                const char *first = strcmp(c.second_row, "TDref") == 0 ? "TD" : "TH";
                int h = PDF_begin_item(p, first, strcmp(first, "TH") == 0 ? "Scope=Column id=h1" : "id=h1");
                Content(pdf_content_text);
                PDF_end_item(p, h);
                PDF_end_item(p, r1);
                if (c.other_table)
                {
                    // Closing the first table here leaves h1 defined, but outside the table of the
                    // cell that refers to it. Reusing t1 lets the last PDF_end_item end whichever
                    // table is open.
                    PDF_end_item(p, t1);
                    t1 = PDF_begin_item(p, "Table", "");
                }
                int r2 = PDF_begin_item(p, "TR", "");
                int d = PDF_begin_item(p, "TD", strcmp(c.second_row, "TDundef") == 0 ? "Headers={nope}" : "Headers={h1}");
                Content(pdf_content_text);
                PDF_end_item(p, d);
                PDF_end_item(p, r2);
                PDF_end_item(p, t1);
            },
            &msg);
        EXPECT_EQ(c.errnum, errnum) << c.fault;
        EXPECT_EQ(c.msg, msg) << c.fault;
        // The lambda leaves its page and document open, so a row that raised no error needs Renew
        // before the next one begins a document on p.
        if (errnum == 0)
            Renew();
    }
}

// Each option is refused because of the element it is given to. The same artifactsubtype=Header
// passes in OptionsBecomeAttributes, where artifacttype=Pagination stands beside it.
TEST_F(TagTest, AttributeOptionErrors)
{
    struct Case
    {
        const char *tag;
        const char *opts;
        int errnum;
        const char *msg;
    } cases[] = {
        {"P", "BBox={0 0 1 1}", 3036, "Option 'BBox' not allowed for element type 'P'"},
        {"P", "inline=true", 3036, "Option 'inline' not allowed for element type 'P'"},
        {"P", "Scope=Row", 3036, "Option 'Scope' not allowed for element type 'P'"},
        {"Table", "ListNumbering=Decimal", 3036, "Option 'ListNumbering' not allowed for element type 'Table'"},
        {"Artifact", "artifactsubtype=Header", 3036, "Option 'artifactsubtype' not allowed for element type 'Artifact'"},
        {"Artifact", "Alt=x", 3036, "Option 'Alt' not allowed for element type 'Artifact'"},
        {"Span", "id=s", 3036, "Option 'id' not allowed for element type 'Span'"},
        {"P", "Summary=x", 3036, "Option 'Summary' not allowed for element type 'P'"},
    };
    for (const Case &c : cases)
    {
        std::string msg;
        int errnum = Errnum(
            [&] {
                PDF_begin_document(p, "", 0, "tagged");
                PDF_begin_item(p, "Document", "");
                Page();
                PDF_begin_item(p, "P", "");
                // The call under test comes last, with valid items around it, so the error number
                // can be put down to this tag and its options.
                PDF_begin_item(p, c.tag, c.opts);
            },
            &msg);
        EXPECT_EQ(c.errnum, errnum) << c.tag << " " << c.opts;
        // All rows share the number 3036, so only the message shows that the right option and
        // element type were named.
        EXPECT_EQ(c.msg, msg) << c.tag << " " << c.opts;
        if (errnum == 0)
            Renew();
    }
}

} // namespace
