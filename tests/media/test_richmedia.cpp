// Rich media through the C API: RichMedia annotations with their assets, configuration,
// instances, activation and deactivation as qpdf reads them, the refusals of the option
// list with their texts, and RichMediaExecute actions addressing an instance.
#include <string>

#include "media_test_util.h"

namespace
{
using vtest::QdfDoc;
using vtest::RefOf;
using vtest::Unref;

// A sound clip of 8 silent samples: RIFF/WAVE, 8 kHz mono 8 bit.
std::string Wave()
{
    std::string data = "RIFF";
    // RIFF stores numbers with the lowest byte first: 8000 is 0x1f40 and is appended as 40 1f 00
    // 00.
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            data += static_cast<char>((v >> (8 * i)) & 0xff);
    };
    auto u16 = [&](uint16_t v) {
        data += static_cast<char>(v & 0xff);
        data += static_cast<char>(v >> 8);
    };
    // The RIFF size counts everything after this field: 4 bytes for "WAVE", 24 for the fmt chunk
    // with its header and 8 for the data header make 36, and the 8 samples bring it to 44. Whoever
    // changes the number of samples must change this sum, the data length and the sample string
    // together.
    u32(36 + 8);
    data += "WAVEfmt ";
    // The fmt chunk has 16 bytes: format 1 for PCM, one channel, 8000 samples per second, 8000
    // bytes per second, one byte per sample frame and 8 bits per sample. The byte rate is the
    // product 8000 * 1 * 1, so it changes with the rate, the channels or the sample width.
    u32(16);
    u16(1);
    u16(1);
    u32(8000);
    u32(8000);
    u16(1);
    u16(8);
    data += "data";
    u32(8);
    // Samples of 8 bits are unsigned in WAVE files, so silence is the middle value 0x80 and not
    // zero.
    data += std::string(8, '\x80');
    return data;
}

// The tests share the asset handles through the members: Assets loads them and Subst writes them
// into option lists. The order is therefore Begin, Assets, Subst, and Assets has to run again for
// each new document, because the handles are obtained for the document then open.
struct RichMediaTest : vtest::MediaTest
{
    // The value -1 stands for an asset not loaded yet. Calling Subst before Assets would put it
    // into the option list as a handle.
    int sound = -1, video = -1, flash = -1, script = -1, model = -1, generic = -1;
    // The assets every case can name: click.wav (Sound), clip.mp4 (Video), anim.swf
    // (Flash), init.js (JavaScript), part.u3d (3D), data.txt (Generic).
    void Assets()
    {
        // The sound bytes are the same for each document, so they are built on the first call
        // only.
        static const std::string wav = Wave();
        std::string dir = vtest::TempPath("");
        auto write = [&](const std::string &name, const std::string &bytes) {
            return vtest::WriteTemp(name, bytes.data(), bytes.size());
        };
        sound = PDF_load_asset(p, "Sound", write("click.wav", wav).c_str(), 0, "");
        // The bytes begin with zeros, so the length 12 is given explicitly; otherwise the string
        // would end up empty. The literal is split after \x18 because the "f" of "ftyp" is a
        // hexadecimal digit and would be read as part of the escape.
        video = PDF_load_asset(p, "Video", write("clip.mp4", std::string("\0\0\0\x18" "ftypmp42", 12)).c_str(), 0, "");
        // Plain text is enough as Flash data, since the tests look at the PDF objects around the
        // asset and never play it.
        flash = PDF_load_asset(p, "Flash", write("anim.swf", "not a movie").c_str(), 0, "");
        script = PDF_load_asset(p, "JavaScript", write("init.js", "var started = true;\n").c_str(), 0, "");
        // The model is a ready file from the fixtures directory, while the other five assets are
        // written to temporary files just before they are loaded.
        model = PDF_load_asset(p, "3D", (vtest::MediaFixtures() + "/minimal.u3d").c_str(), 0, "");
        generic = PDF_load_asset(p, "Generic", write("data.txt", "1 2 3\n").c_str(), 0, "");
    }
    // Replaces the placeholders with handle numbers. Only option lists that contain @view need the
    // second argument; the others leave it at -1.
    std::string Subst(const std::string &s, int view = -1)
    {
        return vtest::Substitute(s, {{"@sound", sound}, {"@video", video}, {"@flash", flash}, {"@script", script},
                                     {"@model", model}, {"@generic", generic}, {"@view", view}});
    }
};

struct RmCase
{
    const char *fault;
    // Holds only what goes between the braces of richmedia={...}; the test adds the option name
    // and the braces around it.
    const char *richmedia;
    // /Views is expected only where a view handle is given. Naming the handle in activate alone is
    // enough to have it listed here as well.
    const char *content;  // /RichMediaContent, references as R
    // Conditions appear as short names: opened is /PO, visible /PV, closed /PC and invisible /PI.
    // Without the options the activation has /XA and the deactivation /XD.
    const char *settings; // /RichMediaSettings
    // Where the type option is missing, /Subtype follows the asset of the first instance: a row
    // whose first instance is @sound expects /Sound.
    const char *config;   // the configuration object
    const char *warning;  // an option warned 1430, or null
};

// The settings expected when no activation or deactivation option has an effect. Defaults are
// written out in full and not left to the viewer. The rows with 3D content cannot use this string,
// because their toolbar is on by default.
constexpr const char *kSettingsPlain =
    "<< /Activation << /Condition /XA /Configuration R /Presentation << /NavigationPane false /PassContextClick "
    "false /Style /Embedded /Toolbar false /Transparent false >> >> /Deactivation << /Condition /XD >> >>";

TEST_F(RichMediaTest, AnnotationsWriteContentAndSettings)
{
    // Naming one window size fills in the rest of that dimension: widthmaximum=500 gives default
    // 288, maximum 500 and minimum 72, and heightminimum=50 gives default 216, maximum 576 and
    // minimum 50. A dimension not mentioned is left out altogether. An animation with style=linear
    // alone gets play count -1 and speed 1. Rows with a warning keep the annotation and drop just
    // the option without effect, so their expected dictionaries show nothing of it.
    const RmCase cases[] = {
        {"a video with the defaults", "assets={{asset=@video name=clip.mp4}} configuration={instances={{asset=clip.mp4}}}",
         "<< /Assets R /Configurations [ R ] >>", kSettingsPlain, "<< /Instances [ R ] /Subtype /Video >>", nullptr},
        {"the configuration type follows the first instance", "assets={{asset=@sound name=a}} "
                                                              "configuration={name={Player} instances={{asset=a}}}",
         "<< /Assets R /Configurations [ R ] >>", kSettingsPlain, "<< /Instances [ R ] /Name (Player) /Subtype /Sound >>",
         nullptr},
        {"a windowed presentation with only a maximum width",
         "assets={{asset=@video name=v}} configuration={instances={{asset=v}}} "
         "activate={presentation={style=windowed window={widthmaximum=500}}}",
         "<< /Assets R /Configurations [ R ] >>",
         "<< /Activation << /Condition /XA /Configuration R /Presentation << /NavigationPane false /PassContextClick "
         "false /Style /Windowed /Toolbar false /Transparent false /Window << /Width << /Default 288 /Max 500 /Min 72 "
         ">> >> >> >> /Deactivation << /Condition /XD >> >>",
         "<< /Instances [ R ] /Subtype /Video >>", nullptr},
        {"a windowed presentation with only an alignment and a height",
         "assets={{asset=@video name=v}} configuration={instances={{asset=v}}} "
         "activate={presentation={style=windowed window={horalignment=center heightminimum=50}}}",
         "<< /Assets R /Configurations [ R ] >>",
         "<< /Activation << /Condition /XA /Configuration R /Presentation << /NavigationPane false /PassContextClick "
         "false /Style /Windowed /Toolbar false /Transparent false /Window << /HAlign /Center /Height << /Default 216 "
         "/Max 576 /Min 50 >> >> >> >> /Deactivation << /Condition /XD >> >>",
         "<< /Instances [ R ] /Subtype /Video >>", nullptr},
        {"an offset of -1 is an offset like any other",
         "assets={{asset=@video name=v}} configuration={instances={{asset=v}}} "
         "activate={presentation={style=windowed window={horoffset=-1 vertoffset=0}}}",
         "<< /Assets R /Configurations [ R ] >>",
         "<< /Activation << /Condition /XA /Configuration R /Presentation << /NavigationPane false /PassContextClick "
         "false /Style /Windowed /Toolbar false /Transparent false /Window << /HOffset -1 /VOffset 0 >> >> >> "
         "/Deactivation << /Condition /XD >> >>",
         "<< /Instances [ R ] /Subtype /Video >>", nullptr},
        {"window options of an embedded presentation have no effect",
         "assets={{asset=@video name=v}} configuration={instances={{asset=v}}} "
         "activate={presentation={window={widthdefault=100}}}",
         "<< /Assets R /Configurations [ R ] >>", kSettingsPlain, "<< /Instances [ R ] /Subtype /Video >>",
         "widthdefault"},
        {"a linear animation without play count, conditions and flags",
         "assets={{asset=@video name=v}} configuration={instances={{asset=v}}} "
         "activate={condition=opened animation={style=linear} presentation={transparent navigationpane "
         "passcontextclick toolbar}} deactivate={condition=closed}",
         "<< /Assets R /Configurations [ R ] >>",
         "<< /Activation << /Animation << /PlayCount -1 /Speed 1 /Subtype /Linear >> /Condition /PO /Configuration R "
         "/Presentation << /NavigationPane true /PassContextClick true /Style /Embedded /Toolbar true /Transparent true "
         ">> >> /Deactivation << /Condition /PC >> >>",
         "<< /Instances [ R ] /Subtype /Video >>", nullptr},
        {"a play count without animation has no effect",
         "assets={{asset=@video name=v}} configuration={instances={{asset=v}}} "
         "activate={condition=visible animation={playcount=3}} deactivate={condition=invisible}",
         "<< /Assets R /Configurations [ R ] >>",
         "<< /Activation << /Condition /PV /Configuration R /Presentation << /NavigationPane false /PassContextClick "
         "false /Style /Embedded /Toolbar false /Transparent false >> >> /Deactivation << /Condition /PI >> >>",
         "<< /Instances [ R ] /Subtype /Video >>", "playcount"},
        {"3D content shows the toolbar and its views, the activation view added",
         "assets={{asset=@model name=m.u3d}} configuration={instances={{asset=m.u3d}}} activate={view=@view}",
         "<< /Assets R /Configurations [ R ] /Views [ R ] >>",
         "<< /Activation << /Condition /XA /Configuration R /Presentation << /NavigationPane false /PassContextClick "
         "false /Style /Embedded /Toolbar true /Transparent false >> /View R >> /Deactivation << /Condition /XD >> >>",
         "<< /Instances [ R ] /Subtype /3D >>", nullptr},
        {"view first takes the first of the views",
         "assets={{asset=@model name=m.u3d}} configuration={type=3D instances={{asset=m.u3d}}} views={@view} "
         "activate={view=first}",
         "<< /Assets R /Configurations [ R ] /Views [ R ] >>",
         "<< /Activation << /Condition /XA /Configuration R /Presentation << /NavigationPane false /PassContextClick "
         "false /Style /Embedded /Toolbar true /Transparent false >> /View R >> /Deactivation << /Condition /XD >> >>",
         "<< /Instances [ R ] /Subtype /3D >>", nullptr},
        {"view first without views has no effect",
         "assets={{asset=@model name=m.u3d}} configuration={instances={{asset=m.u3d}}} activate={view=first}",
         "<< /Assets R /Configurations [ R ] >>",
         "<< /Activation << /Condition /XA /Configuration R /Presentation << /NavigationPane false /PassContextClick "
         "false /Style /Embedded /Toolbar true /Transparent false >> >> /Deactivation << /Condition /XD >> >>",
         "<< /Instances [ R ] /Subtype /3D >>", "view"},
        {"activation scripts and supporting files",
         "assets={{asset=@flash name=a.swf} {asset=@script name=init.js} {asset=@generic name=data/d.txt}} "
         "configuration={instances={{asset=a.swf}}} activate={scripts={init.js}}",
         "<< /Assets R /Configurations [ R ] >>",
         "<< /Activation << /Condition /XA /Configuration R /Presentation << /NavigationPane false /PassContextClick "
         "false /Style /Embedded /Toolbar false /Transparent false >> /Scripts R >> /Deactivation << /Condition /XD >> >>",
         "<< /Instances [ R ] /Subtype /Flash >>", nullptr},
        {"parameters of a 3D instance have no effect",
         "assets={{asset=@model name=m}} configuration={instances={{asset=m params={binding=foreground}}}}",
         "<< /Assets R /Configurations [ R ] >>",
         "<< /Activation << /Condition /XA /Configuration R /Presentation << /NavigationPane false /PassContextClick "
         "false /Style /Embedded /Toolbar true /Transparent false >> >> /Deactivation << /Condition /XD >> >>",
         "<< /Instances [ R ] /Subtype /3D >>", "params"},
    };
    int i = 0;
    for (const RmCase &c : cases)
    {
        SCOPED_TRACE(c.fault);
        // The counter is raised only where the log is opened, so that the PDF and the log of one
        // row carry the same number.
        Begin("rm" + std::to_string(i) + ".pdf", "compatibility=1.7ext3");
        Assets();
        // Created for each row whether it is used or not, so that @view always stands for a real
        // handle. The name "front" is looked for in the written view further down.
        int view = PDF_create_3dview(p, "front", 0, "");
        // The log has to be open before the annotation is created, because that call is where
        // ignored options are reported.
        LogWarnings("rm" + std::to_string(i++));
        Page();
        PDF_create_annotation(p, 10, 10, 290, 200, "RichMedia", ("richmedia={" + Subst(c.richmedia, view) + "}").c_str());
        EndPage();
        // Logging stops before the document is finished, so the log read below covers the page and
        // annotation calls only.
        PDF_set_option(p, "logging={disable}");
        PDF_end_document(p, "");
        QdfDoc d(path);
        std::vector<int> ids = AnnotIds(d);
        ASSERT_EQ(1u, ids.size());
        std::string annot = d.Obj(ids[0]);
        std::smatch m;
        // The content holds nested brackets, so the match is ended by the key that follows it and
        // not by a ">>". This relies on the keys being listed in alphabetical order, with
        // /RichMediaSettings right after /RichMediaContent.
        ASSERT_TRUE(std::regex_search(annot, m, std::regex("/RichMediaContent (<< .*? >>) /RichMediaSettings")));
        EXPECT_EQ(c.content, Unref(m[1]));
        // The match is greedy and needs ">>" directly before /Subtype. The /Subtype /Linear inside
        // an animation follows a number, so it does not end the match early.
        ASSERT_TRUE(std::regex_search(annot, m, std::regex("/RichMediaSettings (<< .* >>) /Subtype")));
        EXPECT_EQ(c.settings, Unref(m[1]));
        EXPECT_NE(std::string::npos, Unref(annot).find("/AP << /N R >>"));
        // The key is a regular expression, hence the escaped bracket; the reference taken is the
        // first element of the array.
        std::string config = d.Obj(RefOf(annot, "/Configurations \\["));
        EXPECT_EQ(c.config, Unref(config));
        // The activation must point to the very object listed in /Configurations. The strings
        // compared above cannot show this, since each reference in them is just R.
        EXPECT_EQ(RefOf(annot, "/Configurations \\["), RefOf(annot, "/Activation << .*?/Configuration"));
        // The text is searched for without an option name, so a row that expects no warning also
        // fails when some other option is reported as ignored.
        bool warned = Warnings().find("ignored (doesn't have any effect)") != std::string::npos;
        EXPECT_EQ(c.warning != nullptr, warned) << Warnings();
        if (c.warning != nullptr)
        {
            EXPECT_NE(std::string::npos, Warnings().find("Option '" + std::string(c.warning) + "' ignored"));
        }
        // Looks for the placeholder and not for the word view, because the row with view=first and
        // no views must not come in here: it has no /Views to follow.
        if (strstr(c.richmedia, "@view") != nullptr)
        {
            EXPECT_NE(std::string::npos, d.Obj(RefOf(annot, "/Views \\[")).find("/XN (front)"));
            // Holds for the handle given in activate and for view=first alike: with a single view,
            // both must lead to the first entry of /Views.
            EXPECT_EQ(RefOf(annot, "/Views \\["), RefOf(annot, "/View"));
        }
        // MuPDF follows the same entries
        EXPECT_NE(std::string::npos,
                  vtest::MutoolShow(path, "trailer/Root/Pages/Kids/1/Annots/1/RichMediaSettings/Activation")
                      .find("/Configuration"));
    }
}

TEST_F(RichMediaTest, CopiesOverMatchboxesShareTheContent)
{
    Begin("mbox.pdf", "compatibility=1.7ext3");
    Assets();
    Page();
    // Both lines of text use the matchbox name m, so the name covers two rectangles and the one
    // call below yields two annotations.
    const char *opts = "fontname=Helvetica encoding=winansi fontsize=12 matchbox={name=m}";
    PDF_fit_textline(p, "one", 0, 20, 250, opts);
    PDF_fit_textline(p, "two", 0, 20, 200, opts);
    PDF_create_annotation(p, 0, 0, 1, 1, "RichMedia",
                          Subst("usematchbox={m} richmedia={assets={{asset=@flash name=a.swf} {asset=@script "
                                "name=init.js}} configuration={instances={{asset=a.swf}}} "
                                "activate={scripts={init.js}}}")
                              .c_str());
    // PDF_create_annotation returns nothing, so the error number is asked for here. A refusal then
    // shows its own message instead of a wrong number of annotations further down.
    ASSERT_EQ(0, PDF_get_errnum(p)) << PDF_get_errmsg(p);
    EndPage();
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::vector<int> ids = AnnotIds(d);
    ASSERT_EQ(2u, ids.size());
    std::string a = d.Obj(ids[0]), b = d.Obj(ids[1]);
    // one content written once; each copy has an appearance of its own box
    for (const char *key : {"/Assets", "/Configurations \\[", "/Scripts"})
    {
        // A key missing from both copies would give -1 twice and pass the comparison that follows,
        // so its presence is checked first.
        EXPECT_NE(-1, RefOf(a, key)) << key << a;
        EXPECT_EQ(RefOf(a, key), RefOf(b, key)) << key;
    }
    EXPECT_NE(RefOf(a, "/N"), RefOf(b, "/N"));
    // Counted over the whole document: two annotations, but a single name tree that starts with
    // a.swf.
    EXPECT_EQ(1, d.Count("/Names \\[ \\(a\\.swf\\)"));
    EXPECT_EQ(0, d.Count("^null$")) << "no object left unused";
    EXPECT_NE(std::string::npos,
              vtest::MutoolShow(path, "trailer/Root/Pages/Kids/1/Annots/2/RichMediaContent/Assets").find("/Names"));
}

TEST_F(RichMediaTest, AssetsAreFilespecsOfTheEmbeddedData)
{
    Begin("objects.pdf", "compatibility=1.7ext3");
    Assets();
    Page();
    // Two assets of different types share the name click.wav, the sound listed before the video.
    // The names are not given in sorted order either, which the name tree has to correct.
    std::string rm = Subst("assets={{asset=@sound name=click.wav} {asset=@flash name=anim.swf} {asset=@script "
                           "name=init.js} {asset=@video name=click.wav}} "
                           "configuration={instances={{asset=click.wav} {asset=anim.swf}}} activate={scripts={init.js}}");
    PDF_create_annotation(p, 10, 10, 290, 200, "RichMedia", ("richmedia={" + rm + "}").c_str());
    EndPage();
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::string annot = d.Obj(AnnotIds(d)[0]);
    // the name tree keeps the first of two entries of one name
    std::string tree = d.Obj(RefOf(annot, "/Assets"));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(tree, m, std::regex("/Names \\[ (.*) \\]"))) << tree;
    // Copied out of the match, because m is used again for the instances. The copy keeps the real
    // object numbers, which are needed to find the file specification of click.wav.
    std::string names = m[1];
    // A name tree must be sorted for lookup, so anim.swf comes first although it was listed
    // second. Names and references alternate: (click.wav) is element 3 and its reference element
    // 4, counted from 1, which is the index used in the MuPDF path at the end.
    EXPECT_EQ("(anim.swf) R (click.wav) R (init.js) R", Unref(names));
    int clickfile = RefOf(names, "\\(click.wav\\)");
    EXPECT_EQ("<< /EF << /F R /UF R >> /F (click.wav) /Type /Filespec /UF <feff0063006c00690063006b002e007700610076> >>",
              Unref(d.Obj(clickfile)));
    // the second click.wav is written too, but nothing reaches it
    EXPECT_EQ(3, d.Count("/Type /Filespec"));
    // each instance plays the filespec of its entry
    std::string config = d.Obj(RefOf(annot, "/Configurations \\["));
    // The instances are a sound and a Flash animation; the first one decides the type of the
    // configuration.
    EXPECT_EQ("<< /Instances [ R R ] /Subtype /Sound >>", Unref(config));
    ASSERT_TRUE(std::regex_search(config, m, std::regex("/Instances \\[ (\\d+) 0 R (\\d+) 0 R \\]")));
    std::string first = d.Obj(std::stoi(m[1])), second = d.Obj(std::stoi(m[2]));
    EXPECT_EQ("<< /Asset R /Subtype /Sound >>", Unref(first));
    // Of the two assets called click.wav the instance must get the one in the name tree, so the
    // object numbers are compared.
    EXPECT_EQ(clickfile, RefOf(first, "/Asset"));
    EXPECT_EQ("<< /Asset R /Subtype /Flash >>", Unref(second));
    // /Scripts refers to an array object of its own, so two steps are needed to reach the file:
    // first the array, then its first element.
    std::string scripts = d.Obj(RefOf(annot, "/Scripts"));
    EXPECT_EQ("[ R ]", Unref(scripts));
    EXPECT_NE(std::string::npos, d.Obj(RefOf(scripts, "\\[")).find("/F (init.js)"));
    // MuPDF decodes the sound the filespec embeds
    EXPECT_EQ(Wave(), vtest::StreamData(path, "trailer/Root/Pages/Kids/1/Annots/1/RichMediaContent/Assets/Names/4/EF/F"));
}

TEST_F(RichMediaTest, AnExternalAttachmentIsAFilespecWithoutData)
{
    Begin("external.pdf", "compatibility=1.7ext3");
    Assets();
    // No notes.txt is written by the test; only the name goes into the PDF.
    int ext = PDF_load_asset(p, "Attachment", "notes.txt", 0, "external");
    Page();
    // Subst knows only the handles kept in the fixture, so this one is inserted by hand.
    std::string rm = Subst("assets={{asset=@video name=v} {asset=" + std::to_string(ext) +
                           " name=notes.txt}} configuration={instances={{asset=v}}}");
    PDF_create_annotation(p, 10, 10, 290, 200, "RichMedia", ("richmedia={" + rm + "}").c_str());
    EndPage();
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::string tree = d.Obj(RefOf(d.Obj(AnnotIds(d)[0]), "/Assets"));
    // There is no /EF entry, so nothing is embedded. Without it the dictionary has no references
    // and can be compared without Unref.
    EXPECT_EQ("<< /F (notes.txt) /Type /Filespec /UF <feff006e006f007400650073002e007400780074> >>",
              d.Obj(RefOf(tree, "\\(notes.txt\\)")));
}

TEST_F(RichMediaTest, FlashInstancesTakeParametersAndCuePoints)
{
    Begin("params.pdf", "compatibility=1.7ext3");
    Assets();
    // The action is created first because its handle has to be written into the cue point within
    // the option list.
    int jump = PDF_create_action(p, "URI", "url={http://example.com/}");
    Page();
    // One Flash asset is played by three instances that differ only in their parameters: a full
    // set, a binding of none, and a material name beside a binding that does not use it.
    std::string rm = Subst(
        "assets={{asset=@flash name=a.swf}} configuration={instances={"
        "{asset=a.swf params={binding=material materialname={Screen} flashvars={a=1&b=2} settings={quality=high} "
        "cuepoints={{type=event name=start time=0 action={activate=" +
        std::to_string(jump) +
        "}} {name=end time=12.5}}}} "
        "{asset=a.swf params={binding=none}} {asset=a.swf params={binding=background materialname=x}}}}");
    LogWarnings("params");
    PDF_create_annotation(p, 10, 10, 290, 200, "RichMedia", ("richmedia={" + rm + "}").c_str());
    EndPage();
    PDF_set_option(p, "logging={disable}");
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::string config = d.Obj(RefOf(d.Obj(AnnotIds(d)[0]), "/Configurations \\["));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(config, m, std::regex("/Instances \\[ (\\d+) 0 R (\\d+) 0 R (\\d+) 0 R \\]")));
    std::string first = d.Obj(std::stoi(m[1]));
    // The first cue point has time=0, which must be written as /Time 0 and not be taken for a
    // missing value. The second has neither type nor action, so it gets no /Subtype and no /A.
    EXPECT_EQ("<< /Asset R /Params << /Binding /Material /BindingMaterialName (Screen) /CuePoints [ << /A R /Name "
              "(start) /Subtype /Event /Time 0 >> << /Name (end) /Time 12.5 >> ] /FlashVars (a=1&b=2) /Settings "
              "(quality=high) >> /Subtype /Flash >>",
              Unref(first));
    EXPECT_EQ("<< /S /URI /Type /Action /URI (http://example.com/) >>", d.Obj(RefOf(first, "/A")));
    // binding none and nothing else: no parameters
    EXPECT_EQ("<< /Asset R /Subtype /Flash >>", Unref(d.Obj(std::stoi(m[2]))));
    // The material name belongs to binding=material. With background it is left out of the
    // dictionary, and the log checked next must name it as ignored.
    EXPECT_EQ("<< /Asset R /Params << /Binding /Background >> /Subtype /Flash >>", Unref(d.Obj(std::stoi(m[3]))));
    EXPECT_NE(std::string::npos, Warnings().find("Option 'materialname' ignored")) << Warnings();
}

TEST_F(RichMediaTest, RefusalsNameTheirReason)
{
    // Messages here quote asset names and types but no handles, so only the option list goes
    // through Subst. An empty docopts stands for the extension level rich media needs, and an
    // empty optlist for a call without the richmedia option. In the row on the unknown event,
    // action handle 0 exists.
    const vtest::InterErrorCase cases[] = {
        {"an instance of a script", "", "RichMedia",
         "assets={{asset=@script name=js}} configuration={instances={{asset=js}}}", 2805,
         "Asset 'js' has wrong type 'JavaScript' (only assets of type '3D', 'Flash', 'Sound', 'Video' allowed for "
         "option 'asset')"},
        {"an instance of an asset not listed", "", "RichMedia",
         "assets={{asset=@video name=v}} configuration={instances={{asset=w}}}", 2806,
         "Unknown asset name 'w' specified in 'instances' option"},
        {"a script that is a video", "", "RichMedia",
         "assets={{asset=@video name=v}} configuration={instances={{asset=v}}} activate={scripts={v}}", 2805,
         "Asset 'v' has wrong type 'Video' (only assets of type 'JavaScript' allowed for option 'scripts')"},
        {"a script not listed", "", "RichMedia",
         "assets={{asset=@video name=v}} configuration={instances={{asset=v}}} activate={scripts={s.js}}", 2806,
         "Unknown asset name 's.js' specified in 'scripts' option"},
        {"binding material without its name", "", "RichMedia",
         "assets={{asset=@flash name=f}} configuration={instances={{asset=f params={binding=material}}}}", 1428,
         "Required option 'materialname' is missing"},
        {"a cue point without time", "", "RichMedia",
         "assets={{asset=@flash name=f}} configuration={instances={{asset=f params={cuepoints={{name=c}}}}}}", 1428,
         "Required option 'time' is missing"},
        {"a cue point with an event it does not know", "", "RichMedia",
         "assets={{asset=@flash name=f}} configuration={instances={{asset=f params={cuepoints={{name=c time=1 "
         "action={open=0}}}}}}}",
         1400, nullptr},
        {"speed 0 of an animation", "", "RichMedia",
         "assets={{asset=@video name=v}} configuration={instances={{asset=v}}} activate={animation={style=linear "
         "speed=0}}",
         1107, "Floating point parameter 'speed' has bad value 0 (minimum 1e-06)"},
        {"no assets", "", "RichMedia", "configuration={instances={{asset=v}}}", 1428,
         "Required option 'assets' is missing"},
        {"no instances", "", "RichMedia", "assets={{asset=@video name=v}} configuration={name=c}", 1428,
         "Required option 'instances' is missing"},
        {"an asset name with a colon", "", "RichMedia",
         "assets={{asset=@video name=a:b}} configuration={instances={{asset=a:b}}}", 1474, nullptr},
        {"an asset handle that does not exist", "", "RichMedia",
         "assets={{asset=99 name=v}} configuration={instances={{asset=v}}}", 1434, nullptr},
        {"a RichMedia annotation without content", "", "RichMedia", "", 1428,
         "Required option 'richmedia' is missing"},
        {"rich media below extension level 3", "compatibility=1.7", "richmedia", "", 1432,
         "Option 'richmedia' is not supported in PDF 1.7"},
    };
    int i = 0;
    for (const vtest::InterErrorCase &c : cases)
    {
        SCOPED_TRACE(c.fault);
        // Only the last row brings its own compatibility, to see the annotation type refused in
        // plain PDF 1.7.
        Begin("rerr" + std::to_string(i++) + ".pdf", *c.docopts != 0 ? c.docopts : "compatibility=1.7ext3");
        Assets();
        // Provides the action handle 0 used in the cue point row.
        PDF_create_action(p, "URI", "url=x");
        Page();
        // An empty entry must not become richmedia={}, because one row expects the complaint that
        // the option itself is missing.
        std::string opts = *c.optlist != 0 ? "richmedia={" + Subst(c.optlist) + "}" : "";
        std::string msg;
        EXPECT_EQ(c.errnum, Errnum([&] { PDF_create_annotation(p, 0, 0, 10, 10, c.type, opts.c_str()); }, &msg));
        if (c.msg != nullptr)
        {
            EXPECT_EQ(c.msg, msg);
        }
    }
}

TEST_F(RichMediaTest, ExecuteActionsAddressAnInstance)
{
    Begin("execute.pdf", "compatibility=1.7ext3");
    Assets();
    int second = PDF_create_action(p, "RichMediaExecute", "target=player instance=2 functionname={play}");
    // This action names no instance, so it must address the annotation alone and be written
    // without /TI.
    int any = PDF_create_action(p, "RichMediaExecute", "target=player functionname={stop}");
    Page();
    std::string rm = Subst("assets={{asset=@video name=v} {asset=@sound name=s}} "
                           "configuration={instances={{asset=v} {asset=s}}}");
    PDF_create_annotation(p, 0, 0, 200, 200, "RichMedia", ("name=player richmedia={" + rm + "}").c_str());
    // Two actions for one event form a chain: /A leads to the first, and its /Next to the second.
    PDF_create_annotation(p, 0, 210, 50, 230, "Link", ("action={activate={" + std::to_string(second) + " " +
                                                       std::to_string(any) + "}}")
                                                          .c_str());
    EndPage();
    PDF_end_document(p, "");
    QdfDoc d(path);
    std::vector<int> ids = AnnotIds(d);
    ASSERT_EQ(2u, ids.size());
    std::string a = d.Obj(RefOf(d.Obj(ids[1]), "/A"));
    EXPECT_EQ("<< /CMD << /C (play) >> /Next R /S /RichMediaExecute /TA R /TI R /Type /Action >>", Unref(a));
    EXPECT_EQ(ids[0], RefOf(a, "/TA"));
    std::string config = d.Obj(RefOf(d.Obj(ids[0]), "/Configurations \\["));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(config, m, std::regex("/Instances \\[ (\\d+) 0 R (\\d+) 0 R \\]")));
    // Instances are counted from 1, so instance=2 is the second reference in the array, the sound.
    EXPECT_EQ(std::stoi(m[2]), RefOf(a, "/TI"));
    EXPECT_EQ("<< /CMD << /C (stop) >> /S /RichMediaExecute /TA R /Type /Action >>", Unref(d.Obj(RefOf(a, "/Next"))));

    Begin("noinstance.pdf", "compatibility=1.7ext3");
    Assets();
    // Accepted although the annotation will have only two instances: the target does not exist
    // yet, so the number cannot be checked at this point.
    int third = PDF_create_action(p, "RichMediaExecute", "target=player instance=3 functionname={x}");
    Page();
    // The string rm still holds the handle numbers of the first document. It fits here only as
    // long as Assets gives the same numbers again, so a load placed before Assets in just one of
    // the two documents could break this call.
    PDF_create_annotation(p, 0, 0, 200, 200, "RichMedia", ("name=player richmedia={" + rm + "}").c_str());
    PDF_create_annotation(p, 0, 210, 50, 230, "Link", ("action={activate=" + std::to_string(third) + "}").c_str());
    std::string msg;
    // The refusal comes from ending the page, not from creating the action or the annotations, so
    // this is the call that has to be wrapped.
    EXPECT_EQ(2867, Errnum([&] { EndPage(); }, &msg));
    EXPECT_EQ("Instance 3 for action not found in target rich-media annotation 'player'", msg);
}

} // namespace
