#pragma once
// Built-in shader parameters: the values the device keeps for every program
// (lights, fog, camera and fixed-function emulation values), the per-draw
// values it computes itself, and the name tables that map their names to
// indices. Property names are tagged with the table in their top two bits:
// 0x40000000 | vector index, 0x80000000 | global matrix index,
// 0xC0000000 | texture slot index.
#include <cstdint>

#include "Runtime/foundation/math/Matrix4x4.h"

enum
{
    kShaderVecCount = 118,
    kShaderMatCount = 15,
    kShaderTexEnvCount = 14,
    kShaderInstanceMatCount = 15,
    kShaderInstanceVecCount = 1,
};

// Vector indices used by the device code.
enum BuiltinShaderVectorParam
{
    kShaderVecLightColor0 = 0,
    kShaderVecLightPosition0 = 8,
    kShaderVecSpotDirection0 = 16,
    kShaderVecLightAtten0 = 24,
    kShaderVecLightModelAmbient = 32,
    kShaderVecProjectionParams = 36,
    kShaderVecFFColor = 101,
    kShaderVecFFTextureEnvColor0 = 102,
    kShaderVecFFMatEmission = 110,
    kShaderVecFFMatAmbient = 111,
    kShaderVecFFMatDiffuse = 112,
    kShaderVecFFMatSpecular = 113,
    kShaderVecFFMatShininess = 114,
    kShaderVecFFAlphaTestRef = 115,
    kShaderVecFFFogColor = 116,
    kShaderVecFFFogParams = 117,
};

enum BuiltinShaderMatrixParam
{
    kShaderMatView = 0,
    kShaderMatProj = 1,
    kShaderMatViewProj = 2,
};

// Per-draw matrices, in the order programs declare their slots.
enum BuiltinShaderInstanceMatrixParam
{
    kShaderInstanceMatMVP = 0,
    kShaderInstanceMatMV = 1,
    kShaderInstanceMatM = 2,
    kShaderInstanceMatInvM = 3,
    kShaderInstanceMatTransMV = 4,
    kShaderInstanceMatInvTransMV = 5,
    kShaderInstanceMatTexture0 = 6, // to 13
    kShaderInstanceMatNormalMatrix = 14,
};

enum BuiltinShaderInstanceVectorParam
{
    kShaderInstanceVecScale = 0,
};

enum : uint32_t
{
    kBuiltinVectorTag = 0x40000000u,
    kBuiltinMatrixTag = 0x80000000u,
    kBuiltinTexEnvTag = 0xC0000000u,
    kBuiltinTagMask = 0xC0000000u,
};

inline bool IsBuiltinPropertyName(int nameId)
{
    return nameId != -1 && (((uint32_t)nameId) & kBuiltinTagMask) != 0;
}

// One built-in texture slot ("white", "lightmap", ...).
struct BuiltinTexEnv
{
    uint32_t textureID = 0;
    int32_t dimension = 0;
    float texelSize[2] = {1, 1};
    Matrix4x4f matrix;
    float scale[2] = {1, 1};
    float offset[2] = {0, 0};
    bool identityMatrix = true;
};

struct BuiltinShaderParamValues
{
    float vectors[kShaderVecCount][4];
    Matrix4x4f matrices[kShaderMatCount];
    BuiltinTexEnv textures[kShaderTexEnvCount];
    float instanceScale[4];

    BuiltinShaderParamValues();

    float* GetVector(int index) { return vectors[index]; }
    const float* GetVector(int index) const { return vectors[index]; }
    void SetVector(int index, float x, float y, float z, float w)
    {
        vectors[index][0] = x;
        vectors[index][1] = y;
        vectors[index][2] = z;
        vectors[index][3] = w;
    }
    void SetVector(int index, const float v[4]) { SetVector(index, v[0], v[1], v[2], v[3]); }
};

// Lookups by name; -1 when the name is not in the table.
int GetBuiltinVectorParamIndex(const char* name);
int GetBuiltinMatrixParamIndex(const char* name);
int GetBuiltinTexEnvParamIndex(const char* name);
int GetBuiltinInstanceMatrixParamIndex(const char* name);
int GetBuiltinInstanceVectorParamIndex(const char* name);
// The tagged property id of a built-in name, -1 when the name is not built in.
int GetBuiltinPropertyNameId(const char* name);

// Index -> name; null when out of range.
const char* GetBuiltinVectorParamName(int index);
const char* GetBuiltinMatrixParamName(int index);
const char* GetBuiltinTexEnvParamName(int index);
const char* GetBuiltinInstanceMatrixParamName(int index);

// Releases the sorted tables (rebuilt on the next lookup).
void CleanupBuiltinShaderParamNames();
