#pragma once
// Ken Perlin's improved gradient noise (the 2002 reference form) in the plane
// z = 0, evaluated at (|x|, |y|): negative coordinates mirror the positive
// ones. Roughly -1..1.
float PerlinNoise2D(float x, float y);
