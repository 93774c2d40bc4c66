// The game's only engine behaviour: the start-up scene's "GameHost" object
// carries it, and everything the game does on the main thread starts in one
// of its entries. This is its first form: start-up and the process-wide
// statics; the canvas, its frame and paint steps join it with the runtime.
using System.Threading;
using KavraEngine;

public class GameHost : MonoBehaviour
{
    // The main thread's name; services compare the current thread with it.
    public const string MainThreadNameSetting = "main";

    public static GameHost instance;
    public static string mainThreadName;
    public static bool started;
    // 1 for a design screen of at most 640 x 480 pixels, 2 above; 0 until set.
    public static int displayClass;
    public static bool fullFeatureDevice = true;

    // Game time in milliseconds when the application was paused.
    public long pauseTime;

    void Start()
    {
        StartUp();
    }

    public void StartUp()
    {
        if (started)
            return;
        if (instance == null)
            instance = this;
        started = true;
        Thread current = Thread.CurrentThread;
        // A thread's name can be given once; a named main thread keeps its own.
        if (current.Name == null)
            current.Name = MainThreadNameSetting;
        mainThreadName = current.Name;
        Debug.Log("GameHost: started on the main thread " + mainThreadName);
    }

    // The absolute value of a 32-bit value; the most negative value stays negative.
    public static int AbsInt(int value)
    {
        return value > 0 ? value : -value;
    }
}
