#pragma once
// One generated output of a procedural material. Its pixels come from the
// substance kit; until one has generated it the texture has no pixels.
#include <cstdint>

#include "Runtime/foundation/DynamicArray.h"
#include "Runtime/foundation/math/Color.h"
#include "Runtime/graphics/Texture.h"
#include "Runtime/objects/ObjectRef.h"

class ProceduralMaterial;

// Generation states.
enum ProceduralTextureState
{
    kProceduralTextureEmpty = 0,
    kProceduralTextureBakedUploaded = 3,
    kProceduralTextureGenerated = 4
};

// The run-time format before any upload.
constexpr int kProceduralTextureFormatUnset = 60;

class ProceduralTexture : public Texture
{
    DECLARE_OBJECT_CLASS(ProceduralTexture, Texture, kClassProceduralTexture)
public:
    ProceduralTexture(MemoryLabel label, ObjectCreationMode mode);
    ~ProceduralTexture() override;

    int GetDimension() const override { return 2; }
    bool ExtractImage(ImageRef* image, int imageIndex = 0) const override;
    int GetDataWidth() const override { return m_Width; }
    int GetDataHeight() const override { return m_Height; }
    bool HasMipMap() const override { return m_MipCount > 1; }
    int CountMipmaps() const override { return m_MipCount; }
    void UnloadFromDevice(bool forceUnloadAll) override;
    void ReloadToDevice() override;

    ProceduralMaterial* GetOwner() const;
    void SetOwner(ProceduralMaterial* material);
    int GetOutputType() const { return m_Type; }
    void SetOutputType(int type) { m_Type = type; }
    // Alpha-carrying kit formats.
    bool HasAlpha() const { return m_Format == 0 || m_Format == 1; }
    int GetState() const { return m_State; }
    bool HasBeenGenerated() const { return m_State == kProceduralTextureGenerated; }
    int GetRuntimeFormat() const { return m_RuntimeFormat; }
    int GetUploadedFormat() const { return m_UploadedFormat; }
    // The format scripts see: the uploaded one for baked materials.
    int GetScriptFormat() const;
    // Drops what was uploaded so that the next generation uploads afresh.
    void ForgetUpload();

    // Fills width x height pixels of the readable copy from (x, y); without
    // one (not readable, not generated, outside) the pixels stay clear and
    // the reason is logged.
    bool GetPixels32(int x, int y, int width, int height, ColorRGBA32* out) const;

private:
    PPtr<ProceduralMaterial> m_SubstanceMaterial;
    int m_Type = 0;
    int m_Format = 0;
    int m_Width = 0, m_Height = 0, m_MipCount = 1;
    int m_State = kProceduralTextureEmpty;
    int m_RuntimeFormat = kProceduralTextureFormatUnset;
    int m_UploadedFormat = kProceduralTextureFormatUnset;
    DynamicArray<ColorRGBA32> m_ReadablePixels;
};
