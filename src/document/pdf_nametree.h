// Name trees: vectors of {object id, name} kept unique by name and written as PDF name
// trees. The document keeps one tree per type; other subsystems keep trees of their own.
#ifndef VELLOX_PDF_NAMETREE_H
#define VELLOX_PDF_NAMETREE_H

#include "api/pdf_api.h"

struct pdc_keyword_entry;

enum pdf_nametree_type
{
    pdf_names_annotation,
    pdf_names_destination,
    pdf_names_javascript,
    pdf_names_template,
    pdf_names_embeddedfiles,
    pdf_names_count
};
extern const pdc_keyword_entry pdf_treetype_keylist[];

struct pdf_nametree;

// A new empty tree, owned by the caller. Raises 1000.
pdf_nametree *pdf_new_nametree(PDF *p);
// Frees a tree with its names; null-safe. Does not raise.
void pdf_delete_nametree(PDF *p, pdf_nametree *tree);
// Number of entries (0 for null). Does not raise.
int pdf_nametree_size(const pdf_nametree *tree);

// Inserts `len` bytes of `name` (0: its C length, or up to a 16-bit zero after a UTF-16
// byte-order mark) with object id `id` into the document tree of `type`, which is
// created on first use. Names are copied. A duplicate is discarded with warning 2183;
// for embedded files a name equal without regard to case raises 2183 unless
// `portfolio` is set. Raises 1000, 2183.
void pdf_insert_name(PDF *p, const char *name, size_t len, int type, int id, int portfolio);
// Inserts into a tree another subsystem keeps; returns 1, or 0 for a discarded
// duplicate. Raises 1000.
int pdf_nametree_insert(PDF *p, pdf_nametree *tree, const char *name, size_t len, int id);

// The object id of a name, -1 when the tree does not exist or lacks it. Do not raise,
// except pdf_nametree_find without a tree (1926).
int pdf_find_name(PDF *p, int type, const char *name, size_t len);
int pdf_nametree_find(PDF *p, const pdf_nametree *tree, const char *name, size_t len);

// Writes a tree (id 0: under a new object id, else under the reserved `id`) and returns
// the root's object id, -1 for a missing or empty tree. Raises the output's errors.
int pdf_write_nametree(PDF *p, pdf_nametree *tree, int id);
// Writes the document tree of a type; -1 when there is none.
int pdf_write_doc_nametree(PDF *p, int type);

// Module hooks of the document trees (registry rows): write the destination,
// JavaScript, template and embedded-files trees; their /Names catalog entry; free them.
void pdf_nametrees_write(PDF *p);
void pdf_nametrees_catalog(PDF *p);
void pdf_cleanup_nametrees(PDF *p);

#endif
