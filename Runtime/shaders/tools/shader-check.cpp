// shader-check: builds shader files the way the player does and prints, per
// file, how the runtime shader came out on this device:
//   <name>: supported subshaders=N active=K queue=Q
//   <name>: error-shader
// Every file is known to the name lookup under its declared name, so
// fallbacks and UsePass references between the files resolve. A file named
// "Internal-ErrorShader.shader" serves as the built-in error shader.
//   shader-check [--api=2|3] [--lod N] FILE...
#include "Runtime/foundation/FileUtilities.h"
#include "Runtime/foundation/LogReport.h"
#include "Runtime/gfxdevice/GfxDeviceFactory.h"
#include "Runtime/gfxdevice/GfxDevice.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/shaders/CGProgram.h"
#include "Runtime/shaders/LumaformRuntime.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"
#include "tests/support/GLTestContext.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
std::map<std::string, std::string> g_Texts; // file name -> text

bool ReadText(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream s;
    s << in.rdbuf();
    out = s.str();
    return true;
}

std::string BaseName(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Declared name without building: the text after the first "Shader".
std::string PeekDeclaredName(const std::string& text)
{
    const size_t q1 = text.find('"', text.find("Shader"));
    const size_t q2 = q1 == std::string::npos ? q1 : text.find('"', q1 + 1);
    return q2 == std::string::npos ? std::string() : text.substr(q1 + 1, q2 - q1 - 1);
}

Object* LoadBuiltin(const char* name, int)
{
    auto it = g_Texts.find(name);
    if (it == g_Texts.end())
        return nullptr;
    Shader* shader = NewObjectFromCode<Shader>();
    shader->SetScriptRaw(it->second);
    shader->FinishLoad(kFinishLoadCreated);
    return shader;
}
} // namespace

int main(int argc, char** argv)
{
    int api = 0;
    int lod = -1;
    std::vector<std::string> files;
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.rfind("--api=", 0) == 0)
            api = std::atoi(arg.c_str() + 6);
        else if (arg == "--lod" && i + 1 < argc)
            lod = std::atoi(argv[++i]);
        else if (arg == "--help" || arg == "-h")
        {
            std::printf("usage: shader-check [--api=2|3] [--lod N] FILE...\n");
            return 0;
        }
        else
            files.push_back(arg);
    }
    if (files.empty())
    {
        std::fprintf(stderr, "shader-check: no shader files given\n");
        return 2;
    }

    RegisterObjectClass<Shader>();
    RegisterObjectClass<ScriptMapper>();
    InitAllClassRecords();
    InitManagerSlots();
    if (api == 2 || api == 3)
    {
        SelectGLTestAPI(api);
        SetGLTestSurfaceSize(64, 64);
        LogCapture quiet; // the capability fill logs the extension string
        if (!InitializeGfxDevice(GetGLTestContext()))
        {
            std::fprintf(stderr, "shader-check: no graphics device for --api=%d\n", api);
            return 1;
        }
    }
    InitializeLumaform();
    if (lod >= 0)
        SetGlobalMaximumShaderLOD(lod);

    std::vector<std::pair<std::string, std::string>> inputs; // declared name, text
    for (const std::string& f : files)
    {
        std::string text;
        if (!ReadText(f, text))
        {
            std::fprintf(stderr, "shader-check: cannot read %s\n", f.c_str());
            return 1;
        }
        g_Texts[BaseName(f)] = text;
        if (BaseName(f) != "Internal-ErrorShader.shader")
            inputs.emplace_back(PeekDeclaredName(text), text);
    }
    SetBuiltinResourceHook(&LoadBuiltin);
    GetErrorShader();

    ScriptMapper* mapper = NewObjectFromCode<ScriptMapper>();
    SetManagerAtIndex(kScriptMapper, mapper);
    std::vector<Shader*> shaders;
    for (const auto& in : inputs)
    {
        // Read state: the text is parsed when first used.
        Shader* s = NewObjectFromCode<Shader>();
        s->SetScriptRaw(in.second);
        s->ThreadAwake();
        mapper->GetShaders().Add(s, in.first);
        shaders.push_back(s);
    }
    for (Shader* s : shaders)
    {
        s->EnsureParsed();
        Lumaform::RuntimeShader* rs = s->GetRuntimeShader();
        if (!s->IsSupported() || !rs)
            std::printf("%s: error-shader\n", s->GetDeclaredName().c_str());
        else
            std::printf("%s: supported subshaders=%d active=%d queue=%d\n", s->GetDeclaredName().c_str(),
                        (int)rs->m_SubShaders.size(), rs->m_ActiveSubShader, rs->m_Queue);
    }
    std::fflush(stdout);
    for (Shader* s : shaders)
        DestroySingleObject(s);
    SetManagerAtIndex(kScriptMapper, nullptr);
    DestroySingleObject(mapper);
    if (Shader* error = GetErrorShader())
        DestroySingleObject(error);
    CleanupShaders();
    if (api == 2 || api == 3)
        DestroyGfxDevice();
    return 0;
}
