#pragma once
// A camera's post-processing chains (run after the opaque geometry and after
// everything), the temporary render textures they alternate between, and the
// full-screen blits that filters, render loops and scripts draw with.
#include <vector>

#include "Runtime/foundation/math/Vector2.h"
#include "Runtime/shaders/FastPropertyName.h"

class RenderTexture;
class Texture;
class Shader;
namespace Kavra
{
class Component;
class Material;
} // namespace Kavra

// Draws source into destination for the filter's component (a script's
// OnRenderImage).
typedef void (*ImageFilterRenderFn)(Kavra::Component* component, RenderTexture* source, RenderTexture* destination);

struct ImageFilter
{
    Kavra::Component* component = nullptr;
    ImageFilterRenderFn render = nullptr;
    bool transformsToLDR = false;
    bool afterOpaque = false;

    // The flags take no part: one component and function is one filter.
    bool operator==(const ImageFilter& o) const { return component == o.component && render == o.render; }
};

class ImageFilters
{
public:
    ImageFilters() = default;
    ~ImageFilters();
    ImageFilters(const ImageFilters&) = delete;
    ImageFilters& operator=(const ImageFilters&) = delete;

    void AddImageFilter(const ImageFilter& filter);
    void RemoveImageFilter(const ImageFilter& filter);
    const std::vector<ImageFilter>& GetAfterOpaqueFilters() const { return m_AfterOpaque; }
    const std::vector<ImageFilter>& GetAfterEverythingFilters() const { return m_AfterEverything; }
    bool HasAnyFilter() const { return !m_AfterOpaque.empty() || !m_AfterEverything.empty(); }

    RenderTexture* GetTargetBeforeOpaque() const { return m_FirstTarget; }
    RenderTexture* GetTargetAfterOpaque(bool forceIntoRenderTexture, bool composeFromScreen) const;
    RenderTexture* GetFinalTarget() const { return m_FinalTarget; }

    void Prepare(bool forceIntoRenderTexture, bool hdr, int antiAliasing);
    void DoRender(RenderTexture* finalTarget, bool forceIntoRenderTexture, bool afterOpaque, bool composeFromScreen,
                  bool hdr);

    // Returns both targets to the pool (a camera destroyed mid-frame).
    void ReleaseTargets();

    // pass -1 draws every pass of the material; a null destination is the
    // back buffer.
    static void Blit(Texture* source, RenderTexture* destination, Kavra::Material* material, int pass,
                     bool setRenderTarget);
    static void BlitCopy(Texture* source, RenderTexture* destination);
    static void BlitMultiTap(Texture* source, RenderTexture* destination, Kavra::Material* material, int tapCount,
                             const Vector2f* offsets);

    // Whether render textures are on and the device renders into
    // non-power-of-two ones.
    static bool IsFilteringPossible();
    static RenderTexture* GetTemporaryTarget(bool withDepth, bool hdr, bool linear, int antiAliasing);
    // Forgets the shared copy material and the warned flag (clean-up, tests).
    static void CleanupClass();

private:
    void SwitchTargetToLDR(RenderTexture*& spare, bool linear);
    void ReleaseTarget(RenderTexture* texture);

    std::vector<ImageFilter> m_AfterOpaque;
    std::vector<ImageFilter> m_AfterEverything;
    RenderTexture* m_FirstTarget = nullptr;
    RenderTexture* m_SecondTarget = nullptr;
    RenderTexture* m_FinalTarget = nullptr;
};

// Sets a material's texture and puts it straight into the material's
// property sheet (the saved reference alone resolves only through a hook).
void SetMaterialTexture(Kavra::Material& material, const FastPropertyName& name, Texture* texture);

// A shader found by its declared name through the game's shader lookup;
// null when the lookup or the shader is missing.
Shader* FindShaderByNameForRendering(const char* name);
// An internal material of a built-in shader, made on first use (hidden, not
// saved) and kept by instance ID in id; made again once its shader has been
// unloaded. Null while the shader is not there.
Kavra::Material* GetInternalShaderMaterial(int& id, const char* shaderName);
