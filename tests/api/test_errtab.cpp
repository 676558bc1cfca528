// The generator error table: registration as table 1, message texts with their parameters,
// and the option layer's stand-in rows.
#include <gtest/gtest.h>

#include <string>

#include "../core/core_test_util.h"
#include "api/pdf_errtab.h"
#include "core/pdc_core_priv.h"
#include "options/pdc_userenc.h"

namespace
{

using ErrtabTest = vtest::CoreTest;

// The message error `errnum` gives with these parameters, or "" when it raises none.
std::string Message(pdc_core *pdc, int errnum, const char *p1 = "p1", const char *p2 = "p2",
                    const char *p3 = "p3", const char *p4 = "p4")
{
    if (VTEST_ERRNUM(pdc, pdc_error(pdc, errnum, p1, p2, p3, p4)) != errnum)
        return "";
    return pdc_get_errmsg(pdc);
}

// Makes the option layer register its stand-in rows, as it does when a core has no library
// object: setting a slot of a built-in encoding raises 2608.
void RaiseFromOptionLayer(pdc_core *pdc)
{
    ASSERT_EQ(VTEST_ERRNUM(pdc, pdf__encoding_set_char(pdc, "winansi", 65, "A", 0)), 2608);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Can't change encoding 'winansi'");
}

const pdc_errtab &GeneratorTable(pdc_core *pdc)
{
    return pdc->pr->err_tables[PDC_ERRTAB_GENERATOR];
}

TEST_F(ErrtabTest, RegistersAsTableOneInThreeBlocks)
{
    pdf_register_errtab(pdc);
    const pdc_errtab &tab = GeneratorTable(pdc);
    ASSERT_EQ(tab.nblocks, 3);
    EXPECT_EQ(tab.blocks[0].ei, pdf_errors);
    EXPECT_EQ(tab.blocks[0].first, 2000);
    EXPECT_EQ(tab.blocks[1].first, 3000);
    EXPECT_EQ(tab.blocks[2].first, 12000);
    EXPECT_EQ(tab.blocks[0].count + tab.blocks[1].count + tab.blocks[2].count, pdf_errors_count);

    // A second registration keeps the table as it is.
    pdc_errblock *blocks = tab.blocks;
    pdf_register_errtab(pdc);
    EXPECT_EQ(GeneratorTable(pdc).blocks, blocks);
    EXPECT_EQ(Message(pdc, PDF_E_DOC_SCOPE, "object"),
              "Function must not be called in 'object' scope (p2)");
}

// The option layer registers a few rows when it raises before any library object exists;
// the full table then still takes the slot, and every one of those rows reads the same.
TEST_F(ErrtabTest, OptionLayerRowsAreIdenticalAndGiveWay)
{
    const int rows[] = {PDF_E_ENC_CANTCHANGE, PDF_E_ENC_INUSE, PDF_E_ENC_GLYPHORUNI,
                        PDF_E_ENC_BADGLYPHNAME, PDF_E_ENC_BADENC};
    RaiseFromOptionLayer(pdc);
    ASSERT_NE(GeneratorTable(pdc).blocks, nullptr);
    ASSERT_NE(GeneratorTable(pdc).blocks[0].ei, pdf_errors);
    std::string standin[5];
    for (int i = 0; i < 5; ++i)
    {
        standin[i] = Message(pdc, rows[i]);
        EXPECT_NE(standin[i], "") << rows[i];
    }

    pdf_register_errtab(pdc);
    EXPECT_EQ(GeneratorTable(pdc).blocks[0].ei, pdf_errors);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(Message(pdc, rows[i]), standin[i]) << rows[i];
    EXPECT_EQ(Message(pdc, PDF_E_INT_BADSCOPE, " (0x00000003)"), "Bad scope ' (0x00000003)'");

    // The option layer keeps raising through the full table.
    RaiseFromOptionLayer(pdc);
    EXPECT_EQ(GeneratorTable(pdc).blocks[0].ei, pdf_errors);
}

// Without a library object the option layer's own rows serve its errors, and nothing else
// of the generator is known.
TEST_F(ErrtabTest, OptionLayerFallbackWithoutLibraryObject)
{
    EXPECT_EQ(GeneratorTable(pdc).blocks, nullptr);
    RaiseFromOptionLayer(pdc);
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdf__encoding_set_char(pdc, "myenc", 65, nullptr, 0)),
              PDF_E_ENC_GLYPHORUNI);
    EXPECT_STREQ(pdc_get_errmsg(pdc), "Glyph name or Unicode value required");
    EXPECT_EQ(GeneratorTable(pdc).nblocks, 1);
}

TEST_F(ErrtabTest, FailedRegistrationRaisesOutOfMemoryAndLeaksNothing)
{
    env.fail_at = env.calls;
    EXPECT_EQ(VTEST_ERRNUM(pdc, pdf_register_errtab(pdc)), 1000);
    EXPECT_EQ(GeneratorTable(pdc).blocks, nullptr);
    env.fail_at = -1;
    pdf_register_errtab(pdc);
    EXPECT_EQ(GeneratorTable(pdc).blocks[0].ei, pdf_errors);
}

// Rows across the ranges, with the parameter shapes that matter: none, out of order, four,
// a prefix ending in a blank, a text that is appended, a template without its closing
// parenthesis, and the first and last row of each thousand.
TEST_F(ErrtabTest, MessagesFormatWithTheirParameters)
{
    struct Case
    {
        int errnum;
        const char *p1, *p2, *p3, *p4;
        const char *expected;
    };
    const Case cases[] = {
        {PDF_E_UNI_BADORDERING, "x", "x", "x", "x",
         "Parameter 'ordering' for UTF-32 not supported"},
        {PDF_E_DOC_SCOPE, "document", "it belongs in 'page' scope", "", "",
         "Function must not be called in 'document' scope (it belongs in 'page' scope)"},
        {PDF_E_DOC_SETOPTSCOPE, "compress", "object", "", "",
         "Can't set option 'compress' in 'object' scope"},
        {PDF_E_TEXT_ALIGNCHAR, "", "", "", "", " (specified by option 'alignchar')"},
        {PDF_E_BLOCK_INVALID_TYPE_PROPERTY, "f.pdf", "3", "fontsize", "B1",
         "Invalid type for property 'fontsize' of Block 'B1' (file 'f.pdf', page 3)"},
        {PDF_E_IMAGE_TOO_LARGE, "PNG", "big.png", "70000", "70000",
         "PNG image 'big.png' (70000 x 70000) cannot be processed on this platform (too large)"},
        {PDF_E_FONT_ENCODING_PREFIX, "Helvetica", "winansi", "", "",
         "Font 'Helvetica' with encoding 'winansi': "},
        {PDF_E_INT_WRAPPER, "C", "f", "boom", "", "Error in Vellox C wrapper function f (boom)"},
        {PDF_E_FONT_ACCENTED_CHARACTERS_NOT, "", "", "", "",
         "Accented characters not supported for vertical SID fonts"},
        {PDF_E_TAG_INVALID_END_MARKED, "", "", "", "",
         "Invalid end of marked content (no matching begin)"},
        {PDF_E_TAG_CANNOT_CLOSE_ELEMENT_CHILD, "7", "P", "9", "Span",
         "Can't close 'P' element with id 7 ('Span' child item with id 9 must be closed first)"},
        {PDF_E_TABLE_CELL_COLUMN_ROW, "2_3", "1", "", "", "Cell in column(s) 2_3 and row(s) 1: "},
        {PDF_E_DPART_TREE_INCOMPLETE_ONE, "", "", "", "",
         "DPart tree incomplete (one or more calls to PDF_end_dpart() missing"},
        {PDF_E_CONT_ARRAY_PROVIDED_VIA, "groups", "", "", "",
         "The array provided via option 'groups' was not created with option 'usage=groups'"},
        {PDF_E_PDFUA_ELEMENT_REQUIRES_OPTION, "L", "ListNumbering", "", "",
         "'L' element requires option 'ListNumbering' in PDF/UA"},
        {PDF_E_TAG_KEYWORD_RETRIEVED_TAGGED, "fitbox", "", "", "",
         "Keyword 'fitbox' can be retrieved only in Tagged PDF mode"},
    };
    pdf_register_errtab(pdc);
    for (const Case &c : cases)
        EXPECT_EQ(Message(pdc, c.errnum, c.p1, c.p2, c.p3, c.p4), c.expected) << c.errnum;
}

} // namespace
