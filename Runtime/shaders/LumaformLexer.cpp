/*
 * Splits shader source into tokens, one per NextToken call. Identifier, string and
 * property-reference tokens are views into the caller's text, which must outlive them. A lexer
 * state selects the keyword table for a word, and many words switch the state in turn, so "Pass"
 * opens a pass in one place and names a stencil operation in another. Begin must come first to set
 * the text, line and state. The scan helpers move the shared position past what they accept, and
 * ReportError moves it to the end, so no tokens follow an error.
 */
#include "Runtime/shaders/LumaformLexer.h"

#include "Runtime/shaders/ShaderErrors.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <algorithm>

namespace Lumaform
{
namespace
{
// One keyword: its spelling, matched without regard to ASCII case, the token it yields, the number
// stored in the token's intValue, and the state to enter. The lookup table keeps pointers to these
// rows, so they must live as long as it does.
struct Word
{
    const char* text;
    int token;
    int value;
    int newState; // -1 keeps the state
};

const int kKeep = -1;

// Keywords of the initial state, also the fallback for the inclusive states. In "ZTest LEqual" the
// first word enters kLexCompareArg, and the second then yields a compare function of 4 and returns
// to the initial state. Several spellings share a result: "True" equals "On", and the constant
// blend factors carry the values of One and Zero.
const Word kInitialWords[] = {
    {"Shader", kTokShader, 0, kKeep},
    {"Properties", kTokProperties, 0, kKeep},
    {"SubShader", kTokSubShader, 0, kKeep},
    {"Category", kTokCategory, 0, kKeep},
    {"Fallback", kTokFallback, 0, kKeep},
    {"Dependency", kTokDependency, 0, kKeep},
    {"CustomEditor", kTokCustomEditor, 0, kKeep},
    {"Pass", kTokPass, 0, kLexInitial},
    {"GrabPass", kTokGrabPass, 0, kLexInitial},
    {"UsePass", kTokUsePass, 0, kLexInitial},
    {"Tags", kTokTags, 0, kKeep},
    {"LOD", kTokLOD, 0, kKeep},
    {"Name", kTokName, 0, kKeep},
    {"Program", kTokProgram, 0, kLexInitial},
    {"SubProgram", kTokSubProgram, 0, kLexInitial},
    {"GpuProgramID", kTokGpuProgramID, 0, kKeep},
    {"On", kTokOn, 0, kKeep},
    {"True", kTokOn, 0, kKeep},
    {"Off", kTokOff, 0, kKeep},
    {"False", kTokOff, 0, kKeep},
    {"Range", kTokRange, 0, kKeep},
    {"Color", kTokColor, 0, kKeep},
    {"Lighting", kTokLighting, 0, kKeep},
    {"SeparateSpecular", kTokSeparateSpecular, 0, kKeep},
    {"Material", kTokMaterial, 0, kKeep},
    {"Ambient", kTokAmbient, 0, kKeep},
    {"Diffuse", kTokDiffuse, 0, kKeep},
    {"Specular", kTokSpecular, 0, kKeep},
    {"Emission", kTokEmission, 0, kKeep},
    {"Shininess", kTokShininess, 0, kKeep},
    {"ZWrite", kTokZWrite, 0, kKeep},
    {"Cull", kTokCull, 0, kKeep},
    {"Offset", kTokOffset, 0, kKeep},
    {"AlphaToMask", kTokAlphaToMask, 0, kKeep},
    {"BindChannels", kTokBindChannels, 0, kKeep},
    {"Blend", kTokBlend, 0, kLexInitial},
    {"BlendOp", kTokBlendOp, 0, kLexInitial},
    {"ZTest", kTokZTest, 0, kLexCompareArg},
    {"AlphaTest", kTokAlphaTest, 0, kLexCompareArg},
    {"ColorMask", kTokColorMask, 0, kLexColorMaskArg},
    {"ColorMaterial", kTokColorMaterial, 0, kLexColorMaterialArg},
    {"Fog", kTokFog, 0, kLexFogBlock},
    {"Stencil", kTokStencil, 0, kLexStencilBlock},
    {"Bind", kTokBind, 0, kLexBindTarget},
    {"Front", kTokCullFace, 1, kKeep},
    {"Back", kTokCullFace, 2, kKeep},
    {"Zero", kTokBlendFactor, 0, kKeep},
    {"One", kTokBlendFactor, 1, kKeep},
    {"DstColor", kTokBlendFactor, 2, kKeep},
    {"SrcColor", kTokBlendFactor, 3, kKeep},
    {"OneMinusDstColor", kTokBlendFactor, 4, kKeep},
    {"SrcAlpha", kTokBlendFactor, 5, kKeep},
    {"OneMinusSrcColor", kTokBlendFactor, 6, kKeep},
    {"DstAlpha", kTokBlendFactor, 7, kKeep},
    {"OneMinusDstAlpha", kTokBlendFactor, 8, kKeep},
    {"SrcAlphaSaturate", kTokBlendFactor, 9, kKeep},
    {"OneMinusSrcAlpha", kTokBlendFactor, 10, kKeep},
    {"ConstantColor", kTokBlendFactor, 1, kKeep},
    {"ConstantAlpha", kTokBlendFactor, 1, kKeep},
    {"OneMinusConstantColor", kTokBlendFactor, 0, kKeep},
    {"OneMinusConstantAlpha", kTokBlendFactor, 0, kKeep},
    {"Add", kTokBlendOperation, 0, kKeep},
    {"Sub", kTokBlendOperation, 1, kKeep},
    {"RevSub", kTokBlendOperation, 2, kKeep},
    {"Min", kTokBlendOperation, 3, kKeep},
    {"Max", kTokBlendOperation, 4, kKeep},
    {"LogicalClear", kTokBlendOperation, 5, kKeep},
    {"LogicalSet", kTokBlendOperation, 6, kKeep},
    {"LogicalCopy", kTokBlendOperation, 7, kKeep},
    {"LogicalCopyInverted", kTokBlendOperation, 8, kKeep},
    {"LogicalNoop", kTokBlendOperation, 9, kKeep},
    {"LogicalInvert", kTokBlendOperation, 10, kKeep},
    {"LogicalAnd", kTokBlendOperation, 11, kKeep},
    {"LogicalNand", kTokBlendOperation, 12, kKeep},
    {"LogicalOr", kTokBlendOperation, 13, kKeep},
    {"LogicalNor", kTokBlendOperation, 14, kKeep},
    {"LogicalXor", kTokBlendOperation, 15, kKeep},
    {"LogicalEquiv", kTokBlendOperation, 16, kKeep},
    {"LogicalAndReverse", kTokBlendOperation, 17, kKeep},
    {"LogicalAndInverted", kTokBlendOperation, 18, kKeep},
    {"LogicalOrReverse", kTokBlendOperation, 19, kKeep},
    {"LogicalOrInverted", kTokBlendOperation, 20, kKeep},
};

// Words of Initial and TextureBlock only, not of the inclusive states.
const Word kInitialTextureWords[] = {
    {"SetTexture", kTokSetTexture, 0, kLexTextureBlock},
    {"Rect", kTokTextureDimension, 2, kLexTextureBlock},
    {"Cube", kTokTextureDimension, 4, kLexTextureBlock},
    {"Any", kTokTextureDimension, 5, kLexTextureBlock},
    {"Float", kTokFloat, 0, kKeep},
    {"Int", kTokFloat, 0, kKeep},
    {"Vector", kTokVector, 0, kKeep},
    {"Matrix", kTokMatrix, 0, kKeep},
    {"MatrixHalf", kTokMatrixHalf, 0, kKeep},
    {"Keywords", kTokKeywords, 0, kKeep},
    {"ConstBuffer", kTokConstBuffer, 0, kKeep},
    {"BindCB", kTokBindCB, 0, kKeep},
    {"SetBuffer", kTokSetBuffer, 0, kKeep},
    {"VectorInt", kTokVectorInt, 0, kKeep},
    {"ScalarInt", kTokScalarInt, 0, kKeep},
    {"VectorBool", kTokVectorBool, 0, kKeep},
    {"ScalarBool", kTokScalarBool, 0, kKeep},
    {"VectorHalf", kTokVectorHalf, 0, kKeep},
    {"ScalarHalf", kTokScalarHalf, 0, kKeep},
    {"VectorShort", kTokVectorShort, 0, kKeep},
    {"ScalarShort", kTokScalarShort, 0, kKeep},
};

// Inside a texture block some spellings change meaning: "One" is a combiner argument rather than a
// blend factor, and "Bind" leaves the state alone. Words missing here are looked up in
// kInitialTextureWords, not in kInitialWords. The combiner sources stop at 3 because ScanWord adds
// 4 for an alpha source.
const Word kTextureWords[] = {
    {"Bind", kTokBind, 0, kKeep},
    {"ConstantColor", kTokConstantColor, 0, kKeep},
    {"Combine", kTokCombine, 0, kKeep},
    {"One", kTokCombinerOne, 0, kKeep},
    {"Quad", kTokQuad, 0, kKeep},
    {"Double", kTokDouble, 0, kKeep},
    {"Lerp", kTokLerp, 0, kKeep},
    {"Dot3", kTokDot3, 0, kKeep},
    {"Dot3rgba", kTokDot3rgba, 0, kKeep},
    {"LightmapMode", kTokLightmapMode, 0, kKeep},
    {"TexGen", kTokTexGen, 0, kLexTexGenArg},
    {"Previous", kTokCombinerSource, 0, kKeep},
    {"Texture", kTokCombinerSource, 1, kKeep},
    {"Constant", kTokCombinerSource, 2, kKeep},
    {"Primary", kTokCombinerSource, 3, kKeep},
};

// A fog block has no fallback table, so other words come out as identifiers. "Off" is a fog mode
// here, not kTokOff.
const Word kFogWords[] = {
    {"Color", kTokColor, 0, kKeep}, {"Mode", kTokMode, 0, kKeep},    {"Density", kTokDensity, 0, kKeep},
    {"Range", kTokRange, 0, kKeep}, {"Off", kTokFogMode, 0, kKeep},  {"Linear", kTokFogMode, 1, kKeep},
    {"Exp", kTokFogMode, 2, kKeep}, {"Exp2", kTokFogMode, 3, kKeep}, {"Global", kTokFogMode, -1, kKeep},
};

// The state parameter lets the same eight words serve two places: a stencil block stays open after
// one, while a ZTest or AlphaTest argument is finished by it.
#define COMPARE_WORDS(state)                                                                     \
    {"Never", kTokCompareFunction, 1, state}, {"Less", kTokCompareFunction, 2, state},           \
        {"Equal", kTokCompareFunction, 3, state}, {"LEqual", kTokCompareFunction, 4, state},     \
        {"Greater", kTokCompareFunction, 5, state}, {"NotEqual", kTokCompareFunction, 6, state}, \
        {"GEqual", kTokCompareFunction, 7, state},                                               \
    {                                                                                            \
        "Always", kTokCompareFunction, 8, state                                                  \
    }

// "Pass" and "Zero" have stencil meanings here. No word leaves this state; the closing brace does,
// in NextToken.
const Word kStencilWords[] = {
    {"Ref", kTokRef, 0, kKeep},
    {"ReadMask", kTokReadMask, 0, kKeep},
    {"WriteMask", kTokWriteMask, 0, kKeep},
    {"Comp", kTokComp, 0, kKeep},
    {"CompFront", kTokCompFront, 0, kKeep},
    {"CompBack", kTokCompBack, 0, kKeep},
    {"Pass", kTokStencilPass, 0, kKeep},
    {"Fail", kTokFail, 0, kKeep},
    {"ZFail", kTokZFail, 0, kKeep},
    {"PassFront", kTokPassFront, 0, kKeep},
    {"FailFront", kTokFailFront, 0, kKeep},
    {"ZFailFront", kTokZFailFront, 0, kKeep},
    {"PassBack", kTokPassBack, 0, kKeep},
    {"FailBack", kTokFailBack, 0, kKeep},
    {"ZFailBack", kTokZFailBack, 0, kKeep},
    COMPARE_WORDS(kKeep),
    {"Keep", kTokStencilOp, 0, kKeep},
    {"Zero", kTokStencilOp, 1, kKeep},
    {"Replace", kTokStencilOp, 2, kKeep},
    {"IncrSat", kTokStencilOp, 3, kKeep},
    {"DecrSat", kTokStencilOp, 4, kKeep},
    {"Invert", kTokStencilOp, 5, kKeep},
    {"IncrWrap", kTokStencilOp, 6, kKeep},
    {"DecrWrap", kTokStencilOp, 7, kKeep},
};

const Word kCompareWords[] = {COMPARE_WORDS(kLexInitial)};

// TexGen occurs within a texture block, so its mode returns there and not to the initial state.
const Word kTexGenWords[] = {
    {"SphereMap", kTokTexGenMode, 1, kLexTextureBlock},  {"ObjectLinear", kTokTexGenMode, 2, kLexTextureBlock},
    {"EyeLinear", kTokTexGenMode, 3, kLexTextureBlock},  {"CubeReflect", kTokTexGenMode, 4, kLexTextureBlock},
    {"CubeNormal", kTokTexGenMode, 5, kLexTextureBlock},
};

// Column numbers of WordTables::Entry::meaning. kTableCount gives the array size and must stay
// last.
enum WordTable
{
    kTableInitial,
    kTableInitialTexture,
    kTableTexture,
    kTableFog,
    kTableStencil,
    kTableCompare,
    kTableTexGen,
    kTableBindTarget,
    kTableCount
};

// Keywords must fit in this many bytes; the longest now, "OneMinusConstantColor", has 21. Entries
// store a length and no terminator.
const size_t kMaxWordLength = 24;

// One open-addressing table over every lower-cased keyword; each entry says
// what the word means in each keyword table.
struct WordTables
{
    // A length of 0 marks a free slot, so a keyword cannot be empty. A null meaning says that the
    // word is not in that keyword table.
    struct Entry
    {
        char lower[kMaxWordLength];
        uint8_t length = 0;
        const Word* meaning[kTableCount] = {};
    };
    // Must be a power of two, because the hash is masked with kSlots - 1, and must exceed the
    // number of distinct keywords, because Find stops at a free slot.
    static const size_t kSlots = 1024;
    Entry slots[kSlots];
    // Vertex channel names are built at run time, 29 of them for 32 places. The rows point into
    // the strings beside them, so a WordTables object must stay where it was filled.
    Word channels[32];
    std::string channelNames[32];
    size_t longest = 0;

    // FNV-1a over bytes that are already lower-cased; Add and Find must hash the same form or
    // lookups miss.
    static uint32_t Hash(const char* lower, size_t n)
    {
        uint32_t h = 2166136261u;
        for (size_t i = 0; i < n; ++i)
            h = (h ^ (unsigned char)lower[i]) * 16777619u;
        return h;
    }

    // Linear probing from the hashed slot. A free slot proves the word absent, which holds because
    // entries are added but not removed.
    const Entry* Find(const char* lower, size_t n) const
    {
        for (size_t i = Hash(lower, n) & (kSlots - 1);; i = (i + 1) & (kSlots - 1))
        {
            const Entry& e = slots[i];
            if (e.length == 0)
                return nullptr;
            if (e.length == n && memcmp(e.lower, lower, n) == 0)
                return &e;
        }
    }

    // A word found in several keyword tables shares one slot and fills one column per table:
    // "Color" has an initial, a fog and a bind-target meaning. Adding a word twice to the same
    // table keeps the later row.
    void Add(int table, const char* text, const Word* w)
    {
        char lower[kMaxWordLength];
        size_t n = strlen(text);
        for (size_t i = 0; i < n; ++i)
            lower[i] = (text[i] >= 'A' && text[i] <= 'Z') ? (char)(text[i] + 32) : text[i];
        longest = std::max(longest, n);
        for (size_t i = Hash(lower, n) & (kSlots - 1);; i = (i + 1) & (kSlots - 1))
        {
            Entry& e = slots[i];
            if (e.length == 0)
            {
                memcpy(e.lower, lower, n);
                e.length = (uint8_t)n;
            }
            else if (e.length != n || memcmp(e.lower, lower, n) != 0)
                continue;
            e.meaning[table] = w;
            return;
        }
    }
};

template<size_t N>
void Fill(WordTables& t, int table, const Word (&words)[N])
{
    for (const Word& w : words)
        t.Add(table, w.text, &w);
}

const WordTables& Tables()
{
    // Built on first use, under the language's guarantee that a static local is initialised once
    // even with several threads. It is not deleted, so pointers into it hold until the process
    // ends.
    static const WordTables* const tables = [] {
        WordTables* r = new WordTables;
        Fill(*r, kTableInitial, kInitialWords);
        Fill(*r, kTableInitialTexture, kInitialTextureWords);
        Fill(*r, kTableTexture, kTextureWords);
        Fill(*r, kTableFog, kFogWords);
        Fill(*r, kTableStencil, kStencilWords);
        Fill(*r, kTableCompare, kCompareWords);
        Fill(*r, kTableTexGen, kTexGenWords);
        // Vertex channels: Vertex 1, Color/Color0 2, Normal 3, TexCoord 4,
        // TexCoord0-7 5-12, Attr0-15 13-28.
        int k = 0;
        auto addChannel = [&](const std::string& name, int value) {
            r->channelNames[k] = name;
            r->channels[k] = Word{r->channelNames[k].c_str(), kTokVertexChannel, value, kLexInitial};
            r->Add(kTableBindTarget, r->channelNames[k].c_str(), &r->channels[k]);
            ++k;
        };
        addChannel("Vertex", 1);
        addChannel("Color", 2);
        addChannel("Color0", 2);
        addChannel("Normal", 3);
        addChannel("TexCoord", 4);
        for (int i = 0; i < 8; ++i)
            addChannel("TexCoord" + std::to_string(i), 5 + i);
        for (int i = 0; i < 16; ++i)
            addChannel("Attr" + std::to_string(i), 13 + i);
        return r;
    }();
    return *tables;
}

// Line feeds in a run of bytes, eight at a time.
size_t CountLineFeeds(const char* p, size_t n)
{
    const uint64_t kOnes = 0x0101010101010101ull;
    size_t count = 0, i = 0;
    for (; i + 8 <= n; i += 8)
    {
        uint64_t w;
        // Copying the bytes avoids an alignment requirement on p.
        memcpy(&w, p + i, 8);
        // Line-feed bytes become 0 in x. For each byte, adding 0x7F to its low seven bits sets the
        // high bit unless they are 0, and OR-ing x covers 0x80: 0x00 gives 0x7F, 0x01 gives 0x80,
        // and 0x80 gives 0xFF. The largest sum is 0xFE, so nothing carries into the next byte. The
        // multiplication then adds at most eight ones, which fits the top byte.
        uint64_t x = w ^ (kOnes * '\n');
        // High bit set in each byte of x that is zero.
        uint64_t t = ((x & (kOnes * 0x7F)) + kOnes * 0x7F) | x;
        // One per matching byte, summed into the top byte.
        count += (size_t)((((~t & (kOnes * 0x80)) >> 7) * kOnes) >> 56);
    }
    for (; i < n; ++i)
        count += p[i] == '\n';
    return count;
}

// '#' counts as a letter so that "#line", "#warning" and "#error" reach ScanWord as whole words.
inline bool IsIdentStart(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '#';
}

inline bool IsIdentChar(unsigned char c)
{
    return IsIdentStart(c) || (c >= '0' && c <= '9');
}

inline bool IsDigit(unsigned char c)
{
    return c >= '0' && c <= '9';
}

inline bool IsMaskChar(unsigned char c)
{
    switch (c)
    {
    case 'R':
    case 'G':
    case 'B':
    case 'A':
    case 'r':
    case 'g':
    case 'b':
    case 'a':
    case '0': return true;
    default: return false;
    }
}

// Length of the colour-mask run at p ("RGBA" letters in any case and "0")
// and its bits: R 8, G 4, B 2, A 1.
size_t ScanMaskRun(const char* p, size_t avail, int& bits)
{
    size_t n = 0;
    bits = 0;
    for (; n < avail && IsMaskChar(p[n]); ++n)
    {
        // Setting 0x20 folds letters to lower case and leaves '0' as it is, which adds no bit.
        // "RGA" gives 8 + 4 + 1 = 13, and "0" is a run of length 1 with no bits.
        switch (p[n] | 0x20)
        {
        case 'r': bits |= 8; break;
        case 'g': bits |= 4; break;
        case 'b': bits |= 2; break;
        case 'a': bits |= 1; break;
        default: break;
        }
    }
    return n;
}

// In these states ScanWord falls back to kInitialWords for a word that the state's own table does
// not know. The colour-mask state has no table of its own, so the fallback is its only one.
inline bool IsInclusive(int state)
{
    return state == kLexTexGenArg || state == kLexBindTarget || state == kLexCompareArg || state == kLexColorMaskArg;
}

// Folds the text but not the word, which must be given in lower case. It tests a prefix: what
// follows the word in the text is not looked at.
bool EqualsIgnoreCase(const char* p, size_t avail, const char* word)
{
    size_t n = strlen(word);
    if (avail < n)
        return false;
    for (size_t i = 0; i < n; ++i)
    {
        char c = p[i];
        if (c >= 'A' && c <= 'Z')
            c = (char)(c + 32);
        if (c != word[i])
            return false;
    }
    return true;
}
} // namespace

// Converting a float outside the range of int is undefined, so the limits are tested first.
// INT_MAX has no exact float, hence the comparison with 2^31; the next lower float, 2147483520,
// converts normally. NaN gives 0.
int SaturateToInt(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483648.0f)
        return INT_MAX;
    if (v <= -2147483648.0f)
        return INT_MIN;
    return (int)v;
}

// The error list is optional; without one the message is dropped. The last argument marks a
// warning, so false records an error.
void ReportParseError(ShaderErrors* errors, const char* message, int line)
{
    if (errors)
        errors->AddError(std::string("Parse error: ") + message, line, false);
}

// Keeps the pointers without copying, so text and error list must outlive the scan. Null text
// counts as empty whatever length is passed. The full reset lets one lexer scan several texts in
// turn.
void Lexer::Begin(const char* text, size_t length, ShaderErrors* errors)
{
    m_Text = text;
    m_Length = text ? length : 0;
    m_Pos = 0;
    m_Line = 1;
    m_State = kLexInitial;
    m_Errors = errors;
    m_Value = TokenValue();
}

// Lets go of the text; NextToken then reports the end. The line number stays readable.
void Lexer::End()
{
    m_Text = nullptr;
    m_Length = 0;
    m_Pos = 0;
}

// Stays at INT_MAX, since a signed overflow would be undefined.
void Lexer::AdvanceLine()
{
    if (m_Line < INT_MAX)
        ++m_Line;
}

void Lexer::ReportError(const char* message)
{
    ReportParseError(m_Errors, message, m_Line);
    m_Pos = m_Length; // the token stream ends here
}

// Returns 0 at the end of the text and also for a zero byte within it, so the callers treat both
// as the end. Other bytes come back as 1 to 255.
int Lexer::ReadChar()
{
    if (m_Pos >= m_Length)
        return 0;
    return (unsigned char)m_Text[m_Pos++];
}

bool Lexer::SkipBlockComment()
{
    int depth = 1;
    for (;;)
    {
        int c = ReadChar();
        if (c == 0)
        {
            ReportError("Block comment not closed (EOF in comment)");
            return false;
        }
        if (c == '\n')
            AdvanceLine();
        else if (c == '\r')
        {
            AdvanceLine();
            if (ReadChar() == '\r')
                AdvanceLine();
        }
        else if (c == '*')
        {
            while ((c = ReadChar()) == '*')
            {
            }
            if (c == '/')
            {
                if (--depth == 0)
                    return true;
                if (ReadChar() == '*')
                    ++depth;
            }
        }
        else if (c == '/')
        {
            if (ReadChar() == '*')
                ++depth;
        }
    }
}

bool Lexer::LineDirective()
{
    // Digits beyond what an int holds saturate.
    long long value = 0;
    int digits = 0;
    for (;;)
    {
        int c = ReadChar();
        if (c == 0)
        {
            ReportError("EOF in #LINE directive");
            return false;
        }
        if (c == ' ' || c == '\t')
            continue;
        if (IsDigit((unsigned char)c) && digits < 255)
        {
            ++digits;
            // Growth stops once the value reaches INT_MAX, so it stays below about ten times that
            // and cannot overflow a long long. 99999999999 stops at 9999999999 and is then cut to
            // INT_MAX.
            if (value < INT_MAX)
                value = value * 10 + (c - '0');
            continue;
        }
        break;
    }
    m_Line = value > INT_MAX ? INT_MAX : (int)value;
    return true;
}

// Passes the rest of the line unchanged to the error list, as a warning or an error. Unlike
// ReportError this does not end the scan, even for "#error". A missing message, or text that ends
// before the line break, does.
bool Lexer::MessageDirective(bool warning)
{
    const char* notTerminated = warning ? "#warning not terminated" : "#error not terminated";
    int c;
    do
        c = ReadChar();
    while (c == ' ' || c == '\t');
    if (c == '\n' || c == '\r' || c == 0)
    {
        ReportError(notTerminated);
        return false;
    }
    // ReadChar has already moved past the first character of the message, hence the step back by
    // one. The same offset keeps the closing line break out of the message below.
    size_t start = m_Pos - 1;
    for (;;)
    {
        c = ReadChar();
        if (c == 0)
        {
            ReportError(notTerminated);
            return false;
        }
        if (c == '\n' || c == '\r')
            break;
    }
    if (m_Errors)
        m_Errors->AddError(std::string(m_Text + start, m_Pos - 1 - start), m_Line, warning);
    return true;
}

// Moves through the text one byte at a time until one of the two mode names begins, ignoring
// whatever lies between, then returns to the initial state. The steps of 8 and 17 are the lengths
// of the names. If neither occurs, the rest of the text is used up and the end is reported.
int Lexer::ScanColorMaterialArg()
{
    while (m_Pos < m_Length)
    {
        const char* p = m_Text + m_Pos;
        size_t avail = m_Length - m_Pos;
        if (EqualsIgnoreCase(p, avail, "emission"))
        {
            m_Pos += 8;
            m_State = kLexInitial;
            m_Value.intValue = 1;
            return kTokColorMaterialMode;
        }
        if (EqualsIgnoreCase(p, avail, "ambientanddiffuse"))
        {
            m_Pos += 17;
            m_State = kLexInitial;
            m_Value.intValue = 2;
            return kTokColorMaterialMode;
        }
        ++m_Pos;
    }
    return kTokEnd;
}

// Accepts forms such as "12", "-1.5", "12." and ".5", but no exponent: "1e3" yields the number 1
// and then the word "e3". Digits are summed in double and cut to float at the end; for "12.5" that
// is 12 + 5 * 0.1. The result does not depend on the locale.
int Lexer::ScanNumber(size_t start)
{
    const char* t = m_Text;
    size_t p = start;
    bool negative = false;
    if (t[p] == '-')
    {
        negative = true;
        ++p;
    }
    double value = 0.0;
    size_t end = start;
    if (p < m_Length && IsDigit(t[p]))
    {
        while (p < m_Length && IsDigit(t[p]))
            value = value * 10.0 + (t[p++] - '0');
        if (p < m_Length && t[p] == '.')
        {
            ++p;
            double w = 0.1;
            while (p < m_Length && IsDigit(t[p]))
            {
                value += (t[p++] - '0') * w;
                w *= 0.1;
            }
        }
        end = p;
    }
    else if (p + 1 < m_Length && t[p] == '.' && IsDigit(t[p + 1]))
    {
        ++p;
        double w = 0.1;
        while (p < m_Length && IsDigit(t[p]))
        {
            value += (t[p++] - '0') * w;
            w *= 0.1;
        }
        end = p;
    }
    size_t numberLength = end - start;

    // A colour-mask run such as "0" or "0RGB" beats an equally long number.
    if (m_State == kLexColorMaskArg && t[start] == '0')
    {
        int bits;
        size_t run = ScanMaskRun(t + start, m_Length - start, bits);
        // "0" ties at length 1 and becomes an empty mask. "0RGB" has a run of 4 against a number
        // of 1 and gives 14. "0.5" has a run of 1 against 3 and stays a number.
        if (run >= numberLength)
        {
            // An identifier cannot start with a digit, so only the number competes.
            m_Pos = start + run;
            m_State = kLexInitial;
            m_Value.intValue = bits;
            return kTokColorMaskBits;
        }
    }
    // A '-' or '.' with no digits behind it is handed out as a plain character.
    if (numberLength == 0)
    {
        m_Pos = start + 1;
        return (signed char)t[start];
    }
    m_Pos = end;
    m_Value.floatValue = (float)(negative ? -value : value);
    return kTokNumber;
}

// Takes the longest run of identifier characters and tries it in order as a colour mask, a
// directive, a keyword and finally an identifier. Keywords may change m_State; identifiers leave
// it alone. A directive yields no token, so it returns a marker that makes NextToken carry on.
int Lexer::ScanWord(int state, size_t start)
{
    const char* t = m_Text;
    size_t end = start + 1;
    while (end < m_Length && IsIdentChar(t[end]))
        ++end;
    size_t length = end - start;

    if (state == kLexColorMaskArg)
    {
        int bits;
        size_t run = ScanMaskRun(t + start, m_Length - start, bits);
        // The run has to cover the whole word: "RGB" is a mask of 14, while "Red" matches one
        // letter of three and goes on to the keyword lookup.
        if (run >= length)
        {
            m_Pos = start + run;
            m_State = kLexInitial;
            m_Value.intValue = bits;
            return kTokColorMaskBits;
        }
    }

    const WordTables& tables = Tables();
    const Word* found = nullptr;
    // Longer words cannot be keywords, and the test also keeps the loop below within the buffer.
    if (length <= tables.longest)
    {
        char lower[kMaxWordLength];
        for (size_t i = 0; i < length; ++i)
        {
            char ch = t[start + i];
            lower[i] = (ch >= 'A' && ch <= 'Z') ? (char)(ch + 32) : ch;
        }
        if (t[start] == '#')
        {
            std::string_view word(lower, length);
            if (word == "#line" || word == "#warning" || word == "#error")
            {
                // The directive readers continue from m_Pos, so it must stand behind the word
                // before they run.
                m_Pos = end;
                bool ok = word == "#line" ? LineDirective() : MessageDirective(word == "#warning");
                return ok ? -1000 : kTokEnd; // -1000: scan on
            }
        }
        if (const WordTables::Entry* e = tables.Find(lower, length))
        {
            const Word* const* m = e->meaning;
            switch (state)
            {
            case kLexInitial: found = m[kTableInitial] ? m[kTableInitial] : m[kTableInitialTexture]; break;
            // The texture block tries its own table and then the words it shares with the initial
            // state. A shared word such as "Float" is a plain identifier in the other states,
            // which do not consult that table.
            case kLexTextureBlock: found = m[kTableTexture] ? m[kTableTexture] : m[kTableInitialTexture]; break;
            case kLexFogBlock: found = m[kTableFog]; break;
            case kLexStencilBlock: found = m[kTableStencil]; break;
            case kLexTexGenArg: found = m[kTableTexGen]; break;
            case kLexBindTarget: found = m[kTableBindTarget]; break;
            case kLexCompareArg: found = m[kTableCompare]; break;
            default: break;
            }
            // This makes "AlphaTest Off" work: "Off" is no compare function, so the initial table
            // supplies kTokOff. That row keeps the state, so the lexer still expects a compare
            // argument until another word changes the state.
            if (!found && IsInclusive(state))
                found = m[kTableInitial];
        }
    }

    if (found)
    {
        m_Pos = end;
        m_Value.intValue = found->value;
        if (found->token == kTokCombinerSource && end < m_Length && t[end] == ' ' &&
            EqualsIgnoreCase(t + end + 1, m_Length - end - 1, "alpha"))
        {
            // "Previous Alpha": exactly one space between the words.
            m_Pos = end + 6;
            // Alpha sources are the values 4 to 7: "Texture Alpha" gives 1 + 4 = 5. The 6 skipped
            // characters are the blank and the five letters.
            m_Value.intValue += 4;
        }
        if (found->newState != kKeep)
            m_State = (LexerState)found->newState;
        return found->token;
    }
    m_Pos = end;
    // The view keeps the spelling of the source; the lower-cased copy served the lookup only.
    m_Value.text = std::string_view(t + start, length);
    return kTokIdentifier;
}

// Loops over blanks, line breaks, comments and directives until it has a token. The result is a
// token code or, for text that fits no rule, the character itself. Each token kind sets just its
// own field of m_Value, so the other fields may still hold values of earlier tokens. At the end of
// the text, further calls keep returning kTokEnd.
int Lexer::NextToken()
{
    for (;;)
    {
        // Has to come before the rules for blanks and comments, because this state searches the
        // raw text for its argument.
        if (m_State == kLexColorMaterialArg)
            return ScanColorMaterialArg();
        if (m_Pos >= m_Length)
            return kTokEnd;

        const char* t = m_Text;
        size_t start = m_Pos;
        unsigned char c = (unsigned char)t[start];

        if (c == ' ' || c == '\t')
        {
            ++m_Pos;
            while (m_Pos < m_Length && (t[m_Pos] == ' ' || t[m_Pos] == '\t'))
                ++m_Pos;
            continue;
        }
        if (c == '\n' || c == '\r')
        {
            // "\r\n" and "\n\r" are one line break each.
            ++m_Pos;
            if (m_Pos < m_Length && (unsigned char)t[m_Pos] == (c == '\n' ? '\r' : '\n'))
                ++m_Pos;
            AdvanceLine();
            continue;
        }
        if (c == '/' && start + 1 < m_Length)
        {
            if (t[start + 1] == '/')
            {
                m_Pos = start + 2;
                // The line break stays unread, so the next pass counts it.
                while (m_Pos < m_Length && t[m_Pos] != '\n' && t[m_Pos] != '\r')
                    ++m_Pos;
                continue;
            }
            if (t[start + 1] == '*')
            {
                m_Pos = start + 2;
                if (!SkipBlockComment())
                    return kTokEnd;
                continue;
            }
        }
        if (IsIdentStart(c))
        {
            int tok = ScanWord(m_State, start);
            if (tok == -1000)
                continue;
            return tok;
        }
        if (IsDigit(c) || c == '-' || c == '.')
        {
            // Without this rule "2D" would become the number 2 and the word "D". The type also
            // opens the texture-block state. In other states, such as a stencil block, the digit
            // is scanned as a number.
            if (IsDigit(c) && (c == '2' || c == '3') && (m_State == kLexInitial || m_State == kLexTextureBlock) &&
                start + 1 < m_Length && (t[start + 1] == 'D' || t[start + 1] == 'd'))
            {
                m_Pos = start + 2;
                m_State = kLexTextureBlock;
                m_Value.intValue = c == '2' ? 2 : 3;
                return kTokTextureDimension;
            }
            return ScanNumber(start);
        }
        if (c == '"')
        {
            // A string ends at the next quote: there are no escapes, and it may span lines.
            // Without a closing quote, the opening one is returned as a character.
            const void* close = memchr(t + start + 1, '"', m_Length - start - 1);
            if (close == nullptr)
            {
                m_Pos = start + 1;
                return '"';
            }
            size_t closePos = (const char*)close - t;
            const char* s = t + start + 1;
            size_t len = closePos - start - 1;
            size_t lines = CountLineFeeds(s, len);
            // Compares with the room left below INT_MAX before adding, so the sum cannot overflow.
            // The line number afterwards is that of the string's end.
            m_Line = lines >= (size_t)(INT_MAX - m_Line) ? INT_MAX : m_Line + (int)lines;
            m_Value.text = std::string_view(s, len);
            m_Pos = closePos + 1;
            return kTokString;
        }
        if (c == '[')
        {
            size_t q = start + 1;
            // "[_Color]" becomes one token whose text leaves out the brackets. The name must start
            // right after the bracket, and blanks, parentheses, commas and dots may follow within
            // it. If anything else comes before ']', the result is a plain '[' and scanning
            // resumes behind it.
            if (q < m_Length && IsIdentStart(t[q]))
            {
                ++q;
                while (q < m_Length)
                {
                    unsigned char d = t[q];
                    if (IsIdentChar(d) || d == ' ' || d == '(' || d == ')' || d == ',' || d == '.')
                        ++q;
                    else
                        break;
                }
                if (q < m_Length && t[q] == ']')
                {
                    m_Value.text = std::string_view(t + start + 1, q - start - 1);
                    m_Pos = q + 1;
                    return kTokPropertyRef;
                }
            }
            m_Pos = start + 1;
            return '[';
        }
        // The first closing brace ends the block state, as opening braces are not counted. A state
        // opened by "2D" therefore lasts until the '}' of a default value such as "white" {}.
        // Elsewhere a brace is an ordinary character and changes no state.
        if (c == '}' && (m_State == kLexTextureBlock || m_State == kLexFogBlock || m_State == kLexStencilBlock))
        {
            m_Pos = start + 1;
            m_State = kLexInitial;
            return '}';
        }
        m_Pos = start + 1;
        // The cast makes bytes above 127 negative, the same form in which ScanNumber returns
        // single characters.
        return (signed char)c;
    }
}

// Gives a printable name for a token code; single characters share the name "Char". The names are
// indexed by distance from kTokShader, so they must stand in the order of the token codes.
const char* TokenKindName(int kind)
{
    static const char* const kNames[] = {"Shader",
                                         "Properties",
                                         "SubShader",
                                         "Category",
                                         "Fallback",
                                         "Dependency",
                                         "CustomEditor",
                                         "Pass",
                                         "GrabPass",
                                         "UsePass",
                                         "Tags",
                                         "LOD",
                                         "Name",
                                         "Program",
                                         "SubProgram",
                                         "GpuProgramID",
                                         "On",
                                         "Off",
                                         "Range",
                                         "Color",
                                         "Lighting",
                                         "SeparateSpecular",
                                         "Material",
                                         "Ambient",
                                         "Diffuse",
                                         "Specular",
                                         "Emission",
                                         "Shininess",
                                         "ZWrite",
                                         "Cull",
                                         "Offset",
                                         "AlphaToMask",
                                         "BindChannels",
                                         "Blend",
                                         "BlendOp",
                                         "ZTest",
                                         "AlphaTest",
                                         "ColorMask",
                                         "ColorMaterial",
                                         "Fog",
                                         "Stencil",
                                         "Bind",
                                         "SetTexture",
                                         "Float",
                                         "Vector",
                                         "Matrix",
                                         "MatrixHalf",
                                         "Keywords",
                                         "ConstBuffer",
                                         "BindCB",
                                         "SetBuffer",
                                         "VectorInt",
                                         "ScalarInt",
                                         "VectorBool",
                                         "ScalarBool",
                                         "VectorHalf",
                                         "ScalarHalf",
                                         "VectorShort",
                                         "ScalarShort",
                                         "ConstantColor",
                                         "Combine",
                                         "CombinerOne",
                                         "Quad",
                                         "Double",
                                         "Lerp",
                                         "Dot3",
                                         "Dot3rgba",
                                         "LightmapMode",
                                         "TexGen",
                                         "Mode",
                                         "Density",
                                         "Ref",
                                         "ReadMask",
                                         "WriteMask",
                                         "Comp",
                                         "CompFront",
                                         "CompBack",
                                         "StencilPass",
                                         "Fail",
                                         "ZFail",
                                         "PassFront",
                                         "FailFront",
                                         "ZFailFront",
                                         "PassBack",
                                         "FailBack",
                                         "ZFailBack",
                                         "Identifier",
                                         "String",
                                         "PropertyRef",
                                         "Number",
                                         "CullFace",
                                         "BlendFactor",
                                         "BlendOperation",
                                         "CompareFunction",
                                         "StencilOp",
                                         "TexGenMode",
                                         "ColorMaskBits",
                                         "VertexChannel",
                                         "FogMode",
                                         "CombinerSource",
                                         "TextureDimension",
                                         "ColorMaterialMode"};
    // Catches a name that was added or left out, but not two names in the wrong order.
    static_assert(sizeof(kNames) / sizeof(kNames[0]) == kTokLast - kTokShader, "token names");
    if (kind == kTokEnd)
        return "End";
    if (kind >= kTokShader && kind < kTokLast)
        return kNames[kind - kTokShader];
    return "Char";
}
} // namespace Lumaform
