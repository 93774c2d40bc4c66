/*
 * Checks GPU programs and device creation against a live GL ES context: fixed-function shader
 * generation, splitting and reflecting GLSL source, fog variants, the binary cache, uniform blocks
 * and shared device state. The parameterised tests take the API number, 2 or 3, and make a context
 * from it; those that need a device also select the API, initialise the device and destroy it at
 * the end. Caps, entry points, the plug-in hook and the current device are global, so tests
 * restore what they override. The creation tests at the end use a scripted context, which lets
 * them count the calls made to it.
 */
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/FixedFunctionShaderGLES.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GLESEntryPoints.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"
#include "Runtime/gfxdevice/ConstantBufferCacheGLES30.h"
#include "Runtime/gfxdevice/GlslGpuProgramGLES.h"
#include "Runtime/gfxdevice/ShaderCache.h"
#include "tests/support/GLTestContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

namespace
{
// Combiner words: A in bits 16-23, B in bits 0-7, operation 8-14, scale 24-31.
uint32_t Combiner(int op, int srcA, int modA, int srcB, int modB, int scale = 1)
{
    // The sources take two bits each, since their modifiers start two bits higher. Combiner(7, 1,
    // 0, 0, 0, 4) gives 0x04010700: scale 4, source A 1, operation 7, source B 0. Arguments are
    // not masked, so one that is too large spills into the next field.
    return (uint32_t)srcB | ((uint32_t)modB << 2) | ((uint32_t)op << 8) | ((uint32_t)srcA << 16) |
           ((uint32_t)modA << 18) | ((uint32_t)scale << 24);
}

// Packs the three-operand form, marked by bit 15, which the two-operand form leaves clear for
// operations below 128. Bits 8-15 then hold source C from bit 8, its modifier from bit 11 and the
// operation from bit 13. Combiner3(1, 1, 0, 2, 1) gives 0x0101AA00.
uint32_t Combiner3(int op3, int srcA, int srcB, int srcC, int cMod)
{
    return (uint32_t)srcB | 0x8000u | ((uint32_t)srcC << 8) | ((uint32_t)cMod << 11) | ((uint32_t)op3 << 13) |
           ((uint32_t)srcA << 16) | (1u << 24);
}

// The states of the key table: lights of each type, stage counts, cube and
// texgen stages, fog modes and alpha functions.
std::vector<std::pair<FixedFunctionStateGLES, int>> KeyTable()
{
    // The int beside each state is the fog mode handed to BuildFixedFunctionKey. The sections
    // below add 15, 1, 9, 8 and 36 entries, 69 in all.
    std::vector<std::pair<FixedFunctionStateGLES, int>> table;
    for (int type : {0, 1, 2})
        for (int lights = 0; lights <= 4; ++lights)
        {
            FixedFunctionStateGLES s;
            s.lighting = true;
            s.lightCount = lights;
            // With zero lights this loop writes nothing, so the three types yield the same state;
            // with four lights it fills slots 0 to 3.
            for (int i = 0; i < lights; ++i)
                s.lightTypes[i] = type;
            // Separate specular is on for two lights alone, while colour material runs 0, 1, 2, 0,
            // 1 over the five light counts, so the options vary without further loops.
            s.separateSpecular = lights == 2;
            s.colorMaterial = lights % 3;
            table.push_back({s, 0});
        }
    // The loop above gives all lights of a state the same type, so this one extra state covers a
    // mix of the three.
    FixedFunctionStateGLES mixed;
    mixed.lighting = true;
    mixed.lightCount = 3;
    mixed.lightTypes[0] = 0;
    mixed.lightTypes[1] = 1;
    mixed.lightTypes[2] = 2;
    table.push_back({mixed, 2});

    // The index arithmetic below takes remainders by 11, the length of this array, so both have to
    // change together.
    const uint32_t combiners[] = {Combiner(0, 1, 0, 0, 0),    Combiner(1, 1, 0, 0, 0, 2), Combiner(2, 1, 0, 2, 0),
                                  Combiner(3, 1, 2, 3, 0),    Combiner(4, 1, 0, 0, 3),    Combiner(6, 1, 0, 2, 0),
                                  Combiner(7, 1, 0, 0, 0, 4), Combiner3(0, 1, 0, 1, 0),   Combiner3(1, 1, 0, 2, 1),
                                  Combiner3(3, 1, 3, 0, 0),   Combiner(5, 1, 0, 0, 0)};
    for (int stages = 0; stages <= 8; ++stages)
    {
        FixedFunctionStateGLES s;
        s.unitCount = stages;
        for (int k = 0; k < stages; ++k)
        {
            // Adding the stage count rotates the words through the units: with 8 stages, units 0
            // to 7 take entries 8, 9, 10, 0, 1, 2, 3, 4. Odd units pick their alpha word
            // separately, unit 5 taking entry 15 % 11 = 4, so the table has units with a shared
            // word as well as units with two.
            s.units[k].colorCombiner = combiners[(k + stages) % 11];
            s.units[k].alphaCombiner = (k % 2) ? combiners[(k * 3) % 11] : s.units[k].colorCombiner;
            // Units 1, 4 and 7 get a texture matrix that is not the identity. Unit 4 is also
            // projected, so projection is tried together with a matrix, and only in states of five
            // or more stages.
            s.units[k].identityMatrix = (k % 3) != 1;
            s.units[k].projected = k == 4;
        }
        table.push_back({s, stages % 4});
    }
    for (int texGen : {0, 1, 2, 4})
        for (int cube : {0, 1})
        {
            FixedFunctionStateGLES s;
            s.unitCount = 2;
            // Only unit 1 varies in texgen and dimension; unit 0 keeps its defaults. Lighting
            // comes on for texgen 1 alone.
            s.units[1].texGen = texGen;
            s.units[1].dimension = cube ? 4 : 2;
            s.units[0].colorCombiner = s.units[0].alphaCombiner = Combiner(1, 1, 0, 0, 0);
            s.units[1].colorCombiner = s.units[1].alphaCombiner = Combiner(1, 1, 0, 0, 0);
            s.lighting = texGen == 1;
            table.push_back({s, 0});
        }
    // Crosses four fog modes with nine alpha functions. Vertex colours follow the even functions
    // and topology 5 goes with function 3, so both options are covered without multiplying the
    // table.
    for (int fog = 0; fog <= 3; ++fog)
        for (int alpha = 0; alpha <= 8; ++alpha)
        {
            FixedFunctionStateGLES s;
            s.alphaFunc = alpha;
            s.vertexColors = alpha % 2 == 0;
            s.topology = alpha == 3 ? 5 : 0;
            table.push_back({s, fog});
        }
    return table;
}

// Takes each key through generation, compiling and linking, and returns how many failed.
// ADD_FAILURE is not fatal, so the loop goes on past a bad key, and the printed sources show what
// the driver refused.
int CompileAndLinkKeyTable(int api)
{
    int failures = 0;
    // An API other than 3 takes level 200. Both generators get the same level because the two
    // stages are linked into one program.
    const int level = api == 3 ? 300 : 200;
    for (const auto& entry : KeyTable())
    {
        const FixedFunctionKey key = BuildFixedFunctionKey(entry.first, entry.second);
        const std::string vsText = GenerateFFVertexShader(key, level);
        const std::string fsText = GenerateFFFragmentShader(key, level);
        const GLuint vs = CompileGLSLShader(GL_VERTEX_SHADER, vsText);
        const GLuint fs = CompileGLSLShader(GL_FRAGMENT_SHADER, fsText);
        {
            // The program is built even from a zero shader name, so a compile error is counted
            // like a link error. The inner scope destroys the program before its shaders are
            // deleted; glDeleteShader ignores the name 0.
            FixedFunctionProgramGLES program(vs, fs);
            if (!vs || !fs || program.GetGLProgram() == 0)
            {
                ++failures;
                ADD_FAILURE() << "key failed at level " << level << "\n" << vsText << "\n" << fsText;
            }
        }
        glDeleteShader(vs);
        glDeleteShader(fs);
    }
    return failures;
}

// One source holds both stages, selected by the VERTEX and FRAGMENT symbols. The inner conditional
// has to survive until the GLSL preprocessor, where the undefined symbol makes POS stand for
// _glesVertex. The uniforms give the reflection checks an array, a sampler, a scalar and a builtin
// matrix.
const char* const kColorsProgram =
    "#ifdef VERTEX\n"
    "#ifndef KAVRA_UNDEFINED_SYMBOL\n"
    "#define POS _glesVertex\n"
    "#else\n"
    "#define POS vec4(0.0)\n"
    "#endif\n"
    "attribute vec4 _glesVertex;\n"
    "attribute vec4 _glesMultiTexCoord0;\n"
    "attribute vec4 _glesMultiTexCoord1;\n"
    "attribute vec4 _glesTANGENT;\n"
    "uniform mat4 glstate_matrix_mvp;\n"
    "varying lowp vec4 v;\n"
    "void main() {\n"
    "    gl_Position = glstate_matrix_mvp * POS;\n"
    "    v = _glesMultiTexCoord0 + _glesMultiTexCoord1 + _glesTANGENT;\n"
    "}\n"
    "#endif\n"
    "#ifdef FRAGMENT\n"
    "uniform lowp vec4 _Colors[3];\n"
    "uniform sampler2D _MainTex;\n"
    "uniform mediump float _Cutoff;\n"
    "varying lowp vec4 v;\n"
    "void main() {\n"
    "    gl_FragColor = v * (_Colors[0] + _Colors[1] + _Colors[2]) * texture2D(_MainTex, v.xy) * _Cutoff;\n"
    "}\n"
    "#endif\n";

class ProgramsGL : public ::testing::TestWithParam<int>
{
protected:
    // A fatal failure in SetUp makes googletest skip the test body, so the tests can call GL
    // without checking for a context.
    void SetUp() override { ASSERT_TRUE(MakeGLTestContext(GetParam())) << "no OpenGL ES context"; }
};
} // namespace

TEST_P(ProgramsGL, FixedFunctionKeyTableCompilesAndLinks)
{
    EXPECT_EQ(0, CompileAndLinkKeyTable(GetParam()));
}

TEST_P(ProgramsGL, GlesProgramSplitsBindsAndExpandsArrays)
{
    CreateGpuProgramOutput output;
    // Create is called directly here, with no device and no !!GLES prefix; the fog and uniform
    // block tests send prefixed text through the device instead.
    std::unique_ptr<GlslGpuProgramGLES> program(GlslGpuProgramGLES::Create(kColorsProgram, output));
    ASSERT_TRUE(program);
    ASSERT_TRUE(program->IsSupported());
    EXPECT_EQ(kGpuProgramGLSLES, program->GetType());
    EXPECT_TRUE(output.perFogModeParamsEnabled);
    // Splitting must leave the shader's own conditional in the text. The next two checks show that
    // the stages were separated: no gl_FragColor in the vertex text and no gl_Position in the
    // source text.
    EXPECT_NE(std::string::npos, program->GetVertexText().find("#ifndef KAVRA_UNDEFINED_SYMBOL"));
    EXPECT_EQ(std::string::npos, program->GetVertexText().find("gl_FragColor"));
    EXPECT_EQ(std::string::npos, program->GetSourceText().find("gl_Position"));

    const ChannelBindings& b = output.GetChannelBindings();
    // Slots and GL attribute locations are two numberings: the tangent is bound in slot 7, yet its
    // attribute sits at location 5.
    EXPECT_EQ(kShaderChannelVertex, b.slots[1]);
    EXPECT_EQ(kShaderChannelTexCoord0, b.slots[5]);
    EXPECT_EQ(kShaderChannelTexCoord1, b.slots[6]);
    EXPECT_EQ(kShaderChannelTangent, b.slots[7]);
    EXPECT_EQ(5, glGetAttribLocation(program->GetGLProgram(0), "_glesTANGENT"));

    ProgramParameters& params = output.GetParams();
    params.MakeReady();
    const GLuint gl = program->GetGLProgram(0);
    for (int k = 0; k < 3; ++k)
    {
        // An array uniform becomes one parameter per element, named without brackets: _Colors[1]
        // is found as _Colors1, and its index is the GL location of that element. The driver
        // chooses locations, so they are queried, not assumed. The bare name _Colors finds
        // nothing, as checked after the loop.
        const int id = InternShaderPropertyName(("_Colors" + std::to_string(k)).c_str());
        const ValueParameter* p = params.FindValueParam(id);
        ASSERT_NE(nullptr, p) << k;
        EXPECT_EQ(glGetUniformLocation(gl, ("_Colors[" + std::to_string(k) + "]").c_str()), p->index);
        EXPECT_EQ(4, p->colCount);
    }
    EXPECT_EQ(nullptr, params.FindValueParam(InternShaderPropertyName("_Colors")));
    EXPECT_NE(nullptr, params.FindValueParam(InternShaderPropertyName("_Cutoff")));
    EXPECT_GE(params.GetBuiltinMatrixParam(kShaderInstanceMatMVP).index, 0);
    ASSERT_EQ(1u, params.GetTextureParams().size());
    EXPECT_EQ(0, params.GetTextureParams()[0].index);
    EXPECT_EQ(2, params.GetTextureParams()[0].dimension);
}

TEST_P(ProgramsGL, TooManyVertexAttributesFails)
{
    const int saved = gGraphicsCaps.maxVertexAttributes;
    // The shader below declares just two attributes, well under this cap of 8, so the expected
    // refusal depends on which attribute is used, _glesMultiTexCoord7, and not on how many there
    // are.
    gGraphicsCaps.maxVertexAttributes = 8;
    LogCapture capture;
    CreateGpuProgramOutput output;
    std::unique_ptr<GlslGpuProgramGLES> program(
        GlslGpuProgramGLES::Create("#ifdef VERTEX\nattribute vec4 _glesVertex;\nattribute vec4 _glesMultiTexCoord7;\n"
                                   "void main(){ gl_Position = _glesVertex + _glesMultiTexCoord7; }\n#endif\n"
                                   "#ifdef FRAGMENT\nvoid main(){ gl_FragColor = vec4(1.0); }\n#endif\n",
                                   output));
    // Restored ahead of the first ASSERT, because a failing ASSERT returns at once and would leave
    // the low cap to later tests.
    gGraphicsCaps.maxVertexAttributes = saved;
    ASSERT_TRUE(program);
    EXPECT_FALSE(program->IsSupported());
    EXPECT_TRUE(capture.Contains("Shader uses too many vertex attributes for this platform"));
    EXPECT_TRUE(capture.Contains("Creation of shader"));
}

TEST_P(ProgramsGL, CompileErrorsAreLoggedAndLeaveTheProgramUnsupported)
{
    LogCapture capture;
    CreateGpuProgramOutput output;
    std::unique_ptr<GlslGpuProgramGLES> program(
        GlslGpuProgramGLES::Create("#ifdef VERTEX\nvoid main(){ gl_Position = undefinedThing; }\n#endif\n"
                                   "#ifdef FRAGMENT\nvoid main(){ gl_FragColor = vec4(1.0); }\n#endif\n",
                                   output));
    // A failed compile still yields an object. Callers learn the outcome from IsSupported, not
    // from a null pointer.
    ASSERT_TRUE(program);
    EXPECT_FALSE(program->IsSupported());
    EXPECT_TRUE(capture.Contains("-------- failed compiling vertex program:"));
    EXPECT_TRUE(capture.Contains("-------- GLSL error: "));

    CreateGpuProgramOutput emptyOutput;
    std::unique_ptr<GlslGpuProgramGLES> empty(GlslGpuProgramGLES::Create("", emptyOutput));
    EXPECT_TRUE(empty->IsSupported());
}

TEST_P(ProgramsGL, FogVariantsAndFogParameters)
{
    SelectGLTestAPI(GetParam());
    ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
    GfxDevice& device = GetGfxDevice();
    // The ES 3 body needs #version 300 es, in and a declared output, since attribute and
    // gl_FragColor do not exist in that dialect. Neither body mentions fog, so the fog code has to
    // be added when a variant is made.
    const std::string text =
        std::string(GetParam() == 3 ? "!!GLES3" : "!!GLES") +
        (GetParam() == 3 ? "#version 300 es\n#ifdef VERTEX\nin vec4 _glesVertex;\n"
                           "void main(){ gl_Position = _glesVertex; }\n#endif\n"
                           "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main(){ c = vec4(1.0); }\n#endif\n"
                         : "#ifdef VERTEX\nattribute vec4 _glesVertex;\n"
                           "void main(){ gl_Position = _glesVertex; }\n#endif\n"
                           "#ifdef FRAGMENT\nvoid main(){ gl_FragColor = vec4(1.0); }\n#endif\n");
    CreateGpuProgramOutput output;
    GpuProgram* gp = device.CreateGpuProgram(text, output);
    ASSERT_NE(nullptr, gp);
    ASSERT_TRUE(gp->IsSupported());
    auto& program = static_cast<GlslGpuProgramGLES&>(*gp);

    GfxThreadableDevice& threadable = static_cast<GfxThreadableDevice&>(device);
    ProgramParameters fogParams;
    // Getting the requested mode back signals that the fog variant exists. The same call fills
    // fogParams and leaves them ready for use.
    EXPECT_EQ(kFogLinear, threadable.CreateShaderParameters(gp, kFogLinear, &fogParams));
    EXPECT_EQ(ProgramParameters::kStateReady, fogParams.GetState());
    EXPECT_EQ(kFogLinear, threadable.CreateShaderParameters(gp, kFogLinear, &fogParams)); // made once
    EXPECT_NE(0u, program.GetGLProgram(kFogLinear));
    EXPECT_GE(program.GetFogParamsLocation(kFogLinear), 0);

    GfxFogParams fog;
    fog.mode = kFogLinear;
    fog.density = 0.5f;
    // Equal start and end give a range of 10 - 10 = 0, which a linear fog formula would divide by;
    // the last two fog values are expected to be 0 then. The first two depend on density alone,
    // about 0.6006 and 0.7213 for 0.5.
    fog.start = fog.end = 10.0f;
    device.EnableFog(fog);
    ProgramParameters& params = output.GetParams();
    params.MakeReady();
    // Apply works in a buffer supplied by the caller. Its size comes from the parameters, so
    // MakeReady is called first.
    std::vector<uint8_t> buffer(params.GetValuesSize() + 16, 0);
    EXPECT_EQ(kFogLinear, GlslGpuProgramGLES::Apply(program, params, buffer.data()));
    float values[4] = {};
    // GL stores uniform values in the program object, so what Apply uploaded can be read back from
    // the program of the linear variant.
    glGetUniformfv(program.GetGLProgram(kFogLinear), program.GetFogParamsLocation(kFogLinear), values);
    EXPECT_FLOAT_EQ(0.5f * 1.2011224f, values[0]);
    EXPECT_FLOAT_EQ(0.5f * 1.442695f, values[1]);
    EXPECT_EQ(0.0f, values[2]);
    EXPECT_EQ(0.0f, values[3]);

    // Every fog mode links, in both the one- and two-varying forms.
    for (int varyings : {2, 32})
        for (int mode = 1; mode <= 3; ++mode)
        {
            // The cap is changed before the program is created, and a new program is made each
            // round, so the variant is linked under this varying count and not taken over from
            // another round. A failing EXPECT does not return, so the cap is still restored.
            const int saved = gGraphicsCaps.maxVaryings;
            gGraphicsCaps.maxVaryings = varyings;
            CreateGpuProgramOutput variantOutput;
            std::unique_ptr<GpuProgram> variant(device.CreateGpuProgram(text, variantOutput));
            ProgramParameters modeParams;
            EXPECT_EQ(mode, threadable.CreateShaderParameters(variant.get(), mode, &modeParams))
                << "fog mode " << mode << " with " << varyings << " varyings";
            gGraphicsCaps.maxVaryings = saved;
        }

    // gp is a raw pointer handed back through the device, while the variants above are freed by
    // their unique_ptr each round. Both kinds are gone before the device is destroyed.
    device.DestroyGpuProgram(gp);
    DestroyGfxDevice();
}

TEST_P(ProgramsGL, DeviceCreationAndSharedState)
{
    // The device type follows the selected API, so the selection comes before InitializeGfxDevice;
    // the renderer check below confirms it for both parameters.
    SelectGLTestAPI(GetParam());
    ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
    GfxDevice* device = CurrentGfxDevice();
    ASSERT_NE(nullptr, device);
    EXPECT_EQ(device, RealGfxDevice());
    EXPECT_EQ(GetParam() == 3 ? kGfxRendererOpenGLES30 : kGfxRendererOpenGLES20, device->GetRenderer());
    EXPECT_TRUE(device->IsThreadable());
    EXPECT_TRUE(device->UsesOpenGLTextureCoords());
    EXPECT_EQ("", GetGraphicsUnsupportedReason());

    // The view matrix resets the world matrix: world-view is the view.
    Matrix4x4f view;
    view.SetTranslate(1, 2, 3);
    device->SetViewMatrix(view);
    Matrix4x4f wv;
    device->GetWorldViewMatrix(wv);
    EXPECT_EQ(3.0f, wv.Get(2, 3));

    // On OpenGL ES inverting the projection does nothing.
    Matrix4x4f proj;
    proj.SetPerspective(60, 1, 0.1f, 100);
    device->SetProjectionMatrix(proj);
    device->SetInvertProjectionMatrix(true);
    // Element 5 is the vertical scale of a perspective matrix. The base class negates it on
    // inversion, as the DeviceBase test below shows, so an unchanged value proves that this device
    // does not.
    EXPECT_EQ(proj[5], device->GetBuiltinParamValues().matrices[kShaderMatProj][5]);

    // A spot angle of 0 is not a spot light.
    GfxVertexLight light;
    light.type = 2;
    light.spotAngle = 0;
    light.quadAtten = 0.25f;
    light.range = 3;
    device->SetLight(1, light);
    // The attenuation vectors lie in a row, so light 1 is one past kShaderVecLightAtten0.
    // Component 2 carries quadAtten as given and component 3 the squared range, 3 * 3 = 9. The
    // pair -1 and 1 in front is what a light without a cone gets.
    const float* atten = device->GetBuiltinParamValues().vectors[kShaderVecLightAtten0 + 1];
    EXPECT_EQ(-1.0f, atten[0]);
    EXPECT_EQ(1.0f, atten[1]);
    EXPECT_EQ(0.25f, atten[2]);
    EXPECT_EQ(9.0f, atten[3]);
    light.spotAngle = 90;
    // The same light is sent again to slot 2 with only the angle changed. The stored value is the
    // cosine of half the angle, so 90 degrees gives cos 45, about 0.7071.
    device->SetLight(2, light);
    atten = device->GetBuiltinParamValues().vectors[kShaderVecLightAtten0 + 2];
    EXPECT_NEAR(std::cos(3.14159265f / 4), atten[0], 1e-5);

    {
        LogCapture capture;
        // Both recording calls log the same message, hence the count of 2 below.
        device->RecordSetBlendState();
        device->RecordSetColor();
        EXPECT_EQ(2u, capture.CountContaining("GfxDevice does not support recording"));
        static_cast<GfxThreadableDevice*>(device)->SetShadersMainThread();
        EXPECT_TRUE(capture.Contains("Don't call SetShadersMainThread on threadable device!"));
    }
    const TextureID a = device->CreateTextureID();
    EXPECT_GE(a, 11u);
    // Identifiers are handed out consecutively. Registering a GL name for the first must not
    // affect the second, which still reads 0.
    EXPECT_EQ(a + 1, device->CreateTextureID());
    device->RegisterExternalTexture(a, 42);
    EXPECT_EQ(42, device->GetNativeTextureID(a));
    EXPECT_EQ(0, device->GetNativeTextureID(a + 1));

    // Property blocks are copied; the plug-in hook runs only with a device.
    const MaterialPropertyEntry entry = {7, 1, 4, 0};
    const float values[4] = {1, 2, 3, 4};
    device->SetMaterialProperties(&entry, 1, values, 4);
    ASSERT_EQ(1u, device->GetPendingMaterialProperties().size());
    EXPECT_EQ(4.0f, device->GetPendingMaterialValues()[3]);
    // The lambda can use a static without capturing it. The 0 is assigned in a separate statement
    // because an initialiser runs once per process, while this test runs for both APIs.
    static int pluginEvents;
    pluginEvents = 0;
    SetPluginRenderEventHook([](int id) { pluginEvents += id; });
    device->IssuePluginEvent(5);
    EXPECT_EQ(5, pluginEvents);
    // With the hook removed, the second event has to leave the sum at 5; a hook still installed
    // would make it 10.
    SetPluginRenderEventHook(nullptr);
    device->IssuePluginEvent(5);
    EXPECT_EQ(5, pluginEvents);
    // No GPU program has been made in this test, so the matrix has no uniform to go to; -1 marks
    // that, as GL locations in use start at 0.
    EXPECT_EQ(-1, device->GetBuiltinParamIndices(0).mat[kShaderInstanceMatMVP].index);
    Matrix4x4f gpu = CalculateGPUProjectionMatrix(*device, proj, true);
    EXPECT_EQ(proj[5], gpu[5]); // OpenGL clip space: unchanged

    const float red[4] = {1, 0, 0, 1};
    device->BeginFrame();
    device->Clear(kClearColor | kClearDepth, red, 1.0f, 0);
    unsigned char pixel[4] = {};
    // The pixel is read before PresentFrame, because the contents of a back buffer may be
    // undefined once it has been presented.
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(255, pixel[0]);
    device->EndFrame();
    device->PresentFrame();
    DestroyGfxDevice();
    EXPECT_FALSE(IsGfxDevice());
}

TEST_P(ProgramsGL, ProgramBinariesComeBackFromTheDiskCache)
{
    // Each API has its own folder, so one run cannot feed binaries to the other. Emptying it first
    // makes sure that the first round below finds nothing stored.
    const std::string root = ::testing::TempDir() + "kavra_shader_cache_" + std::to_string(GetParam());
    std::filesystem::remove_all(root);
    SetShaderCacheCachesFolder(root);
    const bool usable = InitShaderCache(gGraphicsCaps);
    if (!usable)
    {
        // A driver may offer no binary formats, and then there is nothing to store, so the test is
        // skipped and not failed. Starting at -1 lets the message show a query that wrote no
        // answer.
        GLint formats = -1;
        glGetIntegerv(GL_NUM_PROGRAM_BINARY_FORMATS, &formats);
        GTEST_SKIP() << "the driver offers no program binaries (" << formats << " formats)";
    }
    // This test makes no device, so it switches the cap on by hand, and off again at the end.
    gGraphicsCaps.hasProgramBinaryCache = true;
    const char* text = "#ifdef VERTEX\nattribute vec4 _glesVertex;\nuniform lowp vec4 _Tint;\n"
                       "void main(){ gl_Position = _glesVertex * _Tint; }\n#endif\n"
                       "#ifdef FRAGMENT\nvoid main(){ gl_FragColor = vec4(1.0); }\n#endif\n";
    std::string cold, warm;
    // Both rounds use the same text. The first program is destroyed at the end of its round, so
    // the second cannot borrow its GL objects. A vertex shader object exists only after compiling
    // from source, which tells the two cases apart; _Tint has to be found either way.
    for (std::string* which : {&cold, &warm})
    {
        CreateGpuProgramOutput output;
        std::unique_ptr<GlslGpuProgramGLES> program(GlslGpuProgramGLES::Create(text, output));
        ASSERT_TRUE(program->IsSupported());
        EXPECT_NE(nullptr, output.GetParams().FindValueParam(InternShaderPropertyName("_Tint")));
        *which = program->GetVertexShader(0) ? "compiled" : "cached";
    }
    EXPECT_EQ("compiled", cold);
    EXPECT_EQ("cached", warm);
    EXPECT_FALSE(std::filesystem::is_empty(GetShaderCacheFolder()));
    ClearShaderCache();
    // std::filesystem::is_empty throws for a path that does not exist, so clearing must remove the
    // contents but keep the folder.
    EXPECT_TRUE(std::filesystem::is_empty(GetShaderCacheFolder()));
    gGraphicsCaps.hasProgramBinaryCache = false;
    SetShaderCacheCachesFolder("");
    EXPECT_FALSE(InitShaderCache(gGraphicsCaps));
    std::filesystem::remove_all(root);
}

TEST_P(ProgramsGL, UniformBlocksBecomeConstantBuffers)
{
    if (GetParam() != 3)
        GTEST_SKIP() << "uniform blocks are an OpenGL ES 3.0 feature";
    SelectGLTestAPI(3);
    ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
    auto& device = static_cast<GfxDeviceGLES30&>(GetGfxDevice());
    CreateGpuProgramOutput output;
    // The block stands before the #ifdef sections, so both stages receive the same declaration,
    // which linking requires.
    std::unique_ptr<GpuProgram> gp(device.CreateGpuProgram(
        "!!GLES3#version 300 es\n"
        "uniform Params { highp vec4 _BlockColor; highp mat4 glstate_matrix_mvp; highp vec4 _Arr[2]; };\n"
        "#ifdef VERTEX\nin vec4 _glesVertex;\n"
        "void main(){ gl_Position = glstate_matrix_mvp * _glesVertex + _BlockColor + _Arr[1]; }\n#endif\n"
        "#ifdef FRAGMENT\nout lowp vec4 c;\nvoid main(){ c = vec4(1.0); }\n#endif\n",
        output));
    ASSERT_TRUE(gp && gp->IsSupported());
    ProgramParameters& params = output.GetParams();
    ASSERT_EQ(1u, params.GetConstantBuffers().size());
    const ConstantBufferParameters& cb = params.GetConstantBuffers()[0];
    EXPECT_EQ(InternShaderPropertyName("Params"), cb.nameId);
    // The vector takes 16 bytes, the matrix 64 and the two array elements 32, 112 in all; a larger
    // size is accepted to allow for padding.
    EXPECT_GE(cb.size, 16 + 64 + 32);
    int cbIndex = -1;
    // For a block member, the second argument receives the number of its constant buffer, here 0
    // for the only one.
    const ValueParameter* color = params.FindValueParam(InternShaderPropertyName("_BlockColor"), &cbIndex);
    ASSERT_NE(nullptr, color);
    EXPECT_EQ(0, cbIndex);
    EXPECT_EQ(0, color->index); // the offset inside the block
    const ValueParameter* arr1 = params.FindValueParam(InternShaderPropertyName("_Arr1"));
    ASSERT_NE(nullptr, arr1);
    // _Arr follows the vector and the matrix at 16 + 64 = 80, and its elements are 16 bytes apart,
    // so element 1 is at 96. Arrays in blocks expand to numbered names just as plain uniforms do.
    EXPECT_EQ(96, arr1->index);
    EXPECT_EQ(16, params.GetBuiltinMatrixParam(kShaderInstanceMatMVP).index);
    // An index is a GL location for a plain uniform but a byte offset for a block member, so the
    // block's name id has to travel with it.
    EXPECT_EQ(cb.nameId, params.GetBuiltinMatrixParam(kShaderInstanceMatMVP).cbNameId);
    // Creating the program has already entered its block in the device's cache, before any Apply.
    EXPECT_EQ(0, device.GetConstantBufferCache().Find(cb.nameId, -1, cb.size));

    // Generated fixed-function programs keep their matrices in blocks too.
    FixedFunctionStateGLES state;
    const FixedFunctionKey key = BuildFixedFunctionKey(state, 0);
    const GLuint vs = CompileGLSLShader(GL_VERTEX_SHADER, GenerateFFVertexShader(key, 300));
    const GLuint fs = CompileGLSLShader(GL_FRAGMENT_SHADER, GenerateFFFragmentShader(key, 300));
    {
        FixedFunctionProgramGLES ff(vs, fs);
        ASSERT_NE(0u, ff.GetGLProgram());
        EXPECT_EQ(InternShaderPropertyName("_ffTransform"),
                  ff.GetParams().GetBuiltinMatrixParam(kShaderInstanceMatMVP).cbNameId);
        // Params from the first program and _ffTransform from this one make two buffers.
        EXPECT_EQ(2u, device.GetConstantBufferCache().GetCount());
        std::vector<uint8_t> buffer(ff.GetParams().GetValuesSize() + 16, 0);
        // Apply has to leave its program current, which the query checks in GL itself.
        ff.Apply(buffer.data(), &device.GetConstantBufferCache());
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        EXPECT_EQ((GLint)ff.GetGLProgram(), current);
    }
    glDeleteShader(vs);
    glDeleteShader(fs);
    // Without this, gp would be destroyed at the end of the function, after the device is gone.
    gp.reset();
    DestroyGfxDevice();
}

TEST(EntryPointsGL, AppleAndImgMultisamplePathsPreferImg)
{
    ASSERT_TRUE(MakeGLTestContext(2));
    // The override replaces the driver's extension list, so both multisample extensions are listed
    // whatever the driver offers. It is set before loading because the list decides which
    // functions are taken.
    SetGLExtensionStringOverride("GL_APPLE_framebuffer_multisample GL_IMG_multisampled_render_to_texture");
    LoadGLES2EntryPoints(GetGLTestContext());
    const GLES2MultisamplePaths paths = LoadGLES2MultisampleEntryPoints(GetGLTestContext());
    EXPECT_EQ(0x9135, paths.samplesQuery);
    EXPECT_TRUE(paths.apple);
    EXPECT_TRUE(paths.extOrImg);
    // Both flags are set, but there is a single pointer for multisampled storage; with both
    // extensions listed it must be the IMG function.
    EXPECT_EQ((void*)GetGLExtensionProcAddress(GetGLTestContext(), "glRenderbufferStorageMultisampleIMG", nullptr),
              (void*)gGLES2EntryPoints.renderbufferStorageMultisample);
    SetGLExtensionStringOverride("");
    const GLES2MultisamplePaths none = LoadGLES2MultisampleEntryPoints(GetGLTestContext());
    EXPECT_FALSE(none.apple || none.extOrImg);
    // Without the extension listed, invented names are not taken from the driver.
    EXPECT_EQ(nullptr,
              (void*)GetGLExtensionProcAddress(GetGLTestContext(), "glNoSuchFunctionKAVRA", "GL_KAVRA_nothing"));
    SetGLExtensionStringOverride(nullptr);
    // The entry-point table is global, so it is loaded again after the override ends. Otherwise
    // later tests would run with pointers chosen under the false list.
    LoadGLES2EntryPoints(GetGLTestContext());
}

// Runs each ProgramsGL test twice, under the names ES2 and ES3. The plain TEST cases in this file
// are not affected.
INSTANTIATE_TEST_SUITE_P(API, ProgramsGL, ::testing::Values(2, 3),
                         [](const ::testing::TestParamInfo<int>& info) { return "ES" + std::to_string(info.param); });

namespace
{
// The OpenGL ES devices replace the projection inversion with nothing; this
// one keeps the base behaviour to test it.
class BaseInversionDevice : public GfxDeviceGLES20
{
public:
    BaseInversionDevice() : GfxDeviceGLES20(GetGLTestContext()) {}
    // Naming GfxDevice in the call skips the override in GfxDeviceGLES20; an unqualified call
    // would recurse into this method.
    void SetInvertProjectionMatrixImpl(bool enable) override { GfxDevice::SetInvertProjectionMatrixImpl(enable); }
};
} // namespace

TEST(DeviceBase, InvertingTheProjectionFlipsOnceAndStatsRestore)
{
    ASSERT_TRUE(MakeGLTestContext(2));
    // Constructed directly and not through InitializeGfxDevice, so it ends with its scope and
    // needs no DestroyGfxDevice.
    BaseInversionDevice device;
    Matrix4x4f proj;
    proj.SetPerspective(60, 1, 0.1f, 100);
    device.SetProjectionMatrix(proj);
    device.SetInvertProjectionMatrix(true);
    // Repeating the same value must change nothing, since a second negation would bring back the
    // original sign.
    device.SetInvertProjectionMatrix(true);
    // The checks after switching inversion off read through this reference without asking again,
    // so the device has to update the values in place.
    const BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    EXPECT_EQ(-proj[5], values.matrices[kShaderMatProj][5]);
    EXPECT_EQ(-proj[13], values.matrices[kShaderMatProj][13]);
    EXPECT_EQ(-1.0f, values.vectors[kShaderVecProjectionParams][0]);
    EXPECT_TRUE(device.GetInvertProjectionMatrix());
    device.SetInvertProjectionMatrix(false);
    EXPECT_EQ(proj[5], values.matrices[kShaderMatProj][5]);
    EXPECT_EQ(1.0f, values.vectors[kShaderVecProjectionParams][0]);

    // One call with 4 vertices is saved. The second call with 30 vertices and the batching numbers
    // come after the save, so restoring has to drop them and leave 1 call, 4 vertices and 0
    // batches.
    device.GetFrameStats().AddDrawCall(2, 4);
    device.SaveDrawStats();
    device.GetFrameStats().AddDrawCall(10, 30);
    device.AddBatchingStats(3, 9, 2);
    device.RestoreDrawStats();
    EXPECT_EQ(1, device.GetFrameStats().GetDrawStats().calls);
    EXPECT_EQ(4, device.GetFrameStats().GetDrawStats().vertices);
    EXPECT_EQ(0, device.GetFrameStats().GetDrawStats().batches);
    device.ResetFrameStats();
    EXPECT_EQ(0, device.GetFrameStats().GetDrawStats().calls);
}

// A context that answers the chosen API and counts what the factory asks.
class ScriptedContext : public GfxRenderingContext
{
public:
    // The acquires flag answers both Acquire and Prepare, and the two public counters show how far
    // device creation got.
    explicit ScriptedContext(int api, bool acquires) : m_API(api), m_Acquires(acquires) {}
    int GetSelectedAPI() const override { return m_API; }
    bool Acquire() override
    {
        ++acquired;
        return m_Acquires;
    }
    void Release() override {}
    bool Prepare() override
    {
        ++prepared;
        return m_Acquires;
    }
    bool IsValid() override { return true; }
    bool Restore(bool& lost) override
    {
        lost = false;
        return true;
    }
    void Present() override {}
    uint32_t GetBackBufferFramebuffer() const override { return 0; }
    void GetSurfaceSize(int& width, int& height) const override { width = height = 64; }
    bool CaptureFramebufferPNG(const std::string&, std::string* error, int, int, int, int) override
    {
        if (error)
            *error = "no surface";
        return false;
    }
    int32_t GetPhysicalMemoryMB() const override { return 0; }
    int32_t GetDeviceGeneration() const override { return 0; }
    bool IsSystemVersionInRange(const char*, const char*) const override { return false; }
    void* GetProcAddress(const char*) const override { return nullptr; }

    int acquired = 0;
    int prepared = 0;

private:
    int m_API;
    bool m_Acquires;
};

TEST(DeviceCreation, ApiCodesMapToDeviceTypes)
{
    EXPECT_EQ(kGfxRendererOpenGLES20, GfxDeviceTypeForAPI(kRenderingAPIGLES2));
    EXPECT_EQ(kGfxRendererOpenGLES30, GfxDeviceTypeForAPI(kRenderingAPIGLES3));
    EXPECT_EQ(kGfxRendererMetal, GfxDeviceTypeForAPI(kRenderingAPIMetal));
    for (int api : {-1, 0, 1, 5, 7})
        EXPECT_EQ(kGfxRendererNull, GfxDeviceTypeForAPI(api)) << api;
}

TEST(DeviceCreation, NoDeviceForUnknownApisMetalOrAContextThatFails)
{
    // Unknown codes and Metal never reach the context.
    for (int api : {7, (int)kRenderingAPIMetal})
    {
        // This context would acquire successfully, so the refusal can only come from the API code.
        // The count of 0 shows that it was decided before the context was asked.
        ScriptedContext context(api, true);
        EXPECT_FALSE(InitializeGfxDevice(context)) << api;
        EXPECT_EQ(nullptr, CurrentGfxDevice());
        EXPECT_EQ(0, context.acquired);
    }
    // A context that cannot be made current gives no device and no GL call.
    for (int api : {(int)kRenderingAPIGLES2, (int)kRenderingAPIGLES3})
    {
        // One Acquire and no Prepare: creation stops at the first failure and does not try again.
        ScriptedContext context(api, false);
        EXPECT_FALSE(InitializeGfxDevice(context)) << api;
        EXPECT_EQ(nullptr, CurrentGfxDevice());
        EXPECT_EQ(1, context.acquired);
        EXPECT_EQ(0, context.prepared);
    }
}
