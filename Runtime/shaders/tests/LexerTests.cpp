/*
 * Feeds short shader snippets to the lexer and checks the token kinds, values, line numbers and
 * error entries that come out. The checks go through Lex, which runs one Begin-to-End cycle over a
 * string and copies the tokens into Tok records. Many snippets matter as whole sequences, because
 * a word can yield a different token depending on the words before it. Tests that look at
 * diagnostics pass in their own ShaderErrors list.
 */
#include "Runtime/shaders/LumaformLexer.h"
#include "Runtime/shaders/ShaderErrors.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Lumaform;

namespace
{
// Just the field that fits the kind is filled: floatValue for numbers, text for identifiers,
// strings and property references, intValue for the rest. The other fields stay 0 or empty.
struct Tok
{
    int kind;
    int intValue;
    float floatValue;
    std::string text;
};

// Collects tokens until a kind of 0 or less. A 0 ends the list silently, while a negative kind is
// appended first, so a test can tell a broken-off stream from a normal end.
std::vector<Tok> Lex(const std::string& text, ShaderErrors* errors = nullptr, int* lastLine = nullptr)
{
    ShaderErrors local;
    Lexer lexer;
    lexer.Begin(text.data(), text.size(), errors ? errors : &local);
    std::vector<Tok> out;
    // The cap of 1000 tokens keeps a lexer that fails to advance from hanging the test run.
    for (int i = 0; i < 1000; ++i)
    {
        int k = lexer.NextToken();
        if (k <= 0)
        {
            if (k < 0)
                out.push_back({k, 0, 0, ""});
            break;
        }
        // Text is copied into a std::string below, so a Tok stays valid after the local lexer is
        // gone.
        const TokenValue& v = lexer.Value();
        Tok t{k, 0, 0, ""};
        if (k == kTokNumber)
            t.floatValue = v.floatValue;
        else if (k == kTokIdentifier || k == kTokString || k == kTokPropertyRef)
            t.text = std::string(v.text);
        else
            t.intValue = v.intValue;
        out.push_back(t);
    }
    if (lastLine)
        *lastLine = lexer.CurrentLine();
    lexer.End();
    return out;
}
} // namespace

TEST(LumaformLexer, KeywordsIgnoreCaseButNotInsideLongerWords)
{
    for (const char* w : {"pass", "PASS", "Pass"})
    {
        auto t = Lex(w);
        ASSERT_EQ(t.size(), 1u);
        EXPECT_EQ(t[0].kind, kTokPass) << w;
    }
    // A dimension word needs no word boundary after it, so "2Dx" splits into a dimension of value
    // 2 and the identifier "x", whereas "Pass1" stays one identifier.
    auto t = Lex("Pass1 2Dx");
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].kind, kTokIdentifier);
    EXPECT_EQ(t[0].text, "Pass1");
    EXPECT_EQ(t[1].kind, kTokTextureDimension);
    EXPECT_EQ(t[1].intValue, 2);
    EXPECT_EQ(t[2].kind, kTokIdentifier);
    EXPECT_EQ(t[2].text, "x");
}

TEST(LumaformLexer, StateSwitchingWords)
{
    struct Case
    {
        const char* text;
        std::vector<std::pair<int, int>> tokens;
    };
    // Each row lists the expected kind and value pairs. LEqual is a compare function after ZTest
    // but a plain identifier alone. A property reference in between keeps the compare words
    // active, while the keyword Blend ends them, so Less then becomes an identifier. Colour mask
    // letters add up as bits: RGB gives 14 and A gives 1.
    const Case cases[] = {
        {"ZTest LEqual", {{kTokZTest, 0}, {kTokCompareFunction, 4}}},
        {"LEqual", {{kTokIdentifier, 0}}},
        {"ZTest [_ZTest] Less", {{kTokZTest, 0}, {kTokPropertyRef, 0}, {kTokCompareFunction, 2}}},
        {"ZTest [_ZTest] Blend Less", {{kTokZTest, 0}, {kTokPropertyRef, 0}, {kTokBlend, 0}, {kTokIdentifier, 0}}},
        {"ColorMask RGB", {{kTokColorMask, 0}, {kTokColorMaskBits, 14}}},
        {"ColorMask 0", {{kTokColorMask, 0}, {kTokColorMaskBits, 0}}},
        {"ColorMask A", {{kTokColorMask, 0}, {kTokColorMaskBits, 1}}},
        {"ColorMask RGBA1", {{kTokColorMask, 0}, {kTokIdentifier, 0}}},
        {"ColorMask Range", {{kTokColorMask, 0}, {kTokRange, 0}}},
        {"Fog { Mode Global }", {{kTokFog, 0}, {'{', 0}, {kTokMode, 0}, {kTokFogMode, -1}, {'}', 0}}},
        {"Fog { Mode Off } Off", {{kTokFog, 0}, {'{', 0}, {kTokMode, 0}, {kTokFogMode, 0}, {'}', 0}, {kTokOff, 0}}},
        {"Bind \"color\", Color Color",
         {{kTokBind, 0}, {kTokString, 0}, {',', 0}, {kTokVertexChannel, 2}, {kTokColor, 0}}},
        {"Stencil { Pass Zero Comp Always } Pass",
         {{kTokStencil, 0},
          {'{', 0},
          {kTokStencilPass, 0},
          {kTokStencilOp, 1},
          {kTokComp, 0},
          {kTokCompareFunction, 8},
          {'}', 0},
          {kTokPass, 0}}},
        {"ColorMaterial xx\n AmbientAndDiffuse Emission",
         {{kTokColorMaterial, 0}, {kTokColorMaterialMode, 2}, {kTokEmission, 0}}},
        {"SetTexture [_A] { Combine Texture * Previous Alpha }",
         {{kTokSetTexture, 0},
          {kTokPropertyRef, 0},
          {'{', 0},
          {kTokCombine, 0},
          {kTokCombinerSource, 1},
          {'*', 0},
          {kTokCombinerSource, 4},
          {'}', 0}}},
        {"SetTexture [_A] { Combine Previous  Alpha }",
         {{kTokSetTexture, 0},
          {kTokPropertyRef, 0},
          {'{', 0},
          {kTokCombine, 0},
          {kTokCombinerSource, 0},
          {kTokIdentifier, 0},
          {'}', 0}}},
        {"SetTexture [_A] { One - Texture } One",
         {{kTokSetTexture, 0},
          {kTokPropertyRef, 0},
          {'{', 0},
          {kTokCombinerOne, 0},
          {'-', 0},
          {kTokCombinerSource, 1},
          {'}', 0},
          {kTokBlendFactor, 1}}},
        {"SetTexture [_A] { TexGen CubeNormal Texture }",
         {{kTokSetTexture, 0},
          {kTokPropertyRef, 0},
          {'{', 0},
          {kTokTexGen, 0},
          {kTokTexGenMode, 5},
          {kTokCombinerSource, 1},
          {'}', 0}}},
        {"ZTest Float", {{kTokZTest, 0}, {kTokIdentifier, 0}}},
        {"Cube Float Blend", {{kTokTextureDimension, 4}, {kTokFloat, 0}, {kTokIdentifier, 0}}},
        {"ZTest [_Z] Pass Less", {{kTokZTest, 0}, {kTokPropertyRef, 0}, {kTokPass, 0}, {kTokIdentifier, 0}}},
        {"ConstantColor", {{kTokBlendFactor, 1}}},
        {"True False", {{kTokOn, 0}, {kTokOff, 0}}},
    };
    for (const Case& c : cases)
    {
        auto t = Lex(c.text);
        ASSERT_EQ(t.size(), c.tokens.size()) << c.text;
        for (size_t i = 0; i < t.size(); ++i)
        {
            EXPECT_EQ(t[i].kind, c.tokens[i].first) << c.text << " #" << i;
            // Values are compared from kTokCullFace upward; for lower kinds the second number in a
            // row is just a filler.
            if (t[i].kind >= kTokCullFace)
            {
                EXPECT_EQ(t[i].intValue, c.tokens[i].second) << c.text << " #" << i;
            }
        }
    }
}

TEST(LumaformLexer, Numbers)
{
    struct Case
    {
        const char* text;
        std::vector<float> numbers;
        std::vector<int> kinds;
    };
    // A minus joins the number that follows directly, so "-.5" is -0.5 but "- 5" is two tokens. A
    // plus stays separate, a second point starts a new number, and exponents are not read. The
    // numbers list is indexed by token, hence the 0 entries for tokens that are not numbers.
    const Case cases[] = {
        {"-.5", {-0.5f}, {kTokNumber}},
        {"- 5", {0, 5}, {'-', kTokNumber}},
        {"5.5.5", {5.5f, 0.5f}, {kTokNumber, kTokNumber}},
        {"5.", {5}, {kTokNumber}},
        {"1e5", {1, 0}, {kTokNumber, kTokIdentifier}},
        {"+1", {0, 1}, {'+', kTokNumber}},
        {". -", {0, 0}, {'.', '-'}},
    };
    for (const Case& c : cases)
    {
        auto t = Lex(c.text);
        ASSERT_EQ(t.size(), c.kinds.size()) << c.text;
        for (size_t i = 0; i < t.size(); ++i)
        {
            EXPECT_EQ(t[i].kind, c.kinds[i]) << c.text;
            if (t[i].kind == kTokNumber)
            {
                EXPECT_FLOAT_EQ(t[i].floatValue, c.numbers[i]) << c.text;
            }
        }
    }
    // 400 nines lie far beyond the float range of about 3.4e38, so the value becomes infinity
    // while the digits still form one token.
    auto huge = Lex(std::string(400, '9'));
    ASSERT_EQ(huge.size(), 1u);
    EXPECT_TRUE(std::isinf(huge[0].floatValue));
}

TEST(LumaformLexer, LiteralsAndPropertyReferences)
{
    // "[1]" is no property reference and falls apart into three tokens. The last quote is never
    // closed, so it comes out as a lone quote character and lexing goes on with the word behind
    // it.
    auto t = Lex("[_Color] [Header(Main Maps, x.y)] [1] \"a\nb\" \"open");
    ASSERT_EQ(t.size(), 8u);
    EXPECT_EQ(t[0].kind, kTokPropertyRef);
    EXPECT_EQ(t[0].text, "_Color");
    EXPECT_EQ(t[1].text, "Header(Main Maps, x.y)");
    EXPECT_EQ(t[2].kind, '[');
    EXPECT_EQ(t[3].kind, kTokNumber);
    EXPECT_EQ(t[4].kind, ']');
    EXPECT_EQ(t[5].kind, kTokString);
    EXPECT_EQ(t[5].text, "a\nb");
    EXPECT_EQ(t[6].kind, '"');
    EXPECT_EQ(t[7].kind, kTokIdentifier);
    auto hash = Lex("# #a");
    ASSERT_EQ(hash.size(), 2u);
    EXPECT_EQ(hash[0].text, "#");
    EXPECT_EQ(hash[1].text, "#a");
}

TEST(LumaformLexer, LineCounting)
{
    struct Case
    {
        std::string text;
        int line;
    };
    const Case cases[] = {
        {"\"a\nb\nc\"", 3},      {"a\r\nb\n\rc\rd\n", 5}, {"#line 40\nx", 40},
        {"#line 4 2\t7 x", 427}, {"#line x", 0},          {"#line " + std::string(300, '9') + "\n", 2147483647},
        {"/* a\n b */ x", 2},    {"/* \r\r */", 3},       {"// c\r\nx", 2},
    };
    for (const Case& c : cases)
    {
        int line = 0;
        Lex(c.text, nullptr, &line);
        EXPECT_EQ(line, c.line) << c.text;
    }
}

TEST(LumaformLexer, CommentsNestAndReportUnclosed)
{
    auto t = Lex("/* a /* b */ c */ Pass");
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].kind, kTokPass);
    auto reopen = Lex("/* /* a */* b */ c */ Pass");
    ASSERT_EQ(reopen.size(), 1u);
    // At the outermost level the same slash merely closes the comment, which leaves '*', 'b', '*'
    // and '/' as four tokens.
    auto closed = Lex("/* a */* b */");
    EXPECT_EQ(closed.size(), 4u);

    ShaderErrors errors;
    auto open = Lex("Pass /* a", &errors);
    ASSERT_EQ(open.size(), 1u);
    ASSERT_EQ(errors.Size(), 1u);
    EXPECT_EQ(errors.begin()->message, "Parse error: Block comment not closed (EOF in comment)");
    EXPECT_FALSE(errors.begin()->warning);
}

TEST(LumaformLexer, Directives)
{
    ShaderErrors errors;
    auto t = Lex("Pass\n#warning uses deprecated syntax\nPass\n#ERROR bad thing\r\n", &errors);
    EXPECT_EQ(t.size(), 2u);
    ASSERT_EQ(errors.Size(), 2u);
    // The error is listed ahead of the warning although it stands later in the text. Directive
    // words also match in capitals.
    auto it = errors.begin();
    EXPECT_EQ(it->message, "bad thing");
    EXPECT_FALSE(it->warning);
    EXPECT_EQ(it->line, 3); // the line break after a directive is not counted
    ++it;
    EXPECT_EQ(it->message, "uses deprecated syntax");
    EXPECT_TRUE(it->warning);
    EXPECT_EQ(it->line, 2);

    struct Case
    {
        const char* text;
        const char* message;
    };
    // The message must end at a line break. "#error abc" runs into the end of the input and is
    // reported like a directive with no message at all.
    const Case failures[] = {
        {"#warning\n", "Parse error: #warning not terminated"},
        {"#error   ", "Parse error: #error not terminated"},
        {"#error abc", "Parse error: #error not terminated"},
        {"#line 12", "Parse error: EOF in #LINE directive"},
    };
    for (const Case& c : failures)
    {
        ShaderErrors e;
        Lex(c.text, &e);
        ASSERT_EQ(e.Size(), 1u) << c.text;
        EXPECT_EQ(e.begin()->message, c.message);
    }
}

TEST(LumaformLexer, HighBytesEndTheStream)
{
    // Outside a string the byte 0xE9 yields a negative kind and ends the stream, so the second
    // Pass is not reached. Inside quotes, as below, it is ordinary content.
    auto t = Lex("Pass \xE9 Pass");
    ASSERT_EQ(t.size(), 2u);
    EXPECT_LT(t[1].kind, 0);
    auto inString = Lex("\"caf\xE9\" Pass");
    ASSERT_EQ(inString.size(), 2u);
    EXPECT_EQ(inString[1].kind, kTokPass);
}
