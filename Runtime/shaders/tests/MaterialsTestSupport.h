/*
 * Gives every test a fresh set of shader globals and removes it afterwards. SetUp stores the error
 * shader's text and installs the resource hook before it asks for the error shader, because that
 * request is answered through the hook. Objects made by the helpers are remembered by instance ID.
 * TearDown destroys them first, then the mapper, and the error shader last, since other shaders
 * may have fallen back to it.
 */
#pragma once
// Shared set-up of the runtime-shader and material tests: object classes,
// the name lookup and a fake built-in resource store for the error shader.
#include "Runtime/objects/GameManager.h"
#include "Runtime/shaders/LumaformRuntime.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/RuntimeShader.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace materials_test
{
// A static inside an inline function is one object for the whole program, so sources that include
// this header share the same map.
inline std::map<std::string, std::string>& BuiltinTexts()
{
    static std::map<std::string, std::string> texts;
    return texts;
}

// Returns null for a name without stored text. Each successful call creates a new shader that the
// fixture does not track, which is why TearDown destroys the error shader separately.
inline Object* FakeBuiltinResource(const char* name, int)
{
    auto it = BuiltinTexts().find(name);
    if (it == BuiltinTexts().end())
        return nullptr;
    Shader* shader = NewObjectFromCode<Shader>();
    shader->SetScriptRaw(it->second);
    shader->FinishLoad(kFinishLoadCreated);
    return shader;
}

class MaterialsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        RegisterObjectClass<Shader>();
        RegisterObjectClass<Kavra::Material>();
        RegisterObjectClass<ScriptMapper>();
        InitAllClassRecords();
        InitManagerSlots();
        InitializeLumaform();
        BuiltinTexts()["Internal-ErrorShader.shader"] =
            "Shader \"Hidden/InternalErrorShader\" { SubShader { Pass { Color (1, 0, 1, 1) } } }";
        SetBuiltinResourceHook(&FakeBuiltinResource);
        ASSERT_NE(nullptr, GetErrorShader());
        m_Mapper = NewObjectFromCode<ScriptMapper>();
        SetManagerAtIndex(kScriptMapper, m_Mapper);
    }

    void TearDown() override
    {
        // Goes newest first and looks objects up by ID, so one that a test destroyed itself, or
        // that was tracked twice, is simply not found.
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* o = FindObjectByInstanceID(*it))
                DestroySingleObject(o);
        // Empties the manager slot before the mapper is destroyed, so the slot does not hold a
        // dangling pointer.
        SetManagerAtIndex(kScriptMapper, nullptr);
        DestroySingleObject(m_Mapper);
        if (Shader* error = GetErrorShader())
            DestroySingleObject(error);
        ApplyQueuedErrorFallbacks();
        CleanupShaders();
        SetBuiltinResourceHook(nullptr);
        g_ShaderKeywords.Reset();
    }

    // A shader parsed now, known to the lookup under its declared name.
    Shader* MakeShader(const std::string& text, bool registerName = true)
    {
        Shader* s = NewObjectFromCode<Shader>();
        s->SetScriptDefault(text);
        if (registerName)
            m_Mapper->GetShaders().Add(s, s->GetDeclaredName());
        Track(s);
        return s;
    }

    // A shader as read from a file: parsed when first looked up.
    Shader* MakePendingShader(const std::string& name, const std::string& text)
    {
        // The caller supplies the name because the declared one is inside text that has not been
        // parsed yet.
        Shader* s = NewObjectFromCode<Shader>();
        s->SetScriptRaw(text);
        s->ThreadAwake();
        m_Mapper->GetShaders().Add(s, name);
        Track(s);
        return s;
    }

    Kavra::Material* MakeMaterial(Shader* shader)
    {
        Kavra::Material* m = shader ? Kavra::Material::CreateFromShader(shader, 0) : Kavra::Material::CreateObject();
        Track(m);
        return m;
    }

    template<class T>
    T* Track(T* o)
    {
        m_Objects.push_back(o->GetInstanceID());
        return o;
    }

    ScriptMapper* m_Mapper = nullptr;
    std::vector<int> m_Objects;
};
} // namespace materials_test
