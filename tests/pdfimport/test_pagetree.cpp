// The source page tree: inherited attributes, rotation, box normalisation and clipping, the
// display matrix, page numbers, and trees that are malformed, cyclic or too deep.
#include "import_test_util.h"
#include "support/warning_log.h"

namespace
{

using itest::ImportTest;
using rtest::Classic;

using PageTree = ImportTest;

// catalog 1, root node 2 with the attributes `rootattrs`, an intermediate node 3 with
// `midattrs` holding page 4 (`p1`), and page 5 (`p2`) directly below the root.
std::string TwoLevelTree(const std::string &rootattrs, const std::string &midattrs,
                         const std::string &p1, const std::string &p2)
{
    // Object 4 is reached through node 3, which comes first in the root's /Kids, so it is page 1
    // and object 5 is page 2. Node 3 is above page 1 only, so its attributes must not show up on
    // page 2.
    return Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                    "<< /Type /Pages /Kids [3 0 R 5 0 R] /Count 2 " + rootattrs + " >>",
                    "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 1 " + midattrs + " >>",
                    "<< /Type /Page /Parent 3 0 R " + p1 + " >>",
                    "<< /Type /Page /Parent 2 0 R " + p2 + " >>"},
                   "/Root 1 0 R");
}

// Page 1 has no attributes of its own and takes them from two levels, while page 2 sits beside
// node 3 and has only the root above it.
TEST_F(PageTree, InheritedAttributesResolveFromTheNearestAncestor)
{
    ASSERT_EQ(Open(TwoLevelTree("/MediaBox [0 0 500 600] /Rotate 90 /Resources << /A 1 >>",
                                "/MediaBox [10 20 300 400] /CropBox [0 0 200 300]", "",
                                "/Resources 3 0 R")),
              0)
        << Msg();
    wex_page *p1 = wex_find_page(ctx, 1);
    ASSERT_NE(p1, nullptr);
    EXPECT_EQ(p1->objnum, 4);
    EXPECT_EQ(p1->parent, 3);
    EXPECT_EQ(p1->pagenum, 1);
    // Node 3's box [10 20 300 400] hides the root's [0 0 500 600], because the search stops at the
    // nearest node that has the attribute.
    EXPECT_EQ(p1->mediabox.llx, 10);
    EXPECT_EQ(p1->mediabox.ury, 400);
    ASSERT_NE(p1->cropbox, nullptr);
    // the crop box is clipped to the media box
    EXPECT_EQ(p1->cropbox->llx, 10);
    // The crop box [0 0 200 300] reaches below the media box at its left and lower edges, so those
    // move to 10 and 20. The other two edges are inside and stay.
    EXPECT_EQ(p1->cropbox->lly, 20);
    EXPECT_EQ(p1->cropbox->urx, 200);
    EXPECT_EQ(p1->cropbox->ury, 300);
    EXPECT_EQ(wex_pg_rotation(p1), 90);
    EXPECT_EQ(p1->ninherited, 4) << "MediaBox and CropBox of node 3, Rotate and Resources of 2";
    // The clipped crop box is 200 - 10 = 190 wide and 300 - 20 = 280 high. The rotation of 90
    // exchanges the two, so width and height are those of the page as displayed.
    EXPECT_EQ(p1->width, 280) << "the visible box turned a quarter";
    EXPECT_EQ(p1->height, 190);
    ASSERT_TRUE(wex_fileloc_valid(&p1->resources_loc));
    // Moves the reader to the place where the resources were found. The token there tells the two
    // sources apart: the root has a direct dictionary, page 2 a reference.
    wex_set_fileloc(ctx, &p1->resources_loc);
    EXPECT_EQ(wex_tok_type(ctx), wex_t_dict_open) << "the root's direct resources";

    wex_page *p2 = wex_find_page(ctx, 2);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p2->objnum, 5);
    EXPECT_EQ(p2->cropbox, nullptr) << "the crop box of node 3 is not its sibling's";
    EXPECT_EQ(p2->mediabox.urx, 500);
    // MediaBox and Rotate come from the root. Resources are the page's own and there is no crop
    // box above it, so neither of them counts.
    EXPECT_EQ(p2->ninherited, 2);
    wex_set_fileloc(ctx, &p2->resources_loc);
    EXPECT_EQ(wex_tok_type(ctx), wex_t_ref) << "the page's own resources win";

    // A number past the last page gives null and not an error, which lets callers tell it from a
    // page that fails.
    EXPECT_EQ(wex_find_page(ctx, 3), nullptr);
    // The pointer itself is compared: the record made by the first lookup is kept and handed out
    // again.
    EXPECT_EQ(wex_find_page(ctx, 1), p1) << "a second lookup finds the record";
}

TEST_F(PageTree, RotationMediaBoxAndCropBoxEdgeCases)
{
    // Each row puts its attributes on the only page of a small tree, so nothing is inherited and a
    // missing attribute shows its default: no rotation, a media box of 612 x 792 and no crop box.
    struct Row
    {
        const char *what, *attrs;
        int rotation;
        pdc_rectangle media, crop; // crop.urx 0: no crop box
    } rows[] = {
        {"no MediaBox anywhere", "", 0, {0, 0, 612, 792}, {0, 0, 0, 0}},
        {"450 is a quarter turn", "/Rotate 450", 90, {0, 0, 612, 792}, {0, 0, 0, 0}},
        {"-90 is three quarters", "/Rotate -90", 270, {0, 0, 612, 792}, {0, 0, 0, 0}},
        {"45 is none", "/Rotate 45", 0, {0, 0, 612, 792}, {0, 0, 0, 0}},
        {"89.9 is none", "/Rotate 89.9", 0, {0, 0, 612, 792}, {0, 0, 0, 0}},
        {"a reversed MediaBox is normalised", "/MediaBox [300 400 100 50]", 0, {100, 50, 300, 400},
         {0, 0, 0, 0}},
        {"a CropBox outside the MediaBox", "/MediaBox [0 0 100 100] /CropBox [200 200 300 300]", 0,
         {0, 0, 100, 100}, {0, 0, 3, 3}},
        {"a CropBox 2 units wide", "/MediaBox [10 10 100 100] /CropBox [20 20 22 90]", 0,
         {10, 10, 100, 100}, {10, 10, 13, 13}},
        {"a damaged CropBox counts as absent", "/CropBox [1 2 (x) 4]", 0, {0, 0, 612, 792},
         {0, 0, 0, 0}},
        {"the MediaBox through references", "/MediaBox 6 0 R", 0, {0, 0, 200, 7}, {0, 0, 0, 0}},
    };
    for (const Row &r : rows)
    {
        // The two unused strings are fillers that make the array object 6 and the integer object
        // 7. The array's last element is itself a reference to 7, so both the box and one of its
        // numbers have to be resolved, giving an upper edge of 7.
        ASSERT_EQ(Open(Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                                "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                std::string("<< /Type /Page /Parent 2 0 R ") + r.attrs + " >>",
                                "(unused)", "(unused)", "[0 0 200 7 0 R]", "7"},
                               "/Root 1 0 R")),
                  0)
            << Msg();
        wex_page *pg = wex_find_page(ctx, 1);
        ASSERT_NE(pg, nullptr) << r.what << ": " << Msg();
        // Whole quarter turns are brought into 0 to 270: 450 - 360 = 90 and -90 + 360 = 270. Other
        // angles are not rounded to the nearest turn, so 45 and 89.9 both give 0.
        EXPECT_EQ(wex_pg_rotation(pg), r.rotation) << r.what;
        EXPECT_EQ(pg->mediabox.llx, r.media.llx) << r.what;
        EXPECT_EQ(pg->mediabox.lly, r.media.lly) << r.what;
        EXPECT_EQ(pg->mediabox.urx, r.media.urx) << r.what;
        EXPECT_EQ(pg->mediabox.ury, r.media.ury) << r.what;
        if (r.crop.urx == 0)
            EXPECT_EQ(pg->cropbox, nullptr) << r.what;
        else
        {
            // A crop box that has nothing in common with the media box, or is too narrow, becomes
            // a 3 by 3 box at the media box's lower left corner. [20 20 22 90] is 2 wide, so with
            // a media box starting at 10 10 it turns into [10 10 13 13], although its height of 70
            // would do.
            ASSERT_NE(pg->cropbox, nullptr) << r.what;
            EXPECT_EQ(pg->cropbox->llx, r.crop.llx) << r.what;
            EXPECT_EQ(pg->cropbox->lly, r.crop.lly) << r.what;
            EXPECT_EQ(pg->cropbox->urx, r.crop.urx) << r.what;
            EXPECT_EQ(pg->cropbox->ury, r.crop.ury) << r.what;
        }
    }
}

TEST_F(PageTree, MatrixBringsTheBoxToTheOriginUpright)
{
    ASSERT_EQ(Open(Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 200] /Rotate 90 >>"},
                           "/Root 1 0 R")),
              0);
    wex_page *pg = wex_find_page(ctx, 1);
    ASSERT_NE(pg, nullptr);
    // The box is 100 x 200, and the page's own quarter turn exchanges the sides.
    EXPECT_EQ(pg->width, 200);
    EXPECT_EQ(pg->height, 100);
    // The extra angle is added to the page's 90. With 0 the matrix takes (x, y) to (y, 100 - x),
    // so the corner (0, 0) goes to (0, 100) and (100, 200) to (200, 0), which fills the box of 200
    // x 100 from the origin. Both 270 and -90 add up to a full turn or none and give the identity.
    struct Row
    {
        int extra;
        pdc_matrix m;
    } rows[] = {
        {0, {0, -1, 1, 0, 0, 100}},
        {90, {-1, 0, 0, -1, 100, 200}},
        {180, {0, 1, -1, 0, 200, 0}},
        {270, {1, 0, 0, 1, 0, 0}},
        {-90, {1, 0, 0, 1, 0, 0}},
    };
    for (const Row &r : rows)
    {
        pdc_matrix m;
        wex_pg_matrix(ctx, &m, pg, wex_box_media, nullptr, r.extra);
        EXPECT_EQ(m.a, r.m.a) << r.extra;
        EXPECT_EQ(m.b, r.m.b) << r.extra;
        EXPECT_EQ(m.c, r.m.c) << r.extra;
        EXPECT_EQ(m.d, r.m.d) << r.extra;
        EXPECT_EQ(m.e, r.m.e) << r.extra;
        EXPECT_EQ(m.f, r.m.f) << r.extra;
    }
    // a box of the caller is exchanged in place for a quarter turn and moved to the origin
    pdc_rectangle box = {10, 20, 110, 220};
    pdc_matrix m;
    wex_pg_matrix(ctx, &m, pg, wex_box_media, &box, 0);
    // The call writes to the caller's rectangle: x and y change places on both corners, so 10 20
    // 110 220 comes back as 20 10 220 110. Callers that still need the old values have to copy
    // them first.
    EXPECT_EQ(box.llx, 20);
    EXPECT_EQ(box.lly, 10);
    EXPECT_EQ(box.urx, 220);
    EXPECT_EQ(box.ury, 110);
    // Both offsets come from the exchanged box: its lower edge 10 gives -10, and its left edge 20
    // plus its width 220 - 20 = 200 gives 220.
    EXPECT_EQ(m.e, -10);
    EXPECT_EQ(m.f, 20 + 200) << "-llx moved by the turn, plus the width";
}

// The return value says whether the page has the requested box itself, and the rectangle is filled
// in either case with that box or its substitute.
TEST_F(PageTree, BoxCodesFallBackToCropThenMedia)
{
    ASSERT_EQ(Open(Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 400 400] >>",
                            "<< /Type /Page /Parent 2 0 R /CropBox [10 10 300 300] /TrimBox [20 20 "
                            "200 200] >>",
                            "<< /Type /Page /Parent 2 0 R >>"},
                           "/Root 1 0 R")),
              0);
    wex_page *a = wex_find_page(ctx, 1);
    wex_page *b = wex_find_page(ctx, 2);
    ASSERT_TRUE(a != nullptr && b != nullptr);
    // Each box on page 1 has another left edge, media 0, crop 10 and trim 20, so llx alone shows
    // which one was taken. Art and bleed are missing there and give the crop box. Page 2 has no
    // crop box and ends at the media box. The visible box reports 0 even where a crop box exists.
    struct Row
    {
        wex_page *pg;
        int code, present;
        double llx;
    } rows[] = {{a, wex_box_trim, 1, 20},  {a, wex_box_art, 0, 10},  {a, wex_box_bleed, 0, 10},
                {a, wex_box_crop, 1, 10},  {a, wex_box_media, 1, 0}, {a, wex_box_visible, 0, 10},
                {b, wex_box_trim, 0, 0},   {b, wex_box_crop, 0, 0},  {b, wex_box_visible, 0, 0}};
    for (const Row &r : rows)
    {
        pdc_rectangle box;
        EXPECT_EQ(wex_pg_box(ctx, &box, r.pg, r.code), r.present) << r.code;
        EXPECT_EQ(box.llx, r.llx) << r.code;
    }
    pdc_rectangle box;
    // A code outside the known boxes raises an error and does not fall back to a box.
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_pg_box(ctx, &box, a, 6)), 1926);
}

TEST_F(PageTree, LookupsReadOnlyTheNodesAboveThePage)
{
    // node 2 holds nodes 3 and 4 of three pages each; the pages are 5..10
    std::vector<std::string> objs = {
        "<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 6 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R 7 0 R] /Count 3 >>",
        "<< /Type /Pages /Parent 2 0 R /Kids [8 0 R 9 0 R 10 0 R] /Count 3 >>"};
    // Page object 5 + i gets a media box 100 + i wide, so a width identifies the page. The pages
    // have no /Parent, so a lookup has to come down to them through /Kids.
    for (int i = 0; i < 6; ++i)
        objs.push_back("<< /Type /Page /MediaBox [0 0 " + std::to_string(100 + i) + " 100] >>");
    ASSERT_EQ(Open(Classic(objs, "/Root 1 0 R")), 0);
    wex_page *p2 = wex_find_page(ctx, 2);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(p2->objnum, 6);
    // The data attached to an object in the cross-reference table is its page record. It must
    // still be null for node 4, since page 2 lies below node 3 and has only that node and the root
    // above it.
    const wex_page *n4 = (const wex_page *)wex_xref_get_data(ctx, 4);
    EXPECT_EQ(n4, nullptr) << "the second subtree is not read for page 2";
    wex_page *p5 = wex_find_page(ctx, 5);
    ASSERT_NE(p5, nullptr);
    EXPECT_EQ(p5->objnum, 9);
    // Page 5 is object 9, made with i = 4, hence 104.
    EXPECT_EQ(p5->mediabox.urx, 104);
    // Pages are asked for out of order here, and records made earlier must not shift the numbers
    // of later lookups.
    EXPECT_EQ(wex_find_page(ctx, 6)->objnum, 10);
    EXPECT_EQ(wex_find_page(ctx, 3)->objnum, 7);
    EXPECT_EQ(wex_find_page(ctx, 7), nullptr);

    // page numbers of page objects, from a fresh source
    ASSERT_EQ(Open(Classic(objs, "/Root 1 0 R")), 0);
    // Here the number is asked for before any page has been looked up, so it cannot come from a
    // page record left by wex_find_page. Object 9 is the second kid of node 4, after the three
    // pages of node 3, which makes it page 5.
    EXPECT_EQ(wex_pg_number(ctx, 9), 5);
    EXPECT_EQ(wex_pg_number(ctx, 5), 1);
    EXPECT_EQ(wex_pg_number(ctx, 3), -1) << "a node is no page";
    // An object number that the file does not have gives -1 just as a node does, without an error.
    EXPECT_EQ(wex_pg_number(ctx, 99), -1);
    // Numbering the pages must not leave records that look finished, or this lookup would return
    // page 4 without its boxes. Object 8 was made with i = 3, hence the width of 103.
    EXPECT_EQ(wex_find_page(ctx, 4)->objnum, 8) << "a numbered page is read when looked up";
    EXPECT_EQ(wex_find_page(ctx, 4)->mediabox.urx, 103);
}

TEST_F(PageTree, MalformedTreesAreFormatErrors)
{
    // An errnum of 0 marks a tree that is odd but usable. A missing /Count is such a case, because
    // the kids themselves can be counted.
    struct Row
    {
        const char *what;
        std::vector<std::string> objs;
        int page, errnum;
    } rows[] = {
        {"a node of another /Type",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Font >>"},
         1, 4302},
        {"/Kids without /Count: the kids are counted",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] >>",
          "<< /Type /Page >>"},
         1, 0},
        {"a /Kids entry that is no reference",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3] /Count 1 >>"}, 1, 4348},
        {"a damaged MediaBox",
         {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
          "<< /Type /Page /MediaBox [0 0 (a) 5] >>"},
         1, 4339},
    };
    for (const Row &r : rows)
    {
        // Opening succeeds for every row: the damage is reported only when a page is looked up.
        ASSERT_EQ(Open(Classic(r.objs, "/Root 1 0 R")), 0) << r.what;
        EXPECT_EQ(VTEST_ERRNUM(pdc, wex_find_page(ctx, r.page)), r.errnum) << r.what << ": " << Msg();
    }

}

// The unusable entry stands between two sound pages and takes number 2, so object 4 has to remain
// page 3. Were the entry dropped, every later page would move up by one and callers would get the
// wrong page without noticing.
TEST_F(PageTree, AnUnusableKidsEntryIsAPageThatFailsAndKeepsTheNumbersAfterIt)
{
    // pages 3 and 4 around the entry; 5 a font, 6 a dictionary of another /Type
    struct Row
    {
        const char *what, *entry;
        int errnum;
    } rows[] = {
        {"an integer", "42", 4348},
        {"a font", "5 0 R", 4302},
        {"the catalog", "1 0 R", 4302},
        {"a dictionary of /Type /Pagex", "6 0 R", 4302},
        {"a reference to a missing object", "99 0 R", 4348},
        {"a direct page dictionary", "<< /Type /Page >>", 4348},
    };
    for (const Row &r : rows)
    {
        std::vector<std::string> objs = {
            "<< /Type /Catalog /Pages 2 0 R >>",
            std::string("<< /Type /Pages /Kids [3 0 R ") + r.entry + " 4 0 R] /Count 3 >>",
            "<< /Type /Page /MediaBox [0 0 100 100] >>", "<< /Type /Page /MediaBox [0 0 200 200] >>",
            "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
            "<< /Type /Pagex /MediaBox [0 0 300 300] >>"};
        // in every order of lookups, each number gives its own page or its error
        for (const std::vector<int> &order : {std::vector<int>{1, 2, 3, 2, 1, 3, 4},
                                              std::vector<int>{3, 2, 1, 4, 2},
                                              std::vector<int>{2, 2, 4, 3, 1}})
        {
            // Opened anew for each order, so that the first lookup always meets a source without
            // records. The orders put the failing page first, in the middle and twice in a row.
            ASSERT_EQ(Open(Classic(objs, "/Root 1 0 R")), 0) << r.what;
            for (int n : order)
            {
                wex_page *pg = nullptr;
                int err = VTEST_ERRNUM(pdc, pg = wex_find_page(ctx, n));
                if (n == 2)
                {
                    // The error has to come on every lookup of page 2, so a failed attempt must
                    // not leave a record behind that the next one would return.
                    EXPECT_EQ(err, r.errnum) << r.what << ": " << Msg();
                    continue;
                }
                ASSERT_EQ(err, 0) << r.what << ", page " << n << ": " << Msg();
                // Page 4 lies past the end: no error and no page. The bad entry must not add more
                // than one to the total.
                if (n == 4)
                {
                    EXPECT_EQ(pg, nullptr) << r.what;
                    continue;
                }
                ASSERT_NE(pg, nullptr) << r.what << ", page " << n;
                EXPECT_EQ(pg->objnum, n == 1 ? 3 : 4) << r.what << ", page " << n;
                EXPECT_EQ(pg->pagenum, n) << r.what;
            }
        }
        // the numbering gives the pages the same numbers
        ASSERT_EQ(Open(Classic(objs, "/Root 1 0 R")), 0) << r.what;
        // Numbering passes over the bad entry without raising its error, which belongs to a lookup
        // of page 2 only.
        EXPECT_EQ(VTEST_ERRNUM(pdc, wex_pg_number(ctx, 4)), 0) << r.what << ": " << Msg();
        EXPECT_EQ(wex_pg_number(ctx, 4), 3) << r.what;
        EXPECT_EQ(wex_pg_number(ctx, 3), 1) << r.what;
        // In the row with the font, object 5 does stand in /Kids and takes up number 2, but asking
        // by object still gives -1.
        EXPECT_EQ(wex_pg_number(ctx, 5), -1) << r.what << ": a font is no page";
        EXPECT_EQ(wex_find_page(ctx, 3)->objnum, 4) << r.what;
        EXPECT_EQ(VTEST_ERRNUM(pdc, wex_find_page(ctx, 2)), r.errnum) << r.what;
    }
}

// The rows vary only the two /Count values while the tree stays the same, so every one of them
// must give the same three pages.
TEST_F(PageTree, CountsThatCannotBeRightAreCountedAgain)
{
    // node 2 holds page 3 and node 4, which holds pages 5 and 6
    struct Row
    {
        const char *what, *root, *inner;
        int pages;
    } rows[] = {
        {"sound counts", "3", "2", 3},
        {"a root count of 0", "0", "2", 3},
        {"a negative root count", "-7", "2", 3},
        {"a root count below its kids", "1", "2", 3},
        {"a root count beyond the objects", "100000000000", "2", 3},
        {"a root count that is a string", "(3)", "2", 3},
        {"an inner count of 0", "3", "0", 3},
        {"an inner count beyond the objects", "3", "2000", 3},
        {"both lying", "0", "0", 3},
        // a count is never trusted: the pages are those the kids hold
        {"a root count of 2", "2", "2", 3},
    };
    for (const Row &r : rows)
    {
        // The counts are spliced in as text, which allows values that are no integers or do not
        // fit into 32 bits, such as 100000000000.
        ASSERT_EQ(Open(Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                                std::string("<< /Type /Pages /Kids [3 0 R 4 0 R] /Count ") +
                                    r.root + " >>",
                                "<< /Type /Page /Parent 2 0 R >>",
                                std::string("<< /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R] "
                                            "/Count ") +
                                    r.inner + " >>",
                                "<< /Type /Page /Parent 4 0 R >>", "<< /Type /Page /Parent 4 0 R >>"},
                               "/Root 1 0 R")),
                  0)
            << r.what << ": " << Msg();
        // Runs to 4, one past the last page, so that a count that is too high cannot produce an
        // additional page.
        for (int n = 1; n <= 4; ++n)
        {
            wex_page *pg = nullptr;
            int err = VTEST_ERRNUM(pdc, pg = wex_find_page(ctx, n));
            if (n <= r.pages)
            {
                ASSERT_EQ(err, 0) << r.what << ", page " << n << ": " << Msg();
                ASSERT_NE(pg, nullptr) << r.what << ", page " << n;
                // Page 1 is object 3. Object 4 is the inner node, so pages 2 and 3 are objects 5
                // and 6, which is n + 3.
                EXPECT_EQ(pg->objnum, n == 1 ? 3 : n + 3) << r.what << ", page " << n;
            }
            else
                EXPECT_EQ(pg, nullptr) << r.what << ", page " << n;
        }
    }

    // a kid that cannot be read counts as the page that fails, the pages after it stay
    ASSERT_EQ(Open(Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                            "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 0 >>",
                            "<< /Type /Page >>", "<< /Type /Page /X <4G> >>", "<< /Type /Page >>"},
                           "/Root 1 0 R")),
              0);
    // G is no hexadecimal digit, so reading object 4 fails at its string. The root's count of 0 is
    // wrong as well, so the numbers can only come from the entries: object 4 is page 2 and object
    // 5 remains page 3.
    EXPECT_EQ(VTEST_ERRNUM(pdc, wex_find_page(ctx, 2)), 4304) << Msg();
    EXPECT_EQ(wex_find_page(ctx, 3)->objnum, 5);
    EXPECT_EQ(wex_find_page(ctx, 1)->objnum, 3);
}

TEST_F(PageTree, DeepTreesAreWalked)
{
    // chains of nodes: the walks go level by level, as deep as the file's objects reach
    for (int depth : {WEX_MAX_TREE_DEPTH + 10, 20000})
    {
        std::vector<std::string> objs = {"<< /Type /Catalog /Pages 2 0 R >>"};
        // Pass i makes object i + 2, whose only kid is the next object, i + 3. The nodes are thus
        // objects 2 to depth + 1, and the page that follows is object depth + 2.
        for (int i = 0; i < depth; ++i)
            objs.push_back("<< /Type /Pages /Kids [" + std::to_string(i + 3) + " 0 R] /Count 1 >>");
        objs.push_back("<< /Type /Page >>");
        ASSERT_EQ(Open(Classic(objs, "/Root 1 0 R")), 0);
        wex_page *pg = nullptr;
        // The first depth lies just above WEX_MAX_TREE_DEPTH, which must not act as a limit here.
        // At 20000 levels a walk that called itself for each node would need as many stack frames.
        ASSERT_EQ(VTEST_ERRNUM(pdc, pg = wex_find_page(ctx, 1)), 0) << depth << ": " << Msg();
        ASSERT_NE(pg, nullptr);
        EXPECT_EQ(pg->objnum, depth + 2);
        EXPECT_EQ(VTEST_ERRNUM(pdc, pg = wex_find_page(ctx, 2)), 0);
        EXPECT_EQ(pg, nullptr) << "one page only";
        // Going from the object to its number has to cope with the same depth as the lookup by
        // number.
        EXPECT_EQ(wex_pg_number(ctx, depth + 2), 1) << depth;
    }
}

// One walk numbers the pages for every reader of the tree: each /Kids entry in order, counts
// not trusted, an entry that leads back into the walk left out with a warning, a damaged array
// kept as far as it reads.
TEST_F(PageTree, OneWalkNumbersEverySoundPage)
{
    // Object 1 of every row, which is why the rows' own lists start at object 2.
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    // An entry leads back only if it names a node above it on the current path. In the row where 2
    // and 3 hold each other, the walk enters 3, drops its entry for 2 and takes page 4, then does
    // the same for the second 3, giving 4, 4. In the array that never closes, the three integers
    // after the references are entries that fail, so five pages are numbered.
    struct Row
    {
        const char *what;
        std::vector<std::string> objs; // objects 2 on
        std::vector<int> pages;        // object of page n, 0 for a page that fails
        bool warns;
    } rows[] = {
        {"a cycle inside a node: the page after it keeps its number",
         {"<< /Type /Pages /Kids [3 0 R 5 0 R 4 0 R] /Count 3 >>", "<< /Type /Page >>",
          "<< /Type /Page >>", "<< /Type /Pages /Kids [6 0 R 2 0 R] /Count 2 >>",
          "<< /Type /Page >>"},
         {3, 6, 4},
         true},
        {"a node listed twice holds its pages twice",
         {"<< /Type /Pages /Kids [5 0 R 5 0 R] /Count 4 >>", "<< /Type /Page >>",
          "<< /Type /Page >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>"},
         {3, 4, 3, 4},
         false},
        {"two nodes list one page",
         {"<< /Type /Pages /Kids [5 0 R 6 0 R] /Count 3 >>", "<< /Type /Page >>",
          "<< /Type /Page >>", "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
          "<< /Type /Pages /Kids [4 0 R 7 0 R] /Count 1 >>", "<< /Type /Page >>"},
         {3, 4, 4, 7},
         false},
        {"an entry that is no reference keeps its number",
         {"<< /Type /Pages /Kids [3 0 R 42 4 0 R] /Count 3 >>", "<< /Type /Page >>",
          "<< /Type /Page >>"},
         {3, 0, 4},
         false},
        {"a root that is its own kid holds no page",
         {"<< /Type /Pages /Kids [2 0 R] /Count 1 >>"},
         {},
         true},
        {"nodes that hold each other",
         {"<< /Type /Pages /Kids [3 0 R 3 0 R] /Count 0 >>",
          "<< /Type /Pages /Kids [2 0 R 4 0 R] /Count 0 >>", "<< /Type /Page >>"},
         {4, 4},
         true},
        {"a /Kids array that never closes keeps what it read",
         {"<< /Type /Pages /Count 2 /Kids [3 0 R 4 0 R 10 00847 00000 n", "<< /Type /Page >>",
          "<< /Type /Page >>"},
         {3, 4, 0, 0, 0},
         true},
        {"a root that is a page",
         {"<< /Type /Page /MediaBox [0 0 10 10] >>"},
         {2},
         false},
    };
    for (const Row &r : rows)
    {
        std::vector<std::string> objs = {catalog};
        objs.insert(objs.end(), r.objs.begin(), r.objs.end());
        ASSERT_EQ(Open(Classic(objs, "/Root 1 0 R")), 0) << r.what << ": " << Msg();
        vtest::WarningLogFile log;
        // Started after Open, so the text holds what the walk and not the opening of the file has
        // to say.
        log.Start(pdc);
        const wex_tree *t = nullptr;
        ASSERT_EQ(VTEST_ERRNUM(pdc, t = wex_page_tree(ctx)), 0) << r.what << ": " << Msg();
        // Fatal, because the lookups below take their expected objects from the same list.
        ASSERT_EQ(t->npages, (int)r.pages.size()) << r.what;
        // The page count kept with the source file has to agree with the tree, or readers of the
        // two would disagree about the last page.
        EXPECT_EQ(wex_get_srcfile(ctx)->pagecount, (int)r.pages.size()) << r.what;
        // Checked in both directions: a tree that leads back or breaks off must warn, and harmless
        // repetition, such as a node listed twice, must not.
        EXPECT_EQ(log.Text().find("4302") != std::string::npos, r.warns) << r.what << ": " << log.Text();
        for (int n = 1; n <= (int)r.pages.size(); ++n)
        {
            wex_page *pg = nullptr;
            int err = VTEST_ERRNUM(pdc, pg = wex_find_page(ctx, n));
            if (r.pages[n - 1] == 0)
            {
                // Any error will do here, since the codes for the different kinds of bad entry are
                // checked in the tests above.
                EXPECT_NE(err, 0) << r.what << ", page " << n;
                continue;
            }
            ASSERT_EQ(err, 0) << r.what << ", page " << n << ": " << Msg();
            ASSERT_NE(pg, nullptr) << r.what << ", page " << n;
            EXPECT_EQ(pg->objnum, r.pages[n - 1]) << r.what << ", page " << n;
            // One object can be several pages, and the record has to carry the number that was
            // asked for. With the pages 3, 4, 3, 4, looking up page 3 gives object 3 with pagenum
            // 3, not 1.
            EXPECT_EQ(pg->pagenum, n) << r.what;
        }
        EXPECT_EQ(wex_find_page(ctx, (int)r.pages.size() + 1), nullptr) << r.what;
        // a page object's number is its first one
        for (int n = 1; n <= (int)r.pages.size(); ++n)
            if (r.pages[n - 1] != 0)
            {
                // Finds the earliest page with the same object. For the pages 3, 4, 4, 7 object 4
                // has the number 2, whether n is 2 or 3.
                int first = n;
                for (int m = 1; m < n; ++m)
                    if (r.pages[m - 1] == r.pages[n - 1])
                    {
                        first = m;
                        break;
                    }
                EXPECT_EQ(wex_pg_number(ctx, r.pages[n - 1]), first) << r.what << ", page " << n;
            }
    }
}

// A damaged inheritable attribute fails the pages that use it, its own page or those below
// its node that have none of their own, and no other.
TEST_F(PageTree, ADamagedAttributeFailsOnlyThePagesThatUseIt)
{
    // The entries of errs belong to pages 1 to 3, with 0 for a page that must load. An attribute
    // that a page overrides is not evaluated for it: the root's box of three numbers harms nobody
    // as long as each page has its own, while the string in its place fails page 3 alone, which
    // has none.
    struct Row
    {
        const char *what, *root, *p1, *p2, *p3;
        int errs[3];
    } rows[] = {
        {"page 2's MediaBox", "", "", "/MediaBox [0 0 /W 300]", "", {0, 4339, 0}},
        {"page 2's Rotate is a string", "", "", "/Rotate (90)", "", {0, 4339, 0}},
        {"page 2's MediaBox is a reference loop", "", "", "/MediaBox 7 0 R", "", {0, 4350, 0}},
        {"the root's MediaBox, each page has its own", "/MediaBox [0 0 300]",
         "/MediaBox [0 0 1 1]", "/MediaBox [0 0 2 2]", "/MediaBox [0 0 3 3]", {0, 0, 0}},
        {"the root's MediaBox is a string, page 3 has none", "/MediaBox (box)",
         "/MediaBox [0 0 1 1]", "/MediaBox [0 0 2 2]", "", {0, 0, 4350}},
        {"the root's Rotate, page 1 has its own", "/Rotate /R", "/Rotate 90", "", "",
         {0, 4339, 4339}},
    };
    for (const Row &r : rows)
    {
        // The pages are objects 3 to 5. The unused string is a filler that makes the last entry
        // object 7, which refers to itself and serves as the reference loop.
        ASSERT_EQ(Open(Classic({"<< /Type /Catalog /Pages 2 0 R >>",
                                std::string("<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 ") +
                                    r.root + " >>",
                                std::string("<< /Type /Page /Parent 2 0 R ") + r.p1 + " >>",
                                std::string("<< /Type /Page /Parent 2 0 R ") + r.p2 + " >>",
                                std::string("<< /Type /Page /Parent 2 0 R ") + r.p3 + " >>",
                                "(unused)", "7 0 R"},
                               "/Root 1 0 R")),
                  0)
            << r.what;
        // in both orders: a failed page leaves nothing behind that fails another
        for (int order : {0, 1})
            for (int i = 0; i < 3; ++i)
            {
                // The first pass asks for pages 1, 2, 3 and the second for 3, 2, 1, on the same
                // open source. Every page is therefore looked up twice, and a failing one has to
                // give the same error again.
                int n = order == 0 ? i + 1 : 3 - i;
                wex_page *pg = nullptr;
                EXPECT_EQ(VTEST_ERRNUM(pdc, pg = wex_find_page(ctx, n)), r.errs[n - 1])
                    << r.what << ", page " << n << ": " << Msg();
                // No error together with null would mean a number past the last page, so a sound
                // page needs both checks.
                if (r.errs[n - 1] == 0)
                    EXPECT_NE(pg, nullptr) << r.what << ", page " << n;
            }
    }
}

} // namespace
