// Text fields on the touch screen through the player: a name field, a
// notes area and a password field on the built-in skin. A tap opens the
// on-screen keyboard; what is typed shows in the field while the keyboard
// is open, and finishing it reports the change.
using System;
using KavraEngine;

public class TextFieldFrame : MonoBehaviour
{
    string m_Name = "Ada";
    string m_Notes = "Notes:\nfirst line";
    string m_Secret = "hunter2";
    int m_Updates;

    void Update()
    {
        ++m_Updates;
    }

    void OnGUI()
    {
        GUI.Box(new Rect(30, 20, 380, 300), "Profile");
        GUI.Label(new Rect(40, 50, 100, 24), "Name");
        m_Name = GUI.TextField(new Rect(140, 50, 250, 28), m_Name, 20);
        GUI.Label(new Rect(40, 90, 100, 24), "Notes");
        m_Notes = GUI.TextArea(new Rect(140, 90, 250, 120), m_Notes);
        GUI.Label(new Rect(40, 230, 100, 24), "Password");
        m_Secret = GUI.PasswordField(new Rect(140, 230, 250, 28), m_Secret, '*');
        if (GUI.changed && Event.current.type == EventType.Repaint)
            Console.WriteLine("TextFieldFrame: changed in frame " + (m_Updates + 1) + ": name '" + m_Name + "', " +
                              m_Secret.Length + " password characters");
    }
}
