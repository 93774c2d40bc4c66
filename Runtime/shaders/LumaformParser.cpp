/*
 * Turns Lumaform shader text into a ParserShader tree with a recursive-descent parser that looks
 * one token ahead. ParseShaderText prepares the default render state, runs one Parser and hands
 * back the tree only if the text was accepted. A stack of ParserState copies carries render state
 * inward from categories to sub-shaders to passes, and m_Slots gathers programs until the pass
 * around them closes and takes them. Parse functions return false on failure, so the first syntax
 * error unwinds the whole call chain. The shader's name is also kept in a global that outlasts the
 * parse.
 */
#include "Runtime/shaders/LumaformParser.h"

#include "Runtime/shaders/FastPropertyName.h"
#include "Runtime/shaders/LumaformLexer.h"
#include "Runtime/shaders/ShaderErrors.h"

#include <cstring>
#include <string_view>

namespace
{
// One name for the whole process. It is set once the parser has read the shader's name and stays
// after the parse until it is overwritten or cleared.
std::string g_CurrentShaderName;

std::string ToUpperASCII(std::string_view s)
{
    std::string r(s);
    // Only a to z change, whatever the locale: 'a' (97) - 32 gives 'A' (65), so "Base_1" becomes
    // "BASE_1".
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = (char)(c - 32);
    return r;
}
} // namespace

const std::string& GetCurrentShaderName()
{
    return g_CurrentShaderName;
}

void SetCurrentShaderName(const std::string& name)
{
    g_CurrentShaderName = name;
}

void ClearCurrentShaderName()
{
    // Swapping with an empty temporary gives the buffer back, while clear() would normally keep
    // the capacity.
    std::string().swap(g_CurrentShaderName);
}

// True means skip: the tag text does not contain the tag of this renderer. With renderer 2, "d3d11
// " gives false and is kept, while "opengl " gives true. A null text or a renderer number without
// a tag gives false, so nothing is skipped.
bool SubProgramApiTag(int rendererType, const char* tagText)
{
    if (tagText == nullptr)
        return false;
    const char* tag = nullptr;
    switch (rendererType)
    {
    case 0: tag = "opengl"; break;
    case 1: tag = "d3d9"; break;
    case 2: tag = "d3d11"; break;
    case 3: tag = "ps3"; break;
    case 6: tag = "xbox360"; break;
    // The trailing space is part of the match. It keeps this tag from being found inside
    // "glesdesktop ", where a 'd' follows "gles".
    case 8: tag = "gles "; break;
    case 9: tag = "flash"; break;
    case 10: tag = "glesdesktop "; break;
    case 12: tag = "psp2"; break;
    case 13: tag = "ps4"; break;
    case 14: tag = "xboxone"; break;
    default: return false;
    }
    return strstr(tagText, tag) == nullptr;
}

namespace Lumaform
{
namespace
{
// Grammar stack entries taken by the shader level and by each nested category.
const int kShaderLevelEntries = 8;
// These two counts only feed the nesting limit in ParseShader; no stack with such entries exists
// here.
const int kCategoryEntries = 5;

// Reads one text, once. ParseSubShader, ParseProperties, ParseSubProgram and ParseTextureStage are
// entered with their keyword peeked but not consumed, while ParseTags and ParseProgram are entered
// after it. Keep to this when adding a call, or a token is lost or read twice.
class Parser
{
public:
    // errors and shader are held by reference and belong to the caller, so both must outlive the
    // parser.
    Parser(const char* text, size_t length, int renderer, ShaderErrors& errors, ParserShader& shader)
        : m_Errors(errors), m_Shader(shader), m_Renderer(renderer)
    {
        m_Lexer.Begin(text, length, &errors);
    }

    ~Parser() { m_Lexer.End(); }

    int Run(const ParserState& defaultState)
    {
        // The bottom entry is a copy, so Top() is valid from the first command on and the caller's
        // defaults stay unchanged.
        m_States.push_back(std::make_unique<ParserState>(defaultState));
        ParseShader();
        // A failed parse may leave pushed states and programs behind.
        m_States.clear();
        for (auto& slot : m_Slots)
            slot.reset();
        return m_Result;
    }

private:
    // --- token access -------------------------------------------------------
    int Peek()
    {
        // Asks the lexer only after the last token was consumed, so repeated calls return the same
        // token.
        if (!m_HaveToken)
        {
            m_Token = m_Lexer.NextToken();
            if (m_Token < 0)
                m_Token = kTokEnd; // bytes above 0x7F end the stream
            m_Value = m_Lexer.Value();
            m_HaveToken = true;
        }
        return m_Token;
    }
    // Reads nothing ahead: the next Peek fetches the next token, and m_Value stays intact until
    // then.
    void Consume() { m_HaveToken = false; }
    // For optional parts: a mismatch leaves the token in place and reports nothing, where Expect
    // would fail the parse.
    bool Accept(int t)
    {
        if (Peek() != t)
            return false;
        Consume();
        return true;
    }
    // Always returns false, so callers can return its result directly. Only the first failure is
    // reported and recorded; once m_Result has left kParseAccepted, later calls do not change it.
    bool SyntaxError()
    {
        if (m_Result == kParseAccepted)
        {
            ReportParseError(&m_Errors, "syntax error", m_Lexer.CurrentLine());
            m_Result = kParseSyntaxError;
        }
        return false;
    }
    bool Expect(int t) { return Accept(t) || SyntaxError(); }
    // out is a view, not a copy. ParseProperty, for one, holds such a view while it reads further
    // tokens, so the text behind it has to stay in place. Whatever goes into the tree is copied to
    // a std::string.
    bool ExpectText(int t, std::string_view& out)
    {
        if (Peek() != t)
            return SyntaxError();
        out = m_Value.text;
        Consume();
        return true;
    }
    bool ExpectString(std::string_view& out) { return ExpectText(kTokString, out); }
    bool ExpectNumber(float& out)
    {
        if (Peek() != kTokNumber)
            return SyntaxError();
        out = m_Value.floatValue;
        Consume();
        return true;
    }
    // The number arrives as a float, so whole numbers above 2^24 (16777216) may be rounded before
    // SaturateToInt sees them.
    bool ExpectInt(int& out)
    {
        float f;
        if (!ExpectNumber(f))
            return false;
        out = SaturateToInt(f);
        return true;
    }
    bool ExpectValueToken(int t, int& out)
    {
        if (Peek() != t)
            return SyntaxError();
        out = m_Value.intValue;
        Consume();
        return true;
    }
    // The view is copied to a std::string first because Init takes a C string, and a view need not
    // end in a null.
    static int Intern(std::string_view name)
    {
        FastPropertyName n;
        return n.Init(std::string(name).c_str());
    }

    // "{" item* "}": itemFn gets each item's first token, already consumed.
    template<class ItemFn>
    bool ParseBlock(ItemFn itemFn)
    {
        if (!Expect('{'))
            return false;
        // If the text ends inside the block, the end token reaches itemFn as an unknown item. The
        // item functions here answer that with SyntaxError, which stops the loop.
        while (Peek() != '}')
        {
            int item = Peek();
            Consume();
            if (!itemFn(item))
                return false;
        }
        Consume();
        return true;
    }

    // States are held by pointer, so a reference from Top() survives growth of the vector, but not
    // the matching PopState.
    ParserState& Top() { return *m_States.back(); }
    // Copies the current level, so an inner block starts with the outer settings and its own
    // changes vanish at PopState.
    void PushState() { m_States.push_back(std::make_unique<ParserState>(Top())); }
    void PopState() { m_States.pop_back(); }

    // --- operands ------------------------------------------------------------
    bool ParseValue(BoundFloat& out)
    {
        switch (Peek())
        {
        case kTokNumber:
            out = BoundFloat(m_Value.floatValue, -1);
            Consume();
            return true;
        case kTokPropertyRef:
            out = BoundFloat(0, Intern(m_Value.text));
            Consume();
            return true;
        default: return SyntaxError();
        }
    }
    // An enumeration word of the given kind, or a property reference.
    bool ParseEnum(int kind, BoundFloat& out)
    {
        if (Peek() == kind)
        {
            out = BoundFloat((float)m_Value.intValue, -1);
            Consume();
            return true;
        }
        if (Peek() == kTokPropertyRef)
        {
            out = BoundFloat(0, Intern(m_Value.text));
            Consume();
            return true;
        }
        return SyntaxError();
    }
    bool ParseToggle(BoundFloat& out)
    {
        switch (Peek())
        {
        case kTokOn:
            out = BoundFloat(1, -1);
            Consume();
            return true;
        case kTokOff:
            out = BoundFloat(0, -1);
            Consume();
            return true;
        case kTokPropertyRef:
            out = BoundFloat(0, Intern(m_Value.text));
            Consume();
            return true;
        default: return SyntaxError();
        }
    }
    // The counterpart of ParseToggle for plain 0 or 1 fields, so a property reference is a syntax
    // error here.
    bool ParseSwitch(uint8_t& out)
    {
        switch (Peek())
        {
        case kTokOn:
            out = 1;
            Consume();
            return true;
        case kTokOff:
            out = 0;
            Consume();
            return true;
        default: return SyntaxError();
        }
    }
    // Takes one property for the whole vector, or three or four components in parentheses, each of
    // them a number or a property.
    bool ParseColor(BoundVector& out)
    {
        if (Peek() == kTokPropertyRef)
        {
            out = BoundVector();
            for (int i = 0; i < 4; ++i)
                out[i] = BoundFloat(0, -1);
            out.prop = Intern(m_Value.text);
            Consume();
            return true;
        }
        // Built aside and copied at the end, so out keeps its old value if the parse fails
        // halfway.
        BoundVector v;
        if (!Expect('(') || !ParseValue(v.x) || !Expect(',') || !ParseValue(v.y) || !Expect(',') || !ParseValue(v.z))
            return false;
        // A missing fourth component becomes 1: (0.2, 0.4, 0.6) is stored as 0.2, 0.4, 0.6, 1.
        if (Accept(','))
        {
            if (!ParseValue(v.w))
                return false;
        }
        else
            v.w = BoundFloat(1, -1);
        if (!Expect(')'))
            return false;
        v.prop = -1;
        out = v;
        return true;
    }

    // --- shader level ----------------------------------------------------------
    bool ParseShader()
    {
        std::string_view name;
        if (!Expect(kTokShader) || !ExpectString(name))
            return false;
        m_Shader.m_Name = std::string(name);
        // Set as soon as the name is known, so code that runs during the rest of the parse can get
        // it from GetCurrentShaderName.
        g_CurrentShaderName = m_Shader.m_Name;
        if (!Expect('{'))
            return false;
        // Properties are accepted only here, ahead of everything else in the shader. The loop
        // below treats the keyword as a syntax error.
        if (Peek() == kTokProperties)
        {
            ParserPropertyList props;
            if (!ParseProperties(props))
                return false;
            m_Shader.m_Properties = std::move(props);
        }
        // Categories nest without recursion: each open one holds a state.
        int depth = 0;
        // One loop serves the shader level and the categories, so sub-shaders, fallbacks and
        // dependencies are accepted at any depth.
        for (;;)
        {
            int t = Peek();
            if (t == '}')
            {
                Consume();
                // At depth 0 the brace ends the shader. Deeper down it ends the innermost category
                // and brings back the state around it.
                if (depth == 0)
                    break;
                PopState();
                --depth;
                continue;
            }
            if (t == kTokCategory)
            {
                Consume();
                if (!Expect('{'))
                    return false;
                // Checked before the new level opens. Going from depth 0 to 1 needs 8 + 1 * 5 = 13
                // entries and from 1 to 2 needs 18; a total equal to the limit still passes.
                if (kShaderLevelEntries + (depth + 1) * kCategoryEntries > kMaxParseStackEntries)
                {
                    ReportParseError(&m_Errors, "memory exhausted", m_Lexer.CurrentLine());
                    // Set directly, because SyntaxError would record kParseSyntaxError and the
                    // caller could not tell the two apart.
                    m_Result = kParseStackExhausted;
                    return false;
                }
                ++depth;
                PushState();
                // State commands must follow the category's opening brace directly. After an item
                // such as a sub-shader, another command at this level is a syntax error.
                while (IsStateCommandStart(Peek()))
                    if (!ParseStateCommand())
                        return false;
                continue;
            }
            if (!ParseShaderItem())
                return false;
        }
        // Only the end of the text may follow the closing brace, so a second shader in the same
        // text fails the parse.
        if (Peek() != kTokEnd)
            return SyntaxError();
        return true;
    }

    bool ParseShaderItem()
    {
        switch (Peek())
        {
        case kTokSubShader: return ParseSubShader();
        case kTokFallback:
        {
            Consume();
            if (Accept(kTokOff))
            {
                m_Shader.m_FallbackOff = 1;
                return true;
            }
            std::string_view fallback;
            if (!ExpectString(fallback))
                return false;
            m_Shader.m_FallbackName = std::string(fallback);
            if (Accept(','))
            {
                // A number after the fallback name is accepted and dropped.
                float ignored;
                return ExpectNumber(ignored);
            }
            return true;
        }
        case kTokDependency:
        {
            Consume();
            std::string_view a, b;
            if (!ExpectString(a) || !Expect('=') || !ExpectString(b))
                return false;
            m_Shader.m_Dependencies.emplace_back(std::string(a), std::string(b));
            return true;
        }
        case kTokCustomEditor:
        {
            Consume();
            std::string_view editor;
            if (!ExpectString(editor))
                return false;
            m_Shader.m_CustomEditorName = std::string(editor);
            return true;
        }
        default: return SyntaxError();
        }
    }

    // --- properties --------------------------------------------------------------
    bool ParseProperties(ParserPropertyList& props)
    {
        Consume();
        if (!Expect('{'))
            return false;
        // At the end of the text ParseProperty fails on the missing name, so the loop stops there.
        while (Peek() != '}')
            if (!ParseProperty(props))
                return false;
        Consume();
        return true;
    }

    // Reads plain numbers, not property references. The fourth value defaults to 1, so (1, 0.5, 0)
    // gives 1, 0.5, 0, 1.
    bool ParseVectorLiteral(float (&v)[4])
    {
        if (!Expect('(') || !ExpectNumber(v[0]) || !Expect(',') || !ExpectNumber(v[1]) || !Expect(',') ||
            !ExpectNumber(v[2]))
            return false;
        v[3] = 1.0f;
        if (Accept(',') && !ExpectNumber(v[3]))
            return false;
        return Expect(')');
    }

    bool ParseProperty(ParserPropertyList& props)
    {
        std::vector<std::string> attributes;
        // Attributes come before the name and arrive as the same token kind as property
        // references. They are kept in source order.
        while (Peek() == kTokPropertyRef)
        {
            attributes.emplace_back(m_Value.text);
            Consume();
        }
        std::string_view nameView, descView;
        if (!ExpectText(kTokIdentifier, nameView) || !Expect('(') || !ExpectString(descView) || !Expect(','))
            return false;
        std::string name(nameView), desc(descView);
        float v[4] = {0, 0, 0, 0};
        switch (Peek())
        {
        case kTokColor:
            Consume();
            if (!Expect(')') || !Expect('=') || !ParseVectorLiteral(v))
                return false;
            AddColorProperty(props, name, desc, attributes, v[0], v[1], v[2], v[3]);
            return true;
        case kTokFloat:
            Consume();
            if (!Expect(')') || !Expect('='))
                return false;
            // The default decides the type: one that opens with a parenthesis turns a float
            // property into a vector property.
            if (Peek() == '(')
            {
                if (!ParseVectorLiteral(v))
                    return false;
                AddVectorProperty(props, name, desc, attributes, v[0], v[1], v[2], v[3]);
                return true;
            }
            if (!ExpectNumber(v[0]))
                return false;
            AddFloatProperty(props, name, desc, attributes, v[0]);
            return true;
        case kTokVector:
            Consume();
            if (!Expect(')') || !Expect('=') || !ParseVectorLiteral(v))
                return false;
            AddVectorProperty(props, name, desc, attributes, v[0], v[1], v[2], v[3]);
            return true;
        case kTokRange:
        {
            Consume();
            float mn, mx, def;
            if (!Expect('(') || !ExpectNumber(mn) || !Expect(',') || !ExpectNumber(mx) || !Expect(')') ||
                !Expect(')') || !Expect('=') || !ExpectNumber(def))
                return false;
            // The text gives min, max and then the default, but the call takes the default first:
            // limits 0 and 10 with default 3 are passed as 3, 0, 10.
            AddRangeProperty(props, name, desc, attributes, def, mn, mx);
            return true;
        }
        case kTokTextureDimension:
        {
            // Has to be read before the next Peek replaces m_Value.
            int dim = m_Value.intValue;
            Consume();
            std::string_view defTex;
            if (!Expect(')') || !Expect('=') || !ExpectString(defTex))
                return false;
            std::string matrixName;
            int texGen = 0;
            if (Accept('{'))
            {
                while (Peek() != '}')
                {
                    switch (Peek())
                    {
                    // Both words are accepted in the option block without effect; the dimension
                    // stays the one read as the property's type.
                    case kTokTextureDimension:
                    case kTokLightmapMode: Consume(); break;
                    case kTokTexGen:
                        Consume();
                        if (!ExpectValueToken(kTokTexGenMode, texGen))
                            return false;
                        break;
                    case kTokMatrix:
                    {
                        Consume();
                        std::string_view m;
                        if (!ExpectText(kTokPropertyRef, m))
                            return false;
                        matrixName = std::string(m);
                        break;
                    }
                    default: return SyntaxError();
                    }
                }
                Consume();
            }
            AddTextureProperty(props, name, desc, attributes, matrixName, std::string(defTex), dim, texGen);
            return true;
        }
        default: return SyntaxError();
        }
    }

    // --- sub-shaders and passes ----------------------------------------------------
    bool ParseSubShader()
    {
        Consume();
        if (!Expect('{'))
            return false;
        // Commands in the sub-shader change this copy. Its passes inherit from it, and the
        // sub-shader's own tags and LOD are taken from it.
        PushState();
        auto sub = std::make_unique<ParserSubShader>();
        // At least one pass is required. Commands may stand before any pass and affect that pass
        // and those after it, but commands after the last pass are a syntax error.
        do
        {
            while (IsStateCommandStart(Peek()))
                if (!ParseStateCommand())
                    return false;
            if (!ParsePass(*sub))
                return false;
        } while (Peek() != '}');
        Consume();
        // Read only now, so tags and LOD written between passes count too, as do values inherited
        // from a category. This must happen before PopState drops the state.
        sub->m_Tags = Top().m_Tags;
        sub->m_LOD = Top().m_LOD;
        m_Shader.m_SubShaders.push_back(std::move(sub));
        PopState();
        return true;
    }

    bool ParsePass(ParserSubShader& sub)
    {
        switch (Peek())
        {
        case kTokPass:
        {
            Consume();
            if (!Expect('{'))
                return false;
            PushState();
            // Program is a state command, so one may have been read outside a pass. Clearing the
            // slots keeps it from ending up in this pass.
            for (auto& slot : m_Slots)
                slot.reset();
            while (IsStateCommandStart(Peek()))
                if (!ParseStateCommand())
                    return false;
            std::vector<TextureStage> stages;
            // Texture stages come last: a state command after one fails at the closing brace check
            // below.
            while (Peek() == kTokSetTexture)
                if (!ParseTextureStage(stages))
                    return false;
            if (!Expect('}'))
                return false;
            auto pass = std::make_unique<ParserPass>();
            // A full copy with inherited values included, so the pass does not depend on the state
            // popped below.
            pass->m_State = Top();
            pass->m_TextureStages = std::move(stages);
            // Hands ownership to the pass and leaves the slots null.
            for (int i = 0; i < kProgramTypeCount; ++i)
                pass->m_Programs[i] = std::move(m_Slots[i]);
            sub.m_Passes.push_back(std::move(pass));
            PopState();
            return true;
        }
        case kTokGrabPass:
        {
            Consume();
            if (!Expect('{'))
                return false;
            // A grab pass pushes no state: its tags start empty and take nothing from the
            // sub-shader.
            auto grab = std::make_unique<ParserGrabPass>();
            while (Peek() != '}')
            {
                switch (Peek())
                {
                case kTokTags:
                    Consume();
                    if (!ParseTags(grab->m_Tags))
                        return false;
                    break;
                case kTokName:
                {
                    Consume();
                    std::string_view n;
                    if (!ExpectString(n))
                        return false;
                    grab->m_Name = ToUpperASCII(n);
                    break;
                }
                case kTokString:
                    grab->m_TextureName = std::string(m_Value.text);
                    Consume();
                    break;
                default: return SyntaxError();
                }
            }
            Consume();
            sub.m_Passes.push_back(std::move(grab));
            return true;
        }
        case kTokUsePass:
        {
            Consume();
            std::string_view n;
            if (!ExpectString(n))
                return false;
            auto use = std::make_unique<ParserUsePass>();
            use->m_UseName = std::string(n);
            sub.m_Passes.push_back(std::move(use));
            return true;
        }
        default: return SyntaxError();
        }
    }

    // Tags block: a repeated tag takes the later value within the block; the
    // block then only adds tags the target does not have yet.
    bool ParseTags(ShaderTagMap& target)
    {
        if (!Expect('{'))
            return false;
        ShaderTagMap block;
        while (Peek() != '}')
        {
            int kind = Peek();
            // kind is used again for the value, so both sides must match: an identifier pairs with
            // an identifier and a string with a string.
            if (kind != kTokIdentifier && kind != kTokString)
                return SyntaxError();
            std::string key(m_Value.text);
            Consume();
            std::string_view value;
            if (!Expect('=') || !ExpectText(kind, value))
                return false;
            // A separate statement fixes the order, so the key is looked up before its value. In a
            // single assignment C++17 evaluates the right side first.
            int keyId = GetShaderTagID(key);
            block[keyId] = GetShaderTagID(std::string(value));
        }
        Consume();
        // A state's tags start as a copy of the outer level's, so a tag set in a category keeps
        // its value when a sub-shader or pass inside names it again.
        for (const auto& kv : block)
            target.insert(kv);
        return true;
    }

    // --- state commands ----------------------------------------------------------------
    static bool IsStateCommandStart(int t)
    {
        // Keep this list in step with the cases of ParseStateCommand. A command missing here is
        // not passed on to it, and one missing there ends in a syntax error.
        switch (t)
        {
        case kTokLOD:
        case kTokName:
        case kTokTags:
        case kTokBindChannels:
        case kTokMaterial:
        case kTokFog:
        case kTokStencil:
        case kTokColor:
        case kTokLighting:
        case kTokSeparateSpecular:
        case kTokAlphaToMask:
        case kTokZWrite:
        case kTokZTest:
        case kTokColorMaterial:
        case kTokColorMask:
        case kTokAlphaTest:
        case kTokCull:
        case kTokBlend:
        case kTokBlendOp:
        case kTokOffset:
        case kTokGpuProgramID:
        case kTokProgram: return true;
        default: return false;
        }
    }

    bool ParseStateCommand()
    {
        // Commands write straight into the current level. Nothing called from here pushes or pops
        // a state, so s stays valid throughout.
        ParserState& s = Top();
        int command = Peek();
        Consume();
        switch (command)
        {
        case kTokLOD: return ExpectInt(s.m_LOD);
        case kTokName:
        {
            std::string_view n;
            if (!ExpectString(n))
                return false;
            s.m_Name = ToUpperASCII(n);
            return true;
        }
        case kTokTags: return ParseTags(s.m_Tags);
        case kTokBindChannels:
        {
            if (!Expect('{'))
                return false;
            // Bindings are gathered in a fresh set and merged into the inherited ones only after
            // the closing brace. The block needs at least one Bind.
            ParserChannelBindings block;
            do
            {
                std::string_view channel;
                int target;
                if (!Expect(kTokBind) || !ExpectString(channel) || !Expect(',') ||
                    !ExpectValueToken(kTokVertexChannel, target))
                    return false;
                // Checking is on, with m_Errors as the place for refused pairs. An unknown channel
                // name is passed as -1. The call returns nothing, so a refused pair does not stop
                // the parse.
                block.Bind(ChannelIndexFromName(std::string(channel)), target, true, &m_Errors);
            } while (Peek() != '}');
            Consume();
            s.m_ChannelBindings.Merge(block);
            return true;
        }
        case kTokMaterial:
            return ParseBlock([&](int item) {
                switch (item)
                {
                case kTokAmbient: return ParseColor(s.m_MatAmbient);
                case kTokDiffuse: return ParseColor(s.m_MatDiffuse);
                case kTokSpecular: return ParseColor(s.m_MatSpecular);
                case kTokEmission: return ParseColor(s.m_MatEmission);
                case kTokShininess: return ParseValue(s.m_Shininess);
                default: return SyntaxError();
                }
            });
        case kTokFog:
            return ParseBlock([&](int item) {
                switch (item)
                {
                case kTokColor: return ParseColor(s.m_FogColor);
                case kTokMode: return ExpectValueToken(kTokFogMode, s.m_FogMode);
                case kTokDensity: return ParseValue(s.m_FogDensity);
                case kTokRange: return ParseValue(s.m_FogStart) && Expect(',') && ParseValue(s.m_FogEnd);
                default: return SyntaxError();
                }
            });
        case kTokStencil:
            return ParseBlock([&](int item) {
                // Words without a face write the kStencilBoth entry alone and leave the front and
                // back entries untouched.
                StencilFaceState* st = s.m_Stencil;
                switch (item)
                {
                case kTokRef: return ParseValue(s.m_StencilRef);
                case kTokReadMask: return ParseValue(s.m_StencilReadMask);
                case kTokWriteMask: return ParseValue(s.m_StencilWriteMask);
                case kTokComp: return ParseEnum(kTokCompareFunction, st[kStencilBoth].comp);
                case kTokStencilPass: return ParseEnum(kTokStencilOp, st[kStencilBoth].pass);
                case kTokFail: return ParseEnum(kTokStencilOp, st[kStencilBoth].fail);
                case kTokZFail: return ParseEnum(kTokStencilOp, st[kStencilBoth].zfail);
                case kTokCompFront: return ParseEnum(kTokCompareFunction, st[kStencilFront].comp);
                case kTokPassFront: return ParseEnum(kTokStencilOp, st[kStencilFront].pass);
                case kTokFailFront: return ParseEnum(kTokStencilOp, st[kStencilFront].fail);
                case kTokZFailFront: return ParseEnum(kTokStencilOp, st[kStencilFront].zfail);
                case kTokCompBack: return ParseEnum(kTokCompareFunction, st[kStencilBack].comp);
                case kTokPassBack: return ParseEnum(kTokStencilOp, st[kStencilBack].pass);
                case kTokFailBack: return ParseEnum(kTokStencilOp, st[kStencilBack].fail);
                case kTokZFailBack: return ParseEnum(kTokStencilOp, st[kStencilBack].zfail);
                default: return SyntaxError();
                }
            });
        case kTokColor: return ParseColor(s.m_Color);
        case kTokLighting: return ParseSwitch(s.m_Lighting);
        case kTokSeparateSpecular: return ParseSwitch(s.m_SeparateSpecular);
        case kTokAlphaToMask: return ParseToggle(s.m_AlphaToMask);
        case kTokZWrite: return ParseToggle(s.m_ZWrite);
        case kTokZTest:
            // On and Off are shorthands that store 4 and 0 in the field the comparison words also
            // fill, so these numbers must agree with the lexer's kTokCompareFunction values.
            if (Accept(kTokOn))
            {
                s.m_ZTest = BoundFloat(4, -1);
                return true;
            }
            if (Accept(kTokOff))
            {
                s.m_ZTest = BoundFloat(0, -1);
                return true;
            }
            return ParseEnum(kTokCompareFunction, s.m_ZTest);
        case kTokColorMaterial: return ExpectValueToken(kTokColorMaterialMode, s.m_ColorMaterial);
        case kTokColorMask:
            if (Accept(kTokOff))
            {
                s.m_ColorMask = BoundFloat(0, -1);
                return true;
            }
            return ParseEnum(kTokColorMaskBits, s.m_ColorMask);
        case kTokAlphaTest:
            if (Accept(kTokOff))
            {
                // Off leaves m_AlphaTestRef as inherited, while the other forms require a
                // reference value.
                s.m_AlphaTestFunc = BoundFloat(0, -1);
                return true;
            }
            if (Accept(kTokOn))
            {
                s.m_AlphaTestFunc = BoundFloat(4, -1);
                return ParseValue(s.m_AlphaTestRef);
            }
            return ParseEnum(kTokCompareFunction, s.m_AlphaTestFunc) && ParseValue(s.m_AlphaTestRef);
        case kTokCull:
            if (Accept(kTokOff))
            {
                s.m_Cull = BoundFloat(0, -1);
                return true;
            }
            return ParseEnum(kTokCullFace, s.m_Cull);
        case kTokBlend:
        {
            if (Accept(kTokOff))
            {
                // Off has to write all four factors, or an inherited alpha pair would stay in the
                // state.
                s.m_SrcBlend = BoundFloat(1, -1);
                s.m_DstBlend = BoundFloat(0, -1);
                s.m_SrcBlendAlpha = BoundFloat(1, -1);
                s.m_DstBlendAlpha = BoundFloat(0, -1);
                return true;
            }
            BoundFloat a, b;
            if (!ParseEnum(kTokBlendFactor, a) || !ParseEnum(kTokBlendFactor, b))
                return false;
            // Without a second pair alpha uses the color factors. "A B" stores A, B for both,
            // while "A B, C D" stores C, D for alpha. The state is written only after all factors
            // are read.
            BoundFloat c = a, d = b;
            if (Accept(',') && (!ParseEnum(kTokBlendFactor, c) || !ParseEnum(kTokBlendFactor, d)))
                return false;
            s.m_SrcBlend = a;
            s.m_DstBlend = b;
            s.m_SrcBlendAlpha = c;
            s.m_DstBlendAlpha = d;
            return true;
        }
        case kTokBlendOp:
        {
            BoundFloat a;
            if (!ParseEnum(kTokBlendOperation, a))
                return false;
            // One operation serves color and alpha unless a second follows a comma.
            BoundFloat b = a;
            if (Accept(',') && !ParseEnum(kTokBlendOperation, b))
                return false;
            s.m_BlendOp = a;
            s.m_BlendOpAlpha = b;
            return true;
        }
        case kTokOffset: return ParseValue(s.m_OffsetFactor) && Expect(',') && ParseValue(s.m_OffsetUnits);
        case kTokGpuProgramID: return ExpectInt(s.m_GpuProgramID);
        // The program goes to m_Slots and not into s, so PopState does not remove it.
        case kTokProgram: return ParseProgram();
        default: return SyntaxError();
        }
    }

    // --- programs -----------------------------------------------------------------------
    bool ParseProgram()
    {
        std::string_view typeView;
        if (!ExpectString(typeView) || !Expect('{'))
            return false;
        std::string type(typeView);
        auto program = std::make_unique<ParserProgram>();
        // The body is parsed before the type is looked at, so a syntax error inside a program of
        // unknown type still fails the parse.
        while (Peek() == kTokSubProgram)
            if (!ParseSubProgram(*program))
                return false;
        if (!Expect('}'))
            return false;
        int slot = 0;
        if (type == "vp")
            slot = kProgramVertex;
        else if (type == "fp")
            slot = kProgramFragment;
        else if (type == "gp")
            slot = kProgramGeometry;
        else if (type == "hp")
            slot = kProgramHull;
        else if (type == "dp")
            slot = kProgramDomain;
        // An unknown type is logged and its program dropped. Returning true lets the parse go on
        // and be accepted, so the caller learns of it from the errors object alone.
        if (slot == 0)
        {
            m_Errors.AddError("Shader program had errors", m_Lexer.CurrentLine(), false);
            return true;
        }
        // A duplicate is reported, and then the later program replaces the earlier one.
        if (m_Slots[slot])
            m_Errors.AddError("Shader program of type '" + type + "' already exists", m_Lexer.CurrentLine(), false);
        m_Slots[slot] = std::move(program);
        return true;
    }

    bool ParseSubProgram(ParserProgram& program)
    {
        Consume();
        bool skip = false;
        // The API tag is optional, and a sub-program without it is kept for every renderer. The
        // copy supplies the terminating null that SubProgramApiTag needs.
        if (Peek() == kTokString)
        {
            std::string tag(m_Value.text);
            Consume();
            skip = SubProgramApiTag(m_Renderer, tag.c_str());
        }
        if (!Expect('{'))
            return false;
        // A skipped sub-program is still read, into a record that is dropped.
        auto sub = std::make_unique<ParserSubProgram>();
        while (Peek() != '}')
            if (!ParseSubProgramItem(*sub, !skip))
                return false;
        Consume();
        if (!skip)
            program.m_SubPrograms.push_back(std::move(sub));
        return true;
    }

    // Reads one item of the body. The same tokens are consumed whether or not keep is set, so a
    // skipped sub-program must still be well formed; keep only decides what is recorded.
    bool ParseSubProgramItem(ParserSubProgram& sp, bool keep)
    {
        int item = Peek();
        if (item == kTokString)
        {
            // A further source string replaces the one before it.
            if (keep)
                sp.m_Source.assign(m_Value.text.data(), m_Value.text.size());
            Consume();
            return true;
        }
        Consume();
        std::string_view name;
        int index = 0, count = 0;
        switch (item)
        {
        case kTokBind:
        {
            int target;
            if (!ExpectString(name) || !ExpectValueToken(kTokVertexChannel, target))
                return false;
            // Unlike in a BindChannels block, checking is off and there is no error sink. The text
            // also has no comma between name and target.
            if (keep)
                sp.m_ChannelBindings.Bind(ChannelIndexFromName(std::string(name)), target, false, nullptr);
            return true;
        }
        case kTokFloat:
            if (!ExpectInt(index) || !ExpectText(kTokPropertyRef, name))
                return false;
            if (keep)
                sp.AddVectorParam(0, index, 1, std::string(name));
            return true;
        case kTokVector:
            if (!ExpectInt(index) || !ExpectText(kTokPropertyRef, name))
                return false;
            // The count is optional and defaults to 4. No item starts with a number, so a number
            // at this point can only be the count.
            count = 4;
            if (Peek() == kTokNumber && !ExpectInt(count))
                return false;
            if (keep)
                sp.AddVectorParam(0, index, count, std::string(name));
            return true;
        case kTokScalarInt:
        case kTokScalarBool:
        case kTokScalarHalf:
        case kTokScalarShort:
        {
            // The numbers follow VectorParamDesc::m_BaseType: int 1, bool 2, half 3, short 4.
            // Float, 0, has its own cases above.
            int baseType = item == kTokScalarInt ? 1 : item == kTokScalarBool ? 2 : item == kTokScalarHalf ? 3 : 4;
            if (!ExpectInt(index) || !ExpectText(kTokPropertyRef, name))
                return false;
            if (keep)
                sp.AddVectorParam(baseType, index, 1, std::string(name));
            return true;
        }
        case kTokVectorInt:
        case kTokVectorBool:
        case kTokVectorHalf:
        case kTokVectorShort:
        {
            int baseType = item == kTokVectorInt ? 1 : item == kTokVectorBool ? 2 : item == kTokVectorHalf ? 3 : 4;
            // These typed vectors need an explicit component count, with no default of 4.
            if (!ExpectInt(index) || !ExpectText(kTokPropertyRef, name) || !ExpectInt(count))
                return false;
            if (keep)
                sp.AddVectorParam(baseType, index, count, std::string(name));
            return true;
        }
        case kTokMatrix:
        case kTokMatrixHalf:
            if (!ExpectInt(index) || !ExpectText(kTokPropertyRef, name))
                return false;
            count = 4;
            if (Peek() == kTokNumber && !ExpectInt(count))
                return false;
            // Base type 0 is float and 3 is half. The optional number is the row count, 4 if left
            // out.
            if (keep)
                sp.AddMatrixParam(item == kTokMatrix ? 0 : 3, index, std::string(name), count);
            return true;
        case kTokSetTexture:
        {
            int dim;
            // A leading number selects the form with an explicit index; otherwise the name comes
            // first.
            if (Peek() == kTokNumber)
            {
                if (!ExpectInt(index) || !ExpectText(kTokPropertyRef, name) ||
                    !ExpectValueToken(kTokTextureDimension, dim))
                    return false;
                // The sampler follows the texture index unless a number comes after the dimension:
                // index 2 alone gives sampler 2, and index 2 with a trailing 0 gives sampler 0.
                int sampler = index;
                if (Peek() == kTokNumber && !ExpectInt(sampler))
                    return false;
                if (keep)
                    sp.AddTextureParam(index, std::string(name), dim, sampler);
                return true;
            }
            if (!ExpectText(kTokPropertyRef, name) || !ExpectValueToken(kTokTextureDimension, dim))
                return false;
            if (keep)
            {
                // The number of textures recorded so far serves as index and sampler, so the third
                // one gets 2 for both. It must be taken before the new one is added.
                int n = (int)sp.m_TextureParams.size();
                sp.AddTextureParam(n, std::string(name), dim, n);
            }
            return true;
        }
        case kTokKeywords:
        {
            if (!Expect('{'))
                return false;
            std::vector<std::string> names;
            while (Peek() == kTokString)
            {
                // Collected first, so SetKeywords gets the complete list in one call.
                names.emplace_back(m_Value.text);
                Consume();
            }
            if (!Expect('}'))
                return false;
            if (keep)
                sp.SetKeywords(names);
            return true;
        }
        case kTokConstBuffer:
            if (!ExpectString(name) || !ExpectInt(count))
                return false;
            if (keep)
                sp.AddConstantBuffer(std::string(name), count);
            return true;
        case kTokBindCB:
            if (!ExpectString(name) || !ExpectInt(index))
                return false;
            if (keep)
                sp.AddConstantBufferBinding(std::string(name), index);
            return true;
        case kTokSetBuffer:
            if (!ExpectInt(index) || !ExpectText(kTokPropertyRef, name))
                return false;
            if (keep)
                sp.AddBufferParam(index, std::string(name));
            return true;
        default: return SyntaxError();
        }
    }

    // --- texture stages ---------------------------------------------------------------------
    bool ParseCombinerSource(int& out)
    {
        if (Peek() == kTokCombinerSource)
        {
            out = m_Value.intValue;
            Consume();
            return true;
        }
        if (Accept(kTokCombinerOne))
        {
            int src;
            if (!Expect('-') || !ExpectValueToken(kTokCombinerSource, src))
                return false;
            // One minus a source is coded as the source plus 8, so source 3 becomes 11.
            out = src + 8;
            return true;
        }
        return SyntaxError();
    }

    // Builds one packed combiner word. A alone gives op 0 with source B 0. With two sources, A * B
    // gives op 1, A + B gives 2, A + -B gives 3 and A - B gives 4.
    bool ParseCombine(uint32_t& word)
    {
        int a, b = 0, c = 0, op = 0;
        bool threeSource = false;
        if (!ParseCombinerSource(a))
            return false;
        switch (Peek())
        {
        case '+':
            Consume();
            op = Accept('-') ? 3 : 2;
            if (!ParseCombinerSource(b))
                return false;
            break;
        case '-':
            Consume();
            op = 4;
            if (!ParseCombinerSource(b))
                return false;
            break;
        case kTokDot3:
        case kTokDot3rgba:
            op = Peek() == kTokDot3 ? 6 : 7;
            Consume();
            if (!ParseCombinerSource(b))
                return false;
            break;
        case kTokLerp:
        {
            Consume();
            int s;
            if (!Expect('(') || !ExpectValueToken(kTokCombinerSource, s) || !Expect(')') || !ParseCombinerSource(b))
                return false;
            // The blend factor travels in the op byte: source 2 gives 0x82, while A and B keep
            // their usual places. The factor is a bare source, as the one-minus form is not
            // accepted in the parentheses.
            op = 0x80 + s;
            break;
        }
        case '*':
            Consume();
            if (!ParseCombinerSource(b))
                return false;
            op = 1;
            // A product may take a third source. A * B + C uses the op base 0xA0, A * B + -C uses
            // 0xC0 and A * B - C uses 0xE0.
            if (Peek() == '+' || Peek() == '-')
            {
                if (Accept('+'))
                    op = Accept('-') ? 0xC0 : 0xA0;
                else
                {
                    Consume();
                    op = 0xE0;
                }
                if (!ParseCombinerSource(c))
                    return false;
                threeSource = true;
            }
            break;
        default: break;
        }
        // The scale word comes after the operands, and without one the scale is 1.
        int scale = 1;
        if (Accept(kTokDouble))
            scale = 2;
        else if (Accept(kTokQuad))
            scale = 4;
        // With three sources the second shares the op byte, in the low four bits the bases leave
        // clear, and the third takes the place of source B. A = 1, B = 2, C = 3 in A * B + C at
        // scale 1 gives 0x0101A203.
        if (threeSource)
            word = (uint32_t)scale << 24 | (uint32_t)a << 16 | (uint32_t)(op + (b & 0xF)) << 8 | (uint32_t)c;
        else
            word = (uint32_t)scale << 24 | (uint32_t)a << 16 | (uint32_t)op << 8 | (uint32_t)b;
        return true;
    }

    bool ParseTextureStage(std::vector<TextureStage>& stages)
    {
        Consume();
        std::string_view name;
        if (!ExpectText(kTokPropertyRef, name))
            return false;
        // Starts with the default combiners, which stay in force when the block is left out or
        // contains no combine.
        TextureStage stage;
        stage.m_TexturePropId = Intern(name);
        if (Accept('{'))
        {
            while (Peek() != '}')
            {
                int item = Peek();
                Consume();
                switch (item)
                {
                case kTokConstantColor:
                    if (!ParseColor(stage.m_ConstantColor))
                        return false;
                    stage.m_HasConstantColor = 1;
                    break;
                case kTokCombine:
                {
                    uint32_t color, alpha;
                    if (!ParseCombine(color))
                        return false;
                    // A single combine serves color and alpha unchanged.
                    alpha = color;
                    if (Accept(','))
                    {
                        if (!ParseCombine(alpha))
                            return false;
                        // Sets bit 2 in sources A and B of a separately written alpha word:
                        // 0x01010000 becomes 0x01050004.
                        alpha |= 0x00040004;
                    }
                    stage.m_ColorCombiner = color;
                    stage.m_AlphaCombiner = alpha;
                    break;
                }
                case kTokMatrix:
                {
                    std::string_view m;
                    if (!ExpectText(kTokPropertyRef, m))
                        return false;
                    stage.m_MatrixPropId = Intern(m);
                    break;
                }
                default: return SyntaxError();
                }
            }
            Consume();
        }
        stages.push_back(stage);
        return true;
    }

    Lexer m_Lexer;
    ShaderErrors& m_Errors;
    ParserShader& m_Shader;
    int m_Renderer;
    // The first entry holds the defaults and the last is the current level, with one entry for
    // each open category, sub-shader and pass in between.
    std::vector<std::unique_ptr<ParserState>> m_States;
    // Programs waiting for the pass being read, indexed by ProgramType. Entry 0 stays null because
    // ParseProgram drops unknown types.
    std::unique_ptr<ParserProgram> m_Slots[kProgramTypeCount];
    int m_Token = 0;
    TokenValue m_Value;
    bool m_HaveToken = false;
    // Changed once at most, by the failure that ends the parse.
    int m_Result = kParseAccepted;
};
} // namespace
} // namespace Lumaform

// Returns null unless the parse was accepted; a partly filled tree is freed. A non-null result can
// still come with entries in errors, since problems such as an unknown program type do not fail
// the parse. outResult may be null, and is otherwise written on success and failure.
std::unique_ptr<Lumaform::ParserShader> ParseShaderText(const char* text, size_t length, int rendererType,
                                                        ShaderErrors& errors, int* outResult)
{
    using namespace Lumaform;
    // A null text counts as empty, which also keeps the checks below from reading it.
    if (text == nullptr)
        length = 0;
    // Steps over a UTF-8 byte order mark. Peek turns bytes above 0x7F into the end of the text, so
    // a mark left in place would end the parse before the first keyword.
    if (length >= 3 && (unsigned char)text[0] == 0xEF && (unsigned char)text[1] == 0xBB &&
        (unsigned char)text[2] == 0xBF)
    {
        text += 3;
        length -= 3;
    }
    ParserState defaultState;
    InitDefaultParserState(defaultState);
    // Emptied up front, so a text that fails before its name leaves an empty name and not that of
    // the previous shader.
    g_CurrentShaderName.clear();
    // Makes room for 99 characters, so copying in a name up to that length needs no new
    // allocation. shrink_to_fit below asks for the unused part back.
    g_CurrentShaderName.reserve(99);

    auto shader = std::make_unique<ParserShader>();
    int result;
    {
        // The inner scope destroys the parser, which ends the lexer, before the tree is returned.
        // The tree holds its own strings, so it needs neither afterwards.
        Parser parser(text, length, rendererType, errors, *shader);
        result = parser.Run(defaultState);
    }
    g_CurrentShaderName.shrink_to_fit();
    if (outResult)
        *outResult = result;
    if (result != kParseAccepted)
        return nullptr;
    return shader;
}
