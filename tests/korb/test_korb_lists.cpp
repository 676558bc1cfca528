// Form fields, bookmarks, articles and name trees as flat lists: order, levels, inherited
// attributes and full names; cycles and damaged structures end the walks; name trees as
// qpdf's JSON shows them.
#include "korb_test_util.h"
#include "support/warning_log.h"

namespace
{

using ktest::Doc;
using ktest::KorbTest;
using ktest::Shell;

using KorbLists = KorbTest;

// Writes an indirect reference to object n with generation 0, so R(7) gives "7 0 R"; the tests
// paste it into dictionaries to link objects.
std::string R(int n)
{
    return std::to_string(n) + " 0 R";
}

// The fields list is the tree flattened depth first, a parent before its kids. A full name joins
// the /T parts with dots, and the two unnamed widgets under one field are told apart by # and
// their position.
TEST_F(KorbLists, FieldsWithKidsWidgetsAndInheritance)
{
    Doc d;
    int page = d.Page("");
    // Parents and kids name each other, so their numbers must exist before their text does. An
    // empty Add reserves the number, and the text goes in later at objs[n - 1], because object
    // numbers start at 1 and the vector at 0.
    int b = d.Add("");
    int c = d.Add("");
    int a = d.Add("<< /T (a) /FT /Tx /Ff 4096 /V (va) /DA (/Helv 0 Tf) /Kids [" + R(b) + " " + R(c) + "] >>");
    d.objs[(size_t)b - 1] = "<< /T (b) /Parent " + R(a) + " /MaxLen 5 >>";
    d.objs[(size_t)c - 1] = "<< /T (c) /Parent " + R(a) + " /FT /Ch /V (vc) >>";
    int w1 = d.Add("");
    int w2 = d.Add("");
    int chk = d.Add("<< /T (chk) /FT /Btn /Kids [" + R(w1) + " " + R(w2) + "] >>");
    d.objs[(size_t)w1 - 1] = "<< /Type /Annot /Subtype /Widget /Parent " + R(chk) + " /Rect [0 0 1 1] /P " + R(page) + " >>";
    d.objs[(size_t)w2 - 1] = "<< /Type /Annot /Subtype /Widget /Parent " + R(chk) + " /Rect [0 0 1 1] /P " + R(page) + " >>";
    int w3 = d.Add("");
    // The PDF octal escape \374 is the byte 0xFC, a u with diaeresis in PDFDocEncoding, so the
    // full name must come out with the UTF-8 bytes C3 BC. The single widget below this field adds
    // no row of its own, unlike the two below chk.
    int txt = d.Add("<< /T (t\\374) /FT /Tx /Kids [" + R(w3) + "] >>");
    d.objs[(size_t)w3 - 1] = "<< /Type /Annot /Subtype /Widget /Parent " + R(txt) + " /Rect [0 0 1 1] >>";
    int noname = d.Add("<< /FT /Tx >>");
    d.catalog_extra = "/AcroForm << /Fields [" + R(a) + " " + R(chk) + " " + R(txt) + " " + R(noname) + "] >>";
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    vtest::WarningLogFile log;
    // The log has to run before the first request for the list, since the warning about the
    // nameless field comes up while the fields are walked.
    log.Start(pdc);
    struct Row
    {
        const char *fullname;
        int level;
        const char *ft;
    } rows[] = {
        {"a", 0, "Tx"}, {"a.b", 1, "Tx"}, {"a.c", 1, "Ch"}, {"chk", 0, "Btn"},
        {"chk#0", 1, "Btn"}, {"chk#1", 1, "Btn"}, {"t\xC3\xBC", 0, "Tx"},
    };
    // a and its two kids, chk and its two widgets, and the last named field make seven. The loop
    // below relies on that number, so the test stops here if it differs.
    ASSERT_EQ(Num("length:fields"), 7) << "a top-level field without /T is skipped";
    EXPECT_NE(log.Text().find("Warning message 4302"), std::string::npos) << log.Text();
    for (int i = 0; i < 7; ++i)
    {
        std::string p = "fields[" + std::to_string(i) + "]";
        EXPECT_EQ(Str(p + "/fullname"), rows[i].fullname) << p;
        EXPECT_EQ(Num(p + "/level"), rows[i].level) << p;
        EXPECT_EQ(Str(p + "/FT"), rows[i].ft) << p;
    }
    EXPECT_EQ(Num("fields[1]/Ff"), 4096) << "inherited from a";
    EXPECT_EQ(Num("fields[1]/MaxLen"), 5);
    EXPECT_EQ(Str("fields[1]/V"), "va") << "an inherited value";
    EXPECT_EQ(Str("fields[2]/V"), "vc");
    EXPECT_EQ(Str("fields[1]/T"), "b") << "its own /T only";
    EXPECT_EQ(Str("fields[1]/DA"), "/Helv 0 Tf");
    EXPECT_EQ(Str("type:fields[0]/Opt"), "null");
    EXPECT_EQ(Str("type:fields[0]/nonsense"), "null");
    // Row 4 is chk#0, and the object behind it is the widget itself, not the field it belongs to.
    EXPECT_EQ(Num("objectid:fields[4]"), w1);
}

TEST_F(KorbLists, FieldCyclesAndBrokenKidsDoNotServeHalfLists)
{
    Doc d;
    d.Page("");
    int a = d.Add("");
    int b = d.Add("");
    d.objs[(size_t)a - 1] = "<< /T (a) /Kids [" + R(b) + "] >>";
    // b lists its own parent a as a kid, so an unguarded walk would run a, b, a, b without end.
    d.objs[(size_t)b - 1] = "<< /T (b) /Parent " + R(a) + " /Kids [" + R(a) + "] >>";
    int bad = d.Add("<< /T (x) /Kids 5 >>");
    d.catalog_extra = "/AcroForm << /Fields [" + R(a) + "] >> /Broken [" + R(bad) + "]";
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    EXPECT_EQ(Num("length:fields"), 2) << "the cycle back to a ends the walk";
    EXPECT_EQ(Str("fields[1]/fullname"), "a.b");

    Doc e;
    e.Page("");
    int x = e.Add("<< /T (x) /Kids 5 >>");
    e.catalog_extra = "/AcroForm << /Fields [" + R(x) + "] >>";
    ASSERT_EQ(Load(e.Build()), 0) << Msg();
    vtest::WarningLogFile log;
    log.Start(pdc);
    std::string msg;
    // The second round shows that the failed first build left nothing behind that a later request
    // would take for a finished list.
    for (int round = 0; round < 2; ++round)
    {
        EXPECT_EQ(Str("type:fields"), "array");
        EXPECT_EQ(Str("type:fields[0]"), "null") << "a failed build is not served as complete";
    }
    EXPECT_NE(log.Text().find("Warning message 4350"), std::string::npos) << log.Text();
}

TEST_F(KorbLists, BookmarksInReadingOrderWithLevels)
{
    Doc d;
    int p0 = d.Page("");
    int p1 = d.Page("");
    // outline: A (B, C (D)), E; E's /Next points back to A
    int A = d.Add(""), B = d.Add(""), C = d.Add(""), D = d.Add(""), E = d.Add("");
    int ol = d.Add("<< /Type /Outlines /First " + R(A) + " /Last " + R(E) + " /Count 5 >>");
    d.objs[(size_t)A - 1] = "<< /Title (A) /Parent " + R(ol) + " /First " + R(B) + " /Last " + R(C) + " /Next " + R(E) + " /Dest [" + R(p1) + " /Fit] >>";
    d.objs[(size_t)B - 1] = "<< /Title (B) /Parent " + R(A) + " /Next " + R(C) + " /A << /S /GoTo /D [" + R(p0) + " /Fit] >> >>";
    d.objs[(size_t)C - 1] = "<< /Title (C) /Parent " + R(A) + " /Prev " + R(B) + " /First " + R(D) + " /Last " + R(D) + " >>";
    d.objs[(size_t)D - 1] = "<< /Title (D) /Parent " + R(C) + " >>";
    d.objs[(size_t)E - 1] = "<< /Title (E) /Parent " + R(ol) + " /Prev " + R(A) + " /Next " + R(A) + " >>";
    d.catalog_extra = "/Outlines " + R(ol);
    ASSERT_EQ(Load(d.Build(), false), 0) << Msg();
    ASSERT_EQ(Num("length:bookmarks"), 5);
    const char *titles[] = {"A", "B", "C", "D", "E"};
    int levels[] = {0, 1, 1, 2, 0};
    // The order jumps about so that no answer can lean on the entry before it having just been
    // read.
    for (int i : {3, 1, 0, 4, 2})
    {
        std::string p = "bookmarks[" + std::to_string(i) + "]";
        EXPECT_EQ(Str(p + "/Title"), titles[i]) << p;
        EXPECT_EQ(Num(p + "/level"), levels[i]) << p;
    }
    // Page numbers count from 1: A reaches the second page through /Dest, B the first through its
    // GoTo action, and C has neither, which gives -1.
    EXPECT_EQ(Num("bookmarks[0]/destpage"), 2);
    EXPECT_EQ(Num("bookmarks[1]/destpage"), 1);
    EXPECT_EQ(Num("bookmarks[2]/destpage"), -1);

    Doc none;
    none.Page("");
    ASSERT_EQ(Load(none.Build()), 0) << Msg();
    EXPECT_EQ(Num("length:bookmarks"), 0);
}

TEST_F(KorbLists, ArticlesAndTheirBeads)
{
    Doc d;
    int p0 = d.Page("");
    int p1 = d.Page("");
    int t = d.Add(""), b0 = d.Add(""), b1 = d.Add(""), b2 = d.Add("");
    d.objs[(size_t)t - 1] = "<< /Type /Thread /F " + R(b0) + " /I << /Title (story) >> >>";
    d.objs[(size_t)b0 - 1] = "<< /Type /Bead /T " + R(t) + " /N " + R(b1) + " /V " + R(b2) + " /P " + R(p1) + " /R [0 0 1 1] >>";
    d.objs[(size_t)b1 - 1] = "<< /Type /Bead /T " + R(t) + " /N " + R(b2) + " /V " + R(b0) + " /P " + R(p0) + " /R [0 0 1 1] >>";
    // The last bead leads on to b1 and not to b0, so a walk that stops only on its return to the
    // first bead would not end.
    d.objs[(size_t)b2 - 1] = "<< /Type /Bead /T " + R(t) + " /N " + R(b1) + " /V " + R(b1) + " /P " + R(p1) + " /R [0 0 1 1] >>";
    d.catalog_extra = "/Threads [" + R(t) + "]";
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    EXPECT_EQ(Num("length:articles"), 1);
    EXPECT_EQ(Str("articles[0]/I/Title"), "story");
    EXPECT_EQ(Num("length:articles[0]/beads"), 3) << "a chain that loops elsewhere is cut";
    EXPECT_EQ(Num("articles[0]/beads[0]/destpage"), 2);
    EXPECT_EQ(Num("articles[0]/beads[1]/destpage"), 1);
    EXPECT_EQ(Str("articles[0]/beads[1]/Type"), "Bead");
    EXPECT_EQ(Str("type:articles[0]/beads[3]"), "null");
}

TEST_F(KorbLists, NameTreesAsQpdfShowsThem)
{
    Doc d;
    int p0 = d.Page("");
    int p1 = d.Page("");
    int leaf1 = d.Add("<< /Limits [(a) (b)] /Names [(a) [" + R(p0) + " /Fit] (b) [" + R(p1) + " /Fit]] >>");
    int leaf2 = d.Add("<< /Limits [(c) (c)] /Names [(c) << /D [" + R(p1) + " /XYZ 0 0 0] >>] >>");
    int empty = d.Add("<< /Names [] >>");
    int root = d.Add("");
    // The root has an empty leaf in the middle and lists itself as its last kid; neither may add,
    // drop or repeat a key.
    d.objs[(size_t)root - 1] = "<< /Kids [" + R(leaf1) + " " + R(empty) + " " + R(leaf2) + " " + R(root) + "] >>";
    int ef = d.Add("<< /Names [(report.pdf) << /Type /Filespec /F (report.pdf) >>] >>");
    d.catalog_extra = "/Names << /Dests " + R(root) + " /EmbeddedFiles " + R(ef) + " >>";
    ASSERT_EQ(Load(d.Build(), false), 0) << Msg();
    // An outside reader lists the keys of the same file. Its error output is merged in, so a
    // failed run shows up in the comparison below.
    std::string keys = Shell(std::string(VELLOX_FIXTURES) + "/../korb/tools/qpdf_nametree.py '" + path + "' /Dests 2>&1");
    EXPECT_EQ(keys, "a\nb\nc\n");
    ASSERT_EQ(Num("length:names/Dests"), 3);
    std::string ours;
    for (int i = 0; i < 3; ++i)
        ours += Str("names/Dests[" + std::to_string(i) + "].key") + "\n";
    EXPECT_EQ(ours, keys);
    EXPECT_EQ(Str("type:names/Dests"), "dict");
    // A value is found by key or by position. b holds the destination array directly and c holds
    // it in a dictionary under /D, and both lead to the second page.
    EXPECT_EQ(Num("names/Dests/b/destpage"), 2);
    EXPECT_EQ(Num("names/Dests/c/destpage"), 2);
    EXPECT_EQ(Num("names/Dests[0]/destpage"), 1);
    EXPECT_EQ(Str("names/EmbeddedFiles/report.pdf/Type"), "Filespec");
    EXPECT_EQ(Str("type:names/EmbeddedFiles/none"), "null");
    // A tree that the catalog does not have counts as empty and is not an error.
    EXPECT_EQ(Num("length:names/JavaScript"), 0);
    EXPECT_EQ(Str("type:names/JavaScript[0]"), "null");
    std::string msg;
    EXPECT_EQ(ReqErr(0, "names/Dests", &msg), 4508);
    EXPECT_EQ(ReqErr(0, "names/Dests[0].bad", &msg), 4514);
}

} // namespace
