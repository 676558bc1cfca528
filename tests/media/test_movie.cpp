// Movie annotations through the C API: the movie dictionary and its activation with the
// window scale fraction, posters, external attachment assets, the refusals, and Movie
// actions that target the annotation.
#include <string>

#include "media_test_util.h"

namespace
{
using vtest::QdfDoc;
using vtest::RefOf;
using vtest::Unref;

struct MovieTest : vtest::MediaTest
{
};

// Each row pairs the input, docopts and optlist, with the two dictionaries expected in the
// finished PDF. The expectations are compared as whole strings, so a new key or a changed key
// order fails the row.
struct MovieCase
{
    const char *fault;
    const char *docopts;
    // May hold the placeholders @t and @a, which the loop replaces with the template and asset
    // handles of the current document.
    const char *optlist;
    const char *movie; // the /Movie dictionary, references as R
    const char *activation; // the /A entry, "" none
};

TEST_F(MovieTest, MoviesWriteTheirFileAndActivation)
{
    // A window scale is written as a fraction made from its decimal digits and is not reduced:
    // 0.25 has two places and gives 25/100, 1.5 has one and gives 15/10, 0.1 gives 1/10. Full
    // screen is written as 999/1. The /UF strings are UTF-16BE with the byte order mark feff, so
    // 0063 is "c"; the row at compatibility 1.6 expects no /UF.
    const MovieCase cases[] = {
        {"all defaults write no activation", "compatibility=1.6", "filename={films/clip.mov}",
         "<< /F << /F (films/clip.mov) /Type /Filespec >> >>", ""},
        {"Unicode file name at PDF 1.7", "", "filename=clip.mov",
         "<< /F << /F (clip.mov) /Type /Filespec /UF <feff0063006c00690070002e006d006f0076> >> >>", ""},
        {"a quarter of the screen", "", "filename=c.mov windowscale=0.25",
         "<< /F << /F (c.mov) /Type /Filespec /UF <feff0063002e006d006f0076> >> >>", "<< /FWScale [ 25 100 ] >>"},
        {"one and a half", "", "filename=c.mov windowscale=1.5",
         "<< /F << /F (c.mov) /Type /Filespec /UF <feff0063002e006d006f0076> >> >>", "<< /FWScale [ 15 10 ] >>"},
        {"a tenth is one place", "", "filename=c.mov windowscale=0.1",
         "<< /F << /F (c.mov) /Type /Filespec /UF <feff0063002e006d006f0076> >> >>", "<< /FWScale [ 1 10 ] >>"},
        {"full screen in the upper left corner", "", "filename=c.mov windowscale=fullscreen windowposition={left top}",
         "<< /F << /F (c.mov) /Type /Filespec /UF <feff0063002e006d006f0076> >> >>",
         "<< /FWPosition [ 0 0 ] /FWScale [ 999 1 ] >>"},
        {"a position without scale is not written", "", "filename=c.mov windowposition={25 75}",
         "<< /F << /F (c.mov) /Type /Filespec /UF <feff0063002e006d006f0076> >> >>", ""},
        {"volume, controls and mode", "", "filename=c.mov soundvolume=0.5 showcontrols playmode=Palindrome",
         "<< /F << /F (c.mov) /Type /Filespec /UF <feff0063002e006d006f0076> >> >>",
         "<< /Mode /Palindrome /ShowControls true /Volume 0.5 >>"},
        {"a poster the viewer makes", "", "filename=c.mov movieposter=auto",
         "<< /F << /F (c.mov) /Type /Filespec /UF <feff0063002e006d006f0076> >> /Poster true >>", ""},
        {"a poster from a template", "", "filename=c.mov movieposter=@t",
         "<< /F << /F (c.mov) /Type /Filespec /UF <feff0063002e006d006f0076> >> /Poster R >>", ""},
        {"an external attachment asset", "", "attachment=@a",
         "<< /F << /F (clip.mov) /Type /Filespec /UF <feff0063006c00690070002e006d006f0076> >> >>", ""},
    };
    int i = 0;
    for (const MovieCase &c : cases)
    {
        SCOPED_TRACE(c.fault);
        Begin("movie" + std::to_string(i++) + ".pdf", c.docopts);
        // The template and the asset are made for every row, also where the option list names
        // neither, so that both placeholders always have a handle to stand for.
        int t = PDF_begin_template_ext(p, 20, 20, "");
        PDF_end_template_ext(p, 0, 0);
        // The test writes no clip.mov. The asset is loaded as external, and the row using it
        // expects a file specification without an /EF entry.
        int a = PDF_load_asset(p, "Attachment", "clip.mov", 0, "external");
        std::string opts = vtest::Substitute(c.optlist, {{"@t", t}, {"@a", a}});
        Page();
        PDF_create_annotation(p, 10, 10, 110, 110, "Movie", opts.c_str());
        EndPage();
        PDF_end_document(p, "");
        QdfDoc d(path);
        std::string annot = d.Obj(AnnotIds(d)[0]);
        std::smatch m;
        // The lazy match ends at the first inner ">>" that is followed, after an optional /Poster,
        // by the ">>" closing the movie dictionary. This has to be an ASSERT because m[1] is read
        // next. The match points into annot, so annot must stay alive and unchanged while m is
        // used.
        ASSERT_TRUE(std::regex_search(annot, m, std::regex("/Movie (<< .*? >> (/Poster (true|\\d+ 0 R) )?>>)"))) << annot;
        // Object numbers are not fixed, so Unref reduces each reference to a plain R before the
        // comparison.
        EXPECT_EQ(c.movie, Unref(m[1]));
        bool activation = *c.activation != 0;
        // An empty expectation demands that /A is absent, so an activation written needlessly
        // fails too. This search overwrites m, which is why the movie dictionary is checked before
        // it.
        ASSERT_EQ(activation, std::regex_search(annot, m, std::regex("/A (<< .*? >>)"))) << annot;
        if (activation)
        {
            EXPECT_EQ(c.activation, std::string(m[1]));
        }
        // The comparison above shows only that /Poster is some reference; here it is followed to
        // make sure it leads to a form XObject.
        if (strstr(c.optlist, "@t") != nullptr)
        {
            EXPECT_NE(std::string::npos, d.Obj(RefOf(annot, "/Poster")).find("/Subtype /Form"));
        }
        EXPECT_EQ(std::string::npos, annot.find("/AP"));
        EXPECT_NE(std::string::npos, vtest::MutoolShow(path, "trailer/Root/Pages/Kids/1/Annots/1").find("/Movie"));
    }
}

TEST_F(MovieTest, RefusalsNameTheirReason)
{
    // A null message means that only the error number is compared.
    const vtest::InterErrorCase cases[] = {
        {"a movie in PDF/A", "pdfa=PDF/A-1b:2005", "Movie", "filename=c.mov", 3303,
         "Movie annotations not allowed in PDF/A"},
        {"an embedded attachment", "", "Movie", "attachment=@embedded", 2809,
         "Only attachment assets loaded with 'external=true' are allowed for Movie annotations"},
        {"an asset that is no attachment", "", "Movie", "attachment=@video", 2808,
         "Asset handle '@video' has wrong type 'Video' (only asset handles of type 'Attachment' allowed for "
         "'attachment' option for annotations of type 'Movie')"},
        {"an activation beside an action", "compatibility=1.6", "Movie", "filename=c.mov showcontrols action={activate=0}",
         1450, "Option 'action' must not be combined with option 'showcontrols'"},
        {"a bad play mode", "", "Movie", "filename=c.mov playmode=loop", 1414,
         "Option 'playmode' has bad keyword 'loop'"},
        {"a volume above 1", "", "Movie", "filename=c.mov soundvolume=2", 1418, nullptr},
    };
    int i = 0;
    for (const vtest::InterErrorCase &c : cases)
    {
        SCOPED_TRACE(c.fault);
        Begin("merr" + std::to_string(i++) + ".pdf", c.docopts);
        // One row uses action handle 0, so an action has to exist before the annotation is
        // created.
        PDF_create_action(p, "URI", "url=x");
        std::string opts = c.optlist, msg = c.msg != nullptr ? c.msg : "";
        // The PDF/A row loads no assets. Its option list has no placeholder, so it can do without
        // the substitution.
        if (p->pdfa == 0)
        {
            std::string file = vtest::WriteTemp("clip.mp4", "mp4", 3);
            int embedded = PDF_load_asset(p, "Attachment", file.c_str(), 0, "");
            int video = PDF_load_asset(p, "Video", file.c_str(), 0, "");
            opts = vtest::Substitute(opts, {{"@embedded", embedded}, {"@video", video}});
            // The expected text quotes the asset handle, so it needs the same replacement as the
            // option list.
            msg = vtest::Substitute(msg, {{"@embedded", embedded}, {"@video", video}});
        }
        Page();
        std::string got;
        EXPECT_EQ(c.errnum, Errnum([&] { PDF_create_annotation(p, 0, 0, 10, 10, c.type, opts.c_str()); }, &got));
        if (c.msg != nullptr)
        {
            EXPECT_EQ(msg, got);
        }
    }
}

TEST_F(MovieTest, MovieActionsTargetTheAnnotation)
{
    Begin("action.pdf");
    // Both actions name their target before an annotation called film exists. The checks at the
    // end prove that the name is still resolved to the right object.
    int play = PDF_create_action(p, "Movie", "target=film");
    int stop = PDF_create_action(p, "Movie", "target=film operation=stop");
    Page();
    PDF_create_annotation(p, 0, 0, 100, 100, "Movie", "name=film filename=clip.mov");
    PDF_create_annotation(p, 0, 110, 40, 130, "Link", ("action={activate=" + std::to_string(play) + "}").c_str());
    PDF_create_annotation(p, 50, 110, 90, 130, "Link", ("action={activate=" + std::to_string(stop) + "}").c_str());
    EndPage();
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::vector<int> ids = AnnotIds(d);
    // The indexes below rely on creation order: 0 is the movie, 1 the link that plays it and 2 the
    // link that stops it.
    ASSERT_EQ(3u, ids.size());
    std::string a1 = d.Obj(RefOf(d.Obj(ids[1]), "/A")), a2 = d.Obj(RefOf(d.Obj(ids[2]), "/A"));
    // Without the operation option no /Operation is written; operation=stop adds /Operation /Stop.
    EXPECT_EQ("<< /Annotation R /S /Movie /Type /Action >>", Unref(a1));
    EXPECT_EQ("<< /Annotation R /Operation /Stop /S /Movie /Type /Action >>", Unref(a2));
    // Unref has hidden the numbers in the strings above, so the targets are compared by object
    // number here.
    EXPECT_EQ(ids[0], RefOf(a1, "/Annotation"));
    EXPECT_EQ(ids[0], RefOf(a2, "/Annotation"));
}

} // namespace
