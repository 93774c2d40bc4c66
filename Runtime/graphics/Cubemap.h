#pragma once
// A two-dimensional texture whose six images are the faces of a cube
// (+X, -X, +Y, -Y, +Z, -Z): square power-of-two faces, one cube upload,
// clamped addressing and seam smoothing.
#include <vector>

#include "Runtime/graphics/Texture2D.h"
#include "Runtime/objects/ObjectRef.h"

enum
{
    kClassCubemap = 89
};

class Cubemap : public Texture2D
{
    DECLARE_OBJECT_CLASS(Cubemap, Texture2D, kClassCubemap)
    DECLARE_OBJECT_SERIALIZE(Cubemap)
public:
    Cubemap(MemoryLabel label, ObjectCreationMode mode);
    ~Cubemap() override;

    int GetDimension() const override { return 4; }
    // The image count is always 6.
    bool InitTexture(int width, int height, TextureFormat format, uint32_t flags = kMipmapMask, int imageCount = 6,
                     intptr_t nativeTexture = 0) override;
    void UploadTexture(bool forceFullUpload) override;
    void RebuildMipmaps() override;

    // Blends the faces' seams over the given width in texels, every level.
    void SmoothEdges(int width);

    std::vector<PPtr<Texture2D>>& GetSourceTextures() { return m_SourceTextures; }

private:
    std::vector<PPtr<Texture2D>> m_SourceTextures;
};

// Blends the seams of six float faces of size x size texels with the given
// channel count: mode 0 nothing, 1/2 edge-relative linear/smooth, 3/4
// texel-relative linear/smooth.
void FixupCubemapEdges(float* faces[6], int size, int channels, int mode, int width);

void RegisterCubemapClasses();
void EnsureCubemapTransferRegistered();

template<class TransferFunction>
void Cubemap::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}
