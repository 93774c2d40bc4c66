#pragma once
// The built-in primitive shapes: their meshes (built into the default
// resources by the data builder) and CreatePrimitive, which puts one on a
// new game object.
#include <string_view>

#include "Runtime/objects/GameObject.h"

class Mesh;

// The values scripts pass (KavraEngine.PrimitiveType).
enum PrimitiveType
{
    kPrimitiveSphere = 0,
    kPrimitiveCapsule = 1,
    kPrimitiveCylinder = 2,
    kPrimitiveCube = 3,
    kPrimitivePlane = 4,
    kPrimitiveQuad = 5,
    kPrimitiveTypeCount
};

// "Sphere", "Capsule", "Cylinder", "Cube", "Plane", "Quad"; -1 for another name.
int PrimitiveTypeFromName(std::string_view name);
const char* PrimitiveTypeName(int type);
// The built-in resource that holds the shape's mesh ("New-Sphere.fbx", ...).
const char* PrimitiveMeshResourceName(int type);

// Fills the mesh with the shape, centred on the origin: sphere of diameter 1;
// capsule and cylinder 2 high and 1 across along Y; cube of side 1; plane of
// 10 x 10 in XZ facing +Y; quad of 1 x 1 in XY facing -Z. Positions, normals
// and one set of texture coordinates, front faces clockwise. False for an
// unknown type.
bool BuildPrimitiveMesh(Mesh& mesh, int type);

// A game object named after the shape with a MeshFilter holding the shape's
// built-in mesh, its collider (when physics is built) and a MeshRenderer.
// Null for an unknown type.
Kavra::GameObject* CreatePrimitive(int type);
