// A render context and element states built by hand, for the processors of viewports and
// properties: nodes carry typed values as the reader makes them.
#ifndef VELLOX_TESTS_VG_PROPS_FIXTURE_H
#define VELLOX_TESTS_VG_PROPS_FIXTURE_H

#include <string.h>

#include <deque>
#include <vector>

#include "../graphics/gfx_test_util.h"
#include <setjmp.h>

#include "document/pdf_document.h"
#include "options/pdc_file.h"
#include "svg/svg_parser.h"
#include "svg/svg_tables.h"
#include "vecgra/pdf_svg_ctx.h"

namespace vtest
{
// Names of their own: the test program gathers the headers of several areas.
namespace vgprops
{

// The attribute index under which elements of `type` list `name`.
inline int AttrIndex(int type, const char *name)
{
    const svg_elem_row &row = svg_elem_table[type];
    int pos = svg_esa_lookup(name, row.attrs, row.nattrs, false);
    EXPECT_GE(pos, 0) << name;
    return pos < 0 ? 0 : row.attrs[pos].index;
}

// The two names with fixed results are tried only when the lookup finds nothing; any other unknown
// name gives the negative result back, for which Apply finds no processor.
inline int PropIndex(const char *name)
{
    int i = svg_prop_lookup(name);
    if (i < 0 && strcmp(name, "transform") == 0)
        return 109;
    if (i < 0 && strcmp(name, "xml:space") == 0)
        return 134;
    return i;
}

inline svg_an Len(int index, double num, int unit = SVG_U_NONE)
{
    svg_an v;
    // Zeroing first matters because callers set only what they need: sub, the keyword and the
    // unused parts of u then read as 0.
    memset(&v, 0, sizeof v);
    v.index = (uint16_t) index;
    v.unit = (uint8_t) unit;
    v.u.len.num = num;
    return v;
}

// For properties that take a number or a keyword, such as font-size or kerning, the keyword sits
// beside the number in u.len. Key() below serves those that take keywords alone, such as
// font-weight. A test has to pick the one its property reads.
inline svg_an KeyNum(int index, int key)
{
    svg_an v = Len(index, 0);
    v.u.len.key = key;
    return v;
}

inline svg_an Key(int index, int key)
{
    svg_an v = Len(index, 0);
    v.u.key = key;
    return v;
}

// Values, nodes and states point at each other and into these containers. Deques are used because
// adding at the end leaves existing elements where they are, so pointers handed out earlier stay
// valid; a growing vector would move them.
struct VgFixture : GfxTest
{
    pdf_vecgra vg;
    pdf_svg_context ctx;
    node_pe st, parent;
    std::deque<std::vector<svg_an>> values; // kept alive for the nodes
    std::deque<svg_e_node> nodes;
    std::deque<double> boxes;
    std::deque<svg_trafo> trafos;
    std::deque<node_pe> states;
    std::string svgtext;
    gz_stream *gz = nullptr;

    // Puts everything back to the start, so a test may call it again for each case. With output 0
    // the handlers only change states; TransformsAreWrittenAsCm passes 1 to get page content.
    void SetUpContext(int output = 0)
    {
        memset(&vg, 0, sizeof vg);
        memset(&ctx, 0, sizeof ctx);
        vg.p = p;
        vg.width = 400;
        vg.height = 300;
        ctx.p = p;
        ctx.core = p->pdc;
        ctx.vecgra = &vg;
        ctx.output = output;
        // The zeroed matrices would be degenerate, so both have to be set to the identity before a
        // transform is applied to them.
        pdc_identity_matrix(&ctx.ctm);
        pdc_identity_matrix(&ctx.pptrafo);
        pdc_rect_init_minmax(&ctx.bbox);
        pdc_rect_init_minmax(&ctx.rootbox);
        memset(&parent, 0, sizeof parent);
        pdf_svg_props_init(&parent.pr);
        parent.owner = &ctx;
        // st begins as a copy of the initial properties and is linked to its parent afterwards,
        // since the copy brings along the parent's own null link.
        st = parent;
        st.parent = &parent;
        svg_init_errors(p->pdc);
    }

    // Reads the stacks from ctx, so SetUpContext must have run in every test of this fixture. vp
    // is only cleared, not deleted.
    void TearDownContext()
    {
        pdc_vtr_delete(ctx.vpstack);
        pdc_vtr_delete(ctx.switchstack);
        ctx.vpstack = ctx.switchstack = nullptr;
        ctx.vp = nullptr;
    }

    svg_parser *parser = nullptr;

    // Parses `text`; the parser stays until the test ends. Null after an error.
    const svg_e_node *Parse(const std::string &text)
    {
        pdc_core *pdc = p->pdc;
        svgtext = text;
        // These locals change between setjmp and a possible longjmp, and only volatile ones are
        // sure to keep their values then. gz is a member for the same effect, and svg_parse gets
        // its address, so it is tested again before closing.
        svg_parser *volatile sp = nullptr;
        pdc_file *volatile fp = nullptr;
        const svg_e_node *volatile root = nullptr;
        gz = nullptr;
        double vp[4];
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            sp = svg_parser_new(pdc, 0, "test.svg", nullptr);
            fp = pdc_fopen(pdc, "test.svg", nullptr, (const pdc_byte *) svgtext.data(),
                           svgtext.size(), PDC_FILE_READ);
            if (fp == nullptr)
                pdc_rethrow(pdc);
            gz = pdc_gzopen(fp);
            root = svg_parse(sp, fp, &gz, &vp[0], &vp[1], &vp[2], &vp[3]);
        }
        if (pdc_catch_intern(pdc))
        {
            ADD_FAILURE() << pdc_get_errmsg(pdc);
            root = nullptr;
        }
        // The gz stream was opened on fp, so it is closed first.
        if (gz != nullptr)
            pdc_gzclose(gz);
        gz = nullptr;
        pdc_fclose(fp);
        parser = sp;
        ctx.parser = sp;
        return root;
    }

    // The state of element `id` after the property processors of it and its ancestors ran
    // from the initial state, as the processing pass copies states down the tree.
    node_pe StateOf(const char *id)
    {
        const svg_e_node *target = svg_name_to_nid(parser, id);
        EXPECT_NE(target, nullptr) << id;
        std::vector<const svg_e_node *> chain;
        // Walks up to the root and stops at a node whose type is no element; inserting at the
        // front turns the order round, so ancestors are processed first.
        for (const svg_e_node *n = target; n && n->type < SVG_ELEM_COUNT; n = n->parent)
            chain.insert(chain.begin(), n);
        states.clear();
        states.emplace_back();
        node_pe *cur = &states.back();
        memset(cur, 0, sizeof *cur);
        pdf_svg_props_init(&cur->pr);
        cur->owner = &ctx;
        for (const svg_e_node *n : chain)
        {
            states.push_back(*cur);
            node_pe *next = &states.back();
            next->parent = cur;
            next->node = n;
            // Handlers run in the order of the node's values, not in that of the table. This
            // matters where one property reads another, as stop-color reads color.
            for (int i = 0; i < n->nvalues; ++i)
                for (const pdf_svg_prop_row &r : pdf_svg_prop_rows)
                    if (r.index == n->values[i].index)
                        r.apr(&ctx, next, &n->values[i]);
            cur = next;
        }
        return *cur;
    }

    void TearDown() override
    {
        // The parser was made with the core of `p`, so it goes before the base class tears down.
        svg_parser_delete(parser);
        parser = nullptr;
        TearDownContext();
        GfxTest::TearDown();
    }

    // A node of `type` with the values; it becomes the state's element.
    svg_e_node *Node(int type, std::vector<svg_an> vals, svg_e_node *parent_node = nullptr)
    {
        // The values are stored before their address is taken, so the node points at the kept copy
        // and not at the argument.
        values.push_back(std::move(vals));
        nodes.emplace_back();
        svg_e_node *n = &nodes.back();
        memset(n, 0, sizeof *n);
        n->type = (int16_t) type;
        n->values = values.back().data();
        n->nvalues = (int) values.back().size();
        n->parent = parent_node;
        st.node = n;
        return n;
    }

    svg_an ViewBox(int type, double x, double y, double w, double h)
    {
        svg_an v = Len(AttrIndex(type, "viewBox"), 0);
        for (double d : {x, y, w, h})
            boxes.push_back(d);
        v.u.box = &boxes[boxes.size() - 4];
        return v;
    }

    svg_an Aspect(int type, int align, int meet)
    {
        svg_an v = Len(AttrIndex(type, "preserveAspectRatio"), 0);
        v.u.aspect.align = align;
        v.u.aspect.meet = meet;
        return v;
    }

    svg_an Trafo(int kind, std::initializer_list<double> nums)
    {
        // The same index that PropIndex gives for "transform", so Apply finds the processor.
        svg_an v = Len(109, 0);
        trafos.emplace_back();
        svg_trafo *t = &trafos.back();
        memset(t, 0, sizeof *t);
        t->kind = kind;
        int i = 0;
        // Numbers not given stay 0 from the memset. There may be no more of them than t->p holds;
        // a full matrix takes six.
        for (double d : nums)
            t->p[i++] = d;
        v.u.trafo = t;
        return v;
    }
};

} // namespace vgprops
} // namespace vtest

#endif
