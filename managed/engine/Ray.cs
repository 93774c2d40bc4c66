using System;

namespace KavraEngine
{
    // A half-line: an origin and a unit direction. The direction is
    // normalised whenever it is set; one of length 1e-5 or less is stored as
    // zero, and GetPoint then gives the origin for every distance.
    public struct Ray
    {
        internal Vector3 m_Origin;
        internal Vector3 m_Direction;

        public Ray(Vector3 origin, Vector3 direction)
        {
            m_Origin = origin;
            m_Direction = direction.normalized;
        }

        public Vector3 origin { get { return m_Origin; } set { m_Origin = value; } }
        public Vector3 direction { get { return m_Direction; } set { m_Direction = value.normalized; } }

        // Behind the origin for a negative distance.
        public Vector3 GetPoint(float distance) { return m_Origin + m_Direction * distance; }

        public override string ToString() { return EngineString.Format("Origin: {0}, Dir: {1}", m_Origin, m_Direction); }

        public string ToString(string format)
        {
            return EngineString.Format("Origin: {0}, Dir: {1}", m_Origin.ToString(format), m_Direction.ToString(format));
        }
    }

    // The two-dimensional twin of Ray.
    public struct Ray2D
    {
        internal Vector2 m_Origin;
        internal Vector2 m_Direction;

        public Ray2D(Vector2 origin, Vector2 direction)
        {
            m_Origin = origin;
            m_Direction = direction.normalized;
        }

        public Vector2 origin { get { return m_Origin; } set { m_Origin = value; } }
        public Vector2 direction { get { return m_Direction; } set { m_Direction = value.normalized; } }

        public Vector2 GetPoint(float distance) { return m_Origin + m_Direction * distance; }

        public override string ToString() { return EngineString.Format("Origin: {0}, Dir: {1}", m_Origin, m_Direction); }

        public string ToString(string format)
        {
            return EngineString.Format("Origin: {0}, Dir: {1}", m_Origin.ToString(format), m_Direction.ToString(format));
        }
    }
}
