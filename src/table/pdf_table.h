// Tables: built cell by cell, laid out in a grid and fitted into boxes chunk by chunk.
#ifndef VELLOX_PDF_TABLE_H
#define VELLOX_PDF_TABLE_H

struct PDF;

// Highest column or row number a table may use; beyond it a cell raises 1106.
#define PDF_TB_MAXGRID 65535

// Adds a cell (table -1 creates the table). Returns the table handle, or -1 under the error
// policy return. Raises 1100, 1106, 1117, 1118, 3400, 3401-3409, 3418, the option
// errors and those of checking the cell's placement and tag lists.
int pdf__add_table_cell(PDF *p, int table, int column, int row, const char *text, int len,
                        const char *optlist);
// Places the next chunk of rows into the box. Returns "_stop", "_boxfull", "_error" or a
// row's return string; the text stays valid until the table is fitted again or deleted.
// Raises 1118, 1414, 1428, 3099, 3410-3425 and the errors of the option lists and of
// placing the cells' contents.
const char *pdf__fit_table(PDF *p, int table, double llx, double lly, double urx, double ury,
                           const char *optlist);
// One value of the last fit call. Raises 1100, 1118, 1414 and 3423.
double pdf__info_table(PDF *p, int table, const char *keyword);
// Deletes a table and closes the textflows it still holds (keephandles: unlocks them for other
// use instead). Raises 1118 and the option errors.
void pdf__delete_table(PDF *p, int table, const char *optlist);

// Whether the id names a table. Does not raise.
int pdf_is_valid_table_handle(PDF *p, int handle);
// Frees every table of the document. Does not raise.
void pdf_cleanup_tables(PDF *p);

#endif
