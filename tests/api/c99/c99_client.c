/* A C99 client built against the public header alone: creates library objects with and
 * without its own memory procedures, converts text, catches errors and checks that every
 * block it handed out comes back. Exits with 0 when all checks hold. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vellox.h"

static long live_blocks = 0;
static int failures = 0;

static void *client_alloc(PDF *p, size_t size, const char *caller)
{
    (void) p;
    (void) caller;
    ++live_blocks;
    return malloc(size);
}

static void *client_realloc(PDF *p, void *mem, size_t size, const char *caller)
{
    (void) p;
    (void) caller;
    if (mem == NULL)
        ++live_blocks;
    return realloc(mem, size);
}

static void client_free(PDF *p, void *mem)
{
    (void) p;
    if (mem != NULL)
        --live_blocks;
    free(mem);
}

#define CHECK(cond)                                                                        \
    do                                                                                     \
    {                                                                                      \
        if (!(cond))                                                                       \
        {                                                                                  \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #cond);      \
            ++failures;                                                                    \
        }                                                                                  \
    } while (0)

int main(void)
{
    int token = 42;
    volatile int caught = 0;
    int size = 0;
    const char *text;
    PDF *p = PDF_new2(NULL, client_alloc, client_realloc, client_free, &token);

    CHECK(p != NULL);
    if (p == NULL)
        return 1;
    CHECK(PDF_get_opaque(p) == &token);
    CHECK(PDF_get_majorversion() == PDF_MAJORVERSION);
    CHECK(PDF_get_minorversion() == PDF_MINORVERSION);

    PDF_TRY(p)
    {
        PDF_set_option(p, "errorpolicy=return");
        text = PDF_utf8_to_utf16(p, "A", "utf16be", &size);
        CHECK(size == 4 && memcmp(text, "\xFE\xFF\0A", 4) == 0);
        PDF_create_lorv(p, "data", 0, "abc", 3, "");
        CHECK(PDF_info_lorv(p, "data", 0, "size") == 3.0);
        CHECK(PDF_delete_lorv(p, "data", 0) == 1);
        pdf_throw(p, "C", "main", "boom");
        CHECK(!"not reached");
    }
    PDF_CATCH(p)
    {
        caught = PDF_get_errnum(p);
        CHECK(strcmp(PDF_get_errmsg(p), "Error in Vellox C wrapper function main (boom)") == 0);
        CHECK(strcmp(PDF_get_apiname(p), "pdf_throw") == 0);
    }
    CHECK(caught == 2914);
    PDF_delete(p);
    CHECK(live_blocks == 0);

    p = PDF_new();
    CHECK(p != NULL && PDF_check_context(p) == 1);
    caught = -1;
    PDF_TRY(p)
    {
        text = PDF_utf16_to_utf8(p, "A\0B\0", 4, NULL);
        CHECK(strcmp(text, "AB") == 0); /* 7-bit text comes without mark */
    }
    PDF_CATCH(p)
    {
        caught = PDF_get_errnum(p);
    }
    CHECK(caught == -1);
    PDF_delete(p);

    if (failures == 0)
        printf("c99 client: all checks hold\n");
    return failures == 0 ? 0 : 1;
}
