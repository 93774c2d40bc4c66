/*
 * Tests how ProgramParameters collects parameters, sorts them and writes their values into a flat
 * buffer, then how program texts are accepted or refused for each renderer. FakeSheet supplies the
 * values and reports a source with each, and that source bears on whether PrepareValues records a
 * patch for later updating. Add calls grow the size that GetValuesSize reports, MakeReady sorts by
 * name id and builds the index, and PrepareValues fills a buffer of exactly that size. Name ids
 * follow the order of interning, so tests that depend on order use names of their own.
 */
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GpuProgram.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>

namespace
{
// A property sheet with a few values and their sources.
class FakeSheet : public ShaderValueLookup
{
public:
    // Keyed by name id; each entry pairs the value with the source code to report for it.
    std::map<int, std::pair<float, int>> floats;
    std::map<int, std::pair<std::vector<float>, int>> vectors;
    // Returned on a miss, so the caller gets zeros to read and not a null pointer. Sixteen floats
    // cover the largest miss, as FindMatrix caps its count at 16.
    float defaultValue[16] = {};

    const float* FindFloat(int nameId, int& source) const override
    {
        auto it = floats.find(nameId);
        if (it == floats.end())
        {
            source = kShaderValueNotFound;
            return defaultValue;
        }
        source = it->second.second;
        // Points into the map's own node, so it stays valid while other entries are added, until
        // this one is erased.
        return &it->second.first;
    }
    const float* FindVector(int nameId, int& source) const override
    {
        auto it = vectors.find(nameId);
        if (it == vectors.end())
        {
            source = kShaderValueNotFound;
            return defaultValue;
        }
        source = it->second.second;
        return it->second.first.data();
    }
    // Matrices share the vectors map as flat floats. count says how many may be read: with 16
    // wanted, a stored entry of 4 floats gives 4, while a miss gives 16 zeros.
    const float* FindMatrix(int nameId, int wanted, int& count, int& source) const override
    {
        auto it = vectors.find(nameId);
        if (it == vectors.end())
        {
            source = kShaderValueNotFound;
            count = wanted < 16 ? wanted : 16;
            return defaultValue;
        }
        source = it->second.second;
        count = std::min<int>(wanted, (int)it->second.first.size());
        return it->second.first.data();
    }
    int PrepareTextureBinding(int nameId, int dimension, TextureBindingRecord& out, const void*& texEnv,
                              int& matrixSource) const override
    {
        // Cleared first, so the fields not set below read as zero.
        std::memset(&out, 0, sizeof(out));
        out.nameId = nameId;
        out.flags = (uint32_t)dimension | 0x100;
        texEnv = this;
        matrixSource = -1;
        // The record is filled in either way; only the returned source tells a missing texture
        // from a global one.
        return nameId == missingTexture ? kShaderValueNotFound : kShaderValueFromGlobal;
    }
    const uint32_t* FindBuffer(int, int& source) const override
    {
        // Any name is found, and as the sheet's own value, which is why the test below expects no
        // buffer patch.
        source = kShaderValueFromSheet;
        return &bufferHandle;
    }
    // Set this to a name id to make that one texture report as not found.
    int missingTexture = -2;
    uint32_t bufferHandle = 77;
};
} // namespace

TEST(ProgramParameters, BuiltinNamesFillSlotsWithoutValueCost)
{
    ProgramParameters p;
    p.AddMatrixParam(3, kShaderParamFloat, "glstate_matrix_mvp", 4, 4, -1, nullptr);
    p.AddVectorParam(9, kShaderParamFloat, 4, "kavra_Scale", -1, nullptr);
    // Built-in names go to fixed slots and not to the value list, so the size stays 0 and the
    // state stays new.
    EXPECT_EQ(0, p.GetValuesSize());
    EXPECT_EQ(0u, p.GetValueParamsRaw().size());
    EXPECT_EQ(3, p.GetBuiltinMatrixParam(kShaderInstanceMatMVP).index);
    EXPECT_EQ(4, p.GetBuiltinMatrixParam(kShaderInstanceMatMVP).rowCount);
    EXPECT_EQ(-1, p.GetBuiltinMatrixParam(kShaderInstanceMatMVP).cbNameId);
    EXPECT_EQ(9, p.GetBuiltinVectorParam(0).index);
    EXPECT_EQ(ProgramParameters::kStateNew, p.GetState());
}

TEST(ProgramParameters, MakeReadySortsByNameIdAndIndexes)
{
    // Interned in the order A, B, C, so A gets the lowest id and C the highest. Adding C, B, A
    // below therefore hands MakeReady a descending list.
    const int n7 = InternShaderPropertyName("_PPTestA");
    const int n3 = InternShaderPropertyName("_PPTestB");
    const int n5 = InternShaderPropertyName("_PPTestC");
    ASSERT_LT(n3, n5); // ids are handed out in order; reorder the adds
    ProgramParameters p;
    const char* names[3];
    // Add in the order of ids n7 > n5 > n3 (descending).
    names[0] = "_PPTestC";
    names[1] = "_PPTestB";
    names[2] = "_PPTestA";
    (void)n7;
    for (int i = 0; i < 3; ++i)
        p.AddVectorParam(i, kShaderParamFloat, 4, names[i], -1, nullptr);
    EXPECT_EQ(ProgramParameters::kStateChanged, p.GetState());
    p.MakeReady();
    EXPECT_EQ(ProgramParameters::kStateReady, p.GetState());
    const auto& params = p.GetValueParamsRaw();
    ASSERT_EQ(3u, params.size());
    EXPECT_LT(params[0].nameId, params[1].nameId);
    EXPECT_LT(params[1].nameId, params[2].nameId);
    const auto& index = p.GetNameIndex();
    for (uint32_t i = 0; i < 3; ++i)
    {
        // position packs two halves: the high 16 bits are the place in the sorted list, the low 16
        // read 0xFFFF for these parameters. The third entry is 0x0002FFFF.
        EXPECT_EQ(0xFFFFu, index[i].position & 0xFFFF);
        EXPECT_EQ(i, index[i].position >> 16);
    }
    // Starts at 5 so that reading -1 afterwards proves FindValueParam wrote it.
    int cb = 5;
    const ValueParameter* found = p.FindValueParam(n5, &cb);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(-1, cb);
    EXPECT_EQ(0, found->index); // "_PPTestC" was added first
    EXPECT_EQ(nullptr, p.FindValueParam(123456789));
}

TEST(ProgramParameters, ValueSizesAndUsedNames)
{
    UsedPropertyNames used;
    ProgramParameters p;
    p.AddVectorParam(0, kShaderParamFloat, 1, "_PPColor", -1, &used);
    // The repeated name costs another 16 bytes in the parameters' own size but is counted once in
    // used, so the two totals differ from here on. Even a single float takes a full 16 bytes.
    p.AddVectorParam(1, kShaderParamFloat, 1, "_PPColor", -1, &used);
    EXPECT_EQ(16, used.totalBytes);
    p.AddMatrixParam(2, kShaderParamFloat, "_PPMatrix", 4, 4, -1, &used);
    // A 4x4 matrix takes 68 bytes: a 4-byte count, then 16 floats of 4 bytes.
    EXPECT_EQ(16 + 16 + 68, p.GetValuesSize());
    p.MakeReady();
    p.AddBufferParam(0, "_PPBuffer", &used);
    EXPECT_EQ(ProgramParameters::kStateReady, p.GetState()); // buffers leave the state alone
    p.AddTextureParam(0, -1, "_PPTex", 2, &used);
    EXPECT_EQ(ProgramParameters::kStateChanged, p.GetState());
    // A buffer adds 4 bytes and a texture 80, for 184 in all; used stays 16 lower at 168 because
    // of the repeated name.
    EXPECT_EQ(16 + 16 + 68 + 4 + 80, p.GetValuesSize());
    EXPECT_EQ(16 + 68 + 4 + 80, used.totalBytes);
    // Built-in names never count as used names.
    used.Add(InternShaderPropertyName("_glesFogParams"), 16);
    EXPECT_EQ(16 + 68 + 4 + 80, used.totalBytes);
}

TEST(ProgramParameters, PrepareValuesWritesTheLayoutAndRecordsPatches)
{
    FakeSheet sheet;
    const int f = InternShaderPropertyName("_PVFloat");
    const int v = InternShaderPropertyName("_PVVector");
    const int m = InternShaderPropertyName("_PVMatrix");
    const int t = InternShaderPropertyName("_PVTex");
    const int missing = InternShaderPropertyName("_PVMissingTex");
    sheet.floats[f] = {2.5f, kShaderValueFromSheet};
    sheet.vectors[v] = {{1, 2, 3, 4}, kShaderValueFromGlobal};
    sheet.missingTexture = missing;

    ProgramParameters p;
    p.AddVectorParam(0, kShaderParamFloat, 1, "_PVFloat", -1, nullptr);
    p.AddVectorParam(1, kShaderParamFloat, 4, "_PVVector", -1, nullptr);
    p.AddMatrixParam(2, kShaderParamFloat, "_PVMatrix", 4, 4, -1, nullptr);
    p.AddTextureParam(0, -1, "_PVTex", 2, nullptr);
    p.AddTextureParam(1, -1, "_PVMissingTex", 2, nullptr);
    p.AddBufferParam(0, "_PVBuffer", nullptr);
    // The non-zero fill shows up bytes that PrepareValues skips: the zero expected in fl[1] has to
    // be written.
    std::vector<uint8_t> buffer(p.GetValuesSize(), 0xCD);
    ValuePatchList patches;
    bool missingTextures = false;
    // Both pointers are the buffer's start, so the patch offsets checked below count from there.
    uint8_t* end = p.PrepareValues(sheet, buffer.data(), buffer.data(), &patches, &missingTextures);
    EXPECT_EQ(buffer.data() + buffer.size(), end);
    EXPECT_TRUE(missingTextures);

    // Sorted by name id: float, vector, matrix were interned in that order.
    float fl[4];
    std::memcpy(fl, buffer.data(), 16);
    EXPECT_EQ(2.5f, fl[0]);
    EXPECT_EQ(0.0f, fl[1]);
    std::memcpy(fl, buffer.data() + 16, 16);
    EXPECT_EQ(4.0f, fl[3]);
    float count;
    std::memcpy(&count, buffer.data() + 32, 4);
    EXPECT_EQ(16.0f, count); // not found: the default with at most 16 floats
    TextureBindingRecord rec;
    // Textures follow the values at 32 + 68 = 100. Two records of 80 bytes put the buffer handle
    // at 260, and its 4 bytes end the buffer at 264.
    std::memcpy(&rec, buffer.data() + 32 + 68, sizeof(rec));
    EXPECT_EQ(t, rec.nameId);
    uint32_t handle;
    std::memcpy(&handle, buffer.data() + 32 + 68 + 160, 4);
    EXPECT_EQ(77u, handle);

    EXPECT_EQ(0u, patches.floatPatches.size()); // own sheet: never changes
    ASSERT_EQ(1u, patches.vectorPatches.size());
    EXPECT_EQ(16u, patches.vectorPatches[0].offset);
    ASSERT_EQ(1u, patches.matrixPatches.size());
    // The matrix was not found, so there is no source to point to, yet a patch is recorded. Its
    // offset is 32 + 4 = 36, past the count and at the first float.
    EXPECT_EQ(nullptr, patches.matrixPatches[0].source);
    EXPECT_EQ(36u, patches.matrixPatches[0].offset);
    ASSERT_EQ(1u, patches.texturePatches.size());
    EXPECT_EQ(1u, patches.texturePatches[0].flags);
    EXPECT_EQ(0u, patches.bufferPatches.size());
    (void)m;
    patches.Reset();
    EXPECT_TRUE(patches.vectorPatches.empty());
}

TEST(GpuProgramParser, ClassifiesProgramTextsByRenderer)
{
    // "!!GLES" is also the start of "!!GLES3", so the longer prefix has to be told apart: each
    // text is refused by the other version's renderer.
    EXPECT_FALSE(IsGpuProgramUsable("!!GLES3#version 300 es", kGfxRendererOpenGLES20));
    EXPECT_TRUE(IsGpuProgramUsable("!!GLES3#version 300 es", kGfxRendererOpenGLES30));
    EXPECT_FALSE(IsGpuProgramUsable("!!GLES void main(){}", kGfxRendererOpenGLES30));
    EXPECT_TRUE(IsGpuProgramUsable("!!GLES void main(){}", kGfxRendererOpenGLES20));
    EXPECT_FALSE(IsGpuProgramUsable("!!ARBfp1.0 MOV", kGfxRendererOpenGLES20));
    EXPECT_FALSE(IsGpuProgramUsable("ps_3_0 x", kGfxRendererOpenGLES20));
    EXPECT_FALSE(IsGpuProgramUsable("metal_vs x", kGfxRendererOpenGLES30));
    EXPECT_TRUE(IsGpuProgramUsable("!!ARBfp1.0", kGfxRendererNull));
    // An unknown prefix still counts as usable; such text fails only at creation, with an error,
    // as "abcd" does below.
    EXPECT_TRUE(IsGpuProgramUsable("something else", kGfxRendererOpenGLES20));

    CreateGpuProgramOutput out;
    EXPECT_EQ(nullptr, CreateGpuProgramForRenderer("!!GLES3 x", out, kGfxRendererOpenGLES20));
    EXPECT_EQ(nullptr, CreateGpuProgramForRenderer("!!GLES x", out, kGfxRendererOpenGLES30));
    // Text meant for another renderer gives null without an error, so errors is not even
    // allocated.
    EXPECT_EQ(nullptr, out.errors);

    // Exactly "!!error" fails silently, while one more character makes it an unrecognized program
    // that is reported.
    EXPECT_EQ(nullptr, CreateGpuProgramForRenderer("!!error", out, kGfxRendererOpenGLES20));
    EXPECT_EQ(nullptr, out.errors);
    EXPECT_EQ(nullptr, CreateGpuProgramForRenderer("!!error!", out, kGfxRendererOpenGLES20));
    ASSERT_NE(nullptr, out.errors);
    EXPECT_EQ("Unrecognized program string: !!error! ...", out.errors->back().message);
    EXPECT_EQ(nullptr, CreateGpuProgramForRenderer("abcd", out, kGfxRendererOpenGLES20));
    EXPECT_EQ("Unrecognized program string: abcd ...", out.errors->back().message);
    EXPECT_EQ(nullptr, CreateGpuProgramForRenderer("0123456789abcdef", out, kGfxRendererOpenGLES20));
    // The message quotes at most the first ten characters: these 16 are cut to "0123456789", while
    // "abcd" appears whole.
    EXPECT_EQ("Unrecognized program string: 0123456789 ...", out.errors->back().message);
    EXPECT_EQ(nullptr, CreateGpuProgramForRenderer("", out, kGfxRendererOpenGLES20));
    EXPECT_EQ("Empty program string", out.errors->back().message);
    // No source line applies to an empty text, so the line is -1.
    EXPECT_EQ(-1, out.errors->back().line);
    EXPECT_FALSE(out.errors->back().warning);
}
