// The hand-written pages of tests/fixtures/blocks (tools/make_block_fixtures.py), filled under
// errorpolicy=return: each damaged or hostile Block gives its numbered error with its text,
// or, where the data is sound, the fill's text as pdftotext reads it, and nothing a file holds
// escapes its value, its dictionary or the search path.
#include <string>

#include "blockfill_test_util.h"

namespace
{

struct HostileBlocksTest : vtest::BlockFillTest
{
};

TEST_F(HostileBlocksTest, EachFileGivesItsErrorOrItsText)
{
    struct Row
    {
        const char *file, *block;
        char kind; // t text, i image, p PDF
        int errnum;
        const char *msg;  // "@" stands for the file's name; null: the fill succeeds
        const char *text; // a success shows it on the page ("" for nothing to check)
        const char *absent;
    } rows[] = {
        {"valid-text-block", "b1", 't', 0, nullptr, "Dear customer", nullptr},
        {"blocks-is-array", "b1", 't', 2266, "Page 1 in file '@' doesn't contain any Block", nullptr, nullptr},
        {"blocks-is-integer", "b1", 't', 2266, "Page 1 in file '@' doesn't contain any Block", nullptr, nullptr},
        {"blocks-is-string", "b1", 't', 2266, "Page 1 in file '@' doesn't contain any Block", nullptr, nullptr},
        {"blocks-reference-loop", "b1", 't', 2266, "Page 1 in file '@' doesn't contain any Block", nullptr, nullptr},
        {"rect-reference-loop", "b1", 't', 2262,
         "Invalid type for property 'Rect' of Block 'b1' (file '@', page 1)", nullptr, nullptr},
        {"block-is-its-own-dict", "b1", 't', 2264,
         "Required property or option 'Subtype' missing in Block 'b1' (file '@', page 1)", nullptr, nullptr},
        {"version-11", "b1", 't', 2260, "Block format version 11 not supported (file '@', page 1)", nullptr, nullptr},
        {"version-is-string", "b1", 't', 2280,
         "Missing or invalid Block format version (file '@', page 1)", nullptr, nullptr},
        {"version-missing", "b1", 't', 2280,
         "Missing or invalid Block format version (file '@', page 1)", nullptr, nullptr},
        {"version-10-9", "b1", 't', 0, nullptr, "Dear customer", nullptr},
        {"huge-strings", "b1", 't', 2278,
         "Block 'b1' has invalid value in property 'fontname' (file '@', page 1)", nullptr, nullptr},
        {"deep-nested-value", "b1", 't', 0, nullptr, "Dear customer", nullptr},
        // Block names are keys as they stand, never paths
        {"names-with-path-characters", "a/b", 't', 0, nullptr, "literal slash", "nested"},
        {"names-with-path-characters", "x[0]", 't', 0, nullptr, "literal bracket", "element"},
        {"names-with-path-characters", "Root", 't', 2264,
         "Required property or option 'Subtype' missing in Block 'Root' (file '@', page 1)", nullptr, nullptr},
        {"names-with-path-characters", "/Root", 't', 2268,
         "Block '/Root' not found on page 1 in file '@'", nullptr, nullptr},
        // a "}" stays inside the value it came in
        {"brace-in-font-name", "b1", 't', 2516,
         "Font 'Helvetica} fontsize={1000' with encoding 'unicode': Font file (AFM, PFM, TTF, OTF "
         "etc.) or host font not found (name its file with option 'FontOutline', 'FontAFM' or "
         "'FontPFM', or add its folder to 'SearchPath')", nullptr, nullptr},
        // the whole text is one keyword, which no blend mode is: no opacityfill escapes it
        {"brace-in-font-name", "i1", 'i', 2278,
         "Block 'i1' has invalid value in property 'blendmode' (file '@', page 1)", nullptr, nullptr},
        {"default-files-outside", "abs", 'i', 1008, "Bad file name '/etc/passwd'", nullptr, nullptr},
        {"default-files-outside", "up", 'i', 1008, "Bad file name '../blocks/secret.png'", nullptr, nullptr},
        {"default-files-outside", "pdfup", 'p', 1008, "Bad file name '../../x.pdf'", nullptr, nullptr},
        {"default-files-outside", "dev", 'i', 1008, "Bad file name '/dev/zero'", nullptr, nullptr},
        // PDF 2.0 UTF-8 text strings, and a name found with the mark in front
        {"utf8-bom-strings", "b1", 't', 0, nullptr, "Gr\xC3\xBC\xC3\x9F" "e \xC3\xA9", nullptr},
        {"utf8-bom-strings", "name", 't', 0, nullptr, "bom name", nullptr},
        {"key-not-a-name", "b1", 't', 4302, nullptr, nullptr, nullptr},
        {"bad-values", "rect3", 't', 2262,
         "Invalid type for property 'Rect' of Block 'rect3' (file '@', page 1)", nullptr, nullptr},
        {"bad-values", "norect", 'i', 2264,
         "Required property or option 'Rect' missing in Block 'norect' (file '@', page 1)", nullptr, nullptr},
        {"bad-values", "badkind", 'i', 2278,
         "Block 'badkind' has invalid value in property 'Subtype' (file '@', page 1)", nullptr, nullptr},
        {"bad-values", "badcolor", 'i', 2262,
         "Invalid type for property 'bordercolor' of Block 'badcolor' (file '@', page 1)", nullptr, nullptr},
        {"bad-values", "badstatus", 'i', 2278,
         "Block 'badstatus' has invalid value in property 'Status' (file '@', page 1)", nullptr, nullptr},
        {"bad-values", "zerosize", 't', 2278,
         "Block 'zerosize' has invalid value in property 'fontsize' (file '@', page 1)", nullptr, nullptr},
        // the reader rebuilds the cross-reference data of a file cut short
        {"truncated-in-blocks", "b1", 't', 0, nullptr, "", nullptr},
    };
    int i = 0;
    for (const Row &r : rows)
    {
        std::string src = vtest::BlockFixtures() + "/" + r.file + ".pdf";
        SCOPED_TRACE(std::string(r.file) + " " + r.block);
        int page = PlacePage("hostile" + std::to_string(i++) + ".pdf", src);
        const char *opts = "errorpolicy=return";
        int result = r.kind == 't'   ? PDF_fill_textblock(p, page, r.block, "", 0, opts)
                     : r.kind == 'i' ? PDF_fill_imageblock(p, page, r.block, -1, opts)
                                     : PDF_fill_pdfblock(p, page, r.block, -1, opts);
        EXPECT_EQ(r.errnum == 0 ? 1 : -1, result);
        if (r.errnum != 0)
        {
            EXPECT_EQ(r.errnum, PDF_get_errnum(p));
        }
        if (r.msg != nullptr)
        {
            std::string msg = r.msg;
            size_t at = msg.find('@');
            if (at != std::string::npos)
                msg.replace(at, 1, src);
            EXPECT_EQ(msg, PDF_get_errmsg(p));
        }
        Finish();
        std::string text = vtest::PdfToText(path);
        if (r.text != nullptr)
        {
            EXPECT_NE(std::string::npos, text.find(r.text)) << text;
        }
        if (r.absent != nullptr)
        {
            EXPECT_EQ(std::string::npos, text.find(r.absent)) << text;
        }
    }
}

} // namespace
