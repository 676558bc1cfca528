// The function table seen by a client that loads the library at run time: its header words,
// every slot in its fixed position holding the call of its name, and a call through it.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "vellox.h"

namespace
{

using slot_fn = void (*)(void);

struct slot
{
    const char *name;
    slot_fn fn;    // the exported function
    size_t offset; // where the table declaration puts its member
};

// clang-format off
#define SLOT(name) {#name, reinterpret_cast<slot_fn>(&name), offsetof(pdf_api_table, name)}
// clang-format on

// The slot order clients index; it is fixed and not alphabetical.
const slot slots[] = {
    SLOT(PDF_activate_item),
    SLOT(PDF_add_bookmark),
    SLOT(PDF_add_bookmark2),
    SLOT(PDF_add_launchlink),
    SLOT(PDF_add_locallink),
    SLOT(PDF_add_nameddest),
    SLOT(PDF_add_note),
    SLOT(PDF_add_note2),
    SLOT(PDF_add_path_point),
    SLOT(PDF_add_pdflink),
    SLOT(PDF_add_portfolio_file),
    SLOT(PDF_add_portfolio_folder),
    SLOT(PDF_add_table_cell),
    SLOT(PDF_add_textflow),
    SLOT(PDF_add_thumbnail),
    SLOT(PDF_add_weblink),
    SLOT(PDF_align),
    SLOT(PDF_arc),
    SLOT(PDF_arcn),
    SLOT(PDF_attach_file),
    SLOT(PDF_attach_file2),
    SLOT(PDF_begin_document),
    SLOT(PDF_begin_document_callback),
    SLOT(PDF_begin_dpart),
    SLOT(PDF_begin_font),
    SLOT(PDF_begin_glyph),
    SLOT(PDF_begin_glyph_ext),
    SLOT(PDF_begin_item),
    SLOT(PDF_begin_layer),
    SLOT(PDF_begin_mc),
    SLOT(PDF_begin_page),
    SLOT(PDF_begin_page_ext),
    SLOT(PDF_begin_pattern),
    SLOT(PDF_begin_pattern_ext),
    SLOT(PDF_begin_template),
    SLOT(PDF_begin_template_ext),
    SLOT(PDF_boot),
    SLOT(PDF_check_context),
    SLOT(PDF_circle),
    SLOT(PDF_circular_arc),
    SLOT(PDF_clip),
    SLOT(PDF_close),
    SLOT(PDF_close_font),
    SLOT(PDF_close_graphics),
    SLOT(PDF_close_image),
    SLOT(PDF_close_wex),
    SLOT(PDF_close_wex_document),
    SLOT(PDF_close_wex_page),
    SLOT(PDF_closepath),
    SLOT(PDF_closepath_fill_stroke),
    SLOT(PDF_closepath_stroke),
    SLOT(PDF_concat),
    SLOT(PDF_continue_text),
    SLOT(PDF_continue_text2),
    SLOT(PDF_convert_to_unicode),
    SLOT(PDF_create_3dview),
    SLOT(PDF_create_action),
    SLOT(PDF_create_annotation),
    SLOT(PDF_create_bookmark),
    SLOT(PDF_create_field),
    SLOT(PDF_create_fieldgroup),
    SLOT(PDF_create_gstate),
    SLOT(PDF_create_lorv),
    SLOT(PDF_create_textflow),
    SLOT(PDF_curveto),
    SLOT(PDF_define_layer),
    SLOT(PDF_deflate_unicode),
    SLOT(PDF_delete),
    SLOT(PDF_delete_path),
    SLOT(PDF_delete_lorv),
    SLOT(PDF_delete_table),
    SLOT(PDF_delete_textflow),
    SLOT(PDF_draw_path),
    SLOT(PDF_ellipse),
    SLOT(PDF_elliptical_arc),
    SLOT(PDF_encoding_set_char),
    SLOT(PDF_end_document),
    SLOT(PDF_end_dpart),
    SLOT(PDF_end_font),
    SLOT(PDF_end_glyph),
    SLOT(PDF_end_item),
    SLOT(PDF_end_layer),
    SLOT(PDF_end_mc),
    SLOT(PDF_end_page),
    SLOT(PDF_end_page_ext),
    SLOT(PDF_end_pattern),
    SLOT(PDF_end_template),
    SLOT(PDF_end_template_ext),
    SLOT(PDF_endpath),
    SLOT(PDF_fill),
    SLOT(PDF_fill_graphicsblock),
    SLOT(PDF_fill_imageblock),
    SLOT(PDF_fill_pdfblock),
    SLOT(PDF_fill_stroke),
    SLOT(PDF_fill_textblock),
    SLOT(PDF_findfont),
    SLOT(PDF_fit_graphics),
    SLOT(PDF_fit_image),
    SLOT(PDF_fit_wex_page),
    SLOT(PDF_fit_table),
    SLOT(PDF_fit_textflow),
    SLOT(PDF_fit_textline),
    SLOT(PDF_get_api),
    SLOT(PDF_get_apiname),
    SLOT(PDF_get_buffer),
    SLOT(PDF_get_errmsg),
    SLOT(PDF_get_errnum),
    SLOT(PDF_get_majorversion),
    SLOT(PDF_get_minorversion),
    SLOT(PDF_get_opaque),
    SLOT(PDF_get_option),
    SLOT(PDF_get_parameter),
    SLOT(PDF_get_wex_parameter),
    SLOT(PDF_get_wex_value),
    SLOT(PDF_get_string),
    SLOT(PDF_get_unicode_format),
    SLOT(PDF_get_value),
    SLOT(PDF_info_font),
    SLOT(PDF_info_graphics),
    SLOT(PDF_info_image),
    SLOT(PDF_info_matchbox),
    SLOT(PDF_info_path),
    SLOT(PDF_info_wex_page),
    SLOT(PDF_info_lorv),
    SLOT(PDF_info_table),
    SLOT(PDF_info_textflow),
    SLOT(PDF_info_textline),
    SLOT(PDF_initgraphics),
    SLOT(PDF_lineto),
    SLOT(PDF_load_3ddata),
    SLOT(PDF_load_asset),
    SLOT(PDF_load_font),
    SLOT(PDF_load_graphics),
    SLOT(PDF_load_iccprofile),
    SLOT(PDF_load_image),
    SLOT(PDF_makespotcolor),
    SLOT(PDF_mc_point),
    SLOT(PDF_moveto),
    SLOT(PDF_new),
    SLOT(PDF_new2),
    SLOT(PDF_open_CCITT),
    SLOT(PDF_open_file),
    SLOT(PDF_open_image),
    SLOT(PDF_open_image_file),
    SLOT(PDF_open_mem),
    SLOT(PDF_open_wex),
    SLOT(PDF_open_wex_callback),
    SLOT(PDF_open_wex_document),
    SLOT(PDF_open_wex_page),
    SLOT(PDF_korb_get_number),
    SLOT(PDF_korb_get_stream),
    SLOT(PDF_korb_get_string),
    SLOT(PDF_place_image),
    SLOT(PDF_place_wex_page),
    SLOT(PDF_nubo_delete),
    SLOT(PDF_nubo_insert),
    SLOT(PDF_nubo_new),
    SLOT(PDF_nubo_remove),
    SLOT(PDF_process_wex),
    SLOT(PDF_rect),
    SLOT(PDF_set_textflow_variable),
    SLOT(PDF_restore),
    SLOT(PDF_resume_page),
    SLOT(PDF_rotate),
    SLOT(PDF_save),
    SLOT(PDF_scale),
    SLOT(PDF_set_border_color),
    SLOT(PDF_set_border_dash),
    SLOT(PDF_set_border_style),
    SLOT(PDF_set_graphics_option),
    SLOT(PDF_set_gstate),
    SLOT(PDF_set_info),
    SLOT(PDF_set_info2),
    SLOT(PDF_set_layer_dependency),
    SLOT(PDF_set_option),
    SLOT(PDF_set_parameter),
    SLOT(PDF_set_text_option),
    SLOT(PDF_set_text_pos),
    SLOT(PDF_set_value),
    SLOT(PDF_setcolor),
    SLOT(PDF_setdash),
    SLOT(PDF_setdashpattern),
    SLOT(PDF_setflat),
    SLOT(PDF_setfont),
    SLOT(PDF_setgray),
    SLOT(PDF_setgray_fill),
    SLOT(PDF_setgray_stroke),
    SLOT(PDF_setlinecap),
    SLOT(PDF_setlinejoin),
    SLOT(PDF_setlinewidth),
    SLOT(PDF_setmatrix),
    SLOT(PDF_setmiterlimit),
    SLOT(PDF_setpolydash),
    SLOT(PDF_setrgbcolor),
    SLOT(PDF_setrgbcolor_fill),
    SLOT(PDF_setrgbcolor_stroke),
    SLOT(PDF_shading),
    SLOT(PDF_shading_pattern),
    SLOT(PDF_shfill),
    SLOT(PDF_show),
    SLOT(PDF_show2),
    SLOT(PDF_show_boxed),
    SLOT(PDF_show_boxed2),
    SLOT(PDF_show_xy),
    SLOT(PDF_show_xy2),
    SLOT(PDF_shutdown),
    SLOT(PDF_skew),
    SLOT(PDF_stringwidth),
    SLOT(PDF_stringwidth2),
    SLOT(PDF_stroke),
    SLOT(PDF_suspend_page),
    SLOT(PDF_translate),
    SLOT(PDF_utf16_to_utf8),
    SLOT(PDF_utf8_to_utf16),
    SLOT(PDF_utf32_to_utf8),
    SLOT(PDF_utf8_to_utf32),
    SLOT(PDF_utf16_to_utf32),
    SLOT(PDF_utf32_to_utf16),
    SLOT(PDF_xshow),
    SLOT(pdf_catch),
    SLOT(pdf_exit_try),
    SLOT(pdf_jbuf),
    SLOT(pdf_rethrow),
};

#undef SLOT

} // namespace

TEST(ApiTable, HeaderWordsDescribeTheTableAsBuilt)
{
    const pdf_api_table *t = PDF_get_api();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t, PDF_get_api());
    EXPECT_EQ(sizeof(slots) / sizeof(slots[0]), 223u);
    EXPECT_EQ(static_cast<size_t>(t->size), sizeof(pdf_api_table));
    // five 32-bit words, padding to the first pointer, 223 pointers
    EXPECT_EQ(offsetof(pdf_api_table, PDF_activate_item),
              (5 * 4 + alignof(slot_fn) - 1) / alignof(slot_fn) * alignof(slot_fn));
    EXPECT_EQ(sizeof(pdf_api_table),
              offsetof(pdf_api_table, PDF_activate_item) + 223 * sizeof(slot_fn));
    if (sizeof(slot_fn) == 8)
    {
        EXPECT_EQ(t->size, 5 * 4 + 4 + 223 * 8);
    }
    EXPECT_EQ(t->major, 9);
    EXPECT_EQ(t->minor, 0);
    EXPECT_EQ(t->revision, 5);
    EXPECT_EQ(t->reserved, 0);
}

TEST(ApiTable, EverySlotHoldsTheCallOfItsNameInItsPlace)
{
    const pdf_api_table *t = PDF_get_api();
    const char *base = reinterpret_cast<const char *>(t);
    size_t first = offsetof(pdf_api_table, PDF_activate_item);
    for (size_t i = 0; i < sizeof(slots) / sizeof(slots[0]); ++i)
    {
        SCOPED_TRACE(slots[i].name);
        // the member of this name sits at slot i and holds the function of this name
        EXPECT_EQ(slots[i].offset, first + i * sizeof(slot_fn));
        slot_fn held;
        memcpy(&held, base + slots[i].offset, sizeof held);
        EXPECT_EQ(held, slots[i].fn);
    }
    EXPECT_EQ(t->PDF_set_textflow_variable, &PDF_set_textflow_variable);
    EXPECT_EQ(t->PDF_get_api, &PDF_get_api);
}

TEST(ApiTable, CallsThroughTheTableActOnTheLibraryObject)
{
    const pdf_api_table *t = PDF_get_api();
    PDF *p = t->PDF_new();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(t->PDF_check_context(p), 1);
    EXPECT_EQ(t->PDF_begin_document(p, "", 0, ""), 1);
    t->PDF_begin_page_ext(p, 100, 100, "");
    t->PDF_rect(p, 10, 10, 50, 50);
    t->PDF_fill(p);
    t->PDF_end_page_ext(p, "");
    t->PDF_end_document(p, "");
    long size = 0;
    const char *pdf = t->PDF_get_buffer(p, &size);
    ASSERT_GT(size, 5);
    EXPECT_EQ(memcmp(pdf, "%PDF-", 5), 0);

    // an error reaches the client's try level opened through the table
    volatile int raised = 0;
    if (setjmp(t->pdf_jbuf(p)->jbuf) == 0)
        t->PDF_set_option(p, "nosuchoption=1");
    if (t->pdf_catch(p))
        raised = 1;
    EXPECT_EQ(raised, 1);
    EXPECT_NE(t->PDF_get_errnum(p), 0);
    EXPECT_STREQ(t->PDF_get_apiname(p), "PDF_set_option");
    t->PDF_delete(p);
}
