/*
 * Maps built-in shader parameter names to indices and back, and sets the starting values of the
 * parameter block. The constant arrays define the main names, with the array position as the
 * index. On the first lookup Tables copies them into one table per parameter type, adds
 * alternative spellings and sorts the result; later lookups share it until
 * CleanupBuiltinShaderParamNames drops it. GetBuiltinPropertyNameId combines three of the lookups
 * into one tagged id, while the index-to-name functions read the constant arrays directly.
 */
#include "Runtime/gfxdevice/BuiltinShaderParams.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

namespace
{
// The position in this array is the index used by BuiltinShaderVectorParam and by
// BuiltinShaderParamValues::vectors, so inserting or moving a name shifts the ones after it and
// the enum must follow. For example, _ProjectionParams sits at 36 and _glesFFColor at 101. With
// fewer names than kShaderVecCount the rest would be null pointers, which strcmp in SortTable
// cannot take; with more, the array does not compile.
const char* const kVectorNames[kShaderVecCount] = {"kavra_LightColor0",
                                                   "kavra_LightColor1",
                                                   "kavra_LightColor2",
                                                   "kavra_LightColor3",
                                                   "kavra_LightColor4",
                                                   "kavra_LightColor5",
                                                   "kavra_LightColor6",
                                                   "kavra_LightColor7",
                                                   "kavra_LightPosition0",
                                                   "kavra_LightPosition1",
                                                   "kavra_LightPosition2",
                                                   "kavra_LightPosition3",
                                                   "kavra_LightPosition4",
                                                   "kavra_LightPosition5",
                                                   "kavra_LightPosition6",
                                                   "kavra_LightPosition7",
                                                   "kavra_SpotDirection0",
                                                   "kavra_SpotDirection1",
                                                   "kavra_SpotDirection2",
                                                   "kavra_SpotDirection3",
                                                   "kavra_SpotDirection4",
                                                   "kavra_SpotDirection5",
                                                   "kavra_SpotDirection6",
                                                   "kavra_SpotDirection7",
                                                   "kavra_LightAtten0",
                                                   "kavra_LightAtten1",
                                                   "kavra_LightAtten2",
                                                   "kavra_LightAtten3",
                                                   "kavra_LightAtten4",
                                                   "kavra_LightAtten5",
                                                   "kavra_LightAtten6",
                                                   "kavra_LightAtten7",
                                                   "glstate_lightmodel_ambient",
                                                   "_WorldSpaceLightPos0",
                                                   "_LightColor0",
                                                   "_WorldSpaceCameraPos",
                                                   "_ProjectionParams",
                                                   "_ScreenParams",
                                                   "_ZBufferParams",
                                                   "_LightPositionRange",
                                                   "kavra_Ambient",
                                                   "kavra_LightmapFade",
                                                   "_ShadowOffsets0",
                                                   "_ShadowOffsets1",
                                                   "_ShadowOffsets2",
                                                   "_ShadowOffsets3",
                                                   "_LightShadowData",
                                                   "kavra_LightShadowBias",
                                                   "_LightSplitsNear",
                                                   "_LightSplitsFar",
                                                   "kavra_ShadowSplitSpheres0",
                                                   "kavra_ShadowSplitSpheres1",
                                                   "kavra_ShadowSplitSpheres2",
                                                   "kavra_ShadowSplitSpheres3",
                                                   "kavra_ShadowSplitSqRadii",
                                                   "kavra_ShadowFadeCenterAndType",
                                                   "kavra_SHAr",
                                                   "kavra_SHAg",
                                                   "kavra_SHAb",
                                                   "kavra_SHBr",
                                                   "kavra_SHBg",
                                                   "kavra_SHBb",
                                                   "kavra_SHC",
                                                   "_Time",
                                                   "_SinTime",
                                                   "_CosTime",
                                                   "_PiTime",
                                                   "kavra_DeltaTime",
                                                   "kavra_4LightPosX0",
                                                   "kavra_4LightPosY0",
                                                   "kavra_4LightPosZ0",
                                                   "kavra_4LightAtten0",
                                                   "kavra_LightmapST",
                                                   "kavra_FogStart",
                                                   "kavra_FogEnd",
                                                   "kavra_FogDensity",
                                                   "kavra_FogColor",
                                                   "kavra_ColorSpaceGrey",
                                                   "kavra_NPOTScale",
                                                   "kavra_CameraWorldClipPlanes0",
                                                   "kavra_CameraWorldClipPlanes1",
                                                   "kavra_CameraWorldClipPlanes2",
                                                   "kavra_CameraWorldClipPlanes3",
                                                   "kavra_CameraWorldClipPlanes4",
                                                   "kavra_CameraWorldClipPlanes5",
                                                   "white_TexelSize",
                                                   "black_TexelSize",
                                                   "red_TexelSize",
                                                   "gray_TexelSize",
                                                   "grey_TexelSize",
                                                   "grayscaleRamp_TexelSize",
                                                   "greyscaleRamp_TexelSize",
                                                   "bump_TexelSize",
                                                   "lightmap_TexelSize",
                                                   "kavra_Lightmap_TexelSize",
                                                   "kavra_LightmapInd_TexelSize",
                                                   "kavra_LightmapThird_TexelSize",
                                                   "_LightTextureB0_TexelSize",
                                                   "_GUIClipTexture_TexelSize",
                                                   "_DitherMaskLOD_TexelSize",
                                                   "kavra_RandomRotation16_TexelSize",
                                                   "_glesFFColor",
                                                   "_glesTextureEnvColor0",
                                                   "_glesTextureEnvColor1",
                                                   "_glesTextureEnvColor2",
                                                   "_glesTextureEnvColor3",
                                                   "_glesTextureEnvColor4",
                                                   "_glesTextureEnvColor5",
                                                   "_glesTextureEnvColor6",
                                                   "_glesTextureEnvColor7",
                                                   "_glesFrontMaterial.emission",
                                                   "_glesFrontMaterial.ambient",
                                                   "_glesFrontMaterial.diffuse",
                                                   "_glesFrontMaterial.specular",
                                                   "_glesFrontMaterial.shininess",
                                                   "_glesAlphaTestReference",
                                                   "_glesFogColor",
                                                   "_glesFogParams"};

// The order must match BuiltinShaderMatrixParam for the first three entries. The shadow matrices
// must also stay at 5 to 8, because Tables adds their other spellings with those numbers written
// out.
const char* const kMatrixNames[kShaderMatCount] = {"kavra_MatrixV",  "glstate_matrix_projection",
                                                   "kavra_MatrixVP", "_WorldToCamera",
                                                   "_CameraToWorld", "_World2Shadow",
                                                   "_World2Shadow1", "_World2Shadow2",
                                                   "_World2Shadow3", "kavra_LightmapMatrix",
                                                   "_Projector",     "_ProjectorDistance",
                                                   "_ProjectorClip", "_GUIClipTextureMatrix",
                                                   "_LightMatrix0"};

// The position is the slot in BuiltinShaderParamValues::textures. Spellings such as gray and grey
// are separate slots, 3 and 4, not two names for one. The matching _TexelSize vectors have no
// single offset: slots 0 to 11 are at vector index 85 plus the slot, but slots 12 and 13 are at 99
// and 100, as two other names come between.
const char* const kTexEnvNames[kShaderTexEnvCount] = {"white",
                                                      "black",
                                                      "red",
                                                      "gray",
                                                      "grey",
                                                      "grayscaleRamp",
                                                      "greyscaleRamp",
                                                      "bump",
                                                      "lightmap",
                                                      "kavra_Lightmap",
                                                      "kavra_LightmapInd",
                                                      "kavra_LightmapThird",
                                                      "_DitherMaskLOD",
                                                      "kavra_RandomRotation16"};

// Follows BuiltinShaderInstanceMatrixParam: the eight texture matrices fill 6 to 13 and
// _glesNormalMatrix is 14. These indices are separate from those of kMatrixNames, so index 0 means
// a different matrix in each.
const char* const kInstanceMatrixNames[kShaderInstanceMatCount] = {"glstate_matrix_mvp",
                                                                   "glstate_matrix_modelview0",
                                                                   "_Object2World",
                                                                   "_World2Object",
                                                                   "glstate_matrix_transpose_modelview0",
                                                                   "glstate_matrix_invtrans_modelview0",
                                                                   "glstate_matrix_texture0",
                                                                   "glstate_matrix_texture1",
                                                                   "glstate_matrix_texture2",
                                                                   "glstate_matrix_texture3",
                                                                   "glstate_matrix_texture4",
                                                                   "glstate_matrix_texture5",
                                                                   "glstate_matrix_texture6",
                                                                   "glstate_matrix_texture7",
                                                                   "_glesNormalMatrix"};

// Pairs a name with its index, because sorting moves entries away from their array positions. The
// name is borrowed, not owned, so its text must outlive the table; here it is a string literal or
// the static aliasNames storage.
struct NameIndex
{
    const char* name;
    int index;
};

// One table per index space. An index means nothing without knowing which table it came from, and
// two names in a table may share an index.
struct NameTables
{
    std::vector<NameIndex> vectors, matrices, textures, instanceMatrices, instanceVectors;
};

// Guards the building and deletion of g_Tables. Lookups read through the reference after the lock
// is released, so cleanup must not run while one is in progress.
std::mutex g_TableLock;
NameTables* g_Tables = nullptr;

// Uses each name's array position as its index, so it suits only arrays whose order is the index
// order. It appends, which lets Tables add further spellings to the same table.
void AddAliases(std::vector<NameIndex>& table, const char* const* names, int count)
{
    for (int i = 0; i < count; ++i)
        table.push_back({names[i], i});
}

void SortTable(std::vector<NameIndex>& table)
{
    // Compares the text with strcmp; comparing the pointers themselves would order the entries by
    // address.
    std::sort(table.begin(), table.end(),
              [](const NameIndex& a, const NameIndex& b) { return std::strcmp(a.name, b.name) < 0; });
}

// Builds the tables on the first call, or on the first one after a cleanup, and returns the shared
// set. Because the lock is held for the whole build, two threads making the first lookup together
// cannot build it twice.
NameTables& Tables()
{
    std::lock_guard<std::mutex> lock(g_TableLock);
    if (!g_Tables)
    {
        NameTables* t = new NameTables();
        AddAliases(t->vectors, kVectorNames, kShaderVecCount);
        static const char* const kLightAliasParts[] = {"diffuse", "position", "attenuation", "spotDirection"};
        // First vector index of each alias part, in the order of kLightAliasParts. Attenuation is
        // 24 and spotDirection 16, so the two arrays must be changed together.
        static const int kLightAliasBase[] = {0, 8, 24, 16};
        // Static because the table entries keep pointers into it. The 16 rows are four parts times
        // four lights, and the longest text, glstate_light0_spotDirection, needs 29 of the 40
        // bytes with its terminator. A rebuild writes the same text again.
        static char aliasNames[16][40];
        for (int part = 0; part < 4; ++part)
            for (int i = 0; i < 4; ++i)
            {
                // Part 2 with light 3 uses row 11, reads glstate_light3_attenuation and gets index
                // 24 + 3 = 27, the same as kavra_LightAtten3. Lights 4 to 7 get no such alias.
                char* buf = aliasNames[part * 4 + i];
                std::snprintf(buf, 40, "glstate_light%d_%s", i, kLightAliasParts[part]);
                t->vectors.push_back({buf, kLightAliasBase[part] + i});
            }
        AddAliases(t->matrices, kMatrixNames, kShaderMatCount);
        // The kavra_ spellings share the indices of the _World2Shadow names. The first matrix has
        // two of them, with and without the 0, both giving 5.
        t->matrices.push_back({"kavra_World2Shadow", 5});
        t->matrices.push_back({"kavra_World2Shadow0", 5});
        t->matrices.push_back({"kavra_World2Shadow1", 6});
        t->matrices.push_back({"kavra_World2Shadow2", 7});
        t->matrices.push_back({"kavra_World2Shadow3", 8});
        AddAliases(t->textures, kTexEnvNames, kShaderTexEnvCount);
        AddAliases(t->instanceMatrices, kInstanceMatrixNames, kShaderInstanceMatCount);
        t->instanceVectors.push_back({"kavra_Scale", 0});
        // The list holds pointers, so the sort works on the tables themselves rather than on
        // copies.
        for (auto* table : {&t->vectors, &t->matrices, &t->textures, &t->instanceMatrices, &t->instanceVectors})
            SortTable(*table);
        // Stored only once filled and sorted, so an exception during the build leaves g_Tables
        // null and the next lookup starts over.
        g_Tables = t;
    }
    return *g_Tables;
}

// Needs an exact, case-sensitive match: white is found, White gives -1. A null name is answered
// before strcmp could read it.
int Find(const std::vector<NameIndex>& table, const char* name)
{
    if (!name)
        return -1;
    for (const NameIndex& e : table)
        if (std::strcmp(e.name, name) == 0)
            return e.index;
    return -1;
}
} // namespace

// Texture slots are not touched here, as their member initialisers already give unit scale, zero
// offset and the identity flag.
BuiltinShaderParamValues::BuiltinShaderParamValues()
{
    std::memset(vectors, 0, sizeof(vectors));
    // The eight light positions start as (1, 0, 0, 0) rather than all zero, so their xyz part has
    // a length of one.
    for (int i = 0; i < 8; ++i)
        vectors[kShaderVecLightPosition0 + i][0] = 1.0f;
    // Matrices start as zero, not identity, so a matrix that is used before being set collapses
    // what it transforms.
    for (Matrix4x4f& m : matrices)
        m.SetZero();
    std::memset(instanceScale, 0, sizeof(instanceScale));
}

// Accepts the main names and the glstate_light aliases, so kavra_LightColor2 and
// glstate_light2_diffuse both give 2.
int GetBuiltinVectorParamIndex(const char* name)
{
    return Find(Tables().vectors, name);
}
// Covers global matrices only; a per-draw name such as glstate_matrix_mvp gives -1 here and is
// found by GetBuiltinInstanceMatrixParamIndex.
int GetBuiltinMatrixParamIndex(const char* name)
{
    return Find(Tables().matrices, name);
}
// Looks for the slot name itself: bump gives 7, while bump_TexelSize belongs to the vector table.
int GetBuiltinTexEnvParamIndex(const char* name)
{
    return Find(Tables().textures, name);
}
int GetBuiltinInstanceMatrixParamIndex(const char* name)
{
    return Find(Tables().instanceMatrices, name);
}
// The table holds the single name kavra_Scale, so the result is 0 (kShaderInstanceVecScale) or -1.
int GetBuiltinInstanceVectorParamIndex(const char* name)
{
    return Find(Tables().instanceVectors, name);
}

// Tries vectors, then matrices, then textures, and puts the table's tag over the index: _Time
// gives 0x4000003F, _World2Shadow1 0x80000006 and white 0xC0000000. Matrix and texture ids are
// negative as int, so callers must compare with -1 and not test for below zero. Per-draw names are
// not searched and give -1 like unknown ones.
int GetBuiltinPropertyNameId(const char* name)
{
    int i = GetBuiltinVectorParamIndex(name);
    if (i >= 0)
        return (int)(kBuiltinVectorTag | (uint32_t)i);
    i = GetBuiltinMatrixParamIndex(name);
    if (i >= 0)
        return (int)(kBuiltinMatrixTag | (uint32_t)i);
    i = GetBuiltinTexEnvParamIndex(name);
    if (i >= 0)
        return (int)(kBuiltinTexEnvTag | (uint32_t)i);
    return -1;
}

// Returns the main name, so an index found through an alias does not lead back to it:
// glstate_light0_diffuse gives 0, and 0 gives kavra_LightColor0. The text is constant, takes no
// lock and stays valid after the cleanup.
const char* GetBuiltinVectorParamName(int index)
{
    return (index >= 0 && index < kShaderVecCount) ? kVectorNames[index] : nullptr;
}
const char* GetBuiltinMatrixParamName(int index)
{
    return (index >= 0 && index < kShaderMatCount) ? kMatrixNames[index] : nullptr;
}
const char* GetBuiltinTexEnvParamName(int index)
{
    return (index >= 0 && index < kShaderTexEnvCount) ? kTexEnvNames[index] : nullptr;
}
const char* GetBuiltinInstanceMatrixParamName(int index)
{
    return (index >= 0 && index < kShaderInstanceMatCount) ? kInstanceMatrixNames[index] : nullptr;
}

// May be called repeatedly or before any lookup, since deleting null does nothing. Clearing the
// pointer is what makes Tables build again.
void CleanupBuiltinShaderParamNames()
{
    std::lock_guard<std::mutex> lock(g_TableLock);
    delete g_Tables;
    g_Tables = nullptr;
}
