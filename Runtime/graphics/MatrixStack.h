#pragma once
// A fixed-size stack of 4x4 matrices: the scripts' GL.PushMatrix/PopMatrix keep
// one each for the view, world and projection matrices.
#include "Runtime/foundation/math/Matrix4x4.h"

class MatrixStack
{
public:
    enum
    {
        kCapacity = 16,
    };

    MatrixStack() { Reset(); }
    // Depth 1 with the identity on top.
    void Reset();
    // Saves the matrix; it is also the top until the matching Pop.
    void Push(const Matrix4x4f& matrix);
    // Returns to the matrix of the matching Push.
    void Pop();
    const Matrix4x4f& GetTop() const { return m_Matrices[m_Depth - 1]; }
    int GetDepth() const { return m_Depth; }

private:
    Matrix4x4f m_Matrices[kCapacity];
    int m_Depth = 1;
};
