// Object creation containers: the written forms of every item type read back by qpdf, the
// objects and references of indirect containers, freezing per document, the errors of the
// calls and of the page option "blocks", and allocation failures while building and writing.
#include <stdio.h>
#include <stdlib.h>

#include <string>

#include "../document/doc_test_util.h"
#include "nubo/pdf_nubo_priv.h"

namespace vtest
{
namespace
{

std::string Output(const std::string &command)
{
    std::string out;
    RunCommand(command, &out);
    return out;
}

// The object number that the page's /Blocks entry names in the raw file, -1 for none.
long BlocksObjnum(const std::string &raw)
{
    size_t pos = raw.find("/Blocks ");
    return pos == std::string::npos ? -1 : atol(raw.c_str() + pos + 8);
}

// The raw body of object n in an uncompressed file ("" when absent).
std::string RawObject(const std::string &raw, long n)
{
    std::string head = "\n" + std::to_string(n) + " 0 obj\n";
    size_t pos = raw.find(head);
    if (pos == std::string::npos)
        return "";
    pos += head.size();
    size_t end = raw.find("\nendobj", pos);
    while (end > pos && raw[end - 1] == '\n')
        --end;
    return raw.substr(pos, end - pos);
}

// qpdf's view of object n, one line.
std::string QpdfObject(const std::string &path, long n)
{
    std::string out = Output("qpdf --show-object=" + std::to_string(n) + " " + ShellQuote(path));
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return out;
}

struct NuboTest : DocTest
{
    std::string path;
    std::string raw;
    long blocks = -1;

    // A page whose option "blocks" names `dict`, in a new document; reads the file back.
    // Object streams off, so that the bytes of each object can be read in the file.
    void WritePage(int dict, const char *file = "nubo.pdf",
                   const char *docopts = "objectstreams=none")
    {
        path = Path(file);
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, docopts));
        char list[64];
        snprintf(list, sizeof list, "blocks=%d", dict);
        PDF_begin_page_ext(p, 200, 200, list);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        raw = ReadFile(path);
        blocks = BlocksObjnum(raw);
        EXPECT_QPDF_OK(path);
    }

    int NewDict(const char *usage = "blocks")
    {
        return PDF_nubo_new(p, (std::string("containertype=dict usage=") + usage).c_str());
    }
    void Insert(int h, const std::string &optlist) { PDF_nubo_insert(p, h, optlist.c_str()); }
    // The error of an insertion, the object kept (Raised) or renewed (InsertErrnum). The option
    // list is built here, outside the frames that the error unwinds.
    int Raised(int h, const std::string &optlist)
    {
        return VTEST_PDF_ERRNUM(p, PDF_nubo_insert(p, h, optlist.c_str()));
    }
    int InsertErrnum(int h, const std::string &optlist, std::string *msg = nullptr)
    {
        return Errnum([&] { PDF_nubo_insert(p, h, optlist.c_str()); }, msg);
    }
};

// Each item type in a Blocks dictionary under the key v: the exact bytes written and what
// qpdf reads there.
TEST_F(NuboTest, ItemTypesAreWrittenInTheirPdfForms)
{
    struct Row
    {
        const char *what, *optlist, *raw, *qpdf;
    } rows[] = {
        {"integer", "type=integer value=-42", "/v -42", "/v -42"},
        {"boolean, any case", "type=boolean value=TRUE", "/v true", "/v true"},
        {"false", "type=boolean value=false", "/v false", "/v false"},
        {"name with a delimiter", "type=name value={a b}", "/v/a#20b", "/v /a#20b"},
        {"float", "type=float value=1.5", "/v 1.5", "/v 1.5"},
        {"percentage", "type=percentage value=50%", "/v[50 (%)]", "/v [ 50 (%) ]"},
        {"percentage with a fraction", "type=percentage value=12.5%", "/v[12.5 (%)]",
         "/v [ 12.5 (%) ]"},
        {"string", "type=string value={a (b)}", "/v(a \\(b\\))", "/v (a \\(b\\))"},
        // an empty string must still be a string, not a missing value
        {"empty string", "type=string value={}", "/v()", "/v ()"},
        {"colour", "type=color value={rgb 1 0 0}", "/v[/DeviceRGB[1 0 0]]",
         "/v [ /DeviceRGB [ 1 0 0 ] ]"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        int d = NewDict();
        Insert(d, std::string("key=v ") + r.optlist);
        WritePage(d);
        std::string body = RawObject(raw, blocks);
        EXPECT_EQ("<<" + std::string(r.raw) + ">>", body);
        EXPECT_EQ("<< " + std::string(r.qpdf) + " >>", QpdfObject(path, blocks));
    }
}

// A spot colour inserted by its handle outlives the document it was made in: the item keeps
// the colour's name and alternate, written the same into a document that defines other spot
// colours or none.
TEST_F(NuboTest, SpotColourItemKeepsItsNameAcrossDocuments)
{
    int d = NewDict();
    const char *want = "<</v[[/Separation/SpotB]0.5[/DeviceGray 0.8]]>>";
    for (int doc = 0; doc < 2; ++doc)
    {
        SCOPED_TRACE(doc);
        path = Path("spot" + std::to_string(doc) + ".pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "objectstreams=none"));
        // the second document has a spot colour of its own where the first had SpotB
        PDF_setcolor(p, "fill", "gray", doc == 0 ? 0.8 : 0.2, 0, 0, 0);
        int spot = PDF_makespotcolor(p, doc == 0 ? "SpotB" : "SpotA", 0);
        if (doc == 0)
            Insert(d, "type=color key=v value={spot " + std::to_string(spot) + " 0.5}");
        PDF_begin_page_ext(p, 200, 200, ("blocks=" + std::to_string(d)).c_str());
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
        raw = ReadFile(path);
        EXPECT_EQ(want, RawObject(raw, BlocksObjnum(raw)));
        EXPECT_QPDF_OK(path);
    }
}

// An array of an integer, a name, a direct dict and an indirect dict: the direct one inline,
// the indirect one as a reference to its own object, written after its holder.
TEST_F(NuboTest, DirectContainersInlineIndirectOnesAsObjects)
{
    int arr = PDF_nubo_new(p, "containertype=array usage=blocks");
    int inner = NewDict();
    Insert(inner, "type=boolean key=k value=true");
    int ref = NewDict();
    Insert(ref, "type=name key=C value=X");
    Insert(arr, "type=integer value=1");
    Insert(arr, "type=name value=N");
    Insert(arr, "type=dict value=" + std::to_string(inner));
    Insert(arr, "type=dict direct=false value=" + std::to_string(ref));
    // a place never filled stays null
    Insert(arr, "type=integer index=5 value=9");
    int d = NewDict();
    Insert(d, "type=array key=a value=" + std::to_string(arr));
    WritePage(d);

    std::string body = RawObject(raw, blocks);
    size_t at = body.find(" 0 R");
    ASSERT_NE(at, std::string::npos) << body;
    long refnum = atol(body.c_str() + body.rfind(' ', at - 1) + 1);
    EXPECT_EQ("<</a[ 1/N<</k true>> " + std::to_string(refnum) + " 0 R null 9]>>", body);
    EXPECT_EQ("<</C/X>>", RawObject(raw, refnum));
    // objects follow the handles: the referenced dict was made before its holder
    EXPECT_GT(raw.find("\n" + std::to_string(blocks) + " 0 obj"),
              raw.find("\n" + std::to_string(refnum) + " 0 obj"));
    EXPECT_EQ("<< /a [ 1 /N << /k true >> " + std::to_string(refnum) + " 0 R null 9 ] >>",
              QpdfObject(path, blocks));
    // the page refers to it in the Block format
    std::string json = Output("qpdf --json --json-key=pages " + ShellQuote(path));
    std::string page = QpdfObject(path, atol(json.c_str() + json.find("\"object\": \"") + 11));
    EXPECT_NE(page.find("/PieceInfo << /Vellox << /LastModified ("), std::string::npos) << page;
    EXPECT_NE(page.find("/BlockProducer (Vellox "), std::string::npos) << page;
    // in the file the entries stand in the order of the Block format
    EXPECT_NE(raw.find("/PieceInfo<</Vellox<</LastModified (D:"), std::string::npos);
    EXPECT_NE(raw.find("/Private<</Blocks " + std::to_string(blocks) +
                       " 0 R/Version 10.0/BlockProducer (Vellox "),
              std::string::npos);
    EXPECT_EQ(page.find("/IgnoreID"), std::string::npos) << page;
}

// A container is frozen once written; after the document it can change and is written again
// under a new number. Two holders of one indirect dict share its single object.
TEST_F(NuboTest, WrittenContainersFreezeUntilTheDocumentEnds)
{
    int shared = NewDict();
    Insert(shared, "type=name key=Name value=s");
    int d = NewDict();
    Insert(d, "type=dict direct=false key=s value=" + std::to_string(shared));
    path = Path("frozen.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "objectstreams=none"));
    PDF_begin_page_ext(p, 200, 200, ("blocks=" + std::to_string(d)).c_str());
    PDF_end_page_ext(p, "");
    // the same dict on a second page is only referred to again
    PDF_begin_page_ext(p, 200, 200, ("blocks=" + std::to_string(d)).c_str());
    PDF_end_page_ext(p, "");
    std::string msg;
    int e = Raised(shared, "type=integer key=m value=2");
    EXPECT_EQ(3904, e);
    EXPECT_STREQ("Can't insert value into frozen dict container with handle 0 since it has "
                 "already been used",
                 PDF_get_errmsg(p));
    Delete();
    p = env.New();

    // across documents: the containers of a new object are written again in each document
    shared = NewDict();
    Insert(shared, "type=name key=Name value=s");
    d = NewDict();
    Insert(d, "type=dict direct=false key=s value=" + std::to_string(shared));
    WritePage(d, "doc1.pdf");
    std::string first = raw;
    long first_blocks = blocks;
    Insert(shared, "type=integer key=m value=2");
    WritePage(d, "doc2.pdf");
    EXPECT_NE(first.find("<</Name/s>>"), std::string::npos);
    EXPECT_NE(raw.find("<</Name/s/m 2>>"), std::string::npos);
    EXPECT_EQ(first_blocks, blocks) << "numbered afresh in the same order";
    // one object per container in each file
    EXPECT_EQ(raw.find("<</Name/s/m 2>>"), raw.rfind("<</Name/s/m 2>>"));
}

// A dict that holds itself indirectly is one object referring to itself.
TEST_F(NuboTest, IndirectSelfReferenceIsAccepted)
{
    int b = NewDict();
    Insert(b, "type=name key=Name value=b1");
    Insert(b, "type=dict direct=false key=me value=" + std::to_string(b));
    int d = NewDict();
    Insert(d, "type=dict direct=false key=b1 value=" + std::to_string(b));
    WritePage(d);
    long bnum = atol(RawObject(raw, blocks).c_str() + 6);
    EXPECT_EQ("<</b1 " + std::to_string(bnum) + " 0 R>>", RawObject(raw, blocks));
    EXPECT_EQ("<</Name/b1/me " + std::to_string(bnum) + " 0 R>>", RawObject(raw, bnum));
}

// Removing, replacing and deleting: an array keeps its length, a dict moves its last entry,
// deleted containers leave nulls in arrays and nothing in dicts.
TEST_F(NuboTest, RemoveAndDeleteKeepTheRestWritable)
{
    int arr = PDF_nubo_new(p, "containertype=array usage=blocks type=integer values={1 2 3}");
    Insert(arr, "type=integer index=1 value=7");
    PDF_nubo_remove(p, arr, "index=0");
    PDF_nubo_remove(p, arr, "index=99");
    int gone = NewDict();
    int kept = NewDict();
    Insert(kept, "type=name key=Name value=kept");
    Insert(kept, "type=dict key=g value=" + std::to_string(gone));
    int d = NewDict();
    for (const char *k : {"a", "b", "c"})
        Insert(d, std::string("type=integer value=1 key=") + k);
    PDF_nubo_remove(p, d, "key=a");
    Insert(d, "type=array key=arr value=" + std::to_string(arr));
    Insert(d, "type=dict key=kept value=" + std::to_string(kept));
    Insert(arr, "type=dict value=" + std::to_string(gone));
    PDF_nubo_delete(p, gone, "");
    WritePage(d);
    EXPECT_EQ("<</c 1/b 1/arr[ null 7 3 null]/kept<</Name/kept>>>>", RawObject(raw, blocks));

    // recursive deletion takes what the container reaches, shared or cyclic
    int a = NewDict(), b = NewDict();
    Insert(a, "type=dict direct=false key=b value=" + std::to_string(b));
    Insert(b, "type=dict direct=false key=a value=" + std::to_string(a));
    int next = NewDict();
    PDF_nubo_delete(p, a, "recursive=true");
    EXPECT_EQ(next + 1, NewDict()) << "handles are not reused";
    EXPECT_EQ(3900, InsertErrnum(b, "type=integer key=x value=1"));
}

// Direct cycles are refused and leave both containers as they were; indirect ones pass.
TEST_F(NuboTest, DirectCyclesAreRefusedAndUndone)
{
    int a = NewDict(), b = NewDict(), c = NewDict();
    Insert(a, "type=dict key=b value=" + std::to_string(b));
    Insert(b, "type=dict key=c value=" + std::to_string(c));
    std::string msg;
    int e = Raised(c, "type=dict key=a value=" + std::to_string(a));
    EXPECT_EQ(3902, e);
    EXPECT_STREQ("Insertion of container with handle 0 into container with handle 2 creates "
                 "forbidden cycle of direct objects",
                 PDF_get_errmsg(p));
    // the refused value is not in the receiver, so no later write could recurse forever
    EXPECT_EQ(0, pdf_nubo_get_cntnr(p, c)->count);
    EXPECT_EQ(1, pdf_nubo_get_cntnr(p, a)->count);
    Delete();
    p = env.New();
    a = NewDict();
    e = Raised(a, "type=dict key=self value=" + std::to_string(a));
    EXPECT_EQ(3902, e);
    EXPECT_STREQ("Insertion of container with handle 0 into container with handle 0 creates "
                 "forbidden cycle of direct objects",
                 PDF_get_errmsg(p));
    EXPECT_EQ(0, pdf_nubo_get_cntnr(p, a)->count);
    Delete();
    p = env.New();

    // with one of the two references indirect there is no cycle of direct objects
    a = NewDict();
    b = NewDict();
    Insert(b, "type=name key=Name value=b");
    Insert(a, "type=dict key=b value=" + std::to_string(b));
    Insert(b, "type=dict direct=false key=a value=" + std::to_string(a));
    WritePage(a);
    EXPECT_EQ("<</b<</Name/b/a " + std::to_string(blocks) + " 0 R>>>>", RawObject(raw, blocks));
}

// Errors of the calls, each on a fresh object, with their texts.
TEST_F(NuboTest, ErrorsOfTheCalls)
{
    struct Row
    {
        const char *what;
        const char *setup;  // option list of a new container (handle 0), or null
        const char *insert; // inserted into handle 0 (or the remove/delete call below)
        int call;           // 0 insert, 1 remove, 2 new with `insert`, 3 delete handle 99
        int errnum;
        const char *msg;
    } rows[] = {
        {"unknown handle", "containertype=dict", "type=integer key=k value=1", 4, 3900,
         "Invalid container handle 99"},
        {"no value", "containertype=array", "type=integer", 0, 1428,
         "Required option 'value' | 'values' is missing"},
        {"empty list", "containertype=array", "", 0, 1428,
         "Required option 'value' | 'values' is missing"},
        {"no type", "containertype=array", "value=1", 0, 1428, "Required option 'type' is missing"},
        {"bad boolean in an array", "containertype=array", "type=boolean value=yes", 0, 3928,
         "Option 'value' has bad boolean value 'yes' for index 0"},
        {"bad integer in values", "containertype=array", "type=integer values={1 x}", 0, 3928,
         "Option 'values' has bad integer value 'x' for index 1"},
        // numbers no PDF number holds: refused here, not at the end of the page
        {"float beyond PDF numbers", "containertype=dict", "type=float key=k value=3e9", 0, 3930,
         "Option 'value' has bad float value '3e9' for key 'k'"},
        {"huge float in an array", "containertype=array", "type=float values={1 1e300}", 0, 3928,
         "Option 'values' has bad float value '1e300' for index 1"},
        {"percentage beyond PDF numbers", "containertype=dict usage=blocks",
         "type=percentage key=k value=5e10%", 0, 3930,
         "Option 'value' has bad percentage value '5e10%' for key 'k'"},
        {"percentage without %", "containertype=dict usage=blocks",
         "type=percentage key=k value=50", 0, 3930,
         "Option 'value' has bad percentage value '50' for key 'k'"},
        {"value and values", "containertype=array", "type=integer value=1 values={2}", 0, 1450,
         "Option 'value' must not be combined with option 'values'"},
        {"values into a dict", "containertype=dict", "type=integer key=k values={1}", 0, 3918,
         "Option 'values' only allowed for containers of type 'array'"},
        {"dict without key", "containertype=dict", "type=integer value=5", 0, 3908,
         "Option 'key' is required for insertion into an object of type 'dict'"},
        {"colour outside blocks", "containertype=dict", "type=color key=c value={rgb 1 0 0}", 0,
         1414, "Option 'type' has bad keyword 'color'"},
        {"pattern colour", "containertype=dict usage=blocks", "type=color key=c value={pattern 1}",
         0, 1414, "Option 'value' has bad keyword 'pattern'"},
        {"name too long", "containertype=array",
         "type=name "
         "value="
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"
         "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
         0, 1468, "Option 'value': Too long value length '129'"},
        {"unknown container value", "containertype=array", "type=dict value=7", 0, 1118,
         "Handle parameter or option of type 'container' has bad value 7"},
        {"richmedia dict", nullptr, "containertype=dict usage=richmediaargs", 2, 1414,
         "Option 'type' has bad keyword 'dict'"},
        {"richmedia name", "containertype=array usage=richmediaargs", "type=name value=n", 0, 1414,
         "Option 'type' has bad keyword 'name'"},
        {"dpm key", "containertype=dict usage=dpm", "type=integer key={a b} value=1", 0, 3620,
         "Dictionary key 'a b' contains unsupported characters (currently only ASCII subset of "
         "XML NMTOKEN characters allowed)"},
        {"remove without index", "containertype=array", "", 1, 3912,
         "Option 'index' is required for removing an object from a container of type 'array'"},
        {"remove without key", "containertype=dict", "", 1, 3910,
         "Option 'key' is required for removing an object from a container of type 'dict' or "
         "'stream'"},
        // a stream has no data and no writer: it takes no values, and no container holds one
        {"value into a stream", "containertype=stream", "key=k value=1", 0, 1439,
         "Option 'value' for a container of type 'stream' not supported in this configuration "
         "(this "
         "build or object takes no such option or value: leave it out)"},
        // an index far past the end would allocate billions of nulls
        {"index past the array limit", "containertype=array",
         "type=integer index=2147483646 value=1", 0, 1418,
         "Value 2147483646 for option 'index' is too large (maximum 1048575)"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        if (r.setup != nullptr)
        {
            ASSERT_EQ(0, PDF_nubo_new(p, r.setup));
        }
        std::string msg;
        int e = Errnum(
            [&]
            {
                if (r.call == 0)
                    PDF_nubo_insert(p, 0, r.insert);
                else if (r.call == 1)
                    PDF_nubo_remove(p, 0, r.insert);
                else if (r.call == 4)
                    PDF_nubo_insert(p, 99, r.insert);
                else
                    PDF_nubo_new(p, r.insert);
            },
            &msg);
        EXPECT_EQ(r.errnum, e);
        EXPECT_EQ(r.msg, msg);
        PDF_delete(p);
        p = env.New();
    }
    // a container value of the wrong type, and a stream as a value
    int arr = PDF_nubo_new(p, "containertype=array");
    int e;
    std::string msg;
    e = InsertErrnum(arr, "type=dict value=" + std::to_string(arr), &msg);
    EXPECT_EQ(3926, e);
    EXPECT_EQ("Type 'array' of the container handle 0 inserted at index 0 does not match the value "
              "'dict' of the 'type' option",
              msg);
    int s = PDF_nubo_new(p, "containertype=stream");
    int d = PDF_nubo_new(p, "containertype=dict");
    e = InsertErrnum(d, "type=stream key=s value=" + std::to_string(s), &msg);
    EXPECT_EQ(1414, e);
    EXPECT_EQ("Option 'type' has bad keyword 'stream'", msg);
    int blocks = NewDict(), any = NewDict("any");
    e = InsertErrnum(blocks, "type=dict key=k value=" + std::to_string(any), &msg);
    EXPECT_EQ(3914, e);
    EXPECT_EQ("The 'usage' options of the container and the inserted container handle 1 don't "
              "match (key 'k', container: 'blocks', inserted container: 'any')",
              msg);
}

// The page option "blocks": a dict of usage blocks whose Block dictionaries name themselves.
TEST_F(NuboTest, PageBlocksOptionChecksTheDictionary)
{
    struct Row
    {
        const char *what;
        const char *container;
        const char *block; // inserted into a Block dict stored under b1, or null
        int errnum;
        const char *msg;
    } rows[] = {
        {"an array", "containertype=array usage=blocks", nullptr, 3920,
         "Only dictionary handles may be specified via option 'blocks'"},
        {"usage any", "containertype=dict", nullptr, 3922,
         "The dictionary provided via option 'blocks' was not created with option 'usage=blocks'"},
        {"no Name", "containertype=dict usage=blocks", "type=integer key=x value=1", 3932,
         "Block dictionary stored under key 'b1' has no 'Name' entry"},
        {"other Name", "containertype=dict usage=blocks", "type=name key=Name value=b2", 3934,
         "Block dictionary stored under key 'b1' has different value 'b2' for 'Name' key (must be "
         "identical)"},
        {"Name as a string", "containertype=dict usage=blocks", "type=string key=Name value=b1",
         3936,
         "Block dictionary stored under key 'b1' has wrong type 'string' (must be of type 'name'"},
        {"good Block", "containertype=dict usage=blocks", "type=name key=Name value=b1", 0, ""},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        int h = PDF_nubo_new(p, r.container);
        if (r.block != nullptr)
        {
            int b = NewDict();
            Insert(b, r.block);
            Insert(h, "type=dict key=b1 value=" + std::to_string(b));
            Insert(h, "type=integer key=notablock value=3");
        }
        path = Path("blocks_option.pdf");
        ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
        std::string msg, opt = "blocks=" + std::to_string(h);
        int e = Errnum(
            [&]
            {
                PDF_begin_page_ext(p, 100, 100, opt.c_str());
                PDF_end_page_ext(p, "");
                PDF_end_document(p, "");
            },
            &msg);
        EXPECT_EQ(r.errnum, e);
        if (e != 0)
        {
            EXPECT_EQ(r.msg, msg);
        }
        else
        {
            EXPECT_QPDF_OK(path);
        }
        PDF_delete(p);
        p = env.New();
    }
    // given at the end of the page too
    int d = NewDict();
    path = Path("blocks_end.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "objectstreams=none"));
    PDF_begin_page_ext(p, 100, 100, "");
    PDF_end_page_ext(p, ("blocks=" + std::to_string(d)).c_str());
    PDF_end_document(p, "");
    EXPECT_QPDF_OK(path);
    EXPECT_NE(ReadFile(path).find("/PieceInfo<</Vellox<<"), std::string::npos);
}

// The page's Blocks dict is checked again when the page ends: one the client deleted meanwhile
// is an unknown handle there, not a dangling reference in the file.
TEST_F(NuboTest, PageBlocksDeletedBeforeThePageEnds)
{
    int d = NewDict();
    path = Path("blocks_deleted.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, ""));
    PDF_begin_page_ext(p, 100, 100, ("blocks=" + std::to_string(d)).c_str());
    PDF_nubo_delete(p, d, "");
    std::string msg;
    EXPECT_EQ(3900, Errnum([&] { PDF_end_page_ext(p, ""); }, &msg));
    EXPECT_EQ("Invalid container handle " + std::to_string(d), msg);
}

// Merging two Blocks dictionaries: a new dict with the entries of both in order, sharing
// their containers; a common key creates nothing and is reported.
TEST_F(NuboTest, MergedBlocksDictionariesShareTheirBlocks)
{
    int b = NewDict();
    Insert(b, "type=name key=Name value=a");
    int first = NewDict(), second = NewDict(), clash = NewDict();
    Insert(first, "type=dict key=a value=" + std::to_string(b));
    Insert(first, "type=integer key=b value=1");
    Insert(second, "type=integer key=c value=2");
    Insert(clash, "type=integer key=b value=3");
    int merged = -2;
    EXPECT_EQ(nullptr, pdf_nubo_merge_dicts(p, pdf_nubo_usage_blocks, first, second, &merged));
    EXPECT_EQ(clash + 1, merged);
    int none = -2;
    EXPECT_STREQ("b", pdf_nubo_merge_dicts(p, pdf_nubo_usage_blocks, first, clash, &none));
    EXPECT_EQ(-1, none);
    EXPECT_FALSE(pdf_nubo_cntnr_exists(p, merged + 1)) << "nothing created for a clash";
    // the shared Block changes in both
    Insert(b, "type=integer key=late value=4");
    WritePage(merged);
    EXPECT_EQ("<</a<</Name/a/late 4>>/b 1/c 2>>", RawObject(raw, blocks));
}

// The log class nubo: level 1 tells a self-reference, level 2 adds the dumps of all
// containers after each insertion, level 3 the object numbers given while writing.
TEST_F(NuboTest, TraceLevelsOfTheNuboClass)
{
    for (int level = 1; level <= 3; ++level)
    {
        SCOPED_TRACE(level);
        std::string log = Path("nubo" + std::to_string(level) + ".log");
        remove(log.c_str());
        PDF_set_option(p, ("logging={filename={" + log +
                           "} flush classes={nubo=" + std::to_string(level) + "}}")
                              .c_str());
        int d = NewDict();
        int arr = PDF_nubo_new(p, "containertype=array usage=blocks");
        Insert(d, "type=array direct=false key=x value=" + std::to_string(arr));
        WritePage(d, "traced.pdf");
        int self = NewDict();
        EXPECT_EQ(3902, InsertErrnum(self, "type=dict key=s value=" + std::to_string(self)));
        std::string text = ReadFile(log);
        EXPECT_NE(text.find("pdf_nubo_find_direct_cycle: Container with handle 2 references itself "
                            "directly"),
                  std::string::npos);
        EXPECT_EQ(level >= 2, text.find("\t'pdf_nubo_do_insert': NUBO dump\n\t\tdict container 0 "
                                        "(handle 0)\n\t\t\titem 0: type 'array' indirect container "
                                        "index 1\n") != std::string::npos);
        EXPECT_EQ(level >= 3,
                  text.find("pdf_nubo_cntnr_item_alloc_ids: Handle 1: Item is not direct "
                            "and did not have an id, new id") != std::string::npos);
    }
}

// A binding that counts handles from 1 gives and takes them so, in values and messages too.
TEST_F(NuboTest, HandlesCountFromOneForSuchBindings)
{
    p->pdc->hastobepos = pdc_true;
    int b = NewDict();
    EXPECT_EQ(1, b);
    Insert(b, "type=name key=Name value=b1");
    int d = NewDict();
    Insert(d, "type=dict key=b1 value=" + std::to_string(b));
    WritePage(d);
    EXPECT_EQ("<</b1<</Name/b1>>>>", RawObject(raw, blocks));
    std::string msg;
    EXPECT_EQ(3902, InsertErrnum(b, "type=dict key=up value=" + std::to_string(d), &msg));
    EXPECT_EQ("Insertion of container with handle 2 into container with handle 1 creates forbidden "
              "cycle of direct objects",
              msg);
}

// Nesting deeper than any recursion could take is built, checked and written in linear
// steps; qpdf reads files up to its own depth limit, so the file written is a shallow one.
TEST_F(NuboTest, DeepDirectNestingNeedsNoRecursion)
{
    const int depth = 200000;
    // below an array, where the Block checks do not look
    int top = NewDict();
    int arr = PDF_nubo_new(p, "containertype=array usage=blocks");
    Insert(top, "type=array key=x value=" + std::to_string(arr));
    int cur = NewDict();
    Insert(arr, "type=dict value=" + std::to_string(cur));
    for (int i = 0; i < depth; ++i)
    {
        int next = NewDict();
        Insert(cur, "type=dict key=d value=" + std::to_string(next));
        cur = next;
    }
    path = Path("deep.pdf");
    ASSERT_EQ(1, PDF_begin_document(p, path.c_str(), 0, "objectstreams=none"));
    PDF_begin_page_ext(p, 100, 100, ("blocks=" + std::to_string(top)).c_str());
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    std::string deep = ReadFile(path);
    EXPECT_NE(deep.find("<</d<</d<</d"), std::string::npos);
    EXPECT_NE(deep.find(">>>>>>>>"), std::string::npos);
    remove(path.c_str());
    // a cycle closed at the bottom of the chain is still found
    EXPECT_EQ(3902, InsertErrnum(cur, "type=dict key=up value=" + std::to_string(top)));
}

// Building containers of every kind and writing them, under failing allocations.
TEST(NuboSweep, AllocationSweepOverBuildingAndWriting)
{
    std::string file = TempPath("nubo_sweep.pdf");
    AllocationSweep(
        file, 20000,
        [&](PDF *q)
        {
            return VTEST_PDF_ERRNUM(
                q,
                [&]
                {
                    int arr = PDF_nubo_new(
                        q, "containertype=array usage=blocks type=integer values={1 2 3}");
                    PDF_nubo_insert(q, arr, "type=name index=6 value=N");
                    int inner = PDF_nubo_new(q, "containertype=dict usage=blocks");
                    PDF_nubo_insert(q, inner, "type=name key=Name value=b1");
                    PDF_nubo_insert(q, inner, "type=color key=c value={rgb 0 0 1}");
                    PDF_nubo_insert(q, inner, "type=string key=s value={some text}");
                    PDF_nubo_insert(q, inner, "type=percentage key=p value=5%");
                    // option lists in plain buffers: a failing allocation unwinds these frames
                    char list[96];
                    snprintf(list, sizeof list, "type=array key=a direct=false value=%d", arr);
                    PDF_nubo_insert(q, inner, list);
                    int d = PDF_nubo_new(q, "containertype=dict usage=blocks");
                    snprintf(list, sizeof list, "type=dict key=b1 value=%d", inner);
                    PDF_nubo_insert(q, d, list);
                    PDF_nubo_remove(q, arr, "index=0");
                    int gone = PDF_nubo_new(q, "containertype=dict usage=blocks");
                    PDF_nubo_insert(q, gone, "type=string key=x value=y");
                    PDF_nubo_delete(q, gone, "recursive=true");
                    if (PDF_begin_document(q, file.c_str(), 0, "removefragments") != 1)
                        return;
                    snprintf(list, sizeof list, "blocks=%d", d);
                    PDF_begin_page_ext(q, 100, 100, list);
                    PDF_end_page_ext(q, "");
                    PDF_end_document(q, "");
                }());
        });
}

} // namespace
} // namespace vtest
