// Merging XMP trees: a source tree joins the packet tree node by node, deciding by origin
// and type flags whether a value is kept, replaced or added, and keeping the alias
// properties of one document-information entry consistent.
#include "xmp/pdc_xmp_priv.h"

#include <string.h>

#include "core/pdc_hash.h"

namespace
{

// Results of a pair merge: the target's parent (the array being merged) was replaced.
enum
{
    // From resolve_duplicate, kNone means that nothing was replaced or added and merge_pair should
    // go on with attributes and children. From try_pair it means that the nodes are not partners
    // and the search continues.
    kNone = 0,
    kActed = 1,
    kParentReplaced = 2
};

bool merge_children(pdc_xmp *xmp, pdc_xmp_tree_node *target, pdc_xmp_tree_node *source);
int merge_pair(pdc_xmp *xmp, pdc_xmp_tree_node *t, pdc_xmp_tree_node *s);

// A key counts as an alias key when at least two rows of the table carry it under prefixes that do
// not begin with "xap". Rows with the prefixes xap, xmp and pdf give 2 and qualify; xap and xmp
// alone give 1 and do not. The table ends at an empty key.
bool is_alias_key(const char *name)
{
    if (name == nullptr)
        return false;
    int rows = 0;
    for (const pdc_xmp_docinfo_def *d = pdc_xmp_docinfo_properties; d->key[0] != 0; ++d)
        if (strcmp(d->key, name) == 0 && strncmp(d->prefix, "xap", 3) != 0)
            ++rows;
    return rows >= 2;
}

bool is_known_prefix(pdc_xmp *xmp, const char *name)
{
    if (name == nullptr)
        return false;
    if (pdc_xmp_is_standard_prefix(name))
        return true;
    for (int i = 0; i < xmp->added.count; ++i)
        if (pdc_xmp_compare_text(xmp->added.items[i].prefix, name, 1))
            return true;
    return false;
}

// Moves a node just appended to the place it belongs: a front node behind the leading front nodes,
// any other node to the very beginning. The last entry must not be null; merge_children calls this
// straight after a copy.
void reorder_last_child(pdc_xmp_tree_node *parent)
{
    int n = parent->children.count;
    if (n == 0)
        return;
    pdc_xmp_tree_node *last = parent->children.items[n - 1];
    int pos = 0;
    if ((last->type & XMP_T_FRONT) && n > 1)
    {
        pos = n - 1;
        // With the children F1 F2 A B N, where N is a new front node, the loop stops at A with pos
        // 2. Two pointers move up and the order becomes F1 F2 N A B. If all earlier nodes are
        // front nodes, pos stays n - 1 and N goes to index 0.
        for (int i = 0; i < n - 1; ++i)
            if (parent->children.items[i] == nullptr ||
                (parent->children.items[i]->type & XMP_T_FRONT) == 0)
            {
                pos = i;
                break;
            }
        if (pos == n - 1)
            pos = 0;
    }
    memmove(&parent->children.items[pos + 1], &parent->children.items[pos],
            (size_t)(n - 1 - pos) * sizeof(pdc_xmp_tree_node *));
    parent->children.items[pos] = last;
}

// Schema nodes often share one qualified name, so the name alone does not pair them. They also
// need an equal attribute value that names a schema in use, either directly or through the
// standard namespace of the attribute's prefix.
bool same_schema_nodes(pdc_xmp *xmp, pdc_xmp_tree_node *t, pdc_xmp_tree_node *s)
{
    if (!(t->type & XMP_T_SCHEMA) || !(s->type & XMP_T_SCHEMA) ||
        !pdc_xmp_compare_text(t->qname, s->qname, 0) || s->attributes.count == 0)
        return false;
    for (int i = 0; i < s->attributes.count; ++i)
    {
        const pdc_xmp_tree_attribute *a = &s->attributes.items[i];
        for (int j = 0; j < t->attributes.count; ++j)
        {
            const pdc_xmp_tree_attribute *b = &t->attributes.items[j];
            if (!pdc_xmp_compare_text(b->value, a->value, 1))
                continue;
            if (pdc_xmp_schema_in_use(xmp, b->value))
                return true;
            const char *colon = strchr(b->name, ':');
            if (colon != nullptr)
            {
                const char *p = pdc_xmp_get_standard_prefix(xmp, colon + 1, nullptr);
                const char *uri = p != nullptr ? pdc_xmp_get_namespace(xmp, p) : nullptr;
                if (uri != nullptr && pdc_xmp_schema_in_use(xmp, uri))
                    return true;
            }
            break;
        }
    }
    return false;
}

void merge_attributes(pdc_xmp *xmp, pdc_xmp_tree_node *t, pdc_xmp_tree_node *s)
{
    pdc_core *pdc = xmp->pdc;
    for (int i = 0; i < s->attributes.count; ++i)
    {
        const pdc_xmp_tree_attribute *a = &s->attributes.items[i];
        bool present = false;
        for (int j = 0; j < t->attributes.count; ++j)
        {
            pdc_xmp_tree_attribute *b = &t->attributes.items[j];
            // Names count as equal without regard to case, and any two names containing "about"
            // are treated as the same attribute, whatever their prefix.
            if (pdc_stricmp(b->name, a->name) != 0 &&
                !(strstr(b->name, "about") != nullptr && strstr(a->name, "about") != nullptr))
                continue;
            if ((pdc_sint32)s->origin >= (pdc_sint32)t->origin && b->value == nullptr &&
                a->value != nullptr)
            {
                b->value = xmp_strdup(pdc, a->value, "pdc_xmp_merge_tree_nodes_attributes");
                present = true;
            }
            else if ((pdc_sint32)s->origin < (pdc_sint32)t->origin && b->value == nullptr &&
                     a->value != nullptr)
                present = true;
            else
                present = b->value != nullptr && a->value != nullptr &&
                          pdc_stricmp(b->value, a->value) == 0;
        }
        // List items gain no new attributes from a merge; at most an attribute they already have
        // without a value was filled in above.
        if (present || (s->type & XMP_T_ITEM))
            continue;
        pdc_xmp_tree_node_add_attribute(xmp, t, a->name, a->value);
        // A namespace declaration does more than add text: if it stands for a schema, the node
        // also has to list that schema, because later lookups go through the list of schemas and
        // not through the attributes.
        if (strstr(a->name, "xmlns") != nullptr)
        {
            const char *prefix = nullptr, *uri = nullptr;
            pdc_xmp_type_pair pair;
            pdc_xmp_resolve_namespace(xmp, a->name, a->value, &prefix, &uri, &pair);
            if ((pair.type & XMP_T_SCHEMA) && prefix != nullptr && uri != nullptr)
                pdc_xmp_add_multichema_name(xmp, t, prefix, uri);
        }
    }
}

// Puts a copy of s in t's place; t is released. In mode 2 only the value is copied.
bool replace_node(pdc_xmp *xmp, pdc_xmp_tree_node *t, pdc_xmp_tree_node *s)
{
    pdc_xmp_tree_node *p = t->parent;
    if (p == nullptr)
        return false;
    int slot = -1;
    for (int i = 0; i < p->children.count; ++i)
        if (p->children.items[i] == t)
            slot = i;
    if (slot < 0)
        return false;
    // In this mode the node itself stays and takes over just the text, so its flags, children and
    // any pointers to it remain valid.
    if (xmp->mergemode == 2)
    {
        xmp_text_clear(&t->value);
        xmp_text_append(xmp->pdc, &t->value, xmp_text_cstr(&s->value), s->value.len);
        return true;
    }
    // A source without a position of its own takes that of the node it replaces. This must come
    // before the copy, which reads the position from s.
    if (s->position[0] < 0)
        memcpy(s->position, t->position, sizeof s->position);
    pdc_xmp_copy_tree_node(xmp, p, s);
    // The copy was appended as the last child and now moves into the slot of t. From a t c the
    // list grows to a t c n and ends as a n c, so the other children keep their indexes, on which
    // the name index of a running merge relies. t is released only after its successor is in
    // place.
    p->children.items[slot] = p->children.items[p->children.count - 1];
    p->children.items[--p->children.count] = nullptr;
    pdc_xmp_delete_tree_node(xmp, t);
    return true;
}

// Collects nodes that carry the same name, type and usage as n but belong to another schema. Nodes
// under the same description are skipped with all they contain, and a match is not searched any
// deeper. n must have a name.
void acquire_aliases(pdc_xmp *xmp, pdc_xmp_tree_node *r, pdc_xmp_tree_node *n)
{
    for (int i = 0; i < r->children.count; ++i)
    {
        pdc_xmp_tree_node *c = r->children.items[i];
        if (c == nullptr || c == n || (c->type & 0x7))
            continue;
        if (c->description != nullptr && n->description != nullptr &&
            pdc_xmp_compare_text(c->description->local, n->description->local, 1))
            continue;
        if (c->name != nullptr && strcmp(c->name, n->name) == 0 && c->type == n->type &&
            c->usage == n->usage)
        {
            *xmp_list_add(xmp->pdc, &n->aliases, 16, "pdc_xmp_acquire_alias_tree_node") = c;
            continue;
        }
        acquire_aliases(xmp, c, n);
    }
}

// Merges n into each of its aliases in mode 2. The alias list is used once and emptied:
// replacements elsewhere in the tree may release the nodes it points to.
void merge_aliases(pdc_xmp *xmp, pdc_xmp_tree_node *n)
{
    // Mode 2 also keeps this from recursing: copying and merging nodes look for aliases only in
    // other modes. The previous mode is put back because callers are still in the middle of their
    // own merge.
    int saved = xmp->mergemode;
    xmp->mergemode = 2;
    for (int i = 0; i < n->aliases.count; ++i)
        merge_pair(xmp, n->aliases.items[i], n);
    n->aliases.count = 0;
    xmp->mergemode = saved;
}

// Decides replacement or addition for a matched pair.
int resolve_duplicate(pdc_xmp *xmp, pdc_xmp_tree_node *t, pdc_xmp_tree_node *s)
{
    // A source from one of the origins 1, 2 or 16 also obeys the replace-lib flag. An item of
    // origin 16 replaces one of origin 8 if its array has that flag; an item of origin 8 would
    // need the plain replace flag.
    bool lib = (s->origin & (1 | 2 | 16)) != 0;
    bool newer = s->origin >= t->origin;
    if (s->type & XMP_T_ITEM)
    {
        pdc_xmp_tree_node *P = s->parent;
        if (P == nullptr)
            return kNone;
        bool replace =
            ((P->type & XMP_T_REPLACE) && newer) || ((P->type & XMP_T_REPLACE_LIB) && lib && newer);
        if (replace)
        {
            if (xmp->mergemode == 2)
                return replace_node(xmp, t, s) ? kActed : kNone;
            // Items are not replaced one by one: the whole source array takes the place of the
            // target array. That releases t and its siblings, and the special result warns the
            // callers that are still walking them.
            if (t->parent != nullptr && replace_node(xmp, t->parent, P))
                return kParentReplaced;
            return kNone;
        }
        if ((P->type & XMP_T_ADDITEMS) && t->parent != nullptr)
        {
            pdc_xmp_copy_tree_node(xmp, t->parent, s);
            return kActed;
        }
        return kNone;
    }
    bool R = (s->type & XMP_T_REPLACE) || (lib && (s->type & XMP_T_REPLACE_LIB));
    if ((s->type & XMP_T_STRUCTURAL) == 0)
    {
        if (newer && R)
            return replace_node(xmp, t, s) ? kActed : kNone;
        if ((s->type & XMP_T_ADDITEMS) == 0)
            return kNone;
    }
    else
    {
        // Besides the flags, a structural node of origin 8 always replaces one of origin 4, even
        // with no replace flag set.
        if ((newer && R) || ((t->origin & 4) && (s->origin & 8)))
            return replace_node(xmp, t, s) ? kActed : kNone;
        // The wrappers x:xmpmeta and rdf:RDF and the root are never put beside their twins:
        // their children are merged.
        if ((s->type & (XMP_T_CONTAINER | XMP_T_ROOT)) ||
            ((s->type & XMP_T_ADDITEMS) == 0 &&
             (is_known_prefix(xmp, s->name) ||
              (s->type & (XMP_T_KEEP | XMP_T_REPLACE_LIB | XMP_T_REPLACE)))))
            return kNone;
    }
    // An array is not put beside its twin, and without a parent there is no place for a copy. Both
    // cases fall back to merging the children.
    if (pdc_xmp_is_array_type(s->type) || t->parent == nullptr)
        return kNone;
    pdc_xmp_copy_tree_node(xmp, t->parent, s);
    return kActed;
}

int merge_pair(pdc_xmp *xmp, pdc_xmp_tree_node *t, pdc_xmp_tree_node *s)
{
    // A target marked keep holds on to its text and attributes and takes at most a missing
    // position, but its children are still merged with those of the source.
    if (t->type & XMP_T_KEEP)
    {
        if (t->position[0] < 0)
            memcpy(t->position, s->position, sizeof t->position);
        if (s->children.count > 0)
            merge_children(xmp, t, s);
        return kActed;
    }
    int r = resolve_duplicate(xmp, t, s);
    if (r != kNone)
        return r;
    merge_attributes(xmp, t, s);
    if ((t->usage & XMP_U_REJECTED) && !(s->usage & XMP_U_REJECTED))
        t->usage &= ~XMP_U_REJECTED;
    // The children come last because merging them can replace t itself, if it is an array whose
    // items are replaced. Nothing may touch t after this call, so attributes and usage are settled
    // first.
    merge_children(xmp, t, s);
    return kActed;
}

bool is_extension_bag_property(pdc_xmp *xmp, pdc_xmp_tree_node *t)
{
    return pdc_xmp_get_compare_extension(xmp, t->qname, "pdfaExtension:schemas");
}

// Merges the children of source into those of target; true when target itself was
// replaced (it must not be touched afterwards).
// Children that take part in name matching.
bool matchable(const pdc_xmp_tree_node *t)
{
    return t != nullptr && (t->type & 0x7) == 0;
}

// Hash of a name as the tolerant comparison sees it: white space left out, letters folded
// when the comparison ignores case.
pdc_uint32 name_hash(const char *name, bool casesensitive)
{
    pdc_uint32 h = PDC_HASH_SEED;
    for (const unsigned char *p =
             reinterpret_cast<const unsigned char *>(name != nullptr ? name : "");
         *p != 0; ++p)
    {
        if (*p <= 32)
            continue;
        h = pdc_hash_step(h, (unsigned char)(casesensitive ? *p : pdc_tolower(*p)));
    }
    return h;
}

// Buckets of the target's children by name, filled up to the current child count, so that
// merging many siblings costs time linear in their number. Chains run in child order.
struct name_index
{
    int *head;
    int *tail;
    int *next;
    int nbuckets;
    int nslots;
    int indexed;
};

void index_free(pdc_core *pdc, name_index *ix)
{
    if (ix->head != nullptr)
        pdc_free(pdc, ix->head);
    if (ix->next != nullptr)
        pdc_free(pdc, ix->next);
    ix->head = ix->tail = ix->next = nullptr;
}

void index_update(pdc_core *pdc, name_index *ix, const pdc_xmp_tree_node *T, bool cs)
{
    const char *caller = "pdc_xmp_merge_tree_nodes";
    if (ix->head == nullptr)
    {
        ix->nbuckets = 1024;
        ix->head = static_cast<int *>(pdc_malloc(
            pdc, pdc_mul_size(pdc, 2 * (size_t)ix->nbuckets, sizeof(int), caller), caller));
        ix->tail = ix->head + ix->nbuckets;
        // Index 0 is a valid child, so -1 marks an empty bucket and the end of a chain.
        for (int i = 0; i < 2 * ix->nbuckets; ++i)
            ix->head[i] = -1;
    }
    if (T->children.count > ix->nslots)
    {
        // Doubling keeps regrowth rare: 20 children give room for 40, and the next growth comes
        // with the 41st.
        int n = T->children.count * 2;
        ix->next = static_cast<int *>(
            pdc_realloc(pdc, ix->next, pdc_mul_size(pdc, (size_t)n, sizeof(int), caller), caller));
        ix->nslots = n;
    }
    // Only children added since the last call are entered. This holds as long as existing children
    // keep their index, so nothing may be inserted or shifted in front while an index is in use.
    for (; ix->indexed < T->children.count; ++ix->indexed)
    {
        int i = ix->indexed;
        ix->next[i] = -1;
        const pdc_xmp_tree_node *t = T->children.items[i];
        if (!matchable(t))
            continue;
        int b = (int)(name_hash(t->qname, cs) % (pdc_uint32)ix->nbuckets);
        if (ix->tail[b] < 0)
            ix->head[b] = i;
        else
            ix->next[ix->tail[b]] = i;
        ix->tail[b] = i;
    }
}

// True when every child of both lists that takes part sits at one depth: then a merge only
// compares names and may use the index.
bool uniform_depth(const pdc_xmp_tree_node *T, const pdc_xmp_tree_node *S)
{
    int depth = -1;
    const pdc_xmp_tree_node *lists[] = {T, S};
    for (const pdc_xmp_tree_node *list : lists)
        for (int i = 0; i < list->children.count; ++i)
        {
            const pdc_xmp_tree_node *c = list->children.items[i];
            if (c == nullptr || (c->type & 0x7) || (list == S && (c->type & XMP_T_GENERIC)))
                continue;
            if (depth < 0)
                depth = c->depth;
            else if (c->depth != depth)
                return false;
        }
    return true;
}

// Tries the pair (t, s); kNone when t is not s's partner.
int try_pair(pdc_xmp *xmp, pdc_xmp_tree_node *t, pdc_xmp_tree_node *s)
{
    if (!pdc_xmp_compare_text(t->qname, s->qname, t->depth <= 3))
        return kNone;
    if ((t->usage & XMP_U_EXTCONTAINER) && is_extension_bag_property(xmp, t) &&
        t->children.count == 1 && s->children.count == 1 &&
        (t->children.items[0]->type & XMP_T_BAG) && (s->children.items[0]->type & XMP_T_BAG))
    {
        merge_children(xmp, t->children.items[0], s->children.items[0]);
        return kActed;
    }
    // Returning kNone lets the search go on to the next node of the same name, which may be the
    // schema node that really belongs to s.
    if (xmp->mergemode != 2 && (t->type & XMP_T_SCHEMA) && !same_schema_nodes(xmp, t, s))
        return kNone;
    return merge_pair(xmp, t, s);
}

bool merge_indexed(pdc_xmp *xmp, pdc_xmp_tree_node *T, pdc_xmp_tree_node *S, name_index *ix)
{
    pdc_core *pdc = xmp->pdc;
    for (int si = 0; si < S->children.count; ++si)
    {
        pdc_xmp_tree_node *s = S->children.items[si];
        if (s == nullptr || (s->type & XMP_T_GENERIC))
            continue;
        // Earlier rounds may have appended copies to T, and these are possible partners for later
        // source children too.
        index_update(pdc, ix, T, s->depth <= 3);
        int r = kNone;
        int b = (int)(name_hash(s->qname, s->depth <= 3) % (pdc_uint32)ix->nbuckets);
        for (int ti = ix->head[b]; ti >= 0 && r == kNone; ti = ix->next[ti])
        {
            pdc_xmp_tree_node *t = T->children.items[ti];
            if (matchable(t))
                r = try_pair(xmp, t, s);
        }
        // T has been released at this point, so neither it nor the index may be used again.
        if (r == kParentReplaced)
            return true;
        // Aliases are merged here only when s joined an existing node; a fresh copy looks after
        // its own aliases in pdc_xmp_copy_tree_node.
        if (r == kNone)
            pdc_xmp_copy_tree_node(xmp, T, s);
        else if (xmp->mergemode != 2 && s->aliases.count > 0)
            merge_aliases(xmp, s);
    }
    return false;
}

bool merge_children(pdc_xmp *xmp, pdc_xmp_tree_node *T, pdc_xmp_tree_node *S)
{
    // Building an index pays only for longer lists: at least 16 targets and more than one source
    // child. Both ways must choose the same partners, so a change to the matching in the loop
    // below has to be made in try_pair as well.
    if (T->children.count >= 16 && S->children.count > 1 && uniform_depth(T, S))
    {
        pdc_core *pdc = xmp->pdc;
        name_index ix = {nullptr, nullptr, nullptr, 0, 0, 0};
        volatile bool replaced = false;
        if (setjmp(pdc_jbuf(pdc, 0)) == 0)
            replaced = merge_indexed(xmp, T, S, &ix);
        // The index arrays are released before an error travels on to the outer handler, which
        // knows nothing of them.
        if (pdc_catch_intern(pdc))
        {
            index_free(pdc, &ix);
            pdc_rethrow(pdc);
            return false;
        }
        index_free(pdc, &ix);
        return replaced;
    }
    int k = 0;
    for (int si = 0; si < S->children.count; ++si)
    {
        pdc_xmp_tree_node *s = S->children.items[si];
        if (s == nullptr || (s->type & XMP_T_GENERIC))
            continue;
        if (k >= T->children.count)
        {
            pdc_xmp_copy_tree_node(xmp, T, s);
            continue;
        }
        bool descended = false, handled = false, merged = false;
        for (int ti = k; ti < T->children.count; ++ti)
        {
            pdc_xmp_tree_node *t = T->children.items[ti];
            if (t == nullptr || (t->type & 0x7))
                continue;
            if (t->depth < s->depth)
            {
                // A shallower target receives the whole source list and not just s, and the scan
                // then continues with its siblings. descended records that s has been offered
                // there, so it is not copied into T as well.
                merge_children(xmp, t, S);
                descended = true;
                continue;
            }
            if (t->depth > s->depth)
            {
                // No partner can follow a deeper target, so the copy is inserted before it. k then
                // grows by one, because the insertion moved the targets up and the next source
                // child should start behind the copy.
                pdc_xmp_copy_tree_node(xmp, T, s);
                reorder_last_child(T);
                ++k;
                handled = true;
                break;
            }
            if (!pdc_xmp_compare_text(t->qname, s->qname, t->depth <= 3))
                continue;
            if ((t->usage & XMP_U_EXTCONTAINER) && is_extension_bag_property(xmp, t) &&
                t->children.count == 1 && s->children.count == 1 &&
                (t->children.items[0]->type & XMP_T_BAG) &&
                (s->children.items[0]->type & XMP_T_BAG))
            {
                merge_children(xmp, t->children.items[0], s->children.items[0]);
                handled = merged = true;
                break;
            }
            if (xmp->mergemode != 2 && (t->type & XMP_T_SCHEMA) && !same_schema_nodes(xmp, t, s))
                continue;
            int r = merge_pair(xmp, t, s);
            if (r == kParentReplaced)
                return true;
            handled = merged = true;
            break;
        }
        if (!handled && !descended)
            pdc_xmp_copy_tree_node(xmp, T, s);
        if ((merged || descended) && xmp->mergemode != 2 && s->aliases.count > 0)
            merge_aliases(xmp, s);
    }
    return false;
}

} // namespace

// Does nothing if either tree is null. A target that is itself an array can be released when the
// source items replace it, so its pointer should not be used afterwards in that case.
void pdc_xmp_merge_tree_nodes(pdc_xmp *xmp, pdc_xmp_tree_node *target, pdc_xmp_tree_node *source)
{
    if (target != nullptr && source != nullptr)
        merge_children(xmp, target, source);
}

// A deep copy of source appended below parent; returns the copy. Raises 1000.
pdc_xmp_tree_node *pdc_xmp_copy_tree_node(pdc_xmp *xmp, pdc_xmp_tree_node *parent,
                                          pdc_xmp_tree_node *s)
{
    pdc_xmp_tree_node *n = pdc_xmp_create_tree_node(
        xmp, parent, parent != nullptr ? parent->description : nullptr, s->position, s->qname,
        s->name, s->local, nullptr, s->type, s->usage);
    xmp_text_append(xmp->pdc, &n->value, xmp_text_cstr(&s->value), s->value.len);
    // A schema node copied to a place without a description becomes its own description, and the
    // nodes copied below it inherit that through their parent.
    if (n->description == nullptr && (s->type & XMP_T_SCHEMA))
        n->description = n;
    n->origin = s->origin;
    // Aliases are served as soon as text and origin are set, since resolve_duplicate compares
    // origins. Attributes and children follow later, so the aliases do not see them.
    if (xmp->mergemode != 2 && (n->type & 0x30000007) == 0 && is_alias_key(n->name))
    {
        acquire_aliases(xmp, xmp->root, n);
        if (n->aliases.count > 0)
            merge_aliases(xmp, n);
    }
    for (int i = 0; i < s->attributes.count; ++i)
        pdc_xmp_tree_node_add_attribute(xmp, n, s->attributes.items[i].name,
                                        s->attributes.items[i].value);
    for (int i = 0; i < s->schemas.count; ++i)
        pdc_xmp_add_multichema_name(xmp, n, s->schemas.items[i].prefix, s->schemas.items[i].uri);
    // The parent must not lie inside s, or the tree would grow while it is being copied. Null
    // entries are dropped, so the copy can have fewer children than the source.
    for (int i = 0; i < s->children.count; ++i)
        if (s->children.items[i] != nullptr)
            pdc_xmp_copy_tree_node(xmp, n, s->children.items[i]);
    return n;
}
