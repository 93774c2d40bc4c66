#pragma once
// GLSL ES programs: one source text holding both stages, split at
// "#ifdef VERTEX" / "#ifdef FRAGMENT", compiled and linked with fixed attribute
// locations, its uniforms read back into program parameters, with one linked
// variant per fog mode and a per-location cache of uploaded values.
#include <cstdint>
#include <string>

#include "Runtime/gfxdevice/GLESIncludes.h"
#include "Runtime/gfxdevice/GpuProgram.h"

// Last values uploaded per uniform location (16 bytes each).
struct GLSLValueCache
{
    float (*values)[4] = nullptr;
    int count = 0;

    GLSLValueCache() = default;
    GLSLValueCache(const GLSLValueCache&) = delete;
    GLSLValueCache& operator=(const GLSLValueCache&) = delete;
    ~GLSLValueCache() { Destroy(); }

    // Entries for locations 0..maxLocation, every byte 0xFF so that the first
    // upload of each value happens.
    void Create(int maxLocation);
    void Destroy();
    float* Entry(int location) { return (location >= 0 && location < count) ? values[location] : nullptr; }
};

// Uploads when the value differs from the cached one.
void SetUniformVector(GLSLValueCache* cache, int location, const float* values, int components, int type);
void SetUniformMatrix(int location, const float* values, int rows);

// Binds a program only when it is not the one bound last.
void UseProgram(GLuint program);
void InvalidateGLESProgramCache();

// Text helpers, exposed for tests.
// Takes the "#ifdef NAME" ... matching "#endif" section out of text.
std::string ExtractShaderSection(const char* name, std::string& text);
// Puts a default float precision after the leading blank and "#" lines.
std::string InsertDefaultFragmentPrecision(const std::string& text, bool highp);
// Inserts fog for mode 1 to 3 into both texts; false when either text has no
// place for it.
bool PatchGLSLFog(std::string& vertexText, std::string& fragmentText, int fogMode, bool twoVaryings);
bool HasVaryingsForFogPatch(const std::string& vertexText);

// Compiles one shader; on failure logs its info log with the source and
// returns 0.
GLuint CompileGLSLShader(GLenum type, const std::string& text);
// Logs a shader's or program's info log (kind 0 vertex, 1 fragment, 2 program).
void ReportGLSLInfoLog(GLuint object, int kind, const char* source);
// Binds the fixed attribute locations the vertex text uses and records the
// channels that feed them. False (after an error) when the device has too few
// vertex attributes.
bool BindGLSLAttributeLocations(GLuint program, const std::string& vertexText, ChannelBindings& bindings);
// Reads back every active uniform into the parameters; returns the highest
// location a vector parameter uses (-1 for none).
int EnumerateGLSLUniforms(GLuint program, ProgramParameters& params, UsedPropertyNames* used, bool includeTextures);
// Writes the value parameters of the buffer to the bound program; returns the
// position after the value part of the buffer.
const uint8_t* ApplyGLSLValues(const ProgramParameters& params, const uint8_t* buffer, GLSLValueCache* cache);

class GlslGpuProgramGLES : public GpuProgramGL
{
public:
    static GlslGpuProgramGLES* Create(const std::string& source, CreateGpuProgramOutput& output);
    ~GlslGpuProgramGLES() override;

    // The devices apply GLSL programs themselves (Apply below).
    void ApplyGpuProgram(const ProgramParameters&, const uint8_t*) override {}

    // Makes the variant of a fog mode; returns the fog mode that can be used.
    static int CreateFogVariant(GlslGpuProgramGLES& program, int fogMode, ProgramParameters* params);
    int PrepareFogVariant(int fogMode, ProgramParameters* params) override
    {
        return CreateFogVariant(*this, fogMode, params);
    }
    // Binds the program of the device's fog mode, uploads the values and binds
    // the textures; returns the fog mode used.
    static int Apply(GlslGpuProgramGLES& program, const ProgramParameters& params, const uint8_t* buffer);

    // Name of the shader whose programs are being created (for messages).
    static void SetCurrentShaderName(const std::string& name);

    const std::string& GetVertexText() const { return m_VertexText; }
    GLuint GetVertexShader(int fog) const { return m_VertexShaders[fog]; }
    GLuint GetFragmentShader(int fog) const { return m_FragmentShaders[fog]; }
    int GetFogColorLocation(int fog) const { return m_FogColorLocations[fog]; }
    int GetFogParamsLocation(int fog) const { return m_FogParamsLocations[fog]; }
    bool HasFogVariantFailed(int fog) const { return m_FogFailed[fog]; }

private:
    GlslGpuProgramGLES();
    bool CompileProgram(int fogMode, const std::string& vertexText, const std::string& fragmentText,
                        ChannelBindings& bindings);
    void BindLocationsFromFogMode0(GLuint program);

    GLSLValueCache m_ValueCaches[4];
    std::string m_VertexText;
    GLuint m_VertexShaders[4] = {0, 0, 0, 0};
    GLuint m_FragmentShaders[4] = {0, 0, 0, 0};
    int m_FogColorLocations[4] = {-1, -1, -1, -1};
    int m_FogParamsLocations[4] = {-1, -1, -1, -1};
    bool m_FogFailed[4] = {false, false, false, false};
};
