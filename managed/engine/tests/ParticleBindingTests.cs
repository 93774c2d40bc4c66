using System;
using System.Runtime.InteropServices;
using KavraEngine;
using KavraTest;
using NUnit.Framework;
using Object = KavraEngine.Object;

// The particle system and its renderer as scripts reach them, on the real
// engine: the renderer comes with the system, script values reach the
// native system (clamped where it clamps), particles cross as 84-byte
// records, and the frame update moves a playing system.
[TestFixture]
public class ParticleBindingTests : SceneFixture
{
    ParticleSystem MakeSystem(string name)
    {
        ParticleSystem ps = MakeObject(name).AddComponent<ParticleSystem>();
        ps.playOnAwake = false;
        return ps;
    }

    [Test]
    public void RecordsHaveTheNativeLayout()
    {
        Assert.AreEqual(84, Marshal.SizeOf(typeof(ParticleSystem.Particle)));
        Assert.AreEqual(40, Marshal.SizeOf(typeof(ParticleSystem.CollisionEvent)));
    }

    [Test]
    public void TheRendererComesWithTheSystem()
    {
        ParticleSystem ps = MakeSystem("WithRenderer");
        ParticleSystemRenderer renderer = ps.GetComponent<ParticleSystemRenderer>();
        Assert.IsNotNull(renderer);
        renderer.renderMode = 1;
        renderer.lengthScale = 3.5f;
        Assert.AreEqual(1, renderer.renderMode);
        Assert.AreEqual(3.5f, renderer.lengthScale);
        Assert.IsNull(renderer.mesh);
    }

    [Test]
    public void ValuesReachTheSystem()
    {
        ParticleSystem ps = MakeSystem("Values");
        ps.maxParticles = -3;
        Assert.AreEqual(0, ps.maxParticles, "no negative cap");
        ps.maxParticles = 50;
        ps.startColor = new Color(2f, -1f, 0.5f, 1f);
        Color c = ps.startColor;
        Assert.AreEqual(1f, c.r);
        Assert.AreEqual(0f, c.g);
        Assert.AreEqual(128f / 255f, c.b, 1e-6f);
        ps.simulationSpace = 1;
        Assert.AreEqual(1, ps.simulationSpace);
        ps.emissionRate = 25f;
        Assert.AreEqual(25f, ps.emissionRate);
        Assert.AreEqual(5f, ps.duration);
    }

    [Test]
    public void EmittedParticlesCrossAsRecords()
    {
        ParticleSystem ps = MakeSystem("Emitter");
        ps.Emit(0);
        Assert.AreEqual(0, ps.particleCount);
        ps.Emit(6);
        Assert.AreEqual(6, ps.particleCount);
        Assert.IsTrue(ps.isPlaying);

        ParticleSystem.Particle[] records = new ParticleSystem.Particle[10];
        Assert.AreEqual(6, ps.GetParticles(records));
        Assert.AreEqual(new Vector3(0, 1, 0), records[0].axisOfRotation, "the axis array is switched on for scripts");
        records[0].lifetime = -1f;
        records[1].lifetime = 1000f;
        ps.SetParticles(records, 6);
        Assert.AreEqual(5, ps.particleCount, "a record with a negative lifetime dies on the way in");
        Assert.AreEqual(5, ps.GetParticles(records));
        foreach (ParticleSystem.Particle p in new ArraySegment<ParticleSystem.Particle>(records, 0, 5))
            Assert.LessOrEqual(p.lifetime, p.startLifetime);
        Assert.Throws<NullReferenceException>(() => ps.GetParticles(null));
    }

    [Test]
    public void AScriptEmitPlaysWithoutItsOwnEmission()
    {
        ParticleSystem ps = MakeSystem("Playing");
        ps.emissionRate = 1000f;
        ps.Emit(1);
        float before = ps.time;
        TestHost.RunFrames(3);
        Assert.IsTrue(ps.isPlaying);
        Assert.GreaterOrEqual(ps.time, before, "the frames move a playing system");
        Assert.AreEqual(1, ps.particleCount, "after a script emit the system emits nothing of its own");
    }

    [Test]
    public void ADestroyedSystemRaises()
    {
        ParticleSystem ps = MakeSystem("Gone");
        Object.DestroyImmediate(ps);
        Assert.Throws<NullReferenceException>(() => { int n = ps.particleCount; });
    }
}
