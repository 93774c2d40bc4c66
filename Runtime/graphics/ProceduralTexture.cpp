/*
 * Answers queries about one generated output and copies pixels out of its CPU-side copy. The
 * device load and unload hooks do nothing here. GetOwner resolves the stored reference on each
 * call, and both the script format and pixel reads depend on what that owner reports.
 */
#include "Runtime/graphics/ProceduralTexture.h"

#include <algorithm>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/graphics/ProceduralMaterial.h"
#include "Runtime/graphics/SubstanceSystem.h"

ProceduralTexture::ProceduralTexture(MemoryLabel label, ObjectCreationMode mode)
    : Texture(label, mode), m_ReadablePixels(kMemTexture)
{
}

ProceduralTexture::~ProceduralTexture() = default;

bool ProceduralTexture::ExtractImage(ImageRef* /*image*/, int /*imageIndex*/) const
{
    // Generated pixels reach the device only; nothing to extract.
    return false;
}

void ProceduralTexture::UnloadFromDevice(bool /*forceUnloadAll*/)
{
    // Nothing is uploaded until the kit delivers an output.
}

void ProceduralTexture::ReloadToDevice()
{
}

ProceduralMaterial* ProceduralTexture::GetOwner() const
{
    return m_SubstanceMaterial.Dereference();
}

void ProceduralTexture::SetOwner(ProceduralMaterial* material)
{
    m_SubstanceMaterial = PPtr<ProceduralMaterial>(material);
}

int ProceduralTexture::GetScriptFormat() const
{
    // Without an owner, or with another loading behavior, the run-time format is the answer.
    const ProceduralMaterial* owner = GetOwner();
    if (owner && (owner->GetLoadingBehavior() == kProceduralLoadingBakeAndKeep ||
                  owner->GetLoadingBehavior() == kProceduralLoadingBakeAndDiscard))
        return m_UploadedFormat;
    return m_RuntimeFormat;
}

void ProceduralTexture::ForgetUpload()
{
    // Generation state and readable pixels stay untouched, but the zero size makes GetPixels32
    // refuse any non-empty rectangle.
    m_Width = m_Height = 0;
    m_MipCount = 1;
    m_UploadedFormat = kProceduralTextureFormatUnset;
}

bool ProceduralTexture::GetPixels32(int x, int y, int width, int height, ColorRGBA32* out) const
{
    // Clearing precedes every check, so out must hold max(width, 1) * max(height, 1) pixels even
    // for a refused request; 0 x 4 clears four.
    const size_t count = size_t(std::max(width, 1)) * size_t(std::max(height, 1));
    std::fill(out, out + count, ColorRGBA32(0, 0, 0, 0));
    const ProceduralMaterial* owner = GetOwner();
    if (!owner || !owner->IsReadable())
    {
        ErrorStringWithID("Texture is not readable: set the procedural material's isReadable before generating it.",
                          GetInstanceID());
        return false;
    }
    if (!HasBeenGenerated() || m_ReadablePixels.empty())
    {
        ErrorStringWithID("The procedural texture has not been generated yet.", GetInstanceID());
        return false;
    }
    // The sums are widened to 64 bits so that a huge x plus width cannot wrap around and pass.
    if (x < 0 || y < 0 || width < 0 || height < 0 || int64_t(x) + width > m_Width || int64_t(y) + height > m_Height)
    {
        ErrorStringWithID("GetPixels32 reads outside the procedural texture.", GetInstanceID());
        return false;
    }
    // Rows are packed tightly in out; with a texture 8 wide, x = 2 and y = 3, reading starts at
    // index 26.
    for (int row = 0; row < height; ++row)
        std::copy_n(m_ReadablePixels.data() + size_t(y + row) * size_t(m_Width) + size_t(x), size_t(width),
                    out + size_t(row) * size_t(width));
    return true;
}
