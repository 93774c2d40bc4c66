#pragma once
// What the device layer needs of the shader runtime, reached through hooks so
// that this library stays below it: interning of property names, and the
// value lookups of property sheets.
#include <cstdint>
#include <string>

// Interns a property name: built-in names get their tagged id; any other name
// gets the next plain id. The shader runtime installs its name table here at
// start-up; until then a small table of this library serves (tests, tools).
typedef int (*ShaderPropertyNameInitFn)(const char* name);
void SetShaderPropertyNameHook(ShaderPropertyNameInitFn hook);
int InternShaderPropertyName(const char* name);

// Where a value came from.
enum ShaderValueSource
{
    kShaderValueFromSheet = 0,
    kShaderValueFromGlobal = 1,
    kShaderValueBuiltin = 2,
    kShaderValueNoName = 3,
    kShaderValueNotFound = 4,
};

inline bool IsPatchableValueSource(int source)
{
    return source == kShaderValueFromGlobal || source == kShaderValueBuiltin || source == kShaderValueNotFound;
}

// The 80-byte texture record of a value buffer.
struct TextureBindingRecord
{
    uint32_t textureID;
    int32_t nameId;
    float mipBias;
    uint32_t flags; // dimension bits 0-3, texgen mode bits 4-7, identity matrix bit 8
    float matrix[16];
};
static_assert(sizeof(TextureBindingRecord) == 80, "texture binding records are 80 bytes");

// A property sheet as the program parameters read it (implemented by the
// shader runtime's sheets). Every lookup answers a value (a default when the
// name is missing) and its source.
class ShaderValueLookup
{
public:
    virtual ~ShaderValueLookup() = default;
    virtual const float* FindFloat(int nameId, int& source) const = 0;
    virtual const float* FindVector(int nameId, int& source) const = 0;
    // count receives the floats delivered.
    virtual const float* FindMatrix(int nameId, int wantedCount, int& count, int& source) const = 0;
    // Fills the texture record; returns the texture's source. texEnv receives an
    // opaque handle of the texture environment, matrixSource the source of its
    // matrix property (-1 when the environment names none).
    virtual int PrepareTextureBinding(int nameId, int dimension, TextureBindingRecord& out, const void*& texEnv,
                                      int& matrixSource) const = 0;
    virtual const uint32_t* FindBuffer(int nameId, int& source) const = 0;
};
