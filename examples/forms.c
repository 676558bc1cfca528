/* An order form: text fields (one multiline, one limited to five characters), a check box,
 * a radio group for the colour, a list box and a combo box, a push button that resets the
 * form and a signature field. Writes forms.pdf into the current directory. */
#include <stdio.h>

#include "vellox.h"

/* Returns 0 on success, 1 when the output can't be opened or a library call raises an error, and 2
   when no library object could be created. The calls inside PDF_TRY go unchecked because an error
   in them moves control to PDF_CATCH. */
int main(void)
{
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        if (PDF_begin_document(p, "forms.pdf", 0, "lang=en") == -1)
        {
            fprintf(stderr, "forms: %s\n", PDF_get_errmsg(p));
            /* A return out of the PDF_TRY block has to be announced first, and the object is
               deleted here because this path skips the PDF_delete at the end. */
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        PDF_set_info(p, "Title", "Order form");
        PDF_set_info(p, "Creator", "examples/forms.c");
        int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        char opts[512];

        PDF_begin_page_ext(p, 595, 842, "");
        /* The labels are fitted with empty option lists, so they depend on this current font; the
           fields that show text name theirs in opts. */
        PDF_setfont(p, font, 12);
        static const struct
        {
            double y;
            const char *label;
        } labels[] = {{760, "Name"}, {720, "Address"}, {640, "Postal code"}, {600, "Gift wrap"},
                      {560, "Colour"}, {520, "Size"}, {440, "Delivery"}, {400, "Signature"}};
        for (size_t i = 0; i < sizeof labels / sizeof labels[0]; ++i)
            PDF_fit_textline(p, labels[i].label, 0, 50, labels[i].y + 4, "");

        const char *box = "bordercolor={gray 0} backgroundcolor={rgb 0.95 0.95 1}";
        snprintf(opts, sizeof opts, "font=%d fontsize=12 %s tooltip={Your name}", font, box);
        PDF_create_field(p, 150, 755, 450, 775, "name", 0, "textfield", opts);
        snprintf(opts, sizeof opts, "font=%d fontsize=0 multiline %s tooltip={Street and town}", font, box);
        PDF_create_field(p, 150, 675, 450, 735, "address", 0, "textfield", opts);
        /* The comb spreads maxchar=5 evenly over the field's width: 250 - 150 = 100 points, so 20
           for each character. */
        snprintf(opts, sizeof opts, "font=%d fontsize=12 comb maxchar=5 %s", font, box);
        PDF_create_field(p, 150, 635, 250, 655, "zip", 0, "textfield", opts);
        PDF_create_field(p, 150, 595, 168, 613, "wrap", 0, "checkbox", "currentvalue=Yes bordercolor={gray 0}");

        /* The group comes before its buttons, which join it by the prefix of their names, as in
           colour.red. */
        PDF_create_fieldgroup(p, "colour", 0, "fieldtype=radiobutton tooltip={Colour}");
        static const char *const colours[] = {"red", "green", "blue"};
        for (int i = 0; i < 3; ++i)
        {
            char name[32];
            snprintf(name, sizeof name, "colour.%s", colours[i]);
            /* Buttons are 18 points wide and 80 apart: for i = 2 the box runs from x 310 to 328
               and its label starts at 332. Only the first starts switched on. */
            PDF_create_field(p, 150 + 80 * i, 555, 168 + 80 * i, 573, name, 0, "radiobutton",
                             i == 0 ? "currentvalue=on buttonstyle=circle bordercolor={gray 0}"
                                    : "buttonstyle=circle bordercolor={gray 0}");
            PDF_fit_textline(p, colours[i], 0, 172 + 80 * i, 559, "");
        }

        /* The two lists pair up by position, so {Extra large}, kept as one item by its braces,
           goes with XL. */
        snprintf(opts, sizeof opts,
                 "font=%d fontsize=11 %s itemtextlist={Small Medium Large {Extra large}} "
                 "itemnamelist={S M L XL} currentvalue=1", font, box);
        PDF_create_field(p, 150, 470, 300, 535, "size", 0, "listbox", opts);
        snprintf(opts, sizeof opts,
                 "font=%d fontsize=11 %s itemtextlist={Standard Express {Pick-up}} currentvalue=Standard",
                 font, box);
        PDF_create_field(p, 150, 435, 300, 455, "delivery", 0, "combobox", opts);
        PDF_create_field(p, 150, 370, 400, 420, "signature", 0, "signature", "bordercolor={gray 0}");

        /* The action must exist before the button, whose options carry its handle. */
        int reset = PDF_create_action(p, "ResetForm", "");
        snprintf(opts, sizeof opts,
                 "font=%d fontsize=12 caption={Clear the form} bordercolor={gray 0} "
                 "backgroundcolor={gray 0.85} action={activate=%d}", font, reset);
        PDF_create_field(p, 150, 320, 300, 345, "clear", 0, "pushbutton", opts);
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "forms: [%d] %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p), PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    return status;
}
