/*
 * Stores shader property values by name and resolves names to values for drawing. Each texture
 * entry points at two companion vectors, "_ST" and "_TexelSize", which sit in m_Vectors unless
 * they are built-in, so texture changes reach ordinary vector lookups. The static Find functions
 * search the given sheet before the global one, end in a shared default and report the deciding
 * stage in source; the virtual lookups call them with this sheet. Companion pointers depend on
 * std::map keeping its nodes in place, so a vector must not be erased while a texture entry points
 * at it.
 */
#include "Runtime/shaders/RuntimePropertySheet.h"

#include "Runtime/foundation/LogReport.h"
#include "Runtime/shaders/ShaderTexture.h"
#include "Runtime/shaders/TextureEnvironment.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace Lumaform
{
namespace
{
// Lookup defaults; never written.
const float kZeroFloat = 0.0f;
const Vector4f kZeroVector(0, 0, 0, 0);
const int kZeroBuffer = 0;

// The function-local static gives FindMatrixValue a pointer that stays valid after the call, so
// failed matrix lookups can return it directly.
const Matrix4x4f& IdentityMatrix()
{
    static const Matrix4x4f m;
    return m;
}

bool IsBuiltinId(FastPropertyName name)
{
    // The id -1 becomes 0xFFFFFFFF as unsigned and would pass the range test, so "no name" has to
    // be excluded first.
    return name.index != -1 && (uint32_t)name.index >= 0x40000000u;
}

// Views the four floats in place, so the reference lives only as long as the array behind v. It
// relies on Vector4f being laid out as four consecutive floats.
const Vector4f& AsVector(const float* v)
{
    return *reinterpret_cast<const Vector4f*>(v);
}

void SetFloats(float* dst, float x, float y, float z, float w)
{
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
    dst[3] = w;
}

// For kTexDimAny even an environment with texture id 0 fits. A specific dimension needs a nonzero
// id and an equal dimension. FindTexEnv asks this at its search stages to decide whether to go on.
bool Fits(const TextureEnvironment& env, int dimension)
{
    return dimension == kTexDimAny || (env.m_TextureID != 0 && env.m_TextureDimension == dimension);
}
} // namespace

// The maps are copied by value but the texture environments are duplicated. m_Vectors has to be
// filled before the body runs: EnsureTextureCompanions then finds the "_ST" and "_TexelSize"
// values already present and points at this sheet's copies. m_Owner keeps its null default, so the
// copy starts without an owner.
RuntimePropertySheet::RuntimePropertySheet(const RuntimePropertySheet& o)
    : ThreadSharedObject(), ShaderValueLookup(), m_Floats(o.m_Floats), m_Vectors(o.m_Vectors), m_Arrays(o.m_Arrays),
      m_ValueStore(o.m_ValueStore), m_ColorNames(o.m_ColorNames), m_Buffers(o.m_Buffers)
{
    for (const auto& kv : o.m_TexEnvs)
    {
        TextureProperty& entry = m_TexEnvs[kv.first];
        entry.texEnv = new TextureEnvironment(*kv.second.texEnv);
        // The duplicated environment has to name its new sheet as owner, not the sheet it was
        // copied from.
        entry.texEnv->m_OwnerSheet = this;
        EnsureTextureCompanions(kv.first, entry);
        // A built-in companion is one shared array, so both sheets can hold the same pointer. The
        // test skips that case, because memcpy does not allow source and destination to overlap.
        if (kv.second.scaleOffsetValue && entry.scaleOffsetValue != kv.second.scaleOffsetValue)
            memcpy(entry.scaleOffsetValue, kv.second.scaleOffsetValue, sizeof(float) * 4);
        if (kv.second.texelSizeValue && entry.texelSizeValue != kv.second.texelSizeValue)
            memcpy(entry.texelSizeValue, kv.second.texelSizeValue, sizeof(float) * 4);
        // Keep following the texture's UV scale into this sheet's "_ST".
        if (kv.second.texEnv->m_STVector)
            entry.texEnv->m_STVector = entry.scaleOffsetValue;
    }
}

RuntimePropertySheet::~RuntimePropertySheet()
{
    // The environments are owned through raw pointers. The companion pointers are not freed, since
    // they lead into m_Vectors or the built-in values.
    for (auto& kv : m_TexEnvs)
        delete kv.second.texEnv;
}

// Returning a reference means a missing name has to yield a static zero instead of a temporary. A
// stored 0 looks the same to the caller; HasProperty tells whether the name is stored at all.
const float& RuntimePropertySheet::GetFloat(FastPropertyName name) const
{
    auto it = m_Floats.find(name);
    return it != m_Floats.end() ? it->second : kZeroFloat;
}

// An index outside 0 to 3 is ignored and creates nothing. An unknown name starts from zero, so
// setting index 2 to 5 stores (0, 0, 5, 0). The write steps from x through memory and needs x, y,
// z and w to be adjacent.
void RuntimePropertySheet::SetVectorComponent(FastPropertyName name, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    auto it = m_Vectors.find(name);
    if (it == m_Vectors.end())
        it = m_Vectors.emplace(name, Vector4f(0, 0, 0, 0)).first;
    (&it->second.x)[index] = value;
}

const Vector4f& RuntimePropertySheet::GetVector(FastPropertyName name) const
{
    auto it = m_Vectors.find(name);
    return it != m_Vectors.end() ? it->second : kZeroVector;
}

// Array values share one float pool, and m_Arrays keeps an offset and a count, because an offset
// survives a reallocation of the pool and a pointer would not. An equal or smaller count reuses
// the existing run, a larger one moves to the end. With one 16-float array at offset 0, setting 32
// floats under that name gives offset 16, count 32 and a pool of 48.
void RuntimePropertySheet::SetArray(FastPropertyName name, int count, const float* values)
{
    // Invalid input leaves a stored array as it was. A count of 0 with null values is accepted and
    // records an empty array.
    if (count < 0 || (count > 0 && values == nullptr))
        return;
    auto it = m_Arrays.find(name);
    if (it == m_Arrays.end() || it->second.count < count)
    {
        // Append a new run; an outgrown old run stays unreferenced.
        int offset = (int)m_ValueStore.size();
        m_ValueStore.reserve(m_ValueStore.size() + (size_t)count);
        m_ValueStore.insert(m_ValueStore.end(), values, values + count);
        m_Arrays[name] = ArrayRange{offset, count};
        return;
    }
    std::copy(values, values + count, m_ValueStore.begin() + it->second.offset);
    // A shorter count also forgets the run's old length. After 32 and then 16 floats, setting 32
    // again counts as growth and appends a new run.
    it->second.count = count;
}

// The pointer leads into the shared pool, so a later SetArray that appends, even for another name,
// can leave it dangling. When the name is missing outCount is not written, so callers must test
// for null before they use the count.
const float* RuntimePropertySheet::GetArray(FastPropertyName name, int* outCount) const
{
    auto it = m_Arrays.find(name);
    if (it == m_Arrays.end())
        return nullptr;
    if (outCount)
        *outCount = it->second.count;
    return m_ValueStore.data() + it->second.offset;
}

// Handle 0 doubles as "no buffer", which is how FindBufferValue knows to keep searching.
const int& RuntimePropertySheet::GetBuffer(FastPropertyName name) const
{
    auto it = m_Buffers.find(name);
    return it != m_Buffers.end() ? it->second : kZeroBuffer;
}

// A name known only as a colour does not count as a property. Companion names do count, because
// creating a texture entry adds them to m_Vectors.
bool RuntimePropertySheet::HasProperty(FastPropertyName name) const
{
    return m_Floats.count(name) || m_Vectors.count(name) || m_Arrays.count(name) || m_TexEnvs.count(name) ||
           m_Buffers.count(name);
}

// --- textures -------------------------------------------------------------------

RuntimePropertySheet::TextureProperty& RuntimePropertySheet::GetOrCreateTextureProperty(FastPropertyName name)
{
    auto it = m_TexEnvs.find(name);
    if (it != m_TexEnvs.end())
        return it->second;
    // The returned reference stays valid while more textures are added, since std::map does not
    // move its nodes. A new entry leaves here with both companions set; the scale and offset
    // setters write through them without a null test.
    TextureProperty& entry = m_TexEnvs[name];
    entry.texEnv = new TextureEnvironment(kTexDimNone, kTexDimAny);
    entry.texEnv->m_OwnerSheet = this;
    EnsureTextureCompanions(name, entry);
    return entry;
}

// Fills just the companion pointers that are still null, so repeated calls change nothing. For a
// texture "_MainTex" it looks for "_MainTex_ST" and "_MainTex_TexelSize". A companion that is a
// built-in vector is tied to the shared built-in storage, any other to this sheet's m_Vectors.
void RuntimePropertySheet::EnsureTextureCompanions(FastPropertyName name, TextureProperty& entry)
{
    struct Companion
    {
        // A pointer to member lets one loop fill both fields of the entry.
        float* TextureProperty::*slot;
        const char* suffix;
        Vector4f initial;
    };
    const Companion companions[2] = {{&TextureProperty::scaleOffsetValue, "_ST", Vector4f(1, 1, 0, 0)},
                                     {&TextureProperty::texelSizeValue, "_TexelSize", Vector4f(1, 1, 1, 1)}};
    for (const Companion& c : companions)
    {
        if (entry.*c.slot)
            continue;
        std::string companionName = std::string(name.GetName()) + c.suffix;
        int builtin = GetBuiltinVectorParamIndex(companionName.c_str());
        if (builtin != -1)
        {
            entry.*c.slot = GetBuiltinParamValues().GetVector(builtin);
            continue;
        }
        FastPropertyName companion(companionName.c_str());
        // An existing vector is left alone by emplace, so an "_ST" set before the texture, or
        // taken over by the copy constructor, survives. The initial value is used for a new name
        // only.
        auto it = m_Vectors.emplace(companion, c.initial).first;
        entry.*c.slot = &it->second.x;
    }
}

// Scale is multiplied by the UV scale and the offset is passed through: placement (2, 3, 0.1, 0.2)
// with UV scale (0.5, 1) gives (1, 3, 0.1, 0.2). It has to run after a change to either input, or
// shaders read the old "_ST".
void RuntimePropertySheet::RecomputeST(TextureProperty& entry)
{
    const TextureEnvironment& env = *entry.texEnv;
    if (entry.scaleOffsetValue)
        SetFloats(entry.scaleOffsetValue, env.m_Placement[0] * env.m_UVScale[0], env.m_Placement[1] * env.m_UVScale[1],
                  env.m_Placement[2], env.m_Placement[3]);
}

// A mismatch is logged and nothing is undone, so the texture stays assigned. FindTexEnv later
// passes over it when a shader asks for a different dimension.
void RuntimePropertySheet::CheckDimension(FastPropertyName name, const TextureEnvironment& env,
                                          ShaderTexture* texture) const
{
    if (!texture || env.m_PropertyDimension == kTexDimAny || env.m_PropertyDimension == texture->GetDimension())
        return;
    std::string message = std::string("Error assigning ") + GetTextureDimensionName(texture->GetDimension()) +
                          " texture to " + GetTextureDimensionName(env.m_PropertyDimension) + " texture property '" +
                          name.GetName() + "': Dimensions must match";
    ErrorString(message);
}

namespace
{
// Changes the environment and the texel size together so that they describe the same texture.
// EnsureTextureCompanions must have run before, because texelSizeValue is written without a null
// test. A null texture sets id 0 and a texel size of all ones.
void AssignTexture(RuntimePropertySheet::TextureProperty& entry, ShaderTexture* texture)
{
    if (texture)
    {
        entry.texEnv->SetTexture(texture->GetTextureID(), texture->GetDimension(), texture, entry.scaleOffsetValue);
        SetFloats(entry.texelSizeValue, texture->GetTexelSizeX(), texture->GetTexelSizeY(),
                  (float)texture->GetGLWidth(), (float)texture->GetGLHeight());
    }
    else
    {
        entry.texEnv->SetTexture(0, kTexDimNone, nullptr, entry.scaleOffsetValue);
        SetFloats(entry.texelSizeValue, 1, 1, 1, 1);
    }
}
} // namespace

// RecomputeST comes after the assignment so that "_ST" is built from the environment as the
// assignment left it. The old scale and offset are not passed in, unlike in
// SetTextureWithPlacement.
void RuntimePropertySheet::SetTexture(FastPropertyName name, ShaderTexture* texture)
{
    TextureProperty& entry = GetOrCreateTextureProperty(name);
    EnsureTextureCompanions(name, entry);
    AssignTexture(entry, texture);
    CheckDimension(name, *entry.texEnv, texture);
    RecomputeST(entry);
}

void RuntimePropertySheet::SetTextureWithPlacement(FastPropertyName name, ShaderTexture* texture, float scaleX,
                                                   float scaleY, float offsetX, float offsetY)
{
    TextureProperty& entry = GetOrCreateTextureProperty(name);
    EnsureTextureCompanions(name, entry);
    AssignTexture(entry, texture);
    // Placement goes into the environment first; RecomputeST then derives "_ST" from it. Swapping
    // these steps would publish the previous placement.
    entry.texEnv->SetOffset(offsetX, offsetY);
    entry.texEnv->SetScale(scaleX, scaleY);
    RecomputeST(entry);
    CheckDimension(name, *entry.texEnv, texture);
}

// Serves textures known by id alone. The environment gets no texture object, so the caller
// supplies the sizes and the UV scale, and the texture is taken as 2D. With id 0 the entry is
// cleared and the size and UV arguments are ignored.
void RuntimePropertySheet::SetTextureById(FastPropertyName name, uint32_t textureID, int width, int height,
                                          float texelWidth, float texelHeight, float uvScaleX, float uvScaleY)
{
    TextureProperty& entry = GetOrCreateTextureProperty(name);
    EnsureTextureCompanions(name, entry);
    if (textureID != 0)
    {
        entry.texEnv->SetTexture(textureID, kTexDim2D, nullptr, entry.scaleOffsetValue);
        entry.texEnv->SetUVScale(uvScaleX, uvScaleY);
        SetFloats(entry.texelSizeValue, texelWidth, texelHeight, (float)width, (float)height);
    }
    else
    {
        entry.texEnv->SetTexture(0, kTexDimNone, nullptr, entry.scaleOffsetValue);
        SetFloats(entry.texelSizeValue, 1, 1, 1, 1);
    }
    RecomputeST(entry);
}

// Updates the first two "_ST" floats in place and leaves the offset alone. The environment
// receives the plain scale and the companion the scaled one: x = 4 with a UV scale of 0.5 stores
// 2.
void RuntimePropertySheet::SetTextureScale(FastPropertyName name, float x, float y)
{
    TextureProperty& entry = GetOrCreateTextureProperty(name);
    entry.texEnv->SetScale(x, y);
    entry.scaleOffsetValue[0] = x * entry.texEnv->m_UVScale[0];
    entry.scaleOffsetValue[1] = y * entry.texEnv->m_UVScale[1];
}

void RuntimePropertySheet::SetTextureOffset(FastPropertyName name, float x, float y)
{
    TextureProperty& entry = GetOrCreateTextureProperty(name);
    entry.texEnv->SetOffset(x, y);
    entry.scaleOffsetValue[2] = x;
    entry.scaleOffsetValue[3] = y;
}

// Components 0 and 1 are the scale and take the UV scale into account; 2 and 3 are the offset and
// are stored as given. A bad index returns before a texture entry would be created.
void RuntimePropertySheet::SetTextureScaleOffsetComponent(FastPropertyName name, int index, float value)
{
    if (index < 0 || index > 3)
        return;
    TextureProperty& entry = GetOrCreateTextureProperty(name);
    entry.texEnv->SetScaleOffsetComponent(index, value);
    entry.scaleOffsetValue[index] = index < 2 ? value * entry.texEnv->m_UVScale[index] : value;
}

// The sheet keeps ownership of the returned environment. Null means that the name has no texture
// entry, which differs from an entry holding no texture.
TextureEnvironment* RuntimePropertySheet::GetTexEnv(FastPropertyName name) const
{
    auto it = m_TexEnvs.find(name);
    return it != m_TexEnvs.end() ? it->second.texEnv : nullptr;
}

const RuntimePropertySheet::TextureProperty* RuntimePropertySheet::FindTextureProperty(FastPropertyName name) const
{
    auto it = m_TexEnvs.find(name);
    return it != m_TexEnvs.end() ? &it->second : nullptr;
}

// --- other ------------------------------------------------------------------------

void RuntimePropertySheet::LerpProperties(const RuntimePropertySheet& start, const RuntimePropertySheet& end, float t)
{
    // Names in start decide what is written: one missing from end blends toward zero, and one
    // found only in end is left out. With start 2, end 4 and t = 0.25 the result is 0.75 * 2 +
    // 0.25 * 4 = 2.5; without an end value it is 1.5. t is not clamped, and arrays, buffers and
    // texture assignments are not blended.
    for (const auto& kv : start.m_Floats)
    {
        auto e = end.m_Floats.find(kv.first);
        float ev = e != end.m_Floats.end() ? e->second : 0.0f;
        m_Floats[kv.first] = (1 - t) * kv.second + t * ev;
    }
    for (const auto& kv : start.m_Vectors)
    {
        auto e = end.m_Vectors.find(kv.first);
        Vector4f ev = e != end.m_Vectors.end() ? e->second : Vector4f(0, 0, 0, 0);
        const Vector4f& sv = kv.second;
        SetVector(kv.first, Vector4f((1 - t) * sv.x + t * ev.x, (1 - t) * sv.y + t * ev.y, (1 - t) * sv.z + t * ev.z,
                                     (1 - t) * sv.w + t * ev.w));
    }
}

int RuntimePropertySheet::GetMemoryUsage() const
{
    return 172 + 8 * (int)m_Floats.size() + 20 * (int)m_Vectors.size() + 12 * (int)m_Arrays.size() +
           (int)m_ValueStore.size() + 16 * (int)m_TexEnvs.size() + 8 * (int)m_ColorNames.size() +
           8 * (int)m_Buffers.size();
}

// --- lookups for passes ---------------------------------------------------------------

const float& RuntimePropertySheet::FindFloatValue(const RuntimePropertySheet* sheet, FastPropertyName name, int& source)
{
    // A missing name gets its own source code, so callers can tell it from a name that was looked
    // up and not found.
    if (name.index == -1)
    {
        source = kShaderValueNoName;
        return kZeroFloat;
    }
    // Built-in ids never reach the sheets. An index beyond the table ends as not found instead of
    // reading past it.
    if (IsBuiltinId(name))
    {
        // A float reads the x of the built-in vector, whatever the tag.
        int index = name.BuiltinIndex();
        if (index < kShaderVecCount)
        {
            source = kShaderValueBuiltin;
            return GetBuiltinParamValues().GetVector(index)[0];
        }
        source = kShaderValueNotFound;
        return kZeroFloat;
    }
    if (sheet)
    {
        // Presence decides, not the value, so a 0 stored on the sheet still hides a global value.
        auto it = sheet->m_Floats.find(name);
        if (it != sheet->m_Floats.end())
        {
            source = kShaderValueFromSheet;
            return it->second;
        }
    }
    if (const RuntimePropertySheet* global = GetGlobalProperties())
    {
        auto it = global->m_Floats.find(name);
        if (it != global->m_Floats.end())
        {
            source = kShaderValueFromGlobal;
            return it->second;
        }
    }
    source = kShaderValueNotFound;
    return kZeroFloat;
}

// Follows the same chain as FindFloatValue. The reference leads to live storage, so a later
// SetVector on the found name changes what its holder reads.
const Vector4f& RuntimePropertySheet::FindVectorValue(const RuntimePropertySheet* sheet, FastPropertyName name,
                                                      int& source)
{
    if (name.index == -1)
    {
        source = kShaderValueNoName;
        return kZeroVector;
    }
    if (IsBuiltinId(name))
    {
        int index = name.BuiltinIndex();
        if (index < kShaderVecCount)
        {
            source = kShaderValueBuiltin;
            return AsVector(GetBuiltinParamValues().GetVector(index));
        }
        source = kShaderValueNotFound;
        return kZeroVector;
    }
    if (sheet)
    {
        auto it = sheet->m_Vectors.find(name);
        if (it != sheet->m_Vectors.end())
        {
            source = kShaderValueFromSheet;
            return it->second;
        }
    }
    if (const RuntimePropertySheet* global = GetGlobalProperties())
    {
        auto it = global->m_Vectors.find(name);
        if (it != global->m_Vectors.end())
        {
            source = kShaderValueFromGlobal;
            return it->second;
        }
    }
    source = kShaderValueNotFound;
    return kZeroVector;
}

// Asks for kTexDimAny, which Fits accepts at once, so the first environment found is returned even
// if it holds no texture.
TextureEnvironment& RuntimePropertySheet::FindTextureValue(FastPropertyName name, const RuntimePropertySheet* sheet)
{
    int source;
    return FindTexEnv(sheet, name, kTexDimAny, source);
}

// A plain name is tried on the sheet, then through the default texture its environment names, then
// on the global sheet, and last comes the default environment of the dimension. Stages that do not
// fit are passed over: a sheet entry with a 2D texture does not answer a request for another
// specific dimension. The caller therefore gets an environment in every case.
TextureEnvironment& RuntimePropertySheet::FindTexEnv(const RuntimePropertySheet* sheet, FastPropertyName name,
                                                     int dimension, int& source)
{
    // An unknown dimension is treated as "any", which also keeps the index passed to
    // GetDefaultTexEnv within range.
    if (dimension < 0 || dimension > kTexDimAny)
        dimension = kTexDimAny;
    const RuntimePropertySheet* global = GetGlobalProperties();
    if (IsBuiltinId(name))
    {
        if (name.IsBuiltinTexEnv() && name.BuiltinIndex() < kShaderTexEnvCount)
        {
            TextureEnvironment& env = GetBuiltinTexEnv(name.BuiltinIndex());
            if (Fits(env, dimension))
            {
                source = kShaderValueBuiltin;
                return env;
            }
        }
    }
    else if (name.index != -1)
    {
        if (TextureEnvironment* env = sheet ? sheet->GetTexEnv(name) : nullptr)
        {
            if (Fits(*env, dimension))
            {
                source = kShaderValueFromSheet;
                return *env;
            }
            // Nothing usable assigned: try the property's default texture.
            FastPropertyName def = env->m_DefaultTextureName;
            // The default is either a built-in texture or a name on the global sheet. If neither
            // fits, the search continues below with the property's own name.
            if (def.IsBuiltinTexEnv() && def.BuiltinIndex() < kShaderTexEnvCount)
            {
                TextureEnvironment& b = GetBuiltinTexEnv(def.BuiltinIndex());
                if (Fits(b, dimension))
                {
                    source = kShaderValueBuiltin;
                    return b;
                }
            }
            else if (def.IsValid() && !def.IsBuiltin() && global)
            {
                TextureEnvironment* g = global->GetTexEnv(def);
                if (g && Fits(*g, dimension))
                {
                    source = kShaderValueFromGlobal;
                    return *g;
                }
            }
        }
        if (TextureEnvironment* g = global ? global->GetTexEnv(name) : nullptr)
        {
            if (Fits(*g, dimension))
            {
                source = kShaderValueFromGlobal;
                return *g;
            }
        }
    }
    source = kShaderValueNotFound;
    return GetDefaultTexEnv(dimension);
}

// Describes the first environment found without a Fits test, so an empty one on the sheet still
// hides the global one. Pass uses the texgen mode to choose vertex channels.
void RuntimePropertySheet::FindTexEnvInfo(const RuntimePropertySheet* sheet, FastPropertyName name, int& dimension,
                                          int& texGen)
{
    const TextureEnvironment* env = nullptr;
    if (IsBuiltinId(name))
    {
        if (name.IsBuiltinTexEnv() && name.BuiltinIndex() < kShaderTexEnvCount)
            env = &GetBuiltinTexEnv(name.BuiltinIndex());
    }
    else
    {
        env = sheet ? sheet->GetTexEnv(name) : nullptr;
        if (!env && GetGlobalProperties())
            env = GetGlobalProperties()->GetTexEnv(name);
    }
    dimension = env ? env->m_TextureDimension : -1;
    texGen = env ? env->m_TexGen : -1;
}

// An array shorter than wantedCount is passed over, unless more than 16 floats are wanted; then it
// is returned and count says how many are valid. Wanting 16 with 12 stored moves on to the next
// sheet, while wanting 64 with 32 stored returns 32. The identity fallback caps count at 16, the
// size of one matrix, so callers must read no more than count.
const float* RuntimePropertySheet::FindMatrixValue(const RuntimePropertySheet* sheet, FastPropertyName name,
                                                   int wantedCount, int& count, int& source)
{
    int capped = std::min(std::max(wantedCount, 0), 16);
    if (name.index == -1)
    {
        source = kShaderValueNoName;
        count = capped;
        return IdentityMatrix().GetPtr();
    }
    if (IsBuiltinId(name))
    {
        int index = name.BuiltinIndex();
        if (index < kShaderMatCount)
        {
            source = kShaderValueBuiltin;
            count = capped;
            return GetBuiltinParamValues().matrices[index].GetPtr();
        }
    }
    else
    {
        const RuntimePropertySheet* sheets[2] = {sheet, GetGlobalProperties()};
        for (int i = 0; i < 2; ++i)
        {
            if (!sheets[i])
                continue;
            int length = 0;
            const float* values = sheets[i]->GetArray(name, &length);
            if (values && (wantedCount > 16 || length >= wantedCount))
            {
                source = i == 0 ? kShaderValueFromSheet : kShaderValueFromGlobal;
                count = std::min(wantedCount, length);
                return values;
            }
        }
    }
    source = kShaderValueNotFound;
    count = capped;
    return IdentityMatrix().GetPtr();
}

// A zero handle on the sheet does not hide a global one, unlike floats and vectors, where a stored
// entry wins whatever its value.
const int& RuntimePropertySheet::FindBufferValue(const RuntimePropertySheet* sheet, FastPropertyName name, int& source)
{
    if (name.index == -1)
    {
        source = kShaderValueNoName;
        return kZeroBuffer;
    }
    if (sheet)
    {
        const int& h = sheet->GetBuffer(name);
        if (h != 0)
        {
            source = kShaderValueFromSheet;
            return h;
        }
    }
    if (const RuntimePropertySheet* global = GetGlobalProperties())
    {
        const int& h = global->GetBuffer(name);
        if (h != 0)
        {
            source = kShaderValueFromGlobal;
            return h;
        }
    }
    source = kShaderValueNotFound;
    return kZeroBuffer;
}

// The pointer is not null even for a missing name; it then leads to the shared zero, and source is
// the way to tell.
const float* RuntimePropertySheet::FindFloat(int nameId, int& source) const
{
    return &FindFloatValue(this, MakeFastPropertyName(nameId), source);
}

const float* RuntimePropertySheet::FindVector(int nameId, int& source) const
{
    return &FindVectorValue(this, MakeFastPropertyName(nameId), source).x;
}

const float* RuntimePropertySheet::FindMatrix(int nameId, int wantedCount, int& count, int& source) const
{
    return FindMatrixValue(this, MakeFastPropertyName(nameId), wantedCount, count, source);
}

// Reports two origins: the return value for the texture and matrixSource for its matrix, where -1
// means that the environment names no matrix. texEnv receives the address of the live environment,
// not of a copy.
int RuntimePropertySheet::PrepareTextureBinding(int nameId, int dimension, TextureBindingRecord& out,
                                                const void*& texEnv, int& matrixSource) const
{
    int source;
    const TextureEnvironment& env = FindTexEnv(this, MakeFastPropertyName(nameId), dimension, source);
    env.PrepareBinding(nameId, -1, this, out);
    texEnv = &env;
    matrixSource = -1;
    if (env.m_MatrixName.IsValid())
    {
        int count;
        // Called for matrixSource alone; the matrix pointer and the count are dropped.
        FindMatrixValue(this, env.m_MatrixName, 16, count, matrixSource);
    }
    return source;
}

const uint32_t* RuntimePropertySheet::FindBuffer(int nameId, int& source) const
{
    // C++ allows an int to be read through its unsigned counterpart, so the stored handle can be
    // exposed without a copy.
    return reinterpret_cast<const uint32_t*>(&FindBufferValue(this, MakeFastPropertyName(nameId), source));
}
} // namespace Lumaform
