// The particle arrays keep every array in use at the particle count through
// each operation; script records and external views.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "Runtime/particles/ParticleArrays.h"

namespace
{
// Puts x into a different component of position, velocity and axis, so that a mix-up of the three
// arrays shows in a comparison. moduleVelocity is not set here and keeps what the braces gave it.
ParticleScriptRecord Record(float x)
{
    ParticleScriptRecord r{};
    r.position = Vector3f(x, 0, 0);
    r.velocity = Vector3f(0, x, 0);
    r.axis = Vector3f(0, 0, x);
    r.size = x;
    r.lifetime = r.startLifetime = x;
    r.rotationSpeed = x;
    r.color = ColorRGBA32(1, 2, 3, 4);
    r.randomSeed = UInt32(x);
    r.subEmitterAccumulators[0] = r.subEmitterAccumulators[1] = 5.0f;
    return r;
}
} // namespace

TEST(ParticleArrays, EveryOperationKeepsTheArraysInUseAtTheCount)
{
    struct Case
    {
        const char* name;
        std::function<void(ParticleArrays&)> apply;
        // Expected count after apply, which starts from three particles with axis, rotation speed
        // and one accumulator in use; adding one to them gives 4.
        size_t count;
    };
    const std::vector<Case> cases = {
        {"resize", [](ParticleArrays& p) { p.Resize(7); }, 7},
        {"resize to zero keeps flags", [](ParticleArrays& p) { p.Resize(0); }, 0},
        {"add", [](ParticleArrays& p) { p.AddParticle(Record(9)); }, 4},
        {"kill by copy", [](ParticleArrays& p) { p.CopyParticle(0, 2), p.Resize(2); }, 2},
        {"swap", [](ParticleArrays& p) { p.SwapParticles(0, 2); }, 3},
        {"axis", [](ParticleArrays& p) { p.EnableAxis(); }, 3},
        {"rotation speed", [](ParticleArrays& p) { p.EnableRotationSpeed(); }, 3},
        {"accumulators", [](ParticleArrays& p) { p.SetAccumulatorCount(2); }, 3},
        {"fewer accumulators", [](ParticleArrays& p) { p.SetAccumulatorCount(0); }, 3},
        {"copy from",
         [](ParticleArrays& p) {
             ParticleArrays other;
             other.EnableAxis();
             other.EnableRotationSpeed();
             other.SetAccumulatorCount(1);
             other.AddParticle(Record(4));
             // The count becomes 4 before the copy, so index 3 already exists for the single
             // particle of other and the copy must leave the count alone.
             p.Resize(4);
             p.CopyFrom(other, 3, true, true);
         },
         4},
    };
    for (const Case& c : cases)
    {
        ParticleArrays p;
        p.EnableRotationSpeed();
        p.EnableAxis();
        p.SetAccumulatorCount(1);
        for (float x : {1.0f, 2.0f, 3.0f})
            p.AddParticle(Record(x));
        c.apply(p);
        EXPECT_EQ(c.count, p.GetCount()) << c.name;
        EXPECT_TRUE(p.CheckInvariants()) << c.name;
        EXPECT_TRUE(p.hasAxis && p.hasRotationSpeed) << c.name;
        // A second resize shows that the optional arrays still follow the count afterwards, which
        // matters most for the case that went down to zero.
        p.Resize(5);
        EXPECT_TRUE(p.CheckInvariants()) << c.name;
    }
}

TEST(ParticleArrays, ScriptRecordsAndAxisDefaults)
{
    ParticleArrays p;
    p.AddParticle(Record(2));
    EXPECT_EQ(Vector3f(0, 0, 0), p.moduleVelocity[0]);
    p.EnableAxis();
    // The record had axis (0, 0, 2), but no axis array was in use when it was added, so enabling
    // one fills in the default instead.
    EXPECT_EQ(Vector3f(0, 1, 0), p.axis[0]);
    p.SetAccumulatorCount(2);
    ParticleScriptRecord in = Record(3);
    in.moduleVelocity = Vector3f(1, 1, 1);
    p.SetFromScriptRecords(&in, 1);
    // Zeroed first, because the rotationSpeed check below relies on the field not being written:
    // in holds 3 there.
    ParticleScriptRecord out{};
    p.GetToScriptRecords(&out, 1);
    EXPECT_EQ(in.axis, out.axis);
    EXPECT_EQ(in.moduleVelocity, out.moduleVelocity);
    EXPECT_EQ(5.0f, out.subEmitterAccumulators[1]);
    EXPECT_EQ(0.0f, out.rotationSpeed); // no rotation speeds: left as it was

    // Lowering the count keeps storage; raising it again clears.
    p.subEmitterAccumulators[1][0] = 8.0f;
    p.SetAccumulatorCount(1);
    p.SetAccumulatorCount(2);
    EXPECT_EQ(0.0f, p.subEmitterAccumulators[1][0]);
}

TEST(ParticleArrays, ExternalViewCopiesOutWhenItGrows)
{
    ParticleArrays p;
    const size_t bytes = ParticleArrays::GetExternalBlockSize(2, false, false, 0);
    std::vector<UInt8> block(bytes, 0);
    // p works directly in the vector's memory from here, so block has to stay alive until the
    // resize to 3 outgrows its two places.
    p.AttachExternalBlock(block.data(), 2);
    EXPECT_EQ(2u, p.GetCount());
    EXPECT_EQ(static_cast<void*>(block.data()), static_cast<void*>(p.position.data()));
    p.position[1] = Vector3f(1, 2, 3);
    p.Resize(3);
    EXPECT_NE(static_cast<void*>(block.data()), static_cast<void*>(p.position.data()));
    EXPECT_EQ(Vector3f(1, 2, 3), p.position[1]);
    EXPECT_TRUE(p.CheckInvariants());
}

TEST(ParticleArrays, NormalisedAgeOfAParticleWithoutLifetimeIsZero)
{
    // Start lifetime comes first, then what is left: (4 - 3) / 4 = 0.25. With a start lifetime of
    // 0 the same division would be 0 / 0.
    EXPECT_EQ(0.0f, NormalizedParticleAge(0.0f, 0.0f));
    EXPECT_FLOAT_EQ(0.25f, NormalizedParticleAge(4.0f, 3.0f));
}
