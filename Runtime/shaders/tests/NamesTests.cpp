/*
 * Checks the tables that turn shader property names, tags and keywords into ids, and the sorted
 * list of shader errors. The tables are global to the process and outlive a single test, so a test
 * that expects fixed tag or keyword indices calls the matching Cleanup function first. Plain
 * property names have no such fixed ids, because their counter keeps rising, so those tests
 * compare ids with one another. Built-in names and keywords keep fixed values through a cleanup.
 */
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/ShaderErrors.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderTags.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

// The top two bits of an id mark a built-in name and its group, and the low bits hold the index
// inside the group: "glstate_light2_position" gives 0x40000000 | 10.
TEST(FastPropertyName, BuiltinIdsAndCanonicalNames)
{
    struct Case
    {
        const char* name;
        uint32_t id;
        const char* printed;
    };
    // GetName returns the table's own spelling, which can differ from the one passed to Init:
    // "glstate_light0_diffuse" prints as "kavra_LightColor0".
    const Case cases[] = {
        {"_LightColor0", 0x40000000u | 34, "_LightColor0"},
        {"glstate_light2_position", 0x40000000u | 10, "kavra_LightPosition2"},
        {"glstate_light0_diffuse", 0x40000000u | 0, "kavra_LightColor0"},
        {"glstate_light3_attenuation", 0x40000000u | 27, "kavra_LightAtten3"},
        {"_Time", 0x40000000u | 63, "_Time"},
        {"_glesFogParams", 0x40000000u | 117, "_glesFogParams"},
        {"kavra_World2Shadow1", 0x80000000u | 6, "_World2Shadow1"},
        {"kavra_World2Shadow", 0x80000000u | 5, "_World2Shadow"},
        {"_LightMatrix0", 0x80000000u | 14, "_LightMatrix0"},
        {"bump", 0xC0000000u | 7, "bump"},
        {"kavra_RandomRotation16", 0xC0000000u | 13, "kavra_RandomRotation16"},
    };
    for (const Case& c : cases)
    {
        FastPropertyName n;
        // Ids from 0x80000000 up are negative as int, so both sides are compared as unsigned.
        EXPECT_EQ((uint32_t)n.Init(c.name), c.id) << c.name;
        EXPECT_STREQ(n.GetName(), c.printed) << c.name;
        EXPECT_TRUE(n.IsBuiltin());
    }
}

TEST(FastPropertyName, PlainNames)
{
    FastPropertyName none;
    EXPECT_EQ(none.index, -1);
    EXPECT_STREQ(none.GetName(), "<noninit>");

    FastPropertyName a, b, c, again, builtin, lower, mvp;
    int ia = a.Init("plain_test_A");
    int ib = b.Init("plain_test_B");
    builtin.Init("_Time"); // does not advance the counter
    int ic = c.Init("plain_test_C");
    // Plain ids are handed out one after another, so this holds only while no other plain name is
    // interned between these Init calls.
    EXPECT_EQ(ib, ia + 1);
    EXPECT_EQ(ic, ib + 1);
    EXPECT_EQ(again.Init("plain_test_A"), ia);
    EXPECT_STREQ(b.GetName(), "plain_test_B");
    // The built-in lookup is case-sensitive: "_time" becomes a plain name although "_Time" is
    // built in.
    EXPECT_FALSE(lower.Init("_time") & 0x40000000);
    EXPECT_FALSE(mvp.Init("glstate_matrix_mvp") & 0xC0000000);
    FastPropertyName empty;
    EXPECT_GE(empty.Init(""), 0);
    // An id that was never handed out prints the same placeholder as a default-constructed name.
    EXPECT_STREQ(MakeFastPropertyName(0x3FFFFFF0).GetName(), "<noninit>");
}

TEST(FastPropertyName, HashLookup)
{
    // CRC-32 of "123456789" is 0xCBF43926.
    char digits[] = "123456789";
    // The hash keeps the low 28 bits of the CRC, so 0xCBF43926 becomes 0x0BF43926.
    EXPECT_EQ(ComputePropertyNameHash(digits), 0x0BF43926u);
    FastPropertyName n;
    int id = n.Init("_HashMe");
    EXPECT_EQ(FindPropertyIdByNameHash(ComputePropertyNameHash("_HashMe")), id);
    EXPECT_EQ(FindPropertyIdByNameHash(0x0FFFFFFF), -1);

    // Two names with one 28-bit hash: the one that sorts last wins.
    ASSERT_EQ(ComputePropertyNameHash("_c3985819"), ComputePropertyNameHash("_c4420602"));
    FastPropertyName later, earlier;
    // The name that sorts last is interned first, so a lookup that simply kept the newest entry
    // would return the wrong id here.
    int laterId = later.Init("_c4420602");
    earlier.Init("_c3985819");
    EXPECT_EQ(FindPropertyIdByNameHash(0x0AFC14BD), laterId);
}

TEST(FastPropertyName, CleanupGivesNewPlainIdsAndSameBuiltinIds)
{
    FastPropertyName x, t;
    int before = x.Init("cleanup_X");
    int time = t.Init("_Time");
    CleanupPropertyNames();
    EXPECT_EQ(FindPropertyIdByNameHash(ComputePropertyNameHash("cleanup_X")), -1);
    EXPECT_STREQ(MakeFastPropertyName(before).GetName(), "<noninit>");
    FastPropertyName x2, t2;
    // The cleanup forgets plain names but does not restart the counter, so an id kept from before
    // it cannot come to mean a different name.
    EXPECT_GT(x2.Init("cleanup_X"), before);
    EXPECT_EQ(t2.Init("_Time"), time);
}

TEST(FastPropertyName, ConcurrentInterning)
{
    // Names are interned from the loading thread while the main thread does too.
    std::vector<std::thread> threads;
    // Each thread writes its own run of 200 slots, so the vector itself needs no lock.
    std::vector<int> ids(4 * 200);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &ids] {
            for (int i = 0; i < 200; ++i)
            {
                FastPropertyName n;
                ids[t * 200 + i] = n.Init(("conc_" + std::to_string(i)).c_str());
                (void)n.GetName();
            }
        });
    for (auto& th : threads)
        th.join();
    // Thread 0 serves as the reference: whichever thread interned a name first, the others must
    // have received the same id.
    for (int i = 0; i < 200; ++i)
        for (int t = 1; t < 4; ++t)
            EXPECT_EQ(ids[t * 200 + i], ids[i]);
}

TEST(ShaderTags, CaseInsensitiveIdsInOrderOfFirstUse)
{
    CleanupShaderTags();
    EXPECT_EQ(GetShaderTagID("Queue"), 0);
    EXPECT_EQ(GetShaderTagID("QUEUE"), 0);
    EXPECT_EQ(GetShaderTagID("true"), 1);
    // The spelling seen first is the one stored; the later "QUEUE" finds id 0 but does not change
    // its name.
    EXPECT_EQ(GetShaderTagName(0), "Queue");
    EXPECT_EQ(GetShaderTagName(7), "<unknown tag>");
    CleanupShaderTags();
    EXPECT_EQ(GetShaderTagID("True"), 0);
}

TEST(ShaderTags, RenderQueues)
{
    struct Case
    {
        const char* text;
        bool ok;
        int queue;
    };
    // The result is the queue's base plus the offset: "AlphaTest+50" is 2450 + 50 = 2500. A space
    // works like a plus, digits are read up to the first other character, and a huge offset ends
    // at the largest int. The base name ignores case but must match as a whole.
    const Case cases[] = {
        {"Geometry", true, 2000},
        {"AlphaTest+50", true, 2500},
        {"Geometry+1", true, 2001},
        {"Transparent-1", true, 2999},
        {"Overlay 10", true, 4010},
        {"Geometry+1x", true, 2001},
        {"background", true, 1000},
        {"GeometryX", false, -7},
        {"Opaque", false, -7},
        {"Geometryy", false, -7},
        {"Geometry+99999999999999999999", true, 2147483647},
    };
    for (const Case& c : cases)
    {
        // The odd start value shows that a failed parse leaves the output untouched.
        int q = -7;
        EXPECT_EQ(ParseRenderQueue(c.text, q), c.ok) << c.text;
        EXPECT_EQ(q, c.queue) << c.text;
    }
}

TEST(ShaderKeywords, IndicesAndSets)
{
    CleanupShaderKeywords();
    // Built-in keywords take indices 0 to 18, so the first new one gets 19.
    EXPECT_EQ(GetShaderKeywordIndex("FOO"), 19);
    EXPECT_EQ(GetShaderKeywordIndex("SPOT"), 0);
    EXPECT_EQ(GetShaderKeywordIndex("HDR_LIGHT_PREPASS_ON"), 18);
    // Keywords are case-sensitive: "point" takes a new slot, while the built-in "POINT" is 3.
    EXPECT_EQ(GetShaderKeywordIndex("point"), 20);
    for (int i = 21; i < 64; ++i)
        EXPECT_EQ(GetShaderKeywordIndex("K" + std::to_string(i)), i);
    // Indices 0 to 63 are now taken, one for each bit of the mask. Further names all get 64, which
    // stands for no slot.
    EXPECT_EQ(GetShaderKeywordIndex("OVERFLOW1"), 64);
    EXPECT_EQ(GetShaderKeywordIndex("OVERFLOW2"), 64);

    g_ShaderKeywords.Reset();
    EnableShaderKeyword("LIGHTMAP_ON");
    EXPECT_EQ(g_ShaderKeywords.GetMask(), 1ull << 13);
    // Index 64 has no bit in the mask, so enabling such a keyword must change nothing. Disabling
    // one that is not set is harmless too.
    EnableShaderKeyword("OVERFLOW1");
    DisableShaderKeyword("SPOT");
    EXPECT_EQ(g_ShaderKeywords.GetMask(), 1ull << 13);
    g_ShaderKeywords.Reset();

    // User slots are freed and built-in ones stay, so "BAR" takes the 19 that "FOO" had.
    CleanupShaderKeywords();
    EXPECT_EQ(GetShaderKeywordIndex("POINT"), 3);
    EXPECT_EQ(GetShaderKeywordIndex("BAR"), 19);
    CleanupShaderKeywords();
}

TEST(ShaderErrors, OrderAndDuplicates)
{
    ShaderErrors e;
    // An entry added with true as its third argument does not count for HasErrors, and an
    // identical second entry is dropped.
    e.AddError("w", 3, true);
    e.AddError("w", 3, true);
    EXPECT_EQ(e.Size(), 1u);
    EXPECT_FALSE(e.HasErrors());
    e.AddError("e", 12, false);
    e.AddError("a", 12, false);
    EXPECT_TRUE(e.HasErrors());
    std::vector<std::string> order;
    for (const auto& x : e)
        order.push_back(x.message);
    // Entries were added as w, e, a but are iterated in sorted order; the lower line number of "w"
    // does not bring it forward.
    EXPECT_EQ(order, (std::vector<std::string>{"a", "e", "w"}));
}
