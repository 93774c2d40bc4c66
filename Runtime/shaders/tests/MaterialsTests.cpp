/*
 * Checks shader programs, pass state, runtime shaders, the name mapper, materials and property
 * blocks, mostly without a graphics device. Fixture tests go from shader text through MakeShader
 * to the built RuntimeShader, and often on to a Material. Later tests apply passes to a recording
 * device and inspect the states and values it received, and one test compares the output of the
 * shader-check tool with stored text. Colour space, maximum LOD and blend capabilities are
 * process-wide, so tests that switch them put them back.
 */
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/math/MathUtils.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/persistence/MemoryCacher.h"
#include "Runtime/persistence/TransferBackEnds.h"
#include "Runtime/shaders/LumaformParseTree.h"
#include "Runtime/shaders/MaterialPropertyBlock.h"
#include "Runtime/shaders/ShaderErrors.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderProgram.h"
#include "Runtime/shaders/tests/MaterialsTestSupport.h"

#include <cstdio>
#include <cstring>
#include <memory>

using namespace Lumaform;
using materials_test::MaterialsFixture;

namespace
{
// The colour space query is installed as a plain function pointer, so the value it reports has to
// live in a global.
int g_ColorSpace = kGammaColorSpace;
int TestColorSpace()
{
    return g_ColorSpace;
}

// Switches to linear colour space for its lifetime. The destructor restores gamma and removes the
// query, also when a failed ASSERT leaves the test early.
struct LinearScope
{
    LinearScope()
    {
        g_ColorSpace = kLinearColorSpace;
        SetActiveColorSpaceQuery(&TestColorSpace);
    }
    ~LinearScope()
    {
        g_ColorSpace = kGammaColorSpace;
        SetActiveColorSpaceQuery(nullptr);
    }
};

// A program of variants with the given keyword masks (no device: every
// variant is accepted).
Program* MakeProgram(const std::vector<uint64_t>& masks)
{
    ParserProgram parsed;
    for (uint64_t m : masks)
    {
        auto sp = std::make_unique<ParserSubProgram>();
        sp->m_Source = "variant";
        sp->m_Keywords = m;
        parsed.m_SubPrograms.push_back(std::move(sp));
    }
    ShaderErrors errors;
    std::set<int> referenced;
    // The caller owns the program's one reference and gives it up with Release.
    return CreateProgram(parsed, kProgramVertex, -1, errors, referenced);
}

std::vector<uint8_t> WriteObject(Object& o)
{
    DynamicArray<UInt8> bytes;
    MemoryCacheWriter cacher(bytes);
    BinaryObjectWriter writer(0);
    writer.GetCachedWriter().InitWrite(cacher);
    o.BinaryWriteTransfer(writer);
    // The stream is completed before the bytes are copied out, so the returned vector holds
    // everything that was written.
    writer.GetCachedWriter().CompleteWriting();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

void ReadObject(const std::vector<uint8_t>& data, Object& o)
{
    DynamicArray<UInt8> bytes;
    for (uint8_t c : data)
        bytes.push_back(c);
    MemoryCacheReader cacher(bytes);
    BinaryObjectReader reader(0);
    reader.GetCachedReader().InitRead(cacher, 0, bytes.size());
    o.BinaryReadTransfer(reader);
    reader.GetCachedReader().End();
}

// The pass takes its cull mode, colour and texture from properties, while _Shininess is declared
// but not used by it. Several tests rely on the defaults, such as _Cull = 2 and the green value
// 0.5 in _Color.
const char* const kColorShader = R"(Shader "Test/Color" {
Properties {
    _Color ("Main Color", Color) = (1, 0.5, 0.25, 1)
    _Cull ("Cull", Float) = 2
    _Shininess ("Shininess", Range (0.01, 1)) = 0.7
    _MainTex ("Base", 2D) = "white" { }
}
SubShader {
    Tags { "Queue" = "Transparent" "RenderType" = "Clear" }
    Pass { Cull [_Cull] Color [_Color] SetTexture [_MainTex] { combine texture * primary } }
}
})";
} // namespace

// Programs ------------------------------------------------------------------

TEST(ShaderPrograms, FindBestSubProgramTable)
{
    // The rows fit a choice by the most shared keywords, with the first variant winning a tie. For
    // A | B | C, the variants A | B and A | C share two keywords each, so index 0 is expected. No
    // variants at all gives null.
    const uint64_t A = 1, B = 2, C = 4;
    struct Case
    {
        std::vector<uint64_t> variants;
        uint64_t keywords;
        int expected;
    } cases[] = {
        {{0, A}, A, 1}, {{B, A | B}, A, 1}, {{A | B, A | C}, A | B | C, 0}, {{A, B}, 0, 0}, {{}, A, -1},
    };
    for (const Case& c : cases)
    {
        Program* p = MakeProgram(c.variants);
        SubProgram* best = p->FindBestSubProgram(c.keywords);
        if (c.expected < 0)
            EXPECT_EQ(nullptr, best);
        else
            EXPECT_EQ(p->GetSubProgramAt((size_t)c.expected), best);
        p->Release();
    }
}

TEST(ShaderPrograms, CacheKeepsChoiceAndTakesTheFullKeywordSet)
{
    Program* p = MakeProgram({0, 1, 2});
    // The argument here is a keyword mask, while GetSubProgramAt takes an index. Mask 1 picks the
    // variant whose mask is 1, which also happens to sit at index 1.
    SubProgram* first = p->GetSubProgram(1);
    EXPECT_EQ(p->GetSubProgramAt(1), first);
    EXPECT_EQ(first, p->GetSubProgram(1));
    // All 64 bits set is the map's reserved key elsewhere: it must still work.
    SubProgram* all = p->GetSubProgram(~0ull);
    EXPECT_NE(nullptr, all);
    EXPECT_EQ(all, p->GetSubProgram(~0ull));
    EXPECT_EQ(HashKeywordMask(5), HashKeywordMask(5));
    p->Release();
}

TEST(ShaderPrograms, NativeShadowOnlyVariantsLeaveProgramUnusable)
{
    // The program's single variant asks for native shadow maps. With that capability off the
    // variant is dropped, and a program left without variants must not count as usable.
    const int native = GetShaderKeywordIndex("SHADOWS_NATIVE");
    ASSERT_GE(native, 0);
    gGraphicsCaps.hasNativeShadowMap = false;
    Program* p = MakeProgram({(uint64_t)1 << native});
    EXPECT_EQ(0u, p->GetSubProgramCount());
    EXPECT_FALSE(p->IsUsable());
    p->Release();
}

// Pass state ----------------------------------------------------------------

TEST(PassState, CellsClampAndStencilFaces)
{
    PassState s;
    // Out-of-range values are limited in different ways: the read mask keeps its low eight bits,
    // 300 - 256 = 44, the blend factor 12 is held at 10, and the cull mode -1 becomes 0.
    s.m_StencilReadMask = BoundFloat(300, -1);
    s.m_Blend[0] = BoundFloat(12, -1);
    s.m_Cull = BoundFloat(-1, -1);
    const GfxRasterState r = s.EvaluateRasterDesc(nullptr);
    EXPECT_EQ(0, r.cullMode);
    EXPECT_EQ(10, s.EvaluateBlendDesc(nullptr).srcBlend);
    EXPECT_EQ(44, s.EvaluateStencilDesc(nullptr, r).readMask);
    // A changed read mask alone does not switch the stencil test on.
    EXPECT_EQ(0, s.EvaluateStencilDesc(nullptr, r).stencilEnable);

    // A both-faces group: Cull Front drives the back faces only.
    s.m_Stencil[kStencilBoth][0] = BoundFloat(3, -1);
    s.m_Stencil[kStencilBoth][1] = BoundFloat(2, -1);
    GfxRasterState front;
    front.cullMode = kCullFront;
    GfxStencilState d = s.EvaluateStencilDesc(nullptr, front);
    EXPECT_EQ(1, d.stencilEnable);
    EXPECT_EQ(3, d.stencilFuncBack);
    EXPECT_EQ(2, d.stencilPassOpBack);
    // The front faces keep compare function 8, the value the lexer also gives for Always.
    EXPECT_EQ(8, d.stencilFuncFront);
    GfxRasterState off;
    off.cullMode = kCullOff;
    // With culling off, the both-faces group applies to front and back alike.
    d = s.EvaluateStencilDesc(nullptr, off);
    EXPECT_EQ(3, d.stencilFuncFront);
    EXPECT_EQ(3, d.stencilFuncBack);
}

TEST(PassState, SupportFollowsBlendCapabilities)
{
    PassBlendCaps saved = GetPassBlendCaps();
    GfxDeviceCaps savedCaps = gGraphicsCaps;
    // Separate alpha blending is reported as available so that it cannot be the reason a row is
    // rejected; the two flags in the table should decide.
    gGraphicsCaps.hasSeparateAlphaBlend = true;
    struct Case
    {
        int src, dst, op;
        bool ownSide, logic;
        bool expected;
    } cases[] = {
        {kBlendSrcColor, kBlendZero, 0, false, false, false},
        {kBlendDstColor, kBlendZero, 0, false, false, true},
        {kBlendOne, kBlendOne, 5, true, false, false},
        {kBlendOne, kBlendOne, 5, true, true, true},
    };
    for (const Case& c : cases)
    {
        // Source colour as the source factor needs ownSideColorFactors, whereas destination colour
        // in the same place does not. Blend operation 5 needs logicOps, as the last two rows show
        // by differing in that flag alone.
        PassState s;
        s.m_Blend[0] = BoundFloat((float)c.src, -1);
        s.m_Blend[2] = s.m_Blend[0];
        s.m_Blend[1] = BoundFloat((float)c.dst, -1);
        s.m_Blend[3] = s.m_Blend[1];
        s.m_Blend[4] = BoundFloat((float)c.op, -1);
        GetPassBlendCaps().ownSideColorFactors = c.ownSide;
        GetPassBlendCaps().logicOps = c.logic;
        EXPECT_EQ(c.expected, s.IsSupported()) << c.src << " " << c.dst << " " << c.op;
    }
    GetPassBlendCaps() = saved;
    gGraphicsCaps = savedCaps;
}

TEST(PassState, StateKeyOfNoPropertiesIsZero)
{
    // A sheet starts with one reference and has no public destructor, so it is ended with Release
    // and not with delete.
    RuntimePropertySheet* sheet = new RuntimePropertySheet();
    sheet->SetFloat(FastPropertyName("_X"), 3);
    // With a count of 0 no property is looked at, so the ID pointer may be null and the key is 0
    // even though the sheet holds a value.
    EXPECT_EQ(0u, ComputeStateKey(nullptr, 0, sheet));
    sheet->Release();
}

// Runtime shader --------------------------------------------------------------

TEST_F(MaterialsFixture, DeclaredStatePropertyUsesCallerKey)
{
    Shader* s = MakeShader(kColorShader);
    ASSERT_TRUE(s->IsSupported());
    RuntimeShader* rs = s->GetRuntimeShader();
    Pass* pass = rs->m_SubShaders[0]->m_Passes[0];
    // _Cull is declared in the Properties block, so the pass relies on the key its caller hands in
    // and does not ask for one hashed from values. It is the one property counted as state; _Color
    // and _MainTex are not.
    EXPECT_FALSE(pass->m_State.NeedsValueKey());
    ASSERT_EQ(1u, rs->m_StatePropertyIDs.size());
    EXPECT_EQ(3000, rs->m_Queue);
}

TEST_F(MaterialsFixture, UndeclaredStatePropertyHashesValues)
{
    Shader* s = MakeShader("Shader \"Test/Undeclared\" { SubShader { Pass { Blend [_Src] Zero } } }");
    ASSERT_TRUE(s->IsSupported());
    PassState& st = s->GetRuntimeShader()->m_SubShaders[0]->m_Passes[0]->m_State;
    // _Src is used by the pass but not declared, so a material's key cannot cover it and the key
    // has to be computed from current values.
    EXPECT_TRUE(st.NeedsValueKey());
    const FastPropertyName src("_Src");
    const size_t before = st.GetCacheSize();
    // With a null sheet the value comes from the global properties. The values 1 and 5 give
    // different keys, so the cache is expected to grow by two entries.
    GetGlobalProperties()->SetFloat(src, 1);
    st.GetDeviceStates(ComputeStateKey(st.GetStatePropertyIDs().data(), 1, nullptr), nullptr);
    GetGlobalProperties()->SetFloat(src, 5);
    st.GetDeviceStates(ComputeStateKey(st.GetStatePropertyIDs().data(), 1, nullptr), nullptr);
    EXPECT_EQ(before + 2, st.GetCacheSize());
}

TEST_F(MaterialsFixture, LightModesRenderPathsAndLOD)
{
    LogCapture log;
    Shader* s = MakeShader(R"(Shader "Test/Paths" {
        SubShader { LOD 600 Pass { Tags { "LightMode" = "ForwardBase" } } Pass { Tags { "LIGHTMODE" = "Deferred" } } }
        SubShader { LOD 300 Pass { Tags { "LightMode" = "PrePassBase" "RequireOptions" = "softvegetation" } } }
        SubShader { LOD 100 Pass { } Pass { Tags { "LightMode" = "Vertex" } } }
    })");
    RuntimeShader* rs = s->GetRuntimeShader();
    ASSERT_EQ(3u, rs->m_SubShaders.size());
    // The tag name matches in any case, since "LIGHTMODE" is understood, but the value Deferred is
    // unknown. It is logged and the pass ends up with light mode 0.
    EXPECT_TRUE(log.Contains("Invalid lightMode: Deferred"));
    EXPECT_EQ(4, rs->m_SubShaders[0]->m_Passes[0]->GetLightMode());
    EXPECT_EQ(0, rs->m_SubShaders[0]->m_Passes[1]->GetLightMode());
    EXPECT_EQ(1, rs->m_SubShaders[1]->m_Passes[0]->m_LightModeWord & 1);
    EXPECT_EQ(1, rs->m_SubShaders[2]->m_RenderPathFlags);
    // Forward comes from subshader 0; deferred only from a later one: dropped.
    EXPECT_EQ(0, rs->m_RenderPathSubShader[2]);
    EXPECT_EQ(-1, rs->m_RenderPathSubShader[3]);
    // A limit of 200 rules out the subshaders with LOD 600 and 300 and leaves index 2 with LOD
    // 100. A limit of 50 rules out all three, and the selection then returns to index 0.
    rs->SetMaximumLOD(200);
    EXPECT_EQ(2, rs->m_ActiveSubShader);
    rs->SetMaximumLOD(50);
    EXPECT_EQ(0, rs->m_ActiveSubShader);
}

TEST_F(MaterialsFixture, QueueTagErrorsKeepDefaults)
{
    LogCapture log;
    Shader* s = MakeShader("Shader \"Test/Q\" { SubShader { Tags { \"Queue\" = \"Geometryy\" } Pass { } } }");
    // An unknown queue name leaves the subshader at -1, meaning no queue of its own, and the
    // shader at the default 2000. The message is logged twice for the one tag.
    EXPECT_EQ(2000, s->GetRuntimeShader()->m_Queue);
    EXPECT_EQ(-1, s->GetRuntimeShader()->m_SubShaders[0]->m_Queue);
    EXPECT_EQ(2u, log.CountContaining("Undefined Queue: 'Geometryy'"));
}

TEST_F(MaterialsFixture, FallbackAndUsePassCyclesFindNothing)
{
    // Both shaders are registered before either is parsed, so that building A really finds B and
    // starts B's build while A is unfinished.
    Shader* a = MakePendingShader("Cycle/A", "Shader \"Cycle/A\" { SubShader { UsePass \"Cycle/B/P\" } "
                                             "SubShader { Pass { Name \"P\" } } Fallback \"Cycle/B\" }");
    Shader* b = MakePendingShader("Cycle/B", "Shader \"Cycle/B\" { SubShader { Pass { Name \"P\" } UsePass "
                                             "\"Cycle/A/P\" } SubShader { Pass { } } Fallback \"Cycle/A\" }");
    // Parsing A pulls in B. A then loses its first subshader, keeps the one that holds pass "P"
    // and gains B's single subshader through Fallback: 1 + 1 = 2.
    a->EnsureParsed();
    ASSERT_TRUE(a->IsSupported());
    ASSERT_TRUE(b->IsSupported());
    // B was built inside A's build: its references to A found nothing.
    EXPECT_EQ(1u, b->GetRuntimeShader()->m_SubShaders.size());
    // A's UsePass found no pass "P" in B's first surviving subshader.
    EXPECT_EQ(2u, a->GetRuntimeShader()->m_SubShaders.size());
    // Reparsing B while A shares its passes leaves A's copies alive.
    DynamicArray<Shader*> list = {b, a};
    ReparseAllShaders(list);
    EXPECT_TRUE(a->IsSupported());
    // With A already built, B's UsePass finds A's pass "P", so B keeps both its own subshaders and
    // adds A's two through Fallback: 2 + 2 = 4.
    EXPECT_EQ(4u, b->GetRuntimeShader()->m_SubShaders.size());
}

TEST_F(MaterialsFixture, ErrorFallbackQueue)
{
    Shader* s = MakeShader(kColorShader);
    Shader* gone = MakeShader("Shader \"Test/Gone\" { SubShader { Pass { } } }");
    // The queue has to cope with a shader queued twice, a null, and a shader that is destroyed
    // between queueing and applying. The surviving shader must end up on the shared error runtime
    // shader and report itself as unsupported.
    QueueShaderForErrorFallback(s);
    QueueShaderForErrorFallback(s);
    QueueShaderForErrorFallback(gone);
    QueueShaderForErrorFallback(nullptr);
    DestroySingleObject(gone);
    ApplyQueuedErrorFallbacks();
    EXPECT_FALSE(s->IsSupported());
    EXPECT_EQ(GetErrorRuntimeShader(), s->GetRuntimeShader());
}

TEST_F(MaterialsFixture, GlobalMaximumLODReselectsEveryShader)
{
    Shader* s = MakeShader("Shader \"Test/L\" { SubShader { LOD 300 Pass { } } SubShader { LOD 100 Pass { } } }");
    EXPECT_EQ(0, s->GetActiveSubShaderIndex());
    // A limit of 200 excludes the LOD 300 subshader in a shader that already exists, without
    // reparsing it. INT_MAX then lifts the limit again for later tests.
    SetGlobalMaximumLOD(200);
    EXPECT_EQ(1, s->GetActiveSubShaderIndex());
    SetGlobalMaximumLOD(INT_MAX);
    EXPECT_EQ(0, s->GetActiveSubShaderIndex());
}

TEST_F(MaterialsFixture, ShadowCasterRespectsForceNoShadowCasting)
{
    Shader* s = MakeShader(R"(Shader "Test/Shadow" {
        SubShader { Tags { "ForceNoShadowCasting" = "True" } Pass { } }
        SubShader { Pass { Tags { "LightMode" = "ShadowCaster" } } }
    })");
    // The caster pass sits in subshader 1 and is cached for the whole shader. Asking on behalf of
    // subshader 0 must still give null, because that subshader's tag forbids shadow casting.
    ASSERT_NE(nullptr, s->GetCachedShadowCasterPass());
    EXPECT_EQ(nullptr, s->GetShadowCasterPass(0));
    EXPECT_EQ(s->GetCachedShadowCasterPass(), s->GetShadowCasterPass(1));
}

TEST_F(MaterialsFixture, ShaderWritesBakedAndBoundsDependencies)
{
    Shader* s = MakeShader(kColorShader);
    // Adds one dependency so that the written data holds a count of 1, which the second half of
    // the test overwrites.
    s->GetDependencies().push_back(PPtr<Shader>(GetErrorShader()));
    std::vector<uint8_t> bytes = WriteObject(*s);
    Shader* copy = Track(NewObjectFromCode<Shader>());
    ReadObject(bytes, *copy);
    EXPECT_TRUE(copy->IsBaked());
    EXPECT_EQ(1u, copy->GetDependencies().size());

    // A corrupt dependency count larger than the bytes left reads as empty.
    const std::string& script = s->GetScript();
    // Strings are stored as a four-byte length and then the characters, padded to a multiple of
    // four: ten characters take 4 + ((10 + 3) & ~3) = 16 bytes. Stepping over the three strings
    // that come first leads to the dependency count, so this walk has to change if the order of
    // the written fields does.
    uint32_t nameLen;
    std::memcpy(&nameLen, bytes.data(), 4);
    size_t countAt = 4 + ((nameLen + 3) & ~3u);
    countAt += 4 + ((script.size() + 3) & ~size_t(3)); // m_Script
    uint32_t pathLen;
    std::memcpy(&pathLen, bytes.data() + countAt, 4);
    countAt += 4 + ((pathLen + 3) & ~3u);
    const uint32_t huge = 0x7FFFFFF0;
    std::memcpy(bytes.data() + countAt, &huge, 4);
    Shader* corrupt = Track(NewObjectFromCode<Shader>());
    ReadObject(bytes, *corrupt);
    EXPECT_TRUE(corrupt->GetDependencies().empty());
}

// ScriptMapper ----------------------------------------------------------------

TEST_F(MaterialsFixture, ScriptMapperLookups)
{
    Shader* first = MakeShader("Shader \"Diffuse\" { SubShader { Pass { } } }");
    Shader* second = MakeShader("Shader \"Diffuse\" { SubShader { Pass { } } }");
    // Two shaders declare "Diffuse". The lookup must return the one without the hide flag, and it
    // must respect case.
    second->SetHideFlags(kHideAndDontSave);
    EXPECT_EQ(first, m_Mapper->FindShader("Diffuse"));
    EXPECT_EQ(nullptr, m_Mapper->FindShader("diffuse"));
    Shader* specular = MakeShader("Shader \"Specular\" { SubShader { Pass { } } }");
    // " Glossy" with its leading space is an alternative name for "Specular". Without the space
    // nothing is found.
    EXPECT_EQ(specular, m_Mapper->FindShader(" Glossy"));
    EXPECT_EQ(nullptr, m_Mapper->FindShader("Glossy"));

    std::vector<PPtr<Shader>> deps;
    // With the last argument true, the search is limited to the list in deps, which is still empty
    // here. The calls with false find the shader by name and record it, once despite two calls,
    // and after that the restricted search succeeds as well.
    EXPECT_EQ(nullptr, FindShaderForBuild("Specular", deps, true));
    EXPECT_EQ(specular, FindShaderForBuild("Specular", deps, false));
    EXPECT_EQ(specular, FindShaderForBuild("Specular", deps, false));
    EXPECT_EQ(1u, deps.size());
    EXPECT_EQ(specular, FindShaderForBuild(" Glossy", deps, true));
}

// Materials -------------------------------------------------------------------

TEST_F(MaterialsFixture, MaterialWithoutShaderUsesErrorShader)
{
    Kavra::Material* m = MakeMaterial(nullptr);
    EXPECT_EQ(GetErrorShader(), m->GetShader());
    EXPECT_EQ(2000, m->GetRenderQueue());
    EXPECT_EQ(1, m->GetPassCount());
    EXPECT_EQ(0, m->GetStateKey());
    // 0 is a real custom queue and must not be taken for "not set", which would give 2000 again.
    m->SetCustomRenderQueue(0);
    EXPECT_EQ(0, m->GetRenderQueue());
}

TEST_F(MaterialsFixture, MaterialSavedPropertiesAndRoundTrip)
{
    Shader* s = MakeShader(kColorShader);
    Kavra::Material* m = MakeMaterial(s);
    const FastPropertyName color("_Color"), shininess("_Shininess"), undeclared("_Undeclared");
    // Creating the material from a shader already fills its saved properties with the declared
    // ones, before a value is set.
    EXPECT_EQ(1u, m->GetSavedProperties().m_Colors.count(color));
    EXPECT_EQ(1u, m->GetSavedProperties().m_TexEnvs.count(FastPropertyName("_MainTex")));
    // A value the shader does not declare can be set and read back but stays out of the saved
    // properties. That is why the copy made below reads it as 0.
    m->SetFloat(undeclared, 4);
    EXPECT_EQ(4, m->GetFloat(undeclared));
    EXPECT_EQ(0u, m->GetSavedProperties().m_Floats.count(undeclared));
    m->SetFloat(shininess, 0.25f);
    // Enabling the same keyword twice must leave a single entry in the list.
    m->EnableKeyword("FOO");
    m->EnableKeyword("FOO");
    EXPECT_EQ(1u, m->GetShaderKeywords().size());
    m->SetCustomRenderQueue(2100);
    Kavra::Material* copy = Kavra::Material::CreateCopy(*m, 0);
    Track(copy);
    EXPECT_EQ(0, copy->GetFloat(undeclared));

    std::vector<uint8_t> bytes = WriteObject(*m);
    Kavra::Material* read = Track(Kavra::Material::CreateObject());
    ReadObject(bytes, *read);
    // The raw read is followed by FinishLoad, as for an object loaded from a file, before the
    // shader, keyword set and property values are checked.
    read->FinishLoad(kFinishLoadFromFile);
    EXPECT_EQ(s, read->GetShader());
    EXPECT_EQ(2100, read->GetCustomRenderQueue());
    ASSERT_EQ(1u, read->GetShaderKeywords().size());
    EXPECT_TRUE(read->GetKeywordSet().IsEnabled(GetShaderKeywordIndex("FOO")));
    EXPECT_FLOAT_EQ(0.25f, read->GetFloat(shininess));
    // 0.5 is the green default from the shader's _Color line, which this test did not change.
    EXPECT_FLOAT_EQ(0.5f, read->GetColor(color).g);
    // The keys agree although the material read back lacks _Undeclared, so a property the shader
    // does not declare has no part in the key.
    EXPECT_EQ(m->GetStateKey(), read->GetStateKey());
}

TEST_F(MaterialsFixture, MaterialColoursInLinearSpace)
{
    LinearScope linear;
    Shader* s = MakeShader(kColorShader);
    Kavra::Material* m = MakeMaterial(s);
    const FastPropertyName color("_Color");
    m->SetColor(color, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    // The runtime sheet holds the linear value: 0.5 on the sRGB curve is ((0.5 + 0.055) / 1.055) ^
    // 2.4, about 0.214. GetColor converts back to 0.5, and the saved colour stays exactly as it
    // was set.
    EXPECT_NEAR(0.214f, m->GetRuntimePropertySheet()->GetVectors().at(color).x, 0.001f);
    EXPECT_NEAR(0.5f, m->GetColor(color).r, 1e-4f);
    EXPECT_EQ(0.5f, m->GetSavedProperties().m_Colors.at(color).r);
    // Component 3 goes through the curve too, so an alpha of 0.5 set this way is stored as 0.214.
    m->SetColorComponent(color, 3, 0.5f);
    EXPECT_NEAR(0.214f, m->GetRuntimePropertySheet()->GetVectors().at(color).w, 0.001f);
}

TEST_F(MaterialsFixture, MaterialKeysInstancesAndMatrices)
{
    Shader* s = MakeShader(kColorShader);
    Kavra::Material* m = MakeMaterial(s);
    const int before = m->GetStateKey();
    // _Cull feeds the render state, so a new value has to change the key. Disabling a keyword that
    // was never on must leave it alone.
    m->SetFloat(FastPropertyName("_Cull"), 0);
    EXPECT_NE(before, m->GetStateKey());
    const int key = m->GetStateKey();
    m->DisableKeyword("NOT_THERE");
    EXPECT_EQ(key, m->GetStateKey());

    Kavra::Material* renderer = Track(Kavra::Material::CreateObject()); // any object stands for a renderer
    // The first call copies the material for this owner and adds " (Instance)" to the name.
    // Passing the copy back with the same owner returns it as it is, so repeated calls do not pile
    // up copies.
    Kavra::Material* inst = Track(Kavra::Material::GetInstantiatedMaterial(m, renderer, false));
    EXPECT_NE(m, inst);
    EXPECT_EQ(std::string(m->GetName()) + " (Instance)", inst->GetName());
    EXPECT_EQ(inst, Kavra::Material::GetInstantiatedMaterial(inst, renderer, false));
    // Without an owner the material itself comes back, so it is now tracked twice. TearDown copes
    // with that because it looks objects up by ID.
    Kavra::Material* other = Track(Kavra::Material::GetInstantiatedMaterial(m, nullptr, false));
    EXPECT_EQ(m, other);

    const FastPropertyName f("_AFloat");
    m->SetFloat(f, 2);
    // Asking for a matrix under a name that holds a float gives the identity, not the float's
    // data.
    EXPECT_TRUE(m->GetMatrix(f).IsIdentity());
}

// Property blocks ---------------------------------------------------------------

TEST(MaterialPropertyBlock, EdgeTable)
{
    MaterialPropertyBlock b;
    const int a = FastPropertyName("_A").index, v = FastPropertyName("_V").index, t = FastPropertyName("_T").index;
    // Add appends without searching for an existing entry, so the same name is stored twice, and a
    // read returns the first value, 1.
    b.AddFloat(a, 1);
    b.AddFloat(a, 2);
    EXPECT_EQ(2u, b.GetEntryCount());
    EXPECT_EQ(1, *b.GetFloat(a));
    {
        LogCapture log;
        // Setting an existing name with a different value type is logged and refused. The float
        // stays 1.
        b.SetVector(a, Vector4f(9, 9, 9, 9));
        EXPECT_TRUE(log.Contains("The material property is different from already stored property."));
    }
    EXPECT_EQ(1, *b.GetFloat(a));
    // The arguments after the name are the value 5, the size 4 and the component 2. The entry does
    // not exist yet, so a vector of four is created with zeros in the components not set.
    b.SetComponent(v, 5, 4, 2);
    const float* vec = b.GetVector(v);
    ASSERT_NE(nullptr, vec);
    EXPECT_EQ(0, vec[0]);
    EXPECT_EQ(5, vec[2]);
    EXPECT_EQ(0u, b.GetTextureID(a));
    b.SetTexture(a, 77, 2); // the float entry turns into a texture
    EXPECT_EQ(77u, b.GetTextureID(a));
    b.AddTexture(t, 12, 2);
    EXPECT_EQ(12u, b.GetTextureID(t));
    // Clear resets the value storage along with the entries, so the next value is placed at offset
    // 0 again.
    b.Clear();
    EXPECT_EQ(nullptr, b.GetVector(v));
    b.AddFloat(a, 3);
    EXPECT_EQ(0, b.GetEntries()[0].offset);
}

TEST(MaterialPropertyBlock, LinearColours)
{
    LinearScope linear;
    MaterialPropertyBlock b;
    const int c = FastPropertyName("_C").index;
    // AddColor converts red, green and blue, 0.5 to about 0.214, and leaves alpha at 0.5.
    b.AddColor(c, ColorRGBAf(0.5f, 0.5f, 0.5f, 0.5f));
    const float* v = b.GetVector(c);
    EXPECT_NEAR(0.214f, v[0], 0.001f);
    EXPECT_EQ(0.5f, v[3]);
    ColorRGBAf out;
    ASSERT_TRUE(b.GetColor(c, out));
    EXPECT_NEAR(0.5f, out.r, 1e-4f);
    const int d = FastPropertyName("_D").index;
    // Setting a single colour component does convert index 3, unlike the alpha passed through
    // AddColor above.
    b.SetColorComponent(d, 0.5f, 4, 3);
    EXPECT_NEAR(0.214f, b.GetVector(d)[3], 0.001f);
}

TEST(MaterialPropertyBlock, ExternalEntriesAreCopiedBeforeGrowing)
{
    MaterialPropertyBlock::Entry e[1] = {{FastPropertyName("_E").index, 1, 1, 0, 0, 1, 0}};
    const float values[1] = {6};
    MaterialPropertyBlock b;
    // The block starts out on arrays that belong to the test and have room for one entry. Adding a
    // second entry therefore needs storage of the block's own, and the first entry must come
    // across with its name intact.
    b.InitFromExternal(e, 1, values, 1);
    EXPECT_EQ(6, *b.GetFloat(e[0].name));
    b.AddFloat(FastPropertyName("_F").index, 7);
    EXPECT_EQ(2u, b.GetEntryCount());
    EXPECT_EQ(e[0].name, b.GetEntries()[0].name);
}

// The shader-check tool over the fixture set ---------------------------------

namespace
{
// Runs the tool on the listed shaders and returns the lines that begin with "Check/", so other
// output does not affect the comparison. If the pipe cannot be opened the result is empty.
std::string RunShaderCheck(const std::string& args)
{
    const std::string dir = std::string(KAVRA_SHADERS_TEST_DATA) + "/check";
    const char* files[] = {
        "Internal-ErrorShader", "base",        "broken",      "cycle-a", "cycle-b", "fallback", "lod", "prune",
        "renderpaths",          "unsupported", "usepass-bad", "usepass"};
    std::string command = std::string(KAVRA_SHADER_CHECK) + " " + args;
    for (const char* f : files)
        command += " " + dir + "/" + f + ".shader";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return "";
    std::string out, line;
    char buf[4096];
    while (fgets(buf, sizeof(buf), pipe))
    {
        line = buf;
        // rfind limited to position 0 is a test for the prefix. fgets keeps the line breaks, so
        // the kept lines can be joined as they are.
        if (line.rfind("Check/", 0) == 0)
            out += line;
    }
    pclose(pipe);
    return out;
}

// Reads in binary mode so that line breaks stay as stored. A file that cannot be opened gives an
// empty string.
std::string ReadText(const std::string& path)
{
    std::string out;
    if (FILE* f = fopen(path.c_str(), "rb"))
    {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
            out.append(buf, n);
        fclose(f);
    }
    return out;
}
} // namespace

TEST(ShaderCheckTool, FixtureSet)
{
    const std::string dir = std::string(KAVRA_SHADERS_TEST_DATA) + "/check";
    EXPECT_EQ(ReadText(dir + "/expected.txt"), RunShaderCheck(""));
    EXPECT_EQ(ReadText(dir + "/expected-lod200.txt"), RunShaderCheck("--lod 200"));
}

// Pass application on a recording device -----------------------------------------

#include "Runtime/shaders/tests/RecordingGfxDevice.h"

namespace
{
// The recording device is installed before the base SetUp, so even the error shader is built
// against it. It is removed after the base TearDown, because shaders hand their device objects
// back while they are destroyed.
class RecordedPasses : public MaterialsFixture
{
protected:
    void SetUp() override
    {
        SetGfxDevice(&m_Device);
        MaterialsFixture::SetUp();
    }
    void TearDown() override
    {
        MaterialsFixture::TearDown();
        SetGfxDevice(nullptr);
    }
    RecordingGfxDevice m_Device;
};
} // namespace

TEST_F(RecordedPasses, MaterialStateKeySelectsRasterState)
{
    Shader* s = MakeShader(kColorShader);
    Kavra::Material* m = MakeMaterial(s);
    m->SetPass(0, 0);
    // The default _Cull = 2 gives back-face culling, and the pass's one SetTexture block gives one
    // combiner stage.
    ASSERT_NE(nullptr, m_Device.raster);
    EXPECT_EQ(kCullBack, m_Device.raster->sourceState.cullMode);
    EXPECT_EQ(1, m_Device.combinerStages);
    // The new value changes the material's key, so the second SetPass must select a different
    // cached raster state and not reuse the first.
    m->SetFloat(FastPropertyName("_Cull"), 0);
    m->SetPass(0, 0);
    EXPECT_EQ(kCullOff, m_Device.raster->sourceState.cullMode);
    EXPECT_EQ(0.5f, m_Device.color[1]);
    // The stencil state stays as it is while passes may not touch it.
    const DeviceStencilState* before = m_Device.stencil;
    // Clears the recorded pointer so that a stencil state set by the next pass would be noticed.
    // The switch is global and goes back on right after the call.
    m_Device.stencil = nullptr;
    Lumaform::g_PassStencilEnabled = false;
    m->SetPass(0, 0);
    Lumaform::g_PassStencilEnabled = true;
    EXPECT_EQ(nullptr, m_Device.stencil);
    (void)before;
}

TEST_F(RecordedPasses, ProgramValuesAndKeywordVariants)
{
    Shader* s = MakeShader(R"(Shader "Test/Program" {
        Properties { _Tint ("Tint", Color) = (1, 2, 3, 4) }
        SubShader { Pass { Program "vp" {
            SubProgram { "plain" Vector 0 [_Tint] }
            SubProgram { Keywords { "FANCY" } "fancy" Vector 0 [_Tint] Float 1 [_Power] }
        } } }
    })");
    Kavra::Material* m = MakeMaterial(s);
    m->SetPass(0, 0);
    // One vector takes 16 bytes. The FANCY variant adds a float in register 1, which takes a full
    // 16-byte slot as well, hence 32 bytes further down.
    ASSERT_EQ(16u, m_Device.lastValues.size());
    float tint[4];
    std::memcpy(tint, m_Device.lastValues.data(), sizeof(tint));
    // Component 2 of the declared default (1, 2, 3, 4).
    EXPECT_EQ(3, tint[2]);
    m->EnableKeyword("FANCY");
    m->SetPass(0, 0);
    EXPECT_EQ(32u, m_Device.lastValues.size());
    // The material's keywords are only on while its pass is applied.
    EXPECT_EQ(0u, g_ShaderKeywords.GetMask());
    // Both variants go back through the device with the shader.
    m_Device.destroyedSubPrograms = 0;
    DestroySingleObject(m);
    DestroySingleObject(s);
    EXPECT_EQ(m_Device.destroyedSubPrograms, 2);
}

TEST_F(RecordedPasses, CombinedFragmentWithoutVertexHalfFallsBack)
{
    Shader* s = MakeShader(R"(Shader "Test/Half" {
        SubShader { Pass { Program "fp" { SubProgram { "!!GLES fragment only" } } } }
    })");
    // The build accepts a fragment program whose vertex half is absent. The failure appears when
    // the pass is applied, which queues the shader, and it switches to the error shader once the
    // queue is run.
    ASSERT_TRUE(s->IsSupported());
    Kavra::Material* m = MakeMaterial(s);
    m->SetPass(0, 0);
    ApplyQueuedErrorFallbacks();
    EXPECT_FALSE(s->IsSupported());
    m->SetPass(0, 0); // now draws the error shader
}

// Build messages and name maps --------------------------------------------------

TEST_F(MaterialsFixture, BuildWarningsAndUsePassNames)
{
    // A shader that names itself as fallback or has a malformed UsePass is still built, with a
    // message. BlendOp Max leaves no usable subshader, so the result is null, and an explicit
    // "Fallback Off" keeps that failure silent.
    struct Case
    {
        const char* text;
        bool built;
        const char* message; // expected in the error list, or null for none
    } cases[] = {
        {"Shader \"Self\" { SubShader { Pass { } } Fallback \"Self\" }", true,
         "can't fallback to the same shader name 'Self'"},
        {"Shader \"None\" { SubShader { Pass { BlendOp Max } } }", false,
         "No subshaders can run on this graphics card"},
        {"Shader \"NoneOff\" { SubShader { Pass { BlendOp Max } } Fallback Off }", false, nullptr},
        {"Shader \"Slash\" { SubShader { UsePass \"/P\" } SubShader { Pass { } } }", true,
         "UsePass: unable to separate shader/passname part in '/P'"},
    };
    for (const Case& c : cases)
    {
        std::vector<PPtr<Shader>> deps;
        std::unique_ptr<ParserShader> tree;
        ShaderErrors errors;
        // Calls the build directly rather than through a Shader object, so the error list can be
        // inspected. The result then belongs to the test, and the delete below also covers rows
        // that return null.
        RuntimeShader* rs =
            BuildRuntimeShader(c.text, strlen(c.text), deps, false, tree, errors, kGfxRendererNull, nullptr);
        EXPECT_EQ(c.built, rs != nullptr) << c.text;
        if (c.message)
        {
            ASSERT_EQ(1u, errors.Size()) << c.text;
            EXPECT_EQ(c.message, errors.begin()->message);
        }
        else
            EXPECT_TRUE(errors.IsEmpty()) << c.text;
        delete rs;
    }

    // An empty pass name after the only slash takes the unnamed passes.
    MakeShader("Shader \"Named\" { SubShader { Pass { } Pass { Name \"X\" } Pass { } } }");
    Shader* user = MakeShader("Shader \"User\" { SubShader { UsePass \"Named/\" } }");
    ASSERT_TRUE(user->IsSupported());
    EXPECT_EQ(2, user->GetRuntimeShader()->m_SubShaders[0]->m_PassCount);
}

TEST_F(MaterialsFixture, ScriptMapperSurvivesARoundTrip)
{
    Shader* s = MakeShader("Shader \"Mapped\" { SubShader { Pass { } } }");
    std::vector<uint8_t> bytes = WriteObject(*m_Mapper);
    // This second mapper stays out of the manager slot, so the lookup below runs on what was read
    // and not on the fixture's mapper.
    ScriptMapper* read = Track(NewObjectFromCode<ScriptMapper>());
    ReadObject(bytes, *read);
    EXPECT_EQ(s, read->FindShader("Mapped"));
    EXPECT_EQ(1u, read->GetShaders().GetObjectToName().size());
}

TEST_F(MaterialsFixture, FixedFunctionChannelBindings)
{
    Shader* s = MakeShader(R"(Shader "Test/Channels" {
        Properties { _A ("A", 2D) = "white" { TexGen SphereMap } _B ("B", 2D) = "white" { } }
        SubShader { Pass { Lighting On SetTexture [_A] { combine texture } SetTexture [_B] { combine texture * previous } } }
    })");
    ASSERT_TRUE(s->IsSupported());
    // Lighting needs normals, so that channel is bound while vertex colour is not. The first
    // texture generates its coordinates through TexGen and has no source, and the second unit
    // still reads coordinate set 0 of the mesh.
    const ChannelBindings& b = s->GetRuntimeShader()->m_SubShaders[0]->m_Passes[0]->m_Channels;
    EXPECT_EQ(kShaderChannelVertex, b.GetSourceForTarget(kVertexCompVertex));
    EXPECT_EQ(kShaderChannelNormal, b.GetSourceForTarget(kVertexCompNormal));
    EXPECT_EQ(-1, b.GetSourceForTarget(kVertexCompTexCoord0));
    EXPECT_EQ(kShaderChannelTexCoord0, b.GetSourceForTarget(kVertexCompTexCoord0 + 1));
    EXPECT_EQ(-1, b.GetSourceForTarget(kVertexCompColor));
}
