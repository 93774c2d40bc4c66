#pragma once
// Scanner of Lumaform shader text: longest match over nine lexer states,
// case-insensitive keywords, nested block comments and the "#line",
// "#warning" and "#error" directives.
#include <cstddef>
#include <string_view>

class ShaderErrors;

namespace Lumaform
{
// Token kinds. Single characters are returned as their own (signed) code,
// 0 is the end of input.
enum TokenKind
{
    kTokEnd = 0,
    kTokShader = 258,
    kTokProperties,
    kTokSubShader,
    kTokCategory,
    kTokFallback,
    kTokDependency,
    kTokCustomEditor,
    kTokPass,
    kTokGrabPass,
    kTokUsePass,
    kTokTags,
    kTokLOD,
    kTokName,
    kTokProgram,
    kTokSubProgram,
    kTokGpuProgramID,
    kTokOn,
    kTokOff,
    kTokRange,
    kTokColor,
    kTokLighting,
    kTokSeparateSpecular,
    kTokMaterial,
    kTokAmbient,
    kTokDiffuse,
    kTokSpecular,
    kTokEmission,
    kTokShininess,
    kTokZWrite,
    kTokCull,
    kTokOffset,
    kTokAlphaToMask,
    kTokBindChannels,
    kTokBlend,
    kTokBlendOp,
    kTokZTest,
    kTokAlphaTest,
    kTokColorMask,
    kTokColorMaterial,
    kTokFog,
    kTokStencil,
    kTokBind,
    kTokSetTexture,
    kTokFloat,
    kTokVector,
    kTokMatrix,
    kTokMatrixHalf,
    kTokKeywords,
    kTokConstBuffer,
    kTokBindCB,
    kTokSetBuffer,
    kTokVectorInt,
    kTokScalarInt,
    kTokVectorBool,
    kTokScalarBool,
    kTokVectorHalf,
    kTokScalarHalf,
    kTokVectorShort,
    kTokScalarShort,
    kTokConstantColor,
    kTokCombine,
    kTokCombinerOne,
    kTokQuad,
    kTokDouble,
    kTokLerp,
    kTokDot3,
    kTokDot3rgba,
    kTokLightmapMode,
    kTokTexGen,
    kTokMode,
    kTokDensity,
    kTokRef,
    kTokReadMask,
    kTokWriteMask,
    kTokComp,
    kTokCompFront,
    kTokCompBack,
    kTokStencilPass,
    kTokFail,
    kTokZFail,
    kTokPassFront,
    kTokFailFront,
    kTokZFailFront,
    kTokPassBack,
    kTokFailBack,
    kTokZFailBack,
    kTokIdentifier,
    kTokString,
    kTokPropertyRef,
    kTokNumber,
    kTokCullFace,
    kTokBlendFactor,
    kTokBlendOperation,
    kTokCompareFunction,
    kTokStencilOp,
    kTokTexGenMode,
    kTokColorMaskBits,
    kTokVertexChannel,
    kTokFogMode,
    kTokCombinerSource,
    kTokTextureDimension,
    kTokColorMaterialMode,
    kTokLast
};

// Printable name of a token kind, for dumps and messages.
const char* TokenKindName(int kind);

enum LexerState
{
    kLexInitial,
    kLexTextureBlock,
    kLexFogBlock,
    kLexColorMaterialArg,
    kLexStencilBlock,
    kLexTexGenArg,
    kLexBindTarget,
    kLexCompareArg,
    kLexColorMaskArg,
};

// Value of the last token: an integer, a float or a text. Texts point into
// the scanned input, which outlives the parse.
struct TokenValue
{
    int intValue = 0;
    float floatValue = 0.0f;
    std::string_view text;
};

class Lexer
{
public:
    // The text must stay alive until End; it is not copied.
    void Begin(const char* text, size_t length, ShaderErrors* errors);
    int NextToken();
    // One raw character past the current token; 0 at the end of input.
    int ReadChar();
    void End();

    int CurrentLine() const { return m_Line; }
    LexerState CurrentState() const { return m_State; }
    const TokenValue& Value() const { return m_Value; }

private:
    int ScanWord(int state, size_t start);
    int ScanNumber(size_t start);
    bool SkipBlockComment();
    bool LineDirective();
    bool MessageDirective(bool warning);
    int ScanColorMaterialArg();
    void AdvanceLine();
    void ReportError(const char* message);

    const char* m_Text = nullptr;
    size_t m_Length = 0;
    size_t m_Pos = 0;
    int m_Line = 1;
    LexerState m_State = kLexInitial;
    ShaderErrors* m_Errors = nullptr;
    TokenValue m_Value;
};

// Adds "Parse error: " + message as an error at the given line.
void ReportParseError(ShaderErrors* errors, const char* message, int line);

// Saturating float to int conversion, truncating toward zero; NaN gives 0.
int SaturateToInt(float v);
} // namespace Lumaform
