using System;
using System.Collections.Generic;
using KavraEngine;
using KavraTest;
using Object = KavraEngine.Object;

// Runs one action in each OnGUI event; tests hand it what to do.
public class GuiProbe : MonoBehaviour
{
    public Action<Event> action;

    void OnGUI()
    {
        if (action != null)
            action(Event.current);
    }

    // A probe on a game object of its own, listed for the fixture to destroy.
    public static GuiProbe Add(List<Object> made, Action<Event> action)
    {
        GuiProbe probe = (GuiProbe)TestObjects.AddScript(typeof(GuiProbe));
        probe.action = action;
        made.Add(probe.gameObject);
        return probe;
    }
}
