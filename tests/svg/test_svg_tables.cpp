// The lookups over the element and attribute tables.
#include <gtest/gtest.h>

#include "svg/svg_tables.h"

namespace
{

// Looks names up in the static element and attribute tables, with no library context. An element
// name gives a row of svg_elem_table; that row lists the element's attributes, and a position in
// the list carries the index of a row in svg_attr_table. The lookups give -1 for an unknown name.
// The expected numbers are table positions, so adding or moving a row can change them.
TEST(SvgTables, ElementNamesAreFoundExactly)
{
    // The svg: prefix is accepted in lower case but not as SVG:, and the name after it must not be
    // empty.
    struct Case
    {
        const char *name;
        int type;
    } cases[] = {
        {"a", 0},         {"vkern", 38},    {"rect", 26},     {"svg:rect", 26},
        {"SVG:rect", -1}, {"Rect", -1},     {"style", -1},    {"", -1},
        {"svg:", -1},     {"textPath", 32}, {"textpath", -1}, {"font-face-uri", 10},
    };
    for (const Case &c : cases)
        EXPECT_EQ(svg_elem_lookup(c.name), c.type) << c.name;
}

TEST(SvgTables, PropertiesIgnoreCaseAttributesDoNot)
{
    EXPECT_EQ(svg_prop_lookup("fill"), 8);
    EXPECT_EQ(svg_prop_lookup("FILL"), 8);
    EXPECT_EQ(svg_prop_lookup("Fill"), 8);
    EXPECT_EQ(svg_prop_lookup("baseline-shift"), 0);
    EXPECT_EQ(svg_prop_lookup("writing-mode"), 42);
    EXPECT_EQ(svg_prop_lookup("cx"), -1);

    const svg_elem_row &circle = svg_elem_table[1];
    EXPECT_EQ(svg_esa_lookup("Cx", circle.attrs, circle.nattrs, false), -1);
    EXPECT_EQ(circle.attrs[svg_esa_lookup("cx", circle.attrs, circle.nattrs, false)].index, 49);
    const svg_elem_row &g = svg_elem_table[11];
    // The position depends on the order of g's list, so it is compared with the one for xml:id and
    // not with a fixed number. With a count of 0 the list is taken as empty.
    int id = svg_esa_lookup("id", g.attrs, g.nattrs, false);
    EXPECT_GE(id, 0);
    EXPECT_EQ(svg_esa_lookup("xml:id", g.attrs, g.nattrs, false), id);
    EXPECT_EQ(svg_esa_lookup("id", g.attrs, 0, false), -1);
}

// The hashed lookup of an element's attribute agrees with the search of its list for every
// element and every attribute name, unknown and differently cased names included.
TEST(SvgTables, ElementAttributePositionsAgreeWithTheirLists)
{
    for (int e = 0; e < SVG_ELEM_COUNT; ++e)
    {
        const svg_elem_row &row = svg_elem_table[e];
        for (const char *name : {"xml:id", "ID", "", "nosuch", "xlink:href", "style"})
            EXPECT_EQ(svg_elem_attr_pos(e, name), svg_esa_lookup(name, row.attrs, row.nattrs, false))
                << row.name << " " << name;
        // Names the element does not have are tried too, so the two lookups must agree on -1 as
        // well as on positions.
        for (int a = 0; a < SVG_ATTR_COUNT; ++a)
            EXPECT_EQ(svg_elem_attr_pos(e, svg_attr_table[a].name),
                      svg_esa_lookup(svg_attr_table[a].name, row.attrs, row.nattrs, false))
                << row.name << " " << svg_attr_table[a].name;
    }
}

TEST(SvgTables, RowsCarryTheirSpecificDefaults)
{
    // One name, several rows: each element points to the row of its own default.
    struct Case
    {
        int elem;
        const char *attr;
        int index;
        const char *initial;
    } cases[] = {
        {28, "width", 119, "100%"}, {18, "width", 120, "120%"}, {26, "width", 118, nullptr},
        {18, "x", 123, "-10%"},     {31, "x", 122, "0"},        {1, "r", 94, nullptr},
    };
    for (const Case &c : cases)
    {
        const svg_elem_row &e = svg_elem_table[c.elem];
        int pos = svg_esa_lookup(c.attr, e.attrs, e.nattrs, false);
        ASSERT_GE(pos, 0) << e.name << " " << c.attr;
        EXPECT_EQ(e.attrs[pos].index, c.index) << e.name << " " << c.attr;
        // Null stands for no default. For x on element 18 the list leads to row 123 and -10%,
        // while x on element 31 leads to row 122 and 0.
        const char *initial = svg_attr_table[c.index].initial;
        if (c.initial == nullptr)
            EXPECT_EQ(initial, nullptr);
        else
            EXPECT_STREQ(initial, c.initial);
    }
    EXPECT_LT(svg_attr_table[24].order, svg_attr_table[2].order); // "mask" before "clip-path"
}

} // namespace
