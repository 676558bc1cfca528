// Portfolios: folders and files, collection items, the schema, sort, split and cover sheet
// of /Collection, read back through qpdf's JSON view and pdfdetach.
#include <string>

#include "attach_test_util.h"

namespace
{
using vtest::AttachTest;
using vtest::Has;
using vtest::ReadFile;

// The JSON body of object `ref` ("14 0 R") in qpdf's JSON view, "" without it.
std::string JsonObject(const std::string &json, const std::string &ref)
{
    // The quoted "obj: prefix and the closing quote make the match exact: 4 0 R does not hit the
    // key of 14 0 R. An empty ref finds no key either, so a broken link in a chain of lookups
    // gives "" and failed expectations further on, not a wrong object.
    size_t start = json.find("\"obj:" + ref + "\"");
    if (start == std::string::npos)
        return "";
    // start + 5 steps over the five characters "obj: of this object's own key, so the search finds
    // the next key. The last object has none and runs to the end of the text.
    size_t end = json.find("\"obj:", start + 5);
    return json.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The reference that follows `key` in a JSON object body ("" without one).
std::string RefOf(const std::string &obj, const std::string &key)
{
    // Only an indirect reference of generation 0 matches; a direct value counts as absent. The key
    // goes into the pattern unescaped, and the first match in obj wins, so obj should be the body
    // of one object.
    std::smatch m;
    if (std::regex_search(obj, m, std::regex("\"" + key + "\": \"(\\d+ 0 R)\"")))
        return m[1];
    return "";
}

// Collection() fills json as a side effect, and the tests then follow references through it with
// RefOf() and JsonObject(). It has to run after PDF_end_document, when the file is complete, and
// again for each new document.
struct PortfolioTest : AttachTest
{
    // The whole JSON view from the last Collection() call, also streamed into the failure message
    // when no collection is found.
    std::string json;
    std::string Collection()
    {
        json = vtest::ToolOutput("qpdf --json --json-key=qpdf", path);
        // the catalog is the one object that refers to it
        std::smatch m;
        // The match holds iterators into json, so json must stay unchanged until m[1] has been
        // read. A collection written directly into the catalog would not match and would give "".
        if (!std::regex_search(json, m, std::regex("\"/Collection\": \"(\\d+ 0 R)\"")))
            return "";
        return JsonObject(json, m[1]);
    }
};

// Builds A under the root, B and C under A, and another C under B. The calls return handles from
// 0, while /ID 0 belongs to the root in the file, so each folder's /ID is its handle plus one.
TEST_F(PortfolioTest, FolderTreeWithChildNextAndFree)
{
    ASSERT_EQ(1, Begin("tree.pdf", "compatibility=1.7ext3"));
    // -1 as parent stands for the root, which has no handle of its own; the later calls pass the
    // handles returned here.
    int a = PDF_add_portfolio_folder(p, -1, "A", 0, "description={first}");
    int b = PDF_add_portfolio_folder(p, a, "B", 0, "");
    int c = PDF_add_portfolio_folder(p, a, "C", 0, "fieldlist={{key=k value=v}}");
    EXPECT_EQ(0, a);
    EXPECT_EQ(1, b);
    EXPECT_EQ(2, c);
    // the same name under another parent is another folder
    EXPECT_EQ(3, PDF_add_portfolio_folder(p, b, "C", 0, ""));
    EXPECT_EQ(1, PDF_add_portfolio_file(p, -1, "docs/report.txt", 0, ""));
    // The same file is accepted twice because the two entries lie in different folders and so get
    // different keys.
    EXPECT_EQ(1, PDF_add_portfolio_file(p, b, "docs/report.txt", 0, ""));
    OnePage();
    PDF_end_document(p, "portfolio={coversheet=report.txt}");
    ASSERT_QPDF_OK(path);

    std::string coll = Collection();
    ASSERT_FALSE(coll.empty()) << json;
    // the cover sheet is the root file under its full key
    EXPECT_TRUE(Has(coll, "\"/D\": \"u:<0>report.txt\"")) << coll;
    std::string root = JsonObject(json, RefOf(coll, "/Folders"));
    EXPECT_TRUE(Has(root, "\"/ID\": 0")) << root;
    // /Free starts at the first unused ID: the root takes 0 and the four folders take 1 to 4,
    // which leaves 5 up to 2147483647.
    EXPECT_TRUE(Has(root, "\"/Free\": \\[\\s*5,\\s*2147483647\\s*\\]")) << root;
    EXPECT_TRUE(Has(root, "\"/Name\": \"u:\"")) << root;
    EXPECT_FALSE(Has(root, "/Parent|/Next")) << root;
    // From here the tree is walked as a reader would do it: /Child leads to the first folder one
    // level down and /Next to its sibling.
    std::string fa = JsonObject(json, RefOf(root, "/Child"));
    EXPECT_TRUE(Has(fa, "\"/ID\": 1") && Has(fa, "\"/Name\": \"u:A\"") && Has(fa, "\"/Desc\": \"u:first\""))
        << fa;
    EXPECT_FALSE(Has(fa, "/Next")) << fa;
    std::string fb = JsonObject(json, RefOf(fa, "/Child"));
    EXPECT_TRUE(Has(fb, "\"/ID\": 2") && Has(fb, "\"/Name\": \"u:B\"")) << fb;
    // Siblings are linked in the order of creation, so B leads to C, and C ends the chain without
    // /Next.
    std::string fc = JsonObject(json, RefOf(fb, "/Next"));
    EXPECT_TRUE(Has(fc, "\"/ID\": 3") && Has(fc, "\"/Name\": \"u:C\"")) << fc;
    EXPECT_FALSE(Has(fc, "/Child|/Next")) << fc;
    // A folder's fieldlist is stored in a separate item object behind /CI. Without a type the
    // value is text, shown by qpdf with the prefix u:.
    EXPECT_TRUE(Has(JsonObject(json, RefOf(fc, "/CI")), "\"/k\": \"u:v\""));
    std::string fd = JsonObject(json, RefOf(fb, "/Child"));
    EXPECT_TRUE(Has(fd, "\"/ID\": 4") && Has(fd, "\"/Name\": \"u:C\"")) << fd;
    // The inner C has to point back to B, which is the same reference that A gives as /Child.
    EXPECT_EQ(RefOf(fd, "/Parent"), RefOf(fa, "/Child"));

    // the embedded-files keys carry the folder's /ID
    std::string names = vtest::MutoolShow(path, "trailer/Root/Names/EmbeddedFiles");
    // The number in the key is the /ID, not the handle: the file added to folder b, handle 1, gets
    // <2>, and the root file gets <0>.
    EXPECT_TRUE(Has(names, "\\(<0>report.txt\\)") && Has(names, "\\(<2>report.txt\\)")) << names;
    EXPECT_TRUE(Has(DetachList(), "2 embedded files"));
    EXPECT_EQ(vtest::ReportBytes(), DetachSave(2));
}

// Runs at 1.7 and at 1.7ext3, where folders would be allowed, to show that the <0> prefix depends
// on folders being present and not on the version.
TEST_F(PortfolioTest, FilesWithoutFoldersKeepTheirPlainNames)
{
    for (const char *version : {"compatibility=1.7", "compatibility=1.7ext3"})
    {
        SCOPED_TRACE(version);
        ASSERT_EQ(1, Begin("plain.pdf", version));
        EXPECT_EQ(1, PDF_add_portfolio_file(p, -1, "docs/report.txt", 0, "description={d}"));
        OnePage();
        PDF_end_document(p, "portfolio={initialview=tile}");
        ASSERT_QPDF_OK(path);
        std::string coll = Collection();
        EXPECT_TRUE(Has(coll, "\"/View\": \"/T\"")) << coll;
        EXPECT_FALSE(Has(coll, "/Folders")) << coll;
        std::string names = vtest::MutoolShow(path, "trailer/Root/Names/EmbeddedFiles");
        EXPECT_TRUE(Has(names, "\\(report.txt\\)")) << names;
    }
}

// Each row writes a document with one file and matches patterns against its /Collection object.
// The patterns span neighbouring entries in their order, with \s* for the line breaks of the JSON
// view.
TEST_F(PortfolioTest, SchemaSortSplitAndItems)
{
    struct Row
    {
        const char *what;
        // Options of PDF_add_portfolio_file; an empty string attaches the file without any items.
        const char *file;
        // The text between the braces of portfolio={...}, given at the end of the document.
        const char *portfolio;
        // A pattern that ends in a closing brace also proves what is absent: field b sets neither
        // order, visible nor editable, so its dictionary stops after /Subtype. In the sort row,
        // descending becomes false and the unmarked second field true, giving /A [false true].
        std::vector<std::string> expect; // patterns in the /Collection object
    } rows[] = {
        {"schema fields are sorted by key", "fieldlist={{key=b value=x} {key=a value=1e3 type=number}}",
         "schema={{key=b label=B} {key=a label=A type=number order=2 visible=false editable=true} "
         "{key=_size label=Size}}",
         {"\"/Schema\": \\{\\s*\"/Type\": \"/CollectionSchema\",\\s*\"/_size\": \\{\\s*\"/N\": "
          "\"u:Size\",\\s*\"/Subtype\": \"/Size\"",
          "\"/a\": \\{\\s*\"/E\": true,\\s*\"/N\": \"u:A\",\\s*\"/O\": 2,\\s*\"/Subtype\": \"/N\",\\s*\"/V\": false",
          "\"/b\": \\{\\s*\"/N\": \"u:B\",\\s*\"/Subtype\": \"/S\"\\s*\\}"}},
        {"several sort fields with a descending one", "",
         "sort={{Name descending} Size}",
         {"\"/Sort\": \\{\\s*\"/A\": \\[\\s*false,\\s*true\\s*\\],\\s*\"/S\": \\[\\s*\"/Name\",\\s*\"/Size\"\\s*\\]"}},
        {"one ascending sort field has no /A", "", "sort={Name}",
         {"\"/Sort\": \\{\\s*\"/S\": \"/Name\",\\s*\"/Type\": \"/CollectionSort\"\\s*\\}"}},
        {"a split without direction writes its position", "", "split={position=30%}",
         {"\"/Split\": \\{\\s*\"/Position\": 30\\s*\\}"}},
        {"direction none writes no position", "", "split={direction=none position=30}",
         {"\"/Split\": \\{\\s*\"/Direction\": \"/N\"\\s*\\}"}},
    };
    // All rows write the same file name, so Collection() has to read each result before the next
    // row starts.
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(1, Begin("schema.pdf", "compatibility=1.7"));
        EXPECT_EQ(1, PDF_add_portfolio_file(p, -1, "docs/report.txt", 0, r.file));
        OnePage();
        PDF_end_document(p, (std::string("portfolio={") + r.portfolio + "}").c_str());
        ASSERT_QPDF_OK(path);
        std::string coll = Collection();
        for (const std::string &e : r.expect)
            EXPECT_TRUE(Has(coll, e)) << e << "\n" << coll;
    }
    // number items keep their text after a blank, except an exponent, which PDF numbers
    // lack; text items are strings
    ASSERT_EQ(1, Begin("items.pdf", "compatibility=1.7 objectstreams={none}"));
    // The keys are given as b, a, c and expected as a, b, c. The prefix turns b into a subitem
    // with /D and /P, 1e3 is written out as 1000, and -2.5 stays as it is.
    PDF_add_portfolio_file(p, -1, "docs/report.txt", 0,
                           "fieldlist={{key=b value=x prefix=p} {key=a value=1e3 type=number} "
                           "{key=c value=-2.5 type=number}}");
    OnePage();
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    // This searches the raw bytes of the file and not the JSON view, because only they show how a
    // number was spelled. It relies on objectstreams={none} above: inside a compressed object
    // stream the dictionary would not be readable.
    EXPECT_TRUE(Has(ReadFile(path), "<</Type/CollectionItem/a 1000/b<</Type/CollectionSubitem/D\\(x\\)/P\\(p\\)>>/c -2.5>>"));
}

// Every row runs a whole document inside Errnum, since an error may come from the folder or file
// call or only from PDF_end_document. The error number and the exact message are both compared.
TEST_F(PortfolioTest, Errors)
{
    struct Row
    {
        const char *what;
        // Options of the document start. An empty string keeps the default version, which accepts
        // portfolio files, so those rows get as far as the error they are about.
        const char *begin;
        int step; // 0 file to the root, 1 folder, 2 file to folder 0 after a folder, 3 nothing
        const char *fileopts;
        // Cover sheet, sort fields and item types are compared with the files already added, so
        // these rows need a successful file call before the end options are read.
        const char *endopts;
        int errnum;
        const char *msg;
    } rows[] = {
        {"portfolio files need PDF 1.7", "compatibility=1.6", 0, "", "", 2194, "PDF Portfolio requires PDF 1.7"},
        {"folders need extension level 3", "compatibility=1.7", 1, "", "", 2193,
         "Folder hierarchy for PDF Portfolio requires PDF 1.7ext3"},
        {"plain 1.7 has only the root", "compatibility=1.7", 4, "", "", 1106,
         "Integer parameter 'folder' has bad value 0"},
        {"no folder and no file", "", 3, "", "portfolio={initialview=tile}", 2187,
         "Root folder for PDF Portfolio missing"},
        {"a portfolio takes no document attachments", "", 0, "",
         "attachments={{filename={docs/report.txt}}}", 2181,
         "Document option 'attachments' not allowed in a PDF Portfolio"},
        {"duplicate item keys", "", 0, "fieldlist={{key=a value=1} {key=a value=2}}", "", 2182,
         "Duplicate key 'a'"},
        {"a number item must be a number", "", 0, "fieldlist={{key=a value=12abc type=number}}", "",
         1412, "Option 'value' has bad number value '12abc'"},
        {"cover sheet not found", "", 0, "", "portfolio={coversheet=other.txt}", 2184,
         "Document name 'other.txt' not found in collection"},
        {"sort field outside the schema", "", 0, "",
         "portfolio={schema={{key=a label=A}} sort={b}}", 2192, "Field 'b' not found in schema"},
        {"bad sort direction", "", 0, "", "portfolio={sort={{a sideways}}}", 1414,
         "Option 'sort' has bad keyword 'sideways'"},
        {"item type against the schema", "", 0, "fieldlist={{key=a value=x}}",
         "portfolio={schema={{key=a label=A type=date}}}", 2188,
         "Type of key 'a' doesn't match type of corresponding key defined for file 'report.txt'"},
        {"duplicate schema keys", "", 0, "", "portfolio={schema={{key=a label=A} {key=a label=B}}}", 2182,
         "Duplicate key 'a'"},
        {"custom view below extension level 3", "compatibility=1.7", 0, "",
         "portfolio={initialview=custom}", 1432, "Option 'initialview=custom' is not supported in PDF 1.7"},
        {"custom view without navigator", "compatibility=1.7ext3", 0, "",
         "portfolio={initialview=custom}", 1428, "Required option 'navigator' is missing"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string msg;
        EXPECT_EQ(r.errnum, Errnum([&] {
            Begin("pferr.pdf", r.begin);
            if (r.step == 0)
                PDF_add_portfolio_file(p, -1, "docs/report.txt", 0, r.fileopts);
            if (r.step == 1)
                PDF_add_portfolio_folder(p, -1, "A", 0, "");
            // No folder has been created in this document, so handle 0 does not exist and only -1
            // would be accepted.
            if (r.step == 4)
                PDF_add_portfolio_file(p, 0, "docs/report.txt", 0, "");
            OnePage();
            PDF_end_document(p, r.endopts);
        }, &msg));
        EXPECT_EQ(r.msg, msg);
        // The rows name their file by a relative path, so the search path is set again after each
        // Errnum. FolderNames, which loads no file, does without it.
        SearchPath();
    }
}

// The first call always creates A, so the last row has a name to collide with, and the other rows
// fail on their second name alone. The error comes from the folder call itself, so no page and no
// document end are needed.
TEST_F(PortfolioTest, FolderNames)
{
    struct Row
    {
        const char *what;
        std::string name;
        int errnum;
        // Null means that only the error number is compared.
        const char *msg;
    } rows[] = {
        {"a final full stop", "A.", 1478, nullptr},
        {"a slash", "a/b", 1474, nullptr},
        {"256 characters", std::string(256, 'x'), 1476, nullptr},
        {"empty", "", 1100, "Parameter 'foldername' is empty"},
        {"a second A under the root", "A", 2191, "Duplicate folder name 'A'"},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string msg;
        EXPECT_EQ(r.errnum, Errnum([&] {
            Begin("names.pdf", "compatibility=1.7ext3");
            PDF_add_portfolio_folder(p, -1, "A", 0, "");
            PDF_add_portfolio_folder(p, -1, r.name.c_str(), 0, "");
        }, &msg));
        if (r.msg != nullptr)
        {
            EXPECT_EQ(r.msg, msg);
        }
    }
}

// In PDF/A-3 mode the file has to appear in the catalog's /AF array with its relationship, and the
// fieldlist must leave no trace in the file specification.
TEST_F(PortfolioTest, PdfA3FilesAreAssociatedFilesAtTheRoot)
{
    ASSERT_EQ(1, Begin("pdfa3.pdf", "pdfa=PDF/A-3b"));
    // field values are checked, not written: the file lands at the root without /CI
    EXPECT_EQ(1, PDF_add_portfolio_file(p, -1, "docs/report.txt", 0,
                                        "mimetype=text/plain relationship=Data "
                                        "fieldlist={{key=a value=1}}"));
    OnePage();
    PDF_end_document(p, "");
    ASSERT_QPDF_OK(path);
    std::string af = vtest::MutoolShow(path, "trailer/Root/AF/1");
    EXPECT_TRUE(Has(af, "/AFRelationship\\s*/Data") && Has(af, "/EF")) << af;
    EXPECT_FALSE(Has(af, "/CI")) << af;
    EXPECT_TRUE(Has(DetachList(), "1: report.txt"));
    EXPECT_EQ(vtest::ReportBytes(), DetachSave(1));
}
} // namespace

namespace
{
// A navigator of a Flash program and a PNG icon, loaded as assets 0 and 1.
struct NavigatorTest : PortfolioTest
{
    // Must run right after Begin(), before any other asset is loaded, because the option strings
    // name the assets by the fixed handles 0 and 1. The portfolio file is needed too: without a
    // folder or file the document end fails with error 2187. The contents are no real Flash or PNG
    // data; loading takes the type from the call.
    void Assets()
    {
        ASSERT_EQ(0, PDF_load_asset(p, "Flash", "docs/report.txt", 0, ""));
        ASSERT_EQ(1, PDF_load_asset(p, "PNG", "empty.bin", 0, ""));
        ASSERT_EQ(1, PDF_add_portfolio_file(p, -1, "docs/report.txt", 0, ""));
    }
    // Builds the end options with everything a custom view requires, so a test adds only what it
    // is about. extra goes inside the navigator braces, and assets replaces the default list, for
    // example to give asset 1 the name nav.swf.
    std::string Navigator(const std::string &extra, const std::string &assets =
                                                        "{asset=0 name=nav.swf} {asset=1 name=icon.png}")
    {
        return "portfolio={initialview=custom navigator={assets={" + assets +
               "} apiversion=1.2.3.4 flash=nav.swf name={My navigator} " + extra + "}}";
    }
    // The navigator's ID as written.
    std::string Id()
    {
        // Only a string value matches, because of the u: prefix. coll has to be a named variable,
        // as the match points into it.
        std::smatch m;
        std::string coll = Collection();
        if (std::regex_search(coll, m, std::regex("\"/ID\": \"u:([^\"]*)\"")))
            return m[1];
        return "";
    }
};

// Checks the entries of the navigator itself first, then follows its two name trees down to the
// asset stream and the localised string.
TEST_F(NavigatorTest, CustomViewWritesTheNavigatorWithItsAssets)
{
    ASSERT_EQ(1, Begin("nav.pdf", "compatibility=1.7ext3"));
    Assets();
    OnePage();
    PDF_end_document(p, Navigator("icon=icon.png loadtype=module locale=de_DE strings={title Titel}").c_str());
    ASSERT_QPDF_OK(path);
    std::string coll = Collection();
    EXPECT_TRUE(Has(coll, "\"/View\": \"/C\"")) << coll;
    for (const char *e : {"\"/APIVersion\": \"u:1.2.3.4\"", "\"/Name\": \"u:My navigator\"",
                          "\"/SWF\": \"u:nav.swf\"", "\"/Icon\": \"u:icon.png\"", "\"/LoadType\": \"/Module\"",
                          "\"/Locale\": \"u:de_DE\""})
        EXPECT_TRUE(Has(coll, e)) << e << "\n" << coll;
    std::string id = Id();
    EXPECT_TRUE(std::regex_match(id, std::regex("urn:uuid:[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")))
        << id;
    // the resources name the two asset streams, the strings tree the localised text
    std::string res = vtest::MutoolShow(path, "trailer/Root/Collection/Navigator/Resources");
    // The names are expected in sorted order, icon.png before nav.swf, although the option lists
    // nav.swf first.
    EXPECT_TRUE(Has(res, "\\(icon.png\\)\\s*\\d+ 0 R\\s*\\(nav.swf\\)\\s*\\d+ 0 R")) << res;
    // A name tree array alternates names and values, and the path counts from 1: in [icon.png,
    // stream, nav.swf, stream] entry 4 is the Flash program. In the strings tree below, entry 2 is
    // likewise the value of the first name.
    std::string swf = vtest::MutoolShow(path, "trailer/Root/Collection/Navigator/Resources/Names/4");
    EXPECT_TRUE(Has(swf, "/Type\\s*/EmbeddedFile")) << swf;
    std::string strings = vtest::MutoolShow(path, "trailer/Root/Collection/Navigator/Strings/Names/2");
    EXPECT_TRUE(Has(strings, "\\(Titel\\)")) << strings;
}

// Lists 0 and 2 are equal and must give the same ID, so it may not contain a time or a random
// part. List 1 has the same assets in reverse order and must give another one.
TEST_F(NavigatorTest, IdentifierDigestFollowsTheAssetsAndTheirOrder)
{
    std::string ids[3];
    const std::string lists[3] = {"{asset=0 name=nav.swf} {asset=1 name=icon.png}",
                                  "{asset=1 name=icon.png} {asset=0 name=nav.swf}",
                                  "{asset=0 name=nav.swf} {asset=1 name=icon.png}"};
    for (int i = 0; i < 3; ++i)
    {
        ASSERT_EQ(1, Begin("digest.pdf", "compatibility=1.7ext3"));
        Assets();
        OnePage();
        PDF_end_document(p, Navigator("", lists[i]).c_str());
        ASSERT_QPDF_OK(path);
        ids[i] = Id();
    }
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_EQ(ids[0], ids[2]);
    // a given identifier is written as it is
    ASSERT_EQ(1, Begin("id.pdf", "compatibility=1.7ext3"));
    Assets();
    OnePage();
    // version is given together with id because it is refused without one, as the Errors test
    // below shows.
    PDF_end_document(p, Navigator("id=my.navigator version=2.0").c_str());
    ASSERT_QPDF_OK(path);
    EXPECT_EQ("my.navigator", Id());
    EXPECT_TRUE(Has(Collection(), "\"/Version\": \"u:2.0\""));
}

TEST_F(NavigatorTest, Errors)
{
    struct Row
    {
        const char *what;
        // The complete end options. The two rows about apiversion spell them out, since
        // Navigator() fixes the version to 1.2.3.4.
        std::string end;
        int errnum;
        const char *msg;
    } rows[] = {
        {"flash names no asset", Navigator("", "{asset=1 name=icon.png}"), 2806,
         "Unknown asset name 'nav.swf' specified in 'flash' option"},
        {"flash names a PNG", Navigator("", "{asset=1 name=nav.swf}"), 2805,
         "Asset 'nav.swf' has wrong type 'PNG' (only assets of type 'Flash' allowed for option 'flash')"},
        {"icon names the Flash program", Navigator("icon=nav.swf"), 2805,
         "Asset 'nav.swf' has wrong type 'Flash' (only assets of type 'JPEG', 'PNG' allowed for option 'icon')"},
        {"five version numbers",
         "portfolio={initialview=custom navigator={assets={{asset=0 name=nav.swf}} apiversion=1.2.3.4.5 "
         "flash=nav.swf name=n}}",
         2198,
         "Incorrect syntax for apiversion option (version number must be of form m[.n[.p[.q]]], with m, "
         "n, p, q being non-negative numbers)"},
        {"a trailing full stop",
         "portfolio={initialview=custom navigator={assets={{asset=0 name=nav.swf}} apiversion=1. "
         "flash=nav.swf name=n}}",
         2198, nullptr},
        {"a version needs an id", Navigator("version=1"), 1428, "Required option 'id' is missing"},
        // strings are written with their locale: refused when it is missing
        {"strings without locale", Navigator("strings={a b}"), 1428, "Required option 'locale' is missing"},
        {"a bad locale", Navigator("locale=xx1 strings={a b}"), 2255, nullptr},
        {"an asset name with a colon", Navigator("", "{asset=0 name=a:b}"), 1474, nullptr},
    };
    for (const Row &r : rows)
    {
        SCOPED_TRACE(r.what);
        std::string msg;
        EXPECT_EQ(r.errnum, Errnum([&] {
            Begin("naverr.pdf", "compatibility=1.7ext3");
            Assets();
            OnePage();
            // The navigator is read here, so each row's error arises at the document end, after
            // assets, file and page have succeeded.
            PDF_end_document(p, r.end.c_str());
        }, &msg));
        if (r.msg != nullptr)
        {
            EXPECT_EQ(r.msg, msg);
        }
        SearchPath();
    }
    // with another view the navigator is checked, then dropped with a warning
    ASSERT_EQ(1, Begin("navtile.pdf", "compatibility=1.7ext3"));
    Assets();
    OnePage();
    std::string tile = Navigator("");
    // 18 is the length of "initialview=custom", which Navigator() always writes, so find() cannot
    // fail. The navigator options stay in place and only the view changes.
    tile.replace(tile.find("initialview=custom"), 18, "initialview=tile");
    PDF_end_document(p, tile.c_str());
    ASSERT_QPDF_OK(path);
    EXPECT_FALSE(Has(Collection(), "/Navigator"));
}
} // namespace
