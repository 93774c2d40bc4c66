// Moves its object at a constant velocity for a while, then leaves it at
// rest; says so when its object is destroyed (a trail that destroys its
// object once it has died out).
using System;
using KavraEngine;

public class DemoMover : MonoBehaviour
{
    // Serialized: the data folder's description sets them.
    public Vector3 velocity;
    public float moveFor = 0.2f;

    float m_Moved;

    void Update()
    {
        if (m_Moved >= moveFor)
            return;
        float step = Mathf.Min(Time.deltaTime, moveFor - m_Moved);
        m_Moved += step;
        transform.position = transform.position + velocity * step;
    }

    void OnDestroy()
    {
        Console.WriteLine("DemoMover: destroyed at " + Time.time.ToString("0.000"));
    }
}
