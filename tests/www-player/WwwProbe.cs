// Posts a form to the URL in KAVRA_WWW_PROBE_URL the way the game downloads:
// polls isDone once a frame, then logs the answer and quits.
using System;
using KavraEngine;

public class WwwProbe : MonoBehaviour
{
    WWW m_Download;

    void Start()
    {
        var form = new WWWRequestForm();
        form.AddField("player", "probe one");
        m_Download = new WWW(Environment.GetEnvironmentVariable("KAVRA_WWW_PROBE_URL"), form);
    }

    void Update()
    {
        if (m_Download == null || !m_Download.isDone)
            return;
        if (m_Download.error != null)
            Debug.Log("WWW probe failed: " + m_Download.error);
        else
            Debug.Log("WWW probe answer: " + m_Download.text.Replace('\n', '|'));
        m_Download.Dispose();
        m_Download = null;
        Application.Quit();
    }
}
