// The name-index hash: its values are fixed, since indexes built at compile time and at run
// time must agree.
#include <gtest/gtest.h>

#include "core/pdc_hash.h"

namespace
{

// the published FNV-1a test values
static_assert(pdc_hash_text("") == 0x811c9dc5u);
static_assert(pdc_hash_text("a") == 0xe40c292cu);
static_assert(pdc_hash_text("foobar") == 0xbf9cf968u);

TEST(Hash, FormsAgree)
{
    struct
    {
        const char *why;
        uint32_t got, want;
    } cases[] = {
        {"bytes of a text", pdc_hash_bytes("foobar", 6), pdc_hash_text("foobar")},
        {"a zero byte counts", pdc_hash_bytes("a\0b", 3),
         pdc_hash_step(pdc_hash_step(pdc_hash_text("a"), 0), 'b')},
        {"a hash goes on", pdc_hash_text("bar", pdc_hash_text("foo")), pdc_hash_text("foobar")},
        {"ASCII letters folded", pdc_hash_text_ci("FooBAR"), pdc_hash_text("foobar")},
        {"digits and signs kept", pdc_hash_text_ci("A-1_z"), pdc_hash_text("a-1_z")},
        {"bytes above 127 kept", pdc_hash_text_ci("\xC4\xD6"), pdc_hash_text("\xC4\xD6")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(c.got, c.want) << c.why;
    EXPECT_NE(pdc_hash_text("ab"), pdc_hash_text("ba"));
}

} // namespace
