#pragma once
// The saved form of a material's values ("m_SavedProperties"): textures
// with placement, floats and colours keyed by property name. Colours are
// stored in gamma space.
#include "Runtime/foundation/math/Color.h"
#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/shaders/FastPropertyName.h"

#include <map>

class ShaderTexture;

namespace Lumaform
{
class RuntimePropertySheet;
}

// A texture object reference by instance ID, serialized as "PPtr<Texture>".
struct ShaderTextureRef
{
    static constexpr bool kIsTransferPPtr = true;
    static const char* GetTypeString() { return "PPtr<Texture>"; }

    ShaderTextureRef() = default;
    explicit ShaderTextureRef(int instanceID) : m_InstanceID(instanceID) {}
    int GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int id) { m_InstanceID = id; }
    // The texture object, through the resolver the texture system installs;
    // null without one or for an ID that names no texture.
    ShaderTexture* Resolve() const;

    int m_InstanceID = 0;
};

typedef ShaderTexture* (*ShaderTextureResolverFn)(int instanceID);
void SetShaderTextureResolver(ShaderTextureResolverFn resolver);

// The player's colour space (1 linear, else gamma), installed by the player
// settings; gamma until then.
typedef int (*ActiveColorSpaceFn)();
void SetActiveColorSpaceQuery(ActiveColorSpaceFn query);
int GetActiveColorSpace();
enum
{
    kGammaColorSpace = 0,
    kLinearColorSpace = 1
};

struct KavraTexEnv
{
    static const char* GetTypeString() { return "KavraTexEnv"; }

    ShaderTextureRef m_Texture;
    Vector2f m_Scale{1, 1};
    Vector2f m_Offset{0, 0};

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale", 0x200000);
        transfer.Transfer(m_Offset, "m_Offset", 0x200000);
    }
};

class SavedPropertySheet
{
public:
    typedef std::map<FastPropertyName, KavraTexEnv> TexEnvMap;
    typedef std::map<FastPropertyName, float> FloatMap;
    typedef std::map<FastPropertyName, ColorRGBAf> ColorMap;

    // The type name data files know this class by.
    static const char* GetTypeString() { return "KavraPropertySheet"; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(m_TexEnvs, "m_TexEnvs");
        transfer.Transfer(m_Floats, "m_Floats");
        transfer.Transfer(m_Colors, "m_Colors");
    }

    void AssignDefinedPropertiesTo(Lumaform::RuntimePropertySheet& target) const;
    bool AddNewPropertiesFrom(const Lumaform::RuntimePropertySheet& source);
    void AddMissingFrom(const SavedPropertySheet& other);

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;
};
