// Allocation failures anywhere in a page of text: every run ends in success or in the
// out-of-memory error, with nothing leaked and no file left behind.
#include "text_test_util.h"

#include "conv_test_util.h"

// Runs one page of text through AllocationSweep, whose callback builds the page and hands back the
// error number of that run. The page mixes a Latin and a Chinese font with kerned, decorated, bold
// and tagged text, so a failure can strike in many parts of the text code. The callback tells two
// kinds of failure apart: an exception, seen by VTEST_PDF_ERRNUM, and a -1 from
// PDF_begin_document.
TEST(TextFaults, AllocationFailureSweepOverAPageOfText)
{
    if (!vtest::HavePopplerCMaps())
        GTEST_SKIP() << "needs the Debian package poppler-data";
    std::string path = vtest::TempPath("textsweep.pdf");
    std::string searchpath = std::string("SearchPath={") + vtest::kPopplerCMaps + "}";
    long swept = vtest::AllocationSweep(
        path, 40000,
        [&](PDF *p)
        {
            int begun = 1;
            auto page = [&]
            {
                PDF_set_option(p, searchpath.c_str());
                // A failed begin can come back as -1 without an exception; no page calls may
                // follow it, so the lambda stops here.
                if (PDF_begin_document(p, path.c_str(), 0, "removefragments tagged=true") == -1)
                {
                    begun = 0;
                    return;
                }
                PDF_begin_item(p, "Document", "");
                PDF_begin_page_ext(p, 595, 842, "");
                // With errorpolicy=exception a failed load throws here, instead of passing -1 on
                // to PDF_setfont as a handle.
                int helv = PDF_load_font(p, "Helvetica", 0, "winansi", "errorpolicy=exception");
                int song =
                    PDF_load_font(p, "STSong-Light", 0, "UniGB-UCS2-H", "errorpolicy=exception");
                int id = PDF_begin_item(p, "P", "");
                PDF_setfont(p, helv, 12);
                PDF_set_text_option(p, "kerning=true underline=true wordspacing=10%");
                PDF_show_xy(p, "AVATAR text", 50, 700);
                PDF_save(p);
                PDF_set_text_option(p, "fakebold=true strikeout=true");
                PDF_continue_text(p, "bold line");
                PDF_restore(p);
                const double adv[3] = {10, 10, 10};
                PDF_xshow(p, "xyz", 3, adv);
                PDF_setfont(p, song, 14);
                PDF_set_text_option(p, "textformat=utf16be");
                // The length 4 counts bytes: two UTF-16BE units, 0x4E2D and 0x6587.
                PDF_show_xy2(p, "\x4e\x2d\x65\x87", 4, 50, 600);
                PDF_stringwidth2(p, "\x4e\x2d", 2, song, 10);
                PDF_end_item(p, id);
                PDF_end_page_ext(p, "");
                PDF_end_item(p, 0);
                PDF_end_document(p, "");
            };
            int errnum = VTEST_PDF_ERRNUM(p, page());
            // After a -1 return nothing was thrown, so the object itself is asked for the error
            // number.
            return begun ? errnum : PDF_get_errnum(p);
        });
    EXPECT_GT(swept, 100) << "the sweep reached the text";
}
