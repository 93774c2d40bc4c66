using System;
using System.Globalization;
using System.Runtime.CompilerServices;
using System.Threading;
using KavraEngine;

// What managed tests need of the engine beyond its API: test-only internal
// calls of the test host (kavra_monotest). This assembly is never shipped.
namespace KavraTest
{
    public static class TestHost
    {
        // Runs whole frames of the player loop, as the display link would.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RunFrames(int count);

        // A physics stand-in for the ray casts of particles: the ground plane
        // y = height, hit as the collider with that instance ID (0 removes it).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGroundPlane(float height, int colliderInstanceID);

        // The camera (1) and microphone (2) permissions the player holds; a
        // pending request is dropped unanswered.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetUserAuthorization(int grantedModes);

        // An integer player preference as the engine's managers read it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int PreferenceInt(string key, int defaultValue);

        // A finger on the game view (phase 0 down, 1 move, 3 up, 4 cancel) in
        // view points from the top left; the next frame shows it.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Touch(int finger, int phase, float x, float y);

        // One plain log line from a native thread the runtime has never seen.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void LogOnNativeThread(string message);

        // A crash report as an earlier run would have left it (seconds since 1970).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool WriteCrashReport(string id, double time, string text);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearCrashReports();

        // Colours are linearised as in a linear-space player (false: the player's own space).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ForceLinearColorSpace(bool linear);

        // Whether scripts may read the screen back (a downloaded texture
        // without permission clears it).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetScreenReadPermitted(bool permitted);

        // The user types on the on-screen keyboard and taps Done.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void FinishKeyboard(string typed);
        // The user types and leaves the keyboard open.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void TypeOnKeyboard(string typed);
        // The game plugin entries called since the last take, one line each.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string TakePluginJournal();
        // How the keyboard was last shown: 1 multi-line, 2 secure.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int KeyboardFlags();
        // The type code the keyboard was last shown with.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int KeyboardType();

        // The last full-screen movie request: its target and background bytes.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string LastMovie();

        // A platform notification (0 display list changed, 1 banner clicked,
        // 2 banner loaded, 3 interstitial loaded), delivered with the next frame.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RaisePlatformNotification(int which);

        // Counts the native end of an unhandled exception instead of ending
        // the process (false restores it).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void FakeNativeUnhandledHandler(bool fake);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int NativeUnhandledHandlerCalls();

        // Platform errors and notifications with one reference each.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern IntPtr CreatePlatformError(int code, string description, string reason);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern IntPtr CreatePlatformNotification(string name);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int PlatformObjectReferences(IntPtr handle);

        // Game Center with a local player; sign-in waits for
        // CompleteGameCenterSignIn, other answers come one a frame.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetGameCenter(bool available, string alias, string playerID);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void CompleteGameCenterSignIn(bool signedIn);

        // Mono follows LANG; tests format and parse with the invariant culture.
        public static void PinInvariantCulture()
        {
            CultureInfo.DefaultThreadCurrentCulture = CultureInfo.InvariantCulture;
            CultureInfo.DefaultThreadCurrentUICulture = CultureInfo.InvariantCulture;
            Thread.CurrentThread.CurrentCulture = CultureInfo.InvariantCulture;
            Thread.CurrentThread.CurrentUICulture = CultureInfo.InvariantCulture;
        }
    }

    // The engine's log lines, captured between Begin and End.
    public static class TestLog
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Begin();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void End();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string[] Messages();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int[] Modes();
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int[] Contexts();
        // Console output (not log lines) printed while capturing.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string ConsoleText();
        // Called with every log line while the reporter handles it (null removes it).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetListener(Action<string> listener);
    }

    // Native objects made and unmade directly, not through the engine API.
    public static class TestObjects
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern TextAsset CreateTextAsset(string name, string text);
        // A game object with a script component of the type; its script instance.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern MonoBehaviour AddScript(Type scriptType);
        // The native object drops its wrapper; both stay.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ReleaseBinding(KavraEngine.Object target);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyNative(int instanceID);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool NativeExists(int instanceID);
        // A legacy world particle collider's bounce factor and messages.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetWorldParticleCollider(Component collider, float bounce, bool sendMessages);
        // A particle system collides with the world, recording collisions for scripts.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void SetParticleWorldCollision(ParticleSystem system, bool messages);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern bool IsBound(KavraEngine.Object target);
        // "name Class Class(mesh vertices) ...": the component classes in order.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern string Describe(GameObject target);
        // The world matrix the last frame drew the renderer with (16 floats, column by column).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float[] RendererWorldMatrix(Renderer renderer);
        // The built-in dynamic font "Arial.ttf".
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Font BuiltinFont();
        // Native records of managed wrappers not yet freed (queued ones included).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LiveManagedRecords();
        // Releases finalizers queued for the main thread and not yet run.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int QueuedManagedRecordReleases();
    }

    // Record layouts: the size, then each field's offset, in declaration order.
    public static class TestLayout
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int[] Managed(Type valueType);
        // Null for a record the host does not describe.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int[] Native(string record);
    }

    // The immediate-mode GUI's event queue, filled as the platform layer does.
    public static class TestGUI
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void QueueEvent(int type, float x, float y, int button, string commandName);
        // An event with a movement: a drag's, or the scroll wheel's amounts.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void QueueMoveEvent(int type, float x, float y, float deltaX, float deltaY);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void ClearEvents();
        // The script handles GUI windows hold at the moment.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int LiveWindowHandles();
        // Records the texture draws the engine receives (false stops), 15
        // floats each: screen rect, source rect, colour bytes, texture and
        // material instance IDs, clip depth.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void RecordTextureDraws(bool on);
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern float[] TextureDraws();
        // Entries on the GUI clip stack now (1 at the top of an OnGUI pass).
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern int ClipDepth();
    }
}
