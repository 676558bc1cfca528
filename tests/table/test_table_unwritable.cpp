// Cells given sizes no PDF number holds: PDF_add_table_cell refuses them (-1 under
// errorpolicy=return), where PDF_fit_table used to answer _error 1906 for a cell accepted.
#include "../graphics/gfx_test_util.h"

#include <stdio.h>

namespace vtest
{
namespace
{

using TableNumbers = RefusalTest;

// The list lives in a plain buffer: a raise of the call skips the destructors of its frame.
int AddCell(PDF *p, const char *options)
{
    char list[256];
    snprintf(list, sizeof list, "fittextline={fontname=Helvetica encoding=winansi fontsize=12} %s",
             options);
    return PDF_add_table_cell(p, -1, 1, 1, "x", 0, list);
}

TEST_F(TableNumbers, CellsRefuseSizesNoPdfNumberHolds)
{
    const RefusalCase cases[] = {
        {"matchbox border width", [](PDF *p) { return AddCell(p, "matchbox={borderwidth=3e9}"); },
         false, 1418, "PDF_add_table_cell",
         "Value 3e9 for option 'borderwidth' is too large (maximum 2.14748e+09)"},
        {"matchbox dash", [](PDF *p) { return AddCell(p, "matchbox={dasharray={3e9 1}}"); }, false,
         1418, "PDF_add_table_cell", nullptr},
        {"matchbox offset", [](PDF *p) { return AddCell(p, "matchbox={offsetleft=-3e9}"); }, false,
         1416, "PDF_add_table_cell", nullptr},
        {"matchbox rounding", [](PDF *p) { return AddCell(p, "matchbox={round=3e9}"); }, false,
         1418, "PDF_add_table_cell", nullptr},
        // the cell's own list is parsed before the policy it may name is known: it raises
        {"column width", [](PDF *p) { return AddCell(p, "colwidth=3e9"); }, true, 1418,
         "PDF_add_table_cell", nullptr},
        {"row height", [](PDF *p) { return AddCell(p, "rowheight=3e9"); }, true, 1418,
         "PDF_add_table_cell", nullptr},
        {"margin", [](PDF *p) { return AddCell(p, "margin=3e9"); }, true, 1418,
         "PDF_add_table_cell", nullptr},
        {"word spacing of the cell's line",
         [](PDF *p)
         {
             return PDF_add_table_cell(
                 p, -1, 1, 1, "a b", 0,
                 "fittextline={fontname=Helvetica encoding=winansi fontsize=12 wordspacing=3e9}");
         },
         false, 1418, "PDF_add_table_cell", nullptr},
    };
    CheckRefusals(cases);
}

TEST_F(TableNumbers, BorderWidthWithinRangeIsDrawn)
{
    // the limit itself is no refusal: the border is written as given
    std::string content = Draw(
        [&]
        {
            int tbl = AddCell(p, "matchbox={borderwidth=2147483647 strokecolor=black}");
            ASSERT_GE(tbl, 0) << PDF_get_errmsg(p);
            EXPECT_STREQ("_stop", PDF_fit_table(p, tbl, 0, 0, 500, 800, ""));
        });
    EXPECT_NE(std::string::npos, content.find("2147483647 w")) << content;
}

} // namespace
} // namespace vtest
