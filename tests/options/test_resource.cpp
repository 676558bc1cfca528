// Resource categories, the resource file, the default SearchPath and the file search.
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include <vector>

#include "file_test_util.h"
#include "options/pdc_file.h"
#include "options/pdc_resource.h"
#include "options/pdc_virtfile.h"

namespace
{

class Res : public vtest::FileTest
{
  protected:
    std::vector<std::string> Entries(int cat)
    {
        std::vector<std::string> out;
        for (int i = 1; i <= pdc_get_resource_count(pdc, cat); ++i)
            out.push_back(pdc_find_resource_nr(pdc, cat, i));
        return out;
    }

    // The search path that the client added, without the default entries.
    std::vector<std::string> ClientPaths()
    {
        std::vector<std::string> out;
        for (const std::string &e : Entries(pdc_SearchPath))
            if (e.find("/Vellox") == std::string::npos)
                out.push_back(e);
        return out;
    }

    std::string Found(const char *name, int *errnum = nullptr)
    {
        char full[PDC_FILENAMELEN];
        pdc_file *sfp = pdc_fsearch_fopen(pdc, name, full, "CMap ", 0);
        if (errnum != nullptr)
            *errnum = sfp == nullptr ? pdc_get_errnum(pdc) : 0;
        if (sfp == nullptr)
            return "";
        std::string content(static_cast<size_t>(pdc_file_size(sfp)), '\0');
        pdc_fread(&content[0], 1, content.size(), sfp);
        pdc_fclose(sfp);
        return content;
    }
};

using S = std::vector<std::string>;

TEST_F(Res, AddReplaceSplitAndRemove)
{
    pdc_add_resource(pdc, pdc_FontOutline, "Arial", "a1.ttf");
    pdc_add_resource(pdc, pdc_FontOutline, "Arial", "a2.ttf");
    pdc_add_resource(pdc, pdc_FontOutline, " Foo = bar.ttf ", nullptr);
    pdc_add_resource(pdc, pdc_FontOutline, "Baz==baz.ttf", "");
    EXPECT_EQ(Entries(pdc_FontOutline), (S{"Arial = a2.ttf", "Foo = bar.ttf", "Baz = baz.ttf"}));
    EXPECT_STREQ(pdc_find_resource(pdc, pdc_FontOutline, "Foo"), "bar.ttf");
    EXPECT_STREQ(pdc_find_resource_name(pdc, pdc_FontOutline, "a2.ttf"), "Arial");
    EXPECT_EQ(pdc_find_resource(pdc, pdc_FontOutline, "Nope"), nullptr);
    EXPECT_STREQ(pdc_find_resource_nr(pdc, pdc_FontOutline, 0), "");
    EXPECT_STREQ(pdc_find_resource_nr(pdc, pdc_FontOutline, 4), "");

    // An alias to itself stores nothing; categories without value take the whole text.
    pdc_add_resource(pdc, pdc_FontnameAlias, "X=X", nullptr);
    EXPECT_EQ(pdc_get_resource_count(pdc, pdc_FontnameAlias), 0);
    pdc_add_resource(pdc, pdc_StandardOutputIntent, "a=b c", nullptr);
    EXPECT_EQ(Entries(pdc_StandardOutputIntent), (S{"a=b c"}));

    struct Bad
    {
        int cat;
        const char *name;
        const char *value;
        int errnum;
        const char *msg;
    } bad[] = {
        {pdc_FontAFM, "Foo", nullptr, 1218,
         "Bad resource specification 'Foo' for category 'FontAFM'"},
        {pdc_FontAFM, "a=b=c", nullptr, 1218,
         "Bad resource specification 'a=b=c' for category 'FontAFM'"},
        {pdc_FontAFM, "=x", nullptr, 1218,
         "Bad resource specification '=x' for category 'FontAFM'"},
        {pdc_FontAFM, "  ", "x.afm", 1219,
         "Bad resource specification '   = x.afm' for category 'FontAFM'"},
        {pdc_HostFont, "n", "   ", 1219,
         "Bad resource specification 'n =    ' for category 'HostFont'"},
    };
    for (const Bad &b : bad)
    {
        EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_add_resource(pdc, b.cat, b.name, b.value)), b.errnum)
            << b.name;
        EXPECT_STREQ(pdc_get_errmsg(pdc), b.msg);
    }
    EXPECT_EQ(pdc_get_resource_count(pdc, pdc_FontAFM), 0);

    pdc_add_resource(pdc, pdc_FontOutline, "", "");
    EXPECT_EQ(pdc_get_resource_count(pdc, pdc_FontOutline), 0);
    EXPECT_EQ(pdc_find_resource(pdc, pdc_FontOutline, "Arial"), nullptr);
}

TEST_F(Res, NamesAndValuesBecomeUtf8)
{
    // 8-bit texts are in the host encoding (iso8859-1); a mark makes a text UTF-8, and for a
    // text split at "=" the mark in front covers both sides.
    pdc_add_resource(pdc, pdc_FontOutline, "Caf\xE9", "caf\xE9.ttf");
    pdc_add_resource(pdc, pdc_FontnameAlias,
                     "\xEF\xBB\xBF\xC3\x9C"
                     "ber=Caf\xC3\xA9",
                     nullptr);
    pdc_add_resource(pdc, pdc_HostFont, "\xEF\xBB\xBFM\xC3\xBC", "\xEF\xBB\xBFH\xC3\xBC");
    EXPECT_STREQ(pdc_find_resource(pdc, pdc_FontOutline, "Caf\xC3\xA9"), "caf\xC3\xA9.ttf");
    EXPECT_STREQ(pdc_find_resource(pdc, pdc_FontnameAlias,
                                   "\xC3\x9C"
                                   "ber"),
                 "Caf\xC3\xA9");
    EXPECT_STREQ(pdc_find_resource(pdc, pdc_HostFont, "M\xC3\xBC"), "H\xC3\xBC");

    // A UTF-8 text must be well formed.
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_add_resource(pdc, pdc_HostFont, "\xEF\xBB\xBF\xC3\x28", "x")),
              1507);
    EXPECT_EQ(pdc_get_resource_count(pdc, pdc_HostFont), 1);
}

TEST_F(Res, ManyEntriesAreFoundAfterSorting)
{
    for (int i = 40; i > 0; --i)
        pdc_add_resource(pdc, pdc_CMap, ("cm" + std::to_string(i)).c_str(),
                         ("f" + std::to_string(i)).c_str());
    for (int i = 1; i <= 40; ++i)
        EXPECT_STREQ(pdc_find_resource(pdc, pdc_CMap, ("cm" + std::to_string(i)).c_str()),
                     ("f" + std::to_string(i)).c_str());
    // A later addition to the sorted category is still found.
    pdc_add_resource(pdc, pdc_CMap, "aaa", "first");
    EXPECT_STREQ(pdc_find_resource(pdc, pdc_CMap, "aaa"), "first");
    EXPECT_EQ(pdc_find_resource(pdc, pdc_CMap, "cm41"), nullptr);
}

TEST_F(Res, DefaultSearchPathBelowUsrLocalAndHome)
{
    std::string home = vtest::MakeDir("home");
    vtest::ScopedEnv sethome("HOME", home.c_str());
    pdc_core *core = env.NewCore();
    std::swap(core, pdc);
    S paths = Entries(pdc_SearchPath);
    std::swap(core, pdc);
    pdc_delete_core(core);

    S expect;
    for (const std::string &root : {std::string("/usr/local"), home})
        for (const char *tail : {"", "/Vellox", "/Vellox/9.0", "/Vellox/9.0/resource/cmap",
                                 "/Vellox/9.0/resource/codelist", "/Vellox/9.0/resource/fonts",
                                 "/Vellox/9.0/resource/glyphlst", "/Vellox/9.0/resource/icc"})
            expect.push_back(root + "/Vellox" + tail);
    EXPECT_EQ(paths, expect);
}

TEST_F(Res, SearchOrderVirtualThenNameThenLastAddedPath)
{
    std::string home = vtest::MakeDir("home2");
    vtest::ScopedEnv sethome("HOME", home.c_str());
    pdc_core *core = env.NewCore();
    std::swap(core, pdc);

    std::string def = home + "/Vellox";
    mkdir(def.c_str(), 0700);
    vtest::WriteFile(def + "/t.cmap", "default");
    EXPECT_EQ(Found("t.cmap"), "default");

    std::string first = vtest::MakeDir("first");
    std::string second = vtest::MakeDir("second");
    vtest::WriteFile(first + "/t.cmap", "first");
    pdc_add_resource(pdc, pdc_SearchPath, first.c_str(), nullptr);
    EXPECT_EQ(Found("t.cmap"), "first");
    vtest::WriteFile(second + "/t.cmap", "second");
    pdc_add_resource(pdc, pdc_SearchPath, second.c_str(), nullptr);
    EXPECT_EQ(Found("t.cmap"), "second");

    // A virtual file of the name, also as directory/name, comes first; after its deletion
    // the disk file again.
    pdc__create_lorv(pdc, (first + "/t.cmap").c_str(), "vpath", 5, "");
    EXPECT_EQ(Found("t.cmap"), "second");
    pdc__create_lorv(pdc, (second + "/t.cmap").c_str(), "vpath2", 6, "");
    EXPECT_EQ(Found("t.cmap"), "vpath2");
    pdc__create_lorv(pdc, "t.cmap", "virtual", 7, "");
    EXPECT_EQ(Found("t.cmap"), "virtual");
    EXPECT_EQ(pdc__delete_lorv(pdc, "t.cmap"), 1);
    EXPECT_EQ(pdc__delete_lorv(pdc, (second + "/t.cmap").c_str()), 1);
    EXPECT_EQ(Found("t.cmap"), "second");

    // The name as given wins over every directory.
    std::string direct = first + "/direct.cmap";
    vtest::WriteFile(direct, "direct");
    EXPECT_EQ(Found(direct.c_str()), "direct");

    std::swap(core, pdc);
    pdc_delete_core(core);
}

// A name no file of the search begins with lets a reader skip its extensions: only when no
// virtual file, no entry of a SearchPath directory and none of the current directory begins
// so. A file made later in a directory already read is seen, whatever the case of its name.
TEST_F(Res, NamesNoFileBeginsWith)
{
    std::string dir = vtest::MakeDir("mayfind");
    pdc_add_resource(pdc, pdc_SearchPath, dir.c_str(), nullptr);
    pdc_add_resource(pdc, pdc_SearchPath, (dir + "/not-there").c_str(), nullptr);
    vtest::WriteFile(dir + "/Present-Bold.ttf", "x");
    struct Row
    {
        const char *prefix;
        bool may;
    } rows[] = {
        {"Present", true},   {"present-b", true}, {"Present-Bold.ttf", true},
        {"Absent", false},   {"Presents", false}, {"sub/Absent", true},
        {"Abs\xC3\xA9nt", true},
    };
    for (int round = 0; round < 2; ++round)
        for (const Row &r : rows)
        {
            SCOPED_TRACE(r.prefix);
            EXPECT_EQ(r.may, pdc_fsearch_may_find(pdc, r.prefix) != 0);
        }
    vtest::WriteFile(dir + "/ABSENT.otf", "x");
    EXPECT_TRUE(pdc_fsearch_may_find(pdc, "Absent"));
    EXPECT_FALSE(pdc_fsearch_may_find(pdc, "Virtual"));
    pdc__create_lorv(pdc, (dir + "/Virtual.ttf").c_str(), "v", 1, "");
    EXPECT_TRUE(pdc_fsearch_may_find(pdc, "Virtual"));
    EXPECT_EQ(pdc__delete_lorv(pdc, (dir + "/Virtual.ttf").c_str()), 1);
    EXPECT_FALSE(pdc_fsearch_may_find(pdc, "Virtual"));
}

TEST_F(Res, SearchFailuresAreRecorded)
{
    std::string dir = vtest::MakeDir("searchdir");
    std::string longname(1024, 'n');
    std::string longest(1023, 'n');
    struct Case
    {
        std::string name;
        int errnum;
        std::string msg;
    } cases[] = {
        {"missing.cmap", 1016,
         "Couldn't open CMap file 'missing.cmap' for reading (no such regular file)"},
        {dir, 1028, "Couldn't open CMap file '" + dir + "' for reading (is a directory)"},
        {"", 1008, "Bad file name ''"},
        {".", 1008, "Bad file name '.'"},
        {"..", 1008, "Bad file name '..'"},
        {longname, 1068, ""},
        {longest, 1034, ""},
    };
    for (const Case &c : cases)
    {
        int errnum = 0;
        EXPECT_EQ(VTEST_ERRNUM(pdc, Found(c.name.c_str(), &errnum)), 0) << c.name;
        EXPECT_EQ(errnum, c.errnum) << c.name.substr(0, 20);
        if (!c.msg.empty())
        {
            EXPECT_EQ(pdc_get_errmsg(pdc), c.msg);
        }
    }

    // A directory and a name together too long for a full name are passed over.
    pdc_add_resource(pdc, pdc_SearchPath, std::string(900, 'd').c_str(), nullptr);
    int errnum = 0;
    Found(std::string(200, 'n').c_str(), &errnum);
    EXPECT_EQ(errnum, 1068);
}

// Readers of whole files take regular files up to their cap only, judged on the stream
// opened; virtual files and names found below a SearchPath directory alike.
TEST_F(Res, RegularOpenRefusesDevicesAndFilesOverTheCap)
{
    std::string dir = vtest::MakeDir("regular");
    vtest::WriteFile(dir + "/small.svg", "12345");
    vtest::WriteFile(dir + "/big.svg", "123456");
    pdc_add_resource(pdc, pdc_SearchPath, dir.c_str(), nullptr);
    pdc__create_lorv(pdc, "vsmall.svg", "12345", 5, "");
    pdc__create_lorv(pdc, "vbig.svg", "123456", 6, "");
    const struct
    {
        std::string name;
        int errnum; // 0: opens
        bool toolarge;
    } cases[] = {
        {dir + "/small.svg", 0, false},
        {"small.svg", 0, false},
        {"vsmall.svg", 0, false},
        {dir + "/big.svg", 1016, true},
        {"big.svg", 1016, true},
        {"vbig.svg", 1016, true},
        {"/dev/null", 1016, false},
        {"/dev/zero", 1016, false},
        {"missing.svg", 1016, false},
        {dir, 1028, false},
    };
    for (const auto &c : cases)
    {
        char full[PDC_FILENAMELEN];
        pdc_bool toolarge = pdc_true;
        pdc_file *sfp = pdc_fsearch_fopen_regular(pdc, c.name.c_str(), full, "SVG ",
                                                  PDC_FILE_BINARY, 5, &toolarge);
        EXPECT_EQ(sfp == nullptr ? pdc_get_errnum(pdc) : 0, c.errnum) << c.name;
        EXPECT_EQ(toolarge != 0, c.toolarge) << c.name;
        if (sfp != nullptr)
        {
            char text[8] = {0};
            EXPECT_EQ(pdc_fread(text, 1, sizeof text, sfp), 5u) << c.name;
            EXPECT_STREQ(text, "12345") << c.name;
            pdc_fclose(sfp);
        }
        else if (c.errnum == 1016)
        {
            EXPECT_EQ(pdc_get_errmsg(pdc), "Couldn't open SVG file '" + c.name +
                                               "' for reading (no such regular file)")
                << c.name;
        }
    }
    EXPECT_EQ(pdc__delete_lorv(pdc, "vsmall.svg"), 1);
    EXPECT_EQ(pdc__delete_lorv(pdc, "vbig.svg"), 1);
}

TEST_F(Res, ResourceFileByParameterAndEnvironment)
{
    std::string upr = vtest::TempPath("test.upr");
    vtest::WriteFile(upr, "SearchPath\nFontOutline\n% the prologue lists the categories\n.\n"
                          "FontOutline\n  Arial = arial.ttf  \n"
                          "Bold=very \\\n  bold.ttf\n.\n"
                          "Fonts\nx=y\nz=w\n.\nSearchPath\n/some/dir\n");
    pdc_set_resourcefile(pdc, upr.c_str());
    EXPECT_STREQ(pdc_get_resourcefile(pdc), upr.c_str());
    EXPECT_EQ(Entries(pdc_FontOutline), (S{"Arial = arial.ttf", "Bold = very   bold.ttf"}));
    EXPECT_EQ(ClientPaths(), (S{"/some/dir"}));

    // Setting it again reads it again, adding to what is there.
    vtest::WriteFile(upr, ".\nHostFont\nH=Helvetica\n");
    pdc_set_resourcefile(pdc, upr.c_str());
    EXPECT_STREQ(pdc_find_resource(pdc, pdc_HostFont, "H"), "Helvetica");
    EXPECT_STREQ(pdc_find_resource(pdc, pdc_FontOutline, "Arial"), "arial.ttf");

    // The environment names the file when the parameter does not.
    std::string envupr = vtest::TempPath("env.upr");
    vtest::WriteFile(envupr, "\xEF\xBB\xBF.\nICCProfile\nsRGB=srgb.icc\n");
    vtest::ScopedEnv var("VELLOXRESOURCEFILE", envupr.c_str());
    pdc_core *core = env.NewCore();
    EXPECT_STREQ(pdc_find_resource(core, pdc_ICCProfile, "sRGB"), "srgb.icc");
    pdc_delete_core(core);

    // A named file that is missing is an error; a missing default file is not.
    vtest::ScopedEnv bad("VELLOXRESOURCEFILE", vtest::TempPath("gone.upr").c_str());
    core = env.NewCore();
    EXPECT_EQ(VTEST_ERRNUM(core, pdc_find_resource(core, pdc_CMap, "x")), 1016);
    pdc_delete_core(core);
    vtest::ScopedEnv none("VELLOXRESOURCEFILE", nullptr);
    core = env.NewCore();
    EXPECT_EQ(VTEST_ERRNUM(core, pdc_find_resource(core, pdc_CMap, "x")), 0);
    EXPECT_EQ(pdc_get_errnum(core), 0);
    pdc_delete_core(core);

    // A bad entry in the file is raised.
    vtest::WriteFile(upr, ".\nFontAFM\nnovalue\n");
    pdc_set_resourcefile(pdc, upr.c_str());
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_find_resource(pdc, pdc_FontAFM, "x")), 1218);
}

TEST_F(Res, WrittenFileReadsBackTheSameEntries)
{
    pdc_add_resource(pdc, pdc_SearchPath, "/dir/with\\", nullptr);
    pdc_add_resource(pdc, pdc_SearchPath, ".", nullptr);
    pdc_add_resource(pdc, pdc_SearchPath, "%percent dir", nullptr);
    pdc_add_resource(pdc, pdc_FontOutline, "Odd\\", "odd\\\\\\");
    pdc_add_resource(pdc, pdc_FontOutline, "100% Font", "pct\\%.ttf");
    pdc_add_resource(pdc, pdc_FontOutline, "Caf\xC3\xA9", "caf\xC3\xA9.ttf");
    pdc_add_resource(pdc, pdc_GlyphMapping, "codepoint=U+0041 glyph=A", nullptr);
    S paths = ClientPaths();
    S fonts = Entries(pdc_FontOutline);
    std::sort(fonts.begin(), fonts.end());
    S mapping = Entries(pdc_GlyphMapping);
    ASSERT_EQ(paths.size(), 3u);

    std::string upr = vtest::TempPath("saved.upr");
    pdc_write_resourcefile(pdc, upr.c_str());

    pdc_core *core = env.NewCore();
    std::swap(core, pdc);
    pdc_set_resourcefile(pdc, upr.c_str());
    EXPECT_EQ(ClientPaths(), paths);
    S back = Entries(pdc_FontOutline);
    std::sort(back.begin(), back.end());
    EXPECT_EQ(back, fonts);
    EXPECT_EQ(Entries(pdc_GlyphMapping), mapping);
    std::swap(core, pdc);
    pdc_delete_core(core);

    // What the format cannot carry is refused before anything is written.
    pdc_add_resource(pdc, pdc_HostFont, "Name", "a=b");
    std::string refused = vtest::TempPath("refused.upr");
    std::string nodir = vtest::TempPath("x/y.upr");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_write_resourcefile(pdc, refused.c_str())), 1219);
    EXPECT_NE(access(refused.c_str(), F_OK), 0);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_write_resourcefile(pdc, nodir.c_str())), 1219);
    pdc_add_resource(pdc, pdc_HostFont, "", "");
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_write_resourcefile(pdc, nodir.c_str())), 1018);
}

TEST_F(Res, CloneEnumerateAndDetect)
{
    std::string dir = vtest::MakeDir("enum");
    vtest::WriteFile(dir + "/one.afm", "1");
    pdc_add_resource(pdc, pdc_SearchPath, dir.c_str(), nullptr);
    pdc_add_resource(pdc, pdc_FontAFM, "One", "one.afm");

    pdc_core *clone = env.NewCore();
    pdc_clone_reslist(clone, pdc);
    EXPECT_STREQ(pdc_find_resource(clone, pdc_FontAFM, "One"), "one.afm");
    EXPECT_EQ(pdc_get_resource_count(clone, pdc_SearchPath),
              pdc_get_resource_count(pdc, pdc_SearchPath));
    pdc_delete_core(clone);

    struct Seen
    {
        std::vector<std::string> names;
        static int Cb(void *arg1, void *, const char *name)
        {
            static_cast<Seen *>(arg1)->names.push_back(name);
            return 1;
        }
    } seen;
    pdc_enumerate_searchpath(pdc, &seen, nullptr, Seen::Cb);
    EXPECT_EQ(seen.names, (std::vector<std::string>{"one.afm"}));

    pdc_file *sfp = nullptr;
    const char *found = pdc_detect_filename(pdc, nullptr, "one.afm", "AFM ", &sfp);
    EXPECT_EQ(std::string(found), dir + "/one.afm");
    ASSERT_NE(sfp, nullptr);
    pdc_fclose(sfp);
    EXPECT_EQ(pdc_detect_filename(pdc, dir.c_str(), "two.afm", "AFM ", nullptr), nullptr);
    // Texts built for a call that raises live outside it: the raise skips destructors.
    std::string longdir(1020, 'd');
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_detect_filename(pdc, longdir.c_str(), "name", "", nullptr)),
              1068);
    pdc_tmlist_cleanup(pdc);
}

// A bad line fails the whole read, every time it is tried, and what the good lines before
// it added is not there; the entries the client made before stay as they were.
TEST_F(Res, BadLineFailsEveryReadAndChangesNothing)
{
    std::string upr = vtest::TempPath("half.upr");
    vtest::WriteFile(upr, ".\nFontOutline\nArial=new.ttf\nFresh=fresh.ttf\n.\nFontAFM\nnovalue\n");
    pdc_add_resource(pdc, pdc_FontOutline, "Arial", "old.ttf");
    pdc_set_resourcefile(pdc, upr.c_str());
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_find_resource(pdc, pdc_FontAFM, "x")), 1218) << attempt;
        pdc_reset_errnum(pdc);
    }
    pdc_set_resourcefile(pdc, vtest::TempPath("missing.upr").c_str());
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        EXPECT_EQ(VTEST_ERRNUM(pdc, pdc_get_resource_count(pdc, pdc_FontOutline)), 1016)
            << attempt;
        pdc_reset_errnum(pdc);
    }

    // A good file then reads as if the failures had not been.
    vtest::WriteFile(upr, ".\nFontOutline\nFresh=fresh.ttf\n");
    pdc_set_resourcefile(pdc, upr.c_str());
    EXPECT_EQ(Entries(pdc_FontOutline), (S{"Arial = old.ttf", "Fresh = fresh.ttf"}));
}

// Adding entries does not search the category: four times the entries take about four
// times as long, and the last definition of a name wins.
// Many entries with a late redefinition: the last definition wins (the time bound is
// measured by the resource-file benchmark).
TEST_F(Res, ManyEntriesKeepTheLastDefinition)
{
    std::string text = ".\nFontOutline\n";
    const int n = 80000;
    for (int i = 0; i < n; ++i)
        text += "font" + std::to_string(i) + "=first" + std::to_string(i) + ".ttf\n";
    text += "font7=last.ttf\n";
    std::string upr = vtest::TempPath("many.upr");
    vtest::WriteFile(upr, text);
    pdc_core *core = env.NewCore();
    pdc_set_resourcefile(core, upr.c_str());
    EXPECT_EQ(pdc_get_resource_count(core, pdc_FontOutline), n);
    EXPECT_STREQ(pdc_find_resource(core, pdc_FontOutline, "font7"), "last.ttf");
    EXPECT_STREQ(pdc_find_resource(core, pdc_FontOutline, "font79999"), "first79999.ttf");
    pdc_delete_core(core);
}

} // namespace
