/*
 * Runs the shader text parser over inline strings and fixture files, and checks the tree, the
 * errors and the result code it gives back. Most tests go through Parse, which bundles these
 * three, and then reach into the tree with PassAt. The golden test compares whole text dumps
 * instead, and two more tests drive the fuzz entry and the command-line dump tool over the same
 * fixtures. Property and tag ids depend on what was interned before, so expected values are looked
 * up by name and not written as numbers. The last test exercises channel bindings directly,
 * without parsing.
 */
#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/LumaformParser.h"
#include "Runtime/shaders/ParseTreeDump.h"
#include "Runtime/shaders/ShaderErrors.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderTags.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using namespace Lumaform;

namespace
{
// Binary mode keeps byte order marks and line endings as they are. A file that cannot be opened
// reads as an empty string, so a missing golden shows up as a mismatch and not as an open error.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Returns bare names without the directory, so callers must add it back. A directory that cannot
// be opened gives an empty list, which is why callers assert a minimum count.
std::vector<std::string> ListFiles(const std::string& dir, const std::string& suffix)
{
    std::vector<std::string> out;
    if (DIR* d = opendir(dir.c_str()))
    {
        while (dirent* e = readdir(d))
        {
            std::string n = e->d_name;
            if (n.empty() || n[0] == '.')
                continue;
            // The size check comes first so that the subtraction cannot wrap; it also drops a file
            // whose whole name is the suffix.
            if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
                out.push_back(n);
        }
        closedir(d);
    }
    // readdir promises no order, so sorting keeps runs repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

// Owns the tree, which is null when the parse failed. References taken from the tree are valid
// only as long as this object lives.
struct Parsed
{
    std::unique_ptr<ParserShader> tree;
    ShaderErrors errors;
    int result = -1;
};

Parsed Parse(const std::string& text, int renderer = kGfxRendererOpenGLES20)
{
    Parsed p;
    p.tree = ParseShaderText(text.data(), text.size(), renderer, p.errors, &p.result);
    return p;
}

// Gives the first error in the set's sorted order, which need not be the first one reported. An
// empty string means there were no errors.
std::string FirstError(const ShaderErrors& e)
{
    return e.IsEmpty() ? std::string() : e.begin()->message;
}

const ParserPass& PassAt(const ParserShader& s, size_t sub, size_t pass)
{
    // A wrong index throws from at(), but the cast is unchecked: the caller must know that this
    // pass is a ParserPass.
    return static_cast<const ParserPass&>(*s.m_SubShaders.at(sub)->m_Passes.at(pass));
}

// Interns the name if it is new, so the result equals the id the parser stored for the same name.
int Id(const char* name)
{
    FastPropertyName n;
    return n.Init(name);
}
} // namespace

// Every fixture under tests/data parses to its golden dump (tree and errors).
// KAVRA_UPDATE_GOLDEN=1 rewrites the goldens.
TEST(LumaformParser, GoldenDumps)
{
    const std::string dir = KAVRA_SHADERS_TEST_DATA;
    // Only the presence of the variable counts, so even a value of 0 turns on rewriting. In that
    // mode no dump is compared.
    const bool update = getenv("KAVRA_UPDATE_GOLDEN") != nullptr;
    auto files = ListFiles(dir, ".shader");
    // Without a minimum count, a wrong data path would let the loop run zero times and pass.
    ASSERT_GE(files.size(), 10u);
    for (const std::string& f : files)
    {
        // Tag spellings and keyword indices depend on first use: start clean.
        CleanupShaderTags();
        CleanupShaderKeywords();
        std::string text = ReadFile(dir + "/" + f);
        std::string dump = DumpShaderText(text.data(), text.size(), kGfxRendererOpenGLES20);
        // Seven is the length of ".shader": "bom.shader" becomes "bom.dump".
        std::string golden = dir + "/" + f.substr(0, f.size() - 7) + ".dump";
        if (update)
        {
            std::ofstream(golden, std::ios::binary) << dump;
            continue;
        }
        EXPECT_EQ(dump, ReadFile(golden)) << f;
    }
}

TEST(LumaformParser, StateInheritance)
{
    auto queue =
        Parse("Shader \"x\" { SubShader { Tags { Queue = Geometry } Pass { Tags { Queue = Transparent } } } }");
    ASSERT_TRUE(queue.tree);
    int q = GetShaderTagID("Queue");
    // For tags the outer block wins: the pass asks for Transparent but keeps the sub-shader's
    // Geometry.
    EXPECT_EQ(GetShaderTagName(PassAt(*queue.tree, 0, 0).m_State.m_Tags.at(q)), "Geometry");
    EXPECT_EQ(GetShaderTagName(queue.tree->m_SubShaders[0]->m_Tags.at(q)), "Geometry");

    auto cat = Parse("Shader \"x\" { Category { ZWrite Off SubShader { Pass { } } } }");
    ASSERT_TRUE(cat.tree);
    // State set in a Category reaches the passes inside it. The -1 means a literal value with no
    // property bound.
    EXPECT_EQ(PassAt(*cat.tree, 0, 0).m_State.m_ZWrite, BoundFloat(0, -1));

    auto between = Parse("Shader \"x\" { SubShader { Pass { } Cull Front Pass { } } }");
    ASSERT_TRUE(between.tree);
    // State written between passes applies only to the passes after it: the first keeps the
    // default 2 and the second gets Front, which is 1.
    EXPECT_EQ(PassAt(*between.tree, 0, 0).m_State.m_Cull.val, 2);
    EXPECT_EQ(PassAt(*between.tree, 0, 1).m_State.m_Cull.val, 1);
}

TEST(LumaformParser, StateCommands)
{
    auto p = Parse("Shader \"x\" { SubShader { Pass { Blend SrcAlpha OneMinusSrcAlpha AlphaTest Greater [_Cutoff] "
                   "Name \"Base\" Material { Diffuse (1,0,0) } } Pass { Blend Off AlphaTest Greater [_Cutoff] "
                   "AlphaTest Off Fog { Mode Off } } } }");
    ASSERT_TRUE(p.tree) << FirstError(p.errors);
    const ParserState& a = PassAt(*p.tree, 0, 0).m_State;
    // A Blend command with one pair of factors fills both the colour and the alpha factors.
    EXPECT_EQ(a.m_SrcBlend.val, 5);
    EXPECT_EQ(a.m_SrcBlendAlpha.val, 5);
    EXPECT_EQ(a.m_DstBlend.val, 10);
    EXPECT_EQ(a.m_DstBlendAlpha.val, 10);
    EXPECT_EQ(a.m_AlphaTestFunc.val, 5);
    // A bracketed name stores the property's id and leaves the literal at 0.
    EXPECT_EQ(a.m_AlphaTestRef, BoundFloat(0, Id("_Cutoff")));
    // Pass names are stored in upper case.
    EXPECT_EQ(a.m_Name, "BASE");
    // A colour with three components gets 1 as its fourth. The ambient colour, which the Material
    // block does not mention, comes out as black with alpha 1.
    EXPECT_EQ(a.m_MatDiffuse, BoundVector(1, 0, 0, 1));
    EXPECT_EQ(a.m_MatAmbient, BoundVector(0, 0, 0, 1));

    const ParserState& b = PassAt(*p.tree, 0, 1).m_State;
    // Blend Off is stored as factors 1 and 0, so the source simply replaces the destination.
    EXPECT_EQ(b.m_SrcBlend.val, 1);
    EXPECT_EQ(b.m_DstBlend.val, 0);
    EXPECT_EQ(b.m_SrcBlendAlpha.val, 1);
    EXPECT_EQ(b.m_DstBlendAlpha.val, 0);
    // AlphaTest Off clears the function only; the reference set by the earlier command stays bound
    // to _Cutoff.
    EXPECT_EQ(b.m_AlphaTestFunc, BoundFloat(0, -1));
    EXPECT_EQ(b.m_AlphaTestRef, BoundFloat(0, Id("_Cutoff")));
    EXPECT_EQ(b.m_FogMode, 0);
    // Turning fog off sets just the mode, and the other fog values keep their bindings to the
    // built-in properties.
    EXPECT_EQ(b.m_FogStart, BoundFloat(0, Id("kavra_FogStart")));
    EXPECT_EQ(b.m_FogColor.prop, Id("kavra_FogColor"));
}

TEST(LumaformParser, CombinerWords)
{
    struct Case
    {
        const char* combine;
        uint32_t color, alpha;
    };
    // The top byte is the scale: 2 for Double, 4 for Quad, otherwise 1. Without a comma the alpha
    // word repeats the colour word. With one, operands in the alpha part also carry the bit of
    // value 4: Primary after a multiply ends in 03 for colour and in 07 for alpha.
    const Case cases[] = {
        {"Combine Texture * Primary Double, Texture", 0x02010103, 0x01050004},
        {"Combine Texture", 0x01010000, 0x01010000},
        {"Combine Previous + Texture", 0x01000201, 0x01000201},
        {"Combine Previous +- Texture Quad", 0x04000301, 0x04000301},
        {"Combine Previous - One - Texture", 0x01000409, 0x01000409},
        {"Combine Texture Dot3 Primary", 0x01010603, 0x01010603},
        {"Combine Texture Dot3rgba Primary", 0x01010703, 0x01010703},
        {"Combine Texture Lerp (Constant Alpha) Previous", 0x01018600, 0x01018600},
        {"Combine Texture * Previous - Constant", 0x0101E002, 0x0101E002},
        {"Combine Texture, Previous * Primary", 0x01010000, 0x01040107},
    };
    for (const Case& c : cases)
    {
        // Wraps the combiner in the smallest shader that holds one texture stage, so the result is
        // stage 0 of the only pass.
        std::string text = std::string("Shader \"x\" { SubShader { Pass { SetTexture [_T] { ") + c.combine + " } } } }";
        auto p = Parse(text);
        ASSERT_TRUE(p.tree) << c.combine;
        const TextureStage& st = PassAt(*p.tree, 0, 0).m_TextureStages.at(0);
        EXPECT_EQ(st.m_ColorCombiner, c.color) << c.combine;
        EXPECT_EQ(st.m_AlphaCombiner, c.alpha) << c.combine;
        EXPECT_EQ(st.m_TexturePropId, Id("_T"));
    }
}

TEST(LumaformParser, SyntaxErrorsReturnNull)
{
    // Several cases pin down the order the grammar demands: state must come before the nested
    // passes or sub-shaders and before texture stages. A byte order mark with nothing after it
    // fails just like empty input.
    const char* cases[] = {
        "Shader \"x\" { SubShader { Pass { } ZWrite Off } }",                 // state after the last pass
        "Shader \"x\" { SubShader { } }",                                     // no pass
        "Shader \"x\" { SubShader { Pass { } } } Pass",                       // trailing input
        "Shader \"x\" { SubShader { Pass { SetTexture [_A] ZWrite Off } } }", // state after a stage
        "Shader \"x\" { Category { SubShader { Pass { } } ZWrite Off } }",
        "Shader \"x\" { SubShader { Pass { Program \"vp\" { SubProgram { SetTexture 0 [_A] 2D Bind \"v\" Vertex } } } "
        "} }",
        "",
        "\xEF\xBB\xBF",
        "Shader",
    };
    for (const char* c : cases)
    {
        auto p = Parse(c);
        EXPECT_FALSE(p.tree) << c;
        EXPECT_EQ(p.result, kParseSyntaxError) << c;
        EXPECT_EQ(FirstError(p.errors), "Parse error: syntax error") << c;
    }
    // The next parse starts clean.
    auto ok = Parse("Shader \"x\" { SubShader { Pass { } } }");
    EXPECT_TRUE(ok.tree);
    EXPECT_TRUE(ok.errors.IsEmpty());
}

TEST(LumaformParser, ByteOrderMarkIsSkipped)
{
    std::string text = "Shader \"x\" { SubShader { Pass { Cull Off } } }";
    auto plain = Parse(text);
    auto bom = Parse("\xEF\xBB\xBF" + text);
    ASSERT_TRUE(plain.tree && bom.tree);
    // Comparing dumps covers the printed tree in one check, without listing fields.
    EXPECT_EQ(DumpParserShader(*plain.tree), DumpParserShader(*bom.tree));
    // Two of the mark's three bytes are not taken for a mark, and the text fails to parse.
    EXPECT_FALSE(Parse("\xEF\xBB").tree);
}

TEST(LumaformParser, SubProgramTags)
{
    struct Case
    {
        int renderer;
        const char* tag;
        bool skipped;
    };
    // True means the sub-program is skipped. Renderer 8 finds its word behind another one, so
    // "d3d9 gles " is kept, but it matches whole words: "glesdesktop " is skipped although it
    // starts with the same letters.
    const Case cases[] = {
        {8, "gles ", false}, {8, "glesdesktop ", true}, {8, "d3d9 gles ", false},    {8, "d3d9", true},
        {11, "d3d9", false}, {16, "anything", false},   {10, "glesdesktop ", false}, {1, "gles ", true},
        {4, "gles ", false}, {99, "x", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SubProgramApiTag(c.renderer, c.tag), c.skipped) << c.renderer << " " << c.tag;
    // A sub-program without a tag is kept.
    EXPECT_FALSE(SubProgramApiTag(8, nullptr));
}

TEST(LumaformParser, ChannelBindingErrorKeepsTree)
{
    auto p = Parse("Shader \"x\" { SubShader { Pass { BindChannels { Bind \"Normal\", color "
                   "Bind \"texcoord1\", texcoord3 } } } }");
    // A bad binding is an error in the list but not a syntax error, so parsing goes on and the
    // second Bind is still stored.
    ASSERT_TRUE(p.tree);
    ASSERT_EQ(p.errors.Size(), 1u);
    EXPECT_EQ(p.errors.begin()->message, "Invalid channel binding (1 to 2)");
    EXPECT_EQ(p.errors.begin()->line, 0);
    const ParserChannelBindings& b = PassAt(*p.tree, 0, 0).m_State.m_ChannelBindings;
    // Target 8 (texcoord3) reads from channel 4 (texcoord1), while the refused colour target 2
    // keeps its -1.
    EXPECT_EQ(b.m_Source[8], 4);
    EXPECT_EQ(b.m_Source[2], -1);
}

TEST(LumaformParser, DeepCategoryNestingExhaustsTheStack)
{
    std::string text = "Shader \"x\" {";
    for (int i = 0; i < 10000; ++i)
        text += " Category {";
    auto p = Parse(text);
    EXPECT_FALSE(p.tree);
    // The nesting limit is hit before the parser reaches the end of the text, so the missing
    // braces are not reported as a syntax error.
    EXPECT_EQ(p.result, kParseStackExhausted);
    EXPECT_EQ(FirstError(p.errors), "Parse error: memory exhausted");

    // The limit must still leave room for ordinary nesting: 100 closed levels, each with state of
    // its own, have to parse.
    std::string ok = "Shader \"x\" {";
    for (int i = 0; i < 100; ++i)
        ok += " Category { ZWrite Off";
    ok += " SubShader { Pass { } }";
    for (int i = 0; i < 100; ++i)
        ok += " }";
    ok += " }";
    EXPECT_TRUE(Parse(ok).tree);
}

TEST(LumaformParser, PropertyKinds)
{
    auto p = Parse("Shader \"x\" { Properties { [hideininspector] [Header] _V (\"v\", Float) = (1, 2, 3, 4) "
                   "_R (\"r\", Range(0, 5)) = 2 _T (\"t\", Rect) = \"bump\" { Cube TexGen SphereMap } "
                   "[PerRendererData] _F (\"f\", Int) = 3 } SubShader { Pass { } } }");
    ASSERT_TRUE(p.tree) << FirstError(p.errors);
    const auto& props = p.tree->m_Properties;
    ASSERT_EQ(props.size(), 4u);
    // The default value decides the type here: _V is declared Float, but its four numbers make it
    // a vector.
    EXPECT_EQ(props[0].m_Type, kPropVector);
    // A known attribute is matched without regard to case and becomes a flag; others, such as
    // Header, are kept as text.
    EXPECT_EQ(props[0].m_Flags, kPropFlagHideInInspector);
    EXPECT_EQ(props[0].m_Attributes, std::vector<std::string>{"Header"});
    EXPECT_EQ(props[1].m_Type, kPropRange);
    // For a range, slot 0 holds the default and slot 2 the upper bound, from Range(0, 5) = 2.
    EXPECT_EQ(props[1].m_DefValue[0], 2);
    EXPECT_EQ(props[1].m_DefValue[2], 5);
    EXPECT_EQ(props[2].m_TexDim, 2);
    EXPECT_EQ(props[2].m_TexGenMode, 1);
    EXPECT_EQ(props[2].m_DefTexName, "bump");
    // Int properties are stored as floats.
    EXPECT_EQ(props[3].m_Type, kPropFloat);
    EXPECT_EQ(props[3].m_Flags, kPropFlagPerRendererData);
    EXPECT_EQ(props[3].m_TexDim, kTexDimAny);
}

// The name, signature and C linkage are those libFuzzer expects, so one entry point serves both
// the fuzzer and the test below.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The fuzz entry over its seed corpus and the fixtures, as an ordinary test.
TEST(LumaformParser, FuzzSeedCorpusRunsClean)
{
    std::vector<std::string> paths;
    for (const std::string& f : ListFiles(KAVRA_SHADERS_FUZZ_CORPUS, ""))
        paths.push_back(std::string(KAVRA_SHADERS_FUZZ_CORPUS) + "/" + f);
    for (const std::string& f : ListFiles(KAVRA_SHADERS_TEST_DATA, ".shader"))
        paths.push_back(std::string(KAVRA_SHADERS_TEST_DATA) + "/" + f);
    ASSERT_GE(paths.size(), 20u);
    for (const std::string& p : paths)
    {
        std::string data = ReadFile(p);
        // The entry must return 0 for valid and broken texts alike. Prefix runs are not checked
        // for a value, so there the failure is a crash. Their cost grows with the square of the
        // size, about 8 million bytes for a file of 4095, so larger files run only whole.
        EXPECT_EQ(LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size()), 0) << p;
        // Every prefix too: truncated input is the commonest corruption.
        if (data.size() < 4096)
            for (size_t n = 0; n < data.size(); ++n)
                LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), n);
    }
}

// The dump tool prints what the library dumps and fails on texts that do not parse.
TEST(LumaformDumpTool, PrintsTreeAndExitStatus)
{
    const std::string dir = KAVRA_SHADERS_TEST_DATA;
    struct Case
    {
        const char* file;
        int status;
    };
    // One text that parses and one that does not. The failing one must still print its full dump,
    // so the output is compared in both cases.
    for (const Case& c : {Case{"bom", 0}, Case{"err_empty", 1}})
    {
        std::string command = std::string(KAVRA_LUMAFORM_DUMP) + " " + dir + "/" + c.file + ".shader";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buf[4096];
        size_t n;
        // Reads until the tool closes its output, so it can neither block on a full pipe nor lose
        // its reader before it ends.
        while ((n = fread(buf, 1, sizeof(buf), pipe)) > 0)
            out.append(buf, n);
        int status = pclose(pipe);
        // pclose returns a wait status, from which the exit code has to be extracted.
        EXPECT_EQ(WEXITSTATUS(status), c.status) << c.file;
        // These are the goldens of the GoldenDumps test, so the tool has to print the same bytes
        // as DumpShaderText does for OpenGL ES 2.0.
        EXPECT_EQ(out, ReadFile(dir + "/" + c.file + ".dump")) << c.file;
    }
}

TEST(ParserChannelBindings, BindCheckAndMerge)
{
    ShaderErrors errors;
    ParserChannelBindings b;
    b.Bind(ChannelIndexFromName("Vertex"), 1, true, &errors);
    b.Bind(ChannelIndexFromName("texcoord1"), 8, true, &errors);
    b.Bind(ChannelIndexFromName("mystery"), 15, true, &errors);
    b.Bind(ChannelIndexFromName("Normal"), 2, true, &errors);
    EXPECT_EQ(b.m_Source[1], 0);
    EXPECT_EQ(b.m_Source[8], 4);
    // An unknown channel name leaves the source at -1 but still marks the target as bound, so bit
    // 15 appears in the target mask and nothing is added to the source mask.
    EXPECT_EQ(b.m_Source[15], -1);
    EXPECT_EQ(b.m_TargetMask, (1u << 1) | (1u << 8) | (1u << 15));
    EXPECT_EQ(b.m_SourceMask, (1u << 0) | (1u << 4));
    // Only the Normal to 2 binding is refused. It is reported and leaves both masks unchanged.
    ASSERT_EQ(errors.Size(), 1u);
    EXPECT_EQ(errors.begin()->message, "Invalid channel binding (1 to 2)");

    // A later binding of a target replaces the source; both channels stay used.
    ParserChannelBindings later;
    // Target 8 is already fed by channel 4 in b, so the merge has a conflict to settle.
    later.Bind(5, 8, true, &errors);
    b.Merge(later);
    EXPECT_EQ(b.m_Source[8], 5);
    EXPECT_EQ(b.m_SourceMask, (1u << 0) | (1u << 4) | (1u << 5));
}
