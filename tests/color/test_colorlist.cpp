// The colour-space list of a document: registration, sharing, growth, and the Indexed
// spaces with their palettes.
#include <string.h>

#include <regex>

#include "api/pdf_lib.h"
#include "color/pdf_color.h"
#include "color/pdf_color_priv.h"
#include "color_test_util.h"

namespace
{

// Builds colour-space records by hand and registers them directly, which reaches combinations such
// as a bad palette size without going through the public calls.
struct ListTest : vtest::ColorTest
{
    pdf_colorspace Space(int type)
    {
        pdf_colorspace cs;
        // Zeroes the whole union as well, so a test sets just the members it cares about. A Lab
        // record left like this has illuminant 0, the D50 one.
        memset(&cs, 0, sizeof cs);
        cs.type = type;
        return cs;
    }
    // Returns the slot of the new space. A palette_id of -1 stands for a palette that has no
    // object yet; passing the id of an existing one asks for that object to be reused. The palette
    // holds three bytes for each entry when the base is RGB.
    int Indexed(int base, int size, const pdc_byte *palette, int palette_id = -1)
    {
        pdf_colorspace cs = Space(pdf_cs_indexed);
        cs.u.indexed.base = base;
        cs.u.indexed.palette_size = size;
        cs.u.indexed.palette = const_cast<pdc_byte *>(palette);
        cs.u.indexed.palette_id = palette_id;
        return pdf_add_colorspace(p, &cs, 1);
    }
};

TEST_F(ListTest, EqualSpacesShareASlotAndTheListGrows)
{
    std::string path = DrawPage("list",
                                [&]
                                {
                                    // A new document starts with three spaces in slots 0 to 2, so
                                    // the first one added gets handle 3.
                                    EXPECT_EQ(3, pdf_color_state_of(p)->colorspaces_number);
                                    pdf_colorspace lab = Space(pdf_cs_lab);
                                    int d50 = pdf_add_colorspace(p, &lab, 0);
                                    EXPECT_EQ(d50, pdf_add_colorspace(p, &lab, 0));
                                    // The same record with another illuminant is a different
                                    // space, so it must not land in the D50 slot.
                                    lab.u.illuminant = 1;
                                    EXPECT_NE(d50, pdf_add_colorspace(p, &lab, 1));
                                    pdf_colorspace pat = Space(pdf_cs_pattern);
                                    // A pattern space without a base needs no object of its own,
                                    // hence the id -1. With base 1, which is DeviceRGB, it becomes
                                    // an array that must be written, so it gets a real object
                                    // number.
                                    pat.u.pattern_base = -1;
                                    EXPECT_EQ(-1, pdf_get_colorspace_objid(p, pdf_add_colorspace(p, &pat, 0)));
                                    pat.u.pattern_base = 1;
                                    EXPECT_GT(pdf_get_colorspace_objid(p, pdf_add_colorspace(p, &pat, 0)), 0);
                                    // spot colours are one per name, whatever their alternate
                                    PDF_setcolor(p, "fill", "rgb", 1, 0, 0, 0);
                                    int a = PDF_makespotcolor(p, "Same", 0);
                                    PDF_setcolor(p, "fill", "rgb", 0, 1, 0, 0);
                                    EXPECT_EQ(a, PDF_makespotcolor(p, "Same", 0));
                                    int before = pdf_color_state_of(p)->colorspaces_number;
                                    // Each new name takes one slot, so the loop ends with 17
                                    // entries whatever the count was before. That is one more than
                                    // 16 slots can hold, and the capacity must then be 32.
                                    for (int i = before; i < 17; ++i)
                                        PDF_makespotcolor(p, ("Ink " + std::to_string(i)).c_str(), 0);
                                    EXPECT_EQ(17, pdf_color_state_of(p)->colorspaces_number);
                                    EXPECT_EQ(32, pdf_color_state_of(p)->colorspaces_capacity);
                                    // Handles are indexes, so the one obtained before the list
                                    // grew still finds the same name afterwards.
                                    EXPECT_STREQ("Same", pdf_get_colorspace_param(p, a));
                                    EXPECT_EQ(a, PDF_makespotcolor(p, "Same", 0));
                                });
    // the D65 white point in the file
    EXPECT_NE(std::string::npos, vtest::ReadFile(path).find("[/Lab<</WhitePoint[0.9504 1 1.0889]"));
}

TEST_F(ListTest, IndexedSpacesWriteTheirPaletteOnce)
{
    pdc_byte palette[256 * 3];
    // The cast wraps at 256, so entry 256 is 0 again and 767 is 255. Every byte value occurs,
    // including zero and line ends.
    for (int i = 0; i < 256 * 3; ++i)
        palette[i] = (pdc_byte) i;
    int a = -1, b = -1;
    std::string path = DrawPage("indexed",
                                [&]
                                {
                                    // Two registrations with equal bytes but no palette id give
                                    // two slots, as the inequality below checks. The third call
                                    // names the palette object of b and gets b back.
                                    a = Indexed(1, 256, palette);
                                    b = Indexed(1, 256, palette);
                                    // only a named palette object is shared
                                    EXPECT_EQ(b, Indexed(1, 256, palette,
                                                         pdf_color_state_of(p)
                                                             ->colorspaces[b]
                                                             .u.indexed.palette_id));
                                },
                                "compatibility=1.4");
    EXPECT_NE(a, b);
    std::string raw = vtest::ReadFile(path);
    std::smatch m;
    // The number after the base is the highest index and not the entry count: 256 entries are
    // written as 255. The match refers into raw, which therefore has to stay alive while m is
    // used.
    ASSERT_TRUE(std::regex_search(raw, m, std::regex("\\[/Indexed/DeviceRGB 255 ([0-9]+) 0 R\\]")));
    std::string lookup = vtest::RawObject(raw, std::stoi(m[1]));
    size_t s = lookup.find("stream\n");
    ASSERT_NE(std::string::npos, s);
    // Built with an explicit length, since the palette starts with a zero byte. The 7 skips
    // "stream\n", and the data is compared byte for byte, so the palette has to be stored
    // unfiltered.
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(palette), sizeof palette),
              lookup.substr(s + 7, sizeof palette));
}

TEST_F(ListTest, IndexedSpacesWithABadPaletteAreRefused)
{
    // Room for 300 RGB entries, so even the refused size of 257, which is 771 bytes, would stay
    // inside the array.
    pdc_byte palette[3 * 300] = {0};
    const struct
    {
        const char *what;
        // A base of -2 is a marker of this table: the handle of an Indexed space exists only once
        // a page is open, so the test body registers one there and puts its handle in place of the
        // marker.
        int base, size;
    } cases[] = {
        {"empty palette", 1, 0},
        {"257 entries", 1, 257},
        {"no such base", 42, 2},
        {"Indexed base", -2, 2},
    };
    for (const auto &c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string msg;
        // Sizes 0 and 257 lie just outside the accepted 1 to 256. All four cases must end in the
        // same error number.
        EXPECT_EQ(1926, PageErrnum(
                            [&]
                            {
                                int base = c.base;
                                if (base == -2)
                                    base = Indexed(1, 2, palette);
                                Indexed(base, c.size, palette);
                            },
                            &msg));
    }
}

} // namespace
