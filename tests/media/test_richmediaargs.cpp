// Arguments of RichMediaExecute actions: an object-creation array written as its own object
// and named by the command dictionary, read back by qpdf, and the refusals of containers of
// the wrong kind or usage.
#include <string>

#include "media_test_util.h"

namespace
{
using vtest::QdfDoc;
using vtest::RefOf;
using vtest::Unref;

struct RichMediaArgsTest : vtest::MediaTest
{
    int video = -1;
    // A RichMedia annotation "player" with one video instance on the current page.
    void Player()
    {
        std::string clip = vtest::WriteTemp("clip.mp4", "\0\0\0\x18" "ftypmp42", 12);
        video = PDF_load_asset(p, "Video", clip.c_str(), 0, "");
        std::string rm = "name=player richmedia={assets={{asset=" + std::to_string(video) +
                         " name=v}} configuration={instances={{asset=v}}}}";
        PDF_create_annotation(p, 0, 0, 200, 200, "RichMedia", rm.c_str());
    }
    // A link on the current page that runs `action`.
    void Link(int action)
    {
        PDF_create_annotation(p, 0, 210, 50, 230, "Link",
                              ("action={activate=" + std::to_string(action) + "}").c_str());
    }
    // qpdf's JSON view of the file's objects, under their numbers in the file.
    std::string Json() { return vtest::ToolOutput("qpdf --json --json-key=qpdf", path); }
    // The value of object n in that view, on one line ("" when absent).
    static std::string JsonValue(const std::string &json, int n)
    {
        std::smatch m;
        std::string head = "\"obj:" + std::to_string(n) + " 0 R\": \\{\\s*\"value\": ";
        if (!std::regex_search(json, m, std::regex(head + "(\\[[^\\]]*\\])")))
            return "";
        return std::regex_replace(std::string(m[1]), std::regex("\\s+"), " ");
    }
};

// Each value type the arguments take, in one array, written before the action and in the
// client's order; the array is frozen from then on.
TEST_F(RichMediaArgsTest, ArgumentsAreAnArrayObjectOfTheCommand)
{
    Begin("args.pdf", "compatibility=1.7ext3");
    int args = PDF_nubo_new(p, "containertype=array usage=richmediaargs");
    PDF_nubo_insert(p, args, "type=boolean index=0 value=true");
    PDF_nubo_insert(p, args, "type=integer index=1 value=-5");
    PDF_nubo_insert(p, args, "type=float index=2 value=2.5");
    PDF_nubo_insert(p, args, "type=string index=3 value={play (now)}");
    PDF_nubo_insert(p, args, "type=string index=4 value={}");
    PDF_begin_page_ext(p, 300, 300, "");
    Player();
    // created while the page content is open: the array is written outside the content
    PDF_setlinewidth(p, 2);
    PDF_moveto(p, 10, 10);
    PDF_lineto(p, 100, 100);
    PDF_stroke(p);
    int act = PDF_create_action(p, "RichMediaExecute",
                                ("target=player functionname={go} richmediaargs=" +
                                 std::to_string(args))
                                    .c_str());
    Link(act);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");

    QdfDoc d(path);
    EXPECT_EQ("<< /CMD << /A R /C (go) >> /S /RichMediaExecute /TA R /Type /Action >>",
              Unref(d.Find("/S /RichMediaExecute")));
    // in the file's own numbering, the command names the array object
    std::string json = Json();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(json, m, std::regex("\"/CMD\": \\{\\s*\"/A\": \"(\\d+) 0 R\",\\s*\"/C\": \"u:go\"")));
    EXPECT_EQ("[ true, -5, 2.5, \"u:play (now)\", \"u:\" ]", JsonValue(json, std::stoi(m[1])));
    // the page's stroke survived the array written in the middle of it
    EXPECT_EQ("1", vtest::PdfInfoField(path, "Pages"));
    EXPECT_NE(std::string::npos, d.Find("/Type /Page ").find("/Contents"));

    // the array is frozen once the action wrote it
    Begin("frozen.pdf", "compatibility=1.7ext3");
    args = PDF_nubo_new(p, "containertype=array usage=richmediaargs type=integer values={1}");
    PDF_create_action(p, "RichMediaExecute",
                      ("target=player functionname={go} richmediaargs=" + std::to_string(args)).c_str());
    std::string msg;
    EXPECT_EQ(3904, Errnum([&] { PDF_nubo_insert(p, args, "type=integer index=1 value=2"); }, &msg));
    EXPECT_EQ("Can't insert value into frozen array container with handle " +
                  std::to_string(args) + " since it has already been used",
              msg);
}

// Only arrays made for rich-media arguments are taken; other action types warn and write
// nothing.
TEST_F(RichMediaArgsTest, RefusesContainersOfAnotherKindOrUse)
{
    struct Case
    {
        const char *fault;
        const char *container; // nubo_new option list, null: a handle never made
        int errnum;
        const char *msg;
    } cases[] = {
        {"a dict", "containertype=dict", 3938,
         "Only array handles may be specified via option 'richmediaargs'"},
        {"an array of any use", "containertype=array", 3940,
         "The array provided via option 'richmediaargs' was not created with option "
         "'usage=richmediaargs'"},
        {"an array for Blocks", "containertype=array usage=blocks", 3940,
         "The array provided via option 'richmediaargs' was not created with option "
         "'usage=richmediaargs'"},
        {"a stream", "containertype=stream", 3938,
         "Only array handles may be specified via option 'richmediaargs'"},
        {"no container", nullptr, 1434, "Option 'richmediaargs' has bad NUBO container handle 7"},
    };
    int i = 0;
    for (const Case &c : cases)
    {
        SCOPED_TRACE(c.fault);
        Begin("refuse" + std::to_string(i++) + ".pdf", "compatibility=1.7ext3");
        int h = c.container != nullptr ? PDF_nubo_new(p, c.container) : 7;
        std::string opts = "target=t functionname=f richmediaargs=" + std::to_string(h);
        std::string msg;
        EXPECT_EQ(c.errnum,
                  Errnum([&] { PDF_create_action(p, "RichMediaExecute", opts.c_str()); }, &msg));
        EXPECT_EQ(c.msg, msg);
    }

    // an action of another type ignores the option with a warning and writes no array
    Begin("uri.pdf", "compatibility=1.7ext3 objectstreams=none");
    LogWarnings("uri");
    int args = PDF_nubo_new(p, "containertype=array usage=richmediaargs type=integer values={1 2}");
    int act = PDF_create_action(p, "URI",
                                ("url={http://u/} richmediaargs=" + std::to_string(args)).c_str());
    PDF_begin_page_ext(p, 300, 300, "");
    Link(act);
    PDF_end_page_ext(p, "");
    PDF_end_document(p, "");
    EXPECT_NE(std::string::npos,
              Warnings().find("Option 'richmediaargs' for action type 'URI' doesn't have any effect"));
    QdfDoc d(path);
    EXPECT_EQ("", d.Find("\\[ 1 2 \\]"));
    // unwritten, the array still takes values
    EXPECT_EQ(0, VTEST_PDF_ERRNUM(p, PDF_nubo_insert(p, args, "type=integer index=2 value=3")));
}

} // namespace
