/*
 * Turns a JSON description into a folder of serialized data files, and reads such folders back to
 * verify, dump or compare them. Both directions run through each class's own Transfer method:
 * tables keyed by class ID hold one function that fills an object from JSON and one that describes
 * it. A build creates the objects, fills their fields, then their script fields, and starts
 * writing only when no earlier step failed. The tables must be filled by InitBuildDataClasses
 * first, and builds and reads borrow the process-wide manager slots, which they empty again.
 */
#include "tools/kavra-build-data/DataBuilder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <memory>

#include <nlohmann/json.hpp>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/Behaviour.h"
#include "Runtime/objects/GameManager.h"
#include "Runtime/objects/GameObject.h"
#include "Runtime/objects/NamedObject.h"
#include "Runtime/objects/TagManager.h"
#include "Runtime/objects/Transform.h"
#include "Runtime/particles/ParticleClasses.h"
#include "Runtime/particles/ParticleSystem.h"
#include "Runtime/particles/ParticleSystemRenderer.h"
#include "Runtime/particles/EllipsoidParticleEmitter.h"
#include "Runtime/particles/ParticleAnimator.h"
#include "Runtime/particles/ParticleRenderer.h"
#include "Runtime/particles/WindZone.h"
#include "Runtime/particles/WorldParticleCollider.h"
#include "Runtime/persistence/ObjectAreaSerialization.h"
#include "Runtime/persistence/ObjectDataFile.h"
#include "Runtime/persistence/PersistentManager.h"
#include "Runtime/persistence/PreloadLevelOperation.h"
#include "Runtime/persistence/ResourceManager.h"
#include "Runtime/persistence/SerializedFileWriter.h"
#include "Runtime/persistence/TypeTreeBuilder.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/ScriptFieldGeneric.h"
#include "Runtime/player/BuildSettings.h"
#include "Runtime/player/InputManager.h"
#include "Runtime/player/LightmapSettings.h"
#include "Runtime/player/PlayerManagerClasses.h"
#include "Runtime/player/PlayerSettings.h"
#include "Runtime/player/QualitySettings.h"
#include "Runtime/player/TimeManager.h"
#include "Runtime/shaders/Material.h"
#include "Runtime/shaders/CGProgram.h"
#include "Runtime/shaders/LumaformParser.h"
#include "Runtime/shaders/ScriptMapper.h"
#include "Runtime/shaders/ShaderErrors.h"
#include "Runtime/shaders/Shader.h"
#include "Runtime/meshes/culling/LODGroup.h"
#include "Runtime/meshes/culling/OcclusionPortal.h"
#include "Runtime/meshes/culling/SceneSettings.h"
#include "Runtime/canvas/Canvas.h"
#include "Runtime/canvas/CanvasClasses.h"
#include "Runtime/canvas/CanvasGroup.h"
#include "Runtime/canvas/CanvasRenderer.h"
#include "Runtime/canvas/RectTransform.h"
#include "Runtime/camera/Camera.h"
#include "Runtime/camera/CameraClasses.h"
#include "Runtime/camera/GUIElements.h"
#include "Runtime/meshes/lighting/Light.h"
#include "Runtime/meshes/Mesh.h"
#include "Runtime/meshes/Primitives.h"
#include "Runtime/meshes/lighting/RenderSettings.h"
#include "Runtime/meshes/Renderer.h"
#include "Runtime/graphics/Sprite.h"
#include "Runtime/graphics/ImageCoding.h"
#include "Runtime/meshes/LineRenderer.h"
#include "Runtime/meshes/SkinnedMeshRenderer.h"
#include "Runtime/meshes/SpriteRenderer.h"
#include "Runtime/meshes/Skybox.h"
#include "Runtime/camera/Projector.h"
#include "Runtime/graphics/Texture2D.h"
#include "Runtime/text/Font.h"
#include "Runtime/audio/AudioModule.h"
#include "Runtime/audio/AudioSource.h"
#include "Runtime/text/FontFaces.h"
#include "Runtime/text/TextMesh.h"
#include "tools/kavra-build-data/BuilderScriptRuntime.h"
#include "tools/kavra-build-data/JsonObjectReader.h"
#include "tools/kavra-build-data/JsonObjectWriter.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace
{

typedef void (*JsonFillFn)(Object& object, JsonObjectReader& reader);
// Maps a class ID to the function that fills such an object from JSON. The table doubles as the
// list of classes a description may use and of those whose type trees are written and checked. It
// lives inside a function so that it exists by its first use.
std::map<int, JsonFillFn>& JsonFillers()
{
    static std::map<int, JsonFillFn> fillers;
    return fillers;
}

typedef void (*JsonDescribeFn)(Object& object, JsonObjectWriter& writer);
// Kept apart from the fillers because a class may be shown without being buildable: ScriptMapper
// has an entry here and none there.
std::map<int, JsonDescribeFn>& JsonDescribers()
{
    static std::map<int, JsonDescribeFn> describers;
    return describers;
}

// The lambdas capture nothing, so they convert to the tables' plain function pointers. Their cast
// to T is unchecked, which makes it the caller's duty to look the function up by the object's own
// class ID.
template<class T>
void RegisterJsonClass()
{
    JsonFillers()[T::GetClassIDStatic()] = [](Object& object, JsonObjectReader& reader) {
        static_cast<T&>(object).Transfer(reader);
    };
    JsonDescribers()[T::GetClassIDStatic()] = [](Object& object, JsonObjectWriter& writer) {
        static_cast<T&>(object).Transfer(writer);
    };
}

// The native fields of a script component; its script fields follow through
// the script field back ends once the runtime has bound its instance.
template<class TransferFunction>
void TransferScriptComponentNativeFields(MonoBehaviour& behaviour, TransferFunction& transfer)
{
    // The qualified call transfers the Behaviour part alone; the script reference and the name are
    // then passed by hand, in that order.
    behaviour.Behaviour::Transfer(transfer);
    // A script component's stored name stays empty: it answers its game
    // object's name, and setting it would rename the game object. A script
    // object without one (a skin) keeps its own.
    PPtr<MonoScript> script = behaviour.GetScript();
    // Decides both directions. A component on a game object writes an empty name, and a name read
    // for it goes through the transfer without being applied.
    const bool ownName = behaviour.GetGameObjectPtr() == nullptr;
    std::string name = ownName ? behaviour.GetName() : "";
    transfer.Transfer(script, "m_Script");
    transfer.Transfer(name, "m_Name");
    transfer.Align();
    if (transfer.IsReading())
    {
        behaviour.SetScript(script);
        if (ownName)
            behaviour.SetName(name.c_str());
    }
}

// Script components need their own pair of functions. The filler reads just the native fields,
// since no script instance exists yet, and FillScriptFields later goes on with the same reader.
// The describer does both parts at once, or leaves the script fields out when the component has no
// instance.
void RegisterJsonScriptComponentClass()
{
    JsonFillers()[MonoBehaviour::GetClassIDStatic()] = [](Object& object, JsonObjectReader& reader) {
        TransferScriptComponentNativeFields(static_cast<MonoBehaviour&>(object), reader);
    };
    JsonDescribers()[MonoBehaviour::GetClassIDStatic()] = [](Object& object, JsonObjectWriter& writer) {
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(object);
        TransferScriptComponentNativeFields(behaviour, writer);
        if (behaviour.HasInstance())
            TransferScriptFieldsGeneric(writer, behaviour.GetInstance(), behaviour.GetClass(),
                                        behaviour.GetScriptCache());
    };
}

// The file whose low local IDs belong to the global managers: the manager of slot n is stored
// under local ID n + 1, so slot 4 has ID 5.
const char* const kMainData = "mainData";

// Binary mode keeps the bytes as they are, which font, PNG and WAV sources depend on. An empty
// file is a success with an empty text, so a caller that needs content has to test for it.
bool ReadSourceFile(const fs::path& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool IsSerializedFileName(const std::string& name)
{
    if (name == kMainData || name == "kavra default resources" || name == "kavra_builtin_extra")
        return true;
    // "level" is five characters, so the size test asks for at least one digit after it: "level0"
    // passes, while "level" and "level1a" do not.
    if (name.rfind("level", 0) == 0 && name.size() > 5 && std::all_of(name.begin() + 5, name.end(), ::isdigit))
        return true;
    // The prefix has 12 characters and the ending 7, so a length above 19 means that something
    // stands between them. "sharedassets0.assets" has 20 and passes; what stands between is not
    // looked at, and callers that need a bare file name must test for a slash themselves.
    return name.rfind("sharedassets", 0) == 0 && name.size() > 19 && name.compare(name.size() - 7, 7, ".assets") == 0;
}

// Gives -1 for a class that is no manager. Local IDs are the slot plus one, so that result turns
// into 0, which no stored object uses.
int ManagerSlotOfClass(const std::string& className)
{
    for (int slot = 0; slot < kManagerCount; ++slot)
    {
        const char* name = GetManagerSlotClassName(slot);
        if (name && className == name)
            return slot;
    }
    return -1;
}

// Puts managers into their global slots for the time of one build or dump,
// and empties the slots it filled again.
class ManagerSlotsScope
{
public:
    // Empties the slots on an early return as well. The managers are not destroyed here; they stay
    // with the code that put them in.
    ~ManagerSlotsScope() { Clear(); }
    // A slot outside the table counts as not empty, so a caller that tests first does not set one.
    bool Empty(int slot) const { return slot >= 0 && slot < kManagerCount && GetManagerByIndexOrNull(slot) == nullptr; }
    void Set(int slot, Object* manager)
    {
        SetManagerAtIndex(slot, manager);
        m_Slots.push_back(slot);
    }
    // Takes the slots back; returns the managers that were in them.
    std::vector<Object*> Clear()
    {
        // Managers come back in the order they were set, and destroying them is left to the
        // caller. The slot list is emptied too, so a second call, such as the destructor's, finds
        // nothing to do.
        std::vector<Object*> managers;
        for (int slot : m_Slots)
        {
            managers.push_back(GetManagerByIndexOrNull(slot));
            SetManagerAtIndex(slot, nullptr);
        }
        m_Slots.clear();
        return managers;
    }

private:
    std::vector<int> m_Slots;
};

// One described object on its way from creation to writing. The build owns `object` and destroys
// it at the end. `fields` and `image` point into the parsed description, which must outlive the
// record and stay unchanged. `fields` may also point at this record's own `ownFields`, and from
// then on the record must not be moved or copied.
struct PendingObject
{
    std::string file;
    int localID;
    Object* object;
    const json* fields;
    json ownFields = json();     // the fields as filled, when the builder changed them
    const json* image = nullptr; // a generated texture's description
    std::string png;             // a texture's PNG file, decoded once its fields are read
};

// A script component whose description reader waits for its script fields.
struct ScriptComponentFill
{
    // Points into the pending list, which must therefore not grow or be reordered while these
    // exist.
    PendingObject* pending;
    // The same reader serves the native and the script fields, so that the check for unused
    // members at the end knows about both reads.
    std::unique_ptr<JsonObjectReader> reader;
};

std::string DescribeScript(const MonoScript& script)
{
    return script.GetScriptFullClassName() + " (" + script.GetAssemblyName() + ")";
}

// Starts the runtime on the folder's assemblies, resolves every script's
// class, gives each script component its instance and then reads its script
// fields from its description (instances first, so references between
// script components resolve).
bool FillScriptFields(const std::string& outputFolder, std::vector<PendingObject>& pending,
                      std::vector<ScriptComponentFill>& components, std::vector<std::string>& errors)
{
    // Taken from the global slot, so the field pass must have put the described MonoManager there
    // already. Its assemblies are looked for in the output folder's "Managed", which has to be
    // filled before the build runs.
    MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr)
    {
        errors.push_back("The description has script components but no MonoManager naming their assemblies.");
        return false;
    }
    if (!StartBuilderScriptRuntime(outputFolder, *manager, errors))
        return false;
    bool ok = true;
    for (PendingObject& p : pending)
    {
        MonoScript* script = dynamic_cast<MonoScript*>(p.object);
        if (script == nullptr)
            continue;
        // Has to come before the loop over the components, which asks each script for its class.
        script->Rebuild();
        if (script->GetClass() == nullptr)
        {
            errors.push_back(p.file + " #" + std::to_string(p.localID) + " MonoScript: the class " +
                             DescribeScript(*script) + " cannot be found.");
            ok = false;
        }
    }
    for (ScriptComponentFill& fill : components)
    {
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*fill.pending->object);
        MonoScript* script = dynamic_cast<MonoScript*>(FindObjectByInstanceID(behaviour.GetScript().GetInstanceID()));
        // A component whose script is missing or has no class gets no instance and no message at
        // this point; an unresolved class was reported by the loop above. A class that resolves
        // but yields no instance is the case reported below.
        if (script != nullptr && script->GetClass() != nullptr)
            behaviour.RebuildScriptInstance(script->GetClass());
        if (script != nullptr && script->GetClass() != nullptr && !behaviour.HasInstance())
        {
            errors.push_back(fill.pending->file + " #" + std::to_string(fill.pending->localID) +
                             " MonoBehaviour: " + DescribeScript(*script) + " is not a script component class.");
            ok = false;
        }
    }
    for (ScriptComponentFill& fill : components)
    {
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(*fill.pending->object);
        // Script members of a component without an instance stay unread, so the report that
        // follows a successful script pass lists them as unknown fields.
        if (behaviour.HasInstance())
            TransferScriptFieldsGeneric(*fill.reader, behaviour.GetInstance(), behaviour.GetClass(),
                                        behaviour.GetScriptCache());
    }
    return ok;
}

const char* const kBuiltinResources = "kavra default resources";

// Other files name the built-in resources by the path the player knows them
// under, so that references into it reach the one built-in file.
std::string ReferencePath(const std::string& fileName)
{
    // "kavra default resources" becomes "Library/kavra default resources"; other names pass
    // unchanged. The reference table and the file writer are both given this form and must agree
    // on it, while the description and the file on disk use the plain name.
    return fileName == kBuiltinResources ? std::string("Library/") + kBuiltinResources : fileName;
}

// Parses a shader's text as the player will: true with the name it
// declares, or false with the parser's first error.
bool ParseShaderSource(const std::string& text, std::string& name, std::string& error)
{
    ShaderErrors errors;
    // Keeps the parser's messages out of the log; the caller gets them through `error` instead.
    LogCapture quiet(true);
    std::unique_ptr<Lumaform::ParserShader> tree = ParseShaderText(text.data(), text.size(), kGfxRendererNull, errors);
    if (tree && !errors.HasErrors())
    {
        name = tree->m_Name;
        return true;
    }
    error = "the shader does not parse";
    for (const ShaderErrors::ShaderError& e : errors)
        if (!e.warning)
        {
            error += ": line " + std::to_string(e.line) + ": " + e.message;
            break;
        }
    return false;
}

// The name a shader's text declares, or empty when it does not parse.
std::string DeclaredShaderName(const std::string& text)
{
    std::string name, error;
    return ParseShaderSource(text, name, error) ? name : std::string();
}

// The script mapper of a data folder: every described shader under its
// declared name, so that shaders are found by name (hidden built-ins too).
Object* MakeScriptMapper(const std::vector<PendingObject>& pending)
{
    // Made when the first shader with a name turns up, so a build without shaders returns null and
    // gets no mapper. The mapper is not part of the pending list: the caller gives it a local ID,
    // writes it and destroys it.
    ScriptMapper* mapper = nullptr;
    for (const PendingObject& p : pending)
    {
        Shader* shader = dynamic_cast<Shader*>(p.object);
        if (!shader)
            continue;
        const std::string name = DeclaredShaderName(shader->GetScript());
        if (name.empty())
            continue;
        if (!mapper)
        {
            mapper = static_cast<ScriptMapper*>(
                CreateObjectByClassID(ScriptMapper::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
            if (!mapper)
                return nullptr;
            mapper->ResetToDefaults();
        }
        mapper->GetShaders().Add(shader, name);
    }
    return mapper;
}

// The default spot cookie's falloff: opaque in the middle, smoothly to
// nothing at the rim of the inscribed disc (and outside it).
UInt8 SpotCookieAlpha(int x, int y, int width, int height)
{
    // Maps the texel's centre to the range -1 to 1. At width 64, x = 0 gives 0.5 / 64 * 2 - 1 =
    // -0.984 and x = 32 gives 0.016, so the picture is symmetric about the middle.
    const float dx = ((float)x + 0.5f) / (float)width * 2.0f - 1.0f;
    const float dy = ((float)y + 0.5f) / (float)height * 2.0f - 1.0f;
    // The falloff takes up the outer half of the radius: t is 1 up to distance 0.5 and 0 from
    // distance 1 on. At 0.75, t is 0.5, the smooth curve gives 0.25 * 2 = 0.5, and 127.5 rounds to
    // an alpha of 128.
    const float t = std::clamp((1.0f - std::sqrt(dx * dx + dy * dy)) * 2.0f, 0.0f, 1.0f);
    return (UInt8)std::lround(255.0f * t * t * (3.0f - 2.0f * t));
}

// The built-in file always holds a default spot cookie, generated, under the
// name lights without a cookie of their own look up.
void AddDefaultSpotCookie(json& description)
{
    constexpr int kSpotCookieID = 10001; // "Soft.psd" in the built-in table
    // Relies on the caller having checked that "files" is an array. Nothing is added when the
    // description does not list the built-in file.
    for (json& file : description["files"])
    {
        if (!file.is_object() || file.value("name", "") != kBuiltinResources)
            continue;
        if (!file.contains("objects") || !file["objects"].is_array())
            file["objects"] = json::array();
        // An object the description itself places under this ID wins, and the generated cookie is
        // left out. Without this test the ID would be used twice and the build would fail.
        for (const json& entry : file["objects"])
            if (entry.is_object() && entry.value("id", 0) == kSpotCookieID)
                return;
        // Added as an ordinary description entry, so it passes through the same checks, image
        // builder and writer as a listed texture.
        file["objects"].push_back(
            {{"class", "Texture2D"},
             {"id", kSpotCookieID},
             {"fields", {{"m_Name", "Soft"}}},
             {"image", {{"width", 64}, {"height", 64}, {"fill", {255, 255, 255, 255}}, {"pattern", "spot"}}}});
    }
}

// A plain generated image ("image"): an RGBA32 texture of the given size
// in one fill colour, with an optional frame of another colour. Colours are
// four bytes.
bool BuildTextureFromDescription(Texture2D& texture, const json& image, std::string& error)
{
    // Leaves `out` alone when the key is absent, so the caller's default colour stands. The form
    // `return error = ..., false` here and below stores the message and then returns false through
    // the comma operator.
    auto readColor = [&](const char* key, std::array<UInt8, 4>& out) {
        if (!image.contains(key))
            return true;
        const json& c = image[key];
        if (!c.is_array() || c.size() != 4)
            return error = std::string("\"") + key + "\" must be four bytes", false;
        for (size_t i = 0; i < 4; ++i)
        {
            if (!c[i].is_number_integer() || c[i].get<int>() < 0 || c[i].get<int>() > 255)
                return error = std::string("\"") + key + "\" must be four bytes", false;
            out[i] = UInt8(c[i].get<int>());
        }
        return true;
    };
    if (!image.is_object())
        return error = "\"image\" must be an object", false;
    // Refuses unknown members, so a misspelled key is reported rather than quietly ignored.
    for (auto it = image.begin(); it != image.end(); ++it)
        if (it.key() != "width" && it.key() != "height" && it.key() != "fill" && it.key() != "frame" &&
            it.key() != "frameWidth" && it.key() != "pattern")
            return error = "\"image\" has no member \"" + it.key() + "\"", false;
    // A pattern that is not a string turns into an empty one here and fails the next check
    // together with the unknown names.
    const std::string pattern = image.contains("pattern") && image["pattern"].is_string() ? image["pattern"] : "";
    if (image.contains("pattern") && pattern != "spot")
        return error = "the only \"pattern\" is \"spot\"", false;
    const int width = image.value("width", 0), height = image.value("height", 0);
    const int frameWidth = image.value("frameWidth", 0);
    // A missing width or height reads as 0 and is turned away here too, before memory is requested
    // for the texture.
    if (width < 1 || height < 1 || width > 1024 || height > 1024)
        return error = "an image is 1 to 1024 texels wide and high", false;
    // The frame starts out white, not in the described fill colour: a "frameWidth" without a
    // "frame" colour draws a white border.
    std::array<UInt8, 4> fill = {255, 255, 255, 255}, frame = fill;
    if (!readColor("fill", fill) || !readColor("frame", frame))
        return false;
    if (!texture.InitTexture(width, height, kTexFormatRGBA32, 0, 1))
        return error = "the texture could not be made", false;
    UInt8* texels = texture.GetRawImageData();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Width 8 with a frame of 2 takes columns 0, 1, 6 and 7. With a frame width of 0 none
            // of the four tests can hold, so the whole image has the fill colour.
            const bool onFrame =
                x < frameWidth || y < frameWidth || x >= width - frameWidth || y >= height - frameWidth;
            std::memcpy(texels + (size_t(y) * size_t(width) + size_t(x)) * 4, (onFrame ? frame : fill).data(), 4);
            // Replaces the alpha byte alone; the colour stays that of the fill or the frame.
            if (pattern == "spot")
                texels[(size_t(y) * size_t(width) + size_t(x)) * 4 + 3] = SpotCookieAlpha(x, y, width, height);
        }
    return true;
}

// A mesh described by its vertices and submeshes ("geometry"): built
// through the mesh's own operations, which check counts and indices, and
// bounded by its vertices. Each channel is an array of per-vertex arrays.
bool BuildMeshFromDescription(Mesh& mesh, const json& geometry, std::string& error)
{
    if (!geometry.is_object())
    {
        error = "\"geometry\" must be an object";
        return false;
    }
    static const char* const kKnown[] = {"vertices", "normals", "tangents", "uv", "uv2", "colors", "submeshes"};
    for (auto it = geometry.begin(); it != geometry.end(); ++it)
        if (std::find_if(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return it.key() == k; }) ==
            std::end(kKnown))
        {
            error = "unknown member \"" + it.key() + "\"";
            return false;
        }
    // Every element an array of `size` numbers.
    auto floats = [&](const char* key, size_t size, std::vector<float>& out) {
        // A channel that is absent succeeds with an empty list and is later not set on the mesh at
        // all.
        out.clear();
        if (!geometry.contains(key))
            return true;
        const json& list = geometry[key];
        if (!list.is_array())
        {
            error = std::string(key) + " must be an array";
            return false;
        }
        for (const json& element : list)
        {
            // Holding each element to exactly `size` numbers makes the flat list a multiple of
            // `size`, so dividing its length gives the element count: 12 vertex numbers are 4
            // vertices.
            if (!element.is_array() || element.size() != size)
            {
                error = std::string(key) + " needs " + std::to_string(size) + " numbers per vertex";
                return false;
            }
            for (const json& v : element)
            {
                if (!v.is_number())
                {
                    error = std::string(key) + " holds something other than numbers";
                    return false;
                }
                out.push_back(v.get<float>());
            }
        }
        return true;
    };
    std::vector<float> positions, normals, tangents, uv, uv2, colors;
    if (!floats("vertices", 3, positions) || !floats("normals", 3, normals) || !floats("tangents", 4, tangents) ||
        !floats("uv", 2, uv) || !floats("uv2", 2, uv2) || !floats("colors", 4, colors))
        return false;
    const size_t count = positions.size() / 3;
    // Has to start before the first call on the mesh. The setters below are called without looking
    // at a result, and what they log is turned into the error at the end.
    LogCapture log(true);
    // The flat floats are viewed as vectors without a copy. This needs Vector3f to be three packed
    // floats, and the same goes for the vector types of the other channels.
    mesh.SetVertices(reinterpret_cast<const Vector3f*>(positions.data()), count);
    if (!normals.empty())
        mesh.SetNormals(reinterpret_cast<const Vector3f*>(normals.data()), normals.size() / 3);
    if (!tangents.empty())
        mesh.SetTangents(reinterpret_cast<const Vector4f*>(tangents.data()), tangents.size() / 4);
    if (!uv.empty())
        mesh.SetUv(0, reinterpret_cast<const Vector2f*>(uv.data()), uv.size() / 2);
    if (!uv2.empty())
        mesh.SetUv(1, reinterpret_cast<const Vector2f*>(uv2.data()), uv2.size() / 2);
    if (!colors.empty())
    {
        // Colours are given from 0 to 255, not 0 to 1. They are clamped and then cut to whole
        // bytes: 300 becomes 255, -4 becomes 0 and 127.9 becomes 127.
        std::vector<ColorRGBA32> bytes;
        for (size_t i = 0; i + 3 < colors.size(); i += 4)
            bytes.push_back(
                ColorRGBA32((UInt8)Clamp(colors[i], 0.0f, 255.0f), (UInt8)Clamp(colors[i + 1], 0.0f, 255.0f),
                            (UInt8)Clamp(colors[i + 2], 0.0f, 255.0f), (UInt8)Clamp(colors[i + 3], 0.0f, 255.0f)));
        mesh.SetColors32(bytes.data(), bytes.size());
    }
    const json submeshes = geometry.value("submeshes", json::array());
    if (!submeshes.is_array())
    {
        error = "submeshes must be an array";
        return false;
    }
    // The submeshes must exist before the loop, because SetIndices addresses them by number.
    mesh.SetSubMeshCount(submeshes.size(), false);
    // Stops after the first bad submesh, so the message names that one.
    for (size_t s = 0; s < submeshes.size() && error.empty(); ++s)
    {
        const json& sub = submeshes[s];
        const json indices = sub.is_object() ? sub.value("indices", json::array()) : json();
        std::vector<UInt32> values;
        // A negative, fractional or non-numeric index becomes 0xFFFFFFFF, which lies outside the
        // vertices, so that the mesh's own index check turns it down instead of drawing a wrong
        // vertex.
        for (const json& i : indices.is_array() ? indices : json::array())
            values.push_back(i.is_number_unsigned() ? i.get<UInt32>() : 0xFFFFFFFFu);
        // A submesh that is no object gets -1 and so runs into the error below; an object without
        // a topology gets 0.
        const int topology = sub.is_object() ? sub.value("topology", 0) : -1;
        // The order of the tests matters: SetIndices is reached only with a list of indices and a
        // topology in range.
        if (!indices.is_array() || topology < 0 || topology > 5 ||
            !mesh.SetIndices(values.data(), values.size(), s, topology, 0))
            error = "submesh " + std::to_string(s) + " needs a topology of 0 to 5 and indices of its vertices";
    }
    // The mesh's own complaints (counts that differ, too many vertices).
    if (error.empty() && log.Count() != 0)
        error = std::string(log.Entries()[0].message);
    mesh.RecalculateBounds();
    return error.empty();
}

} // namespace

// Registers the engine classes the builder works with and their JSON functions. Calls after the
// first return at once, so each entry point may call it without asking whether another one already
// did.
void InitBuildDataClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The builder runs nothing: scripts read without a runtime are expected.
    SetPlayModeActive(false);
    LinkObjectAreaSerialization();
    RegisterPlayerManagerClasses();
    RegisterScriptingClasses();
    RegisterBuildAndGraphicsSettingsClasses();
    PreloadData::RegisterClass();
    ResourceManager::RegisterClass();
    RegisterEngineClasses();
    // Shaders for the built-in resources file.
    RegisterShaderClassCallbacks();
    // Meshes, mesh renderers, lights and render settings.
    RegisterMeshClasses();
    // Cameras, for levels that show their scene.
    RegisterCameraClasses();
    // Textures and fonts, for the built-in font.
    RegisterTextureClasses();
    // Sprites, for sprite renderers.
    RegisterSpriteClasses();
    RegisterTextClasses();
    // Canvas UI: canvases, rect transforms, groups and renderers.
    RegisterCanvasClasses();
    // Particle systems and their renderers.
    RegisterParticleClasses();
    RegisterAudioClasses();
    // Belongs after the whole block of class registrations, so that it sees all of those classes.
    // The manager slots and the JSON tables follow once the records stand.
    InitAllClassRecords();
    InitManagerSlots();
    // A class needs a line in this list before a description can use it, even if the engine knows
    // the class. Adding one also brings the class into WriteTypeTrees and CheckTypeTrees, and the
    // check then reports a missing type tree until one has been stored for it.
    RegisterJsonClass<Kavra::GameObject>();
    RegisterJsonClass<Transform>();
    RegisterJsonClass<TagManager>();
    RegisterJsonClass<PlayerSettings>();
    RegisterJsonClass<InputManager>();
    RegisterJsonClass<TimeManager>();
    RegisterJsonClass<QualitySettings>();
    RegisterJsonClass<LightmapSettings>();
    RegisterJsonClass<LightProbeGroup>();
    // The rest of what a player's "mainData" holds: build and graphics
    // settings, the scripting manager, scripts and script components.
    RegisterJsonClass<BuildSettings>();
    RegisterJsonClass<GraphicsSettings>();
    RegisterJsonClass<MonoManager>();
    RegisterJsonClass<MonoScript>();
    RegisterJsonClass<PreloadData>();
    RegisterJsonClass<ResourceManager>();
    RegisterJsonClass<TextAsset>();
    RegisterJsonClass<Shader>();
    RegisterJsonClass<Mesh>();
    RegisterJsonClass<MeshFilter>();
    RegisterJsonClass<MeshRenderer>();
    RegisterJsonClass<ParticleSystem>();
    RegisterJsonClass<ParticleSystemRenderer>();
    RegisterJsonClass<WindZone>();
    RegisterJsonClass<EllipsoidParticleEmitter>();
    RegisterJsonClass<MeshParticleEmitter>();
    RegisterJsonClass<ParticleAnimator>();
    RegisterJsonClass<WorldParticleCollider>();
    RegisterJsonClass<ParticleRenderer>();
    RegisterJsonClass<SkinnedMeshRenderer>();
    RegisterJsonClass<SpriteRenderer>();
    RegisterJsonClass<LineRenderer>();
    RegisterJsonClass<TrailRenderer>();
    RegisterJsonClass<Sprite>();
    RegisterJsonClass<Light>();
    RegisterJsonClass<RenderSettings>();
    RegisterJsonClass<Skybox>();
    RegisterJsonClass<Projector>();
    RegisterJsonClass<LODGroup>();
    RegisterJsonClass<SceneSettings>();
    RegisterJsonClass<OcclusionPortal>();
    RegisterJsonClass<OcclusionArea>();
    RegisterJsonClass<Camera>();
    RegisterJsonClass<GUILayer>();
    RegisterJsonClass<GUITexture>();
    RegisterJsonClass<GUIText>();
    RegisterJsonClass<Kavra::Material>();
    RegisterJsonClass<Texture2D>();
    RegisterJsonClass<Font>();
    RegisterJsonClass<AudioClip>();
    RegisterJsonClass<AudioSource>();
    RegisterJsonClass<AudioListener>();
    RegisterJsonClass<TextMesh>();
    RegisterJsonClass<UI::RectTransform>();
    RegisterJsonClass<UI::CanvasGroup>();
    RegisterJsonClass<UI::Canvas>();
    RegisterJsonClass<UI::CanvasRenderer>();
    // Written by the builder itself (MakeScriptMapper); shown by --dump.
    JsonDescribers()[ScriptMapper::GetClassIDStatic()] = [](Object& object, JsonObjectWriter& writer) {
        static_cast<ScriptMapper&>(object).Transfer(writer);
    };
    RegisterJsonScriptComponentClass();
}

// Reports as many problems as it can in one run: most checks record a message and go on with the
// next entry. The serialized files are begun only if nothing failed before them, and the result is
// true only if all were written. The objects created are destroyed before it returns, whether it
// succeeded or not.
bool BuildDataFolder(const std::string& descriptionPath, const std::string& outputFolder,
                     std::vector<std::string>& errors)
{
    InitBuildDataClasses();
    json description;
    {
        std::ifstream in(descriptionPath);
        if (!in)
        {
            errors.push_back("Cannot read the description " + descriptionPath);
            return false;
        }
        try
        {
            in >> description;
        }
        catch (const json::exception& e)
        {
            errors.push_back(descriptionPath + ": " + e.what());
            return false;
        }
    }
    if (!description.is_object() || !description.contains("files") || !description["files"].is_array())
    {
        errors.push_back("The description needs a \"files\" array.");
        return false;
    }

    // Must happen before pass 1, whose records keep pointers into the description; an entry added
    // later could move what they point at.
    AddDefaultSpotCookie(description);

    // Pass 1: make every object and give it its place, so references in
    // any file resolve.
    WriterReferenceTable references;
    std::vector<PendingObject> pending;
    // From file name and local ID to instance ID. It finds IDs used twice and resolves the
    // references in the description, so its keys are plain file names as written there, without
    // the "Library/" form of the reference table.
    std::map<std::pair<std::string, int>, int> instanceIDs;
    std::vector<std::string> fileNames;
    bool ok = true;
    auto fail = [&](const std::string& message) {
        errors.push_back(message);
        ok = false;
    };
    for (const json& file : description["files"])
    {
        if (!file.is_object() || !file.contains("name") || !file["name"].is_string())
        {
            fail("Every file needs a \"name\".");
            continue;
        }
        const std::string name = file["name"];
        // The slash needs its own test, because the name check looks only at both ends of an
        // assets name and would accept "sharedassets/x.assets".
        if (!IsSerializedFileName(name) || name.find('/') != std::string::npos)
        {
            fail("\"" + name + "\" is not a data folder file name.");
            continue;
        }
        if (std::find(fileNames.begin(), fileNames.end(), name) != fileNames.end())
        {
            fail("\"" + name + "\" is listed twice.");
            continue;
        }
        // Listed before its objects are looked at, so a file without any is still written, as an
        // empty serialized file.
        fileNames.push_back(name);
        if (!file.contains("objects"))
            continue;
        for (const json& entry : file["objects"])
        {
            const std::string className = entry.value("class", "");
            const int classID = ClassIDFromName(className.c_str());
            const ClassRecord* record = classID >= 0 ? FindClassRecord(classID) : nullptr;
            if (!record || !record->factory || !JsonFillers().count(classID))
            {
                fail(name + ": the class \"" + className + "\" cannot be built.");
                continue;
            }
            // A missing or non-integer ID becomes 0. Only managers in mainData may leave it so,
            // since theirs follows from the slot; other objects are refused below.
            int localID = entry.contains("id") && entry["id"].is_number_integer() ? entry["id"].get<int>() : 0;
            if (name == kMainData)
            {
                const int slot = ManagerSlotOfClass(className);
                if (slot >= 0)
                {
                    // A manager may leave its ID out or state the right one: for slot 4 both 0 and
                    // 5 are accepted, and 6 is an error.
                    if (localID != 0 && localID != slot + 1)
                    {
                        fail(name + ": the manager " + className + " must have local ID " + std::to_string(slot + 1) +
                             ".");
                        continue;
                    }
                    localID = slot + 1;
                }
                else if (localID <= kManagerCount)
                {
                    fail(name + ": " + className + " needs a local ID above " + std::to_string(kManagerCount) + ".");
                    continue;
                }
                if (ClassDerivesFrom(classID, kClassNamedObject))
                {
                    fail(name + ": the asset " + className + " belongs in a sharedassets file.");
                    continue;
                }
            }
            if (localID <= 0)
            {
                fail(name + ": " + className + " needs a positive \"id\".");
                continue;
            }
            if (instanceIDs.count({name, localID}))
            {
                fail(name + ": the local ID " + std::to_string(localID) + " is used twice.");
                continue;
            }
            Object* object = CreateObjectByClassID(classID, 0, kMemBaseObject, kCreateObjectDefault);
            if (!object)
            {
                fail(name + ": could not create " + className + ".");
                continue;
            }
            // Comes before the source and the fields are applied, since it would undo them.
            object->ResetToDefaults();
            // A text asset's script may come from a file beside the description
            // (shader sources are kept as files, not JSON strings); a
            // texture's pixels from a PNG file.
            std::string texturePNG;
            // The path is relative to the description's folder, not to the working directory. A
            // bad source is recorded, but the object stays in the build, so its other problems and
            // the references to it are still checked properly.
            if (entry.contains("source"))
            {
                std::string text;
                const bool isFont = classID == Font::GetClassIDStatic();
                const bool isClip = classID == AudioClip::GetClassIDStatic();
                const bool isTexture = classID == Texture2D::GetClassIDStatic();
                if (!(ClassDerivesFrom(classID, TextAsset::GetClassIDStatic()) || isFont || isClip || isTexture) ||
                    !entry["source"].is_string())
                {
                    fail(name + ": \"source\" needs a text asset, a font, an audio clip or a texture and a file path.");
                }
                else if (!ReadSourceFile(fs::path(descriptionPath).parent_path() / entry["source"].get<std::string>(),
                                         text))
                {
                    fail(name + ": cannot read the source " + entry["source"].get<std::string>() + ".");
                }
                else if (isFont)
                {
                    // A dynamic font of the file, measured at its size.
                    int fontSize = 16;
                    // Looked up in the raw description, because the import needs the size now and
                    // the fields are not read before pass 2. Without a usable number the size is
                    // 16.
                    if (entry.contains("fields") && entry["fields"].contains("m_FontSize") &&
                        entry["fields"]["m_FontSize"].is_number())
                        fontSize = entry["fields"]["m_FontSize"].get<int>();
                    // The font library is started by the first font that needs it, so builds
                    // without fonts do not depend on it.
                    if (GetFontLibrary() == nullptr)
                        InitFontSystem();
                    EngineString error;
                    if (!ImportDynamicFont(*static_cast<Font*>(object), text.data(), text.size(), fontSize, &error))
                        fail(name + ": the font " + entry["source"].get<std::string>() + ": " + error.c_str());
                }
                else if (isTexture)
                {
                    if (text.empty())
                        fail(name + ": the image " + entry["source"].get<std::string>() + " is empty.");
                    texturePNG = std::move(text);
                }
                else if (isClip)
                {
                    // The WAV file's bytes as they are; the player decodes them.
                    static_cast<AudioClip*>(object)->SetAudioData(text.data(), text.size(), AudioKit::kSoundTypeWav);
                }
                else
                {
                    static_cast<TextAsset*>(object)->SetScriptRaw(text);
                }
            }
            // The built-in primitive meshes are made here rather than listed vertex by vertex.
            if (entry.contains("primitive"))
            {
                const int type =
                    entry["primitive"].is_string() ? PrimitiveTypeFromName(entry["primitive"].get<std::string>()) : -1;
                if (classID != Mesh::GetClassIDStatic() || type < 0)
                    fail(name +
                         ": \"primitive\" needs a mesh and one of Sphere, Capsule, Cylinder, Cube, Plane, Quad.");
                else if (!BuildPrimitiveMesh(*static_cast<Mesh*>(object), type))
                    fail(name + ": the primitive mesh could not be built.");
            }
            if (entry.contains("geometry"))
            {
                std::string error;
                if (classID != Mesh::GetClassIDStatic())
                    fail(name + ": \"geometry\" describes a mesh.");
                else if (!BuildMeshFromDescription(*static_cast<Mesh*>(object), entry["geometry"], error))
                    fail(name + ": geometry: " + error + ".");
            }
            if (entry.contains("image") && classID != Texture2D::GetClassIDStatic())
                fail(name + ": \"image\" describes a Texture2D.");
            // Makes the object reachable in two ways: this map serves the references read from the
            // description, and the table on the next line serves those written to the files.
            instanceIDs[{name, localID}] = object->GetInstanceID();
            references.Assign(object->GetInstanceID(), ReferencePath(name), localID);
            // Static because pending records keep its address: objects without "fields" are filled
            // from this empty object.
            static const json kNoFields = json::object();
            pending.push_back({name, localID, object, entry.contains("fields") ? &entry["fields"] : &kNoFields});
            if (entry.contains("image"))
                pending.back().image = &entry["image"];
            pending.back().png = std::move(texturePNG);
        }
    }

    // Pass 2: fill the fields, global managers first and into their slots,
    // since other objects' fields may be resolved through them (tags).
    std::stable_sort(pending.begin(), pending.end(), [](const PendingObject& a, const PendingObject& b) {
        // Moves the managers to the front; the stable sort keeps the described order within both
        // groups. It has to run before anything points into the list, as the script component
        // records and `ownFields` do later.
        const bool am = a.file == kMainData && a.localID <= kManagerCount;
        const bool bm = b.file == kMainData && b.localID <= kManagerCount;
        return am && !bm;
    });
    ManagerSlotsScope slots;
    bool needsScriptRuntime = false;
    std::vector<ScriptComponentFill> scriptComponents;
    // Turns a reader's errors, and the described members that no field asked for, into failures
    // marked like "sharedassets0.assets #3 Mesh: ". Call it once an object's reads are all done;
    // sooner, members still to be read would count as unknown.
    auto reportReader = [&](const PendingObject& p, const JsonObjectReader& reader) {
        const std::string where = p.file + " #" + std::to_string(p.localID) + " " + p.object->GetClassName() + ": ";
        for (const std::string& e : reader.Errors())
            fail(where + e);
        std::vector<std::string> unused;
        reader.CollectUnusedMembers(*p.fields, "", unused);
        for (const std::string& u : unused)
            fail(where + "no field \"" + u + "\".");
    };
    for (PendingObject& p : pending)
    {
        // The slot is filled before the manager's own fields are read. One that already holds a
        // manager is left alone, and then Clear does not touch it either.
        if (p.file == kMainData && p.localID <= kManagerCount && slots.Empty(p.localID - 1))
            slots.Set(p.localID - 1, p.object);
        // A bare number such as 3 means an object of the same file, and {"file":
        // "sharedassets0.assets", "id": 3} one of another file; "file" may be left out there too.
        // An ID that no described object has gives false. The lambda refers to `p`, so it is good
        // only while the pending list stays in place.
        auto resolve = [&](const json& reference, int& id) {
            std::string file = p.file;
            int local = 0;
            if (reference.is_number_integer())
            {
                local = reference.get<int>();
            }
            else if (reference.is_object())
            {
                file = reference.value("file", p.file);
                local = reference.value("id", 0);
            }
            auto it = instanceIDs.find({file, local});
            if (it == instanceIDs.end())
                return false;
            id = it->second;
            return true;
        };
        // A mesh's compression level is applied after its data is in place:
        // read with the fields, it would replace the data by the (absent)
        // compressed form. The file is then written compressed.
        int meshCompression = -1;
        if (Mesh* mesh = dynamic_cast<Mesh*>(p.object); mesh && p.fields->contains("m_MeshCompression"))
        {
            const json& level = (*p.fields)["m_MeshCompression"];
            // -1 means that no level was given. A value that is no integer becomes 99, which the
            // range check below reports like any other level above 3.
            meshCompression = level.is_number_integer() ? level.get<int>() : 99;
            p.ownFields = *p.fields;
            p.ownFields.erase("m_MeshCompression");
            // The pointer now leads into the record itself, so the pending list must not be
            // resized or sorted from here on. The report also reads through it and so does not
            // take the removed member for an unknown one.
            p.fields = &p.ownFields;
        }
        // On the heap because the reader of a script component outlives this turn of the loop.
        auto reader = std::make_unique<JsonObjectReader>(*p.fields, resolve);
        JsonFillers()[p.object->GetClassID()](*p.object, *reader);
        // A generated image replaces the (absent) stored texels the fields read.
        if (Texture2D* texture = dynamic_cast<Texture2D*>(p.object); texture && p.image)
        {
            std::string error;
            if (!BuildTextureFromDescription(*texture, *p.image, error))
                fail(p.file + " #" + std::to_string(p.localID) + " Texture2D: " + error + ".");
        }
        if (Texture2D* texture = dynamic_cast<Texture2D*>(p.object); texture && !p.png.empty())
        {
            uint8_t* unused = nullptr;
            if (!LoadPNGIntoTexture(*texture, reinterpret_cast<const uint8_t*>(p.png.data()), p.png.size(), false,
                                    &unused))
                fail(p.file + " #" + std::to_string(p.localID) + " Texture2D: its source is not a PNG that decodes.");
        }
        if (meshCompression >= 0)
        {
            if (meshCompression > 3)
                fail(p.file + " #" + std::to_string(p.localID) + " Mesh: m_MeshCompression must be 0 to 3.");
            else
                static_cast<Mesh*>(p.object)->SetMeshCompression((UInt8)meshCompression);
        }
        if (MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(p.object))
        {
            // Its script fields come once the runtime runs; so do its checks.
            needsScriptRuntime = needsScriptRuntime || behaviour->GetScript().GetInstanceID() != 0;
            // Hands the reader over and skips the report for now, which would take the script
            // fields for unknown members.
            scriptComponents.push_back({&p, std::move(reader)});
            continue;
        }
        reportReader(p, *reader);
        // Shaders that the player could not parse are refused here.
        if (const Shader* shader = dynamic_cast<const Shader*>(p.object))
        {
            std::string name, error;
            if (!ParseShaderSource(shader->GetScript(), name, error))
                fail(p.file + " #" + std::to_string(p.localID) + " Shader: " + error + ".");
        }
        // Clocks that the player would have to repair are refused here.
        if (const TimeManager* time = dynamic_cast<const TimeManager*>(p.object))
        {
            EngineString error;
            if (!time->CheckSettings(&error))
                fail(p.file + " #" + std::to_string(p.localID) + " TimeManager: " + error.str());
        }
    }

    // Meshes that particle systems may draw keep their vertices after the
    // player uploads them: the particles copy them on the CPU.
    for (const PendingObject& p : pending)
        if (const auto* renderer = dynamic_cast<const ParticleSystemRenderer*>(p.object))
            for (const PPtr<Mesh>& slot : renderer->GetMeshReferences())
                if (Mesh* mesh = dynamic_cast<Mesh*>(FindObjectByInstanceID(slot.GetInstanceID())))
                    mesh->SetKeepVertices(true);
    // Legacy mesh emitters place particles on their mesh's vertices.
    for (const PendingObject& p : pending)
        if (const auto* emitter = dynamic_cast<const MeshParticleEmitter*>(p.object))
            if (Mesh* mesh = dynamic_cast<Mesh*>(FindObjectByInstanceID(emitter->GetMesh().GetInstanceID())))
                mesh->SetKeepVertices(true);

    // Pass 3: script components get an instance of their script's class and
    // its fields from the description.
    // Without the scripts' classes every script field would count as unknown.
    bool scriptsLoaded = false;
    // Skipped after any failure, since starting the runtime is pointless for a build that will not
    // be written. The double assignment gives both flags the same result, and the reports below
    // depend on `scriptsLoaded`.
    if (ok && needsScriptRuntime)
        ok = scriptsLoaded = FillScriptFields(outputFolder, pending, scriptComponents, errors);
    // When no component names a script there is nothing to wait for and the reports are made
    // directly. When the runtime was needed but did not get through, they are left out.
    for (ScriptComponentFill& fill : scriptComponents)
        if (scriptsLoaded || !needsScriptRuntime)
            reportReader(*fill.pending, *fill.reader);

    // A folder with a mainData gets the script mapper of its shaders.
    Object* scriptMapper = nullptr;
    const bool hasMain = std::find(fileNames.begin(), fileNames.end(), kMainData) != fileNames.end();
    // Runs after the field pass, when the shaders have their final text. The mapper goes under the
    // local ID of its manager slot, but it is not put into the slot itself.
    if (ok && hasMain && !instanceIDs.count({kMainData, kScriptMapper + 1}))
    {
        scriptMapper = MakeScriptMapper(pending);
        if (scriptMapper)
            references.Assign(scriptMapper->GetInstanceID(), kMainData, kScriptMapper + 1);
    }
    if (ok)
    {
        std::error_code ec;
        fs::create_directories(outputFolder, ec);
        if (ec)
            fail("Cannot create " + outputFolder + ": " + ec.message());
        for (const std::string& folder : description.value("folders", std::vector<std::string>{}))
        {
            // Refuses ".." anywhere in the path, which also rules out harmless names like "a..b".
            if (folder.empty() || folder.find("..") != std::string::npos || folder[0] == '/')
            {
                fail("\"" + folder + "\" is not a folder inside the data folder.");
                continue;
            }
            fs::create_directories(fs::path(outputFolder) / folder, ec);
        }
    }
    // Tested again because creating the folders may have failed in the block above.
    if (ok)
    {
        for (const std::string& name : fileNames)
        {
            DynamicArray<SerializedObjectToWrite> objects;
            for (const PendingObject& p : pending)
                if (p.file == name)
                    objects.push_back({p.localID, p.object});
            if (scriptMapper && name == kMainData)
                objects.push_back({kScriptMapper + 1, scriptMapper});
            // The field pass moved the managers to the front and the mapper was added last, so the
            // order is restored here: the writer gets the objects by ascending local ID.
            std::sort(objects.begin(), objects.end(), [](const auto& a, const auto& b) { return a.pathID < b.pathID; });
            LogCapture log(false);
            if (!WriteSerializedFile((fs::path(outputFolder) / name).string(), ReferencePath(name), objects,
                                     references))
                fail("Could not write " + name + ".");
        }
    }
    // Empties the slots while the managers still exist, so that none points at an object destroyed
    // by the loop below.
    slots.Clear();
    if (scriptMapper)
        DestroySingleObject(scriptMapper);
    for (PendingObject& p : pending)
        DestroySingleObject(p.object);
    // A scripting runtime started for the components is still up at this point; ending it takes a
    // separate call to StopBuilderScriptRuntime.
    return ok;
}

// Stores the field layout of each class that has a JSON filler, one "<class name>.typetree" per
// class. The layout is taken from a live object with default values. CheckTypeTrees repeats the
// same steps and builds the same file names, so a change to either belongs in both.
bool WriteTypeTrees(const std::string& folder, std::vector<std::string>& report)
{
    InitBuildDataClasses();
    std::error_code ec;
    fs::create_directories(folder, ec);
    bool ok = true;
    for (const auto& filler : JsonFillers())
    {
        Object* object = CreateObjectByClassID(filler.first, 0, kMemBaseObject, kCreateObjectDefault);
        if (!object)
            continue;
        object->ResetToDefaults();
        TypeTree tree;
        GenerateTypeTree(*object, tree);
        DynamicArray<UInt8> bytes;
        WriteTypeTreeBlob(tree, bytes);
        const fs::path path = fs::path(folder) / (std::string(object->GetClassName()) + ".typetree");
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // One test after the write also covers a file that did not open, since such a stream stays
        // in its failed state.
        if (!out)
        {
            report.push_back("Could not write " + path.string());
            ok = false;
        }
        DestroySingleObject(object);
    }
    return ok;
}

// Compares the layout each class has now with the stored one, which brings a changed Transfer
// method to light. A missing, an unreadable and a differing tree get different messages, and the
// check goes on to the next class after each.
bool CheckTypeTrees(const std::string& folder, std::vector<std::string>& report)
{
    InitBuildDataClasses();
    bool ok = true;
    for (const auto& filler : JsonFillers())
    {
        Object* object = CreateObjectByClassID(filler.first, 0, kMemBaseObject, kCreateObjectDefault);
        if (!object)
            continue;
        object->ResetToDefaults();
        TypeTree now;
        GenerateTypeTree(*object, now);
        const fs::path path = fs::path(folder) / (std::string(object->GetClassName()) + ".typetree");
        std::ifstream in(path, std::ios::binary);
        std::vector<UInt8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        TypeTree stored;
        // The iterators read from the buffer and leave the stream's state alone, so good() is
        // false here for a file that did not open. A file that exists but is empty goes on to the
        // blob reader instead.
        if (!in.good() && bytes.empty())
        {
            report.push_back(std::string(object->GetClassName()) + ": no stored type tree");
            ok = false;
        }
        else if (!ReadTypeTreeBlob(bytes.data(), bytes.size(), stored))
        {
            report.push_back(path.string() + ": corrupted type tree");
            ok = false;
        }
        else if (!CompareTypeTrees(now, stored))
        {
            report.push_back(std::string(object->GetClassName()) + ": the layout changed");
            ok = false;
        }
        DestroySingleObject(object);
    }
    return ok;
}

namespace
{

// The serialized files of a folder, mainData first.
std::vector<std::string> SerializedFilesIn(const std::string& folder)
{
    std::vector<std::string> names;
    std::error_code ec;
    // With an error code the iterator for an unreadable or absent folder is simply at its end, so
    // the list comes out empty rather than an exception being thrown.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file() && IsSerializedFileName(entry.path().filename().string()))
            names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        // Apart from mainData the order is that of plain text, so "level10" comes before "level2".
        return (a == kMainData) != (b == kMainData) ? a == kMainData : a < b;
    });
    return names;
}

// True when every member of `expected` is in `actual` with an equal value
// (numbers compared as numbers); `actual` may hold more members.
bool JsonContains(const json& actual, const json& expected, const std::string& path, std::vector<std::string>& report)
{
    if (expected.is_object())
    {
        if (!actual.is_object())
        {
            report.push_back(path + ": expected an object");
            return false;
        }
        bool ok = true;
        for (auto it = expected.begin(); it != expected.end(); ++it)
        {
            if (!actual.contains(it.key()))
            {
                report.push_back(path + "." + it.key() + ": missing");
                ok = false;
            }
            else
            {
                // The recursive call stands to the left of && so that it runs, and reports, even
                // after an earlier member failed.
                ok = JsonContains(actual[it.key()], it.value(), path + "." + it.key(), report) && ok;
            }
        }
        return ok;
    }
    // Pairs are stored as an object with "first" and "second", while a description may write [1,
    // 2]. An actual array of two elements does not match this test and is compared element by
    // element below.
    if (expected.is_array() && expected.size() == 2 && actual.is_object() && actual.size() == 2 &&
        actual.contains("first") && actual.contains("second"))
    {
        // A pair written [first, second].
        const bool first = JsonContains(actual["first"], expected[0], path + ".first", report);
        return JsonContains(actual["second"], expected[1], path + ".second", report) && first;
    }
    if (expected.is_array())
    {
        // Arrays must agree in length and order; the allowance for additional members holds for
        // objects only.
        if (!actual.is_array() || actual.size() != expected.size())
        {
            report.push_back(path + ": expected " + expected.dump() + ", found " + actual.dump());
            return false;
        }
        bool ok = true;
        for (size_t i = 0; i < expected.size(); ++i)
            ok = JsonContains(actual[i], expected[i], path + "[" + std::to_string(i) + "]", report) && ok;
        return ok;
    }
    // Floats come back with single precision.
    const bool equal =
        (expected.is_number() && actual.is_number()) ? std::fabs(expected.get<double>() - actual.get<double>()) <=
                                                           1e-6 * std::max(1.0, std::fabs(expected.get<double>()))
        : (expected.is_boolean() && actual.is_number()) ? expected.get<bool>() == (actual.get<double>() != 0)
                                                        : expected == actual;
    // The comparison above allows 1e-6 for values up to 1 and a relative 1e-6 beyond that: against
    // 1000 a difference of 0.001 still passes. A boolean equals a number of the same truth, so
    // true matches a stored 1.
    if (!equal)
        report.push_back(path + ": expected " + expected.dump() + ", found " + actual.dump());
    return equal;
}

} // namespace

namespace
{

// False for a record of mainData's manager range whose class is not the
// class of its slot (slots of modules this build lacks are not judged).
bool IsManagerRecordOfSlotClass(const ObjectEntry& entry)
{
    // Records above the managers' range and destroyed ones pass without a look at their class.
    if (entry.pathID < 1 || entry.pathID > kManagerCount || entry.isDestroyed)
        return true;
    const int slotClass = ClassIDFromName(GetManagerSlotClassName(entry.pathID - 1));
    // Tests descent rather than equality, so a class derived from the slot's class is accepted
    // too.
    return slotClass < 0 || ClassDerivesFrom(entry.classID, slotClass);
}

// The object is only lent for the call: it may be destroyed right after it, so a visitor must copy
// what it wants to keep.
typedef std::function<void(const std::string& fileName, SInt32 pathID, Object& object,
                           ReaderReferenceTable& references)>
    ObjectVisitor;

// Reads every object of every serialized file of the folder (mainData first,
// its managers kept in their slots so later files resolve through them) and
// hands each to `visit`. Files that do not open and any message logged while
// reading are problems. A folder with script components is read with the
// runtime on its "Managed": every object is read once to exist, the scripts
// bind their classes and the components their instances, and a second read
// (the one visited) then resolves every reference.
bool ReadDataFolder(const std::string& folder, const ObjectVisitor& visit, std::vector<std::string>& report)
{
    InitBuildDataClasses();
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec))
    {
        report.push_back(folder + " is not a data folder.");
        return false;
    }
    const std::vector<std::string> names = SerializedFilesIn(folder);
    if (std::find(names.begin(), names.end(), kMainData) == names.end())
    {
        report.push_back(std::string("No ") + kMainData + " in " + folder + ".");
        return false;
    }
    // An open file with its external paths, which BeginFile needs again whenever reading moves
    // back to this file. They stay open to the end because the second pass reads them once more.
    struct OpenFile
    {
        std::string name;
        std::unique_ptr<ObjectDataFile> file;
        DynamicArray<EngineString> externals;
    };
    std::vector<OpenFile> files;
    bool ok = true;
    bool hasScriptComponents = false;
    for (const std::string& name : names)
    {
        LogCapture log(true);
        auto file = std::make_unique<ObjectDataFile>();
        const UInt32 options = name == "kavra default resources" ? static_cast<UInt32>(kBuiltinResourcesFile) : 0u;
        if (!file->InitFromFile((fs::path(folder) / name).string(), ResourceImageSet(), 7168, 2, options))
        {
            report.push_back(name + ": cannot be opened as a serialized file.");
            for (const LogCapture::Entry& e : log.Entries())
                report.push_back("  " + e.message);
            ok = false;
            continue;
        }
        // What the player would refuse (or misread) is a problem here too.
        // The player starts from mainData's managers; other files may be empty.
        if (name == kMainData && file->GetObjects().empty())
        {
            report.push_back(name + ": holds no objects.");
            ok = false;
        }
        // Such records are reported here and skipped by the reading loop below, so an object of
        // the wrong class does not reach a manager slot.
        if (name == kMainData)
            for (const ObjectEntry& entry : file->GetObjects())
                if (!IsManagerRecordOfSlotClass(entry))
                {
                    report.push_back(name + ": manager slot " + std::to_string(entry.pathID - 1) + " (" +
                                     GetManagerSlotClassName(entry.pathID - 1) + ") holds class ID " +
                                     std::to_string(entry.classID) + ".");
                    ok = false;
                }
        DynamicArray<EngineString> externals;
        for (const ExternalFileRecord& e : file->GetExternals())
        {
            // Added even if the path is refused next, which keeps this list parallel to the file's
            // own externals.
            externals.push_back(e.path);
            if (!PersistentManager::IsDataFolderFileName(e.path))
            {
                report.push_back(name + ": the external reference '" + e.path + "' leaves the data folder.");
                ok = false;
            }
        }
        // Decided from the object tables before anything is read, because it settles how the
        // folder is read.
        for (const ObjectEntry& entry : file->GetObjects())
            hasScriptComponents = hasScriptComponents || (entry.classID == kClassMonoBehaviour && !entry.isDestroyed);
        files.push_back({name, std::move(file), std::move(externals)});
    }

    ReaderReferenceTable references;
    ManagerSlotsScope slots;
    // The objects of a scripted folder by file name and local ID. They stay alive between the
    // passes, so that the second read goes into the same objects and pointers to them hold. It
    // stays empty for a folder without script components.
    std::map<std::pair<std::string, SInt32>, Object*> kept;
    bool scripted = false;
    // A script component was found, so at least one file is open and front() exists. The name test
    // covers a mainData that could not be opened, in which case another file comes first.
    if (hasScriptComponents && files.front().name == kMainData)
    {
        // The scripting manager names the assemblies; it is read first.
        OpenFile& main = files.front();
        references.BeginFile(main.name, main.externals);
        main.file->SetReferenceResolver(&references);
        const SInt32 pathID = kMonoManager + 1;
        Object* manager = nullptr;
        LogCapture log(true);
        main.file->ReadObject(pathID, references.GetInstanceID(main.name, pathID), kCreateObjectDefault, false, nullptr,
                              manager);
        if (MonoManager* monoManager = dynamic_cast<MonoManager*>(manager))
        {
            slots.Set(kMonoManager, manager);
            kept[{main.name, pathID}] = manager;
            scripted = StartBuilderScriptRuntime(folder, *monoManager, report);
        }
        else
        {
            if (manager)
                DestroySingleObject(manager);
            report.push_back("The folder has script components but its " + std::string(kMainData) +
                             " has no MonoManager.");
        }
        if (!scripted)
            ok = false;
    }

    // Two passes are made only with the runtime up. If scripts are needed and it did not start,
    // the folder is still read and visited once, but the result is already false.
    const int passes = scripted ? 2 : 1;
    for (int pass = 1; pass <= passes; ++pass)
    {
        const bool visiting = pass == passes;
        if (scripted && visiting)
        {
            // All scripts go first, since a component in any file may need the class of a script
            // in another one.
            for (const auto& k : kept)
                if (MonoScript* script = dynamic_cast<MonoScript*>(k.second))
                    script->Rebuild();
            for (const auto& k : kept)
            {
                MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(k.second);
                MonoScript* script =
                    behaviour
                        ? dynamic_cast<MonoScript*>(FindObjectByInstanceID(behaviour->GetScript().GetInstanceID()))
                        : nullptr;
                if (script && script->GetClass() && !behaviour->HasInstance())
                    behaviour->RebuildScriptInstance(script->GetClass());
            }
        }
        for (OpenFile& open : files)
        {
            LogCapture log(true);
            references.BeginFile(open.name, open.externals);
            open.file->SetReferenceResolver(&references);
            for (const ObjectEntry& entry : open.file->GetObjects())
            {
                if (entry.isDestroyed || (open.name == kMainData && !IsManagerRecordOfSlotClass(entry)))
                    continue;
                // Null lets ReadObject supply the object; one kept from an earlier read is passed
                // in and read again in place.
                Object* object = nullptr;
                if (scripted)
                {
                    auto it = kept.find({open.name, entry.pathID});
                    if (it != kept.end())
                        object = it->second;
                }
                open.file->ReadObject(entry.pathID, references.GetInstanceID(open.name, entry.pathID),
                                      kCreateObjectDefault, false, nullptr, object);
                if (!object)
                    continue;
                if (visiting)
                    visit(open.name, entry.pathID, *object, references);
                if (scripted)
                {
                    // emplace reports an insertion just the first time, so map and slot are filled
                    // in the first pass and left alone in the second. The scripting manager read
                    // ahead of the passes is in both already.
                    if (kept.emplace(std::make_pair(open.name, entry.pathID), object).second &&
                        open.name == kMainData && entry.pathID <= kManagerCount && slots.Empty(entry.pathID - 1))
                        slots.Set(entry.pathID - 1, object);
                }
                else if (open.name == kMainData && entry.pathID <= kManagerCount && slots.Empty(entry.pathID - 1))
                {
                    slots.Set(entry.pathID - 1, object);
                }
                else
                {
                    // Without scripts an object is done after its visit, so no more than one stays
                    // alive beside the managers.
                    DestroySingleObject(object);
                }
            }
            // Messages of a first pass are dropped: references to objects not read yet, or
            // components without an instance, would show up there as problems that the second read
            // settles.
            if (visiting && log.Count() != 0)
            {
                ok = false;
                report.push_back(open.name + ": " + std::to_string(log.Count()) + " problem(s):");
                for (const LogCapture::Entry& e : log.Entries())
                    report.push_back("  " + e.message);
            }
        }
    }
    // Scripts and components go while the scripting manager still holds its
    // slot: their script caches are shared with its registry.
    for (const auto& k : kept)
        if (!(k.first.first == kMainData && k.first.second <= kManagerCount &&
              GetManagerByIndexOrNull(k.first.second - 1) == k.second))
            DestroySingleObject(k.second);
    // Clear empties all the slots before the first manager is destroyed. The loop above left out
    // the managers that sit in their slots, so none is destroyed twice.
    for (Object* manager : slots.Clear())
        DestroySingleObject(manager);
    return ok;
}

} // namespace

// The checking is all done by ReadDataFolder; the visitor merely counts. The report therefore
// holds the problems after a failure, and one line per file after a success.
bool VerifyDataFolder(const std::string& folder, std::vector<std::string>& report)
{
    std::map<std::string, size_t> counts;
    // Starting at zero gives a file without objects its line in the report as well.
    for (const std::string& name : SerializedFilesIn(folder))
        counts[name] = 0;
    const bool ok = ReadDataFolder(
        folder, [&](const std::string& name, SInt32, Object&, ReaderReferenceTable&) { ++counts[name]; }, report);
    if (ok)
        for (const auto& c : counts)
            report.push_back(c.first + ": " + std::to_string(c.second) + " object(s), consumed == stored for each");
    return ok;
}

bool DumpDataFolder(const std::string& folder, std::string& out, std::vector<std::string>& report)
{
    std::map<std::string, json> objects;
    // Gives each file an entry beforehand, so one that is empty or cannot be opened still appears
    // in the dump, with no objects.
    for (const std::string& name : SerializedFilesIn(folder))
        objects[name] = json::array();
    auto visit = [&](const std::string& name, SInt32 pathID, Object& object, ReaderReferenceTable& references) {
        // The counterpart of the reference reader in BuildDataFolder: 0 for no or an unknown
        // target, a bare ID within the same file, and {"file", "id"} for another one.
        auto describeReference = [&](int instanceID) -> json {
            EngineString target;
            SInt32 local = 0;
            if (instanceID == 0 || !references.Lookup(instanceID, target, local))
                return 0;
            if (target == name)
                return local;
            return json{{"file", target}, {"id", local}};
        };
        json description = {{"class", object.GetClassName()}, {"id", pathID}};
        // An object whose class has no describer is still listed with its class and ID, just
        // without "fields".
        auto it = JsonDescribers().find(object.GetClassID());
        if (it != JsonDescribers().end())
        {
            JsonObjectWriter writer(describeReference);
            it->second(object, writer);
            description["fields"] = writer.Result();
        }
        objects[name].push_back(std::move(description));
    };
    // The dump is put together even if reading met problems, from what could be read; the result
    // tells the caller which case it is.
    const bool ok = ReadDataFolder(folder, visit, report);
    json files = json::array();
    for (const std::string& name : SerializedFilesIn(folder))
        files.push_back({{"name", name}, {"objects", objects[name]}});
    // A text asset may hold bytes that are not UTF-8 (images, tables): shown replaced.
    out = json{{"files", files}}.dump(2, ' ', false, json::error_handler_t::replace);
    return ok;
}

// Checks a folder against its description by way of a dump. Only what the description states is
// compared, so default values and objects the builder adds, such as the script mapper, are no
// differences. Problems found while reading the folder end the comparison before it starts.
bool CompareDataFolder(const std::string& descriptionPath, const std::string& folder, std::vector<std::string>& report)
{
    json description;
    // A file that does not open acts like empty input, which the parser answers with an exception,
    // so it is reported in the same way as bad JSON.
    std::ifstream in(descriptionPath);
    try
    {
        in >> description;
    }
    catch (const json::exception& e)
    {
        report.push_back(descriptionPath + ": " + e.what());
        return false;
    }
    std::string dumped;
    if (!DumpDataFolder(folder, dumped, report))
        return false;
    const json actual = json::parse(dumped);
    bool ok = true;
    for (const json& file : description.value("files", json::array()))
    {
        const std::string name = file.value("name", "");
        const json* found = nullptr;
        for (const json& f : actual["files"])
            if (f["name"] == name)
                found = &f;
        if (!found)
        {
            report.push_back(name + ": not in the data folder");
            ok = false;
            continue;
        }
        for (const json& object : file.value("objects", json::array()))
        {
            const std::string className = object.value("class", "");
            int id = object.value("id", 0);
            // Fills in the ID a manager may leave out, as the build does: slot 4 gives 5. For
            // other classes the -1 turns into 0 again, and no stored object is found.
            if (id == 0 && name == kMainData)
                id = ManagerSlotOfClass(className) + 1;
            const json* stored = nullptr;
            for (const json& o : (*found)["objects"])
                if (o["id"] == id)
                    stored = &o;
            // The class has to agree as well; the right ID with another class counts as not
            // stored.
            if (!stored || (*stored)["class"] != className)
            {
                report.push_back(name + " #" + std::to_string(id) + ": no " + className + " stored");
                ok = false;
                continue;
            }
            // An object without "fields" is checked for its presence and class alone. What came
            // from "source", "image", "geometry" or "primitive" is not compared either.
            if (object.contains("fields"))
                ok =
                    JsonContains((*stored)["fields"], object["fields"], name + " #" + std::to_string(id), report) && ok;
        }
    }
    return ok;
}
