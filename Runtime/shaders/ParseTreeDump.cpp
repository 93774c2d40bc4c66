/*
 * Turns a parse tree into indented text by walking it from the shader down through properties,
 * sub-shaders, passes and GPU programs. DumpShaderText parses first and hands the tree to
 * DumpParserShader, which shares one Writer with the Dump helpers below it. The small string
 * helpers format single values, while the Writer carries the collected text and the current
 * indent. Each helper that raises the indent lowers it again before returning, so the nesting of
 * the text follows the nesting of the tree.
 */
#include "Runtime/shaders/ParseTreeDump.h"

#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/LumaformParseTree.h"
#include "Runtime/shaders/LumaformParser.h"
#include "Runtime/shaders/ShaderErrors.h"

#include <cstdarg>
#include <cstdio>

namespace Lumaform
{
namespace
{
// Collects the output line by line. Callers change indent directly and must pair each increment
// with a decrement, or the lines that follow shift sideways.
class Writer
{
public:
    std::string out;
    int indent = 0;

    // Formats one line and ends it with a newline. The attribute says 2 and 3 because the hidden
    // this pointer counts as argument 1, which lets the compiler check the callers' format
    // strings.
    void Line(const char* fmt, ...) __attribute__((format(printf, 2, 3)))
    {
        out.append((size_t)indent * 2, ' ');
        // The formatted part holds at most 511 characters, and vsnprintf cuts the rest. The indent
        // and the newline are added outside the buffer, so they survive a cut.
        char buf[512];
        va_list ap;
        va_start(ap, fmt);
        vsnprintf(buf, sizeof(buf), fmt, ap);
        va_end(ap);
        out += buf;
        out += '\n';
    }
};

// Makes a string printable on one line of plain ASCII. Quotes and backslashes get a backslash, and
// other bytes outside 32 to 126 become hex: the UTF-8 bytes C3 A9 come out as \xC3\xA9.
std::string Quote(const std::string& s)
{
    std::string r = "\"";
    // The loop variable must be unsigned. A signed char above 127 would turn negative, count as a
    // control character and print as eight hex digits, too long for the buffer below.
    for (unsigned char c : s)
    {
        if (c == '\n')
            r += "\\n";
        else if (c == '\r')
            r += "\\r";
        else if (c == '\t')
            r += "\\t";
        else if (c == '"' || c == '\\')
        {
            r += '\\';
            r += (char)c;
        }
        else if (c < 32 || c > 126)
        {
            char b[8];
            snprintf(b, sizeof(b), "\\x%02X", c);
            r += b;
        }
        else
            r += (char)c;
    }
    return r + "\"";
}

// %g keeps six significant digits and drops trailing zeros, so 0.1f prints as 0.1 and 1234567 as
// 1.23457e+06. Values that differ only beyond the sixth digit look the same in the dump.
std::string Num(float v)
{
    char b[32];
    snprintf(b, sizeof(b), "%g", (double)v);
    return b;
}

std::string PropName(int id)
{
    return std::string("[") + MakeFastPropertyName(id).GetName() + "]";
}

// Writes a cell as its constant or as its property in brackets. A constant 2 gives 2, and a
// property _Cull gives [_Cull]. If that cell also holds a non-zero value it gives [_Cull]=2; a
// zero beside a property is not shown.
std::string Bound(const BoundFloat& f)
{
    if (f.prop == -1)
        return Num(f.val);
    if (f.val != 0)
        return PropName(f.prop) + "=" + Num(f.val);
    return PropName(f.prop);
}

// The four components are written even when a property supplies the whole vector; its name then
// follows the bracket, as in (1, 1, 1, 1) [_Color].
std::string Vec(const BoundVector& v)
{
    std::string r = "(" + Bound(v.x) + ", " + Bound(v.y) + ", " + Bound(v.z) + ", " + Bound(v.w) + ")";
    if (v.prop != -1)
        r += " " + PropName(v.prop);
    return r;
}

// Tag keys and values are both stored as ids and turned back into names here. An empty map gives {
// }, and pairs appear in the map's own iteration order.
std::string Tags(const ShaderTagMap& tags)
{
    std::string r = "{";
    bool first = true;
    for (const auto& kv : tags)
    {
        r += first ? " " : ", ";
        first = false;
        r += Quote(GetShaderTagName(kv.first)) + " = " + Quote(GetShaderTagName(kv.second));
    }
    return r + " }";
}

std::string Hex(uint32_t v)
{
    char b[16];
    snprintf(b, sizeof(b), "0x%08X", v);
    return b;
}

// Writes nothing when both masks are zero, which keeps passes without bindings short. Otherwise
// each pair reads source->target.
void DumpBindings(Writer& w, const char* label, const ParserChannelBindings& b)
{
    if (b.m_TargetMask == 0 && b.m_SourceMask == 0)
        return;
    std::string r;
    for (int t = 0; t < kVertexTargetCount; ++t)
        if (b.m_Source[t] != -1 || (b.m_TargetMask >> t & 1))
            r += " " + std::to_string(b.m_Source[t]) + "->" + std::to_string(t);
    w.Line("%s targets=%s sources=%s%s", label, Hex(b.m_TargetMask).c_str(), Hex(b.m_SourceMask).c_str(), r.c_str());
}

// Compares the state s with the defaults d and writes only what differs. A new state member needs
// a line here, or a change to it won't show in the dump.
void DumpState(Writer& w, const ParserState& s, const ParserState& d)
{
// Both macros use the local names s, d and w, and name must be a string literal because it is
// joined with the format. They expand to a bare if, so an else must not follow a use.
#define FIELD(name, member)      \
    if (!(s.member == d.member)) \
    w.Line(name " %s", Bound(s.member).c_str())
#define VFIELD(name, member)     \
    if (!(s.member == d.member)) \
    w.Line(name " %s", Vec(s.member).c_str())
    if (s.m_Name != d.m_Name)
        w.Line("Name %s", Quote(s.m_Name).c_str());
    if (s.m_LOD != d.m_LOD)
        w.Line("LOD %d", s.m_LOD);
    if (s.m_Tags != d.m_Tags)
        w.Line("Tags %s", Tags(s.m_Tags).c_str());
    FIELD("ZTest", m_ZTest);
    FIELD("ZWrite", m_ZWrite);
    FIELD("AlphaTestFunc", m_AlphaTestFunc);
    FIELD("AlphaTestRef", m_AlphaTestRef);
    FIELD("Shininess", m_Shininess);
    FIELD("Cull", m_Cull);
    FIELD("OffsetFactor", m_OffsetFactor);
    FIELD("OffsetUnits", m_OffsetUnits);
    if (s.m_Lighting != d.m_Lighting)
        w.Line("Lighting %d", s.m_Lighting);
    FIELD("AlphaToMask", m_AlphaToMask);
    FIELD("SrcBlend", m_SrcBlend);
    FIELD("DstBlend", m_DstBlend);
    FIELD("SrcBlendAlpha", m_SrcBlendAlpha);
    FIELD("DstBlendAlpha", m_DstBlendAlpha);
    FIELD("BlendOp", m_BlendOp);
    FIELD("BlendOpAlpha", m_BlendOpAlpha);
    FIELD("ColorMask", m_ColorMask);
    VFIELD("Color", m_Color);
    VFIELD("Diffuse", m_MatDiffuse);
    VFIELD("Ambient", m_MatAmbient);
    VFIELD("Specular", m_MatSpecular);
    VFIELD("Emission", m_MatEmission);
    if (s.m_SeparateSpecular != d.m_SeparateSpecular)
        w.Line("SeparateSpecular %d", s.m_SeparateSpecular);
    static const char* const kFaces[] = {"Stencil", "StencilFront", "StencilBack"};
    for (int f = 0; f < 3; ++f)
    {
        const StencilFaceState& a = s.m_Stencil[f];
        const StencilFaceState& b = d.m_Stencil[f];
        // One differing value writes all four of the face, so a stencil line can be read without
        // knowing the defaults.
        if (!(a.pass == b.pass) || !(a.fail == b.fail) || !(a.zfail == b.zfail) || !(a.comp == b.comp))
            w.Line("%s pass=%s fail=%s zfail=%s comp=%s", kFaces[f], Bound(a.pass).c_str(), Bound(a.fail).c_str(),
                   Bound(a.zfail).c_str(), Bound(a.comp).c_str());
    }
    FIELD("StencilReadMask", m_StencilReadMask);
    FIELD("StencilWriteMask", m_StencilWriteMask);
    FIELD("StencilRef", m_StencilRef);
    FIELD("FogStart", m_FogStart);
    FIELD("FogEnd", m_FogEnd);
    FIELD("FogDensity", m_FogDensity);
    VFIELD("FogColor", m_FogColor);
    if (s.m_FogMode != d.m_FogMode)
        w.Line("FogMode %d", s.m_FogMode);
    if (s.m_GpuProgramID != d.m_GpuProgramID)
        w.Line("GpuProgramID %d", s.m_GpuProgramID);
    if (s.m_ColorMaterial != d.m_ColorMaterial)
        w.Line("ColorMaterial %d", s.m_ColorMaterial);
    DumpBindings(w, "BindChannels", s.m_ChannelBindings);
#undef FIELD
#undef VFIELD
}

// Shared by sub-programs and constant buffers; the caller's indent shows which of them owns the
// parameters.
void DumpParams(Writer& w, const std::vector<VectorParamDesc>& vectors, const std::vector<MatrixParamDesc>& matrices)
{
    for (const VectorParamDesc& v : vectors)
        w.Line("VectorParam %s type=%d index=%d dim=%d", Quote(v.m_Name).c_str(), v.m_BaseType, v.m_Index, v.m_Dim);
    for (const MatrixParamDesc& m : matrices)
        w.Line("MatrixParam %s type=%d index=%d rows=%d", Quote(m.m_Name).c_str(), m.m_BaseType, m.m_Index,
               m.m_RowCount);
}

void DumpSubProgram(Writer& w, const ParserSubProgram& sp)
{
    w.Line("SubProgram");
    ++w.indent;
    // The source is shortened before it is quoted, so no escape sequence is split. Even if each of
    // the 60 bytes becomes a four-character escape, the result fits the line buffer. The byte
    // count on the line is that of the full source.
    std::string src = sp.m_Source.size() > 60 ? sp.m_Source.substr(0, 60) + "..." : sp.m_Source;
    w.Line("Source %s (%zu bytes)", Quote(src).c_str(), sp.m_Source.size());
    if (sp.m_Keywords)
        w.Line("Keywords 0x%016llX", (unsigned long long)sp.m_Keywords);
    DumpBindings(w, "Bind", sp.m_ChannelBindings);
    DumpParams(w, sp.m_VectorParams, sp.m_MatrixParams);
    for (const TextureParamDesc& t : sp.m_TextureParams)
        w.Line("TextureParam %s unit=%d sampler=%d dim=%d", Quote(t.m_Name).c_str(), t.m_Index, t.m_SamplerIndex,
               t.m_Dim);
    for (const auto& b : sp.m_BufferParams)
        w.Line("BufferParam %s index=%d", Quote(b.first).c_str(), b.second);
    for (const ConstantBufferDesc& cb : sp.m_ConstantBuffers)
    {
        w.Line("ConstBuffer %s size=%d", Quote(cb.m_Name).c_str(), cb.m_Size);
        ++w.indent;
        DumpParams(w, cb.m_VectorParams, cb.m_MatrixParams);
        --w.indent;
    }
    for (const auto& b : sp.m_ConstantBufferBindings)
        w.Line("BindCB %s index=%d", Quote(b.first).c_str(), b.second);
    --w.indent;
}
} // namespace

std::string DumpParserShader(const ParserShader& shader)
{
    static const char* const kPropTypes[] = {"Color", "Vector", "Float", "Range", "Texture"};
    // Indexed by program type, and entry 0 is empty because the loop over programs starts at 1. A
    // further program type needs a name here, or the lookup would run past the sixth entry.
    static const char* const kProgramTypes[] = {"", "vp", "fp", "gp", "hp", "dp"};
    // Built once and compared with the state of every pass in the shader.
    ParserState defaults;
    InitDefaultParserState(defaults);

    Writer w;
    w.Line("Shader %s", Quote(shader.m_Name).c_str());
    ++w.indent;
    for (const ParserProperty& p : shader.m_Properties)
    {
        std::string attrs;
        for (const std::string& a : p.m_Attributes)
            attrs += " [" + a + "]";
        // The range check keeps an unknown type from indexing past the five names; such a property
        // is still written, with ? as its type.
        const char* type = p.m_Type >= 0 && p.m_Type <= 4 ? kPropTypes[p.m_Type] : "?";
        if (p.m_Type == kPropTexture)
            w.Line("Property %s %s %s flags=%d dim=%d default=%s texgen=%d matrix=%s%s", p.m_Name.c_str(),
                   Quote(p.m_Description).c_str(), type, p.m_Flags, p.m_TexDim, Quote(p.m_DefTexName).c_str(),
                   p.m_TexGenMode, Quote(p.m_TexMatrixName).c_str(), attrs.c_str());
        else
            w.Line("Property %s %s %s flags=%d value=(%s, %s, %s, %s)%s", p.m_Name.c_str(),
                   Quote(p.m_Description).c_str(), type, p.m_Flags, Num(p.m_DefValue[0]).c_str(),
                   Num(p.m_DefValue[1]).c_str(), Num(p.m_DefValue[2]).c_str(), Num(p.m_DefValue[3]).c_str(),
                   attrs.c_str());
    }
    for (const auto& sub : shader.m_SubShaders)
    {
        w.Line("SubShader LOD=%d Tags %s", sub->m_LOD, Tags(sub->m_Tags).c_str());
        ++w.indent;
        for (const auto& base : sub->m_Passes)
        {
            // The kind decides which derived type the static_casts below may assume. Use and grab
            // passes take a single line and continue before the indent is raised, so they have
            // nothing to lower.
            if (base->m_Kind == kPassUse)
            {
                w.Line("UsePass %s", Quote(static_cast<const ParserUsePass&>(*base).m_UseName).c_str());
                continue;
            }
            if (base->m_Kind == kPassGrab)
            {
                const ParserGrabPass& g = static_cast<const ParserGrabPass&>(*base);
                w.Line("GrabPass name=%s texture=%s Tags %s", Quote(g.m_Name).c_str(), Quote(g.m_TextureName).c_str(),
                       Tags(g.m_Tags).c_str());
                continue;
            }
            const ParserPass& pass = static_cast<const ParserPass&>(*base);
            w.Line("Pass");
            ++w.indent;
            DumpState(w, pass.m_State, defaults);
            for (const TextureStage& st : pass.m_TextureStages)
            {
                // Built as a string first because the matrix and constant parts are optional. It
                // then goes through %s, so a percent sign in a property name is not read as a
                // format.
                std::string line = "SetTexture " + PropName(st.m_TexturePropId) + " color=" + Hex(st.m_ColorCombiner) +
                                   " alpha=" + Hex(st.m_AlphaCombiner);
                if (st.m_MatrixPropId != -1)
                    line += " matrix=" + PropName(st.m_MatrixPropId);
                if (st.m_HasConstantColor)
                    line += " constant=" + Vec(st.m_ConstantColor);
                w.Line("%s", line.c_str());
            }
            for (int i = 1; i < kProgramTypeCount; ++i)
            {
                if (!pass.m_Programs[i])
                    continue;
                w.Line("Program %s (%zu sub-programs)", kProgramTypes[i], pass.m_Programs[i]->m_SubPrograms.size());
                ++w.indent;
                for (const auto& sp : pass.m_Programs[i]->m_SubPrograms)
                    DumpSubProgram(w, *sp);
                --w.indent;
            }
            --w.indent;
        }
        --w.indent;
    }
    // The fallback name and the off flag are tested separately, so a tree that holds both gets two
    // lines.
    if (!shader.m_FallbackName.empty())
        w.Line("Fallback %s", Quote(shader.m_FallbackName).c_str());
    if (shader.m_FallbackOff)
        w.Line("Fallback Off");
    if (!shader.m_CustomEditorName.empty())
        w.Line("CustomEditor %s", Quote(shader.m_CustomEditorName).c_str());
    for (const auto& d : shader.m_Dependencies)
        w.Line("Dependency %s = %s", Quote(d.first).c_str(), Quote(d.second).c_str());
    return w.out;
}

std::string DumpShaderText(const char* text, size_t length, int rendererType, bool* outParsed)
{
    ShaderErrors errors;
    auto tree = ParseShaderText(text, length, rendererType, errors);
    std::string out = tree ? DumpParserShader(*tree) : std::string("(no parse tree)\n");
    // Errors and warnings follow in list order whether or not there is a tree, so a shader that
    // parsed with warnings shows both. The messages bypass Writer and its length limit.
    for (const auto& e : errors)
    {
        char head[64];
        snprintf(head, sizeof(head), "%s: line %d: ", e.warning ? "warning" : "error", e.line);
        out += head + e.message + "\n";
    }
    // The flag reports only that a tree came back, not that the error list is empty.
    if (outParsed)
        *outParsed = tree != nullptr;
    return out;
}
} // namespace Lumaform
