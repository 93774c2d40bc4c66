#pragma once
// Shared start of the camera programs' pixel tests: the OpenGL ES device of
// the test's parameter (2 or 3), the built-in shader texts and the test names.
#include "Runtime/camera/tests/CameraTestSupport.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/GfxDeviceCaps.h"
#include "tests/support/GLTestContext.h"
#include "tests/support/PNGFiles.h"
#include "Runtime/graphics/tests/TextureTestSupport.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/objects/GameObjectUtility.h"
#include "Runtime/shaders/tests/MaterialsTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace camera_gl_test
{
const int kSize = 64;

inline std::string ReadBuiltinShader(const char* name)
{
    std::ifstream in(std::string(KAVRA_CAMERA_BUILTIN_DIR) + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string DeviceName(const ::testing::TestParamInfo<int>& info)
{
    return info.param == 2 ? "GLES2" : "GLES3";
}

// Makes the context of the API (2 or 3) current and brings its device up;
// call through ASSERT_NO_FATAL_FAILURE.
inline void StartGLDevice(int api)
{
    ASSERT_TRUE(MakeGLTestContext(api));
    LogCapture quiet;
    ASSERT_TRUE(InitializeGfxDevice(GetGLTestContext()));
}

// The ES 2.0 device's depth-texture attachment is unusable on llvmpipe, so
// the tests keep that device off it. Returns the value to restore.
inline bool AvoidES2DepthTextures(int api)
{
    const bool saved = gGraphicsCaps.hasStencilInDepthTexture;
    if (api == 2)
        gGraphicsCaps.hasStencilInDepthTexture = false;
    return saved;
}

// The materials fixture on the device of the test's parameter.
class MaterialsGL : public materials_test::MaterialsFixture, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        EnsureCameraTestClasses();
        RegisterTextureClassesForTests();
        ASSERT_NO_FATAL_FAILURE(StartGLDevice(GetParam()));
        MaterialsFixture::SetUp();
    }
    void TearDown() override
    {
        MaterialsFixture::TearDown();
        DestroyGfxDevice();
    }
    std::vector<uint8_t> Capture()
    {
        std::vector<uint8_t> pixels(kSize * kSize * 4);
        EXPECT_TRUE(GetGfxDevice().CaptureScreenshot(0, 0, kSize, kSize, pixels.data()));
        return pixels;
    }
    // (x, y) from the bottom-left corner.
    static const uint8_t* Pixel(const std::vector<uint8_t>& pixels, int x, int y)
    {
        return &pixels[(size_t)(y * kSize + x) * 4];
    }
    // Writes a kSize x kSize capture to written and counts its pixels whose
    // first channels differ from the golden PNG's by more than tolerance.
    static void CompareWithGolden(const std::vector<uint8_t>& pixels, const std::string& written, const char* golden,
                                  int channels, int tolerance, int& differing)
    {
        differing = kSize * kSize;
        WritePNGBottomUp(written, pixels, kSize, kSize);
        std::vector<uint8_t> expected;
        int width = 0, height = 0;
        ASSERT_TRUE(ReadPNG(golden, expected, width, height)) << "compare " << written << " with " << golden;
        ASSERT_EQ(width, kSize);
        ASSERT_EQ(height, kSize);
        differing = 0;
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
            {
                const uint8_t* mine = Pixel(pixels, x, y);
                const uint8_t* theirs = &expected[((size_t)(kSize - 1 - y) * kSize + x) * 4];
                for (int c = 0; c < channels; ++c)
                    if (std::abs(mine[c] - theirs[c]) > tolerance)
                    {
                        ++differing;
                        break;
                    }
            }
    }
};

// Scene tests: the objects a test makes are destroyed newest first.
class SceneGL : public MaterialsGL
{
protected:
    void DestroyOwned() { DestroyTestObjects(m_Owned); }
    // A square from -halfSize to halfSize in x and y at z = 0, facing +z.
    Mesh* NewSquareMesh(float halfSize)
    {
        Mesh* mesh = NewObjectFromCode<Mesh>();
        m_Owned.push_back(mesh->GetInstanceID());
        const float h = halfSize;
        const Vector3f positions[4] = {Vector3f(-h, -h, 0), Vector3f(h, -h, 0), Vector3f(h, h, 0), Vector3f(-h, h, 0)};
        const Vector3f normals[4] = {Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1), Vector3f(0, 0, 1)};
        const UInt16 indices[6] = {0, 1, 2, 0, 2, 3};
        mesh->SetVertices(positions, 4);
        mesh->SetNormals(normals, 4);
        mesh->SetSubMeshCount(1);
        mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, kIndicesAre16Bit);
        mesh->RecalculateBounds();
        return mesh;
    }
    std::vector<int> m_Owned;
};
} // namespace camera_gl_test
