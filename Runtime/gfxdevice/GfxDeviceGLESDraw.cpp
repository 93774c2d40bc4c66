// Per-draw set-up and immediate-mode drawing of the OpenGL ES devices.
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/Memory.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/gfxdevice/ConstantBufferCacheGLES30.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "Runtime/gfxdevice/GfxDeviceGLES.h"
#include "Runtime/gfxdevice/GlslGpuProgramGLES.h"
#include "Runtime/gfxdevice/VBOGLES2.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{
// One cache per renderer, because the key does not record the GLSL level its shaders were
// generated for: 200 in this one, 300 in g_CachesES3.
FixedFunctionCachesGLES g_CachesES2;
FixedFunctionCachesGLES g_CachesES3;

template<class T>
int Compare(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Inverts the upper 3x3 and the translation; all zero when (nearly) singular.
Matrix4x4f AffineInverse(const Matrix4x4f& m)
{
    const float a = m.Get(0, 0), b = m.Get(0, 1), c = m.Get(0, 2);
    const float d = m.Get(1, 0), e = m.Get(1, 1), f = m.Get(1, 2);
    const float g = m.Get(2, 0), h = m.Get(2, 1), i = m.Get(2, 2);
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    Matrix4x4f r;
    // Squaring drops the sign; the limit on the determinant's size is about 3.2e-13. A uniform
    // scale of 0.0001 gives 1e-12 and is still inverted, while 0.00005 gives 1.25e-13 and yields
    // zeros.
    if (det * det < 1e-25f)
    {
        r.SetZero();
        return r;
    }
    // Cofactors divided by the determinant. For a scale of 2 the determinant is 8 and each
    // diagonal entry becomes 4 * 0.125 = 0.5.
    const float k = 1.0f / det;
    r.Get(0, 0) = (e * i - f * h) * k;
    r.Get(0, 1) = (c * h - b * i) * k;
    r.Get(0, 2) = (b * f - c * e) * k;
    r.Get(1, 0) = (f * g - d * i) * k;
    r.Get(1, 1) = (a * i - c * g) * k;
    r.Get(1, 2) = (c * d - a * f) * k;
    r.Get(2, 0) = (d * h - e * g) * k;
    r.Get(2, 1) = (b * g - a * h) * k;
    r.Get(2, 2) = (a * e - b * d) * k;
    // The new translation is the old one taken through the inverted 3x3 and negated, so those nine
    // entries must be ready first. With a scale of 2 and a translation of 4 it is -(0.5 * 4) = -2.
    // The bottom row of m is not read and is taken to be 0, 0, 0, 1.
    for (int row = 0; row < 3; ++row)
        r.Get(row, 3) = -(r.Get(row, 0) * m.Get(0, 3) + r.Get(row, 1) * m.Get(1, 3) + r.Get(row, 2) * m.Get(2, 3));
    r.Get(3, 0) = r.Get(3, 1) = r.Get(3, 2) = 0.0f;
    r.Get(3, 3) = 1.0f;
    return r;
}

Matrix4x4f Transposed(const Matrix4x4f& m)
{
    Matrix4x4f t = m;
    t.Transpose();
    return t;
}

Matrix4x4f ScaledUpper3x3(const Matrix4x4f& m, float s)
{
    Matrix4x4f r = m;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            r.Get(row, col) *= s;
    return r;
}

// Where the per-draw set-up writes values that live in uniform blocks: the
// device's block copies (null on devices without blocks) and the parameters
// of the program being set up.
struct UniformBlockTarget
{
    ConstantBufferCacheGLES30* cache = nullptr;
    const ProgramParameters* params = nullptr;

    // Index of a program's block in the cache (binding it), -1 when the
    // program has no such block.
    int FindBlock(int nameId) const
    {
        if (!cache || !params)
            return -1;
        for (const ConstantBufferParameters& cb : params->GetConstantBuffers())
            if (cb.nameId == nameId)
                return cache->Find(cb.nameId, cb.bindIndex, cb.size);
        return -1;
    }
};

// A matrix uniform, or on ES 3.0 its bytes in the uniform block that holds it.
void UploadMatrix(const UniformBlockTarget& blocks, const BuiltinMatrixParamSlot& slot, const Matrix4x4f& m)
{
    // A negative index marks a value the program does not use, so callers can pass a slot without
    // checking it.
    if (slot.index < 0)
        return;
    // The index has two meanings: a position inside the block when cbNameId names one, otherwise a
    // uniform location.
    if (blocks.cache && slot.cbNameId != -1)
        blocks.cache->SetConstant(blocks.FindBlock(slot.cbNameId), slot.index, m.GetPtr(), 64);
    else
        glUniformMatrix4fv(slot.index, 1, GL_FALSE, m.GetPtr());
}

void UploadMatrix3(const UniformBlockTarget& blocks, const BuiltinMatrixParamSlot& slot, const float m3[9])
{
    if (slot.index < 0)
        return;
    if (blocks.cache && slot.cbNameId != -1)
        blocks.cache->SetConstant(blocks.FindBlock(slot.cbNameId), slot.index, m3, 36);
    else
        glUniformMatrix3fv(slot.index, 1, GL_FALSE, m3);
}

// Block-held values of a value buffer laid out as FillBuiltinValues and the
// program parameters write it: the plain values first, then each block's.
void WriteBlockValues(ConstantBufferCacheGLES30* cache, const ProgramParameters& params, const uint8_t* buffer)
{
    if (!cache || !buffer)
        return;
    // Plain values are only stepped over to reach the first block value. The steps must match
    // those of FillBuiltinValues, or every later value is read from the wrong place.
    for (const ValueParameter& v : params.GetValueParamsRaw())
        buffer += v.IsVector() ? kValueBufferVectorSize : kValueBufferMatrixSize;
    for (const ConstantBufferParameters& cb : params.GetConstantBuffers())
    {
        const int index = cache->Find(cb.nameId, cb.bindIndex, cb.size);
        for (const ValueParameter& v : cb.valueParams)
        {
            if (v.IsVector())
            {
                cache->SetConstant(index, v.index, buffer, v.colCount * 4);
                buffer += kValueBufferVectorSize;
            }
            else
            {
                // The 4 bytes skipped here are the element count stored ahead of each matrix.
                cache->SetConstant(index, v.index, buffer + 4, v.rowCount == 3 && v.colCount == 3 ? 36 : 64);
                buffer += kValueBufferMatrixSize;
            }
        }
    }
}

// Writes the value buffer of a generated program from the built-in values.
void FillBuiltinValues(const ProgramParameters& params, const BuiltinShaderParamValues& values,
                       DynamicArray<uint8_t>& buffer)
{
    buffer.resize_uninitialized((size_t)std::max(params.GetValuesSize(), 0) + 16);
    uint8_t* p = buffer.data();
    auto write = [&](const ValueParameter& v) {
        // The id packs two things: the bits under kBuiltinTagMask tell the kind of value, and the
        // rest is the index into the array of that kind.
        const uint32_t id = (uint32_t)v.nameId;
        const uint32_t tag = id & kBuiltinTagMask;
        const int index = (int)(id & ~kBuiltinTagMask);
        if (v.IsVector())
        {
            float zero[4] = {0, 0, 0, 0};
            // An id that is not a known vector gives zeros instead of a read past values.vectors.
            // All four floats are written whatever colCount is.
            const float* src = (tag == kBuiltinVectorTag && index < kShaderVecCount) ? values.vectors[index] : zero;
            std::memcpy(p, src, 16);
            p += kValueBufferVectorSize;
        }
        else
        {
            // The count is stored as a float, followed by the 64 bytes of the matrix.
            const float count = 16.0f;
            std::memcpy(p, &count, 4);
            Matrix4x4f identity;
            const Matrix4x4f& m =
                (tag == kBuiltinMatrixTag && index < kShaderMatCount) ? values.matrices[index] : identity;
            std::memcpy(p + 4, m.GetPtr(), 64);
            p += kValueBufferMatrixSize;
        }
    };
    for (const ValueParameter& v : params.GetValueParamsRaw())
        write(v);
    for (const ConstantBufferParameters& cb : params.GetConstantBuffers())
        for (const ValueParameter& v : cb.valueParams)
            write(v);
}
} // namespace

// Orders keys by the first field that differs. The value of which picks the fields: 1 leaves out
// the alpha test, 2 leaves out light types, texture matrix bits, light count and flags, and other
// values compare everything. Two keys that differ only in alphaTestFunc are thus equal under 1 but
// distinct under 2. A field that shapes a shader must be compared in that shader's map, or two
// states would share one shader.
bool FixedFunctionCachesGLES::KeyLess::operator()(const FixedFunctionKey& a, const FixedFunctionKey& b) const
{
    int c = 0;
    if (which != 2)
    {
        if ((c = Compare(a.lightTypes, b.lightTypes)) || (c = Compare(a.textureMatrixBits, b.textureMatrixBits)))
            return c < 0;
    }
    if ((c = Compare(a.cubeBits, b.cubeBits)) || (c = Compare(a.stageCount, b.stageCount)))
        return c < 0;
    if (which != 2 && (c = Compare(a.lightCount, b.lightCount)))
        return c < 0;
    if ((c = Compare(a.fogMode, b.fogMode)))
        return c < 0;
    if (which != 1 && (c = Compare(a.alphaTestFunc, b.alphaTestFunc)))
        return c < 0;
    if (which != 2 && (c = Compare(a.flags, b.flags)))
        return c < 0;
    // The stage counts are equal by now, so the bound from a serves both keys. Stages past it do
    // not affect the order.
    for (int k = 0; k < a.stageCount && k < 8; ++k)
        if ((c = Compare(a.texGen[k], b.texGen[k])) || (c = Compare(a.colorCombiners[k], b.colorCombiners[k])) ||
            (c = Compare(a.alphaCombiners[k], b.alphaCombiners[k])))
            return c < 0;
    return false;
}

// Needs the GL context that owns the shaders to be current. A shader still attached to a program
// is only marked by glDeleteShader and goes when that program does, so shaders may be deleted
// first. The map holds raw owning pointers, so the programs must be deleted before it is cleared.
void FixedFunctionCachesGLES::Clear()
{
    for (auto& e : vertexShaders)
        glDeleteShader(e.second);
    for (auto& e : fragmentShaders)
        glDeleteShader(e.second);
    for (auto& e : programs)
        delete e.second;
    programs.clear();
    vertexShaders.clear();
    fragmentShaders.clear();
}

FixedFunctionCachesGLES& GfxDeviceGLES::GetFixedFunctionCaches()
{
    return m_Renderer == kGfxRendererOpenGLES30 ? g_CachesES3 : g_CachesES2;
}

// Fills the built-in values, applies either the active program or a generated fixed-function one,
// then uploads the per-draw matrices through that program's slots. Callers must set vertex colour
// and topology state first, because the fixed-function key is built from it.
void GfxDeviceGLES::PrepareDrawStateImpl()
{
    // The ES 3.0 device shares this render-target layer, so it binds here too.
    m_RenderTargets->BindCurrentTarget();
    Matrix4x4f worldView;
    GetWorldViewMatrix(worldView);
    BuiltinShaderParamValues& p = m_BuiltinParamValues;

    if (m_FF.lighting)
    {
        p.SetVector(kShaderVecFFMatEmission, m_MatEmission);
        p.SetVector(kShaderVecFFMatAmbient, m_MatAmbient);
        p.SetVector(kShaderVecFFMatDiffuse, m_MatDiffuse);
        p.SetVector(kShaderVecFFMatSpecular, m_MatSpecular);
        p.SetVector(kShaderVecFFMatShininess, m_Shininess, m_Shininess, m_Shininess, m_Shininess);
    }
    if (m_FogParams.mode >= kFogLinear)
    {
        p.SetVector(kShaderVecFFFogColor, m_FogParams.color);
        const float d = m_FogParams.density;
        float z = 0.0f, w = 0.0f;
        if (m_FogParams.mode == kFogLinear)
        {
            // Linear fog is packed for distance * z + w. With start 10 and end 110, inv is 0.01, z
            // is -0.01 and w is 1.1, which gives 1 at distance 10 and 0 at 110. A range of 0.0001
            // or less sets both terms to 0 to avoid dividing by almost nothing.
            const float range = m_FogParams.end - m_FogParams.start;
            const float inv = std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
            z = -inv;
            w = m_FogParams.end * inv;
        }
        p.SetVector(kShaderVecFFFogParams, d * 1.2011224f, d * 1.4426950f, z, w);
    }
    p.SetVector(kShaderVecFFAlphaTestRef, m_AlphaRef, m_AlphaRef, m_AlphaRef, m_AlphaRef);

    UniformBlockTarget blocks;
    blocks.cache = GetUniformBlockCache();
    const ProgramParameters* params = nullptr;
    // Both pointers are required; if either is null, the draw falls back to fixed function.
    if (m_ActiveProgram && m_ActiveProgramParams)
    {
        GlslGpuProgramGLES::Apply(*m_ActiveProgram, *m_ActiveProgramParams, m_ActiveProgramValues.data());
        params = m_ActiveProgramParams;
        WriteBlockValues(blocks.cache, *params, m_ActiveProgramValues.data());
    }
    else
    {
        p.SetVector(kShaderVecFFColor, m_DefaultColor);
        for (int i = 0; i < m_TextureUnitCount && i < 8; ++i)
            p.SetVector(kShaderVecFFTextureEnvColor0 + i, m_Textures[i].color);

        // Only state that selects a generated program is copied. Colours and the alpha reference
        // travel as values instead, so changing them needs no new program.
        FixedFunctionStateGLES state;
        state.lighting = m_FF.lighting;
        state.separateSpecular = m_FF.separateSpecular;
        // A negative value is folded to 0, as for texGen below, so both give the same key.
        state.colorMaterial = std::max(m_FF.colorMaterial, 0);
        state.lightCount = m_FF.lightCount;
        std::copy(m_FF.lightTypes, m_FF.lightTypes + 8, state.lightTypes);
        state.vertexColors = m_VertexColors != 0;
        state.unitCount = std::min(m_TextureUnitCount, 8);
        for (int k = 0; k < state.unitCount; ++k)
        {
            const TextureUnitStateGLES& u = m_Textures[k];
            state.units[k].dimension = u.texDim;
            state.units[k].colorCombiner = (uint32_t)u.combColor;
            state.units[k].alphaCombiner = (uint32_t)u.combAlpha;
            state.units[k].texGen = std::max(u.texGen, 0);
            state.units[k].identityMatrix = u.identityMatrix != 0;
            state.units[k].projected = u.isProjected != 0;
        }
        state.alphaFunc = m_AlphaFunc;
        state.topology = m_Topology;
        const FixedFunctionKey key = BuildFixedFunctionKey(state, m_FogParams.mode);

        // Whole programs are looked up first. On a miss each shader is looked up separately, since
        // KeyLess can ignore fields for one kind of shader, and a new program may then reuse one
        // that is already compiled. Programs added here belong to the cache until Clear deletes
        // them.
        FixedFunctionCachesGLES& caches = GetFixedFunctionCaches();
        FixedFunctionProgramGLES* program = nullptr;
        auto it = caches.programs.find(key);
        if (it != caches.programs.end())
            program = it->second;
        else
        {
            const int level = m_Renderer == kGfxRendererOpenGLES30 ? 300 : 200;
            GLuint vs;
            auto vit = caches.vertexShaders.find(key);
            if (vit != caches.vertexShaders.end())
                vs = vit->second;
            else
            {
                vs = CompileGLSLShader(GL_VERTEX_SHADER, GenerateFFVertexShader(key, level));
                caches.vertexShaders[key] = vs;
            }
            GLuint fs;
            auto fit = caches.fragmentShaders.find(key);
            if (fit != caches.fragmentShaders.end())
                fs = fit->second;
            else
            {
                fs = CompileGLSLShader(GL_FRAGMENT_SHADER, GenerateFFFragmentShader(key, level));
                caches.fragmentShaders[key] = fs;
            }
            program = new FixedFunctionProgramGLES(vs, fs);
            caches.programs[key] = program;
        }
        // Static so that storage can carry over between draws; the contents are rewritten each
        // time. This rules out running it on two threads at once.
        static DynamicArray<uint8_t> s_Values;
        FillBuiltinValues(program->GetParams(), p, s_Values);
        program->Apply(s_Values.data(), blocks.cache);
        params = &program->GetParams();
        WriteBlockValues(blocks.cache, *params, s_Values.data());
    }
    // FindBlock returns -1 until this is set, so it has to come before the first UploadMatrix.
    blocks.params = params;
    SetBuiltinParamIndices(kShaderVertex, &params->GetBuiltinParams());

    const BuiltinShaderParamIndices& slots = params->GetBuiltinParams();
    const bool normalize = m_Normalization == 1;
    // In normalization mode 1 this factor scales the upper 3x3 before the inverse and normal
    // matrices are built. With a world scale of 2 and a factor of 0.5, the scale cancels and only
    // rotation is left.
    const float invScale = p.instanceScale[3];
    UploadMatrix(blocks, slots.mat[kShaderInstanceMatMVP], p.matrices[kShaderMatProj] * worldView);
    UploadMatrix(blocks, slots.mat[kShaderInstanceMatMV], worldView);
    UploadMatrix(blocks, slots.mat[kShaderInstanceMatTransMV], Transposed(worldView));
    // UploadMatrix would skip an unused slot anyway; testing here also saves the inversion.
    if (slots.mat[kShaderInstanceMatInvTransMV].index >= 0)
        UploadMatrix(blocks, slots.mat[kShaderInstanceMatInvTransMV],
                     Transposed(AffineInverse(normalize ? ScaledUpper3x3(worldView, invScale) : worldView)));
    UploadMatrix(blocks, slots.mat[kShaderInstanceMatM], m_World);
    if (slots.mat[kShaderInstanceMatInvM].index >= 0)
        UploadMatrix(blocks, slots.mat[kShaderInstanceMatInvM],
                     AffineInverse(normalize ? ScaledUpper3x3(m_World, invScale) : m_World));
    if (slots.mat[kShaderInstanceMatNormalMatrix].index >= 0)
    {
        const Matrix4x4f n = normalize ? ScaledUpper3x3(worldView, invScale) : worldView;
        float m3[9];
        // Without transposing, GL expects whole columns one after another, so row 0 of column 1
        // lands in m3[3].
        for (int col = 0; col < 3; ++col)
            for (int row = 0; row < 3; ++row)
                m3[col * 3 + row] = n.Get(row, col);
        UploadMatrix3(blocks, slots.mat[kShaderInstanceMatNormalMatrix], m3);
    }
    const BuiltinVectorParamSlot& scale = slots.vec[kShaderInstanceVecScale];
    // The clamp keeps the copy within the four floats of instanceScale; a colCount of 3 writes 12
    // bytes.
    if (scale.index >= 0 && blocks.cache && scale.cbNameId != -1)
        blocks.cache->SetConstant(blocks.FindBlock(scale.cbNameId), scale.index, p.instanceScale,
                                  std::clamp((int)scale.colCount, 1, 4) * 4);
    else if (scale.index >= 0)
    {
        switch (scale.colCount)
        {
        case 1: glUniform1fv(scale.index, 1, p.instanceScale); break;
        case 2: glUniform2fv(scale.index, 1, p.instanceScale); break;
        case 3: glUniform3fv(scale.index, 1, p.instanceScale); break;
        case 4: glUniform4fv(scale.index, 1, p.instanceScale); break;
        default: break;
        }
    }

    for (int i = 0; i < 8; ++i)
    {
        const BuiltinMatrixParamSlot& slot = slots.mat[kShaderInstanceMatTexture0 + i];
        if (slot.index < 0)
            continue;
        const TextureUnitStateGLES& u = m_Textures[i];
        Matrix4x4f m;
        // A program can have slots for units that are not in use; they get identity rather than a
        // leftover matrix.
        if (i >= m_TextureUnitCount)
            m.SetIdentity();
        else if (u.texGen == 3)
            m = u.textureMatrix * worldView;
        else if (u.texGen == 4 || u.texGen == 5)
        {
            // Modes 4 and 5 ignore the texture matrix and use worldView for directions, so scale
            // and translation are taken out. The length of the first world column stands for all
            // three axes, which holds only for uniform scale: 2 gives k = 0.5. A zero length gives
            // k = 0 instead of a division by zero.
            const float len = std::sqrt(m_World[0] * m_World[0] + m_World[1] * m_World[1] + m_World[2] * m_World[2]);
            const float k = len > 0.0f ? 1.0f / len : 0.0f;
            m = worldView;
            for (int col = 0; col < 3; ++col)
                for (int row = 0; row < 4; ++row)
                    m.Get(row, col) *= k;
            m.Get(0, 3) = m.Get(1, 3) = m.Get(2, 3) = 0.0f;
        }
        else if (u.texGen >= 0 && u.texGen <= 2)
        {
            if (u.identityMatrix)
                m.SetIdentity();
            else
                m = u.textureMatrix;
        }
        else
        {
            char text[48];
            std::snprintf(text, sizeof(text), "Unknown TexGen mode %d", u.texGen);
            ErrorString(text);
            m.SetIdentity();
        }
        UploadMatrix(blocks, slot, m);
    }

    // Runs after the built-in uploads so that a property aimed at the same uniform wins. The block
    // update comes last because it must see each SetConstant made for this draw.
    ApplyMaterialProperties();
    if (blocks.cache)
        blocks.cache->UpdateBuffers();
}

// Writes the queued properties to the active program, which must already be current, as it is
// after Apply in PrepareDrawStateImpl. Both lists are emptied even when no program is active, so a
// property lasts for one draw.
void GfxDeviceGLES::ApplyMaterialProperties()
{
    if (m_ActiveProgram && m_ActiveProgramParams)
    {
        const ProgramParameters& params = *m_ActiveProgramParams;
        for (const MaterialPropertyEntry& e : m_MaterialProperties)
        {
            if (e.valueIndex < 0 || (size_t)e.valueIndex >= m_MaterialValues.size())
                continue;
            // Floats left from this entry to the end of the list are counted to stop reads past
            // it. With 20 stored, an entry at 4 leaves 16, enough for a matrix; one at 8 leaves
            // 12, so a matrix there is skipped.
            const float* v = m_MaterialValues.data() + e.valueIndex;
            const size_t available = m_MaterialValues.size() - (size_t)e.valueIndex;
            if (e.rows == 0)
            {
                // A texture: its identifier is stored in the value's bits.
                for (const TextureParameter& t : params.GetTextureParams())
                    if (t.nameId == e.nameId)
                    {
                        TextureID id;
                        std::memcpy(&id, v, sizeof(id));
                        SetTexture(kShaderFragment, t.index, t.samplerIndex, id, t.dimension, INFINITY);
                        break;
                    }
                continue;
            }
            const ValueParameter* param = params.FindValueParam(e.nameId);
            if (!param)
                continue;
            // Entry and parameter must have the same shape, 4 rows for a matrix or 1 for a vector;
            // other combinations are dropped without a message. A vector needs four floats present
            // even when colCount is smaller.
            if (e.rows == 4 && param->rowCount == 4 && available >= 16)
                glUniformMatrix4fv(param->index, 1, GL_FALSE, v);
            else if (e.rows == 1 && param->rowCount == 1 && available >= 4)
                SetUniformVector(nullptr, param->index, v, param->colCount, param->type);
        }
    }
    m_MaterialProperties.clear();
    m_MaterialValues.clear();
}

// Immediate mode.

void GfxDeviceGLES::ImmediateBeginImpl(int mode)
{
    // Vertices left over from an undrawn list are dropped, but m_ImmediateCurrent is kept, so the
    // last colour, normal and coordinates still apply.
    m_ImmediateMode = mode;
    m_Immediate.clear();
}

// Waits for a multiple of 3 in mode 0 so that no triangle is cut, and of 4 otherwise, which keeps
// quads and the line pairs of mode 3 whole. The list can therefore pass the limit by up to four
// vertices.
bool GfxDeviceGLES::ImmediateNeedsFlush() const
{
    const size_t n = GetImmediateVertexCount();
    return n > kImmediateFlushVertexCount && n % (m_ImmediateMode == 0 ? 3 : 4) == 0;
}

// The position completes a vertex from the current colour, normal and coordinates, so those must
// be set before this call. The flush test runs before the new vertex is added, while the list ends
// on a whole primitive.
void GfxDeviceGLES::ImmediateVertex(float x, float y, float z)
{
    if (ImmediateNeedsFlush())
    {
        const int mode = m_ImmediateMode;
        ImmediateEnd();
        ImmediateBegin(mode);
    }
    m_ImmediateCurrent.vertex[0] = x;
    m_ImmediateCurrent.vertex[1] = y;
    m_ImmediateCurrent.vertex[2] = z;
    const size_t used = m_Immediate.size();
    m_Immediate.resize_uninitialized(used + (size_t)m_ImmediateStride);
    // Copying just the stride lets a device with fewer coordinate sets store shorter records from
    // the same current vertex.
    std::memcpy(m_Immediate.data() + used, &m_ImmediateCurrent, (size_t)m_ImmediateStride);
}

void GfxDeviceGLES::ImmediateNormal(float x, float y, float z)
{
    m_ImmediateCurrent.normal[0] = x;
    m_ImmediateCurrent.normal[1] = y;
    m_ImmediateCurrent.normal[2] = z;
}

void GfxDeviceGLES::ImmediateColor(float r, float g, float b, float a)
{
    const float v[4] = {r, g, b, a};
    // Clamping comes before the cast because converting an out-of-range float to uint8_t is
    // undefined. The fraction is cut off: 0.5 gives 127.5 and is stored as 127.
    for (int i = 0; i < 4; ++i)
        m_ImmediateCurrent.color[i] = v[i] < 0.0f ? 0 : (v[i] > 1.0f ? 255 : (uint8_t)(v[i] * 255.0f));
}

void GfxDeviceGLES::ImmediateTexCoordAll(float x, float y, float z)
{
    for (int i = 0; i < 8; ++i)
    {
        m_ImmediateCurrent.texCoords[i][0] = x;
        m_ImmediateCurrent.texCoords[i][1] = y;
        m_ImmediateCurrent.texCoords[i][2] = z;
    }
}

void GfxDeviceGLES::ImmediateTexCoord(int unit, float x, float y, float z)
{
    if (unit < 0 || unit >= 8)
    {
        ErrorString("Invalid unit for texcoord");
        return;
    }
    m_ImmediateCurrent.texCoords[unit][0] = x;
    m_ImmediateCurrent.texCoords[unit][1] = y;
    m_ImmediateCurrent.texCoords[unit][2] = z;
}

// Copies the list into the dynamic vertex buffer, points the attributes at it, prepares the draw
// state and draws. An empty list returns before any GL state is touched.
void GfxDeviceGLES::ImmediateEndImpl()
{
    const int n = (int)GetImmediateVertexCount();
    if (n == 0)
        return;
    DisableAllVertexAttribArraysGLES2();
    // Immediate mode keeps the client-memory buffer on both devices.
    DynamicGLES2VBO& dynamic = *static_cast<DynamicGLES2VBO*>(GfxDeviceGLES::GetDynamicVBO());
    const size_t bytes = m_Immediate.size();
    uint8_t* dst = static_cast<uint8_t*>(dynamic.Lock(GL_ARRAY_BUFFER, bytes));
    std::memcpy(dst, m_Immediate.data(), bytes);
    const GLuint vb = dynamic.Unlock();
    // With a buffer name, attribute pointers are offsets from 0; with 0 they are client addresses,
    // so dst must stay valid until the draw is issued.
    const uint8_t* base = vb ? nullptr : dst;

    if (m_ImmediateMode == 2 && !m_QuadElementBuffer)
    {
        glGenBuffers(1, &m_QuadElementBuffer);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_QuadElementBuffer);
        // The 12288 bytes hold 6144 16-bit indices, enough for 1024 quads or 4096 vertices. The
        // buffer is filled once, at the first quad draw, and then reused.
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, 12288, m_QuadIndexTable, GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    glBindBuffer(GL_ARRAY_BUFFER, vb);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_ImmediateMode == 2 ? m_QuadElementBuffer : 0);
    const GLsizei stride = (GLsizei)sizeof(ImmediateVertexGLES);
    glEnableVertexAttribArray(0);
    // Position is at byte 0, normal at 12, colour at 24 and coordinate sets from 28 in steps of
    // 12, so set 3 is at 64. These numbers must follow any change to ImmediateVertexGLES.
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, base + 0);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, stride, base + 12);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + 24);
    // With a limit of 8 vertex attributes, 3 + i must stay below 8, so only sets 0 to 4 are
    // enabled.
    for (int i = 0; i < 8 && i < gGraphicsCaps.maxTextureImageUnits && 3 + i < gGraphicsCaps.maxVertexAttributes; ++i)
    {
        glEnableVertexAttribArray(3 + i);
        glVertexAttribPointer(3 + i, 3, GL_FLOAT, GL_FALSE, stride, base + 28 + 12 * i);
    }
    SetVertexColorsFromChannel(true);
    SetTopologyForPrograms(m_ImmediateMode == 1 ? kPrimitiveTriangleStrip
                                                : (m_ImmediateMode == 3 ? kPrimitiveLines : kPrimitiveTriangles));
    PrepareDrawState();
    ImmediateDrawPrimitives(n);
    // A buffer left bound would make GL read later client-memory pointers as offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    DisableAllVertexAttribArraysGLES2();
    m_Immediate.clear();
}

// The draw and its statistics; quads read the element buffer bound by the caller.
void GfxDeviceGLES::ImmediateDrawPrimitives(int n)
{
    // Stays -1 for an unknown mode, which draws nothing and is left out of the statistics.
    int primitives = -1;
    const uint64_t start = GetTicks();
    switch (m_ImmediateMode)
    {
    case 0:
        glDrawArrays(GL_TRIANGLES, 0, n);
        primitives = n / 3;
        break;
    case 1:
        glDrawArrays(GL_TRIANGLE_STRIP, 0, n);
        primitives = std::max(n - 2, 0);
        break;
    case 2:
        // Every four vertices use six indices, two triangles: 8 vertices give 12 indices and 4
        // primitives.
        glDrawElements(GL_TRIANGLES, (n / 4) * 6, GL_UNSIGNED_SHORT, nullptr);
        primitives = n / 2;
        break;
    case 3:
        glDrawArrays(GL_LINES, 0, n);
        primitives = n / 2;
        break;
    default: break;
    }
    if (primitives >= 0)
    {
        m_Stats.AddDrawCall(primitives, n);
        // This is the time spent issuing the GL call; the GPU may carry out the draw later.
        m_Stats.GetDrawStats().drawTime += (int64_t)(GetTicks() - start);
    }
}
