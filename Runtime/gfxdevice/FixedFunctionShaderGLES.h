#pragma once
// Fixed-function emulation on OpenGL ES: the device state of a draw is
// condensed into a key, and the key is turned into GLSL ES vertex and fragment
// text that is linked into a program.
#include <cstdint>
#include <string>

#include "Runtime/gfxdevice/GLESIncludes.h"
#include "Runtime/gfxdevice/GlslGpuProgramGLES.h"

class ConstantBufferCacheGLES30;

enum FixedFunctionFlags
{
    kFFLighting = 0x1,
    kFFSeparateSpecular = 0x2,
    kFFDirectionalLightsOnly = 0x4,
    kFFPoints = 0x8,
    kFFNoVertexColor = 0x10,
    kFFColorMaterialAmbientDiffuse = 0x20,
    kFFColorMaterialEmission = 0x40,
};

enum TexGenMode
{
    kTexGenNone = 0,
    kTexGenSphereMap = 1,
    kTexGenObject = 2,
    kTexGenCubeReflect = 4,
};

struct FixedFunctionKey
{
    uint32_t colorCombiners[8];
    uint32_t alphaCombiners[8];
    int32_t texGen[8];
    uint32_t lightTypes;
    uint32_t textureMatrixBits;
    uint16_t flags;
    uint8_t cubeBits;
    uint8_t stageCount;
    uint8_t lightCount;
    int8_t fogMode;
    uint8_t alphaTestFunc;

    // Every byte 0xFF, then the generation modes, matrix and cube bits zeroed.
    FixedFunctionKey();

    bool IsCube(int stage) const { return (cubeBits >> stage) & 1; }
    bool UsesMatrix(int stage) const { return (textureMatrixBits >> (stage * 2)) & 1; }
    bool IsProjected(int stage) const { return (textureMatrixBits >> (stage * 2 + 1)) & 1; }
    int LightType(int light) const { return (int)((lightTypes >> (light * 4)) & 0xF); }
    bool operator==(const FixedFunctionKey& o) const;
};

// The device state the key is built from.
struct FixedFunctionStateGLES
{
    struct Unit
    {
        int dimension = 2;
        uint32_t colorCombiner = 0;
        uint32_t alphaCombiner = 0;
        int texGen = 0;
        bool identityMatrix = true;
        bool projected = false;
    };
    bool lighting = false;
    bool separateSpecular = false;
    int colorMaterial = 0;
    int lightCount = 0;
    int lightTypes[8] = {1, 1, 1, 1, 1, 1, 1, 1};
    bool vertexColors = true;
    int unitCount = 0;
    Unit units[8];
    int alphaFunc = -1;
    int topology = 0;
};

FixedFunctionKey BuildFixedFunctionKey(const FixedFunctionStateGLES& state, int fogMode);
std::string GenerateFFVertexShader(const FixedFunctionKey& key, int languageLevel);
std::string GenerateFFFragmentShader(const FixedFunctionKey& key, int languageLevel);

class FixedFunctionProgramGLES
{
public:
    // Links the two shaders (owned by the caller's shader caches). A failed
    // link leaves GL program 0, which is kept and draws nothing.
    FixedFunctionProgramGLES(GLuint vertexShader, GLuint fragmentShader);
    ~FixedFunctionProgramGLES();
    FixedFunctionProgramGLES(const FixedFunctionProgramGLES&) = delete;
    FixedFunctionProgramGLES& operator=(const FixedFunctionProgramGLES&) = delete;

    // Uses the program and uploads the values; the device's uniform-block
    // copies (null without blocks) are marked unbound first.
    void Apply(const uint8_t* buffer, ConstantBufferCacheGLES30* blocks);

    GLuint GetGLProgram() const { return m_Program; }
    ProgramParameters& GetParams() { return m_Params; }

private:
    GLSLValueCache m_ValueCache;
    GLuint m_Program;
    GLuint m_VertexShader;
    GLuint m_FragmentShader;
    ProgramParameters m_Params;
};
