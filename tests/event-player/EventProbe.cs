// Listeners stored in the scene data: the events' persistent calls come from
// the data folder, are resolved on first invocation and run before the
// listener added by code. Then one text layout through the script generator.
using System;
using KavraEngine;
using KavraEngine.Events;

[Serializable]
public class ScoreEvent : KavraEvent<int> {}

// The stored listeners' target, a component beside the probe.
public class EventProbeScore : MonoBehaviour
{
    public int total;
    // Back at the probe, which is still being read when this one loads.
    public EventProbe probe;

    public void Greet(string who) { Debug.Log("Event probe greets " + who); }
    public void Add(int points) { total += points; }
}

public class EventProbe : MonoBehaviour
{
    public KavraEvent onStart;
    public ScoreEvent onScore;
    public EventProbeScore score;
    public EventProbe self;
    public int ownCalls;

    public void Own(int points) { ownCalls += points; }

    void Start()
    {
        onScore.AddListener(points => Debug.Log("Event probe runtime listener after " + score.total));
        onStart.Invoke();
        onScore.Invoke(7);
        Debug.Log("Event probe total " + score.total + " from " + onStart.GetPersistentEventCount() + "+" +
                  onScore.GetPersistentEventCount() + " stored calls");
        Debug.Log("Event probe self " + (self == this) + " back " + (score.probe == this) + " own calls " + ownCalls);

        TextGenerationSettings settings = new TextGenerationSettings();
        settings.font = Resources.GetBuiltinResource<Font>("Arial.ttf");
        settings.color = Color.white;
        settings.lineSpacing = 1;
        settings.generationExtents = new Vector2(400, 200);
        settings.pivot = new Vector2(0, 1);
        using (TextGenerator generator = new TextGenerator())
        {
            bool valid = generator.Populate("Kavra\nplayer", settings);
            int lines = generator.Lines.Count;
            int visible = generator.CharacterCountVisible;
            float width = generator.GetPreferredWidth("Kavra", settings);
            Debug.Log("Event probe text valid " + valid + " lines " + lines + " visible " + visible + " wide " +
                      (width > 10 && width < 400));
        }

        // An overlay element: its corner offsets and a screen point on its plane.
        GameObject element = new GameObject("element");
        RectTransform rect = element.AddComponent<RectTransform>();
        rect.anchorMin = new Vector2(0.5f, 0.5f);
        rect.anchorMax = new Vector2(0.5f, 0.5f);
        rect.pivot = new Vector2(0.5f, 0.5f);
        rect.anchoredPosition = new Vector2(10, 20);
        rect.sizeDelta = new Vector2(100, 50);
        Vector3 world;
        bool hit = RectTransformUtility.ScreenPointOnElementPlane(rect, new Vector2(10, 20), null, out world);
        Debug.Log("Event probe element corners " + rect.lowerCornerOffset + " " + rect.upperCornerOffset + " hit " + hit +
                  " at " + world);
        Application.Quit();
    }
}
