// The list of every API entry: the one place that gives each call its slot in the function
// table, its scope mask, result kind, failure value, deprecation and owning subsystem. The
// entry frame reads it, and so will the function table once every slot has its entry.
#ifndef VELLOX_PDF_FUNCTAB_H
#define VELLOX_PDF_FUNCTAB_H

// Result kinds: what an entry returns and how its exit converts it.
enum pdf_result_kind
{
    pdf_res_none,      // no result
    pdf_res_handle,    // handle: plus 1 for 1-based clients
    pdf_res_handle0,   // the library object (creation calls)
    pdf_res_int,       // integer status: -1 reads 0 for 1-based clients
    pdf_res_intdirect, // integer traced and returned unchanged
    pdf_res_double,
    pdf_res_string, // text in the API text format
    pdf_res_pointer
};

// Subsystems that own the internal operation of an entry.
enum pdf_owner
{
    pdf_own_api,
    pdf_own_document,
    pdf_own_tagged,
    pdf_own_graphics,
    pdf_own_color,
    pdf_own_font,
    pdf_own_text,
    pdf_own_image,
    pdf_own_navigation,
    pdf_own_textflow,
    pdf_own_interactive,
    pdf_own_table,
    pdf_own_import,
    pdf_own_query,
    pdf_own_nubo,
    pdf_own_vecgra
};

// X(name, slot, scope mask, result kind, failure value, deprecated since (0 no, -1 unsupported),
//   keeps temporary memory, owner). Slot 0: exported without a slot. The slots follow the
// table's fixed order, which is not alphabetical; mask 0: the entry checks no scope.
#define PDF_FUNCTIONS(X) \
    X(PDF_activate_item, 1, 6, none, 0, 0, 0, tagged) \
    X(PDF_add_bookmark, 2, 6, intdirect, -1, 6, 0, document) \
    X(PDF_add_bookmark2, 3, 6, intdirect, -1, 6, 0, document) \
    X(PDF_add_launchlink, 4, 4, none, 0, 6, 0, interactive) \
    X(PDF_add_locallink, 5, 4, none, 0, 6, 0, interactive) \
    X(PDF_add_nameddest, 6, 510, none, 0, 0, 0, document) \
    X(PDF_add_note, 7, 4, none, 0, 6, 0, interactive) \
    X(PDF_add_note2, 8, 4, none, 0, 6, 0, interactive) \
    X(PDF_add_path_point, 9, 511, handle, -1, 0, 0, graphics) \
    X(PDF_add_pdflink, 10, 4, none, 0, 6, 0, interactive) \
    X(PDF_add_portfolio_file, 11, 510, handle, -1, 0, 0, navigation) \
    X(PDF_add_portfolio_folder, 12, 510, handle, -1, 0, 0, navigation) \
    X(PDF_add_table_cell, 13, 510, handle, -1, 0, 0, table) \
    X(PDF_add_textflow, 14, 510, handle, -1, 0, 0, textflow) \
    X(PDF_add_thumbnail, 15, 4, none, 0, 9, 0, image) \
    X(PDF_add_weblink, 16, 4, none, 0, 6, 0, interactive) \
    X(PDF_align, 17, 156, none, 0, 0, 1, graphics) \
    X(PDF_arc, 18, 188, none, 0, 0, 1, graphics) \
    X(PDF_arcn, 19, 188, none, 0, 0, 1, graphics) \
    X(PDF_attach_file, 20, 4, none, 0, 6, 0, navigation) \
    X(PDF_attach_file2, 21, 4, none, 0, 6, 0, navigation) \
    X(PDF_begin_document, 22, 1, int, -1, 0, 0, document) \
    X(PDF_begin_document_callback, 23, 1, int, -1, 0, 0, document) \
    X(PDF_begin_dpart, 24, 2, none, 0, 0, 0, document) \
    X(PDF_begin_font, 25, 510, none, 0, 0, 0, font) \
    X(PDF_begin_glyph, 26, 64, none, 0, 9, 0, font) \
    X(PDF_begin_glyph_ext, 27, 64, none, 0, 0, 0, font) \
    X(PDF_begin_item, 28, 6, intdirect, -1, 0, 0, tagged) \
    X(PDF_begin_layer, 29, 4, none, 0, 0, 0, navigation) \
    X(PDF_begin_mc, 30, 156, none, 0, 0, 0, tagged) \
    X(PDF_begin_page, 31, 2, none, 0, 6, 0, document) \
    X(PDF_begin_page_ext, 32, 2, none, 0, 0, 0, document) \
    X(PDF_begin_pattern, 33, 510, handle, -1, 0, 0, graphics) \
    X(PDF_begin_pattern_ext, 34, 510, handle, -1, 0, 0, graphics) \
    X(PDF_begin_template, 35, 510, handle, -1, 7, 0, document) \
    X(PDF_begin_template_ext, 36, 510, handle, -1, 0, 0, document) \
    X(PDF_boot, 37, 0, none, 0, 0, 0, api) \
    X(PDF_check_context, 38, 0, intdirect, 0, 0, 0, api) \
    X(PDF_circle, 39, 188, none, 0, 0, 1, graphics) \
    X(PDF_circular_arc, 40, 188, none, 0, 0, 1, graphics) \
    X(PDF_clip, 41, 32, none, 0, 0, 1, graphics) \
    X(PDF_close, 42, 2, none, 0, 6, 0, document) \
    X(PDF_close_font, 43, 511, none, 0, 0, 0, font) \
    X(PDF_close_graphics, 44, 511, none, 0, 0, 0, vecgra) \
    X(PDF_close_image, 45, 510, none, 0, 0, 0, image) \
    X(PDF_close_wex, 46, 511, none, 0, 0, 0, import) \
    X(PDF_close_wex_document, 47, 511, none, 0, 0, 0, import) \
    X(PDF_close_wex_page, 48, 510, none, 0, 0, 0, import) \
    X(PDF_closepath, 49, 32, none, 0, 0, 1, graphics) \
    X(PDF_closepath_fill_stroke, 50, 32, none, 0, 0, 1, graphics) \
    X(PDF_closepath_stroke, 51, 32, none, 0, 0, 1, graphics) \
    X(PDF_concat, 52, 156, none, 0, 0, 1, graphics) \
    X(PDF_continue_text, 53, 156, none, 0, 0, 0, text) \
    X(PDF_continue_text2, 54, 156, none, 0, 0, 0, text) \
    X(PDF_convert_to_unicode, 55, 511, string, 0, 0, 1, api) \
    X(PDF_create_3dview, 56, 510, handle, -1, 0, 0, navigation) \
    X(PDF_create_action, 57, 510, handle, -1, 0, 0, interactive) \
    X(PDF_create_annotation, 58, 4, none, 0, 0, 0, interactive) \
    X(PDF_create_bookmark, 59, 6, intdirect, -1, 0, 0, document) \
    X(PDF_create_field, 60, 4, none, 0, 0, 0, interactive) \
    X(PDF_create_fieldgroup, 61, 510, none, 0, 0, 0, interactive) \
    X(PDF_create_gstate, 62, 510, handle, -1, 0, 0, graphics) \
    X(PDF_create_lorv, 63, 511, none, 0, 0, 1, api) \
    X(PDF_create_textflow, 64, 510, handle, -1, 0, 0, textflow) \
    X(PDF_curveto, 65, 32, none, 0, 0, 1, graphics) \
    X(PDF_define_layer, 66, 510, handle, -1, 0, 0, navigation) \
    X(PDF_deflate_unicode, 67, 0, string, 0, 0, 0, api) \
    X(PDF_delete, 68, 0, none, 0, 0, 0, api) \
    X(PDF_delete_path, 69, 511, none, 0, 0, 0, graphics) \
    X(PDF_delete_lorv, 70, 511, int, -1, 0, 0, api) \
    X(PDF_delete_table, 71, 510, none, 0, 0, 0, table) \
    X(PDF_delete_textflow, 72, 510, none, 0, 0, 0, textflow) \
    X(PDF_draw_path, 73, 156, none, 0, 0, 0, graphics) \
    X(PDF_ellipse, 74, 188, none, 0, 0, 1, graphics) \
    X(PDF_elliptical_arc, 75, 32, none, 0, 0, 1, graphics) \
    X(PDF_encoding_set_char, 76, 511, none, 0, 0, 0, api) \
    X(PDF_end_document, 77, 2, none, 0, 0, 0, document) \
    X(PDF_end_dpart, 78, 2, none, 0, 0, 0, document) \
    X(PDF_end_font, 79, 64, none, 0, 0, 0, font) \
    X(PDF_end_glyph, 80, 384, none, 0, 0, 0, font) \
    X(PDF_end_item, 81, 6, none, 0, 0, 0, tagged) \
    X(PDF_end_layer, 82, 4, none, 0, 0, 0, navigation) \
    X(PDF_end_mc, 83, 156, none, 0, 0, 0, tagged) \
    X(PDF_end_page, 84, 4, none, 0, 6, 0, document) \
    X(PDF_end_page_ext, 85, 4, none, 0, 0, 0, document) \
    X(PDF_end_pattern, 86, 8, none, 0, 0, 0, graphics) \
    X(PDF_end_template, 87, 16, none, 0, 8, 1, document) \
    X(PDF_end_template_ext, 88, 16, none, 0, 0, 1, document) \
    X(PDF_endpath, 89, 32, none, 0, 0, 1, graphics) \
    X(PDF_fill, 90, 32, none, 0, 0, 1, graphics) \
    X(PDF_fill_graphicsblock, 91, 156, int, -1, 0, 0, query) \
    X(PDF_fill_imageblock, 92, 156, int, -1, 0, 0, query) \
    X(PDF_fill_pdfblock, 93, 156, int, -1, 0, 0, query) \
    X(PDF_fill_stroke, 94, 32, none, 0, 0, 1, graphics) \
    X(PDF_fill_textblock, 95, 156, int, -1, 0, 0, query) \
    X(PDF_findfont, 96, 254, handle, -1, 6, 0, font) \
    X(PDF_fit_graphics, 97, 156, none, 0, 0, 0, vecgra) \
    X(PDF_fit_image, 98, 254, none, 0, 0, 0, image) \
    X(PDF_fit_wex_page, 99, 156, none, 0, 0, 0, import) \
    X(PDF_fit_table, 100, 156, string, 0, 0, 0, table) \
    X(PDF_fit_textflow, 101, 156, string, 0, 0, 0, textflow) \
    X(PDF_fit_textline, 102, 156, none, 0, 0, 0, text) \
    X(PDF_get_api, 103, 0, pointer, 0, 0, 0, api) \
    X(PDF_get_apiname, 104, 0, string, 0, 0, 0, api) \
    X(PDF_get_buffer, 105, 3, pointer, 0, 0, 1, document) \
    X(PDF_get_errmsg, 106, 0, string, 0, 0, 0, api) \
    X(PDF_get_errnum, 107, 0, intdirect, -1, 0, 0, api) \
    X(PDF_get_majorversion, 108, 0, intdirect, 0, 0, 0, api) \
    X(PDF_get_minorversion, 109, 0, intdirect, 0, 0, 0, api) \
    X(PDF_get_opaque, 110, 0, pointer, 0, 0, 0, api) \
    X(PDF_get_option, 111, 511, double, -1, 0, 0, api) \
    X(PDF_get_parameter, 112, 511, string, 0, 9, 0, api) \
    X(PDF_get_wex_parameter, 113, 511, string, 0, 7, 0, import) \
    X(PDF_get_wex_value, 114, 511, double, -1, 7, 0, import) \
    X(PDF_get_string, 115, 511, string, 0, 0, 0, api) \
    X(PDF_get_unicode_format, 116, 0, intdirect, 0, 0, 0, api) \
    X(PDF_get_value, 117, 511, double, -1, 9, 0, api) \
    X(PDF_info_font, 118, 511, double, 0, 0, 0, font) \
    X(PDF_info_graphics, 119, 511, double, 0, 0, 0, vecgra) \
    X(PDF_info_image, 120, 254, double, 0, 0, 0, image) \
    X(PDF_info_matchbox, 121, 511, double, 0, 0, 0, graphics) \
    X(PDF_info_path, 122, 511, double, -1, 0, 0, graphics) \
    X(PDF_info_wex_page, 123, 510, double, 0, 0, 0, import) \
    X(PDF_info_lorv, 124, 511, double, -1, 0, 0, api) \
    X(PDF_info_table, 125, 510, double, -1, 0, 0, table) \
    X(PDF_info_textflow, 126, 510, double, -1, 0, 0, textflow) \
    X(PDF_info_textline, 127, 254, double, 0, 0, 0, text) \
    X(PDF_initgraphics, 128, 156, none, 0, 9, 1, graphics) \
    X(PDF_lineto, 129, 32, none, 0, 0, 1, graphics) \
    X(PDF_load_3ddata, 130, 510, handle, -1, 0, 0, navigation) \
    X(PDF_load_asset, 131, 510, handle, -1, 0, 0, navigation) \
    X(PDF_load_font, 132, 511, handle, -1, 0, 0, font) \
    X(PDF_load_graphics, 133, 511, handle, -1, 0, 0, vecgra) \
    X(PDF_load_iccprofile, 134, 158, handle, -1, 0, 0, color) \
    X(PDF_load_image, 135, 511, handle, -1, 0, 0, image) \
    X(PDF_makespotcolor, 136, 158, handle, -1, 0, 0, color) \
    X(PDF_mc_point, 137, 156, none, 0, 0, 0, tagged) \
    X(PDF_moveto, 138, 188, none, 0, 0, 1, graphics) \
    X(PDF_new, 139, 0, handle0, 0, 0, 0, api) \
    X(PDF_new2, 140, 0, handle0, 0, 0, 0, api) \
    X(PDF_open_CCITT, 141, 222, handle, -1, 6, 0, image) \
    X(PDF_open_file, 142, 1, int, -1, 6, 0, document) \
    X(PDF_open_image, 143, 222, handle, -1, 6, 0, image) \
    X(PDF_open_image_file, 144, 222, handle, -1, 6, 0, image) \
    X(PDF_open_mem, 145, 1, int, -1, 6, 0, document) \
    X(PDF_open_wex, 146, 511, handle, -1, 7, 0, import) \
    X(PDF_open_wex_callback, 147, 511, handle, -1, 0, 0, import) \
    X(PDF_open_wex_document, 148, 511, handle, -1, 0, 0, import) \
    X(PDF_open_wex_page, 149, 510, handle, -1, 0, 0, import) \
    X(PDF_korb_get_number, 150, 511, double, 0, 0, 0, query) \
    X(PDF_korb_get_stream, 151, 511, pointer, 0, 0, 0, query) \
    X(PDF_korb_get_string, 152, 511, string, 0, 0, 0, query) \
    X(PDF_place_image, 153, 254, none, 0, 6, 0, image) \
    X(PDF_place_wex_page, 154, 156, none, 0, 6, 0, import) \
    X(PDF_nubo_delete, 155, 511, none, 0, 0, 0, nubo) \
    X(PDF_nubo_insert, 156, 511, none, 0, 0, 0, nubo) \
    X(PDF_nubo_new, 157, 511, handle, -1, 0, 0, nubo) \
    X(PDF_nubo_remove, 158, 511, none, 0, 0, 0, nubo) \
    X(PDF_process_wex, 159, 6, int, -1, 0, 0, import) \
    X(PDF_rect, 160, 188, none, 0, 0, 1, graphics) \
    X(PDF_set_textflow_variable, 161, 510, int, -1, 0, 0, textflow) \
    X(PDF_restore, 162, 156, none, 0, 0, 1, graphics) \
    X(PDF_resume_page, 163, 2, none, 0, 0, 0, document) \
    X(PDF_rotate, 164, 156, none, 0, 0, 1, graphics) \
    X(PDF_save, 165, 156, none, 0, 0, 1, graphics) \
    X(PDF_scale, 166, 156, none, 0, 0, 1, graphics) \
    X(PDF_set_border_color, 167, 6, none, 0, 6, 0, interactive) \
    X(PDF_set_border_dash, 168, 6, none, 0, 6, 0, interactive) \
    X(PDF_set_border_style, 169, 6, none, 0, 6, 0, interactive) \
    X(PDF_set_graphics_option, 170, 156, none, 0, 0, 0, graphics) \
    X(PDF_set_gstate, 171, 156, none, 0, 0, 0, graphics) \
    X(PDF_set_info, 172, 511, none, 0, 0, 0, document) \
    X(PDF_set_info2, 173, 511, none, 0, 0, 0, document) \
    X(PDF_set_layer_dependency, 174, 510, none, 0, 0, 0, navigation) \
    X(PDF_set_option, 175, 511, none, 0, 0, 1, api) \
    X(PDF_set_parameter, 176, 511, none, 0, 9, 1, api) \
    X(PDF_set_text_option, 177, 156, none, 0, 0, 1, text) \
    X(PDF_set_text_pos, 178, 156, none, 0, 0, 1, text) \
    X(PDF_set_value, 179, 511, none, 0, 9, 1, api) \
    X(PDF_setcolor, 180, 158, none, 0, 0, 0, color) \
    X(PDF_setdash, 181, 156, none, 0, 9, 1, graphics) \
    X(PDF_setdashpattern, 182, 156, none, 0, 9, 0, graphics) \
    X(PDF_setflat, 183, 156, none, 0, 9, 1, graphics) \
    X(PDF_setfont, 184, 156, none, 0, 0, 1, font) \
    X(PDF_setgray, 185, 156, none, 0, 5, 0, color) \
    X(PDF_setgray_fill, 186, 156, none, 0, 5, 0, color) \
    X(PDF_setgray_stroke, 187, 156, none, 0, 5, 0, color) \
    X(PDF_setlinecap, 188, 156, none, 0, 9, 1, graphics) \
    X(PDF_setlinejoin, 189, 156, none, 0, 9, 1, graphics) \
    X(PDF_setlinewidth, 190, 156, none, 0, 0, 1, graphics) \
    X(PDF_setmatrix, 191, 156, none, 0, 0, 1, graphics) \
    X(PDF_setmiterlimit, 192, 156, none, 0, 9, 1, graphics) \
    X(PDF_setpolydash, 193, 156, none, 0, 5, 0, graphics) \
    X(PDF_setrgbcolor, 194, 156, none, 0, 5, 1, color) \
    X(PDF_setrgbcolor_fill, 195, 156, none, 0, 5, 0, color) \
    X(PDF_setrgbcolor_stroke, 196, 156, none, 0, 5, 0, color) \
    X(PDF_shading, 197, 510, handle, -1, 0, 0, graphics) \
    X(PDF_shading_pattern, 198, 510, handle, -1, 0, 0, graphics) \
    X(PDF_shfill, 199, 156, none, 0, 0, 0, graphics) \
    X(PDF_show, 200, 156, none, 0, 0, 0, text) \
    X(PDF_show2, 201, 156, none, 0, 0, 0, text) \
    X(PDF_show_boxed, 202, 156, intdirect, -1, 6, 0, text) \
    X(PDF_show_boxed2, 203, 156, intdirect, -1, 6, 0, text) \
    X(PDF_show_xy, 204, 156, none, 0, 0, 0, text) \
    X(PDF_show_xy2, 205, 156, none, 0, 0, 0, text) \
    X(PDF_shutdown, 206, 0, none, 0, 0, 0, api) \
    X(PDF_skew, 207, 156, none, 0, 0, 1, graphics) \
    X(PDF_stringwidth, 208, 254, double, -1, 0, 0, text) \
    X(PDF_stringwidth2, 209, 254, double, -1, 0, 0, text) \
    X(PDF_stroke, 210, 32, none, 0, 0, 1, graphics) \
    X(PDF_suspend_page, 211, 4, none, 0, 0, 0, document) \
    X(PDF_translate, 212, 156, none, 0, 0, 1, graphics) \
    X(PDF_utf16_to_utf8, 213, 511, string, 0, 8.1, 1, api) \
    X(PDF_utf8_to_utf16, 214, 511, string, 0, 8.1, 1, api) \
    X(PDF_utf32_to_utf8, 215, 511, string, 0, 8.1, 1, api) \
    X(PDF_utf8_to_utf32, 216, 511, string, 0, 8.1, 1, api) \
    X(PDF_utf16_to_utf32, 217, 511, string, 0, 8.1, 1, api) \
    X(PDF_utf32_to_utf16, 218, 511, string, 0, 8.1, 1, api) \
    X(PDF_xshow, 219, 156, none, 0, 9, 0, text) \
    X(pdf_catch, 220, 0, intdirect, 0, 0, 0, api) \
    X(pdf_exit_try, 221, 0, none, 0, 0, 0, api) \
    X(pdf_jbuf, 222, 0, pointer, 0, 0, 0, api) \
    X(pdf_rethrow, 223, 0, none, 0, 0, 0, api) \
    X(PDF_get_kern_amount, 0, 190, double, -1, -1, 0, font) \
    X(PDF_rcurveto, 0, 32, none, 0, -1, 1, graphics) \
    X(PDF_rlineto, 0, 32, none, 0, -1, 1, graphics) \
    X(PDF_rmoveto, 0, 188, none, 0, -1, 1, graphics) \
    X(pdf_throw, 0, 0, none, 0, 0, 0, api)

enum pdf_function
{
#define PDF_FN_ENUM(name, slot, mask, kind, failure, deprecated, keep, owner) pdf_fn_##name,
    PDF_FUNCTIONS(PDF_FN_ENUM)
#undef PDF_FN_ENUM
    pdf_fn_count
};

struct pdf_function_info
{
    const char *name;
    int slot;
    int mask;
    pdf_result_kind kind;
    int failure;
    double deprecated;
    int keepmem;
    pdf_owner owner;
};

// Indexed by pdf_function.
extern const pdf_function_info pdf_functions[];

// Number of slots of the function table.
#define PDF_API_SLOTS 223

#endif
