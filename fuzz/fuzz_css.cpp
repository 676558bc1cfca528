// The CSS engine: the input as one or two style sheets, then every rule matched against a
// small fixed tree. Recovery from bad CSS is a normal outcome; only crashes, leaks, hangs
// and sanitizer reports are findings.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "fuzz_core.h"
#include "svg/css_parser.h"

namespace
{

// svg > (g.x > (g > (rect#a.a[w=5], circle.b), rect[w=5x]), circle.a, text[lang=en])
struct FNode
{
    const char *name, *id, *cls, *w, *lang;
    int kind, parent, prev;
};

const FNode kTree[] = {
    {"svg", nullptr, nullptr, nullptr, nullptr, 0, -1, -1},
    {"g", nullptr, "x", nullptr, nullptr, 1, 0, -1},
    {"g", nullptr, nullptr, nullptr, nullptr, 1, 1, -1},
    {"rect", "a", "a b", "5", "en-US", 2, 2, -1},
    {"circle", nullptr, "b", nullptr, nullptr, 3, 2, 3},
    {"rect", nullptr, nullptr, "5x", nullptr, 2, 1, 2},
    {"circle", nullptr, "a", nullptr, nullptr, 3, 0, 1},
    {"text", nullptr, nullptr, nullptr, "en", 5, 0, 6},
};
const int kNodes = sizeof kTree / sizeof kTree[0];
const char *const kKinds[] = {"svg", "g", "rect", "circle", "path", "text"};

css_parser *g_parser;
char g_handle;

const FNode *Node(void *e)
{
    return static_cast<const FNode *>(e);
}

void *Rel(int index, int kind)
{
    if (index < 0 || (kind != -1 && kTree[index].kind != kind))
        return nullptr;
    return const_cast<FNode *>(&kTree[index]);
}

int HasWord(const char *list, int num)
{
    if (list == nullptr)
        return 0;
    char buf[32];
    strncpy(buf, list, sizeof buf - 1);
    buf[sizeof buf - 1] = 0;
    for (char *w = strtok(buf, " "); w != nullptr; w = strtok(nullptr, " "))
        if (css_class_name_id(g_parser, w) == num)
            return 1;
    return 0;
}

const css_client_ops kOps = {
    [](void *, const char *name) {
        for (int i = 0; i < 6; i++)
            if (strcmp(name, kKinds[i]) == 0)
                return i;
        return -1;
    },
    [](void *, const char *, const char *value) -> void * {
        return value[0] == 'x' ? nullptr : &g_handle; // some properties unsupported
    },
    [](void *, void *e, int attr) -> const char * {
        if (attr == css_attr_name_id(g_parser, "w"))
            return Node(e)->w;
        if (attr == css_attr_name_id(g_parser, "lang"))
            return Node(e)->lang;
        if (attr == css_attr_name_id(g_parser, "class"))
            return Node(e)->cls;
        return nullptr;
    },
    [](void *, void *e, int num) { return HasWord(Node(e)->cls, num); },
    [](void *, void *e, int num) {
        return Node(e)->id != nullptr && css_id_name_id(g_parser, Node(e)->id) == num ? 1 : 0;
    },
    [](void *, void *e, int kind) -> void * {
        for (int i = Node(e)->parent; i >= 0; i = kTree[i].parent)
            if (Rel(i, kind) != nullptr)
                return Rel(i, kind);
        return nullptr;
    },
    [](void *, void *e, int kind) { return Rel(Node(e)->parent, kind); },
    [](void *, void *e, int kind) { return Rel(Node(e)->prev, kind); },
    [](void *) -> void * { return nullptr; },
    [](void *, void *e, int *id, const int **classes) -> int {
        static int nums[16];
        *id = Node(e)->id != nullptr ? css_id_name_id(g_parser, Node(e)->id) : -1;
        int n = 0;
        if (Node(e)->cls != nullptr)
        {
            char buf[32];
            strncpy(buf, Node(e)->cls, sizeof buf - 1);
            buf[sizeof buf - 1] = 0;
            for (char *w = strtok(buf, " "); w != nullptr && n < 16; w = strtok(nullptr, " "))
                nums[n++] = css_class_name_id(g_parser, w);
        }
        *classes = nums;
        return n;
    },
};

// The same client without the rule index: every element meets every rule.
const css_client_ops kOpsPlain = [] {
    css_client_ops ops = kOps;
    ops.get_names = nullptr;
    return ops;
}();

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    vfuzz::Input in{data, size};
    int mode = in.Byte();
    char *text = in.RestAsString();
    vfuzz::Run([&](pdc_core *pdc) {
        css_parser *p = css_parser_new(pdc, nullptr, &kOps, 38);
        g_parser = p;
        // a NUL in the input splits it into an external and an internal sheet
        css_parse(p, text);
        size_t first = strlen(text);
        if ((mode & 1) && first < in.size)
            css_parse(p, text + first + 1);
        // the names get the same numbers in both parsers, so the client's lookups in the
        // first serve the second too
        css_parser *plain = css_parser_new(pdc, nullptr, &kOpsPlain, 38);
        css_parse(plain, text);
        if ((mode & 1) && first < in.size)
            css_parse(plain, text + first + 1);
        css_rule *const *res, *const *want;
        char buf[256];
        for (int i = 0; i < kNodes; i++)
        {
            int n = css_match_rules(p, const_cast<FNode *>(&kTree[i]), kTree[i].kind, &res);
            for (int k = 0; k < n && (mode & 2); k++)
                css_format_selector(p, res[k], buf, sizeof buf);
            // the index must not change which rules match, nor their order
            int m = css_match_rules(plain, const_cast<FNode *>(&kTree[i]), kTree[i].kind, &want);
            if (n >= 0 && m >= 0)
            {
                if (n != m)
                    abort();
                for (int k = 0; k < n; k++)
                    if (res[k]->order != want[k]->order || res[k]->important != want[k]->important)
                        abort();
            }
        }
        css_parser_delete(plain);
        css_parser_delete(p);
        g_parser = nullptr;
    });
    free(text);
    return 0;
}
