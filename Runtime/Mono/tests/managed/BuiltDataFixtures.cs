using System;
using System.Collections.Generic;
using KavraEngine;

// Script components that a data folder built from a description carries:
// the builder writes their fields and the player reads them back.
namespace BuiltData
{
    [Serializable] public class Badge { public string label; public int rank; }
    [Serializable] public class Loadout { public Badge badge; public float[] weights; }

    public class Scored : MonoBehaviour
    {
        public int score;
        public float speed;
        public string title;
        public int[] levels;
        public List<string> tags;
        public Vector3 position;
        public new bool active;
        public Badge badge;
        public Badge[] badges;
        public Loadout loadout;
        public Scored partner;
        public GameObject owner;
        public KavraEngine.Object anything;
        // Left out of the descriptions: keeps what its initializer gives.
        public int untouched = 42;
    }
}
