/*
 * Checks the code that edits and generates GLSL text, by comparing strings and never compiling a
 * shader. The first tests cut marked sections out of a combined source, place a default precision
 * line and patch fog into a vertex and fragment pair; the section and fog functions change the
 * strings passed to them. The generator tests fill a FixedFunctionStateGLES, turn it into a key
 * with BuildFixedFunctionKey and search the shaders produced from that key. Capabilities are read
 * from the global gGraphicsCaps, so a test sets them before the call that depends on them. The
 * last test covers the shader cache key.
 */
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/FixedFunctionShaderGLES.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GlslGpuProgramGLES.h"
#include "Runtime/gfxdevice/ShaderCache.h"

#include <gtest/gtest.h>

namespace
{
bool Has(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

// Builds the key of a default state, which means no lighting, no texture stages and vertex colours
// on, as the exact shader text in PlainKeyAtLevel200 shows.
FixedFunctionKey EmptyKey()
{
    FixedFunctionStateGLES state;
    return BuildFixedFunctionKey(state, 0);
}

// One stage replacing with the texture: operand A = texture.
const uint32_t kReplaceTexture = (1u << 16) | (0u << 8) | (1u << 24);
} // namespace

TEST(GlslSections, NestedIfInsideVertexSectionStaysIntact)
{
    // The vertex section holds its own #if/#else/#endif, so the extractor has to count nesting:
    // stopping at the first #endif would cut off main and leave a stray #endif behind.
    std::string text = "uniform vec4 c;\n#ifdef VERTEX\n#if defined(A)\nx\n#else\ny\n#endif\nvoid main(){}\n#endif\n"
                       "#ifdef FRAGMENT\nvoid main(){ gl_FragColor = c; }\n#endif\n";
    const std::string vertex = ExtractShaderSection("VERTEX", text);
    EXPECT_EQ("\n#if defined(A)\nx\n#else\ny\n#endif\nvoid main(){}\n", vertex);
    const std::string fragment = ExtractShaderSection("FRAGMENT", text);
    EXPECT_EQ("\nvoid main(){ gl_FragColor = c; }\n", fragment);
    // Extraction removes a section from its #ifdef through the matching #endif but keeps the
    // newline after it. Two sections therefore leave two bare newlines behind the uniform line,
    // and what remains is the code shared by both stages.
    EXPECT_EQ("uniform vec4 c;\n\n\n", text);

    // Without a matching #endif the result is empty and the source stays untouched, so a failed
    // extraction loses no text.
    std::string unbalanced = "#ifdef VERTEX\nvoid main(){}\n";
    EXPECT_EQ("", ExtractShaderSection("VERTEX", unbalanced));
    EXPECT_EQ("#ifdef VERTEX\nvoid main(){}\n", unbalanced);
    std::string none = "void main(){}";
    EXPECT_EQ("", ExtractShaderSection("FRAGMENT", none));
}

TEST(GlslSections, PrecisionGoesAfterVersionAndExtensionLines)
{
    // GLSL ES requires #version to come first and #extension lines to precede other code, so the
    // precision statement goes below them and below the blank line that follows. With no such
    // lines it goes to the very start. The flag picks highp when true and mediump when false.
    const std::string text = "#version 300 es\n#extension GL_EXT_foo : enable\n\nout lowp vec4 c;\n";
    EXPECT_EQ("#version 300 es\n#extension GL_EXT_foo : enable\n\nprecision highp float;\nout lowp vec4 c;\n",
              InsertDefaultFragmentPrecision(text, true));
    EXPECT_EQ("precision mediump float;\nvoid main(){}", InsertDefaultFragmentPrecision("void main(){}", false));
}

TEST(GlslFogPatch, InsertsFogAfterPositionAndAtTheEndOfMain)
{
    gGraphicsCaps.maxVaryings = 8;
    std::string v = "attribute vec4 _glesVertex;\nvoid main() {\n    gl_Position = _glesVertex;\n}\n";
    std::string f = "void main() {\n    gl_FragColor = vec4(1.0);\n}\n";
    ASSERT_TRUE(HasVaryingsForFogPatch(v));
    // Both strings are patched in place. The vertex shader gains the fog uniform and varying, and
    // the fragment shader has its colour writes redirected so that fog can be applied to the
    // finished colour.
    ASSERT_TRUE(PatchGLSLFog(v, f, 1, true));
    EXPECT_TRUE(Has(v, "uniform highp vec4 _kavra_FogParams;"));
    EXPECT_LT(v.find("gl_Position = _glesVertex;"), v.find("_kavra_FogVar = clamp(_kavra_FogParams.z"));
    EXPECT_TRUE(Has(v, "_kavra_FogColorPreMul = _kavra_FogColor"));
    // The shader's own assignment now goes to a temporary, and the real output is written once,
    // directly before the closing brace of main. Code added there sees the final colour whatever
    // main did earlier.
    EXPECT_TRUE(Has(f, "_patchFragColor = vec4(1.0);"));
    EXPECT_TRUE(Has(f, "gl_FragColor = _patchFragColor;\n}"));

    // For #version 300 es the patch must insert its declarations below the version line and use
    // out and in instead of varying. The output name, here fragColor, comes from the shader's own
    // declaration.
    std::string v3 = "#version 300 es\nin vec4 p;\nvoid main() { gl_Position = p; }\n";
    std::string f3 = "#version 300 es\nout lowp vec4 fragColor;\nvoid main() { fragColor = vec4(1.0); }\n";
    ASSERT_TRUE(PatchGLSLFog(v3, f3, 3, false));
    EXPECT_EQ(0u, v3.find("#version 300 es\n"));
    EXPECT_TRUE(Has(v3, "out lowp float _kavra_FogVar;"));
    EXPECT_TRUE(Has(f3, "in lowp float _kavra_FogVar;"));
    EXPECT_TRUE(Has(f3, "fragColor = _patchFragColor;"));

    // A patch is refused when the vertex shader does not write gl_Position or the fragment shader
    // has no colour output to redirect. In the last call both are present, so it is the fog
    // argument of 0 that makes it return false.
    std::string noPosition = "void main() {}";
    std::string frag = "void main() { gl_FragColor = vec4(1.0); }";
    EXPECT_FALSE(PatchGLSLFog(noPosition, frag, 2, false));
    std::string vOk = "void main() { gl_Position = vec4(0.0); }";
    std::string noOutput = "void main() { }";
    EXPECT_FALSE(PatchGLSLFog(vOk, noOutput, 2, false));
    EXPECT_FALSE(PatchGLSLFog(vOk, frag, 0, false));
}

TEST(FixedFunctionGenerator, PlainKeyAtLevel200)
{
    const FixedFunctionKey key = EmptyKey();
    const std::string vs = GenerateFFVertexShader(key, 200);
    // The comparison covers the whole text, so declaration order and whitespace count too,
    // including the four spaces before the first uniform. _glesNormal is declared even though
    // nothing in this unlit shader reads it.
    EXPECT_EQ("    uniform highp mat4 glstate_matrix_mvp;\nattribute highp vec4 _glesVertex;\n"
              "attribute mediump vec3 _glesNormal;\nattribute lowp vec4 _glesColor;\nvarying lowp vec4 v_color;\n"
              "\nvoid main()\n{\n    gl_Position = glstate_matrix_mvp * _glesVertex;\n"
              "    vec4 vertexColor = _glesColor;\n    v_color = vertexColor;\n}\n",
              vs);
    const std::string fs = GenerateFFFragmentShader(key, 200);
    EXPECT_EQ("varying lowp vec4 v_color;\n\nvoid main()\n{\n    lowp vec4 color = v_color;\n"
              "    gl_FragColor = color;\n}\n",
              fs);
}

TEST(FixedFunctionGenerator, Level300UsesVersionInOutAndFragColor)
{
    // The same key must serve both language levels: level 300 changes the declarations and the
    // output, not the key. GLSL ES 3.00 has no gl_FragColor, hence the declared _glesFragColor.
    const FixedFunctionKey key = EmptyKey();
    const std::string vs = GenerateFFVertexShader(key, 300);
    const std::string fs = GenerateFFFragmentShader(key, 300);
    EXPECT_EQ(0u, vs.find("#version 300 es\n"));
    EXPECT_EQ(0u, fs.find("#version 300 es\n"));
    EXPECT_TRUE(Has(vs, "in highp vec4 _glesVertex;"));
    EXPECT_TRUE(Has(vs, "out lowp vec4 v_color;"));
    EXPECT_TRUE(Has(fs, "in lowp vec4 v_color;"));
    EXPECT_TRUE(Has(fs, "out lowp vec4 _glesFragColor;"));
    EXPECT_TRUE(Has(fs, "    _glesFragColor = color;"));
}

TEST(FixedFunctionGenerator, TwoDirectionalLights)
{
    FixedFunctionStateGLES state;
    state.lighting = true;
    state.lightCount = 2;
    const FixedFunctionKey key = BuildFixedFunctionKey(state, 0);
    // The light types are left at their defaults here, so the flag shows that a default light
    // counts as directional. With the flag set the generator leaves out the eye position, which
    // directional lights do not use.
    EXPECT_TRUE(key.flags & kFFDirectionalLightsOnly);
    const std::string vs = GenerateFFVertexShader(key, 200);
    EXPECT_FALSE(Has(vs, "eyePosition  ="));
    EXPECT_TRUE(Has(vs, "    color += computeDirLight(light0, eyeNormal, vertexColor);\n"));
    EXPECT_TRUE(Has(vs, "    color += computeDirLight(light1, eyeNormal, vertexColor);\n"));
    EXPECT_FALSE(Has(vs, "light2"));

    state.lightTypes[1] = 0; // a spot light needs the eye position
    // A single spot light among the two clears the shortcut, so the eye position comes back. The
    // key has to be rebuilt, since it does not follow later changes to the state.
    const std::string spot = GenerateFFVertexShader(BuildFixedFunctionKey(state, 0), 200);
    EXPECT_TRUE(Has(spot, "    highp vec4 eyePosition  = glstate_matrix_modelview0 * _glesVertex;\n"));
    EXPECT_TRUE(Has(spot, "computeSpotLight(light1, eyePosition"));
}

TEST(FixedFunctionGenerator, CombinerLinesAndAlphaTest)
{
    FixedFunctionStateGLES state;
    state.unitCount = 1;
    state.units[0].colorCombiner = state.units[0].alphaCombiner = kReplaceTexture;
    // Equal colour and alpha combiners collapse into one rgba assignment. A scale of 1 in the top
    // byte adds no factor to the line.
    const std::string same = GenerateFFFragmentShader(BuildFixedFunctionKey(state, 0), 200);
    EXPECT_TRUE(Has(same, "        color = (texture).rgba;\n"));
    EXPECT_FALSE(Has(same, "color.rgb ="));

    // Modulate texture by previous, doubled, for rgb; replace for alpha.
    state.units[0].colorCombiner = (1u << 16) | (1u << 8) | (2u << 24);
    // Bits 8 and up now hold operation 1, modulate, and the top byte holds scale 2, which appears
    // as float(2.0). The alpha combiner still holds kReplaceTexture, so the two words differ and
    // rgb and alpha get separate lines.
    const std::string differ = GenerateFFFragmentShader(BuildFixedFunctionKey(state, 0), 200);
    const size_t rgb = differ.find("        color.rgb = (texture).rgb * (prev).rgb * float(2.0);\n");
    const size_t alpha = differ.find("        color.a = (texture).a;\n");
    EXPECT_NE(std::string::npos, rgb);
    EXPECT_NE(std::string::npos, alpha);
    EXPECT_LT(rgb, alpha);

    state.alphaFunc = 5;
    const std::string greater = GenerateFFFragmentShader(BuildFixedFunctionKey(state, 0), 200);
    // The shader tests for the opposite of the wanted comparison, because it discards the
    // fragments that fail. For "greater" that is <=, so an alpha equal to the reference is
    // discarded as well.
    EXPECT_TRUE(Has(greater, "    if (color.a <=_glesAlphaTestReference)\n        discard;\n"));
    EXPECT_TRUE(Has(greater, "uniform lowp float _glesAlphaTestReference;"));

    // The capability is on only while the key is built and is off again before the shader is
    // generated. A missing discard therefore proves that the decision is stored in the key, as
    // alphaTestFunc 0, and not looked up by the generator.
    gGraphicsCaps.hasAlphaTestQCOM = true;
    const FixedFunctionKey qcom = BuildFixedFunctionKey(state, 0);
    gGraphicsCaps.hasAlphaTestQCOM = false;
    EXPECT_EQ(0, qcom.alphaTestFunc);
    EXPECT_FALSE(Has(GenerateFFFragmentShader(qcom, 200), "discard"));
}

TEST(FixedFunctionGenerator, UnsupportedOperationsAreReported)
{
    // The capture has to exist before the generator runs to catch its messages. An unknown
    // operation, here 9 in bits 8 and up, is logged and replaced by constant white, so a shader
    // still comes out.
    LogCapture capture;
    FixedFunctionStateGLES state;
    state.unitCount = 1;
    state.units[0].colorCombiner = state.units[0].alphaCombiner = (1u << 16) | (9u << 8) | (1u << 24);
    const std::string fs = GenerateFFFragmentShader(BuildFixedFunctionKey(state, 0), 200);
    EXPECT_TRUE(Has(fs, "color = vec4(1.0);"));
    EXPECT_TRUE(capture.Contains("Error: Unsupported combiner operation 9"));
    // 2u << 13 is 0x4000, so together with 0x8000 this sets bits 14 and 15 of the combiner word.
    // The returned text is ignored; the logged fallback is what counts.
    state.units[0].colorCombiner = state.units[0].alphaCombiner = 0x8000u | (2u << 13) | (1u << 16) | (1u << 24);
    GenerateFFFragmentShader(BuildFixedFunctionKey(state, 0), 200);
    EXPECT_TRUE(capture.Contains("Combiner function not supported by OpenGLES, defaulting to LERP!"));
    state.colorMaterial = 3;
    state.lighting = true;
    // No shader is generated in this step, so the message about the colour material mode must come
    // from building the key.
    BuildFixedFunctionKey(state, 0);
    EXPECT_TRUE(capture.Contains("Unsupported color material mode"));
}

TEST(FixedFunctionGenerator, KeyBuildingDefaults)
{
    FixedFunctionStateGLES state;
    state.vertexColors = false;
    state.topology = 5;
    state.unitCount = 2;
    state.units[1].dimension = 4;
    state.units[1].projected = true;
    const FixedFunctionKey key = BuildFixedFunctionKey(state, -1);
    // A fog argument of -1 is stored as 0 in the key.
    EXPECT_EQ(0, key.fogMode);
    EXPECT_EQ(kFFNoVertexColor | kFFPoints, key.flags);
    // The masks are indexed by stage. Stage 1 is a cube texture, giving 1 << 1 = 0x2 here, and it
    // sets bit 3, 0x8, in the texture matrix mask; stage 0 adds nothing to either.
    EXPECT_EQ(0x2u, key.cubeBits);
    EXPECT_EQ(0x8u, key.textureMatrixBits);
    EXPECT_EQ(0xFFFFFFFFu, key.colorCombiners[5]); // unused stages keep all bits
    EXPECT_EQ(0, key.texGen[5]);
    EXPECT_TRUE(key == BuildFixedFunctionKey(state, -1));
    const std::string vs = GenerateFFVertexShader(key, 200);
    // With vertex colours off, the colour comes from a uniform in place of the attribute. Point
    // topology also makes the shader write gl_PointSize.
    EXPECT_TRUE(Has(vs, "uniform lowp vec4 _glesFFColor;"));
    EXPECT_TRUE(Has(vs, "gl_PointSize = 1.0;"));
    // A cube stage reads its texture matrix even with an identity matrix.
    EXPECT_TRUE(Has(vs, "    uniform highp mat4 glstate_matrix_texture1;\n"));
}

TEST(ShaderCache, KeysCoverTextsFogAndDriver)
{
    const std::string a = ComputeShaderCacheKey("v", "f", 0, "r", "1");
    EXPECT_EQ(32u, a.size());
    EXPECT_EQ(a, ComputeShaderCacheKey("v", "f", 0, "r", "1"));
    EXPECT_NE(a, ComputeShaderCacheKey("v", "f", 1, "r", "1"));
    // Joined together, "v" + "f" and "vf" + "" are the same characters, so the key must also
    // depend on where the vertex text ends.
    EXPECT_NE(a, ComputeShaderCacheKey("vf", "", 0, "r", "1"));
    EXPECT_NE(a, ComputeShaderCacheKey("v", "f", 0, "r2", "1"));
    EXPECT_NE(a, ComputeShaderCacheKey("v", "f", 0, "r", "2"));
}
