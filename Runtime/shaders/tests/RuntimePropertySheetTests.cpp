/*
 * Checks how property sheets store values, how texture environments follow their textures, and in
 * what order lookups try their sources. Most tests set a property on a sheet and read it back,
 * often through the companion vectors whose names end in "_ST" and "_TexelSize". The fixture
 * initialises the runtime before each of its tests and cleans it up afterwards, so global and
 * built-in values do not carry over by way of the test code. LogCapture objects are created just
 * before the step whose messages matter.
 */
#include "Runtime/foundation/LogReport.h"
#include "Runtime/shaders/LumaformRuntime.h"
#include "Runtime/shaders/RuntimePropertySheet.h"
#include "Runtime/shaders/ShaderTags.h"
#include "Runtime/shaders/ShaderTexture.h"
#include "Runtime/shaders/TextureEnvironment.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Lumaform;

namespace
{
// Releases the sheet when the scope ends, which also covers a test that returns early from a
// failed ASSERT.
struct SheetHolder
{
    RuntimePropertySheet* sheet = new RuntimePropertySheet();
    ~SheetHolder() { sheet->Release(); }
    RuntimePropertySheet* operator->() { return sheet; }
};

// Uses EXPECT and not ASSERT, so one failure still lets the other components be reported. The
// comparison tolerates small float rounding differences.
void ExpectVector(const Vector4f& v, float x, float y, float z, float w)
{
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
    EXPECT_FLOAT_EQ(v.w, w);
}

class LumaformRuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override { InitializeLumaform(); }
    void TearDown() override { CleanupLumaform(); }
};
} // namespace

TEST_F(LumaformRuntimeTest, TextureCompanions)
{
    SheetHolder s;
    SimpleShaderTexture tex(7, kTexDim2D, 64, 32);
    FastPropertyName mainTex("_MainTex");
    s->SetTexture(mainTex, &tex);
    // The layout is 1/width, 1/height, width, height, so a 64 by 32 texture gives 1/64, 1/32, 64,
    // 32.
    ExpectVector(s->GetVector(FastPropertyName("_MainTex_TexelSize")), 1.0f / 64, 1.0f / 32, 64, 32);
    // Nobody has set a placement yet, so the vector holds scale 1, 1 and offset 0, 0.
    ExpectVector(s->GetVector(FastPropertyName("_MainTex_ST")), 1, 1, 0, 0);
    EXPECT_TRUE(s->HasProperty(mainTex));
    EXPECT_TRUE(s->HasProperty(FastPropertyName("_MainTex_ST")));
    EXPECT_EQ(s->GetTexEnv(mainTex)->m_EffectiveTextureID, 7u);
    EXPECT_EQ(tex.GetTextureUserCount(), 1u);

    // Clearing reports nothing and resets the texel size.
    LogCapture logged;
    s->SetTexture(mainTex, nullptr);
    ExpectVector(s->GetVector(FastPropertyName("_MainTex_TexelSize")), 1, 1, 1, 1);
    EXPECT_EQ(logged.Count(), 0u);
    // The environment must leave the texture's user list when the texture is cleared, or it would
    // still be counted as a user.
    EXPECT_EQ(tex.GetTextureUserCount(), 0u);
}

// A companion vector may be written before its texture property exists. Creating the property must
// take over those values and not reset them to scale 1 and offset 0.
TEST_F(LumaformRuntimeTest, ExistingCompanionIsAdopted)
{
    SheetHolder s;
    s->SetVectorComponents(FastPropertyName("_Detail_ST"), 2, 2, 0.5f, 0.5f);
    s->GetOrCreateTextureProperty(FastPropertyName("_Detail"));
    ExpectVector(s->GetVector(FastPropertyName("_Detail_ST")), 2, 2, 0.5f, 0.5f);
    // Changing the offset replaces only z and w; the adopted scale of 2, 2 has to survive.
    s->SetTextureOffset(FastPropertyName("_Detail"), 0.25f, 0);
    ExpectVector(s->GetVector(FastPropertyName("_Detail_ST")), 2, 2, 0.25f, 0);
}

TEST_F(LumaformRuntimeTest, DimensionMismatchReportsTwiceAndAssigns)
{
    SheetHolder s;
    SimpleShaderTexture cube(9, kTexDimCube, 16, 16);
    FastPropertyName mainTex("_MainTex");
    // Sets the declared dimension by hand, which is what gives the cube texture something to clash
    // with.
    s->GetOrCreateTextureProperty(mainTex).texEnv->m_PropertyDimension = kTexDim2D;
    LogCapture logged;
    s->SetTexture(mainTex, &cube);
    auto entries = logged.Entries();
    // Must be an ASSERT, since the lines below index both entries.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].message, "Error assigning cubemap texture to 2D texture property: Dimensions must match");
    EXPECT_EQ(entries[1].message,
              "Error assigning cubemap texture to 2D texture property '_MainTex': Dimensions must match");
    EXPECT_EQ(entries[1].mode, kLogModeError);
    // The mismatch is only reported: the texture is assigned all the same, so its id 9 is found
    // here.
    EXPECT_EQ(s->GetTexEnv(mainTex)->m_TextureID, 9u);

    logged.Clear();
    // This property has no declared dimension, so a texture of any dimension is accepted without a
    // message.
    FastPropertyName any("_AnyTex");
    s->SetTexture(any, &cube);
    EXPECT_EQ(logged.Count(), 0u);
}

// Follows one array through a shrink and a growth. The exact pointer and store sizes are checked,
// so a change to how slots are reused will show up here.
TEST_F(LumaformRuntimeTest, ArraysAndVectors)
{
    SheetHolder s;
    FastPropertyName m("_Mat");
    float values[20];
    for (int i = 0; i < 20; ++i)
        values[i] = (float)i;
    s->SetArray(m, 16, values);
    int count = 0;
    const float* first = s->GetArray(m, &count);
    EXPECT_EQ(count, 16);
    // Four values fit in the slot of 16, so the array stays at the same address and only its count
    // drops.
    s->SetArray(m, 4, values + 4);
    EXPECT_EQ(s->GetArray(m, &count), first);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(s->GetArray(m)[0], 4.0f);
    // Twenty values no longer fit in the old slot, so the array gets a new one. Do not use first
    // after this call.
    s->SetArray(m, 20, values);
    const float* moved = s->GetArray(m, &count);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(moved - s->GetArray(m), 0);
    // The old slot is not given back: 16 floats from the first array plus 20 from the new one make
    // 36.
    EXPECT_EQ(s->GetValueStoreSize(), 36u);
    EXPECT_EQ(s->GetValueStoreCapacity(), 36u);
    EXPECT_EQ(s->GetArray(FastPropertyName("_Nope")), nullptr);

    // Setting one component of an unknown vector creates it, with zero in the other three.
    s->SetVectorComponent(FastPropertyName("_V"), 2, 5);
    ExpectVector(s->GetVector(FastPropertyName("_V")), 0, 0, 5, 0);
}

// Walks through the lookup order: no name, built-in value, sheet, global sheet, not found. The
// source output tells which step answered, which matters because a missing value and a stored zero
// both return 0.
TEST_F(LumaformRuntimeTest, ValueLookups)
{
    SheetHolder s;
    int source = -1;
    EXPECT_EQ(RuntimePropertySheet::FindFloatValue(s.sheet, FastPropertyName(), source), 0);
    EXPECT_EQ(source, kShaderValueNoName);

    FastPropertyName time("_Time");
    // Relies on slot 63 being the one that "_Time" maps to. A float lookup reads the first
    // component, 3.
    GetBuiltinParamValues().SetVector(63, 3, 4, 5, 6);
    // The sheet's own 99 must lose, because built-in names are answered before the sheet is looked
    // at.
    s->SetFloat(time, 99);
    EXPECT_EQ(RuntimePropertySheet::FindFloatValue(s.sheet, time, source), 3);
    EXPECT_EQ(source, kShaderValueBuiltin);

    FastPropertyName a("_LookupA");
    // The global value 2 is used only while the sheet lacks the name; setting 1 on the sheet below
    // then hides it.
    GetGlobalProperties()->SetFloat(a, 2);
    EXPECT_EQ(RuntimePropertySheet::FindFloatValue(s.sheet, a, source), 2);
    EXPECT_EQ(source, kShaderValueFromGlobal);
    s->SetFloat(a, 1);
    EXPECT_EQ(RuntimePropertySheet::FindFloatValue(s.sheet, a, source), 1);
    EXPECT_EQ(source, kShaderValueFromSheet);
    EXPECT_EQ(RuntimePropertySheet::FindFloatValue(s.sheet, FastPropertyName("_LookupMissing"), source), 0);
    EXPECT_EQ(source, kShaderValueNotFound);

    int count;
    // A missing matrix yields identity values, so element 0 is 1 and element 1 is 0. The count is
    // still written, as 16.
    const float* id = RuntimePropertySheet::FindMatrixValue(s.sheet, FastPropertyName("_NoMatrix"), 16, count, source);
    EXPECT_EQ(source, kShaderValueNotFound);
    EXPECT_EQ(count, 16);
    EXPECT_EQ(id[0], 1);
    EXPECT_EQ(id[1], 0);

    // An unknown texture returns a shared default environment for the requested dimension, so the
    // test compares addresses. Writing to this reference would alter the default for everyone.
    TextureEnvironment& cube =
        RuntimePropertySheet::FindTexEnv(s.sheet, FastPropertyName("_Unknown"), kTexDimCube, source);
    EXPECT_EQ(source, kShaderValueNotFound);
    EXPECT_EQ(&cube, &GetDefaultTexEnv(kTexDimCube));
    EXPECT_EQ(cube.m_PropertyDimension, kTexDimCube);
}

TEST_F(LumaformRuntimeTest, DefaultTextureFallsBackToBuiltin)
{
    SheetHolder s;
    TextureEnvironment& white = GetBuiltinTexEnv(0);
    // Gives the built-in environment a recognisable id without any texture object behind it.
    white.SetTexture(77, kTexDim2D, nullptr, nullptr);
    FastPropertyName p("_WithDefault");
    s->GetOrCreateTextureProperty(p).texEnv->InitFromDeclaration("", "white", kTexDim2D, 0);
    int source;
    TextureEnvironment& found = RuntimePropertySheet::FindTexEnv(s.sheet, p, kTexDim2D, source);
    // With no texture assigned, the lookup returns the built-in environment itself and not a copy
    // held by the sheet.
    EXPECT_EQ(&found, &white);
    EXPECT_EQ(source, kShaderValueBuiltin);
    s->SetTexture(p, nullptr);
    // Assigning null brings the default back: the sheet's own environment takes the effective id
    // 77 from it.
    EXPECT_EQ(s->GetTexEnv(p)->m_EffectiveTextureID, 77u);
}

TEST_F(LumaformRuntimeTest, LerpAndCopy)
{
    SheetHolder a, b, out;
    FastPropertyName f("_LerpF");
    a->SetFloat(f, 4);
    // Sheet b has no such float, so it counts as 0: 4 + (0 - 4) * 0.25 = 3.
    out->LerpProperties(*a.sheet, *b.sheet, 0.25f);
    EXPECT_FLOAT_EQ(out->GetFloat(f), 3);

    SimpleShaderTexture tex(3, kTexDim2D, 8, 4);
    a->SetTextureWithPlacement(FastPropertyName("_Copied"), &tex, 2, 3, 0.5f, 0.25f);
    RuntimePropertySheet* copy = new RuntimePropertySheet(*a.sheet);
    EXPECT_EQ(copy->GetOwner(), nullptr);
    // The copy must have its own environment that points back to the copy; sharing one would let
    // changes in either sheet reach the other.
    EXPECT_NE(copy->GetTexEnv(FastPropertyName("_Copied")), a->GetTexEnv(FastPropertyName("_Copied")));
    EXPECT_EQ(copy->GetTexEnv(FastPropertyName("_Copied"))->m_OwnerSheet, copy);
    ExpectVector(copy->GetVector(FastPropertyName("_Copied_ST")), 2, 3, 0.5f, 0.25f);
    ExpectVector(copy->GetVector(FastPropertyName("_Copied_TexelSize")), 0.125f, 0.25f, 8, 4);
    // Both environments, the original and the copied one, are registered as users of the texture.
    EXPECT_EQ(tex.GetTextureUserCount(), 2u);
    // UV scale changes reach both sheets' "_ST".
    tex.SetUVScale(0.5f, 1);
    // The stored scale is multiplied by the texture's UV scale: 2 * 0.5 = 1 and 3 * 1 = 3. The
    // offset stays as it was.
    ExpectVector(copy->GetVector(FastPropertyName("_Copied_ST")), 1, 3, 0.5f, 0.25f);
    ExpectVector(a->GetVector(FastPropertyName("_Copied_ST")), 1, 3, 0.5f, 0.25f);
    // No SheetHolder owns the copy, so it is released by hand, and its environment then leaves the
    // user list.
    copy->Release();
    EXPECT_EQ(tex.GetTextureUserCount(), 1u);
}

// Users know their place in the texture's list: removing one moves the last
// into its place, a stale index is not trusted, and detached users hear of
// no more changes.
TEST_F(LumaformRuntimeTest, TextureUsersKeepTheirIndices)
{
    SimpleShaderTexture tex(5, kTexDim2D, 4, 4);
    // Registered in this order, the three take the indices 0, 1 and 2.
    TextureEnvironment a, b, c;
    for (TextureEnvironment* e : {&a, &b, &c})
        e->SetTexture(5, kTexDim2D, &tex, nullptr);
    EXPECT_EQ(c.m_TextureUserIndex, 2);
    b.SetTexture(0, kTexDimNone, nullptr, nullptr);
    EXPECT_EQ(b.m_Texture, nullptr);
    EXPECT_EQ(b.m_TextureUserIndex, -1);
    // Removing b from place 1 moved c there from place 2, and c was told its new index.
    EXPECT_EQ(c.m_TextureUserIndex, 1);
    EXPECT_EQ(tex.GetTextureUserCount(), 2u);
    tex.SetMipBias(0.5f);
    EXPECT_EQ(a.m_MipBias, 0.5f);
    EXPECT_EQ(c.m_MipBias, 0.5f);
    EXPECT_EQ(b.m_MipBias, 0.0f);

    // The index given is wrong on purpose: a sits at 0 while c sits at 1. The removal must go by
    // the user, so a leaves and c moves to 0.
    tex.RemoveTextureUser(&a, 1);
    EXPECT_EQ(a.m_Texture, nullptr);
    EXPECT_EQ(c.m_Texture, &tex);
    EXPECT_EQ(c.m_TextureUserIndex, 0);
    tex.RemoveTextureUser(&a, 0); // no longer a user: nothing happens
    EXPECT_EQ(tex.GetTextureUserCount(), 1u);

    tex.DetachAllTextureUsers();
    EXPECT_EQ(tex.GetTextureUserCount(), 0u);
    EXPECT_EQ(c.m_Texture, nullptr);
    EXPECT_EQ(c.m_TextureUserIndex, -1);
    tex.SetMipBias(1.0f);
    // Keeps the bias heard before detaching; the later change to 1 does not arrive.
    EXPECT_EQ(c.m_MipBias, 0.5f);
    // The environment still draws with the texture's id.
    EXPECT_EQ(c.m_TextureID, 5u);
}

TEST_F(LumaformRuntimeTest, TextureEnvironmentPlacementAndBinding)
{
    TextureEnvironment env;
    // As a float this is the next value above 1, not 1 itself. The scale must be snapped to
    // exactly 1 so that the matrix still counts as identity.
    env.SetScale(1.0000001f, 1);
    EXPECT_TRUE(env.m_MatrixIsIdentity);
    EXPECT_EQ(env.m_Placement[0], 1.0f);

    SimpleShaderTexture tex(5, kTexDim2D, 4, 4);
    // Set before the texture is assigned, so the environment has to pick up the scale on
    // assignment and not only on a later change.
    tex.SetUVScale(0.5f, 1);
    env.SetTexture(tex.GetTextureID(), kTexDim2D, &tex, nullptr);
    TextureBindingRecord rec;
    env.PrepareBinding(12, -1, nullptr, rec);
    EXPECT_EQ(rec.textureID, 5u);
    EXPECT_EQ(rec.nameId, 12);
    // Elements 0 and 5 are the diagonal entries for x and y, which carry the UV scale 0.5 and 1.
    EXPECT_EQ(rec.matrix[0], 0.5f);
    EXPECT_EQ(rec.matrix[5], 1.0f);
    // The masks check parts of the flags separately, so other bits may change without failing the
    // test.
    EXPECT_EQ(rec.flags & 0xF, 2u);
    EXPECT_EQ(rec.flags & 0x100, 0u);
}

// Decodes four packed words and checks the fields one by one. In these examples the highest byte
// is the scale: 0x01 gives 1 and 0x02 gives 2.
TEST(TextureCombiners, Decode)
{
    DecodedCombiner c = DecodeCombiner(0x01010000);
    EXPECT_EQ(c.scale, 1);
    EXPECT_EQ(c.source[0], 1);
    EXPECT_EQ(c.operand[0], 0);
    EXPECT_EQ(c.operation, 0);
    EXPECT_EQ(c.source[1], 0);
    EXPECT_EQ(c.source[2], 0);

    // Compared with the first word this one also sets bits 18 and 2, and operand 1 is expected for
    // both the first and the second source.
    DecodedCombiner a = DecodeCombiner(0x01050004);
    EXPECT_EQ(a.source[0], 1);
    EXPECT_EQ(a.operand[0], 1);
    EXPECT_EQ(a.source[1], 0);
    EXPECT_EQ(a.operand[1], 1);

    // Bits 8 and 9 of 0x8200 hold 2, the third source. Here and in the next word operand[2] equals
    // bits 10 and 11 with the lowest bit set: 0 gives 1 here, and 2 gives 3 below.
    DecodedCombiner lerp = DecodeCombiner(0x01018200);
    EXPECT_EQ(lerp.operation, kCombLerp);
    EXPECT_EQ(lerp.source[2], 2);
    EXPECT_EQ(lerp.operand[2], 1);

    DecodedCombiner mulSub = DecodeCombiner(0x0201E903);
    EXPECT_EQ(mulSub.operation, kCombMulSub);
    EXPECT_EQ(mulSub.source[2], 1);
    EXPECT_EQ(mulSub.operand[2], 3);
    EXPECT_EQ(mulSub.scale, 2);
}

// Does not use the fixture, because it has to control initialisation and cleanup itself.
TEST(LumaformRuntime, InitializeOnceAndCleanup)
{
    InitializeLumaform();
    RuntimePropertySheet* global = GetGlobalProperties();
    ASSERT_NE(global, nullptr);
    // The second call must keep the existing global sheet. Calls are not counted either: the
    // single cleanup below undoes both.
    InitializeLumaform();
    EXPECT_EQ(GetGlobalProperties(), global);
    // This is the largest signed 32-bit integer, so the initial maximum excludes no level of
    // detail.
    EXPECT_EQ(GetGlobalMaximumShaderLOD(), 2147483647);
    EXPECT_EQ(GetDefaultTexEnv(3).m_TextureDimension, 3);
    CleanupLumaform();
    EXPECT_EQ(GetGlobalProperties(), nullptr);
    // After cleanup a tag lookup answers 0 instead of registering the new name.
    EXPECT_EQ(GetShaderTagID("AfterCleanup"), 0);
}

TEST_F(LumaformRuntimeTest, BuiltinCompanionAndTextureById)
{
    SheetHolder s;
    // "_LightTextureB0_TexelSize" is a built-in vector: the sheet writes the device's value.
    SimpleShaderTexture tex(4, kTexDim2D, 1024, 1);
    FastPropertyName atten("_LightTextureB0");
    s->SetTexture(atten, &tex);
    // Relies on slot 97 being the built-in vector for this texel size. With width 1024, x is
    // 1/1024 and z is 1024.
    const float* device = GetBuiltinParamValues().GetVector(97);
    EXPECT_FLOAT_EQ(device[0], 1.0f / 1024);
    EXPECT_FLOAT_EQ(device[2], 1024);
    // The value went to the built-in slot, so the sheet must not gain a property of its own under
    // that name.
    EXPECT_FALSE(s->HasProperty(FastPropertyName("_LightTextureB0_TexelSize")));

    FastPropertyName rt("_CameraBuffer");
    // There is no texture object to ask, so the caller passes the size, its inverses and the UV
    // scale. They end up in the companion vectors as given.
    s->SetTextureById(rt, 33, 640, 480, 1.0f / 640, 1.0f / 480, 0.5f, 1);
    ExpectVector(s->GetVector(FastPropertyName("_CameraBuffer_TexelSize")), 1.0f / 640, 1.0f / 480, 640, 480);
    ExpectVector(s->GetVector(FastPropertyName("_CameraBuffer_ST")), 0.5f, 1, 0, 0);
    int dim, texGen;
    RuntimePropertySheet::FindTexEnvInfo(s.sheet, rt, dim, texGen);
    EXPECT_EQ(dim, kTexDim2D);
    RuntimePropertySheet::FindTexEnvInfo(s.sheet, FastPropertyName("_NoSuchTex"), dim, texGen);
    // An unknown name writes -1 to both outputs, so a caller can tell it from a real dimension.
    EXPECT_EQ(dim, -1);
    EXPECT_EQ(texGen, -1);
}
