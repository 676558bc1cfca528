/* Links, notes and a highlighted passage: a page of text with a web link on a text line, a
 * link to the second page, a note that opens with the document, a highlighted and an
 * underlined phrase, a stamp drawn from a template, and actions for the document's open
 * event and the page's close event; a third page with 3D artwork (a U3D model with two views
 * and a link that turns to one) and a sound clip as rich media, each with a picture that
 * viewers show until it is played. Writes annotations.pdf into the current directory. */
#include <stdio.h>

#include "vellox.h"

/* The smallest U3D file: one file header block, no scene. */
static const unsigned char u3d[36] = {'U', '3', 'D', 0, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                      0, 0, 36, 0, 0, 0, 36, 0, 0, 0, 0, 0, 0, 0, 106, 0, 0, 0};

/* Eight silent samples as a RIFF/WAVE clip: 8 kHz, mono, 8 bit. */
static const unsigned char wave[52] = {'R', 'I', 'F', 'F', 44, 0, 0, 0, 'W', 'A', 'V', 'E', 'f',
                                       'm', 't', ' ', 16, 0, 0, 0, 1, 0, 1, 0, 0x40, 0x1f, 0, 0,
                                       0x40, 0x1f, 0, 0, 1, 0, 8, 0, 'd', 'a', 't', 'a', 8, 0, 0, 0,
                                       0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80};

/* Fits the line `before` `phrase` `after` at (x, y) in the font and size with the further
 * options `extra`, and answers the phrase's box in box[0..3] (llx, lly, urx, ury): from the
 * widths of the texts and the font's ascender and descender, so that marks placed over it
 * follow the text whatever font and size the line has. */
static void fit_phrase(PDF *p, int font, double size, const char *extra, double x, double y,
                       const char *before, const char *phrase, const char *after, double box[4])
{
    char opts[256];
    snprintf(opts, sizeof opts, "font=%d fontsize=%g %s", font, size, extra);
    if (*before != 0)
    {
        PDF_fit_textline(p, before, 0, x, y, opts);
        x += PDF_info_textline(p, before, 0, "width", opts);
    }
    PDF_fit_textline(p, phrase, 0, x, y, opts);
    box[0] = x;
    box[2] = x + PDF_info_textline(p, phrase, 0, "width", opts);
    /* ascender and descender in thousandths of the font size */
    box[1] = y + PDF_info_font(p, font, "descender", "") * size / 1000;
    box[3] = y + PDF_info_font(p, font, "ascender", "") * size / 1000;
    if (*after != 0)
        PDF_fit_textline(p, after, 0, box[2], y, opts);
}

int main(void)
{
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    int status = 0;
    PDF_TRY(p)
    {
        if (PDF_begin_document(p, "annotations.pdf", 0, "lang=en compatibility=1.7ext3") == -1)
        {
            fprintf(stderr, "annotations: %s\n", PDF_get_errmsg(p));
            PDF_EXIT_TRY(p);
            PDF_delete(p);
            return 1;
        }
        PDF_set_info(p, "Title", "Annotations");
        PDF_set_info(p, "Creator", "examples/annotations.c");
        int font = PDF_load_font(p, "Helvetica", 0, "winansi", "");
        char opts[512];

        /* the stamp's appearance: a red framed box */
        int stamp = PDF_begin_template_ext(p, 120, 40, "");
        PDF_setcolor(p, "stroke", "rgb", 0.8, 0, 0, 0);
        PDF_setlinewidth(p, 3);
        PDF_rect(p, 2, 2, 116, 36);
        PDF_stroke(p);
        PDF_fit_textline(p, "APPROVED", 0, 60, 14, "fontname=Helvetica-Bold encoding=winansi "
                         "fontsize=16 fillcolor={rgb 0.8 0 0} position={center bottom}");
        PDF_end_template_ext(p, 0, 0);

        double box[4];
        PDF_begin_page_ext(p, 595, 842, "");
        snprintf(opts, sizeof opts, "font=%d fontsize=14", font);
        PDF_fit_textline(p, "Annotations and actions", 0, 50, 780, opts);
        snprintf(opts, sizeof opts, "font=%d fontsize=11", font);

        /* the marks over the text: quadrilaterals from the phrases' boxes */
        fit_phrase(p, font, 11, "", 50, 740, "This sentence has a ", "highlighted passage", " in it.",
                   box);
        PDF_create_annotation(p, box[0], box[1], box[2], box[3], "Highlight",
                              "annotcolor={rgb 1 1 0} title={Reviewer} contents={Worth reading}");
        fit_phrase(p, font, 11, "", 50, 720, "And this line has an ", "underlined phrase", ".", box);
        PDF_create_annotation(p, box[0], box[1], box[2], box[3], "Underline",
                              "annotcolor={rgb 0 0.6 0}");
        snprintf(opts, sizeof opts,
                 "font=%d fontsize=11 fillcolor={rgb 0 0 0.8} weblink={https://example.org/}", font);
        PDF_fit_textline(p, "A web link on a text line: https://example.org/", 0, 50, 700, opts);
        fit_phrase(p, font, 11, "fillcolor={rgb 0 0 0.8}", 50, 680, "", "Go to the second page", "", box);
        PDF_create_annotation(p, box[0], box[1], box[2], box[3], "Link",
                              "destination={page=2 type=fitwindow} linewidth=0");
        PDF_create_annotation(p, 400, 740, 420, 760, "Text",
                              "contents={A note that opens with the page} title={Vellox} "
                              "iconname=comment open name=note1 annotcolor={rgb 1 0.8 0}");
        PDF_create_annotation(p, 430, 700, 580, 780, "Popup", "parentname=note1 open");
        snprintf(opts, sizeof opts, "template={normal=%d} iconname=Approved", stamp);
        PDF_create_annotation(p, 400, 600, 520, 640, "Stamp", opts);

        int goodbye = PDF_create_action(p, "JavaScript", "script={app.alert('Leaving page 1');}");
        snprintf(opts, sizeof opts, "action={close=%d}", goodbye);
        PDF_end_page_ext(p, opts);

        PDF_begin_page_ext(p, 595, 842, "");
        snprintf(opts, sizeof opts, "font=%d fontsize=14", font);
        PDF_fit_textline(p, "The second page", 0, 50, 780, opts);
        fit_phrase(p, font, 11, "fillcolor={rgb 0 0 0.8}", 50, 744, "", "Back to the first page",
                   " (a legacy local link)", box);
        PDF_add_locallink(p, box[0], box[1], box[2], box[3], 1, "type=fitwindow");
        PDF_end_page_ext(p, "");

        /* 3D artwork and rich media, each with a picture that a viewer shows until the
         * annotation is activated: the model holds no scene, which the picture says */
        int poster3d = PDF_begin_template_ext(p, 495, 300, "");
        PDF_setcolor(p, "fill", "rgb", 0.9, 0.9, 1, 0);
        PDF_rect(p, 0, 0, 495, 300);
        PDF_fill(p);
        /* a cube in cabinet projection: front face, top and side */
        PDF_setcolor(p, "stroke", "rgb", 0.2, 0.3, 0.6, 0);
        PDF_setlinewidth(p, 2);
        PDF_rect(p, 187, 90, 100, 100);
        PDF_moveto(p, 187, 190);
        PDF_lineto(p, 227, 230);
        PDF_lineto(p, 327, 230);
        PDF_lineto(p, 287, 190);
        PDF_moveto(p, 327, 230);
        PDF_lineto(p, 327, 130);
        PDF_lineto(p, 287, 90);
        PDF_stroke(p);
        PDF_fit_textline(p, "3D artwork: click to activate (the model file holds no scene)", 0,
                         247.5, 40, "fontname=Helvetica encoding=winansi fontsize=12 "
                         "position={center bottom} fillcolor={rgb 0.2 0.3 0.6}");
        PDF_end_template_ext(p, 0, 0);
        int postersound = PDF_begin_template_ext(p, 200, 60, "");
        PDF_setcolor(p, "fill", "rgb", 1, 0.95, 0.85, 0);
        PDF_rect(p, 0, 0, 200, 60);
        PDF_fill(p);
        PDF_setcolor(p, "fill", "rgb", 0.7, 0.4, 0, 0);
        PDF_moveto(p, 20, 15);
        PDF_lineto(p, 20, 45);
        PDF_lineto(p, 45, 30);
        PDF_closepath_fill_stroke(p);
        PDF_fit_textline(p, "Play a click", 0, 60, 24,
                         "fontname=Helvetica encoding=winansi fontsize=12 fillcolor={rgb 0.7 0.4 0}");
        PDF_end_template_ext(p, 0, 0);
        PDF_create_lorv(p, "/pvf/model.u3d", 0, u3d, sizeof u3d, "");
        PDF_create_lorv(p, "/pvf/click.wav", 0, wave, sizeof wave, "");
        int front = PDF_create_3dview(p, "Front", 0,
                                      "background={fillcolor={rgb 0.9 0.9 1}} lighting={type=CAD}");
        int top = PDF_create_3dview(p, "Top", 0,
                                    "camera2world={1 0 0 0 0 -1 0 1 0 0 -10 0} cameradistance=10");
        snprintf(opts, sizeof opts, "views={%d %d} defaultview=%d", front, top, front);
        int model = PDF_load_3ddata(p, "/pvf/model.u3d", 0, opts);
        snprintf(opts, sizeof opts, "target=model 3dview=%d", top);
        int totop = PDF_create_action(p, "GoTo3DView", opts);
        int clip = PDF_load_asset(p, "Sound", "/pvf/click.wav", 0, "");

        PDF_begin_page_ext(p, 595, 842, "");
        snprintf(opts, sizeof opts, "font=%d fontsize=14", font);
        PDF_fit_textline(p, "3D artwork and rich media", 0, 50, 780, opts);
        snprintf(opts, sizeof opts, "name=model 3ddata=%d 3dactivate={enable=click modeltree} "
                 "contents={A 3D model} template={normal=%d}", model, poster3d);
        PDF_create_annotation(p, 50, 450, 545, 750, "3D", opts);
        fit_phrase(p, font, 11, "fillcolor={rgb 0 0 0.8}", 50, 424, "", "Look from the top", "", box);
        snprintf(opts, sizeof opts, "action={activate=%d} linewidth=0", totop);
        PDF_create_annotation(p, box[0], box[1], box[2], box[3], "Link", opts);
        snprintf(opts, sizeof opts,
                 "richmedia={assets={{asset=%d name=click.wav}} configuration={instances={{asset=click.wav}}} "
                 "activate={condition=opened presentation={style=windowed window={widthdefault=200 "
                 "heightdefault=60}}}} template={normal=%d}",
                 clip, postersound);
        PDF_create_annotation(p, 50, 300, 250, 360, "RichMedia", opts);
        PDF_end_page_ext(p, "");
        PDF_delete_lorv(p, "/pvf/model.u3d", 0);
        PDF_delete_lorv(p, "/pvf/click.wav", 0);

        int open = PDF_create_action(p, "GoTo", "destination={page=1 type=fitwidth top=842}");
        snprintf(opts, sizeof opts, "action={open=%d}", open);
        PDF_end_document(p, opts);
    }
    PDF_CATCH(p)
    {
        fprintf(stderr, "annotations: error %d in %s(): %s\n", PDF_get_errnum(p), PDF_get_apiname(p),
                PDF_get_errmsg(p));
        status = 1;
    }
    PDF_delete(p);
    return status;
}
