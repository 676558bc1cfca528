// The path language: formatting and its length limit, prefixes, the object table, korbids,
// object paths, results by request kind, the result ring and stream options; every error
// with its text, and values checked against qpdf and pdfinfo on the same file.
#include <zlib.h>

#include "korb_test_util.h"
#include "support/warning_log.h"

namespace
{

using ktest::Doc;
using ktest::KorbTest;
using ktest::Shell;

using KorbPaths = KorbTest;

// Three pages, an info dictionary with strings, a direct MarkInfo, a stream with a text.
std::string Sample()
{
    Doc d;
    d.catalog_extra = "/MarkInfo << /Marked true >> /Lang (de)";
    d.Page("", "0 0 m 10 10 l S");
    d.Page("");
    d.Page("/Rotate 90");
    // The data holds zero bytes, which would end a plain C string, so the lengths 6 and 3 are
    // given by hand.
    int text = d.Add(Doc::Stream("", std::string("\xFE\xFF\0A\0\xE4", 6)));
    int zero = d.Add(Doc::Stream("", std::string("a\0b", 3)));
    // Tests count on the positions in this array: the nested array is element 5, the dictionary
    // with /K element 6, and element 9 does not exist.
    int arr = d.Add("[1 2.50 (x) /N true [3] << /K 4 >> null]");
    // Later tests address these entries by position: Title 0, Subject 1, Real 2, Flag 3, T 4, Z 5
    // and A 6. Reordering them breaks those tests.
    int info = d.Add("<< /Title (Hello \\(World\\)) /Subject <FEFF00E4> /Real -0.5 /Flag false"
                     " /T " + std::to_string(text) + " 0 R /Z " + std::to_string(zero) + " 0 R /A " +
                     std::to_string(arr) + " 0 R >>");
    return d.Build("/Info " + std::to_string(info) + " 0 R");
}

TEST_F(KorbPaths, ErrorsOfThePathLanguage)
{
    ASSERT_EQ(Load(Sample()), 0) << Msg();
    struct Row
    {
        // The kind picks the call: 0 asks for a number, 1 for a string and 2 for a stream. Where
        // the type does not fit, the message names the kind that was asked for.
        int kind;
        const char *path;
        int err;
        const char *msg;
    } rows[] = {
        {0, "", 4500, "Empty path"},
        {0, "length:", 4502, "Empty path after prefix 'length:'"},
        {1, "type:", 4502, "Empty path after prefix 'type:'"},
        {0, "pages", 4508, "Array object 'pages' requires index"},
        {0, "names", 4508, "Array object 'names' requires index"},
        {0, "pagesx", 4508, "Array object 'pages' requires index"},
        {2, "type:pages", 4516, "Illegal attempt to get path 'type:pages' as a stream"},
        {2, "length:/Root", 4516, "Illegal attempt to get path 'length:/Root' as a stream"},
        {0, "/Root/Nokey", 4506, "Object '/Root/Nokey' does not exist"},
        {0, "objects[x]", 4504, "Illegal index syntax in path 'objects[x]'"},
        {0, "objects[+]", 4504, "Illegal index syntax in path 'objects[+]'"},
        {0, "objects[3", 4504, "Illegal index syntax in path 'objects[3'"},
        {0, "objects[-1]", 4532, "Illegal index -1 in path 'objects[-1]' (must be >= 0)"},
        {0, "korbid:/Root/Pages/Count", 4528,
         "Can't get korbid for non-composite object '/Root/Pages/Count'"},
        {1, "korbid:/Root", 4512, "Illegal attempt to get number object '/Root' as a string"},
        {0, "objectid:pages", 4526, "Illegal prefix 'objectid:' for pseudo object 'pages'"},
        {0, "korbid:filename", 4526, "Illegal prefix 'korbid:' for pseudo object 'filename'"},
        {0, "/Root", 4512, "Illegal attempt to get dict object '/Root' as a number"},
        {1, "/Info/A", 4512, "Illegal attempt to get array object '/Info/A' as a string"},
        {0, "/Info/Title", 4512, "Illegal attempt to get string object '/Info/Title' as a number"},
        {2, "/Info/Real", 4512, "Illegal attempt to get number object '/Info/Real' as a stream"},
        {0, "encrypt", 4512, "Illegal attempt to get dict object 'encrypt' as a number"},
        {0, "pages[0][0].bad", 4514, "Illegal index suffix in path 'pages[0][0].bad'"},
        {0, "/Root[0].bad", 4506, "Object '/Root[0].bad' does not exist"},
        {0, "pages[0]/nothing", 4506, "Object 'pages[0]/nothing' does not exist"},
        {0, "pages[99]", 4506, "Object 'pages[99]' does not exist"},
        {0, "nonsense", 4506, "Object 'nonsense' does not exist"},
    };
    // The codes keep the causes apart: a malformed index is 4504, a negative one 4532, a missing
    // object 4506 and an object of the wrong type 4512. The path pagesx is recognised by its
    // beginning as pages without an index, hence 4508.
    for (const Row &r : rows)
    {
        std::string msg;
        EXPECT_EQ(ReqErr(r.kind, r.path, &msg), r.err) << r.path;
        EXPECT_EQ(msg, r.msg) << r.path;
    }
}

TEST_F(KorbPaths, PathLengthLimitAndFormatting)
{
    ASSERT_EQ(Load(Sample()), 0) << Msg();
    // 9999 characters: evaluated (an object path that names nothing, so null with type:)
    std::string p9999 = "type:/Root/" + std::string(9999 - 11, 'x');
    // The prefix and /Root/ take 11 characters and the x fill the other 9988. One more makes
    // 10000, which is already too long.
    ASSERT_EQ(p9999.size(), 9999u);
    EXPECT_EQ(Str(p9999), "null");
    std::string msg;
    EXPECT_EQ(ReqErr(1, p9999 + "x", &msg), 4530);
    EXPECT_EQ(msg, "Path length exceeds 10000");
    // a "%s" text that would overflow the buffer
    // (the text is made outside the raising frame, which a longjmp would skip)
    std::string y(9990, 'y');
    EXPECT_EQ(Err([&] { korb_getstr(k, "type:/Root/%s", y.c_str()); }, &msg), 4530);
    // "%%" is one "%", "%x" is "x", "%d" an int, a null "%s" nothing
    EXPECT_EQ(Err([&] { korb_getnum(k, "/Root/%s%%", "Ma"); }, &msg), 4506);
    EXPECT_EQ(msg, "Object '/Root/Ma%' does not exist");
    // The unknown letter after the percent sign is copied and takes no argument, so -7 is still
    // there for the %d that follows.
    EXPECT_EQ(Err([&] { korb_getnum(k, "/Root/%x%d", -7); }, &msg), 4506);
    EXPECT_EQ(msg, "Object '/Root/x-7' does not exist");
    EXPECT_EQ(korb_getnum(k, "length:pages%s", (const char *)nullptr), 3);
    // a UTF-8 mark before the format and before a "%s" text is skipped
    EXPECT_EQ(korb_getnum(k, "\xEF\xBB\xBFlength:%s", "\xEF\xBB\xBFpages"), 3);
}

TEST_F(KorbPaths, PrefixesAndPseudoArrays)
{
    ASSERT_EQ(Load(Sample()), 0) << Msg();
    // the page count agrees with pdfinfo
    std::string info = Shell("pdfinfo '" + path + "'");
    size_t at = info.find("Pages:");
    ASSERT_NE(at, std::string::npos) << info;
    EXPECT_EQ(atoi(info.c_str() + at + 6), 3);
    EXPECT_EQ(Num("length:pages"), 3);
    EXPECT_EQ(Str("length:pages"), "3");
    EXPECT_EQ(Str("type:pages"), "array");
    EXPECT_EQ(Num("type:pages"), 5);
    EXPECT_EQ(Str("type:names"), "dict");
    EXPECT_EQ(Num("length:objects"), wex_get_srcfile(ctx)->size);
    EXPECT_EQ(Num("length:/Root/Pages/Kids"), 3);
    // A value that is not a container has length 0 and raises no error, whether the length is
    // asked for as a number or as a string.
    EXPECT_EQ(Num("length:/Root/Pages/Count"), 0);
    EXPECT_EQ(Str("length:/Root/Pages/Count"), "0");
    EXPECT_EQ(Num("length:filename"), 0);
    EXPECT_EQ(Str("type:/Root/Nokey"), "null");
    EXPECT_EQ(Num("type:/Root/Nokey"), 0);
    // A missing object has no number, which is reported as -1. A direct value such as /Count
    // reports the object that contains it, here the page tree root with number 2.
    EXPECT_EQ(Num("objectid:/Root/Nokey"), -1);
    EXPECT_EQ(Num("objectid:/Root/Pages/Count"), 2);
    EXPECT_EQ(Str("type:/Info/T"), "stream");
    EXPECT_EQ(Str("type:encrypt"), "dict");
    EXPECT_EQ(Str("type:pages[0]/contents"), "stream");
}

TEST_F(KorbPaths, ObjectTableAndKorbids)
{
    ASSERT_EQ(Load(Sample()), 0) << Msg();
    EXPECT_EQ(Num("korbid:/Root/Pages"), 2);
    EXPECT_EQ(Str("objects[+2]/Type"), "Pages");
    EXPECT_EQ(Str("/Root[0].key"), "Type");
    EXPECT_EQ(Str("/Root[1]/Type"), "Pages");
    // a direct dictionary gets an identity beyond the object numbers, usable later
    int size = wex_get_srcfile(ctx)->size;
    double id = Num("korbid:/Root/MarkInfo");
    // Starting at the table size keeps such an identity apart from the real object numbers.
    EXPECT_GE(id, size);
    // The cast to int matters because to_string on a double writes a fraction, as in 20.000000,
    // and an index is written without one.
    EXPECT_EQ(Str(("objects[" + std::to_string((int)id) + "]/Marked").c_str()), "true");
    double id2 = Num("korbid:/Info/A[6]");
    EXPECT_GT(id2, id);
    EXPECT_EQ(Num(("objects[" + std::to_string((int)id2) + "]/K").c_str()), 4);

    // elements of an array object, in order and back again, through the element cache
    int arr = (int)Num("objectid:/Info/A");
    std::string a = "objects[" + std::to_string(arr) + "]";
    // The indices run on, jump to 6 and fall back to 0, so a position remembered from the last
    // request must not be taken for the wrong element.
    EXPECT_EQ(Num(a + "[0]"), 1);
    EXPECT_EQ(Num(a + "[1]"), 2.5);
    EXPECT_EQ(Str(a + "[2]"), "x");
    EXPECT_EQ(Num(a + "[6]/K"), 4);
    EXPECT_EQ(Num(a + "[0]"), 1);
    EXPECT_EQ(Str("type:" + a + "[9]"), "null");
    std::string msg;
    EXPECT_EQ(ReqErr(0, a + "[9]", &msg), 4506);
    EXPECT_EQ(Num(a + "[5][0]"), 3) << "the cache stays usable after a miss";
    EXPECT_EQ(ReqErr(1, "objects[" + std::to_string(size + 500) + "]/x", &msg), 4506);

    // entries of a dictionary object by position, in order, back again, between other
    // objects and past the end, through the entry cache; a direct one by its identity
    int info = (int)Num("objectid:/Info/Title");
    std::string d = "objects[" + std::to_string(info) + "]";
    EXPECT_EQ(Str(d + "/[0].key"), "Title");
    EXPECT_EQ(Str(d + "/[0].val"), "Hello (World)");
    EXPECT_EQ(Str(d + "/[2]"), "-0.5");
    EXPECT_EQ(Str(d + "/[1].key"), "Subject");
    // A request to the array in between makes sure that a position kept for one object is not
    // applied to another.
    EXPECT_EQ(Str(a + "[2]"), "x");
    EXPECT_EQ(Str(d + "/[6].key"), "A");
    EXPECT_EQ(Num(d + "/[6].val[6]/K"), 4);
    EXPECT_EQ(Str("type:" + d + "/[4].val"), "stream");
    EXPECT_EQ(Str("type:" + d + "/[7].key"), "null");
    EXPECT_EQ(Str(d + "/[3].key"), "Flag") << "the cache stays usable after a miss";
    EXPECT_EQ(Str(d + "/[5].key"), "Z");
    // MarkInfo is direct and has no object number, so it is reached through the korbid obtained
    // above. It has a single entry, which puts position 1 past the end.
    std::string m = "objects[" + std::to_string((int)id) + "]";
    EXPECT_EQ(Str(m + "/[0].key"), "Marked");
    EXPECT_EQ(Str(m + "/[0].val"), "true");
    EXPECT_EQ(Str("type:" + m + "/[1].key"), "null");
}

TEST_F(KorbPaths, ValuesByRequestKindAgreeWithQpdf)
{
    ASSERT_EQ(Load(Sample()), 0) << Msg();
    std::string shown = Shell("qpdf --show-object=trailer '" + path + "'");
    int info = (int)Num("objectid:/Info/Title");
    std::string obj = Shell("qpdf --show-object=" + std::to_string(info) + " '" + path + "'");
    ASSERT_NE(obj.find("/Title (Hello \\(World\\))"), std::string::npos) << obj;
    EXPECT_EQ(Str("/Info/Title"), "Hello (World)");
    // The bytes FE FF mark big-endian UTF-16; 00 E4 is then U+00E4, which takes the two bytes C3
    // A4 in UTF-8.
    EXPECT_EQ(Str("/Info/Subject"), "\xC3\xA4") << "a UTF-16 text string becomes UTF-8";
    EXPECT_EQ(Str("/Info/Real"), "-0.5") << "a real keeps the text of its token";
    EXPECT_EQ(Num("/Info/Real"), -0.5);
    EXPECT_EQ(Str("/Info/Flag"), "false");
    EXPECT_EQ(Str("/Root/MarkInfo/Marked"), "true");
    EXPECT_EQ(Num("/Root/MarkInfo/Marked"), 1);
    EXPECT_EQ(Str("/Root/Pages/Type"), "Pages");
    EXPECT_EQ(Str("type:/Root/Pages/Type"), "name");
    // streams: raw bytes with zero bytes, or converted text; a string as raw bytes
    EXPECT_EQ(Bytes("/Info/Z"), std::string("a\0b", 3));
    // Without options the bytes stay as they are, byte order mark included. With convert=unicode
    // the mark is dropped and 00 41 00 E4 turns into 41 C3 A4.
    EXPECT_EQ(Bytes("/Info/T"), std::string("\xFE\xFF\0A\0\xE4", 6));
    EXPECT_EQ(Bytes("/Info/T", "convert=unicode"), "A\xC3\xA4");
    EXPECT_EQ(Bytes("/Info/Subject"), std::string("\xFE\xFF\x00\xE4", 4));
    EXPECT_EQ(Bytes("/Info/Subject", "convert=unicode"), "\xC3\xA4");
    EXPECT_EQ(Bytes("filename"), path);
    std::string msg;
    EXPECT_EQ(Err([&] { int n; korb_getstream(k, &n, "convert=latin", "/Info/T"); }, &msg), 1414);
}

TEST_F(KorbPaths, KeepfilterDeliversTheEncodedBytes)
{
    std::string plain(300, 'q');
    // compressBound gives the most room the result can need, and compress then puts the true size
    // into zlen. Without the resize the spare zero bytes would become part of the stream and of
    // the keepfilter comparison.
    uLongf zlen = compressBound(plain.size());
    std::string z(zlen, '\0');
    compress((Bytef *)&z[0], &zlen, (const Bytef *)plain.data(), plain.size());
    z.resize(zlen);
    Doc d;
    int s = d.Add(Doc::Stream("/Filter /FlateDecode", z));
    // The data is no JPEG 2000 image, which does not matter because it is handed over undecoded.
    // The type fstream tells the caller that a filter is still in place.
    int f = d.Add(Doc::Stream("/Filter /JPXDecode", "notjpx"));
    d.catalog_extra = "/S " + std::to_string(s) + " 0 R /J " + std::to_string(f) + " 0 R";
    d.Page("");
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    EXPECT_EQ(Bytes("/Root/S"), plain);
    EXPECT_EQ(Bytes("/Root/S", "keepfilter"), z);
    EXPECT_EQ(Str("type:/Root/J"), "fstream");
    EXPECT_EQ(Bytes("/Root/J"), "notjpx") << "an undecodable filter stays applied";
    // a cap on delivered bytes ends the request cleanly
    wex_korb_set_data_max(k, 100);
    std::string msg;
    EXPECT_EQ(Err([&] { int n; korb_getstream(k, &n, nullptr, "/Root/S"); }, &msg), 4204);
    wex_korb_set_data_max(k, 0);
    EXPECT_EQ(Bytes("/Root/S"), plain);
}

TEST_F(KorbPaths, TheRingKeepsTenStrings)
{
    Doc d;
    std::string names;
    for (int i = 0; i < 11; ++i)
        names += "/N" + std::to_string(i) + " (s" + std::to_string(i) + ") ";
    d.catalog_extra = "/S << " + names + ">>";
    d.Page("");
    ASSERT_EQ(Load(d.Build()), 0) << Msg();
    // The pointers are kept without copying, since the test is about how long they last: results 0
    // to 9 fill the ring and result 10 takes the place of result 0. A caller that needs a string
    // for longer has to copy it.
    const char *got[11];
    for (int i = 0; i < 11; ++i)
        got[i] = korb_getstr(k, "/Root/S/N%d", i);
    EXPECT_STREQ(got[0], "s10") << "the eleventh result reuses the first string";
    for (int i = 1; i < 11; ++i)
        EXPECT_EQ(std::string(got[i]), "s" + std::to_string(i));
}

TEST_F(KorbPaths, SyntaxErrorsBecomeWarningsAndNull)
{
    Doc d;
    d.catalog_extra = "/Bad 3 0 R";
    // The catalog points at object 3, so this has to be the first object added. The stray
    // parenthesis stands where the value of /B belongs.
    d.Add("<< /A 1 /B ) >>");
    d.Page("");
    ASSERT_EQ(Load(d.Build(), false), 0) << Msg();
    vtest::WarningLogFile log;
    log.Start(pdc);
    EXPECT_EQ(Str("type:/Root/Bad/B"), "null");
    EXPECT_NE(log.Text().find("Warning message 4364: \"Unexpected token ')'"), std::string::npos) << log.Text();
    std::string msg;
    // The damaged value reads as null under an existing key, so the error is the one for a wrong
    // type, 4512, and not the one for a missing object, 4506.
    EXPECT_EQ(ReqErr(0, "/Root/Bad/B", &msg), 4512);
    EXPECT_EQ(msg, "Illegal attempt to get null object '/Root/Bad/B' as a number");
    EXPECT_EQ(Num("length:pages"), 1) << "the context stays usable";
}

} // namespace

namespace
{

using KorbContext = ktest::KorbTest;

TEST_F(KorbContext, OpenFileOwnsItsSourceAndFailsCleanly)
{
    EXPECT_EQ(wex_korb_new(nullptr), nullptr);
    ASSERT_EQ(Load(Sample()), 0) << Msg();
    wex_korb *own = nullptr;
    ASSERT_EQ(Err([&] { own = wex_korb_new(pdc); }), 0);
    // The same file is opened a second time by its path, next to the source that the fixture
    // already holds, and each must work without the other.
    EXPECT_EQ(wex_korb_open_file(own, path.c_str(), nullptr), 0) << Msg();
    EXPECT_EQ(korb_getnum(own, "length:pages"), 3);
    EXPECT_NE(wex_korb_context(own), ctx) << "an import context of its own";
    wex_korb_delete(own);
    ASSERT_EQ(Err([&] { own = wex_korb_new(pdc); }), 0);
    // A file that cannot be opened is reported by the return value -1 and an error number, and the
    // context can still be deleted afterwards.
    EXPECT_EQ(wex_korb_open_file(own, "/nonexistent/korb.pdf", nullptr), -1);
    EXPECT_NE(pdc_get_errnum(pdc), 0);
    wex_korb_delete(own);
    // the borrowed source stays open when its context goes
    EXPECT_EQ(Num("length:pages"), 3);
}

} // namespace
