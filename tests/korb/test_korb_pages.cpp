// Document and page pseudo objects: version, mode and encryption; page sizes with inherited
// boxes and rotation, page labels (checked against pypdf), emptiness, contents, link
// destinations and Block rectangles.
#include "korb_test_util.h"
#include "support/warning_log.h"

namespace
{

using ktest::Doc;
using ktest::KorbTest;
using ktest::Shell;

using KorbDoc = KorbTest;
using KorbPages = KorbTest;

TEST_F(KorbDoc, VersionModeAndEncryptionOfAPlainFile)
{
    Doc d;
    d.catalog_extra = "/Extensions << /ADBE << /BaseVersion /1.7 /ExtensionLevel 3 >> >> /Version /1.7";
    d.Page("");
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    // The numbers build on each other: version 1.7 is 17, and the full version appends the
    // extension level, 17 * 10 + 3 = 173.
    EXPECT_EQ(Str("pdfversionstring"), "1.7ext3");
    EXPECT_EQ(Num("pdfversion"), 17);
    EXPECT_EQ(Num("extensionlevel"), 3);
    EXPECT_EQ(Num("fullpdfversion"), 173);
    EXPECT_EQ(Num("korbinterface"), 8);
    EXPECT_EQ(Num("korbmode"), 2);
    EXPECT_EQ(Str("korbmodename"), "full");
    EXPECT_EQ(Str("filename"), path);
    EXPECT_EQ(Num("filesize"), (double)std::stoll(Shell("stat -c %s '" + path + "'")));
    EXPECT_EQ(Num("linearized"), 0);
    EXPECT_EQ(Str("encrypt/description"), "No encryption");
    EXPECT_EQ(Num("encrypt/algorithm"), 0);
    EXPECT_EQ(Num("encrypt/length"), 0);
    EXPECT_EQ(Num("encrypt/plainmetadata"), 1);
    for (const char *p : {"encrypt/master", "encrypt/user", "encrypt/attachment", "encrypt/noprint",
                          "encrypt/nomodify", "encrypt/nocopy", "encrypt/noannots", "encrypt/noforms",
                          "encrypt/noaccessible", "encrypt/noassemble", "encrypt/nohiresprint"})
        EXPECT_EQ(Num(p), 0) << p;
    // the answers internal callers get for the version numbers are initialised
    EXPECT_GE(Num("major"), 1);
    EXPECT_GE(Num("minor"), 0);
    EXPECT_NE(Str("version"), "");
    EXPECT_EQ(Num("tagged"), 0);
    for (const char *c : {"pdfa", "pdfe", "pdfua", "pdfvt", "pdfx"})
        EXPECT_EQ(Str(c), "none") << c;
}

TEST_F(KorbDoc, ConformanceClaimsOfTheMetadata)
{
    // The packet carries two claims in separate Description elements, PDF/A part 2 level B and
    // PDF/UA part 1. The bytes EF BB BF in the begin attribute are the UTF-8 byte order mark.
    std::string xmp =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\""
        " pdfaid:part=\"2\" pdfaid:conformance=\"B\"/>"
        "<rdf:Description rdf:about=\"\" xmlns:pdfuaid=\"http://www.aiim.org/pdfua/ns/id/\" pdfuaid:part=\"1\"/>"
        "</rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>";
    std::string xmlfile = rtest::WriteTemp("KorbDoc.claims.xmp", xmp);
    // xmllint with --noout prints nothing but complaints, so an empty answer shows that the packet
    // is well formed before the claims read from it are judged.
    ASSERT_EQ(Shell("xmllint --noout '" + xmlfile + "' 2>&1"), "");
    Doc d;
    int md = d.Add(Doc::Stream("/Type /Metadata /Subtype /XML", xmp));
    d.catalog_extra = "/Metadata " + std::to_string(md) + " 0 R";
    d.Page("");
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    // Part and level are joined and the level is written in lower case, so 2 and B become 2b. A
    // standard that the packet does not mention stays none.
    EXPECT_EQ(Str("pdfa"), "PDF/A-2b");
    EXPECT_EQ(Str("pdfua"), "PDF/UA-1");
    EXPECT_EQ(Str("pdfx"), "none");
}

TEST_F(KorbDoc, ConformanceClaimsOfADamagedInfo)
{
    Doc d;
    // The key stands without a value. That must read as no claim, and it must not keep the
    // document from loading.
    int info = d.Add("<< /GTS_PDFXVersion >>");
    d.Page("");
    ASSERT_EQ(Load(d.Build("/Info " + std::to_string(info) + " 0 R"), false), 0) << Msg();
    EXPECT_EQ(Str("pdfx"), "none");
    EXPECT_EQ(Str("pdfa"), "none");
}

TEST_F(KorbDoc, TaggedFollowsMarkInfoAndTheStructureTree)
{
    // An explicit /Marked true is enough, and so is a structure tree with one element, given
    // either in an array or as a single dictionary. An empty array or a bare number in /K is not.
    struct Row
    {
        const char *catalog;
        int tagged;
    } rows[] = {
        {"/MarkInfo << /Marked true >>", 1},
        {"/MarkInfo << /Marked false >>", 0},
        {"/StructTreeRoot << /K [] >>", 0},
        {"/StructTreeRoot << /K [<< /S /P >>] >>", 1},
        {"/StructTreeRoot << /K << /S /P >> >>", 1},
        {"/StructTreeRoot << /K 5 >>", 0},
    };
    for (const Row &r : rows)
    {
        Doc d;
        d.catalog_extra = r.catalog;
        d.Page("");
        ASSERT_EQ(Load(d.Build()), 0) << Msg();
        EXPECT_EQ(Num("tagged"), r.tagged) << r.catalog;
    }
}

TEST_F(KorbDoc, EncryptedWithoutPasswordAnswersInMinimumMode)
{
    Doc d;
    d.Page("", "0 0 m 10 10 l S");
    std::string plain = rtest::WriteTemp("KorbDoc.plain.pdf", d.Build());
    std::string enc = vtest::TempPath("KorbDoc.enc.pdf");
    Shell("qpdf --encrypt user owner 128 --use-aes=y -- '" + plain + "' '" + enc + "' 2>&1");
    std::string out = Shell("qpdf --check --password=user '" + enc + "' 2>&1");
    // The output of the encryption run is not looked at, so this check by qpdf is what shows that
    // the encrypted file exists and can be read with its password.
    ASSERT_NE(out.find("No syntax or stream encoding errors"), std::string::npos) << out;
    ASSERT_EQ(OpenFile(enc), 0) << Msg();
    // Attaching takes the document as it is, still locked, whereas wex_korb_set_source with 2
    // further down insists on decryption.
    ASSERT_EQ(Err([&] { k = wex_korb_new(pdc); wex_korb_attach_source(k, ctx); }), 0);
    // Facts that need no decryption, such as the file size and the encryption itself, are answered
    // in this mode. The requests in the table below need more and are turned down.
    EXPECT_EQ(Num("korbmode"), 0);
    EXPECT_EQ(Str("korbmodename"), "minimum");
    EXPECT_EQ(Num("filesize"), (double)std::stoll(Shell("stat -c %s '" + enc + "'")));
    EXPECT_EQ(Str("encrypt/description"), "128-bit AES (Acrobat 7)");
    EXPECT_EQ(Num("encrypt/length"), 128);
    EXPECT_EQ(Num("encrypt/user"), 1);
    EXPECT_EQ(Num("encrypt/master"), 1);
    struct Row
    {
        const char *path;
        const char *msg;
    } rows[] = {
        {"pdfa", "Can't retrieve object 'pdfa' in minimum mode"},
        {"tagged", "Can't retrieve object 'tagged' in minimum mode"},
        {"/Root", "Can't retrieve object '/Root' in minimum mode"},
        {"length:pages", "Can't retrieve object 'pages' in minimum mode"},
    };
    for (const Row &r : rows)
    {
        std::string msg;
        EXPECT_EQ(ReqErr(0, r.path, &msg), 4520) << r.path;
        EXPECT_EQ(msg, r.msg);
    }
    // a required decryption refuses the document
    wex_korb *k2 = nullptr;
    std::string msg;
    // wex_korb_new has already given k2 its value when the source is refused, so the context
    // exists and must still be deleted after the error.
    EXPECT_EQ(Err([&] { k2 = wex_korb_new(pdc); wex_korb_set_source(k2, ctx, 2); }, &msg), 4536);
    EXPECT_EQ(msg, "Wrong or missing password for document '" + enc + "'");
    wex_korb_delete(k2);
    // with the password the document is open in full
    ASSERT_EQ(Err([&] { wex_korb_delete(k); k = nullptr; }), 0);
    ASSERT_EQ(OpenFile(enc, wex_repair_auto, "user"), 0) << Msg();
    ASSERT_EQ(Err([&] { k = wex_korb_new(pdc); wex_korb_set_source(k, ctx, 2); }), 0);
    EXPECT_EQ(Num("length:pages"), 1);
    EXPECT_EQ(Str("type:pages[0]/contents"), "stream");
    EXPECT_EQ(Bytes("pages[0]/contents"), "0 0 m 10 10 l S");
}

TEST_F(KorbDoc, DecryptedTextStaysOutOfTheLogUnlessAsked)
{
    Doc d;
    d.Page("");
    int info = d.Add("<< /Title (Secret plans) >>");
    std::string plain = rtest::WriteTemp("KorbDoc.log-plain.pdf", d.Build("/Info " + std::to_string(info) + " 0 R"));
    std::string enc = vtest::TempPath("KorbDoc.log-enc.pdf");
    Shell("qpdf --encrypt user owner 256 -- '" + plain + "' '" + enc + "' 2>&1");
    ASSERT_NE(Shell("qpdf --check --password=user '" + enc + "' 2>&1").find("No syntax or stream encoding errors"),
              std::string::npos);
    ASSERT_EQ(OpenFile(enc, wex_repair_auto, "user"), 0) << Msg();
    ASSERT_EQ(Err([&] { k = wex_korb_new(pdc); wex_korb_attach_source(k, ctx); }), 0);
    vtest::WarningLogFile log;
    // Calls are traced from here on. For a decrypted document both the path and the value are
    // masked by default, so even the name of the requested entry shows up as ***.
    log.Start(pdc, "korb 2");
    EXPECT_EQ(Str("/Info/Title"), "Secret plans");
    EXPECT_EQ(Num("length:pages"), 1);
    std::string text = log.Text();
    EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
    EXPECT_EQ(text.find("/Info/Title"), std::string::npos) << text;
    EXPECT_EQ(text.find("user"), std::string::npos) << "the password never appears";
    EXPECT_NE(text.find("korb_getstr(\"***\")"), std::string::npos) << text;
    // Once the caller allows it, the same request is logged with its value. The log is read again
    // because text holds only the state before the switch.
    wex_korb_set_trace_decrypted(k, 1);
    EXPECT_EQ(Str("/Info/Title"), "Secret plans");
    EXPECT_NE(log.Text().find("= \"Secret plans\""), std::string::npos) << log.Text();
}

TEST_F(KorbPages, SizesInheritedBoxesAndRotation)
{
    Doc d;
    d.pages_extra = "/Rotate 0";
    d.Page("");                                            // media box from the tree
    // Width and height come from the crop box where there is one: 110 - 10 = 100 and 220 - 20 =
    // 200.
    d.Page("/CropBox [10 20 110 220]");                    // crop box
    d.Page("/MediaBox [0 0 300 400] /Rotate 90");          // rotated
    d.Page("/MediaBox [0 0 300 400] /Rotate -90");         // rotated the other way
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    std::string info = Shell("pdfinfo -f 1 -l 4 '" + path + "'");
    // pdfinfo prints the size before rotation and counts pages from 1, so its page 3 is pages[2]
    // with the sides not yet swapped.
    EXPECT_NE(info.find("Page    3 size:  300 x 400 pts"), std::string::npos) << info;
    struct Row
    {
        int page;
        double w, h;
        int rot;
    } rows[] = {{0, 612, 792, 0}, {1, 100, 200, 0}, {2, 400, 300, 90}, {3, 400, 300, 270}};
    // A turn by 90 or 270 degrees swaps the sides, 300 x 400 becoming 400 x 300, and a negative
    // angle is brought into range: -90 + 360 = 270.
    for (const Row &r : rows)
    {
        std::string p = "pages[" + std::to_string(r.page) + "]";
        EXPECT_EQ(Num(p + "/width"), r.w) << p;
        EXPECT_EQ(Num(p + "/height"), r.h) << p;
        EXPECT_EQ(Num(p + "/Rotate"), r.rot) << p;
    }
    EXPECT_EQ(Num("pages[0]/MediaBox[2]"), 612) << "inherited from the page tree";
    // By position, the inherited entries come first and the page's own follow, so Type sits at 2.
    // The length counts the page's own entries alone, hence index 2 is valid here although the
    // length is 2.
    EXPECT_EQ(Str("pages[0][0].key"), "MediaBox");
    EXPECT_EQ(Str("pages[0][1].key"), "Rotate");
    EXPECT_EQ(Num("pages[0][1]"), 0);
    EXPECT_EQ(Str("pages[0][2].key"), "Type");
    EXPECT_EQ(Num("length:pages[0]"), 2) << "only the page's own entries";
    EXPECT_EQ(Str("type:pages[0]/CropBox"), "null");
    EXPECT_EQ(Num("pages[1]/CropBox[1]"), 20);
    EXPECT_EQ(Num("objectid:pages[2]"), d.kids[2]);
    EXPECT_EQ(Str("pages[2]/Type"), "Page");
}

TEST_F(KorbPages, PageTreeCyclesEndTheWalkAndDepthFollowsTheFile)
{
    // a node that lists itself is left out; a kid listed twice has two numbers, as in the
    // import
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R 2 0 R 3 0 R 4 0 R] /Count 2 /MediaBox [0 0 100 100] >>",
        "<< /Type /Page /Parent 2 0 R >>",
        "<< /Type /Page /Parent 2 0 R >>",
    };
    ASSERT_EQ(Load(rtest::Classic(objs, "/Root 1 0 R"), false), 0) << Msg();
    // The kids are page 3, the node itself, page 3 again and page 4. Dropping the node leaves
    // three, so the answer does not rest on /Count, which says 2.
    EXPECT_EQ(Num("length:pages"), 3);
    // a chain of 3000 nodes: the walk follows it as deep as the file's objects reach
    std::vector<std::string> deep = {"<< /Type /Catalog /Pages 2 0 R >>"};
    // Objects 2 to 3001 are nodes that each point at the next number, and the last of them points
    // at object 3002, the only page.
    for (int i = 2; i < 3002; ++i)
        deep.push_back("<< /Type /Pages /Kids [" + std::to_string(i + 1) + " 0 R] /Count 1 >>");
    deep.push_back("<< /Type /Page /MediaBox [0 0 10 10] >>");
    ASSERT_EQ(Load(rtest::Classic(deep, "/Root 1 0 R"), false), 0) << Msg();
    EXPECT_EQ(Num("length:pages"), 1);
    EXPECT_EQ(Num("pages[0]/height"), 10);
}

// pypdf's label of each page of the file.
std::vector<std::string> PypdfLabels(const std::string &path)
{
    // The script prints one label per line. Its error output is merged in, so the text of a failed
    // run ends up among the labels and shows in the comparison.
    std::string out = Shell("/usr/bin/python3 -c \"import sys,pypdf; r=pypdf.PdfReader(sys.argv[1]);"
                            " print('\\n'.join(r.page_labels))\" '" + path + "' 2>&1");
    std::vector<std::string> v;
    size_t at = 0, nl;
    // Only lines closed by a line feed are taken, so "i", "ii" and a final line feed give two
    // entries, and an empty label stays an empty entry.
    while ((nl = out.find('\n', at)) != std::string::npos)
    {
        v.push_back(out.substr(at, nl - at));
        at = nl + 1;
    }
    return v;
}

TEST_F(KorbPages, LabelsAgreeWithPypdf)
{
    // Letters repeat one letter (27 is AA, 28 BB), as viewers show them; pypdf counts in
    // base 26 instead (28 is AB), so only the other styles are compared with it.
    struct Row
    {
        const char *nums;
        int pages;
        // One label per page. For the letter styles (n - 1) / 26 + 1 is the count and (n - 1) % 26
        // the letter: 52 gives 2 and 25, so zz, and 53 gives 3 and 0, so aaa.
        std::vector<std::string> labels;
    } rows[] = {
        {"0 << /S /r >> 4 << /S /D /St 1 >>", 6, {"i", "ii", "iii", "iv", "1", "2"}},
        {"0 << /S /A /St 27 >>", 2, {"AA", "BB"}},
        {"0 << /S /a /St 52 >>", 2, {"zz", "aaa"}},
        {"0 << /P (A-) >> 1 << /P (B-) /S /D /St 7 >>", 3, {"A-", "B-7", "B-8"}},
        {"0 << /S /R /St 49 >>", 1, {"XLIX"}},
        {"0 << /S /R /St 999 >>", 2, {"CMXCIX", "M"}},
        {"0 << /S /R /St 1994 >>", 1, {"MCMXCIV"}},
        {"0 << /S /r /St 444 >>", 1, {"cdxliv"}},
        {"0 << /S /D /St 0 >>", 2, {"1", "2"}},      // a bad /St: page numbers
        {"1 << /S /D >>", 2, {"1", "2"}},            // no range for page 0: page numbers
    };
    for (const Row &r : rows)
    {
        Doc d;
        d.catalog_extra = std::string("/PageLabels << /Nums [") + r.nums + "] >>";
        for (int i = 0; i < r.pages; ++i)
            d.Page("");
        ASSERT_EQ(Load(d.Build()), 0) << Msg();
        std::vector<std::string> py = PypdfLabels(path);
        for (int i = 0; i < r.pages; ++i)
        {
            std::string got = Str("pages[" + std::to_string(i) + "]/label");
            EXPECT_EQ(got, r.labels[(size_t)i]) << r.nums << " page " << i;
            // pypdf writes its own page numbers for ranges it cannot read
            std::string nums = r.nums;
            // The comparison is left out for /St 0, for a tree whose first key is not page 0 and
            // for both letter styles; the labels in the table still cover these.
            if (nums.find("/St 0") == std::string::npos && r.nums[0] == '0' &&
                nums.find("/S /A") == std::string::npos && nums.find("/S /a") == std::string::npos)
            {
                ASSERT_LT((size_t)i, py.size());
                EXPECT_EQ(got, py[(size_t)i]) << r.nums << " page " << i;
            }
        }
    }
}

TEST_F(KorbPages, LabelTreesWithKidsCyclesAndHugeNumbers)
{
    Doc d;
    int leaf1 = d.Add("<< /Nums [0 << /S /D /St 2147483000 >>] >>");
    // Repeated letters would make this label (2147483000 - 1) / 26 + 1 = 82595500 characters long,
    // so the length limit has to end it long before that.
    int leaf2 = d.Add("<< /Nums [1 << /S /A /St 2147483000 >>] >>");
    int mid = d.Add("");
    // mid is the root of the label tree and lists itself as its third kid, so a walk without a
    // guard would not finish.
    d.objs[(size_t)mid - 1] = "<< /Kids [" + std::to_string(leaf1) + " 0 R " + std::to_string(leaf2) +
                              " 0 R " + std::to_string(mid) + " 0 R] >>";
    d.catalog_extra = "/PageLabels " + std::to_string(mid) + " 0 R";
    d.Page("");
    d.Page("");
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    EXPECT_EQ(Str("pages[0]/label"), "2147483000");
    std::string l = Str("pages[1]/label");
    EXPECT_EQ(l.size(), 256u) << "a label is cut at its length limit";
    EXPECT_EQ(l.find_first_not_of(l[0]), std::string::npos);
}

TEST_F(KorbPages, EmptinessContentsAndLinkDestinations)
{
    Doc d;
    int p0 = d.Page("", "% only a comment\n  \n%another");
    d.Page("/Annots [<< /Type /Annot /Subtype /Text /Rect [0 0 10 10] >>]");
    int p2 = d.Page("", "0 0 m 5 5 l S");
    int dests = d.Add("<< /chap [" + std::to_string(p2) + " 0 R /Fit] >>");
    int nt = d.Add("<< /Names [(sec) [" + std::to_string(p0) + " 0 R /Fit]] >>");
    d.catalog_extra = "/Dests " + std::to_string(dests) + " 0 R /Names << /Dests " + std::to_string(nt) + " 0 R >>";
    // Four kinds of target: a name looked up in /Dests, a string looked up in the name tree, a
    // page index that counts from 0, so 2 is the third page, and a URI, which leads to no page and
    // gives -1.
    d.Page("/Annots [<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] /Dest /chap >>"
           " << /Type /Annot /Subtype /Link /Rect [0 0 1 1] /A << /S /GoTo /D (sec) >> >>"
           " << /Type /Annot /Subtype /Link /Rect [0 0 1 1] /Dest [2 /XYZ 0 0 0] >>"
           " << /Type /Annot /Subtype /Link /Rect [0 0 1 1] /A << /S /URI /URI (x) >> >>]");
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    // Comments and white space draw nothing, so the first page counts as empty. The second page
    // has just a text annotation, which does not make it count as filled either.
    EXPECT_EQ(Num("pages[0]/isempty"), 1);
    EXPECT_EQ(Num("pages[1]/isempty"), 1) << "a page with only comments";
    EXPECT_EQ(Num("pages[2]/isempty"), 0);
    EXPECT_EQ(Bytes("pages[2]/contents"), "0 0 m 5 5 l S");
    EXPECT_EQ(Bytes("pages[1]/contents"), "");
    EXPECT_EQ(Num("pages[3]/annots[0]/destpage"), 3);
    EXPECT_EQ(Num("pages[3]/annots[1]/destpage"), 1);
    EXPECT_EQ(Num("pages[3]/annots[2]/destpage"), 3);
    EXPECT_EQ(Num("pages[3]/annots[3]/destpage"), -1);
    EXPECT_EQ(Str("pages[3]/annots[3]/A/S"), "URI");
    EXPECT_EQ(Num("length:pages[3]/annots"), 4);
    EXPECT_EQ(Str("type:pages[0]/annots"), "null");
    std::string msg;
    EXPECT_EQ(ReqErr(1, "pages[2]/contents", &msg), 4512);
    EXPECT_EQ(msg, "Illegal attempt to get stream object 'pages[2]/contents' as a string");
}

TEST_F(KorbPages, BlockRectanglesInPageCoordinates)
{
    Doc d;
    std::string blocks = "/PieceInfo << /Vellox << /Private << /Blocks << /b1 << /Type /Block /Rect [10 20 110 70] >> >> >> >> >>";
    d.Page("/MediaBox [0 0 300 400] " + blocks);
    d.Page("/MediaBox [0 0 300 400] /Rotate 90 " + blocks);
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    EXPECT_EQ(Num("length:pages[0]/blocks"), 1);
    EXPECT_EQ(Str("pages[0]/blocks[0].key"), "b1");
    EXPECT_EQ(Str("pages[0]/blocks/b1/Type"), "Block");
    EXPECT_EQ(Num("length:pages[0]/blocks/b1/rect"), 4);
    // The second page is turned by 90 degrees, which maps (x, y) to (y, 300 - x). The corners 10,
    // 20 and 110, 70 then span 20 to 70 across and 300 - 110 = 190 to 300 - 10 = 290 upwards.
    double r0[4] = {10, 20, 110, 70}, r1[4] = {20, 190, 70, 290};
    for (int j = 0; j < 4; ++j)
    {
        EXPECT_EQ(Num("pages[0]/blocks/b1/rect[" + std::to_string(j) + "]"), r0[j]);
        EXPECT_EQ(Num("pages[1]/blocks/b1/rect[" + std::to_string(j) + "]"), r1[j]);
    }
    EXPECT_EQ(Str("type:pages[0]/blocks/b1/rect[4]"), "null");
    EXPECT_EQ(Str("type:pages[0]/blocks/b2"), "null");
}

} // namespace
