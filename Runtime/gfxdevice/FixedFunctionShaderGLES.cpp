/*
 * Emulates fixed-function rendering by generating GLSL ES text from a compact description of the
 * draw state. BuildFixedFunctionKey reduces the state to a key, and the vertex and fragment
 * generators each walk that key, so both must be given the same key and level for their varyings
 * to match. The compiled pair goes to FixedFunctionProgramGLES, which links it, fixes attribute
 * locations and sampler units once, and then uploads values on each Apply. Anything that changes
 * the text has to come from the key, the level or gGraphicsCaps, otherwise equal keys would stand
 * for different shaders.
 */
#include "Runtime/gfxdevice/FixedFunctionShaderGLES.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/ConstantBufferCacheGLES30.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"

#include <cstdio>
#include <cstring>

namespace
{
const char* const kMVP = "glstate_matrix_mvp";
const char* const kMV = "glstate_matrix_modelview0";
const char* const kInvTransMV = "glstate_matrix_invtrans_modelview0";

std::string Num(int v)
{
    return std::to_string(v);
}

std::string TexMatrix(int k)
{
    return "glstate_matrix_texture" + Num(k);
}

// A stage reads its texture matrix uniform when its coordinates go through the
// matrix, and also for cube maps, sphere maps and object-linear generation,
// whose code always multiplies by it.
bool StageReadsTextureMatrix(const FixedFunctionKey& key, int k)
{
    return key.UsesMatrix(k) || key.IsCube(k) || key.texGen[k] == kTexGenSphereMap || key.texGen[k] == kTexGenObject;
}

void LogError(const std::string& text)
{
    LogReport(text, 0, "", 0, kLogModeError, 0, 0);
}

// Which components of the stage result a combiner line writes. It sets the swizzle of the operands
// and the type of the constants, which must agree in width for the GLSL to compile.
enum Part
{
    kPartAll,
    kPartRGB,
    kPartAlpha,
};

// Builds one combiner input as a GLSL expression. Modifiers 0 and 1 take the source's colour or
// alpha, 2 and 3 take one minus it. The parentheses make the swizzle apply to the whole
// difference: source 1, modifier 3, kPartRGB gives "(vec4(1.0) - texture).aaa".
std::string Operand(int source, int modifier, int stage, Part part)
{
    std::string s = "(";
    if (modifier == 2 || modifier == 3)
        s += "vec4(1.0) - ";
    switch (source)
    {
    case 0: s += "prev"; break;
    case 1: s += "texture"; break;
    case 2: s += "_glesTextureEnvColor" + Num(stage); break;
    case 3: s += "v_color"; break;
    default:
    {
        char buf[64];
        std::snprintf(buf, sizeof(buf), "Error: Unsupported combiner source %d\n", source);
        LogReport(buf, 0, "", 0, kLogModeLog, 0, 0);
        s += "vec4(1.0)";
        break;
    }
    }
    s += ")";
    if (modifier <= 3)
    {
        const bool alpha = modifier == 1 || modifier == 3;
        if (part == kPartAll)
            s += alpha ? ".aaaa" : ".rgba";
        else if (part == kPartRGB)
            s += alpha ? ".aaa" : ".rgb";
        else
            s += ".a";
    }
    return s;
}

// Decodes one packed combiner word into an assignment to color. Bits 0-7 hold operand B and bits
// 16-23 operand A, each as a two-bit source and a six-bit modifier; bits 24-31 hold the scale. Bit
// 15 selects the three-operand form, otherwise bits 8-14 are the operation. For example 0x01010103
// with kPartAll has A source 1, B source 3, operation 1 and scale 1, giving "color =
// (texture).rgba * (v_color).rgba;".
std::string CombinerLine(int stage, uint32_t w, Part part)
{
    const bool threeOperand = (w & 0x8000) != 0;
    const int op = threeOperand ? -1 : (int)((w >> 8) & 0x7F);
    const bool dot3 = op == 6 || op == 7;
    if (dot3)
    {
        // Dot products fill all four components; no separate alpha line.
        if (part == kPartAlpha)
            return std::string();
        // Widening to kPartAll makes both operands vec4, so the ".rgb" and ".a" appended to them
        // below are valid swizzles and the result can be assigned to the whole of color.
        part = kPartAll;
    }
    const char* type = part == kPartAll ? "vec4" : (part == kPartRGB ? "vec3" : "float");
    const std::string A = Operand((int)((w >> 16) & 3), (int)((w >> 18) & 0x3F), stage, part);
    const std::string B = Operand((int)(w & 3), (int)((w >> 2) & 0x3F), stage, part);
    std::string expr;
    if (threeOperand)
    {
        // In the three-operand form bits 8-9 are the source of C and bits 13-14 the function.
        // OR-ing 1 into the modifier makes it an alpha one, and kPartAlpha makes C a single float,
        // which mix and the products accept at any operand width.
        const std::string C = Operand((int)((w >> 8) & 3), (int)(((w >> 10) & 6) | 1), stage, kPartAlpha);
        switch ((w >> 13) & 3)
        {
        case 1: expr = "(" + A + " * " + C + " + " + B + ")"; break;
        case 3: expr = "(" + A + " * " + C + " - " + B + ")"; break;
        case 2:
            LogError("Combiner function not supported by OpenGLES, defaulting to LERP!");
            expr = "mix(" + B + ", " + A + ", " + C + ")";
            break;
        default: expr = "mix(" + B + ", " + A + ", " + C + ")"; break;
        }
    }
    else
    {
        switch (op)
        {
        case 0: expr = A; break;
        case 1: expr = A + " * " + B; break;
        case 2: expr = "(" + A + " + " + B + ")"; break;
        case 3: expr = "(" + A + " + " + B + " - " + type + "(0.5)" + ")"; break;
        case 4: expr = "(" + A + " - " + B + ")"; break;
        case 5:
        {
            // A two-operand lerp has no operand C of its own: blend by the
            // alpha of operand B's source.
            const std::string C = Operand((int)(w & 3), 1, stage, kPartAlpha);
            expr = "mix(" + B + ", " + A + ", " + C + ")";
            break;
        }
        // Operation 6 keeps A's alpha, while operation 7 spreads the dot product over alpha too.
        // Subtracting 0.5 and multiplying by 4 maps colours back to signed vectors: (1, 0.5, 0.5)
        // with itself gives 4 * 0.25 = 1.
        case 6:
            expr = std::string(type) + "(vec3(4.0 * dot(" + A + ".rgb - vec3(0.5), " + B + ".rgb - vec3(0.5))), " + A +
                   ".a)";
            break;
        case 7: expr = std::string(type) + "(4.0 * dot(" + A + ".rgb - vec3(0.5), " + B + ".rgb - vec3(0.5)))"; break;
        default:
        {
            char buf[64];
            std::snprintf(buf, sizeof(buf), "Error: Unsupported combiner operation %d\n", op);
            LogError(buf);
            expr = std::string(type) + "(1.0)";
            break;
        }
        }
    }
    std::string line = "        color";
    if (part == kPartRGB)
        line += ".rgb";
    else if (part == kPartAlpha)
        line += ".a";
    line += " = " + expr;
    // The sums and differences above are wrapped in parentheses so that this factor multiplies the
    // whole expression and not just its last term. A scale of 1 adds nothing to the line.
    const int scale = (int)((w >> 24) & 0xFF);
    if (scale != 1)
        line += " * float(" + Num(scale) + ".0)";
    line += ";\n";
    return line;
}
} // namespace

// The fill covers padding as well as fields, because operator== compares raw bytes and stray
// padding would make equal states look different. Combiner slots of unused stages keep 0xFF for
// the same reason.
FixedFunctionKey::FixedFunctionKey()
{
    std::memset(this, 0xFF, sizeof(*this));
    std::memset(texGen, 0, sizeof(texGen));
    textureMatrixBits = 0;
    cubeBits = 0;
}

bool FixedFunctionKey::operator==(const FixedFunctionKey& o) const
{
    return std::memcmp(this, &o, sizeof(*this)) == 0;
}

FixedFunctionKey BuildFixedFunctionKey(const FixedFunctionStateGLES& state, int fogMode)
{
    FixedFunctionKey key;
    key.flags = 0;
    key.lightCount = 0;
    key.lightTypes = 0;
    // Light and material settings enter the key only when lighting is on, so unlit draws that
    // differ just in leftover light state share one key.
    if (state.lighting)
    {
        key.flags |= kFFLighting;
        key.lightCount = (uint8_t)state.lightCount;
        bool allDirectional = true;
        for (int i = 0; i < state.lightCount && i < 8; ++i)
        {
            // Four bits per light, light 0 lowest: types 1, 0, 2 pack to 0x201. LightType reads
            // them back in the same layout, and 32 bits leave room for eight lights.
            key.lightTypes |= ((uint32_t)state.lightTypes[i] & 0xF) << (i * 4);
            allDirectional = allDirectional && state.lightTypes[i] == 1;
        }
        if (allDirectional)
            key.flags |= kFFDirectionalLightsOnly;
        if (state.separateSpecular)
            key.flags |= kFFSeparateSpecular;
        if (state.colorMaterial == 1)
            key.flags |= kFFColorMaterialEmission;
        else if (state.colorMaterial == 2)
            key.flags |= kFFColorMaterialAmbientDiffuse;
        else if (state.colorMaterial != 0)
            LogError("Unsupported color material mode");
    }
    if (!state.vertexColors)
        key.flags |= kFFNoVertexColor;
    // Clamped to 0..8, the size of the per-stage arrays in both the state and the key. Units past
    // this count are never copied into the key.
    const int stages = state.unitCount < 8 ? (state.unitCount < 0 ? 0 : state.unitCount) : 8;
    key.stageCount = (uint8_t)stages;
    for (int k = 0; k < stages; ++k)
    {
        const FixedFunctionStateGLES::Unit& u = state.units[k];
        if (u.dimension == 4)
            key.cubeBits |= (uint8_t)(1 << k);
        key.colorCombiners[k] = u.colorCombiner;
        key.alphaCombiners[k] = u.alphaCombiner;
        key.texGen[k] = u.texGen;
        // Two bits per stage: the low one for sending coordinates through the matrix, the high one
        // for projection. Stage 1 with a non-identity matrix and projection sets 3 << 2 = 0xC.
        // Generated coordinates set the low bit even when the matrix is identity.
        if (!u.identityMatrix || u.texGen > 0)
            key.textureMatrixBits |= 1u << (k * 2);
        if (u.projected)
            key.textureMatrixBits |= 2u << (k * 2);
    }
    key.fogMode = (int8_t)(fogMode < 0 ? 0 : fogMode);
    // Functions that need no shader code collapse to 0, so those states share a key. With the QCOM
    // alpha test capability every function collapses, and the fragment text carries no discard.
    int alpha = state.alphaFunc;
    if (gGraphicsCaps.hasAlphaTestQCOM || alpha == -1 || alpha == 0 || alpha == 8)
        alpha = 0;
    key.alphaTestFunc = (uint8_t)alpha;
    // Points need their own shader because GLSL ES leaves gl_PointSize undefined unless the vertex
    // shader writes it.
    if (state.topology == 5)
        key.flags |= kFFPoints;
    return key;
}

// Emits declarations first, then lighting helpers, then main, since GLSL requires names to be
// declared before use. The level picks the keywords and the version line, but uniform blocks
// follow gGraphicsCaps.usesGLSL300; GLSL ES below 300 has no blocks, so the level must be at least
// 300 when that capability is set.
std::string GenerateFFVertexShader(const FixedFunctionKey& key, int level)
{
    const bool modern = level > 299;
    const std::string attr = modern ? "in " : "attribute ";
    const std::string vary = modern ? "out " : "varying ";
    const bool blocks = gGraphicsCaps.usesGLSL300;
    const bool lighting = (key.flags & kFFLighting) != 0;
    const int stages = key.stageCount > 8 ? 8 : key.stageCount;
    const int lights = key.lightCount > 4 ? 4 : key.lightCount;

    bool anySphere = false, anyEyeTexGen = false, anyMatrix = false;
    for (int k = 0; k < stages; ++k)
    {
        anySphere = anySphere || key.texGen[k] == kTexGenSphereMap;
        anyEyeTexGen = anyEyeTexGen || key.texGen[k] == kTexGenSphereMap || key.texGen[k] == kTexGenCubeReflect;
        anyMatrix = anyMatrix || StageReadsTextureMatrix(key, k);
    }
    // Must be true whenever any later text mentions eyePosition: spot and point lights, sphere
    // maps and cube reflection. It also decides whether the modelview matrix is declared.
    // Directional lights use the light position as a direction and do without it.
    const bool needEyePos = (lighting && key.lightCount > 0 && !(key.flags & kFFDirectionalLightsOnly)) || anyEyeTexGen;
    const std::string uniformPrefix = blocks ? " " : "uniform ";

    std::string s;
    if (modern)
        s += "#version " + Num(level) + " es\n";
    // The optional matrices change the size of this block from one program to another, and a cache
    // keyed by name and size then keeps a separate buffer for each variant.
    if (blocks)
        s += "uniform _ffTransform {\n";
    s += "    " + uniformPrefix + "highp mat4 " + kMVP + ";\n";
    if (needEyePos)
        s += "    " + uniformPrefix + "highp mat4 " + kMV + ";\n";
    if (anySphere)
        s += "    " + uniformPrefix + "highp mat4 " + kInvTransMV + ";\n";
    if (blocks)
        s += "};\n";
    s += attr + "highp vec4 _glesVertex;\n";
    s += attr + "mediump vec3 _glesNormal;\n";
    if (key.flags & kFFNoVertexColor)
        s += "uniform lowp vec4 _glesFFColor;\n";
    else
        s += attr + "lowp vec4 _glesColor;\n";
    s += vary + "lowp vec4 v_color;\n";
    if (key.fogMode > 0)
    {
        s += "uniform highp vec4 _glesFogParams;\n";
        s += "uniform lowp vec4 _glesFogColor;\n";
        s += vary + "lowp vec4 _glesFogColorPreMul;\n";
        s += vary + "lowp vec4 _glesFogVar;\n";
    }
    // Varying names and types here must match those in GenerateFFFragmentShader or the link fails.
    // Both test for a cube first, then for object-linear generation, so a stage with both gets the
    // vec3 form in each shader.
    for (int k = 0; k < stages; ++k)
    {
        s += attr + (key.UsesMatrix(k) ? "highp" : "mediump") + " vec4 _glesMultiTexCoord" + Num(k) + ";\n";
        if (key.IsCube(k))
            s += vary + "highp vec3 v_texCoord" + Num(k) + ";\n";
        else if (key.texGen[k] == kTexGenObject)
            s += vary + "highp vec4 v_texGenObjCoord" + Num(k) + ";\n";
        else
            s += vary + "mediump vec2 v_texCoord" + Num(k) + ";\n";
    }
    // Skipped when no stage reads a matrix, because GLSL does not allow a uniform block without
    // members.
    if (anyMatrix)
    {
        if (blocks)
            s += "uniform _ffUVTransform {\n";
        for (int k = 0; k < stages; ++k)
            if (StageReadsTextureMatrix(key, k))
                s += "    " + uniformPrefix + "highp mat4 " + TexMatrix(k) + ";\n";
        if (blocks)
            s += "};\n";
    }

    // These strings are pasted both into computeLighting and into main. "vertexColor" resolves in
    // both, as a parameter in the first and a local in the second, which is why the light
    // functions pass it along.
    const std::string emission = (key.flags & kFFColorMaterialEmission) ? "vertexColor" : "_glesFrontMaterial.emission";
    const std::string diffuse =
        (key.flags & kFFColorMaterialAmbientDiffuse) ? "vertexColor" : "_glesFrontMaterial.diffuse";
    const std::string ambient =
        (key.flags & kFFColorMaterialAmbientDiffuse) ? "vertexColor" : "_glesFrontMaterial.ambient";

    if (lighting)
    {
        s += "struct LightModelParameters {\n    vec4 ambient;\n};\n";
        s += "struct MaterialParameters {\n    vec4 emission;\n    vec4 ambient;\n    vec4 diffuse;\n    vec4 "
             "specular;\n"
             "    float shininess;\n};\n";
        s += "uniform LightModelParameters _glesLightModel;\n";
        s += "uniform MaterialParameters _glesFrontMaterial;\n";
        if (key.lightCount > 0)
        {
            s += "struct LightSourceParameters {\n    vec4 diffuse;\n    vec4 position;\n    vec3 spotDirection;\n"
                 "    vec4 atten;\n};\n";
            s += "uniform vec4 glstate_lightmodel_ambient;\n";
            // All four sets are declared whatever the light count; main reads just the first
            // min(lightCount, 4) of them.
            for (int j = 0; j < 4; ++j)
            {
                s += "uniform vec4 kavra_LightColor" + Num(j) + ";\n";
                s += "uniform vec4 kavra_LightPosition" + Num(j) + ";\n";
                s += "uniform vec4 kavra_SpotDirection" + Num(j) + ";\n";
                s += "uniform vec4 kavra_LightAtten" + Num(j) + ";\n";
            }
            s += "uniform mat3 _glesNormalMatrix;\n";
            // Subtracts homogeneous points without dividing by w. With both w at 1 this is the
            // plain difference; with to.w at 0 it reduces to to.xyz scaled by from.w, a pure
            // direction.
            s += "\nvec3 direction(vec4 from, vec4 to)\n{\n    return (to.xyz * from.w - from.xyz * to.w);\n}\n";
            s += "\nvec3 computeLighting(LightSourceParameters light, vec3 dirToLight, vec3 eyeNormal, vec4 "
                 "vertexColor)\n{\n";
            s += "    float NdotL = max(dot(eyeNormal, dirToLight), 0.0);\n";
            s += "    vec3 color = NdotL * " + diffuse + ".rgb * light.diffuse.rgb;\n";
            // The half vector uses the fixed view direction (0, 0, 1) rather than the real eye
            // position, so highlights need no eyePosition. The NdotL test keeps them off surfaces
            // turned away from the light.
            if (key.flags & kFFSeparateSpecular)
            {
                s += "    if (NdotL > 0.0)\n    {\n";
                s += "        vec3 h = normalize(dirToLight + vec3(0.0, 0.0, 1.0));\n";
                s += "\t\tfloat HdotN = max(dot(eyeNormal, h), 0.0);\n";
                s += "        color += pow(HdotN, _glesFrontMaterial.shininess) * _glesFrontMaterial.specular.rgb * "
                     "light.diffuse.rgb;\n";
                s += "    }\n";
            }
            s += "    return color;\n}\n";
            s += "\nvec3 computeDirLight(LightSourceParameters light, vec3 eyeNormal, vec4 vertexColor)\n{\n";
            s += "    vec3 dirToLight = light.position.xyz;\n";
            s += "    return clamp(computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n}\n";
            // Shared by the point and spot functions. Attenuation is taken from the squared
            // distance before dirToLight is normalized, since that length is lost afterwards. With
            // atten.z = 0.25 and a distance of 2, att is 1 / (1 + 0.25 * 4) = 0.5.
            const std::string pointBody = "    vec3 dirToLight = direction(eyePosition, light.position);\n"
                                          "    float distSqr = dot(dirToLight, dirToLight);\n"
                                          "    float att = 1.0 / (1.0 + light.atten.z * distSqr);\n"
                                          "    dirToLight *= inversesqrt(distSqr);\n";
            s += "\nvec3 computePointLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 "
                 "vertexColor)\n{\n";
            s += pointBody;
            s += "    return clamp(att * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, 1.0);\n}\n";
            s += "\nvec3 computeSpotLight(LightSourceParameters light, vec4 eyePosition, vec3 eyeNormal, vec4 "
                 "vertexColor)\n{\n";
            s += pointBody;
            s += "    float rho = max(dot(dirToLight, light.spotDirection), 0.0);\n";
            // A linear ramp from the outer to the inner cone: atten.x is the cosine where light
            // starts and atten.y the inverse width of the ramp. With 0.5 and 4, rho 0.5 gives 0,
            // 0.625 gives 0.5 and 0.75 gives 1. As dirToLight points at the light, spotDirection
            // must point back towards it too.
            s += "    float spotAtt = (rho - light.atten.x) * light.atten.y;\n";
            s += "    spotAtt = clamp(spotAtt, 0.0, 1.0);\n";
            s += "    return clamp(att * spotAtt * computeLighting(light, dirToLight, eyeNormal, vertexColor), 0.0, "
                 "1.0);\n}\n";
        }
    }

    s += "\nvoid main()\n{\n";
    s += std::string("    gl_Position = ") + kMVP + " * _glesVertex;\n";
    if (key.flags & kFFPoints)
        s += "    gl_PointSize = 1.0;\n";
    s += (key.flags & kFFNoVertexColor) ? "    vec4 vertexColor = _glesFFColor;\n"
                                        : "    vec4 vertexColor = _glesColor;\n";
    if (needEyePos)
        s += std::string("    highp vec4 eyePosition  = ") + kMV + " * _glesVertex;\n";

    for (int k = 0; k < stages; ++k)
    {
        const std::string K = Num(k), T = TexMatrix(k);
        if (key.IsCube(k))
        {
            s += "    v_texCoord" + K + " = vec3(" + T + " * _glesMultiTexCoord" + K + ");\n";
            // The matrix result just written serves as the normal and is then overwritten by the
            // reflected eye vector. The inner braces let several stages each declare their own n.
            if (key.texGen[k] == kTexGenCubeReflect)
            {
                s += "{\n    vec3 n = v_texCoord" + K + ".xyz;\n";
                s += "    v_texCoord" + K + " = reflect(eyePosition.xyz * eyePosition.w, n);\n}\n";
            }
        }
        else if (key.texGen[k] == kTexGenSphereMap)
        {
            // The incoming texture coordinate is treated as a normal. For n = (0, 0, 1) seen along
            // (0, 0, -1), refl becomes (0, 0, 2), m is 0.25 and the coordinate lands at the
            // centre, (0.5, 0.5). The zero w in the final product leaves out the matrix's
            // translation.
            s += "{\n";
            s += std::string("    vec3 n = vec3(") + kInvTransMV + " * _glesMultiTexCoord" + K + ");\n";
            s += "    vec3 refl = reflect(normalize(eyePosition.xyz), normalize(n)) + vec3(0,0,1);\n";
            s += "    float m = 1.0 / (2.0 * sqrt(dot(refl, refl)));\n";
            s += "    vec2 texCoord = refl.xy * m + vec2(0.5, 0.5);\n";
            s += "    v_texCoord" + K + " = vec2(" + T + " * vec4(texCoord, 0,0));\n";
            s += "}\n";
        }
        else if (key.texGen[k] == kTexGenObject)
            s += "    v_texGenObjCoord" + K + " = (" + T + " * _glesMultiTexCoord" + K + ").xyzw;\n";
        else if (key.UsesMatrix(k))
        {
            // Projection divides here per vertex and the quotient is interpolated, unlike
            // object-linear stages, which pass all four components on and divide per fragment.
            s += "    vec4 tmpTexCoord" + K + " = (" + T + " * _glesMultiTexCoord" + K + ").xyzw;\n";
            s += "    v_texCoord" + K + " = tmpTexCoord" + K +
                 (key.IsProjected(k) ? ".xy / tmpTexCoord" + K + ".w;\n" : std::string(".xy;\n"));
        }
        else
            s += "    v_texCoord" + K + " = _glesMultiTexCoord" + K + ".xy;\n";
    }

    // All modes use clip-space z and give 1 for no fog, 0 for full fog. Mode 3 is squared
    // exponential, 2 exponential, 1 linear. In mode 1, params z = -0.1 and w = 1.5 give 1 up to a
    // depth of 5, 0.5 at 10 and 0 from 15 on.
    switch (key.fogMode)
    {
    case 3:
        s += "    float _patchFog = _glesFogParams.x * gl_Position.z;\n";
        s += "    _patchFog = _patchFog * _patchFog;\n";
        s += "    _glesFogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _glesFogVar.a = 1.0;\n";
        break;
    case 2:
        s += "    float _patchFog = _glesFogParams.y * gl_Position.z;\n";
        s += "    _glesFogVar = vec4(clamp (exp2(-_patchFog), 0.0, 1.0)); _glesFogVar.a = 1.0;\n";
        break;
    case 1:
        s += "    _glesFogVar = vec4(clamp (_glesFogParams.z * gl_Position.z + _glesFogParams.w, 0.0, 1.0)); "
             "_glesFogVar.a = 1.0;\n";
        break;
    default: break;
    }
    // Because _glesFogVar.a is 1, the premultiplied fog alpha is 0, so the fragment shader's blend
    // leaves the surface alpha unchanged.
    if (key.fogMode > 0)
        s += "    _glesFogColorPreMul = _glesFogColor * (vec4(1.0)-_glesFogVar);\n";

    if (!lighting)
        s += "    v_color = vertexColor;\n";
    else
    {
        s += "    vec3 color        = " + emission + ".rgb + " + ambient + ".rgb * _glesLightModel.ambient.rgb;\n";
        if (key.lightCount > 0)
        {
            s += "    vec3 eyeNormal    = normalize(_glesNormalMatrix * _glesNormal);\n";
            for (int j = 0; j < lights; ++j)
            {
                const std::string J = Num(j);
                s += "    LightSourceParameters light" + J + ";\n";
                s += "    light" + J + ".diffuse = kavra_LightColor" + J + ";\n";
                s += "    light" + J + ".position = kavra_LightPosition" + J + ";\n";
                s += "    light" + J + ".spotDirection = kavra_SpotDirection" + J + ".xyz;\n";
                s += "    light" + J + ".atten = kavra_LightAtten" + J + ";\n";
                // Type 0 is a spot light, 1 directional, and other values are treated as point
                // lights. The calls that pass eyePosition rely on needEyePos having declared it.
                const int type = key.LightType(j);
                if (type == 0)
                    s += "    color += computeSpotLight(light" + J + ", eyePosition, eyeNormal, vertexColor);\n";
                else if (type == 1)
                    s += "    color += computeDirLight(light" + J + ", eyeNormal, vertexColor);\n";
                else
                    s += "    color += computePointLight(light" + J + ", eyePosition, eyeNormal, vertexColor);\n";
            }
        }
        // Alpha comes from the diffuse source alone; lights add to the colour but never to
        // transparency.
        s += "    float alpha = " + diffuse + ".a;\n";
        s += "    v_color = vec4(color, alpha);\n";
    }
    s += "}\n";
    return s;
}

// Runs the texture stages in order, each combining its texture with the result so far, then
// applies fog and the alpha test. With no stages the output is the interpolated vertex colour. Its
// varying declarations mirror the vertex generator's and have to change together with them.
std::string GenerateFFFragmentShader(const FixedFunctionKey& key, int level)
{
    const bool modern = level > 299;
    const std::string vary = modern ? "in " : "varying ";
    const std::string output = modern ? "_glesFragColor" : "gl_FragColor";
    const int stages = key.stageCount > 8 ? 8 : key.stageCount;
    const bool alphaTest = key.alphaTestFunc != 0 && key.alphaTestFunc != 8;

    std::string s;
    if (modern)
        s += "#version " + Num(level) + " es\n";
    s += vary + "lowp vec4 v_color;\n";
    if (alphaTest)
        s += "uniform lowp float _glesAlphaTestReference;\n";
    if (key.fogMode > 0)
    {
        s += vary + "lowp vec4 _glesFogColorPreMul;\n";
        s += vary + "lowp vec4 _glesFogVar;\n";
    }
    for (int k = 0; k < stages; ++k)
    {
        const std::string K = Num(k);
        if (key.IsCube(k))
            s += vary + "highp vec3 v_texCoord" + K + ";\n";
        else if (key.texGen[k] == kTexGenObject)
            s += vary + "highp vec4 v_texGenObjCoord" + K + ";\n";
        else
            s += vary + "mediump vec2 v_texCoord" + K + ";\n";
        s += (key.IsCube(k) ? "uniform samplerCube u_sampler" : "uniform sampler2D u_sampler") + K + ";\n";
        s += "uniform lowp vec4 _glesTextureEnvColor" + K + ";\n";
    }
    if (modern)
        s += "out lowp vec4 _glesFragColor;\n";
    s += "\nvoid main()\n{\n";
    s += "    lowp vec4 color = v_color;\n";
    // Declares a local under the name other stages have as a varying, so the sampling line below
    // can use v_texCoord for every stage. Dividing by w per fragment keeps projected coordinates
    // correct across a triangle.
    for (int k = 0; k < stages; ++k)
        if (!key.IsCube(k) && key.texGen[k] == kTexGenObject)
        {
            const std::string K = Num(k);
            s += "\thighp vec2 v_texCoord" + K + " = v_texGenObjCoord" + K + ".xy / v_texGenObjCoord" + K + ".w;\n";
        }
    // Each stage gets its own braces because texture and prev are declared again every time. At
    // level 300 and up the sampling function is also called texture, and a variable of that name
    // still in scope would hide it from the next stage.
    for (int j = 0; j < stages; ++j)
    {
        const std::string J = Num(j);
        const char* fn = modern ? "texture" : (key.IsCube(j) ? "textureCube" : "texture2D");
        s += "    {\n        /* Combiner " + J + " */\n";
        s += std::string("        lowp vec4 texture = ") + fn + "(u_sampler" + J + ", v_texCoord" + J + ");\n";
        // A snapshot of the previous result, so the alpha line still reads the old value after the
        // colour line has written to color.
        s += std::string("        lowp vec4 prev = ") + (j > 0 ? "color" : "v_color") + ";\n";
        if (key.colorCombiners[j] == key.alphaCombiners[j])
            s += CombinerLine(j, key.colorCombiners[j], kPartAll);
        else
        {
            // Colour goes first: a dot product here writes all four components, and the alpha line
            // that follows then replaces the alpha unless it is a dot product itself.
            s += CombinerLine(j, key.colorCombiners[j], kPartRGB);
            s += CombinerLine(j, key.alphaCombiners[j], kPartAlpha);
        }
        s += "    }\n";
    }
    s += "    " + output + (key.fogMode > 0 ? " = color * _glesFogVar + _glesFogColorPreMul;\n" : " = color;\n");
    if (alphaTest)
    {
        // Indexed by alpha function and holding the inverse comparison, because the shader
        // discards fragments that fail. Function 2 (less) passes when alpha is below the
        // reference, so it discards on ">=". Function 1 never passes and discards without a test.
        static const char* const kOps[8] = {"", "", ">=", "!=", ">", "<=", "==", "<"};
        if (key.alphaTestFunc == 1)
            s += "        discard;\n";
        else if (key.alphaTestFunc < 8)
        {
            s += std::string("    if (color.a ") + kOps[key.alphaTestFunc] + "_glesAlphaTestReference)\n";
            s += "        discard;\n";
        }
    }
    s += "}\n";
    return s;
}

// Leaves the new program current on success, since sampler units are set through it. The shader
// names are attached and stored but not deleted here.
FixedFunctionProgramGLES::FixedFunctionProgramGLES(GLuint vertexShader, GLuint fragmentShader)
    : m_Program(0), m_VertexShader(vertexShader), m_FragmentShader(fragmentShader)
{
    static const int kTransformBlock = InternShaderPropertyName("_ffTransform");
    static const int kUVTransformBlock = InternShaderPropertyName("_ffUVTransform");
    (void)kTransformBlock;
    (void)kUVTransformBlock;

    m_Program = glCreateProgram();
    static const char* const kAttributes[] = {"_glesVertex",         "_glesColor",          "_glesNormal",
                                              "_glesMultiTexCoord0", "_glesMultiTexCoord1", "_glesMultiTexCoord2",
                                              "_glesMultiTexCoord3", "_glesMultiTexCoord4", "_glesMultiTexCoord5",
                                              "_glesMultiTexCoord6", "_glesMultiTexCoord7"};
    // Bindings take effect at the next link, so this loop has to precede glLinkProgram. Position
    // is 0, colour 1, normal 2 and texture coordinates follow from 3. With a limit of 8 attributes
    // the last one bound is _glesMultiTexCoord4; a location at or past the limit would be a GL
    // error.
    for (int location = 0; location < 11; ++location)
        if (location < gGraphicsCaps.maxVertexAttributes)
            glBindAttribLocation(m_Program, (GLuint)location, kAttributes[location]);
    if (vertexShader)
        glAttachShader(m_Program, vertexShader);
    if (fragmentShader)
        glAttachShader(m_Program, fragmentShader);
    glLinkProgram(m_Program);
    GLint linked = 0;
    glGetProgramiv(m_Program, GL_LINK_STATUS, &linked);
    // Returning here leaves the parameters and the value cache unfilled, and the destructor has
    // nothing to delete.
    if (!linked)
    {
        ReportGLSLInfoLog(m_Program, 2, nullptr);
        glDeleteProgram(m_Program);
        m_Program = 0;
        return;
    }
    UseProgram(m_Program);
    const int maxLocation = EnumerateGLSLUniforms(m_Program, m_Params, nullptr, false);
    // Sampler d reads texture unit d. Uniform values stay with the program, so setting them once
    // is enough. Stages the shader lacks, or whose sampler was optimized away, report location -1
    // and are skipped.
    for (int d = 0; d < 8; ++d)
    {
        const GLint location = glGetUniformLocation(m_Program, ("u_sampler" + Num(d)).c_str());
        if (location >= 0)
            glUniform1i(location, d);
    }
    if (GfxDevice* device = CurrentGfxDevice())
        for (const ConstantBufferParameters& cb : m_Params.GetConstantBuffers())
            device->CreateConstantBuffer(cb.nameId, cb.size);
    m_Params.MakeReady();
    m_ValueCache.Create(maxLocation);
}

FixedFunctionProgramGLES::~FixedFunctionProgramGLES()
{
    if (m_Program)
    {
        // GL may give a deleted program's name to a later one, so the cached program state is
        // dropped before the name is released.
        InvalidateGLESProgramCache();
        glDeleteProgram(m_Program);
    }
}

void FixedFunctionProgramGLES::Apply(const uint8_t* buffer, ConstantBufferCacheGLES30* blocks)
{
    UseProgram(m_Program);
    // Without this, binding points recorded for the previous program would remain, and the next
    // UpdateBuffers would bind that program's blocks too, possibly over the ones this program
    // uses.
    if (gGraphicsCaps.usesGLSL300 && blocks)
        blocks->ResetBindings();
    ApplyGLSLValues(m_Params, buffer, &m_ValueCache);
}
