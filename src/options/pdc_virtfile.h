// Virtual files: named blocks of memory that every file lookup finds before any disk file.
#ifndef VELLOX_PDC_VIRTFILE_H
#define VELLOX_PDC_VIRTFILE_H

#include "core/pdc_core.h"

struct pdc_lorv
{
    char *name;           // owned; compared exactly
    const pdc_byte *data; // the client's block, or the library's own copy
    size_t size;
    pdc_bool deletedata; // free the data (through the core) when the file is deleted
    pdc_bool isebcdic;   // stored only
    pdc_bool iscopy;     // the data is the library's own copy
    int lockcount;       // current users; a locked file cannot be deleted
    pdc_lorv *next;
    // A clone shares the data of a file of another core and holds a lock on it.
    pdc_core *srccore;
    char *srcname; // owned
};
static_assert(std::is_trivially_destructible_v<pdc_lorv>);

// The list of a core, in the order of creation.
struct pdc_virtfile
{
    pdc_lorv *head;
    pdc_lorv *tail;
};
static_assert(std::is_trivially_destructible_v<pdc_virtfile>);

// Creates a virtual file. Options: deletedata, isebcdic, copy (booleans). Raises 1260 for
// size 0 or no data, 1060 for a name in use, and the option-list errors.
void pdc__create_lorv(pdc_core *pdc, const char *name, const void *data, size_t size,
                      const char *optlist);

// 1 when deleted or absent; -1 (nothing changed) while the file is locked.
int pdc__delete_lorv(pdc_core *pdc, const char *name);

// filecount, exists, size, deldata, iscopy, lockcount (any case); -1 for a property of a
// missing file. Raises 1100 for an empty keyword or name, 1110 for an unknown keyword.
double pdc__info_lorv(pdc_core *pdc, const char *name, const char *keyword);

// The record of that name or null; *lastvfp (when given) receives its predecessor (without a
// match: the last record), null for the head or an empty list.
pdc_lorv *pdc_find_lorv(pdc_core *pdc, const char *name, pdc_lorv **lastvfp);
const pdc_byte *pdc_get_lorv_data(pdc_core *pdc, const char *name, size_t *size);

// Add or take one lock; true when the file exists.
pdc_bool pdc_lock_lorv(pdc_core *pdc, const char *name);
pdc_bool pdc_unlock_lorv(pdc_core *pdc, const char *name);

// Deletes every virtual file, locked or not (core deletion).
void pdc_delete_filesystem(pdc_core *pdc);

// Gives `pdc` (a new core) files that share the data of the files of `src`. Each source
// file stays locked until its clone is deleted, so the shared data cannot go first.
void pdc_clone_filesystem(pdc_core *pdc, pdc_core *src);

#endif
