// KavraEngine.Random: the scripts' generator, Marsaglia's xorshift128 with
// one state for the process, seeded from the calendar clock before any
// script runs. Every call consumes a fixed number of draws, so a seeded
// sequence repeats exactly.
#include <cmath>
#include <cstdint>
#include <ctime>

#include "Runtime/bindings/BindingRecords.h"
#include "Runtime/bindings/Bindings.h"

namespace
{
// Gives scripts random numbers, points and rotations, all drawn from one shared four-word state.
// Seed fills that state, Step advances it by one word, Draw scales a word to a float, and RangeOf
// blends two bounds with such a float. The functions bound to scripts shape those values and are
// published through kCalls. Nothing here locks the state, so callers must not overlap. The order
// of draws is part of the result: moving one changes what a given seed produces.
struct RandomState
{
    uint32_t x, y, z, w;
};

RandomState g_Random;

// Each word is derived from the one before, so one integer fixes the whole state. Seed 0 gives x =
// 0, y = 1, z = 1812433254; the added 1 keeps the state from being all zero, where Step would
// return 0 forever.
void Seed(uint32_t seed)
{
    g_Random.x = seed;
    g_Random.y = g_Random.x * 1812433253u + 1u;
    g_Random.z = g_Random.y * 1812433253u + 1u;
    g_Random.w = g_Random.z * 1812433253u + 1u;
}

// The bool is only a carrier: its initializer runs Seed at static initialization, and the comma
// expression yields true.
[[maybe_unused]] const bool kSeededAtStart = (Seed(uint32_t(std::time(nullptr))), true);

uint32_t Step()
{
    // Must be taken before x is overwritten on the next line.
    const uint32_t t = g_Random.x ^ (g_Random.x << 11);
    g_Random.x = g_Random.y;
    g_Random.y = g_Random.z;
    g_Random.z = g_Random.w;
    g_Random.w = g_Random.w ^ (g_Random.w >> 19) ^ t ^ (t >> 8);
    return g_Random.w;
}

// In [0, 1], both ends reachable: the low 23 bits times 1/8388607 (all ones
// give exactly 1).
float Draw()
{
    return float(Step() & 0x7FFFFFu) * (1.0f / 8388607.0f);
}

// a * v + b * (1 - v) for a fresh draw v.
float RangeOf(float a, float b)
{
    const float v = Draw();
    // A larger draw lies nearer a: RangeOf(2, 6) with v = 0.25 gives 0.5 + 4.5 = 5.
    return a * v + b * (1.0f - v);
}

const float kTwoPi = 6.2831855f;

int Random_get_seed()
{
    // Equals the seed only until the next draw; one Step later it is the former y.
    return int(g_Random.x);
}

void Random_set_seed(int seed)
{
    Seed(uint32_t(seed));
}

float Random_Range(float min, float max)
{
    return RangeOf(min, max);
}

// [min, max) upwards, (max, min] downwards; equal bounds take no draw.
int Random_RandomRangeInt(int min, int max)
{
    // Unsigned subtraction keeps spans above the int maximum right. For 3 and 7 the span is 4, so
    // a step of 10 gives 3 + 2 = 5.
    if (min < max)
        return int(uint32_t(min) + Step() % (uint32_t(max) - uint32_t(min)));
    if (min > max)
        return int(uint32_t(min) - Step() % (uint32_t(min) - uint32_t(max)));
    return min;
}

float Random_get_value()
{
    return Draw();
}

Vector3f Random_get_insideUnitSphere()
{
    const float z = RangeOf(-1.0f, 1.0f);
    const float angle = RangeOf(0.0f, kTwoPi);
    // The cube root spreads points evenly by volume: a draw of 0.125 gives radius 0.5.
    const float radius = std::pow(Draw(), 1.0f / 3.0f);
    const float s = std::sqrt(1.0f - z * z);
    return Vector3f(radius * s * std::cos(angle), radius * s * std::sin(angle), radius * z);
}

void Random_GetRandomUnitCircle(Vector2f* out)
{
    const float angle = RangeOf(0.0f, kTwoPi);
    // The square root evens out the area: 0.25 gives radius 0.5.
    const float radius = std::sqrt(RangeOf(0.0f, 1.0f));
    *out = Vector2f(radius * std::cos(angle), radius * std::sin(angle));
}

Vector3f Random_get_onUnitSphere()
{
    const float z = RangeOf(-1.0f, 1.0f);
    const float angle = RangeOf(0.0f, kTwoPi);
    // Radius of the sphere's slice at height z: 0.6 gives 0.8.
    const float s = std::sqrt(1.0f - z * z);
    return Vector3f(s * std::cos(angle), s * std::sin(angle), z);
}

// q and -q are the same rotation, so flipping all four signs only picks one form.
Quaternionf WithNonNegativeW(Quaternionf q)
{
    if (q.w < 0.0f)
        q = Quaternionf(-q.x, -q.y, -q.z, -q.w);
    return q;
}

Quaternionf Random_get_rotation()
{
    const float x = RangeOf(-1.0f, 1.0f);
    const float y = RangeOf(-1.0f, 1.0f);
    const float z = RangeOf(-1.0f, 1.0f);
    const float w = RangeOf(-1.0f, 1.0f);
    const float length = std::sqrt(x * x + y * y + z * z + w * w);
    // Avoids dividing by a length near zero; the identity is returned instead.
    if (length < 0.00001f)
        return Quaternionf(0, 0, 0, 1);
    return WithNonNegativeW(Quaternionf(x / length, y / length, z / length, w / length));
}

// Shoemake's uniform random rotation.
Quaternionf Random_get_rotationUniform()
{
    const float u = RangeOf(0.0f, 1.0f);
    const float a1 = RangeOf(0.0f, kTwoPi);
    const float a2 = RangeOf(0.0f, kTwoPi);
    // The squares of r1 and r2 add up to 1, so the quaternion needs no normalizing: u = 0.36 gives
    // 0.8 and 0.6.
    const float r1 = std::sqrt(1.0f - u);
    const float r2 = std::sqrt(u);
    return WithNonNegativeW(Quaternionf(r1 * std::sin(a1), r1 * std::cos(a1), r2 * std::sin(a2), r2 * std::cos(a2)));
}

const InternalCallEntry kCalls[] = {
    InternalCall<&Random_get_seed>("KavraEngine.Random::get_seed"),
    InternalCall<&Random_set_seed>("KavraEngine.Random::set_seed"),
    InternalCall<&Random_Range>("KavraEngine.Random::Range"),
    InternalCall<&Random_RandomRangeInt>("KavraEngine.Random::RandomRangeInt"),
    InternalCall<&Random_get_value>("KavraEngine.Random::get_value"),
    InternalCall<&Random_get_insideUnitSphere>("KavraEngine.Random::get_insideUnitSphere"),
    InternalCall<&Random_GetRandomUnitCircle>("KavraEngine.Random::GetRandomUnitCircle"),
    InternalCall<&Random_get_onUnitSphere>("KavraEngine.Random::get_onUnitSphere"),
    InternalCall<&Random_get_rotation>("KavraEngine.Random::get_rotation"),
    InternalCall<&Random_get_rotationUniform>("KavraEngine.Random::get_rotationUniform"),
};
} // namespace

KAVRA_INTERNAL_CALL_TABLE(Random, kCalls);
