/* The Ruby extension: the class Vellox, each instance of which owns one library object and
 * offers one method per call, and VelloxException, through which every library error reaches
 * Ruby code.
 *
 * Two unwinding mechanisms meet here and must never cross each other: the library's longjmp
 * may not leave through Ruby's frames, and a Ruby raise may not leave a try level of the
 * library open. So every method converts its arguments first (conversions may raise Ruby
 * exceptions and run Ruby code), then opens a try level in its own frame around the one API
 * call and nothing else, closes it, and only then raises. Locals here are plain C values;
 * the library calls back into no Ruby code, and the interpreter lock is held throughout. */
#include <ruby.h>
#include <ruby/encoding.h>

#include <limits.h>
#include <stdio.h>
#include <string.h>

#include "vellox.h"

static VALUE cVellox;
static VALUE eVelloxError;

/* What a Vellox object wraps: no interpreter values, so nothing to mark. */
typedef struct
{
    int deleted;
    PDF *p;
} binding_record;

static void free_binding_record(void *ptr);

static size_t binding_record_memsize(const void *ptr)
{
    (void)ptr;
    return sizeof(binding_record);
}

static const rb_data_type_t binding_record_type = {
    .wrap_struct_name = "Vellox",
    .function = {.dmark = NULL, .dfree = free_binding_record, .dsize = binding_record_memsize},
    .flags = RUBY_TYPED_FREE_IMMEDIATELY,
};

/* Raises a VelloxException for a library error: number, call name and message are copied
 * into Ruby values at once, before anything else can reach the library. Does not return. */
static void raise_library_error(int errnum, const char *apiname, const char *errmsg)
{
    VALUE api = rb_str_new_cstr(apiname != NULL ? apiname : "");
    VALUE msg = rb_str_new_cstr(errmsg != NULL ? errmsg : "");
    VALUE num = INT2NUM(errnum);
    /* the longest message is 11 + 256 + 2 + 512 bytes */
    char text[1024];
    snprintf(text, sizeof text, "[%d] %.*s: %.*s", errnum, 256, RSTRING_PTR(api), 512,
             RSTRING_PTR(msg));
    VALUE exc = rb_exc_new_cstr(eVelloxError, text);
    rb_iv_set(exc, "apiname", api);
    rb_iv_set(exc, "errmsg", msg);
    rb_iv_set(exc, "errnum", num);
    rb_exc_raise(exc);
}

/* The record of a Vellox receiver; raises TypeError for a receiver that is no data object
 * and VelloxException "not a Vellox object" for a data object of another kind. */
static binding_record *get_record(VALUE self)
{
    /* Check_Type refuses typed data objects, which all Vellox objects are */
    if (!RB_TYPE_P(self, T_DATA))
        rb_raise(rb_eTypeError, "wrong argument type %" PRIsVALUE " (expected Data)",
                 rb_obj_class(self));
    if (!rb_typeddata_is_kind_of(self, &binding_record_type))
        rb_raise(eVelloxError, "not a Vellox object");
    return (binding_record *)RTYPEDDATA_DATA(self);
}

/* The library object of the receiver; after delete it is gone, which raises
 * VelloxException "Vellox object already deleted" instead of reaching freed memory. */
static PDF *get_library_object(VALUE self)
{
    binding_record *rec = get_record(self);
    if (rec->deleted || rec->p == NULL)
        rb_raise(eVelloxError, "Vellox object already deleted");
    return rec->p;
}

/* The length of a text passed with its length; the library counts it in an int. */
static int text_length(VALUE str)
{
    long len = RSTRING_LEN(str);
    if (len > INT_MAX)
        rb_raise(rb_eRangeError, "text of %ld bytes is longer than the library takes", len);
    return (int)len;
}

/* Refuses a text read to its first NUL byte in an encoding whose characters are not single
 * bytes or UTF-8: UTF-16 and UTF-32 hold NUL bytes inside their characters, so the call
 * would read "H" for "Helvetica". Raises ArgumentError naming the method and the argument's
 * position from 1. */
static void check_text_encoding(VALUE str, const char *method, int position)
{
    rb_encoding *enc = rb_enc_get(str);
    if (enc != NULL && !rb_enc_asciicompat(enc))
        rb_raise(rb_eArgError,
                 "argument %d of %s: text in %s (texts without a length must be 8-bit or UTF-8)",
                 position, method, rb_enc_name(enc));
}

/* The bytes of a text read to its first NUL byte, NUL-terminated; one holding a NUL byte
 * raises ArgumentError naming the method and the argument's position from 1. */
static const char *text_bytes(VALUE *str, const char *method, int position)
{
    if (memchr(RSTRING_PTR(*str), 0, (size_t)RSTRING_LEN(*str)) != NULL)
        rb_raise(rb_eArgError, "argument %d of %s: string contains null byte", position,
                 method);
    return StringValueCStr(*str);
}

static VALUE string_result(const char *text)
{
    return text != NULL ? rb_str_new_cstr(text) : Qnil;
}

/* A buffer of exactly `len` bytes; nil where a refused call left no length. */
static VALUE buffer_result(const char *data, long len)
{
    if (len < 0 || (data == NULL && len > 0))
        return Qnil;
    return rb_str_new(data, len);
}

/* Runs one library call inside a try level opened in the calling method's own frame (setjmp
 * must not return before the call does), then raises what it reported. */
#define LIBRARY_CALL(p, call)                                                                      \
    do                                                                                             \
    {                                                                                              \
        if (setjmp(pdf_jbuf(p)->jbuf) == 0)                                                        \
        {                                                                                          \
            call;                                                                                  \
        }                                                                                          \
        if (pdf_catch(p))                                                                          \
            raise_library_error(PDF_get_errnum(p), PDF_get_apiname(p), PDF_get_errmsg(p));         \
    } while (0)

/* Deletes a library object inside a try level of its own, so that an error raised while it
 * is torn down comes back here rather than to the default handler, which ends the process.
 * Returns 0, or the error number with its message copied to `msg`; after such an error the
 * half-freed object is never touched again. */
static int delete_library_object(PDF *p, char *msg, size_t msgsize)
{
    if (setjmp(pdf_jbuf(p)->jbuf) == 0)
    {
        /* the try level goes with the object: there is nothing left to close */
        PDF_delete(p);
        return 0;
    }
    pdf_catch(p);
    snprintf(msg, msgsize, "%s", PDF_get_errmsg(p));
    return PDF_get_errnum(p) != 0 ? PDF_get_errnum(p) : -1;
}

static void free_binding_record(void *ptr)
{
    binding_record *rec = (binding_record *)ptr;
    if (!rec->deleted && rec->p != NULL)
    {
        /* the collector cannot take an exception: an error here is dropped */
        char msg[16];
        rec->deleted = 1;
        (void)delete_library_object(rec->p, msg, sizeof msg);
    }
    rec->p = NULL;
    ruby_xfree(rec);
}

/* The allocation function: the wrapper exists before the library object, so that whatever
 * fails later is freed with it by the collector. */
static VALUE alloc_binding_record(VALUE klass)
{
    binding_record *rec;
    VALUE obj = TypedData_Make_Struct(klass, binding_record, &binding_record_type, rec);
    PDF *p = PDF_new();
    if (p == NULL)
        raise_library_error(99, "PDF_new", "PDF_new: internal error");
    rec->p = p;
    LIBRARY_CALL(p, PDF_set_parameter(p, "binding", "Ruby");
                 PDF_set_parameter(p, "objorient", "true"));
    return obj;
}

static VALUE binding_initialize(int argc, VALUE *argv, VALUE self)
{
    (void)argc;
    (void)argv;
    return self;
}

/* Deletes the library object once; later calls and the collector leave it alone. */
static VALUE binding_delete(VALUE self)
{
    binding_record *rec = get_record(self);
    if (!rec->deleted && rec->p != NULL)
    {
        PDF *p = rec->p;
        char msg[1024];
        rec->deleted = 1;
        rec->p = NULL;
        int errnum = delete_library_object(p, msg, sizeof msg);
        if (errnum != 0)
            raise_library_error(errnum, "delete", msg);
    }
    return self;
}

static VALUE exc_get_apiname(VALUE self)
{
    return rb_attr_get(self, rb_intern("apiname"));
}

static VALUE exc_get_errmsg(VALUE self)
{
    return rb_attr_get(self, rb_intern("errmsg"));
}

static VALUE exc_get_errnum(VALUE self)
{
    return rb_attr_get(self, rb_intern("errnum"));
}

/* ---- one method per call ------------------------------------------------------------------- */

enum
{
    MAX_ARGS = 10
};

/* The converted arguments of one method, by Ruby argument position from 0. */
typedef struct
{
    int i[MAX_ARGS];
    double f[MAX_ARGS];
    const char *s[MAX_ARGS];
    int n[MAX_ARGS];
} call_args;

/* Converts the Ruby arguments by their kinds (i int, f double, s text read to its end, t text
 * with its length, v option list of a virtual file, x ignored) and returns the receiver's
 * library object. Strings are coerced first, in argument order, and stored back into argv,
 * which the caller keeps alive; their pointers are taken afterwards, when no more Ruby code
 * (to_str, to_int) can run and change or delete anything. Raises Ruby's own exceptions:
 * TypeError, RangeError (integers beyond an int, texts longer than INT_MAX bytes),
 * ArgumentError (a text read to its end in UTF-16 or UTF-32 or holding a NUL byte, naming
 * `method` and the argument), and VelloxException for a deleted object. */
static PDF *convert_arguments(VALUE self, VALUE *argv, const char *kinds, call_args *c,
                              const char *method)
{
    int k;
    for (k = 0; kinds[k] != 0; ++k)
    {
        switch (kinds[k])
        {
        case 'i':
            c->i[k] = NUM2INT(argv[k]);
            break;
        case 'f':
            c->f[k] = NUM2DBL(argv[k]);
            break;
        case 'v':
            /* the library keeps a virtual file's data until the file is deleted, but a Ruby
             * String may change, move or go at any time: the library always copies it (a
             * later option replaces an earlier one of the same name) */
            StringValue(argv[k]);
            check_text_encoding(argv[k], method, k + 1);
            argv[k] = rb_str_plus(argv[k], rb_str_new_cstr(" copy=true"));
            break;
        case 's':
            StringValue(argv[k]);
            check_text_encoding(argv[k], method, k + 1);
            break;
        case 't':
            StringValue(argv[k]);
            break;
        default:
            break;
        }
    }
    for (k = 0; kinds[k] != 0; ++k)
        if (kinds[k] == 's' || kinds[k] == 'v')
            c->s[k] = text_bytes(&argv[k], method, k + 1);
    for (k = 0; kinds[k] != 0; ++k)
        if (kinds[k] == 't')
        {
            c->s[k] = RSTRING_PTR(argv[k]);
            c->n[k] = text_length(argv[k]);
        }
    return get_library_object(self);
}

/* Keeps a method's Strings alive until its call has returned: argv is read here, so it stays
 * on the stack, where the collector finds and pins what it holds. */
__attribute__((noinline)) static void keep_arguments(volatile VALUE *argv, int argc)
{
    for (int k = 0; k < argc; ++k)
        (void)argv[k];
}

/* The argument positions in the calls of vellox_methods.def */
#define I(k) c.i[(k)-1]
#define F(k) c.f[(k)-1]
#define S(k) c.s[(k)-1]
#define T(k) c.s[(k)-1], c.n[(k)-1]

#define PARAMS_0 VALUE self
#define PARAMS_1 PARAMS_0, VALUE a1
#define PARAMS_2 PARAMS_1, VALUE a2
#define PARAMS_3 PARAMS_2, VALUE a3
#define PARAMS_4 PARAMS_3, VALUE a4
#define PARAMS_5 PARAMS_4, VALUE a5
#define PARAMS_6 PARAMS_5, VALUE a6
#define PARAMS_7 PARAMS_6, VALUE a7
#define PARAMS_8 PARAMS_7, VALUE a8
#define PARAMS_9 PARAMS_8, VALUE a9
#define PARAMS_10 PARAMS_9, VALUE a10
#define ARGV_0 Qnil
#define ARGV_1 a1
#define ARGV_2 ARGV_1, a2
#define ARGV_3 ARGV_2, a3
#define ARGV_4 ARGV_3, a4
#define ARGV_5 ARGV_4, a5
#define ARGV_6 ARGV_5, a6
#define ARGV_7 ARGV_6, a7
#define ARGV_8 ARGV_7, a8
#define ARGV_9 ARGV_8, a9
#define ARGV_10 ARGV_9, a10

/* What each kind of result declares, how the call's value is stored and what is returned.
 * Results are volatile: they are assigned after setjmp. */
#define RESULT_SELF (void)0
#define STORE_SELF
#define RETURN_SELF self
#define RESULT_INT volatile int result = 0
#define STORE_INT result =
#define RETURN_INT INT2NUM(result)
#define RESULT_FLOAT volatile double result = 0.0
#define STORE_FLOAT result =
#define RETURN_FLOAT DBL2NUM(result)
#define RESULT_STRING const char *volatile result = NULL
#define STORE_STRING result =
#define RETURN_STRING string_result(result)
#define RESULT_BUFFER                                                                              \
    const char *volatile result = NULL;                                                            \
    int len = -1
#define STORE_BUFFER result =
#define RETURN_BUFFER buffer_result(result, len)
#define RESULT_LBUFFER                                                                             \
    const char *volatile result = NULL;                                                            \
    long len = -1
#define STORE_LBUFFER result =
#define RETURN_LBUFFER buffer_result(result, len)

#define M(name, arity, kinds, kind, call)                                                          \
    static VALUE wrap_##name(PARAMS_##arity)                                                       \
    {                                                                                              \
        VALUE argv[] = {ARGV_##arity};                                                             \
        call_args c;                                                                               \
        PDF *p = convert_arguments(self, argv, kinds, &c, #name);                                  \
        RESULT_##kind;                                                                             \
        LIBRARY_CALL(p, STORE_##kind call);                                                        \
        keep_arguments(argv, arity);                                                               \
        return RETURN_##kind;                                                                      \
    }
#include "vellox_methods.def"
#undef M

/* The module entry, called once when the interpreter loads Vellox.so. */
RUBY_FUNC_EXPORTED void Init_Vellox(void)
{
    rb_gc_register_address(&eVelloxError);
    rb_gc_register_address(&cVellox);

    eVelloxError = rb_define_class("VelloxException", rb_eStandardError);
    rb_define_method(eVelloxError, "get_apiname", exc_get_apiname, 0);
    rb_define_method(eVelloxError, "get_errmsg", exc_get_errmsg, 0);
    rb_define_method(eVelloxError, "get_errnum", exc_get_errnum, 0);

    cVellox = rb_define_class("Vellox", rb_cObject);
    rb_define_alloc_func(cVellox, alloc_binding_record);
    /* dup and clone would copy the pointer or silently make a second library object */
    rb_undef_method(cVellox, "initialize_copy");
    rb_define_method(cVellox, "initialize", binding_initialize, -1);
    rb_define_method(cVellox, "delete", binding_delete, 0);

#define M(name, arity, kinds, kind, call) rb_define_method(cVellox, #name, wrap_##name, arity);
#include "vellox_methods.def"
#undef M
}
