using System;
using KavraEngine;
using KavraTest;
using NUnit.Framework;

// Records the collisions its game object hears; can destroy another
// emitter when it hears one.
public class CollisionListener : MonoBehaviour
{
    public static string heard = "";
    public GameObject destroyOnHit;

    void OnParticleCollision(GameObject other)
    {
        heard += name + "<" + other.name + " ";
        if (destroyOnHit != null)
        {
            KavraEngine.Object.DestroyImmediate(destroyOnHit);
            destroyOnHit = null;
        }
    }
}

// The legacy particle emitter, animator and renderer as scripts use them.
[TestFixture]
public class LegacyParticleTests : SceneFixture
{
    ParticleEmitter MakeEmitter(string name)
    {
        GameObject go = MakeObject(name);
        ParticleEmitter emitter = (ParticleEmitter)go.AddComponent("EllipsoidParticleEmitter");
        emitter.emit = false;
        return emitter;
    }

    [Test]
    public void SettersEmissionAndTheParticleLimit()
    {
        ParticleEmitter emitter = MakeEmitter("emitter");
        emitter.minSize = -1f;
        Assert.AreEqual(0f, emitter.minSize);
        emitter.emitterVelocityScale = -1f;
        Assert.AreEqual(-1f, emitter.emitterVelocityScale);

        emitter.minEmission = emitter.maxEmission = 3.9f;
        emitter.Emit();
        Assert.AreEqual(3, emitter.particleCount, "a random count in the range, truncated");
        emitter.Emit(-5);
        Assert.AreEqual(3, emitter.particleCount, "a negative count emits nothing");
        emitter.ClearParticles();
        emitter.Emit(20000);
        Assert.AreEqual(16250, emitter.particleCount);
        emitter.Emit(1);
        Assert.AreEqual(16250, emitter.particleCount);

        TestLog.Begin();
        emitter.particles = new Particle[16251];
        string[] messages = TestLog.Messages();
        TestLog.End();
        Assert.AreEqual(1, messages.Length);
        StringAssert.Contains("You are assigning more than 16250 particles", messages[0]);
        Assert.AreEqual(0, emitter.particleCount, "records without energy are dropped");
    }

    [Test]
    public void ParticlesRoundTripInDegreesAndFloatColours()
    {
        ParticleEmitter emitter = MakeEmitter("emitter");
        emitter.Emit(V(1, 2, 3), V(0, 1, 0), 1f, 2f, new Color(0.5f, -1f, 2f, 1f));
        Particle[] particles = emitter.particles;
        Assert.AreEqual(1, particles.Length);
        Assert.AreEqual(0f, particles[0].rotation);
        Assert.AreEqual(0f, particles[0].angularVelocity);
        Assert.AreEqual(2f, particles[0].energy);
        Assert.AreEqual(128f / 255f, particles[0].color.r, 1e-6f);
        Assert.AreEqual(0f, particles[0].color.g);
        Assert.AreEqual(1f, particles[0].color.b);

        particles[0].rotation = 90f;
        emitter.particles = particles;
        Assert.AreEqual(90f, emitter.particles[0].rotation, 1e-4f);
    }

    [Test]
    public void AnimatorColoursTakeExactlyFive()
    {
        ParticleAnimator animator = MakeObject("animated").AddComponent<ParticleAnimator>();
        Color[] keys = animator.colorAnimation;
        Assert.AreEqual(5, keys.Length);
        Assert.AreEqual(10f / 255f, keys[0].a, 1e-6f);
        KavraException wrong = Assert.Throws<KavraException>(delegate { animator.colorAnimation = new Color[4]; });
        Assert.AreEqual(" Array needs to contain exactly 5 Colors for colorAnimation.", wrong.Message);
        Assert.Throws<NullReferenceException>(delegate { animator.colorAnimation = null; });
        keys[2] = new Color(1f, 0f, 0f, 1f);
        animator.colorAnimation = keys;
        Assert.AreEqual(0f, animator.colorAnimation[2].g);
        animator.damping = 1.5f;
        Assert.AreEqual(1.5f, animator.damping, "a script's damping is kept unclamped");
        animator.autodestruct = true;
        Assert.IsTrue(animator.autodestruct);
    }

    [Test]
    public void RendererTilesAndRetiredProperties()
    {
        ParticleRenderer renderer = MakeObject("drawn").AddComponent<ParticleRenderer>();
        renderer.uvAnimationXTile = 0;
        Assert.AreEqual(1, renderer.uvAnimationXTile);
        Assert.AreEqual(0, renderer.uvTiles.Length);
        renderer.uvAnimationXTileAlias = 2;
        renderer.uvAnimationYTile = 2;
        Assert.AreEqual(4, renderer.uvTiles.Length);
        Assert.AreEqual(new Rect(0f, 0.5f, 0.5f, 0.5f), renderer.uvTiles[0]);
        renderer.uvTiles = new Rect[] { new Rect(0f, 0f, 1f, 1f) };
        Assert.AreEqual(1, renderer.uvTiles.Length);
        Assert.Throws<NullReferenceException>(delegate { renderer.uvTiles = null; });
        renderer.legacyCurve1 = new AnimationCurve();
        Assert.IsNull(renderer.legacyCurve1);
        renderer.particleRenderMode = ParticleRenderMode.StretchBackward;
        Assert.AreEqual(ParticleRenderMode.StretchBackward, renderer.particleRenderMode);
    }

    [Test]
    public void ColliderHitsReachBothGameObjectsAndMayDestroyAnotherEmitter()
    {
        GameObject ground = MakeObject("ground");
        TestHost.SetGroundPlane(0f, ground.transform.GetInstanceID());
        try
        {
            ParticleEmitter other = MakeEmitter("other");
            other.Emit(V(5, 5, 5), V(0, 0, 0), 1f, 10f, Color.white);

            ParticleEmitter emitter = MakeEmitter("sparks");
            emitter.gameObject.AddComponent<ParticleAnimator>();
            Component collider = emitter.gameObject.AddComponent("WorldParticleCollider");
            TestObjects.SetWorldParticleCollider(collider, 1f, true);
            CollisionListener listener = emitter.gameObject.AddComponent<CollisionListener>();
            listener.destroyOnHit = other.gameObject;
            ground.AddComponent<CollisionListener>();
            CollisionListener.heard = "";
            emitter.Emit(V(0, 0.1f, 0), V(2, -3, 0), 0.1f, 10f, Color.white);
            emitter.Emit(V(1, 0.1f, 0), V(2, -3, 0), 0.1f, 10f, Color.white);

            TestHost.RunFrames(1);

            Assert.AreEqual("sparks<ground ground<sparks sparks<ground ground<sparks ", CollisionListener.heard);
            Assert.IsTrue(other == null, "the handler destroyed the other emitter during the walk");
            Particle[] particles = emitter.particles;
            Assert.AreEqual(2, particles.Length);
            Assert.Greater(particles[0].velocity.y, 0f, "bounced up");
            TestHost.RunFrames(2);
        }
        finally
        {
            TestHost.SetGroundPlane(0f, 0);
        }
    }

    [Test]
    public void AParticleSystemsWorldCollisionsReachScriptsWithTheirEvents()
    {
        GameObject ground = MakeObject("ground");
        TestHost.SetGroundPlane(0f, ground.transform.GetInstanceID());
        try
        {
            ParticleSystem system = MakeObject("fountain").AddComponent<ParticleSystem>();
            system.gameObject.AddComponent<CollisionListener>();
            ground.AddComponent<CollisionListener>();
            TestObjects.SetParticleWorldCollision(system, true);
            CollisionListener.heard = "";
            system.Emit(V(0, 0.02f, 0), V(0, -3, 0), 0.5f, 5f, new Color32(255, 255, 255, 255));

            TestHost.RunFrames(1);

            Assert.AreEqual("fountain<ground ground<fountain ", CollisionListener.heard);
            ParticleSystem.CollisionEvent[] events = new ParticleSystem.CollisionEvent[4];
            Assert.AreEqual(1, system.safeCollisionEventSize);
            Assert.AreEqual(1, system.GetCollisionEvents(ground, events));
            Assert.AreEqual(V(0, 1, 0), events[0].normal);
            Assert.AreEqual(-3f, events[0].velocity.y, 1e-4f);
            Assert.AreEqual(0f, events[0].intersection.y, 1e-3f);
            Assert.AreSame(ground.transform, events[0].collider);
        }
        finally
        {
            TestHost.SetGroundPlane(0f, 0);
        }
    }
}
