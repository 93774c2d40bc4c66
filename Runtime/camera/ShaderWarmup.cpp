/*
 * Walks the loaded shaders and issues tiny draws for the variants of programs it has not met yet,
 * all from a single vertex chunk filled once. The matrices and the global keyword mask are changed
 * on the way and put back, the mask after each shader and the matrices at the end. The counts are
 * gathered in a local and published when the walk is finished.
 */
#include "Runtime/camera/ShaderWarmup.h"

#include <cstring>
#include <set>
#include <vector>

#include "Runtime/camera/GraphicsHelper.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/foundation/TimeUtilities.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/gfxdevice/VBO.h"
#include "Runtime/objects/Object.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/shaders/ShaderKeywords.h"
#include "Runtime/shaders/ShaderProgram.h"

namespace
{
ShaderWarmupCounts g_LastCounts;
const uint32_t kAllChannels = 63;
const int kWarmupVertices = 3;
} // namespace

ShaderWarmupCounts GetLastShaderWarmupCounts()
{
    return g_LastCounts;
}

void WarmupAllShaders()
{
    const double start = GetTimeSinceStartup();
    GfxDevice& device = GetGfxDevice();
    DynamicVBO* vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    // Without a chunk nothing is drawn and the counts of the previous warm-up stay in place.
    if (!vbo || !vbo->GetChunk(kAllChannels, kWarmupVertices, 0, kDrawTriangleStrip, &vertices, &indices))
        return;
    // Zeroed vertices coincide, so the triangle covers no pixels.
    std::memset(vertices, 0, (size_t)vbo->GetChunkStride() * kWarmupVertices);
    vbo->ReleaseChunk(kWarmupVertices, 0);

    DeviceMatrixState matrices;
    matrices.Save(device);
    LoadFullScreenOrthoMatrix(-1.0f, 100.0f, false, device);

    // Passes and programs shared between shaders are drawn once.
    std::set<const Lumaform::Pass*> visitedPasses;
    std::set<const Lumaform::Program*> visitedPrograms;
    DynamicArray<int> ids;
    FindObjectIDsOfClass(Shader::GetClassIDStatic(), &ids);

    ShaderWarmupCounts counts;
    for (int id : ids)
    {
        Shader* shader = dynamic_cast<Shader*>(FindObjectByInstanceID(id));
        Lumaform::RuntimeShader* runtime = shader ? shader->GetRuntimeShader() : nullptr;
        if (!runtime)
            continue;
        const uint64_t keywords = g_ShaderKeywords.GetMask();
        auto draw = [&](Lumaform::Pass* pass) {
            if (const ChannelBindings* channels = pass->ApplyPass(0, runtime->m_DefaultProperties, shader))
                vbo->DrawChunk(*channels);
            // Counted even when ApplyPass returns no channels and nothing is drawn.
            ++counts.combinations;
        };
        for (Lumaform::SubShader* subShader : runtime->m_SubShaders)
            for (Lumaform::Pass* pass : subShader->m_Passes)
            {
                // insert reports false in second for a pass that was already met.
                if (pass->m_Kind != Lumaform::kRuntimePassNormal || !visitedPasses.insert(pass).second)
                    continue;
                Lumaform::Program* vertex = pass->m_State.GetProgram(Lumaform::kProgramVertex);
                Lumaform::Program* fragment = pass->m_State.GetProgram(Lumaform::kProgramFragment);
                // Such a pass has no variants to walk, so it is drawn once with the current
                // keywords.
                if (!vertex && !fragment)
                {
                    draw(pass);
                    continue;
                }
                // The program with more variants drives the loop: 8 vertex against 4 fragment
                // variants walks the vertex masks, and a tie goes to the fragment program.
                Lumaform::Program* program = !fragment                                                       ? vertex
                                             : !vertex                                                       ? fragment
                                             : vertex->GetSubProgramCount() > fragment->GetSubProgramCount() ? vertex
                                                                                                             : fragment;
                // A driving program seen before had its masks drawn then, so the pass is left out.
                if (!visitedPrograms.insert(program).second)
                    continue;
                for (size_t e = 0; e < program->GetSubProgramCount(); ++e)
                {
                    // The mask is global state and has to be set before the pass is applied for
                    // that variant.
                    g_ShaderKeywords.SetMask(program->GetKeywordMaskAt(e));
                    draw(pass);
                }
            }
        g_ShaderKeywords.SetMask(keywords);
        ++counts.shaders;
    }
    g_LastCounts = counts;
    ConsolePrintf("Shader warmup: %i shaders %i combinations %.3fs\n", counts.shaders, counts.combinations,
                  GetTimeSinceStartup() - start);
    matrices.Restore();
}
