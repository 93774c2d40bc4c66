// The default data folder as the player reads it: the script mapper in
// mainData finds the hidden built-in shaders by name, and they are the very
// objects the built-in resources table hands out.
#include <gtest/gtest.h>

#include <string>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/player/loop/PlayerStartup.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/Shader.h"

namespace
{
// Brings the player up without graphics, loads the global managers from mainData, then checks each
// shader by two independent routes: by its name through the mapper, and by its file name through
// the default resource manager. A failed ASSERT ends the test there, since later steps use what it
// checked.
TEST(DefaultDataShaders, ScriptMapperFindsTheBuiltinShaders)
{
    const std::string data = KAVRA_DEFAULT_DATA_PATH;
    ASSERT_TRUE(PlayerInitializeMono(data + "/Managed"));
    ASSERT_TRUE(PlayerInitEngineNoGraphics(data, data));
    std::string error;
    PlayerLoadGlobalManagers(error, "mainData");
    // The load's outcome is read from this string alone; a message here fails the test but lets
    // the lookups still run.
    EXPECT_EQ(error, "");
    InitializeDefaultResources();
    ScriptMapper* mapper = GetScriptMapper();
    ASSERT_NE(mapper, nullptr);
    // Both names are spelled out because one does not follow from the other:
    // "Hidden/InternalErrorShader" pairs with "Internal-ErrorShader.shader".
    const struct
    {
        const char* name;
        const char* resource;
    } cases[] = {
        {"Hidden/InternalErrorShader", "Internal-ErrorShader.shader"},
        {"Hidden/Internal-Clear", "Internal-Clear.shader"},
        {"Hidden/Internal-GUITexture", "Internal-GUITexture.shader"},
        {"Hidden/Internal-GUITextureClip", "Internal-GUITextureClip.shader"},
        {"Hidden/Internal-GUITextureClipText", "Internal-GUITextureClipText.shader"},
        {"Hidden/Internal-GUITextureBlit", "Internal-GUITextureBlit.shader"},
        {"Hidden/Shadow-ScreenBlurRotated", "Shadow-ScreenBlurRotated.shader"},
        {"Hidden/Internal-PrePassCollectShadows", "Internal-PrePassCollectShadows.shader"},
    };
    LogCapture quiet;
    for (const auto& c : cases)
    {
        Shader* shader = mapper->FindShader(c.name);
        ASSERT_NE(shader, nullptr) << c.name;
        EXPECT_STREQ(shader->GetName(), c.name);
        // Compares pointers, so a second copy of the shader with the same name would fail.
        EXPECT_EQ(shader, GetDefaultResourceManager().GetResource(Shader::GetClassIDStatic(), c.resource)) << c.name;
    }
    // An unknown name must give null, not a substitute shader.
    EXPECT_EQ(mapper->FindShader("Hidden/No-Such-Shader"), nullptr);
}
} // namespace
