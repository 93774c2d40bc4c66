using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// The operations that act on a particle system together with the systems
// of its children.
[TestFixture]
public class ParticleSystemTests : SceneFixture
{
    ParticleSystem MakeSystem(string name, GameObject parent)
    {
        ParticleSystem system = MakeObject(name, parent).AddComponent<ParticleSystem>();
        system.playOnAwake = false;
        system.Stop(false);
        system.Clear(false);
        return system;
    }

    [Test]
    public void ASystemlessChildEndsTheWalkDownItsBranch()
    {
        ParticleSystem root = MakeSystem("root", null);
        GameObject a = MakeObject("A", root.gameObject);
        ParticleSystem b = MakeSystem("B", a);
        ParticleSystem c = MakeSystem("C", root.gameObject);
        ParticleSystem d = MakeSystem("D", c.gameObject);

        CollectionAssert.AreEqual(new[] { root, c, d }, ParticleSystem.GetParticleSystems(root));
        Assert.IsNull(ParticleSystem.GetParticleSystems(null));

        root.Play();
        Assert.IsTrue(root.isPlaying, "root");
        Assert.IsTrue(c.isPlaying, "C");
        Assert.IsTrue(d.isPlaying, "D");
        Assert.IsFalse(b.isPlaying, "below a child without a system");
        root.Pause(false);
        Assert.IsTrue(root.isPaused);
        Assert.IsTrue(c.isPlaying, "without children only the root pauses");

        root.Stop();
        root.Clear();
        c.Stop(false);
        c.Clear(false);
        d.Emit(1);
        Assert.IsFalse(root.IsAlive(false));
        Assert.IsTrue(root.IsAlive(), "a child is alive");
        root.Clear();
        Assert.IsFalse(root.IsAlive());
    }

    [Test]
    public void EmittingOneParticleUsesSeedFiveAndNoRotation()
    {
        ParticleSystem system = MakeSystem("one", null);
        system.Emit(new Vector3(1, 2, 3), new Vector3(0, 1, 0), 0.5f, 4f, new Color32(10, 20, 30, 40));
        ParticleSystem.Particle[] particles = new ParticleSystem.Particle[4];
        Assert.AreEqual(1, system.GetParticles(particles));
        ParticleSystem.Particle p = particles[0];
        Assert.AreEqual(new Vector3(1, 2, 3), p.position);
        Assert.AreEqual(5u, p.randomSeed);
        Assert.AreEqual(0f, p.rotation);
        Assert.AreEqual(0f, p.angularVelocity);
        Assert.AreEqual(4f, p.lifetime);
        Assert.AreEqual(4f, p.startLifetime);
        Assert.AreEqual(0.5f, p.size);
        Assert.AreEqual(20, p.color.g);
    }

    [Test]
    public void ParticleRotationsAreDegreesOverRadiansAndTheSeedReadsAsAFloat()
    {
        ParticleSystem.Particle p = new ParticleSystem.Particle();
        p.rotation = 90f;
        p.angularVelocity = -180f;
        object boxed = p;
        float stored = (float)typeof(ParticleSystem.Particle).GetField("m_Rotation",
            System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic).GetValue(boxed);
        Assert.AreEqual(1.5707964f, stored);
        Assert.AreEqual(90f, p.rotation, 1e-4f);
        Assert.AreEqual(-180f, p.angularVelocity, 1e-4f);

        p.randomValue = 1f;
        Assert.AreEqual(0x3F800000u, p.randomSeed);
        p.randomSeed = 0x40000000u;
        Assert.AreEqual(2f, p.randomValue);
    }
}
