/* A PDF portfolio: two folders, a file in each (taken from memory as virtual files), field
 * values shown in the portfolio's columns and a sort order. Its cover page, which viewers
 * without portfolio support show, lists the files by folder and owner. Writes portfolio.pdf
 * into the current directory. */
#include <stdio.h>
#include <string.h>

#include "vellox.h"

/* folder, file, owner and description of the files, as the cover lists them */
static const char *const files[2][4] = {
    {"Minutes", "notes.txt", "Anna", "Minutes of the meeting"},
    {"Plans", "plan.txt", "Ben", "Plan for the next quarter"},
};

int main(void)
{
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        PDF_set_option(p, "textformat=utf8");
        for (int i = 0; i < 2; i++)
            PDF_create_lorv(p, files[i][1], 0, files[i][3], strlen(files[i][3]), "");
        PDF_begin_document(p, "portfolio.pdf", 0, "compatibility=1.7ext3");
        PDF_set_info(p, "Title", "A portfolio of two folders");
        int folders[2];
        folders[0] = PDF_add_portfolio_folder(p, -1, files[0][0], 0, "");
        folders[1] = PDF_add_portfolio_folder(p, -1, files[1][0], 0, "description={What comes next}");
        for (int i = 0; i < 2; i++)
        {
            char opts[256];
            snprintf(opts, sizeof opts,
                     "description={%s} mimetype=text/plain fieldlist={{key=owner value=%s}}",
                     files[i][3], files[i][2]);
            PDF_add_portfolio_file(p, folders[i], files[i][1], 0, opts);
        }

        /* the cover: a title, a line on what a viewer shows, and a table of the files */
        PDF_begin_page_ext(p, 0, 0, "width=a5.width height=a5.height");
        const double left = 40, right = 380, top = 550, row = 24;
        const double cols[4] = {left, left + 80, left + 160, left + 220};
        PDF_fit_textline(p, "A portfolio of two folders", 0, left, top,
                         "fontname=Helvetica-Bold encoding=unicode fontsize=18");
        int tf = PDF_create_textflow(
            p,
            "A viewer with portfolio support shows the folders and files below in place of this "
            "page, with the owner in a column of its own and the files sorted by it. "
            "The command pdfdetach -list portfolio.pdf lists them too.",
            0, "fontname=Helvetica encoding=unicode fontsize=11 leading=140%");
        PDF_fit_textflow(p, tf, left, top - 110, right, top - 20, "");
        PDF_delete_textflow(p, tf);
        static const char *const heads[4] = {"Folder", "File", "Owner", "Description"};
        double y = top - 140;
        PDF_setcolor(p, "fill", "rgb", 0.85, 0.9, 1, 0);
        PDF_rect(p, left - 4, y - 6, right - left + 8, row);
        PDF_fill(p);
        PDF_setcolor(p, "fill", "gray", 0, 0, 0, 0);
        for (int c = 0; c < 4; c++)
            PDF_fit_textline(p, heads[c], 0, cols[c], y,
                             "fontname=Helvetica-Bold encoding=unicode fontsize=11");
        for (int i = 0; i < 2; i++)
        {
            y -= row;
            for (int c = 0; c < 4; c++)
                PDF_fit_textline(p, files[i][c], 0,
                                 cols[c], y, "fontname=Helvetica encoding=unicode fontsize=11");
            PDF_setlinewidth(p, 0.5);
            PDF_moveto(p, left - 4, y - 6);
            PDF_lineto(p, right + 4, y - 6);
            PDF_stroke(p);
        }
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "portfolio={schema={{key=_filename label=Name order=1} "
                            "{key=owner label=Owner order=2}} sort={owner}}");
        for (int i = 0; i < 2; i++)
            PDF_delete_lorv(p, files[i][1], 0);
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "portfolio: [%d] %s\n", PDF_get_errnum(p), PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    if (status == 0)
        printf("portfolio: wrote portfolio.pdf\n");
    return status;
}
