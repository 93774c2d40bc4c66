// One web text download at a time, handed to its listener on the main thread
// by the host's per-frame poll.
using KavraEngine;

public static class WebTextFetch
{
    static WWW pending;
    static TextResultListener listener;

    public static void Start(string url, TextResultListener resultListener)
    {
        if (pending != null)
        {
            Debug.LogError("WebTextFetch: a download is still pending; it is abandoned.");
            pending.Dispose();
        }
        Debug.LogWarning("WebTextFetch: downloading " + url);
        pending = new WWW(url);
        listener = resultListener;
    }

    // A finished download's text, or the empty text when it failed; the
    // request is cleared before the listener runs, so it may start another.
    public static void Poll()
    {
        if (pending == null || !pending.isDone)
            return;
        WWW done = pending;
        TextResultListener target = listener;
        pending = null;
        listener = null;
        string text = string.IsNullOrEmpty(done.error) ? done.text : "";
        done.Dispose();
        if (target != null)
            target.OnTextResult(text ?? "");
    }

    public static bool Pending
    {
        get { return pending != null; }
    }
}
