/* A multi-page report: pages of several sizes, two inserted before the others, a landscape
 * page, and page labels (roman numbers for the front matter, decimal numbers with a prefix
 * for the appendix); bookmarks in page order with a closed chapter, named destinations, a
 * contents page whose lines link to them, the document information and viewer preferences.
 * Every page shows its part of the report: a title page, the contents, four chapters with
 * their text and a chart or table each, and an appendix. Writes report.pdf into the current
 * directory. */
#include <stdio.h>

#include "vellox.h"

#define MARGIN 60.0

static const char *const titles[4] = {"Sales by region", "Costs", "The year at a glance",
                                      "Outlook"};
static const char *const texts[4] = {
    "Sales grew in three of the four regions this quarter. The north led with a fifth more "
    "orders than a year ago; the west held its level, and the south recovered from a weak "
    "spring. The chart shows the orders of each region in thousands.",
    "Costs rose less than sales. Section 2.1 lists the fixed costs, section 2.2 the costs "
    "that follow the volume of orders; both are given in thousands.",
    "This page is in landscape format, so that the twelve months of the year fit side by "
    "side. Each bar is one month's orders; the darker bars are this quarter.",
    "We expect the coming quarter to continue the trend: steady sales in the north and the "
    "west, further growth in the south, and costs that grow more slowly than orders.",
};

/* The page's heading and its text below it, in a box from the margins; returns the height
 * left below the text for the page's figure. */
static double heading_and_text(PDF *p, double w, double h, const char *heading,
                               const char *text)
{
    PDF_fit_textline(p, heading, 0, MARGIN, h - MARGIN - 20,
                     "fontname=Helvetica-Bold encoding=unicode fontsize=20");
    int tf = PDF_create_textflow(p, text, 0,
                                 "fontname=Helvetica encoding=unicode fontsize=12 leading=140%");
    PDF_fit_textflow(p, tf, MARGIN, MARGIN, w - MARGIN, h - MARGIN - 40, "");
    double used = PDF_info_textflow(p, tf, "textheight");
    PDF_delete_textflow(p, tf);
    return h - MARGIN - 40 - used - 30;
}

/* Bars of the values from (x, y) up, each `bar` wide with a gap of half that, scaled so
 * that the largest is `height` tall; the last `dark` bars darker; the labels under them. */
static void bars(PDF *p, double x, double y, double bar, double height, const double *values,
                 const char *const *labels, int n, int dark)
{
    double max = 0;
    for (int i = 0; i < n; i++)
        max = values[i] > max ? values[i] : max;
    for (int i = 0; i < n; i++)
    {
        double g = i >= n - dark ? 0.25 : 0.6;
        PDF_setcolor(p, "fill", "rgb", g * 0.5, g * 0.8, g + 0.3, 0);
        PDF_rect(p, x + i * bar * 1.5, y, bar, values[i] / max * height);
        PDF_fill(p);
        PDF_setcolor(p, "fill", "gray", 0, 0, 0, 0);
        PDF_fit_textline(p, labels[i], 0, x + i * bar * 1.5 + bar / 2, y - 14,
                         "fontname=Helvetica encoding=unicode fontsize=9 position={center bottom}");
    }
}

int main(void)
{
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        PDF_set_option(p, "textformat=utf8");
        if (PDF_begin_document(p, "report.pdf", 0,
                               "pagelayout=OneColumn openmode=none lang=en") == -1)
        {
            fprintf(stderr, "report: %s\n", PDF_get_errmsg(p));
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        PDF_set_info(p, "Title", "Quarterly report – Übersicht");
        PDF_set_info(p, "Author", "Vellox examples");
        PDF_set_info(p, "Subject", "Pages, labels and navigation");
        PDF_set_info(p, "Keywords", "report bookmarks destinations");
        PDF_set_info(p, "Creator", "examples/report.c");
        /* the body: A4 pages, one of them landscape, each a chapter with a bookmark and a
         * named destination */
        for (int i = 0; i < 4; i++)
        {
            char text[64];
            double w = i == 2 ? 842 : 595, h = i == 2 ? 595 : 842;
            PDF_begin_page_ext(p, 0, 0, i == 2 ? "width=a4.height height=a4.width"
                                               : "width=a4.width height=a4.height");
            snprintf(text, sizeof text, "Chapter %d", i + 1);
            int chapter = PDF_create_bookmark(p, text, 0, i == 0 ? "fontstyle=bold" : "");
            snprintf(text, sizeof text, "chapter-%d", i + 1);
            PDF_add_nameddest(p, text, 0, i == 2 ? "type=fitwidth top=595" : "type=fitwindow");
            snprintf(text, sizeof text, "%d  %s", i + 1, titles[i]);
            double room = heading_and_text(p, w, h, text, texts[i]);
            if (i == 0)
            {
                static const double orders[4] = {120, 95, 88, 70};
                static const char *const regions[4] = {"North", "West", "South", "East"};
                bars(p, MARGIN, room - 200, 60, 180, orders, regions, 4, 0);
            }
            else if (i == 1)
            {
                /* a closed chapter with two sections, each a small table of costs */
                char parent[32];
                snprintf(parent, sizeof parent, "parent=%d", chapter);
                static const char *const sections[2] = {"Section 2.1", "Section 2.2"};
                static const char *const rows[2][3] = {{"Rent  42", "Salaries  310", "Insurance  18"},
                                                       {"Material  126", "Freight  37", "Packing  12"}};
                double y = room;
                for (int s = 0; s < 2; s++)
                {
                    PDF_create_bookmark(p, sections[s], 0, parent);
                    PDF_fit_textline(p, s == 0 ? "2.1  Fixed costs" : "2.2  Costs by volume", 0,
                                     MARGIN, y, "fontname=Helvetica-Bold encoding=unicode fontsize=14");
                    for (int r = 0; r < 3; r++)
                        PDF_fit_textline(p, rows[s][r], 0, MARGIN + 20, y - 22 - r * 18,
                                         "fontname=Helvetica encoding=unicode fontsize=12");
                    y -= 100;
                }
            }
            else if (i == 2)
            {
                static const double months[12] = {60, 58, 66, 71, 75, 70, 64, 62, 80, 84, 88, 93};
                static const char *const names[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
                bars(p, MARGIN, 80, 40, room - 100, months, names, 12, 3);
            }
            else
            {
                static const double outlook[3] = {100, 108, 115};
                static const char *const quarters[3] = {"This quarter", "Next", "The one after"};
                bars(p, MARGIN, room - 200, 90, 180, outlook, quarters, 3, 2);
            }
            PDF_end_page_ext(p, "");
        }

        /* title and contents pages, inserted in front once the body is known: their
         * bookmarks go before the chapters by page order */
        PDF_begin_page_ext(p, 595, 842, "pagenumber=1 label={style=r}");
        PDF_create_bookmark(p, "Title page", 0, "");
        PDF_setcolor(p, "fill", "rgb", 0.2, 0.4, 0.8, 0);
        PDF_rect(p, 0, 600, 595, 120);
        PDF_fill(p);
        PDF_fit_textline(p, "Quarterly report", 0, 297.5, 665,
                         "fontname=Helvetica-Bold encoding=unicode fontsize=32 fillcolor=white "
                         "position={center bottom}");
        PDF_fit_textline(p, "Übersicht of sales, costs and the outlook", 0, 297.5, 630,
                         "fontname=Helvetica encoding=unicode fontsize=14 fillcolor=white "
                         "position={center bottom}");
        PDF_fit_textline(p, "Vellox examples", 0, 297.5, 520,
                         "fontname=Helvetica encoding=unicode fontsize=14 position={center bottom}");
        PDF_end_page_ext(p, "");

        PDF_begin_page_ext(p, 595, 842, "pagenumber=2");
        PDF_create_bookmark(p, "Contents", 0, "fontstyle=italic");
        PDF_fit_textline(p, "Contents", 0, MARGIN, 842 - MARGIN - 20,
                         "fontname=Helvetica-Bold encoding=unicode fontsize=20");
        /* a line per chapter with dotted leaders to its page label, linked to its
         * destination */
        for (int i = 0; i < 5; i++)
        {
            char line[64], label[8], opts[160];
            double y = 842 - MARGIN - 70 - i * 26;
            if (i < 4)
            {
                snprintf(line, sizeof line, "%d  %s", i + 1, titles[i]);
                snprintf(label, sizeof label, "%d", i + 1);
                snprintf(opts, sizeof opts, "destname=chapter-%d", i + 1);
            }
            else
            {
                snprintf(line, sizeof line, "Appendix");
                snprintf(label, sizeof label, "A-1");
                snprintf(opts, sizeof opts, "destname=appendix");
            }
            PDF_fit_textline(p, line, 0, MARGIN, y,
                             "fontname=Helvetica encoding=unicode fontsize=13 "
                             "boxsize={430 16} leader={alignment={none grid}}");
            PDF_fit_textline(p, label, 0, 595 - MARGIN, y,
                             "fontname=Helvetica encoding=unicode fontsize=13 position={right bottom}");
            int go = PDF_create_action(p, "GoTo", opts);
            snprintf(opts, sizeof opts, "action={activate=%d} linewidth=0", go);
            PDF_create_annotation(p, MARGIN, y - 4, 595 - MARGIN, y + 14, "Link", opts);
        }
        PDF_end_page_ext(p, "");

        /* an appendix in letter size with a crop box */
        PDF_begin_page_ext(p, 0, 0, "width=letter.width height=letter.height "
                                    "cropbox={36 36 576 756}");
        PDF_create_bookmark(p, "Appendix", 0, "fontstyle=bolditalic");
        PDF_add_nameddest(p, "appendix", 0, "");
        heading_and_text(p, 612, 756, "Appendix: how the figures were made",
                         "The figures of this report are orders and costs in thousands, "
                         "rounded. This page is in letter size with a crop box half an inch "
                         "inside its edges, and its label reads A-1.");
        PDF_end_page_ext(p, "");
        PDF_end_document(p, "labels={{pagenumber=3 style=D} {pagenumber=7 style=D prefix={A-}}} "
                            "destname=chapter-1 viewerpreferences={displaydoctitle fitwindow}");
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "report: [%d] %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    if (status == 0)
        printf("report: wrote report.pdf (7 pages, labels i ii 1-4 A-1, 9 bookmarks, "
               "5 named destinations)\n");
    return status;
}
