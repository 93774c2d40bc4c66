/*
 * Builds GLSL ES programs from one combined source and applies their values at draw time. Create
 * splits the source into its stages, compiles or loads the program without fog, and lists its
 * uniforms; CreateFogVariant later patches fog code into the kept texts and builds one more
 * program per fog mode. Apply picks the program for the device's fog mode and reads a value buffer
 * laid out in parameter order. Programs, shaders and uniform caches are indexed by fog mode, with
 * 0 meaning no fog. A cached current program, shared by all objects, saves repeated glUseProgram
 * calls.
 */
#include "Runtime/gfxdevice/GlslGpuProgramGLES.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/gfxdevice/GLESEntryPoints.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/ShaderCache.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
GLuint g_CurrentProgram = 0;
// False until the first UseProgram and after an invalidation; g_CurrentProgram is not to be
// believed then.
bool g_CurrentProgramKnown = false;
// Serves the log messages alone. It has to be set before a program is created, or errors carry the
// name of an earlier shader.
std::string g_CurrentShaderName;

// Ties a GLSL attribute name to a fixed location, so that vertex setup does not depend on the
// order a driver would choose.
struct AttributeRow
{
    const char* name;
    int location; // -1: never bound
    const char* channelName;
    int target;
};

// Locations are target - 1 for the first three rows and target - 2 from _glesMultiTexCoord0 on,
// because target 4 takes no location. The tangent code in BindGLSLAttributeLocations relies on
// that second offset.
const AttributeRow kAttributes[] = {
    {"_glesVertex", 0, "Vertex", 1},
    {"_glesColor", 1, "Color", 2},
    {"_glesNormal", 2, "Normal", 3},
    {"_gles_unused__", -1, "", 4},
    {"_glesMultiTexCoord0", 3, "TexCoord", 5},
    {"_glesMultiTexCoord1", 4, "TexCoord1", 6},
    {"_glesMultiTexCoord2", 5, "TexCoord2", 7},
    {"_glesMultiTexCoord3", 6, "TexCoord3", 8},
    {"_glesMultiTexCoord4", 7, "TexCoord4", 9},
    {"_glesMultiTexCoord5", 8, "TexCoord5", 10},
    {"_glesMultiTexCoord6", 9, "TexCoord6", 11},
    {"_glesMultiTexCoord7", 10, "TexCoord7", 12},
};

struct BuiltinUniformName
{
    const char* glsl;
    const char* builtin;
};

const BuiltinUniformName kBuiltinUniforms[] = {
    {"gl_ProjectionMatrix", "glstate_matrix_projection"},
    {"gl_NormalMatrix", "_glesNormalMatrix"},
    {"gl_ModelViewProjectionMatrix", "glstate_matrix_mvp"},
    {"gl_ModelViewMatrixTranspose", "glstate_matrix_transpose_modelview0"},
    {"gl_ModelViewMatrixInverseTranspose", "glstate_matrix_invtrans_modelview0"},
    {"gl_ModelViewMatrix", "glstate_matrix_modelview0"},
    {"gl_TextureMatrix0", "glstate_matrix_texture0"},
    {"gl_TextureMatrix1", "glstate_matrix_texture1"},
    {"gl_TextureMatrix2", "glstate_matrix_texture2"},
    {"gl_TextureMatrix3", "glstate_matrix_texture3"},
    {"gl_TextureMatrix4", "glstate_matrix_texture4"},
    {"gl_TextureMatrix5", "glstate_matrix_texture5"},
    {"gl_TextureMatrix6", "glstate_matrix_texture6"},
    {"gl_TextureMatrix7", "glstate_matrix_texture7"},
    {"_glesLightSource[0].diffuse", "kavra_LightColor0"},
    {"_glesLightSource[1].diffuse", "kavra_LightColor1"},
    {"_glesLightSource[2].diffuse", "kavra_LightColor2"},
    {"_glesLightSource[3].diffuse", "kavra_LightColor3"},
    {"_glesLightSource[0].position", "kavra_LightPosition0"},
    {"_glesLightSource[1].position", "kavra_LightPosition1"},
    {"_glesLightSource[2].position", "kavra_LightPosition2"},
    {"_glesLightSource[3].position", "kavra_LightPosition3"},
    {"_glesLightSource[0].spotDirection", "kavra_SpotDirection0"},
    {"_glesLightSource[1].spotDirection", "kavra_SpotDirection1"},
    {"_glesLightSource[2].spotDirection", "kavra_SpotDirection2"},
    {"_glesLightSource[3].spotDirection", "kavra_SpotDirection3"},
    {"_glesLightSource[0].atten", "kavra_LightAtten0"},
    {"_glesLightSource[1].atten", "kavra_LightAtten1"},
    {"_glesLightSource[2].atten", "kavra_LightAtten2"},
    {"_glesLightSource[3].atten", "kavra_LightAtten3"},
    {"_glesLightModel.ambient", "glstate_lightmodel_ambient"},
};

void LogError(const std::string& text)
{
    LogReport(text, 0, "", 0, kLogModeError, 0, 0);
}

void LogPlain(const std::string& text)
{
    LogReport(text, 0, "", 0, kLogModeLog, 0, 0);
}

size_t CountOccurrences(const std::string& text, const char* what)
{
    // Counts matches that do not overlap. The searched text must not be empty: the position would
    // then not advance and the loop would not end.
    size_t n = 0;
    const size_t len = std::strlen(what);
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + len))
        ++n;
    return n;
}

// Length of the leading part made of white space and whole "#" lines.
size_t LeadingDirectiveLength(const std::string& text)
{
    // For "#version 300 es" and a line break followed by code the result is 16. Declarations are
    // inserted at this point because GLSL wants #version ahead of everything else and #extension
    // lines ahead of other code. A comment ends the leading part.
    size_t i = 0;
    while (i < text.size())
    {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
        {
            ++i;
            continue;
        }
        if (c == '#')
        {
            const size_t eol = text.find('\n', i);
            if (eol == std::string::npos)
                return text.size();
            i = eol + 1;
            continue;
        }
        break;
    }
    return i;
}

int GLSLVersionOf(const std::string& text)
{
    const size_t lead = LeadingDirectiveLength(text);
    const size_t pos = text.find("#version");
    // Without a leading #version, GLSL ES means version 100. The 8 skips the word itself, and atoi
    // stops at the suffix, so "#version 300 es" gives 300.
    if (pos == std::string::npos || pos >= lead)
        return 100;
    return std::atoi(text.c_str() + pos + 8);
}

bool IsIdentChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// Position right after the statement that first assigns gl_Position.
size_t FindAfterPositionAssignment(const std::string& text)
{
    for (size_t pos = text.find("gl_Position"); pos != std::string::npos; pos = text.find("gl_Position", pos + 11))
    {
        size_t i = pos + 11;
        // A longer name that merely starts with gl_Position is not a match.
        if (i < text.size() && IsIdentChar(text[i]))
            continue;
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            ++i;
        // Accepts a plain assignment: a second '=' would make it a comparison, and a component
        // write such as gl_Position.z has a dot here instead.
        if (i < text.size() && text[i] == '=' && (i + 1 >= text.size() || text[i + 1] != '='))
        {
            const size_t semicolon = text.find(';', i);
            if (semicolon == std::string::npos)
                return std::string::npos;
            return semicolon + 1;
        }
    }
    return std::string::npos;
}

// Position of the closing brace of main().
size_t FindEndOfMain(const std::string& text)
{
    const size_t mainPos = text.find("void main");
    if (mainPos == std::string::npos)
        return std::string::npos;
    size_t open = text.find('{', mainPos);
    if (open == std::string::npos)
        return std::string::npos;
    int depth = 0;
    // Counts braces from the opening one of main, so blocks nested inside do not end the search.
    // Braces in comments are counted like any others.
    for (size_t i = open; i < text.size(); ++i)
    {
        if (text[i] == '{')
            ++depth;
        else if (text[i] == '}' && --depth == 0)
            return i;
    }
    return std::string::npos;
}

// Replaces whole-word occurrences of a name after "from"; returns the count.
int ReplaceIdentifier(std::string& text, const std::string& name, const std::string& with, size_t from)
{
    int n = 0;
    for (size_t pos = text.find(name, from); pos != std::string::npos; pos = text.find(name, pos))
    {
        const bool startOk = pos == 0 || !IsIdentChar(text[pos - 1]);
        const size_t end = pos + name.size();
        // A name ending in a bracket, such as gl_FragData[0], is complete in itself, so any
        // character may follow it.
        const bool endOk = end >= text.size() || !IsIdentChar(text[end]) || name.back() == ']';
        if (startOk && endOk)
        {
            text.replace(pos, name.size(), with);
            // Continues behind the inserted text, so a replacement that contains the name is not
            // replaced again.
            pos += with.size();
            ++n;
        }
        else
            pos = end;
    }
    return n;
}

// The name of the first "out ... vec4 NAME;" declaration of a GLSL ES 3 text.
std::string FindFragmentOutput(const std::string& text)
{
    for (size_t pos = text.find("out "); pos != std::string::npos; pos = text.find("out ", pos + 4))
    {
        // Skips words that merely end in "out", such as "layout " ahead of its parenthesis.
        if (pos > 0 && IsIdentChar(text[pos - 1]))
            continue;
        const size_t semicolon = text.find(';', pos);
        if (semicolon == std::string::npos)
            break;
        const std::string decl = text.substr(pos, semicolon - pos);
        // A parenthesis before the semicolon points to a function parameter or a call rather than
        // a declaration of an output.
        if (decl.find("vec4") == std::string::npos || decl.find('(') != std::string::npos)
            continue;
        // Walks back from the semicolon to the last identifier: "out lowp vec4 color" yields
        // "color".
        size_t e = decl.size();
        while (e > 0 && !IsIdentChar(decl[e - 1]))
            --e;
        size_t b = e;
        while (b > 0 && IsIdentChar(decl[b - 1]))
            --b;
        if (b < e)
            return decl.substr(b, e - b);
    }
    return std::string();
}
} // namespace

void GLSLValueCache::Create(int maxLocation)
{
    Destroy();
    // A program without cached uniforms passes -1 and gets no storage.
    if (maxLocation < 0)
        return;
    count = maxLocation + 1;
    values = (float(*)[4])MallocWithLabel((size_t)count * 16, 16, kMemShader, 0, __FILE__, __LINE__);
    // All bits set is a NaN pattern that ordinary values do not have, so the first write to a
    // location differs from the cache and reaches GL. Zeros would swallow a first value of 0.
    std::memset(values, 0xFF, (size_t)count * 16);
}

void GLSLValueCache::Destroy()
{
    if (values)
        FreeWithLabel(values, kMemShader);
    values = nullptr;
    count = 0;
}

void SetUniformVector(GLSLValueCache* cache, int location, const float* v, int components, int type)
{
    // GL reports -1 for a uniform the program does not use, so such a value is dropped quietly.
    if (location < 0 || components < 1 || components > 4)
        return;
    // The cache mirrors the uniforms of one program, so it must belong to the program that is
    // current. Without a cache, or without an entry for the location, the value is sent on each
    // call.
    if (float* cached = cache ? cache->Entry(location) : nullptr)
    {
        if (std::memcmp(cached, v, (size_t)components * 4) == 0)
            return;
        std::memcpy(cached, v, (size_t)components * 4);
    }
    if (type == kShaderParamFloat)
    {
        switch (components)
        {
        case 1: glUniform1fv(location, 1, v); break;
        case 2: glUniform2fv(location, 1, v); break;
        case 3: glUniform3fv(location, 1, v); break;
        default: glUniform4fv(location, 1, v); break;
        }
        return;
    }
    // Values arrive as floats even for integer and boolean uniforms. The cast drops the fraction,
    // so 2.9 becomes 2, and a boolean given as 0.5 turns into 0, which is false.
    GLint iv[4];
    for (int i = 0; i < components; ++i)
        iv[i] = (GLint)v[i];
    switch (components)
    {
    case 1: glUniform1iv(location, 1, iv); break;
    case 2: glUniform2iv(location, 1, iv); break;
    case 3: glUniform3iv(location, 1, iv); break;
    default: glUniform4iv(location, 1, iv); break;
    }
}

void SetUniformMatrix(int location, const float* values, int rows)
{
    if (location < 0)
        return;
    if (rows == 3)
    {
        // Takes the upper left 3x3 out of a 4x4 layout by leaving out elements 3 and 7 and
        // everything from 11 on.
        const float m3[9] = {values[0], values[1], values[2], values[4], values[5],
                             values[6], values[8], values[9], values[10]};
        glUniformMatrix3fv(location, 1, GL_FALSE, m3);
    }
    else
        glUniformMatrix4fv(location, 1, GL_FALSE, values);
}

// The glUniform calls act on the current program, so this has to run before values are set.
void UseProgram(GLuint program)
{
    if (g_CurrentProgramKnown && g_CurrentProgram == program)
        return;
    glUseProgram(program);
    g_CurrentProgram = program;
    g_CurrentProgramKnown = true;
}

void InvalidateGLESProgramCache()
{
    // Needed when the program may have changed or gone without UseProgram; the next call then
    // reaches GL whatever name it asks for.
    g_CurrentProgramKnown = false;
}

std::string ExtractShaderSection(const char* name, std::string& text)
{
    // Cuts the block out of text and returns its body. With NAME as the section, "A #ifdef NAME B
    // #endif C" returns " B " and leaves "A  C"; a missing section returns an empty string and
    // changes nothing.
    const std::string marker = std::string("#ifdef ") + name;
    const size_t start = text.find(marker);
    if (start == std::string::npos)
        return std::string();
    const size_t bodyStart = start + marker.size();
    int depth = 1;
    size_t pos = bodyStart;
    while (true)
    {
        const size_t nextIf = text.find("#if", pos);
        const size_t nextEndif = text.find("#endif", pos);
        if (nextEndif == std::string::npos)
            return std::string(); // unbalanced: the text stays as it is
        // "#if" also matches #ifdef and #ifndef, so a nested conditional raises the depth and its
        // #endif does not end the section.
        if (nextIf != std::string::npos && nextIf < nextEndif)
        {
            ++depth;
            pos = nextIf + 3;
            continue;
        }
        if (--depth == 0)
        {
            std::string section = text.substr(bodyStart, nextEndif - bodyStart);
            text.erase(start, nextEndif + 6 - start);
            return section;
        }
        pos = nextEndif + 6;
    }
}

std::string InsertDefaultFragmentPrecision(const std::string& text, bool highp)
{
    // GLSL ES gives fragment shaders no default precision for floats, so one is stated ahead of
    // the first declaration, yet behind the directives. A precision statement further down in the
    // shader still overrides it.
    const size_t lead = LeadingDirectiveLength(text);
    return text.substr(0, lead) + (highp ? "precision highp float;\n" : "precision mediump float;\n") +
           text.substr(lead);
}

bool HasVaryingsForFogPatch(const std::string& vertexText)
{
    // The 2 stands for _kavra_FogVar and _kavra_FogColorPreMul. With a limit of 8, six
    // declarations leave room for both and seven do not; the patch then uses one.
    return gGraphicsCaps.maxVaryings >= (int)CountOccurrences(vertexText, "varying ") + 2;
}

// Edits both texts in place, and some of the later failures come after the vertex text has
// changed. Callers must pass copies and drop them when the result is false.
bool PatchGLSLFog(std::string& vertexText, std::string& fragmentText, int fogMode, bool twoVaryings)
{
    if (fogMode < 1 || fogMode > 3)
        return false;
    const size_t afterPosition = FindAfterPositionAssignment(vertexText);
    if (afterPosition == std::string::npos)
        return false;

    // Decides the keywords for both stages: version 300 uses in and out, version 100 uses varying.
    const bool modern = GLSLVersionOf(fragmentText) >= 150;
    std::string output;
    size_t fragLead = LeadingDirectiveLength(fragmentText);
    for (const char* candidate : {"gl_FragColor", "gl_FragData[0]"})
        if (fragmentText.find(candidate, fragLead) != std::string::npos)
        {
            output = candidate;
            break;
        }
    // Newer shaders declare their own output, so its name has to be found in the text.
    if (output.empty() && modern)
        output = FindFragmentOutput(fragmentText);
    if (output.empty() || fragmentText.find(output, fragLead) == std::string::npos)
        return false;

    const char* vOut = modern ? "out " : "varying ";
    const char* fIn = modern ? "in " : "varying ";

    // Vertex stage: declarations, then the fog factor after gl_Position is set.
    std::string factor;
    // Each factor is 1 without fog and falls to 0 in full fog. Apply scales the parameters to suit
    // exp2: with density 0.02 and z = 50, mode 2 computes exp2(-1.4427), about 0.368, which is e
    // to the power -1.
    switch (fogMode)
    {
    case 1: factor = "clamp(_kavra_FogParams.z * gl_Position.z + _kavra_FogParams.w, 0.0, 1.0)"; break;
    case 2: factor = "exp2(-(_kavra_FogParams.y * gl_Position.z))"; break;
    default: factor = "exp2(-((_kavra_FogParams.x * gl_Position.z) * (_kavra_FogParams.x * gl_Position.z)))"; break;
    }
    std::string code = "\n    _kavra_FogVar = " + factor + ";\n";
    // With room for a second varying, the fog colour's share is worked out per vertex, which
    // leaves the fragment stage one multiply and one add.
    if (twoVaryings)
        code += "    _kavra_FogColorPreMul = _kavra_FogColor * (1.0 - _kavra_FogVar);\n";
    // Goes in before the declarations: inserting those first, further up, would shift
    // afterPosition.
    vertexText.insert(afterPosition, code);
    std::string vDecl = "uniform highp vec4 _kavra_FogParams;\n";
    vDecl += std::string(vOut) + "lowp float _kavra_FogVar;\n";
    if (twoVaryings)
        vDecl += "uniform lowp vec4 _kavra_FogColor;\n" + std::string(vOut) + "lowp vec4 _kavra_FogColorPreMul;\n";
    vertexText.insert(LeadingDirectiveLength(vertexText), vDecl);

    // Fragment stage: write the colour to a temporary and fog it at the end.
    const size_t mainPos = fragmentText.find("void main");
    if (mainPos == std::string::npos)
        return false;
    // Starts at main so that a declaration of the output above it keeps its name. Writes inside
    // main now go to the temporary.
    ReplaceIdentifier(fragmentText, output, "_patchFragColor", mainPos);
    // Searched after the replacement, since that moves the closing brace.
    const size_t endOfMain = FindEndOfMain(fragmentText);
    if (endOfMain == std::string::npos)
        return false;
    const std::string apply =
        twoVaryings ? "    _patchFragColor.rgb = _patchFragColor.rgb * _kavra_FogVar + _kavra_FogColorPreMul.rgb;\n"
                    : "    _patchFragColor.rgb = mix(_kavra_FogColor.rgb, _patchFragColor.rgb, _kavra_FogVar);\n";
    // The output is written once, at the end of main. Fog changes rgb and leaves alpha as the
    // shader computed it.
    fragmentText.insert(endOfMain, apply + "    " + output + " = _patchFragColor;\n");
    std::string fDecl = std::string(fIn) + "lowp float _kavra_FogVar;\n";
    if (twoVaryings)
        fDecl += std::string(fIn) + "lowp vec4 _kavra_FogColorPreMul;\n";
    else
        fDecl += "uniform lowp vec4 _kavra_FogColor;\n";
    fDecl += "lowp vec4 _patchFragColor;\n";
    fragmentText.insert(LeadingDirectiveLength(fragmentText), fDecl);
    return true;
}

void ReportGLSLInfoLog(GLuint object, int kind, const char* source)
{
    char log[4096];
    GLsizei length = 0;
    // kind is 0 for a vertex shader, 1 for a fragment shader and 2 for a linked program, whose log
    // needs a different GL call.
    if (kind == 2)
        glGetProgramInfoLog(object, sizeof(log), &length, log);
    else
        glGetShaderInfoLog(object, sizeof(log), &length, log);
    if (length <= 0)
        return;
    // Keeps the terminating zero inside the array when the log fills it.
    if (length >= (GLsizei)sizeof(log))
        length = sizeof(log) - 1;
    log[length] = 0;
    if (source)
    {
        LogError("-------- " + g_CurrentShaderName + "\n");
        LogError(std::string("-------- failed compiling ") + (kind == 0 ? "vertex program" : "fragment shader") +
                 ":\n");
        LogError(source);
    }
    LogError(std::string("-------- GLSL error: ") + log + "\n\n");
}

GLuint CompileGLSLShader(GLenum type, const std::string& text)
{
    GLuint shader = glCreateShader(type);
    if (!shader)
        return 0;
    const char* src = text.c_str();
    glShaderSource(shader, 1, &src, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        ReportGLSLInfoLog(shader, type == GL_VERTEX_SHADER ? 0 : 1, src);
        // The caller receives 0 and could not free the failed shader, so it is deleted here, after
        // its log has been read.
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

// Must run before the program is linked, because GL applies attribute bindings at link time. It
// also records in bindings which vertex channel feeds which target.
bool BindGLSLAttributeLocations(GLuint program, const std::string& vertexText, ChannelBindings& bindings)
{
    for (const AttributeRow& row : kAttributes)
    {
        if (vertexText.find(row.name) == std::string::npos)
            continue;
        if (row.location < 0)
            continue;
        // Locations start at 0, so with a limit of 8 the highest usable one is 7.
        if (row.location >= gGraphicsCaps.maxVertexAttributes)
        {
            LogError("Shader uses too many vertex attributes for this platform");
            return false;
        }
        glBindAttribLocation(program, (GLuint)row.location, row.name);
        const int channel = ChannelFromName(row.channelName);
        if (channel >= 0)
            bindings.Bind(channel, row.target);
    }
    // One occurrence alone does not count as use; the attribute's declaration and a use of it make
    // two.
    if (CountOccurrences(vertexText, "TANGENT") >= 2)
    {
        // The tangent borrows the first free texture coordinate slot from target 7 on. If a shader
        // uses _glesMultiTexCoord0 to 2, which take targets 5 to 7, it lands on target 8 with
        // location 6. With all five slots taken it stays unbound.
        for (int target = 7; target <= 11; ++target)
        {
            if (bindings.targetMask & (1u << target))
                continue;
            if (target - 2 >= gGraphicsCaps.maxVertexAttributes)
            {
                LogError("Shader uses too many vertex attributes for this platform");
                return false;
            }
            bindings.Bind(kShaderChannelTangent, target);
            glBindAttribLocation(program, (GLuint)(target - 2), "_glesTANGENT");
            break;
        }
    }
    return true;
}

// Fills params from the linked program and returns the highest location the value cache must
// cover, or -1. The program has to be current, since sampler units are set with glUniform1i on the
// way.
int EnumerateGLSLUniforms(GLuint program, ProgramParameters& params, UsedPropertyNames* used, bool includeTextures)
{
    int maxLocation = -1;
    std::vector<int> blockToCB;
    if (gGraphicsCaps.usesGLSL300)
    {
        GLint blockCount = 0;
        glGetProgramiv(program, GL_ACTIVE_UNIFORM_BLOCKS, &blockCount);
        for (GLint i = 0; i < blockCount; ++i)
        {
            char name[1024];
            GLsizei length = 0;
            glGetActiveUniformBlockName(program, (GLuint)i, sizeof(name), &length, name);
            GLint size = 0;
            glGetActiveUniformBlockiv(program, (GLuint)i, GL_UNIFORM_BLOCK_DATA_SIZE, &size);
            // Entry i translates GL's block index into the index params uses. The block's binding
            // point is the same number i.
            blockToCB.push_back(params.AddConstantBuffer(InternShaderPropertyName(name), size, i));
            glUniformBlockBinding(program, (GLuint)i, (GLuint)i);
        }
    }

    GLint uniformCount = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniformCount);
    // Units are numbered on from the textures params already holds, so both counts stay in step.
    int textureUnit = (int)params.GetTextureParams().size();
    for (GLint u = 0; u < uniformCount; ++u)
    {
        char rawName[1024];
        GLsizei length = 0;
        GLint arraySize = 0;
        GLenum type = 0;
        glGetActiveUniform(program, (GLuint)u, sizeof(rawName), &length, &arraySize, &type, rawName);
        std::string name(rawName, (size_t)std::max(length, 0));
        // The fog uniforms are left out because Apply sets them itself from the device's fog
        // state.
        if (name == "_kavra_FogParams" || name == "_kavra_FogColor" || name.compare(0, 3, "gl_") == 0)
            continue;
        for (const BuiltinUniformName& b : kBuiltinUniforms)
            if (name == b.glsl)
            {
                name = b.builtin;
                break;
            }

        // A uniform outside any block keeps -1 as its block index; offset and stride are asked for
        // members of blocks only.
        GLint blockIndex = -1, offset = -1, arrayStride = 0;
        if (gGraphicsCaps.usesGLSL300)
        {
            const GLuint index = (GLuint)u;
            glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_BLOCK_INDEX, &blockIndex);
            if (blockIndex >= 0)
            {
                glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_OFFSET, &offset);
                glGetActiveUniformsiv(program, 1, &index, GL_UNIFORM_ARRAY_STRIDE, &arrayStride);
            }
        }
        const int cbIndex = (blockIndex >= 0 && blockIndex < (GLint)blockToCB.size()) ? blockToCB[blockIndex] : -1;

        // GL reports an array under the name of its first element, with "[0]" at the end.
        const bool isArray = name.size() > 3 && name.compare(name.size() - 3, 3, "[0]") == 0;
        std::string baseName = isArray ? name.substr(0, name.size() - 3) : name;
        if (arraySize > 99)
        {
            LogError("GLSL: array sizes larger than 99 not supported");
            arraySize = 99;
        }
        if (arraySize < 1)
            arraySize = 1;

        // In a constant buffer the "location" is a byte offset: offset 32 with stride 16 puts
        // element 2 at 64. Elsewhere it is GL's own location, looked up per element.
        auto locationOf = [&](int element) -> int {
            if (cbIndex >= 0)
                return offset + element * arrayStride;
            if (!isArray)
                return glGetUniformLocation(program, name.c_str());
            return glGetUniformLocation(program, (baseName + "[" + std::to_string(element) + "]").c_str());
        };
        // Elements are registered without brackets: element 3 of "_Colors[0]" is looked up in GL
        // as "_Colors[3]" and becomes "_Colors3".
        auto elementName = [&](int element) -> std::string {
            return isArray ? baseName + std::to_string(element) : name;
        };

        // At most one of vecType and matRows gets set. Samplers and types not listed set neither
        // and fall through to the texture part.
        int vecType = -1, cols = 0, matRows = 0;
        switch (type)
        {
        case GL_FLOAT:
            vecType = kShaderParamFloat;
            cols = 1;
            break;
        case GL_FLOAT_VEC2:
            vecType = kShaderParamFloat;
            cols = 2;
            break;
        case GL_FLOAT_VEC3:
            vecType = kShaderParamFloat;
            cols = 3;
            break;
        case GL_FLOAT_VEC4:
            vecType = kShaderParamFloat;
            cols = 4;
            break;
        case GL_INT:
            vecType = kShaderParamInt;
            cols = 1;
            break;
        case GL_INT_VEC2:
            vecType = kShaderParamInt;
            cols = 2;
            break;
        case GL_INT_VEC3:
            vecType = kShaderParamInt;
            cols = 3;
            break;
        case GL_INT_VEC4:
            vecType = kShaderParamInt;
            cols = 4;
            break;
        case GL_BOOL:
            vecType = kShaderParamBool;
            cols = 1;
            break;
        case GL_BOOL_VEC2:
            vecType = kShaderParamBool;
            cols = 2;
            break;
        case GL_BOOL_VEC3:
            vecType = kShaderParamBool;
            cols = 3;
            break;
        case GL_BOOL_VEC4:
            vecType = kShaderParamBool;
            cols = 4;
            break;
        case GL_FLOAT_MAT3: matRows = 3; break;
        case GL_FLOAT_MAT4: matRows = 4; break;
        default: break;
        }
        if (vecType >= 0 || matRows)
        {
            for (int k = 0; k < (isArray ? arraySize : 1); ++k)
            {
                const int location = locationOf(k);
                const std::string n = elementName(k);
                if (vecType >= 0)
                {
                    params.AddVectorParam(location, vecType, cols, n.c_str(), cbIndex, used);
                    // Byte offsets in buffers are no locations and must not enlarge the cache.
                    // Matrices do not count either, since SetUniformMatrix sends them uncached.
                    if (cbIndex < 0 && location > maxLocation)
                        maxLocation = location;
                }
                else
                    params.AddMatrixParam(location, kShaderParamFloat, n.c_str(), matRows, matRows, cbIndex, used);
            }
            continue;
        }

        if (!includeTextures)
            continue;
        int dimension = 0;
        switch (type)
        {
        case GL_SAMPLER_2D:
        case GL_SAMPLER_2D_SHADOW: dimension = 2; break;
        case GL_SAMPLER_3D: dimension = 3; break;
        case GL_SAMPLER_CUBE:
        case GL_SAMPLER_CUBE_SHADOW: dimension = 4; break;
        default: break;
        }
        if (dimension)
        {
            glUniform1i(glGetUniformLocation(program, name.c_str()), textureUnit);
            params.AddTextureParam(textureUnit, -1, baseName.c_str(), dimension, used);
            ++textureUnit;
        }
    }
    // The instance scale has a slot of its own in params, so its location is taken into account
    // here to give it a cache entry as well.
    const BuiltinVectorParamSlot& scale = params.GetBuiltinVectorParam(kShaderInstanceVecScale);
    if (scale.cbNameId == -1 && scale.index > maxLocation)
        maxLocation = scale.index;
    return maxLocation;
}

// Reads the buffer in exactly the order of the parameters, so whoever fills it must follow the
// same order and sizes. The returned pointer stands behind the values, where Apply expects the
// texture records.
const uint8_t* ApplyGLSLValues(const ProgramParameters& params, const uint8_t* buffer, GLSLValueCache* cache)
{
    for (const ValueParameter& p : params.GetValueParamsRaw())
    {
        if (p.IsVector())
        {
            float v[4];
            std::memcpy(v, buffer, 16);
            SetUniformVector(cache, p.index, v, p.colCount, p.type);
            buffer += kValueBufferVectorSize;
        }
        else
        {
            // A matrix is stored as a float count followed by its elements. Counts above 16 are
            // cut, and missing elements stay 0.
            float count = 0;
            std::memcpy(&count, buffer, 4);
            float m[16] = {};
            const int n = (int)count;
            if (n > 0)
                std::memcpy(m, buffer + 4, (size_t)std::min(n, 16) * 4);
            SetUniformMatrix(p.index, m, p.rowCount == 3 && p.colCount == 3 ? 3 : 4);
            buffer += kValueBufferMatrixSize;
        }
    }
    // Values inside constant buffers go to the device's uniform buffers.
    for (const ConstantBufferParameters& cb : params.GetConstantBuffers())
        for (const ValueParameter& p : cb.valueParams)
            buffer += p.IsVector() ? kValueBufferVectorSize : kValueBufferMatrixSize;
    return buffer;
}

GlslGpuProgramGLES::GlslGpuProgramGLES()
{
    m_ProgramType = kGpuProgramGLSLES;
}

GlslGpuProgramGLES::~GlslGpuProgramGLES()
{
    for (int i = 0; i < 4; ++i)
    {
        if (m_VertexShaders[i])
            glDeleteShader(m_VertexShaders[i]);
        if (m_FragmentShaders[i])
            glDeleteShader(m_FragmentShaders[i]);
        if (m_Programs[i])
        {
            // GL may give the name of a deleted program to a new one; UseProgram would then take
            // the new program for current and skip the switch.
            if (g_CurrentProgram == m_Programs[i])
                InvalidateGLESProgramCache();
            glDeleteProgram(m_Programs[i]);
        }
    }
}

void GlslGpuProgramGLES::SetCurrentShaderName(const std::string& name)
{
    g_CurrentShaderName = name;
}

// Gives a fog variant the attribute locations of program 0, so one set of channel bindings serves
// all fog modes. Program 0 must be linked already, and the variant not yet.
void GlslGpuProgramGLES::BindLocationsFromFogMode0(GLuint program)
{
    GLint count = 0;
    glGetProgramiv(m_Programs[0], GL_ACTIVE_ATTRIBUTES, &count);
    for (GLint i = 0; i < count; ++i)
    {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(m_Programs[0], (GLuint)i, sizeof(name), &length, &size, &type, name);
        // Built-in inputs such as gl_VertexID have no location and are passed over.
        const GLint location = glGetAttribLocation(m_Programs[0], name);
        if (location >= 0)
            glBindAttribLocation(program, (GLuint)location, name);
    }
}

// Tries a stored binary first and compiles the texts when there is none or the driver refuses it.
// A program from a binary has no shader objects, so those entries stay 0.
bool GlslGpuProgramGLES::CompileProgram(int fogMode, const std::string& vertexText, const std::string& fragmentText,
                                        ChannelBindings& bindings)
{
    const GLuint program = m_Programs[fogMode];
    std::string cacheKey;
    if (gGraphicsCaps.hasProgramBinaryCache)
    {
        // A binary fits one driver only, so renderer and GL version are part of the key along with
        // the texts and the fog mode.
        cacheKey =
            ComputeShaderCacheKey(vertexText, fragmentText, fogMode, gGraphicsCaps.renderer, gGraphicsCaps.glVersion);
        uint32_t format = 0;
        std::vector<uint8_t> binary;
        if (ReadShaderCacheFile(cacheKey, format, binary))
        {
            bool bound = true;
            if (fogMode == 0)
                bound = BindGLSLAttributeLocations(program, vertexText, bindings);
            else
                BindLocationsFromFogMode0(program);
            if (bound)
            {
                gGLES->programBinary(program, format, binary.data(), (GLint)binary.size());
                GLint linked = 0;
                // A driver may reject a binary, for instance after an update. The link status
                // shows it, and the code below then builds the program from source.
                glGetProgramiv(program, GL_LINK_STATUS, &linked);
                if (linked)
                    return true;
            }
        }
    }

    if (gGraphicsCaps.maxVertexTextureUnits == 0 &&
        (vertexText.find("texture2D") != std::string::npos || vertexText.find("tex2D") != std::string::npos))
    {
        LogError("GLES20: " + g_CurrentShaderName + ":\n");
        LogError("GLES20: vprog textures are used, but not supported.\n");
        return false;
    }

    if (fogMode == 0)
    {
        if (!BindGLSLAttributeLocations(program, vertexText, bindings))
            return false;
    }
    else
        BindLocationsFromFogMode0(program);
    // Both shaders are stored before either is tested. The log then covers both stages, and after
    // a failure the owner can still free whichever one compiled.
    m_VertexShaders[fogMode] = CompileGLSLShader(GL_VERTEX_SHADER, vertexText);
    m_FragmentShaders[fogMode] = CompileGLSLShader(
        GL_FRAGMENT_SHADER, InsertDefaultFragmentPrecision(fragmentText, gGraphicsCaps.useHighpFragmentPrecision));
    if (!m_VertexShaders[fogMode] || !m_FragmentShaders[fogMode])
        return false;
    glAttachShader(program, m_VertexShaders[fogMode]);
    glAttachShader(program, m_FragmentShaders[fogMode]);
    // The hint has to be set before linking to take effect.
    if (gGraphicsCaps.hasProgramBinaryCache && gGraphicsCaps.usesGLSL300)
        glProgramParameteri(program, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked)
    {
        ReportGLSLInfoLog(program, 2, nullptr);
        return false;
    }

    if (gGraphicsCaps.hasProgramBinaryCache && gGLES->getProgramBinary)
    {
        GLint length = 0;
        glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
        if (length > 0)
        {
            std::vector<uint8_t> binary((size_t)length);
            GLenum format = 0;
            GLsizei written = 0;
            gGLES->getProgramBinary(program, length, &written, &format, binary.data());
            if (written > 0)
                WriteShaderCacheFile(cacheKey, format, binary.data(), (size_t)written);
        }
    }
    return true;
}

GlslGpuProgramGLES* GlslGpuProgramGLES::Create(const std::string& source, CreateGpuProgramOutput& output)
{
    // The caller gets an object even when building fails and has to check m_NotSupported. An empty
    // source gives one without any program.
    GlslGpuProgramGLES* p = new GlslGpuProgramGLES();
    output.perFogModeParamsEnabled = true;
    if (source.empty())
        return p;
    // Assumed until the program has compiled and its textures are known to fit.
    p->m_NotSupported = true;

    p->m_Programs[0] = glCreateProgram();
    std::string common = source;
    const std::string vertexSection = ExtractShaderSection("VERTEX", common);
    const std::string fragmentSection = ExtractShaderSection("FRAGMENT", common);
    // Text outside both sections is shared, so each stage gets all of it with its own section
    // behind.
    const std::string vertexText = common + vertexSection;
    const std::string fragmentText = common + fragmentSection;

    if (!p->CompileProgram(0, vertexText, fragmentText, output.GetChannelBindings()))
    {
        LogPlain("Warning: Creation of shader '" + g_CurrentShaderName + "' failed.");
        return p;
    }
    // Kept for the fog variants, and stored on success only: CreateFogVariant gives up when
    // m_SourceCode is empty.
    p->m_VertexText = vertexText;
    p->m_SourceCode = fragmentText;

    // EnumerateGLSLUniforms assigns sampler units, which needs this program to be current.
    UseProgram(p->m_Programs[0]);
    ProgramParameters& params = output.GetParams();
    const int maxLocation = EnumerateGLSLUniforms(p->m_Programs[0], params, output.usedNames, true);
    if (GfxDevice* device = CurrentGfxDevice())
        for (const ConstantBufferParameters& cb : params.GetConstantBuffers())
            device->CreateConstantBuffer(cb.nameId, cb.size);
    p->m_ValueCaches[0].Create(maxLocation);
    if ((int)params.GetTextureParams().size() <= gGraphicsCaps.maxTextureImageUnits)
        p->m_NotSupported = false;
    else
        LogPlain("Warning: Shader '" + g_CurrentShaderName +
                 "' exceeds the number of texture image units, marking as unsupported.");
    return p;
}

// Returns the fog mode whose program is ready, or 0 when drawing has to go without fog. A variant
// that exists already is returned at once, with params left unfilled.
int GlslGpuProgramGLES::CreateFogVariant(GlslGpuProgramGLES& program, int fogMode, ProgramParameters* params)
{
    if (fogMode <= 0 || fogMode > 3)
        return 0;
    // A failure is remembered, so the same shader is not patched and reported again on later
    // calls.
    if (program.m_FogFailed[fogMode] || program.m_SourceCode.empty())
        return 0;
    if (program.m_Programs[fogMode])
        return fogMode;

    std::string vertexText = program.m_VertexText;
    std::string fragmentText = program.m_SourceCode;
    if (!PatchGLSLFog(vertexText, fragmentText, fogMode, HasVaryingsForFogPatch(vertexText)))
    {
        LogError("failed to patch fog code into shader");
        program.m_FogFailed[fogMode] = true;
        return 0;
    }
    program.m_Programs[fogMode] = glCreateProgram();
    // Program 0 has settled the channel bindings already, so this set is thrown away.
    ChannelBindings unused;
    if (!program.CompileProgram(fogMode, vertexText, fragmentText, unused))
    {
        if (program.m_VertexShaders[fogMode])
            glDeleteShader(program.m_VertexShaders[fogMode]);
        if (program.m_FragmentShaders[fogMode])
            glDeleteShader(program.m_FragmentShaders[fogMode]);
        glDeleteProgram(program.m_Programs[fogMode]);
        // Cleared so that the destructor does not delete the objects twice and Apply falls back to
        // program 0.
        program.m_VertexShaders[fogMode] = program.m_FragmentShaders[fogMode] = program.m_Programs[fogMode] = 0;
        program.m_FogFailed[fogMode] = true;
        return 0;
    }
    const GLuint gl = program.m_Programs[fogMode];
    UseProgram(gl);
    int maxLocation = -1;
    // Stands in when the caller wants no parameters: the uniforms still have to be listed to size
    // the cache.
    ProgramParameters local;
    ProgramParameters& target = params ? *params : local;
    maxLocation = EnumerateGLSLUniforms(gl, target, nullptr, false);
    program.m_FogParamsLocations[fogMode] = glGetUniformLocation(gl, "_kavra_FogParams");
    program.m_FogColorLocations[fogMode] = glGetUniformLocation(gl, "_kavra_FogColor");
    // The listing leaves out the two fog uniforms, so their locations are added here to give them
    // cache entries.
    maxLocation = std::max({maxLocation, program.m_FogParamsLocations[fogMode], program.m_FogColorLocations[fogMode]});
    target.MakeReady();
    program.m_ValueCaches[fogMode].Create(maxLocation);
    return fogMode;
}

// Returns the fog mode actually used. params and buffer must belong to that variant, because the
// parameter indices are locations in its program.
int GlslGpuProgramGLES::Apply(GlslGpuProgramGLES& program, const ProgramParameters& params, const uint8_t* buffer)
{
    if (!program.m_Programs[0])
        return 0;
    GfxDevice& device = GetRealGfxDevice();
    const GfxFogParams& fog = device.GetFogParams();
    int m = fog.mode > 0 && fog.mode <= 3 ? fog.mode : 0;
    if (!program.m_Programs[m])
        m = 0; // the variant was not prepared: draw without fog rather than with no program
    UseProgram(program.m_Programs[m]);
    // Uniform values belong to a program in GL, so each variant has its own cache.
    GLSLValueCache* cache = &program.m_ValueCaches[m];
    buffer = ApplyGLSLValues(params, buffer, cache);

    for (const TextureParameter& t : params.GetTextureParams())
    {
        TextureBindingRecord record;
        std::memcpy(&record, buffer, sizeof(record));
        device.ApplyTextureBinding(t.index, t.samplerIndex, record);
        buffer += kValueBufferTextureSize;
    }

    if (m > 0)
    {
        SetUniformVector(cache, program.m_FogColorLocations[m], fog.color, 4, kShaderParamFloat);
        const float d = fog.density, s = fog.start, e = fog.end;
        // The factors are 1 / sqrt(ln 2) and 1 / ln 2. They let the shader use exp2 and still get
        // exp(-(d * z)^2) from x and exp(-d * z) from y.
        float fogParams[4] = {d * 1.2011224f, d * 1.442695f, 0.0f, 0.0f};
        if (m == kFogLinear)
        {
            // With start 10 and end 110, k is 0.01, so z = -0.01 and w = 1.1, and a depth of 60
            // gives the factor 0.5. When start and end nearly coincide, k becomes 0 instead of
            // dividing by almost nothing; the factor is then 0, which is full fog.
            const float k = std::fabs(e - s) > 0.0001f ? 1.0f / (e - s) : 0.0f;
            fogParams[2] = -k;
            fogParams[3] = e * k;
        }
        SetUniformVector(cache, program.m_FogParamsLocations[m], fogParams, 4, kShaderParamFloat);
    }
    return m;
}
