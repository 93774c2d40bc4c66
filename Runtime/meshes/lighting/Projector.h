#pragma once
// What a projector decides before it draws: its clip distances and sizes
// kept usable, its place among the render queues, and which material slots
// it leaves alone.
class Shader;

namespace Kavra
{
class Material;
}

struct ProjectorFrustumSettings
{
    float nearClipPlane = 0.1f;
    float farClipPlane = 100.0f;
    float fieldOfView = 60.0f;
    float aspectRatio = 1.0f;
    bool orthographic = false;
    float orthographicSize = 10.0f;
};

// Keeps near and far at least 0.01 apart (a perspective near at least 0.01)
// and the sizes away from zero.
void CheckProjectorConsistency(ProjectorFrustumSettings& settings);
// The material's queue, except that the opaque queue (2000) moves just past
// the opaque geometry (2501); 2501 without a material.
int ProjectorRenderQueue(const Kavra::Material* material);
// The shader's active subshader carries "IGNOREPROJECTOR" = "true".
bool ShaderIgnoresProjector(const Shader* shader);
