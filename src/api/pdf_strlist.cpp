// String lists and utility strings of the library object.
#include "api/pdf_strlist.h"

#include <string.h>

#include "core/pdc_keyword.h"

void pdf_init_stringlists(PDF *p)
{
    p->stringlists = nullptr;
    p->stringlistsizes = nullptr;
    p->stringlists_number = 0;
    p->stringlists_capacity = 0;
    p->utilstrlist_index = -1;
    p->utilstring_number = 0;
}

void pdf_cleanup_stringlists(PDF *p)
{
    pdc_core *pdc = p->pdc;
    if (p->stringlists != nullptr)
    {
        // The utility ring is registered as one of these lists, so its texts are released here
        // too. The reset below sets its index to -1, and the next utility string builds a new
        // ring.
        for (int i = 0; i < p->stringlists_number; ++i)
            pdc_cleanup_stringlist(pdc, p->stringlists[i], p->stringlistsizes[i]);
        pdc_free(pdc, p->stringlists);
    }
    if (p->stringlistsizes != nullptr)
        pdc_free(pdc, p->stringlistsizes);
    pdf_init_stringlists(p);
}

int pdf_insert_stringlist(PDF *p, char **list, int n)
{
    static const char fn[] = "pdf_insert_stringlist";
    pdc_core *pdc = p->pdc;

    if (p->stringlists_number == p->stringlists_capacity)
    {
        int capacity = p->stringlists_capacity == 0 ? 128 : 2 * p->stringlists_capacity;
        size_t lsize = pdc_mul_size(pdc, (size_t) capacity, sizeof(char **), fn);
        size_t ssize = pdc_mul_size(pdc, (size_t) capacity, sizeof(int), fn);

        // both arrays grow before either is stored, so a failure leaves the store intact
        char ***lists = (char ***) pdc_realloc(pdc, p->stringlists, lsize, fn);
        // The new pointer is stored at once because the reallocation may have released the old
        // block. If the second one fails, the capacity still has its old value, which both arrays
        // satisfy.
        p->stringlists = lists;
        int *sizes = (int *) pdc_realloc(pdc, p->stringlistsizes, ssize, fn);
        p->stringlistsizes = sizes;
        for (int i = p->stringlists_capacity; i < capacity; ++i)
        {
            lists[i] = nullptr;
            sizes[i] = 0;
        }
        p->stringlists_capacity = capacity;
    }

    int slot = p->stringlists_number++;
    p->stringlists[slot] = list;
    p->stringlistsizes[slot] = n;
    return slot;
}

int pdf_insert_utilstring(PDF *p, const char *text, int copy)
{
    pdc_core *pdc = p->pdc;

    // The ring is created on first use and remembered by its index, which stays valid when the
    // array of lists moves as it grows.
    if (p->utilstrlist_index == -1)
    {
        pdc_try_room(pdc);
        char **ring = (char **) pdc_calloc(pdc, PDF_UTILSTRING_SLOTS * sizeof(char *),
                                           "pdf_insert_utilstring");
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
        {
            p->utilstrlist_index = pdf_insert_stringlist(p, ring, PDF_UTILSTRING_SLOTS);
        }
        // Until it is registered, the ring belongs to nobody but this function, so a failed
        // registration has to free it here.
        if (pdc_catch_intern(pdc))
        {
            pdc_free(pdc, ring);
            pdc_rethrow(pdc);
            return -1;
        }
    }
    // The wrap waits for the next store: after the tenth text the number stays 10, and slots 0 to
    // 9 can all be read. The eleventh text goes into slot 0.
    if (p->utilstring_number >= PDF_UTILSTRING_SLOTS)
        p->utilstring_number = 0;

    // the copy comes first: when it fails the slot keeps its old text
    char *stored = copy ? pdc_strdup(pdc, text) : (char *) text;
    char **ring = p->stringlists[p->utilstrlist_index];
    int slot = p->utilstring_number;
    // With `copy` set, the text passed in may even be the one this slot holds, since it was
    // duplicated before this release.
    if (ring[slot] != nullptr)
        pdc_free(pdc, ring[slot]);
    ring[slot] = stored;
    p->utilstring_number = slot + 1;
    return slot;
}

const char *pdf_get_utilstring(PDF *p, int slot)
{
    if (p->utilstrlist_index == -1 || slot < 0 || slot >= p->utilstring_number)
        return nullptr;
    return p->stringlists[p->utilstrlist_index][slot];
}
