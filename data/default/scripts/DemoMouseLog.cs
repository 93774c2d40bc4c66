// Says which mouse messages its object receives (a GUI element pressed by a
// touch, in the legacy GUI level).
using System;
using KavraEngine;

public class DemoMouseLog : MonoBehaviour
{
    void Say(string message) { Console.WriteLine("DemoMouseLog: " + message + " " + name); }
    void OnMouseEnter() { Say("enter"); }
    void OnMouseDown() { Say("down"); }
    void OnMouseUpAsButton() { Say("upAsButton"); }
    void OnMouseUp() { Say("up"); }
}
