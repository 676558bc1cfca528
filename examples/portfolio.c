/* A PDF portfolio: two folders, a file in each (taken from memory as virtual files), field
 * values shown in the portfolio's columns and a sort order. Writes portfolio.pdf into the
 * current directory. */
#include <stdio.h>
#include <string.h>

#include "vellox.h"

int main(void)
{
    static const char notes[] = "Minutes of the meeting\n";
    static const char plan[] = "Plan for the next quarter\n";
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        PDF_create_lorv(p, "notes.txt", 0, notes, strlen(notes), "");
        PDF_create_lorv(p, "plan.txt", 0, plan, strlen(plan), "");
        PDF_begin_document(p, "portfolio.pdf", 0, "compatibility=1.7ext3");
        int minutes = PDF_add_portfolio_folder(p, -1, "Minutes", 0, "");
        int plans = PDF_add_portfolio_folder(p, -1, "Plans", 0, "description={What comes next}");
        PDF_add_portfolio_file(p, minutes, "notes.txt", 0,
                               "description={Minutes} mimetype=text/plain "
                               "fieldlist={{key=owner value=Anna}}");
        PDF_add_portfolio_file(p, plans, "plan.txt", 0,
                               "mimetype=text/plain fieldlist={{key=owner value=Ben}}");
        PDF_begin_page_ext(p, 0, 0, "width=a5.width height=a5.height");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "portfolio={schema={{key=_filename label=Name order=1} "
                            "{key=owner label=Owner order=2}} sort={owner}}");
        PDF_delete_lorv(p, "notes.txt", 0);
        PDF_delete_lorv(p, "plan.txt", 0);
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
