// The font objects written at the end of a document.
#include "font/pdf_font.h"

#include "output/pdc_output.h"

void pdf_write_doc_fonts(PDF *p)
{
    for (int slot = 0; slot < p->fonts_number; ++slot)
    {
        pdf_font *font = pdf_get_font(p, slot);
        if (!(font->usage & PDF_FONT_INUSE) || font->obj_id == -1)
            continue;
        if (!(font->usage & PDF_FONT_USED))
        {
            // reserved at load time, never used: the number becomes a free entry
            pdc_free_objid(p->out, font->obj_id);
            font->obj_id = -1;
        }
    }
}
