/* Runs a call script through the C API: the half of the comparison that shows what the Ruby
 * methods must produce. A line is "[$var =] [print] method arg...", an argument a quoted text
 * (escapes \\ \" \n \0 \xHH; "${var}" inserts a variable), a number (with a dot: a double) or
 * a $var. Paths in the script are relative to where the runner runs. Prints what "print" lines
 * ask for. */
#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vellox.h"

enum
{
    /* Arguments are numbered from 1, so arrays of them have MAX_ARGS + 1 elements and leave
       element 0 unused. */
    MAX_ARGS = 12,
    MAX_VARS = 32,
    /* Limits both a script line and a text after its escapes and variables are expanded. */
    MAX_TEXT = 4096
};

/* An argument fills either the text and its length or the number; the other part stays zero. An
   argument left out in the script thus reaches the library as NULL or 0. */
typedef struct
{
    char *text; /* quoted text, NUL-terminated; len bytes */
    size_t len;
    double num;
} arg;

typedef struct
{
    /* Holds 31 characters and the terminator. */
    char name[32];
    long value;
} var;

static var vars[MAX_VARS];
static int nvars;

/* Does not return, so callers need no error path. Status 2 marks a fault of the script or the
   runner, while a library error ends with 1. */
static void fail(int line, const char *what)
{
    fprintf(stderr, "callscript: line %d: %s\n", line, what);
    exit(2);
}

/* Finds a variable, or adds it when `create` is set. Entries are not moved or removed, so the
   returned pointer stays good until the program ends. A new variable starts at 0, because the
   table is static. */
static long *var_slot(const char *name, size_t len, int create, int line)
{
    /* The lengths are compared first, so that "pa" does not match a variable "page". */
    for (int i = 0; i < nvars; ++i)
        if (strlen(vars[i].name) == len && memcmp(vars[i].name, name, len) == 0)
            return &vars[i].value;
    /* The same message also stands for a full table and for a name of 32 characters or more. */
    if (!create || nvars == MAX_VARS || len >= sizeof vars[0].name)
        fail(line, "unknown variable");
    memcpy(vars[nvars].name, name, len);
    vars[nvars].name[len] = 0;
    return &vars[nvars++].value;
}

/* The argument must be a hexadecimal digit, which callers check with isxdigit: 'F' becomes 'f' -
   'a' + 10 = 15. */
static int hexval(int c)
{
    return isdigit(c) ? c - '0' : tolower(c) - 'a' + 10;
}

/* Reads a quoted text at *pos into a new block (kept to the end: the library may hold it). */
static void read_text(const char **pos, arg *a, int line)
{
    const char *s = *pos + 1;
    char *out = malloc(MAX_TEXT);
    size_t n = 0;
    if (out == NULL)
        fail(line, "out of memory");
    while (*s != '"')
    {
        /* 24 bytes are kept free because one step may write a whole long: 20 characters for the
           lowest 64-bit value, plus the terminator from sprintf. */
        if (*s == 0 || n + 24 >= MAX_TEXT)
            fail(line, "unterminated text");
        /* The character after the backslash is consumed here, so an escaped quote does not end the
           text. An unknown escape stands for the character itself. */
        if (*s == '\\')
        {
            ++s;
            if (*s == 'n')
                out[n++] = '\n';
            else if (*s == '0')
                out[n++] = 0;
            else if (*s == 'x' && isxdigit((unsigned char)s[1]) && isxdigit((unsigned char)s[2]))
            {
                /* \x41 gives 4 * 16 + 1 = 65, the letter A. */
                out[n++] = (char)(hexval(s[1]) * 16 + hexval(s[2]));
                s += 2;
            }
            else
                out[n++] = *s;
            ++s;
        }
        else if (s[0] == '$' && s[1] == '{')
        {
            const char *end = strchr(s, '}');
            if (end == NULL)
                fail(line, "unterminated ${");
            /* The variable must exist already, since `create` is 0. sprintf returns the number of
               characters without the terminator, so the next character overwrites that terminator. */
            n += (size_t)sprintf(out + n, "%ld", *var_slot(s + 2, (size_t)(end - s - 2), 0, line));
            s = end + 1;
        }
        else
            out[n++] = *s++;
    }
    /* The terminator is not counted in the length. A text may hold zero bytes from \0, so calls
       that take a length get the full text and the others see it up to the first zero. */
    out[n] = 0;
    a->text = out;
    a->len = n;
    *pos = s + 1;
}

#define IS(name) (strcmp(method, name) == 0)
#define S(k) (a[k].text)
#define L(k) ((int)a[k].len)
#define I(k) ((int)a[k].num)
#define F(k) (a[k].num)

/* Makes one call; its result goes to *kind ('i', 'f', 's' or 0 for none) and the values. */
static void call(PDF *p, const char *method, arg *a, int line, char *kind, long *ires, double *fres,
                 const char **sres)
{
    *kind = 'i';
    /* The default kind is 'i'; branches without an integer result replace it, using the comma
       operator to stay a single statement. A literal 0 among the arguments is supplied here and
       has no place in the script, so the script's argument numbers skip it. The korb calls pass
       the path through "%s", which keeps a percent sign in it from being taken as a format. */
    if (IS("set_option"))
        *kind = 0, PDF_set_option(p, S(1));
    else if (IS("begin_document"))
        *ires = PDF_begin_document(p, S(1), 0, S(2));
    else if (IS("end_document"))
        *kind = 0, PDF_end_document(p, S(1));
    else if (IS("set_info"))
        *kind = 0, PDF_set_info2(p, S(1), S(2), L(2));
    else if (IS("begin_page_ext"))
        *kind = 0, PDF_begin_page_ext(p, F(1), F(2), S(3));
    else if (IS("end_page_ext"))
        *kind = 0, PDF_end_page_ext(p, S(1));
    else if (IS("create_bookmark"))
        *ires = PDF_create_bookmark(p, S(1), L(1), S(2));
    else if (IS("load_font"))
        *ires = PDF_load_font(p, S(1), 0, S(2), S(3));
    else if (IS("setfont"))
        *kind = 0, PDF_setfont(p, I(1), F(2));
    else if (IS("show_xy"))
        *kind = 0, PDF_show_xy2(p, S(1), L(1), F(2), F(3));
    else if (IS("continue_text"))
        *kind = 0, PDF_continue_text2(p, S(1), L(1));
    else if (IS("fit_textline"))
        *kind = 0, PDF_fit_textline(p, S(1), L(1), F(2), F(3), S(4));
    else if (IS("stringwidth"))
        *kind = 'f', *fres = PDF_stringwidth2(p, S(1), L(1), I(2), F(3));
    else if (IS("setcolor"))
        *kind = 0, PDF_setcolor(p, S(1), S(2), F(3), F(4), F(5), F(6));
    else if (IS("rect"))
        *kind = 0, PDF_rect(p, F(1), F(2), F(3), F(4));
    else if (IS("fill"))
        *kind = 0, PDF_fill(p);
    else if (IS("create_lorv"))
        *kind = 0, PDF_create_lorv(p, S(1), 0, S(2), a[2].len, S(3));
    else if (IS("load_image"))
        *ires = PDF_load_image(p, S(1), S(2), 0, S(3));
    else if (IS("fit_image"))
        *kind = 0, PDF_fit_image(p, I(1), F(2), F(3), S(4));
    else if (IS("close_image"))
        *kind = 0, PDF_close_image(p, I(1));
    else if (IS("create_textflow"))
        *ires = PDF_create_textflow(p, S(1), L(1), S(2));
    else if (IS("fit_textflow"))
        *kind = 's', *sres = PDF_fit_textflow(p, I(1), F(2), F(3), F(4), F(5), S(6));
    else if (IS("info_textflow"))
        *kind = 'f', *fres = PDF_info_textflow(p, I(1), S(2));
    else if (IS("delete_textflow"))
        *kind = 0, PDF_delete_textflow(p, I(1));
    else if (IS("add_table_cell"))
        *ires = PDF_add_table_cell(p, I(1), I(2), I(3), S(4), L(4), S(5));
    else if (IS("fit_table"))
        *kind = 's', *sres = PDF_fit_table(p, I(1), F(2), F(3), F(4), F(5), S(6));
    else if (IS("delete_table"))
        *kind = 0, PDF_delete_table(p, I(1), S(2));
    else if (IS("create_field"))
        *kind = 0, PDF_create_field(p, F(1), F(2), F(3), F(4), S(5), L(5), S(6), S(7));
    else if (IS("open_wex_document"))
        *ires = PDF_open_wex_document(p, S(1), 0, S(2));
    else if (IS("open_wex_page"))
        *ires = PDF_open_wex_page(p, I(1), I(2), S(3));
    else if (IS("fit_wex_page"))
        *kind = 0, PDF_fit_wex_page(p, I(1), F(2), F(3), S(4));
    else if (IS("close_wex_page"))
        *kind = 0, PDF_close_wex_page(p, I(1));
    else if (IS("close_wex_document"))
        *kind = 0, PDF_close_wex_document(p, I(1));
    else if (IS("korb_get_string"))
        *kind = 's', *sres = PDF_korb_get_string(p, I(1), "%s", S(2));
    else if (IS("korb_get_number"))
        *kind = 'f', *fres = PDF_korb_get_number(p, I(1), "%s", S(2));
    else
        fail(line, "method the runner does not know");
}

int main(int argc, char **argv)
{
    if (argc != 2)
    {
        fprintf(stderr, "usage: callscript SCRIPT\n");
        return 2;
    }
    FILE *f = fopen(argv[1], "r");
    if (f == NULL)
    {
        perror(argv[1]);
        return 2;
    }
    PDF *p = PDF_new();
    if (p == NULL)
        return 2;
    char buf[MAX_TEXT];
    int line = 0;
    while (fgets(buf, sizeof buf, f) != NULL)
    {
        ++line;
        const char *s = buf;
        while (isspace((unsigned char)*s))
            ++s;
        if (*s == 0 || *s == '#')
            continue;
        long *volatile target = NULL;
        volatile int print = 0;
        if (*s == '$')
        {
            const char *e = s + 1;
            while (isalnum((unsigned char)*e) || *e == '_')
                ++e;
            /* The variable is created before the arguments are read, but gets its new value after
               the call. A line can therefore use the old value of its own target. */
            target = var_slot(s + 1, (size_t)(e - s - 1), 1, line);
            s = e;
            while (isspace((unsigned char)*s) || *s == '=')
                ++s;
        }
        char method[64];
        int mlen = 0;
        while (isalnum((unsigned char)*s) || *s == '_')
            if (mlen < 63)
                method[mlen++] = *s++;
        method[mlen] = 0;
        /* "print" is recognised after the assignment part, so the order on a line is variable,
           print, method. */
        if (strcmp(method, "print") == 0)
        {
            print = 1;
            while (isspace((unsigned char)*s))
                ++s;
            mlen = 0;
            while (isalnum((unsigned char)*s) || *s == '_')
                if (mlen < 63)
                    method[mlen++] = *s++;
            method[mlen] = 0;
        }
        arg a[MAX_ARGS + 1];
        /* Clears what the previous line left, so that missing arguments are zero again. */
        memset(a, 0, sizeof a);
        int n = 0;
        for (;;)
        {
            while (isspace((unsigned char)*s))
                ++s;
            /* The line end counts as white space and is skipped above, so the arguments stop at
               the terminator of the buffer. */
            if (*s == 0)
                break;
            /* Checked before the element is written, which keeps n within 1 to 12. */
            if (++n > MAX_ARGS)
                fail(line, "too many arguments");
            if (*s == '"')
                read_text(&s, &a[n], line);
            else if (*s == '$')
            {
                const char *e = s + 1;
                while (isalnum((unsigned char)*e) || *e == '_')
                    ++e;
                /* A bare variable is passed as a number; to use it as text, the script has to
                   write it inside quotes. */
                a[n].num = (double)*var_slot(s + 1, (size_t)(e - s - 1), 0, line);
                s = e;
            }
            else
            {
                char *e;
                a[n].num = strtod(s, &e);
                /* strtod leaves `e` at the start when it finds no number. Without this check the
                   loop would stay on the same character. */
                if (e == s)
                    fail(line, "bad argument");
                s = e;
            }
        }
        char kind = 0;
        long ires = 0;
        double fres = 0;
        const char *sres = NULL;
        PDF_TRY(p)
        {
            call(p, method, a, line, &kind, &ires, &fres, &sres);
        }
        PDF_CATCH(p)
        {
            /* Goes to standard output, so the error is part of the output that is compared. The
               rest of the script is not run. */
            printf("error [%d] %s: %s\n", PDF_get_errnum(p), PDF_get_apiname(p), PDF_get_errmsg(p));
            PDF_delete(p);
            return 1;
        }
        /* A double loses its fraction, 12.7 being stored as 12. A call that gives a string or
           nothing stores 0, the starting value of ires. */
        if (target != NULL)
            *target = kind == 'f' ? (long)fres : ires;
        /* A call without a result prints nothing, even after "print". A NULL string appears as
           "nil", the way Ruby shows it; a double has six significant digits, so 123.456789 prints
           as 123.457. */
        if (print)
        {
            if (kind == 'i')
                printf("%ld\n", ires);
            else if (kind == 'f')
                printf("%.6g\n", fres);
            else if (kind == 's')
                printf("%s\n", sres != NULL ? sres : "nil");
        }
    }
    fclose(f);
    PDF_delete(p);
    return 0;
}
