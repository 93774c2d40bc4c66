// The default data folder's demo: logs its frames; when asked through
// KAVRA_DEMO_QUIT_AFTER=N it quits after its N-th Update, and through
// KAVRA_DEMO_SCREENSHOT=NAME it captures its second frame into NAME.
using System;
using KavraEngine;

public class DemoBehaviour : MonoBehaviour
{
    int m_Frames;
    int m_QuitAfter = -1;

    void Awake()
    {
        int frames;
        string asked = Environment.GetEnvironmentVariable("KAVRA_DEMO_QUIT_AFTER");
        if (asked != null && int.TryParse(asked, out frames) && frames > 0)
            m_QuitAfter = frames;
        Console.WriteLine("DemoBehaviour: Awake");
    }

    void Start()
    {
        Console.WriteLine("DemoBehaviour: Start");
    }

    void Update()
    {
        m_Frames++;
        Console.WriteLine("DemoBehaviour: Update " + m_Frames);
        string screenshot = Environment.GetEnvironmentVariable("KAVRA_DEMO_SCREENSHOT");
        if (m_Frames == 2 && !string.IsNullOrEmpty(screenshot))
        {
            Console.WriteLine("DemoBehaviour: capturing " + screenshot);
            Application.CaptureScreenshot(screenshot);
        }
        if (m_Frames == m_QuitAfter)
        {
            Console.WriteLine("DemoBehaviour: quitting after " + m_Frames + " frames");
            Application.Quit();
        }
    }

    void OnApplicationFocus(bool focused)
    {
        Console.WriteLine("DemoBehaviour: OnApplicationFocus " + focused);
    }

    void OnApplicationPause(bool paused)
    {
        Console.WriteLine("DemoBehaviour: OnApplicationPause " + paused);
    }

    void OnApplicationQuit()
    {
        Console.WriteLine("DemoBehaviour: OnApplicationQuit");
    }
}
