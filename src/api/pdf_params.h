// The legacy parameters: one constant table of keys with their scope masks, get-call
// restrictions and deprecation versions, the key lookup and the scope check shared by
// PDF_set_parameter, PDF_set_value, PDF_get_parameter, PDF_get_value and the global options.
#ifndef VELLOX_PDF_PARAMS_H
#define VELLOX_PDF_PARAMS_H

#include "core/pdc_core.h"
#include "core/pdc_keyword.h"


// X(ident, key, nomodifier, getscope, deprecated, scope mask), in dispatch order.
// deprecated: 0 current, > 0 the version since which the key is deprecated, -1 unsupported.
#define PDF_PARAMETER_ROWS(X) \
    X(OPENWARNING, "openwarning", 1, 1, 6.0, 511) \
    X(COMPRESS, "compress", 1, 1, 0.0, 510) \
    X(FLUSH, "flush", 1, 1, 6.0, 511) \
    X(RESOURCEFILE, "resourcefile", 1, 1, 0.0, 511) \
    X(COMPATIBILITY, "compatibility", 1, 0, 6.0, 1) \
    X(PDFX, "pdfx", 1, 0, 6.0, 1) \
    X(SEARCHPATH, "SearchPath", 0, 1, 0.0, 511) \
    X(ASCIIFILE, "asciifile", 1, 1, 0.0, 511) \
    X(WARNING, "warning", 1, 1, 7.0, 511) \
    X(ERRORPOLICY, "errorpolicy", 1, 1, 0.0, 511) \
    X(TRACE, "trace", 1, 1, 7.0, 511) \
    X(TRACEFILE, "tracefile", 1, 1, 7.0, 511) \
    X(TRACEMSG, "tracemsg", 1, 1, 7.0, 511) \
    X(LOGGING, "logging", 1, 1, 0.0, 511) \
    X(LOGMSG, "logmsg", 1, 1, 9.0, 511) \
    X(USERLOG, "userlog", 1, 1, 0.0, 511) \
    X(CHARREF, "charref", 1, 1, 0.0, 511) \
    X(ESCAPESEQUENCE, "escapesequence", 1, 1, 0.0, 511) \
    X(HONORLANG, "honorlang", 1, 1, 8.0, 511) \
    X(STRING, "string", 0, 1, 0.0, 511) \
    X(SCOPE, "scope", 1, 1, 0.0, 511) \
    X(FILENAMEHANDLING, "filenamehandling", 1, 1, 0.0, 511) \
    X(FLOATDIGITS, "floatdigits", 1, 1, -1.0, 511) \
    X(RELEVANTDIGITS, "relevantdigits", 1, 1, -1.0, 511) \
    X(BINDING, "binding", 1, 1, 0.0, 511) \
    X(OBJORIENT, "objorient", 1, 1, 0.0, 511) \
    X(HASTOBEPOS, "hastobepos", 1, 1, -1.0, 511) \
    X(UNICAPLANG, "unicaplang", 1, 1, 0.0, 511) \
    X(APITEXTFORMAT, "apitextformat", 1, 1, -1.0, 511) \
    X(PTFRUN, "ptfrun", 1, 1, -1.0, 511) \
    X(DISABLEPOOL, "disablepool", 1, 1, -1.0, 511) \
    X(SMOKERUN, "smokerun", 1, 1, -1.0, 511) \
    X(CONFIGURATION, "configuration", 1, 1, -1.0, 511) \
    X(MAXFILEHANDLES, "maxfilehandles", 1, 1, -1.0, 1) \
    X(TAGGED, "tagged", 1, 1, 0.0, 511) \
    X(AVOIDDATESTAMP, "avoiddatestamp", 1, 1, 0.0, 511) \
    X(USEHOSTFONTS, "usehostfonts", 1, 1, 0.0, 511) \
    X(SAVERESOURCES, "saveresources", 1, 1, 0.0, 511) \
    X(ENUMERATEFONTS, "enumeratefonts", 1, 1, 0.0, 511) \
    X(STRINGFORMAT, "stringformat", 1, 1, -1.0, 511) \
    X(MAJOR, "major", 1, 1, 0.0, 511) \
    X(MINOR, "minor", 1, 1, 0.0, 511) \
    X(REVISION, "revision", 1, 1, 0.0, 511) \
    X(VERSION, "version", 1, 1, 0.0, 511) \
    X(PAGEWIDTH, "pagewidth", 1, 1, 0.0, 510) \
    X(PAGEHEIGHT, "pageheight", 1, 1, 0.0, 510) \
    X(CROPBOX_LLX, "CropBox/llx", 1, 1, 6.0, 36) \
    X(CROPBOX_LLY, "CropBox/lly", 1, 1, 6.0, 36) \
    X(CROPBOX_URX, "CropBox/urx", 1, 1, 6.0, 36) \
    X(CROPBOX_URY, "CropBox/ury", 1, 1, 6.0, 36) \
    X(BLEEDBOX_LLX, "BleedBox/llx", 1, 1, 6.0, 36) \
    X(BLEEDBOX_LLY, "BleedBox/lly", 1, 1, 6.0, 36) \
    X(BLEEDBOX_URX, "BleedBox/urx", 1, 1, 6.0, 36) \
    X(BLEEDBOX_URY, "BleedBox/ury", 1, 1, 6.0, 36) \
    X(TRIMBOX_LLX, "TrimBox/llx", 1, 1, 6.0, 36) \
    X(TRIMBOX_LLY, "TrimBox/lly", 1, 1, 6.0, 36) \
    X(TRIMBOX_URX, "TrimBox/urx", 1, 1, 6.0, 36) \
    X(TRIMBOX_URY, "TrimBox/ury", 1, 1, 6.0, 36) \
    X(ARTBOX_LLX, "ArtBox/llx", 1, 1, 6.0, 36) \
    X(ARTBOX_LLY, "ArtBox/lly", 1, 1, 6.0, 36) \
    X(ARTBOX_URX, "ArtBox/urx", 1, 1, 6.0, 36) \
    X(ARTBOX_URY, "ArtBox/ury", 1, 1, 6.0, 36) \
    X(FONTAFM, "FontAFM", 0, 1, 0.0, 511) \
    X(FONTPFM, "FontPFM", 0, 1, 0.0, 511) \
    X(FONTOUTLINE, "FontOutline", 0, 1, 0.0, 511) \
    X(FONTNAMEALIAS, "FontnameAlias", 0, 1, 0.0, 511) \
    X(HOSTFONT, "HostFont", 0, 1, 0.0, 511) \
    X(ENCODING, "Encoding", 0, 1, 0.0, 511) \
    X(CMAP, "CMap", 0, 1, 0.0, 511) \
    X(FONTWARNING, "fontwarning", 1, 1, 7.0, 511) \
    X(FONT, "font", 1, 1, 0.0, 156) \
    X(FONTSIZE, "fontsize", 1, 1, 0.0, 156) \
    X(SUBSETLIMIT, "subsetlimit", 1, 1, 7.0, 511) \
    X(SUBSETMINSIZE, "subsetminsize", 1, 1, 7.0, 511) \
    X(AUTOSUBSETTING, "autosubsetting", 1, 1, 7.0, 511) \
    X(AUTOCIDFONT, "autocidfont", 1, 1, 7.0, 511) \
    X(UNICODEMAP, "unicodemap", 1, 1, 7.0, 511) \
    X(FONTNAME, "fontname", 1, 1, 7.0, 156) \
    X(FONTSTYLE, "fontstyle", 1, 1, 7.0, 156) \
    X(FONTENCODING, "fontencoding", 1, 1, 7.0, 156) \
    X(MONOSPACE, "monospace", 1, 1, 7.0, 156) \
    X(FONTMAXCODE, "fontmaxcode", 0, 1, 7.0, 511) \
    X(ASCENDER, "ascender", 0, 1, 7.0, 511) \
    X(DESCENDER, "descender", 0, 1, 7.0, 511) \
    X(CAPHEIGHT, "capheight", 0, 1, 7.0, 511) \
    X(XHEIGHT, "xheight", 0, 1, 7.0, 511) \
    X(ASCENDERFAKED, "ascenderfaked", 0, 1, 7.0, 511) \
    X(DESCENDERFAKED, "descenderfaked", 0, 1, 7.0, 511) \
    X(CAPHEIGHTFAKED, "capheightfaked", 0, 1, 7.0, 511) \
    X(XHEIGHTFAKED, "xheightfaked", 0, 1, 7.0, 511) \
    X(TEXTX, "textx", 1, 1, 0.0, 156) \
    X(TEXTY, "texty", 1, 1, 0.0, 156) \
    X(LEADING, "leading", 1, 1, 0.0, 158) \
    X(TEXTRISE, "textrise", 1, 1, 0.0, 158) \
    X(HORIZSCALING, "horizscaling", 1, 1, 0.0, 158) \
    X(TEXTRENDERING, "textrendering", 1, 1, 0.0, 158) \
    X(CHARSPACING, "charspacing", 1, 1, 0.0, 158) \
    X(WORDSPACING, "wordspacing", 1, 1, 0.0, 158) \
    X(ITALICANGLE, "italicangle", 1, 1, 0.0, 158) \
    X(FAKEBOLD, "fakebold", 1, 1, 0.0, 158) \
    X(DECORATIONABOVE, "decorationabove", 1, 1, 0.0, 158) \
    X(UNDERLINEWIDTH, "underlinewidth", 1, 1, 0.0, 158) \
    X(STROKEWIDTH, "strokewidth", 1, 1, 0.0, 158) \
    X(UNDERLINEPOSITION, "underlineposition", 1, 1, 0.0, 158) \
    X(UNDERLINE, "underline", 1, 1, 0.0, 158) \
    X(OVERLINE, "overline", 1, 1, 0.0, 158) \
    X(STRIKEOUT, "strikeout", 1, 1, 0.0, 158) \
    X(KERNING, "kerning", 1, 1, 0.0, 511) \
    X(TEXTFORMAT, "textformat", 1, 1, 0.0, 511) \
    X(GLYPHWARNING, "glyphwarning", 1, 1, 7.0, 511) \
    X(GLYPHCHECK, "glyphcheck", 1, 1, 0.0, 511) \
    X(CURRENTX, "currentx", 1, 1, 0.0, 188) \
    X(CURRENTY, "currenty", 1, 1, 0.0, 188) \
    X(CLIPRULE, "cliprule", 1, 1, 0.0, 188) \
    X(FILLRULE, "fillrule", 1, 1, 0.0, 188) \
    X(TOPDOWN, "topdown", 1, 0, 0.0, 2) \
    X(CTM_A, "ctm_a", 1, 1, 0.0, 188) \
    X(CTM_B, "ctm_b", 1, 1, 0.0, 188) \
    X(CTM_C, "ctm_c", 1, 1, 0.0, 188) \
    X(CTM_D, "ctm_d", 1, 1, 0.0, 188) \
    X(CTM_E, "ctm_e", 1, 1, 0.0, 188) \
    X(CTM_F, "ctm_f", 1, 1, 0.0, 188) \
    X(FLATNESS, "flatness", 1, 1, 0.0, 156) \
    X(LINECAP, "linecap", 1, 1, 0.0, 156) \
    X(LINEJOIN, "linejoin", 1, 1, 0.0, 156) \
    X(LINEWIDTH, "linewidth", 1, 1, 0.0, 156) \
    X(MITERLIMIT, "miterlimit", 1, 1, 0.0, 156) \
    X(SETCOLOR_ICCPROFILEGRAY, "setcolor:iccprofilegray", 1, 1, 0.0, 158) \
    X(SETCOLOR_ICCPROFILERGB, "setcolor:iccprofilergb", 1, 1, 0.0, 158) \
    X(SETCOLOR_ICCPROFILECMYK, "setcolor:iccprofilecmyk", 1, 1, 0.0, 158) \
    X(ICCPROFILEGRAY, "iccprofilegray", 1, 1, 0.0, 158) \
    X(ICCPROFILERGB, "iccprofilergb", 1, 1, 0.0, 158) \
    X(ICCPROFILECMYK, "iccprofilecmyk", 1, 1, 0.0, 158) \
    X(IMAGE_ICCPROFILE, "image:iccprofile", 0, 1, 8.0, 190) \
    X(ICCWARNING, "iccwarning", 1, 1, 7.0, 511) \
    X(HONORICCPROFILE, "honoriccprofile", 1, 1, 8.2, 511) \
    X(ICCCOMPONENTS, "icccomponents", 0, 1, 0.0, 511) \
    X(ICCPROFILE, "ICCProfile", 0, 1, 0.0, 511) \
    X(STANDARDOUTPUTINTENT, "StandardOutputIntent", 0, 1, 0.0, 511) \
    X(RENDERINGINTENT, "renderingintent", 1, 1, 8.2, 511) \
    X(PRESERVEOLDPANTONENAMES, "preserveoldpantonenames", 1, 1, 0.0, 511) \
    X(SPOTCOLORLOOKUP, "spotcolorlookup", 1, 1, 0.0, 511) \
    X(IMAGEWARNING, "imagewarning", 1, 1, 7.0, 511) \
    X(IMAGEWIDTH, "imagewidth", 0, 1, 8.0, 190) \
    X(IMAGEHEIGHT, "imageheight", 0, 1, 8.0, 190) \
    X(RESX, "resx", 0, 1, 8.0, 190) \
    X(RESY, "resy", 0, 1, 8.0, 190) \
    X(ORIENTATION, "orientation", 0, 1, 8.0, 190) \
    X(INHERITGSTATE, "inheritgstate", 1, 1, 6.0, 511) \
    X(WEXWARNING, "wexwarning", 1, 1, 7.0, 511) \
    X(WEXUSEBOX, "wexusebox", 1, 1, 6.0, 511) \
    X(WEXSTRICT, "wexstrict", 1, 1, -1.0, 511) \
    X(HYPERTEXTFORMAT, "hypertextformat", 1, 1, 0.0, 511) \
    X(HYPERTEXTENCODING, "hypertextencoding", 1, 1, 0.0, 511) \
    X(USERCOORDINATES, "usercoordinates", 1, 1, 0.0, 511) \
    X(USEHYPERTEXTENCODING, "usehypertextencoding", 1, 1, 0.0, 511) \
    X(HIDETOOLBAR, "hidetoolbar", 1, 1, 6.0, 158) \
    X(HIDEMENUBAR, "hidemenubar", 1, 1, 6.0, 158) \
    X(HIDEWINDOWUI, "hidewindowui", 1, 1, 6.0, 158) \
    X(FITWINDOW, "fitwindow", 1, 1, 6.0, 158) \
    X(CENTERWINDOW, "centerwindow", 1, 1, 6.0, 158) \
    X(DISPLAYDOCTITLE, "displaydoctitle", 1, 1, 6.0, 158) \
    X(NONFULLSCREENPAGEMODE, "nonfullscreenpagemode", 1, 1, 6.0, 158) \
    X(DIRECTION, "direction", 1, 1, 6.0, 158) \
    X(VIEWAREA, "viewarea", 1, 1, 6.0, 158) \
    X(VIEWCLIP, "viewclip", 1, 1, 6.0, 158) \
    X(PRINTAREA, "printarea", 1, 1, 6.0, 158) \
    X(PRINTCLIP, "printclip", 1, 1, 6.0, 158) \
    X(OPENACTION, "openaction", 1, 1, 6.0, 158) \
    X(OPENMODE, "openmode", 1, 1, 6.0, 158) \
    X(BOOKMARKDEST, "bookmarkdest", 1, 1, 6.0, 158) \
    X(TRANSITION, "transition", 1, 1, 6.0, 511) \
    X(DURATION, "duration", 1, 1, 6.0, 511) \
    X(BASE, "base", 1, 1, 6.0, 158) \
    X(LAUNCHLINK_PARAMETERS, "launchlink:parameters", 1, 1, 6.0, 511) \
    X(LAUNCHLINK_OPERATION, "launchlink:operation", 1, 1, 6.0, 511) \
    X(LAUNCHLINK_DEFAULTDIR, "launchlink:defaultdir", 1, 1, 6.0, 511) \
    X(USERPASSWORD, "userpassword", 1, 1, 6.0, 1) \
    X(MASTERPASSWORD, "masterpassword", 1, 1, 6.0, 1) \
    X(PERMISSIONS, "permissions", 1, 1, 6.0, 1) \
    X(AUTOSPACE, "autospace", 1, 1, 0.0, 511) \
    X(ACTIVEITEMID, "activeitemid", 1, 1, 0.0, 6) \
    X(ACTIVEITEMINDEX, "activeitemindex", 1, 1, 0.0, 6) \
    X(ACTIVEITEMNAME, "activeitemname", 1, 1, 0.0, 6) \
    X(ACTIVEITEMSTANDARDNAME, "activeitemstandardname", 1, 1, 0.0, 6) \
    X(ACTIVEITEMISINLINE, "activeitemisinline", 1, 1, 0.0, 6) \
    X(ACTIVEITEMKIDCOUNT, "activeitemkidcount", 1, 1, 0.0, 6)

// The key of every row as a named constant: PDF_STRG_ERRORPOLICY is "errorpolicy".
#define PDF_PARM_STRG(ident, key, nomod, getscope, depr, scope) \
    inline constexpr const char PDF_STRG_##ident[] = key;
PDF_PARAMETER_ROWS(PDF_PARM_STRG)
#undef PDF_PARM_STRG

// Row numbers, for dispatch after the lookup.
enum pdf_parameter_index
{
#define PDF_PARM_ENUM(ident, key, nomod, getscope, depr, scope) PDF_PARM_##ident,
    PDF_PARAMETER_ROWS(PDF_PARM_ENUM)
#undef PDF_PARM_ENUM
    PDF_PARM_COUNT
};

struct pdf_parameter_row
{
    const char *name;  // compared without regard to ASCII case
    int nomodifier;    // 1: the get calls refuse a modifier other than 0
    int getscope;      // 1: the scope mask restricts the get calls too
    double deprecated; // 0, a version, or -1 for unsupported keys
    int scope;         // scopes in which the key may be set (and read, with getscope)
};

extern const pdf_parameter_row pdf_parameters[PDF_PARM_COUNT];

struct PDF;

// Error policy codes.
#define PDF_ERRPOL_LEGACY -1
#define PDF_ERRPOL_RETURN 0
#define PDF_ERRPOL_EXCEPTION 1
#define PDF_ERRPOL_FORCED 2

// Keyword tables of the parameter actions; every lookup ignores ASCII case. Defined here,
// a copy in every file, so that option tables elsewhere can be checked at compile time in
// every build (the address of an array shared between files is no constant under the
// sanitizers).
constexpr pdc_keyword_entry pdf_errpol_keylist[] = {
    {"legacy", PDF_ERRPOL_LEGACY},
    {"return", PDF_ERRPOL_RETURN},
    {"exception", PDF_ERRPOL_EXCEPTION},
    {"exception_forced", PDF_ERRPOL_FORCED},
    {nullptr, 0},
};
constexpr pdc_keyword_entry pdf_textformat_keylist[] = {
    {"auto", 1},  {"auto2", 2},   {"bytes", 3},   {"bytes2", 4}, {"utf8", 5},
    {"utf16", 7}, {"utf16be", 8}, {"utf16le", 9}, {"utf32", 10}, {nullptr, 0},
};
extern const pdc_keyword_entry pdf_usebox_keylist[];
extern const pdc_keyword_entry pdf_stringformat_keylist[];
extern const pdc_keyword_entry pdf_glyphcheck_keylist[];
extern const pdc_keyword_entry pdf_renderingintent_pdfkeylist[];

// The row of `key` (ASCII case ignored), first match. Raises 1100 for a null or empty key,
// 1202 for an unknown one.
int pdf_get_parameter_index(PDF *p, const char *key);

// Refuses the row's key in the current scope (2124 for set, 2122 for restricted gets) and
// writes the deprecation or "unsupported" line to the api log at level 2. The glyphignore
// scope passes every row.
void pdf_check_parameter_scope(PDF *p, const char *key, int row, int forset);

// 1 for "true", 0 for "false" (ASCII case ignored); raises 1104 otherwise.
int pdf_bool_value(PDF *p, const char *key, const char *text);

// The legacy calls. A null value counts as empty. Raise the errors of the lookup, the scope
// check and the actions; an error leaves every setting as it was.
void pdf__set_parameter(PDF *p, const char *key, const char *value);
void pdf__set_value(PDF *p, const char *key, double value);
// The text result is constant or owned by the library object and stays valid at least until
// the next call; never null.
const char *pdf__get_parameter(PDF *p, const char *key, double modifier);
double pdf__get_value(PDF *p, const char *key, double modifier);

// Dispatchers of the parameter actions, for a row already found.
void pdf_set_parameter_by_index(PDF *p, const char *key, int row, const char *value);
void pdf_set_value_by_index(PDF *p, const char *key, int row, double value);
const char *pdf_get_parameter_by_index(PDF *p, const char *key, int row, double modifier);
double pdf_get_value_by_index(PDF *p, const char *key, int row, double modifier);

// A number given for an integer parameter, truncated toward zero once it is known to fit.
// Raises 1208 for a number outside int range.
int pdf_int_value(PDF *p, const char *key, double value);


// The global options.
void pdf__set_option(PDF *p, const char *optlist);
double pdf__get_option(PDF *p, const char *key, const char *optlist);
const char *pdf__get_string(PDF *p, int idx);

#endif
