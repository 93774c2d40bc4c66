/*
 * Checks saved property sheets in their stored form and in their exchange with runtime sheets.
 * Write and Read push a sheet through the binary transfer code in memory, and Bytes builds the
 * expected data by hand for comparison. Other tests copy values between saved and runtime sheets,
 * and the last one inspects the type tree and remaps texture references. Tests that create a
 * runtime sheet initialise the runtime first, and release the sheet before cleaning up.
 */
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/shaders/SavedPropertySheet.h"
#include "Runtime/shaders/LumaformRuntime.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/ShaderTexture.h"
#include "Runtime/shaders/TextureEnvironment.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Lumaform;

namespace
{
// The byte form written independently of the transfer code.
struct Bytes
{
    std::vector<uint8_t> b;
    void U32(uint32_t v)
    {
        // Emits the lowest byte first, so the expected data is little-endian whatever machine runs
        // the test.
        for (int i = 0; i < 4; ++i)
            b.push_back((uint8_t)(v >> (8 * i)));
    }
    void F32(float f)
    {
        uint32_t v;
        // Copies the bit pattern; reading the float through an integer pointer would break the
        // aliasing rules.
        memcpy(&v, &f, 4);
        U32(v);
    }
    void Str(const std::string& s)
    {
        U32((uint32_t)s.size());
        b.insert(b.end(), s.begin(), s.end());
        // Pads the whole buffer, not just the string, to a multiple of four. "_SavedTex" has 9
        // characters, so after its 4-byte length it takes 3 zero bytes when the string starts on
        // an aligned position.
        while (b.size() % 4)
            b.push_back(0);
    }
};

std::vector<uint8_t> Write(SavedPropertySheet& sheet)
{
    DynamicArray<UInt8> bytes;
    MemoryCacheWriter cacher(bytes);
    BinaryObjectWriter writer(0);
    writer.GetCachedWriter().InitWrite(cacher);
    writer.Transfer(sheet, "m_SavedProperties");
    // Has to come before the copy below, so that the writer has finished with the buffer when it
    // is read.
    writer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

bool Read(const std::vector<uint8_t>& data, SavedPropertySheet& sheet)
{
    DynamicArray<UInt8> bytes;
    for (uint8_t c : data)
        bytes.push_back(c);
    MemoryCacheReader cacher(bytes);
    BinaryObjectReader reader(0);
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    reader.Transfer(sheet, "m_SavedProperties");
    // True only if reading stopped exactly at the end, so leftover bytes count as a failure too.
    return reader.GetCachedReader().End() == bytes.size();
}

// A global because the colour space query is a plain function without arguments; tests switch the
// space by changing this value.
int g_ColorSpace = kGammaColorSpace;
int ColorSpace()
{
    return g_ColorSpace;
}
} // namespace

TEST(SavedPropertySheet, BinaryRoundTripMatchesGoldenBytes)
{
    // Interned in this order, so the maps' key order is known.
    FastPropertyName tex("_SavedTex"), gloss("_SavedGloss"), alpha("_SavedAlpha"), color("_SavedColor");
    SavedPropertySheet sheet;
    KavraTexEnv env;
    env.m_Texture.SetInstanceID(5);
    env.m_Scale = Vector2f(2, 1);
    env.m_Offset = Vector2f(0.5f, 0);
    sheet.m_TexEnvs[tex] = env;
    sheet.m_Floats[gloss] = 0.5f;
    sheet.m_Floats[alpha] = 1;
    sheet.m_Colors[color] = ColorRGBAf(1, 0.5f, 0.25f, 1);

    Bytes g;
    // Each of the three maps is written as a count followed by its name and value pairs: textures,
    // then floats, then colours.
    g.U32(1);
    g.Str("_SavedTex");
    g.U32(5); // m_FileID (no file: the instance ID)
    g.U32(0); // m_PathID
    g.F32(2);
    g.F32(1);
    g.F32(0.5f);
    g.F32(0);
    g.U32(2);
    // Gloss comes before alpha because the keys sort by the order in which the names were
    // interned, not alphabetically.
    g.Str("_SavedGloss");
    g.F32(0.5f);
    g.Str("_SavedAlpha");
    g.F32(1);
    g.U32(1);
    g.Str("_SavedColor");
    g.F32(1);
    g.F32(0.5f);
    g.F32(0.25f);
    g.F32(1);

    std::vector<uint8_t> written = Write(sheet);
    EXPECT_EQ(written, g.b);

    SavedPropertySheet back;
    ASSERT_TRUE(Read(written, back));
    // Writing the sheet again and comparing bytes covers every stored field without listing them.
    EXPECT_EQ(Write(back), g.b);
    EXPECT_EQ(back.m_TexEnvs.at(tex).m_Texture.GetInstanceID(), 5);
    EXPECT_EQ(back.m_Colors.at(color).b, 0.25f);
}

TEST(SavedPropertySheet, ReadingKeepsTheFirstOfTwoEqualNames)
{
    Bytes g;
    // An empty texture map, two floats with the same name and an empty colour map. The value 1 has
    // to win over the later 2.
    g.U32(0);
    g.U32(2);
    g.Str("_DupFloat");
    g.F32(1);
    g.Str("_DupFloat");
    g.F32(2);
    g.U32(0);
    SavedPropertySheet sheet;
    ASSERT_TRUE(Read(g.b, sheet));
    ASSERT_EQ(sheet.m_Floats.size(), 1u);
    EXPECT_EQ(sheet.m_Floats.begin()->second, 1);

    // A count larger than the data is refused, not allocated.
    Bytes bad;
    bad.U32(0x7FFFFFFF);
    SavedPropertySheet junk;
    // The result is ignored on purpose; what counts is that no entries were created.
    Read(bad.b, junk);
    EXPECT_TRUE(junk.m_TexEnvs.empty());
}

TEST(SavedPropertySheet, AssignToRuntimeSheetConvertsColoursInLinearSpace)
{
    InitializeLumaform();
    SetActiveColorSpaceQuery(&ColorSpace);
    FastPropertyName tint("_SavedTint"), vec("_SavedVec"), f("_SavedF"), missing("_SavedMissing");
    SavedPropertySheet saved;
    // Both colours are equal, but only tint is registered as a colour name below. Any difference
    // in the results therefore comes from that registration.
    saved.m_Colors[tint] = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    saved.m_Colors[vec] = ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f);
    saved.m_Floats[f] = 3;
    saved.m_Floats[missing] = 9;

    for (int space : {kLinearColorSpace, kGammaColorSpace})
    {
        g_ColorSpace = space;
        RuntimePropertySheet* runtime = new RuntimePropertySheet();
        // Assignment touches only properties the runtime sheet already has, so they are created
        // first. The starting value 1 differs from the saved 0.5, so a skipped assignment would be
        // noticed.
        runtime->SetVector(tint, Vector4f(1, 1, 1, 1));
        runtime->SetVector(vec, Vector4f(1, 1, 1, 1));
        runtime->AddColorPropertyName(tint);
        runtime->SetFloat(f, 0);
        saved.AssignDefinedPropertiesTo(*runtime);
        float expected = space == kLinearColorSpace ? GammaToLinearSpace(0.5f) : 0.5f;
        EXPECT_NEAR(runtime->GetVector(tint).x, expected, 1e-6);
        // Alpha is not converted: it stays 0.5 in both colour spaces.
        EXPECT_NEAR(runtime->GetVector(tint).w, 0.5f, 1e-6);
        EXPECT_EQ(runtime->GetVector(vec).x, 0.5f);
        EXPECT_EQ(runtime->GetFloat(f), 3);
        // A saved float unknown to the runtime sheet must not be added to it.
        EXPECT_FALSE(runtime->HasProperty(missing));
        runtime->Release();
    }
    EXPECT_NEAR(GammaToLinearSpace(0.5f), 0.214f, 0.001f);
    // The query is global, so it is cleared here to keep it from affecting later tests.
    SetActiveColorSpaceQuery(nullptr);
    CleanupLumaform();
}

TEST(SavedPropertySheet, AddNewPropertiesSkipsCompanions)
{
    InitializeLumaform();
    RuntimePropertySheet* runtime = new RuntimePropertySheet();
    FastPropertyName tex("_NewTex"), f("_NewF"), c("_NewC");
    runtime->SetFloat(f, 2);
    runtime->SetVector(c, Vector4f(1, 2, 3, 4));
    // Setting the scale creates the texture property along with its "_ST" vector, which is the
    // companion that must not be saved as a colour.
    runtime->SetTextureScale(tex, 3, 4);
    runtime->SetTextureOffset(tex, 0.5f, 0.25f);

    SavedPropertySheet saved;
    saved.m_Floats[f] = 7;
    // Returns true because the colour and the texture were new. The saved float keeps its 7 and
    // does not take the runtime's 2.
    EXPECT_TRUE(saved.AddNewPropertiesFrom(*runtime));
    EXPECT_EQ(saved.m_Floats.at(f), 7);
    // Only "_NewC" is counted; the placement is stored in the texture entry instead.
    EXPECT_EQ(saved.m_Colors.size(), 1u);
    EXPECT_EQ(saved.m_Colors.at(c).a, 4);
    EXPECT_EQ(saved.m_TexEnvs.at(tex).m_Scale.x, 3);
    EXPECT_EQ(saved.m_TexEnvs.at(tex).m_Offset.y, 0.25f);
    // Everything is present by now, so a second call adds nothing and says so.
    EXPECT_FALSE(saved.AddNewPropertiesFrom(*runtime));

    SavedPropertySheet other;
    other.m_Floats[f] = 1;
    other.m_Floats[FastPropertyName("_OtherF")] = 5;
    // Only the absent "_OtherF" is taken over, which makes two floats; the existing 7 is not
    // replaced by 1.
    saved.AddMissingFrom(other);
    EXPECT_EQ(saved.m_Floats.at(f), 7);
    EXPECT_EQ(saved.m_Floats.size(), 2u);
    runtime->Release();
    CleanupLumaform();
}

namespace
{
// Keeps the ids it was asked about, in order, and answers with the id plus 100 so that a remapped
// reference is easy to recognise.
struct CountingFunctor : GenerateIDFunctor
{
    std::vector<int> seen;
    SInt32 GenerateInstanceID(SInt32 oldID, UInt32) override
    {
        seen.push_back(oldID);
        return oldID + 100;
    }
};
} // namespace

TEST(SavedPropertySheet, TypeTreeAndReferenceRemapping)
{
    SavedPropertySheet sheet;
    KavraTexEnv env;
    env.m_Texture.SetInstanceID(8);
    sheet.m_TexEnvs[FastPropertyName("_RemapTex")] = env;

    TypeTree root;
    TypeTreeBuilder builder(0, root);
    builder.Transfer(sheet, "m_SavedProperties");
    // The root itself describes the sheet, with the three maps as its direct children.
    const TypeTree& node = root;
    EXPECT_EQ(node.m_Type, "KavraPropertySheet");
    EXPECT_EQ(node.m_Version, 2);
    ASSERT_EQ(node.m_Children.size(), 3u);
    // The iterator is advanced inside the checks below, so they depend on their order.
    auto child = node.m_Children.begin();
    EXPECT_EQ(child->m_Name, "m_TexEnvs");
    EXPECT_EQ(child->m_Type, "map");
    EXPECT_EQ((++child)->m_Name, "m_Floats");
    EXPECT_EQ((++child)->m_Name, "m_Colors");

    CountingFunctor functor;
    ReferenceRemapper remapper(0, true);
    remapper.SetGenerateIDFunctor(&functor);
    remapper.Transfer(sheet, "m_SavedProperties");
    // The sheet holds one texture reference, so the functor must be asked exactly once, with id 8.
    // The answer 108 is then written back into the sheet itself.
    EXPECT_EQ(functor.seen, std::vector<int>{8});
    EXPECT_EQ(sheet.m_TexEnvs.begin()->second.m_Texture.GetInstanceID(), 108);
}
