using System;
using System.Runtime.CompilerServices;

[assembly: InternalsVisibleTo("managed_mouse_events_tests")]

namespace KavraEngine
{
    // The physics queries of the mouse-event sender: the object a ray hits
    // (its rigid body's object when it has one, else its collider's), or
    // null. No physics world is built into this player, so both stay empty
    // and those channels only ever miss; the GUI layer channel works alone.
    internal static class MouseEventRaycasts
    {
        internal delegate GameObject Query(Ray ray, float maxDistance, int layerMask);
        internal static Query physics3D;
        internal static Query physics2D;
    }

    // Sends OnMouse* messages to the object under the primary pointer, once
    // per frame from the player loop, in three channels: GUI elements, 3D
    // and 2D physics.
    internal class SendMouseEvents
    {
        internal struct HitInfo
        {
            public GameObject target;
            public Camera camera;

            public void SendMessage(string name) { target.SendMessage(name, null, SendMessageOptions.DontRequireReceiver); }

            public static implicit operator bool(HitInfo hit) { return hit.target != null && hit.camera != null; }

            public static bool Compare(HitInfo a, HitInfo b) { return a.target == b.target && a.camera == b.camera; }
        }

        const int kGUIChannel = 0, kPhysicsChannel = 1, kPhysics2DChannel = 2;
        // Layer 2 never takes mouse events.
        const int kIgnoreRaycastLayerBit = 4;

        static readonly HitInfo[] s_LastHit = new HitInfo[3];
        static readonly HitInfo[] s_MouseDownHit = new HitInfo[3];
        static readonly HitInfo[] s_CurrentHit = new HitInfo[3];
        static Camera[] s_Cameras;

        static void DoSendMouseEvents(int mouseUsed, int skipRTCameras)
        {
            Vector3 mousePosition = Input.mousePosition;
            int cameraCount = Camera.allCamerasCount;
            if (s_Cameras == null || s_Cameras.Length != cameraCount)
                s_Cameras = new Camera[cameraCount];
            cameraCount = Camera.GetAllCameras(s_Cameras);

            for (int i = 0; i < s_CurrentHit.Length; ++i)
                s_CurrentHit[i] = new HitInfo();

            if (mouseUsed == 0)
                for (int i = 0; i < cameraCount && i < s_Cameras.Length; ++i)
                    HitTestCamera(s_Cameras[i], mousePosition, skipRTCameras != 0);

            for (int i = 0; i < s_CurrentHit.Length; ++i)
                SendEvents(i, s_CurrentHit[i]);
        }

        static void HitTestCamera(Camera camera, Vector3 mousePosition, bool skipRTCameras)
        {
            if (camera == null || (skipRTCameras && camera.targetTexture != null))
                return;
            if (!camera.pixelRect.Contains(mousePosition))
                return;

            GUILayer layer = camera.GetComponent<GUILayer>();
            if (layer != null)
            {
                GUIElement element = layer.HitTest(mousePosition);
                if (element != null)
                {
                    s_CurrentHit[kGUIChannel].target = element.gameObject;
                    s_CurrentHit[kGUIChannel].camera = camera;
                }
                else
                {
                    s_CurrentHit[kGUIChannel].target = null;
                    s_CurrentHit[kGUIChannel].camera = null;
                }
            }

            int eventMask = camera.eventMask;
            if (eventMask == 0)
                return;

            Ray ray = camera.ScreenPointToRay(mousePosition);
            float directionZ = ray.direction.z;
            float distance = Mathf.Approximately(0.0f, directionZ)
                                 ? float.PositiveInfinity
                                 : Mathf.Abs((camera.farClipPlane - camera.nearClipPlane) / directionZ);
            int mask = camera.cullingMask & eventMask & ~kIgnoreRaycastLayerBit;
            // What lies behind a camera that draws a background cannot be hit
            // through it.
            CameraClearFlags clear = camera.clearFlags;
            bool opaque = clear == CameraClearFlags.Skybox || clear == CameraClearFlags.SolidColor;

            Raycast(kPhysicsChannel, MouseEventRaycasts.physics3D, camera, ray, distance + 1.0f, mask, opaque);
            Raycast(kPhysics2DChannel, MouseEventRaycasts.physics2D, camera, ray, distance, mask, opaque);
        }

        static void Raycast(int channel, MouseEventRaycasts.Query query, Camera camera, Ray ray, float distance, int mask,
                            bool opaque)
        {
            GameObject hit = query != null ? query(ray, distance, mask) : null;
            if (hit != null)
            {
                s_CurrentHit[channel].target = hit;
                s_CurrentHit[channel].camera = camera;
            }
            else if (opaque)
            {
                s_CurrentHit[channel].target = null;
                s_CurrentHit[channel].camera = null;
            }
        }

        internal static void SendEvents(int i, HitInfo hit)
        {
            bool down = Input.GetMouseButtonDown(0);
            bool held = Input.GetMouseButton(0);

            if (down)
            {
                if (hit)
                {
                    s_MouseDownHit[i] = hit;
                    s_MouseDownHit[i].SendMessage("OnMouseDown");
                }
            }
            else if (!held)
            {
                if (s_MouseDownHit[i])
                {
                    if (HitInfo.Compare(hit, s_MouseDownHit[i]))
                        s_MouseDownHit[i].SendMessage("OnMouseUpAsButton");
                    s_MouseDownHit[i].SendMessage("OnMouseUp");
                    s_MouseDownHit[i] = new HitInfo();
                }
            }
            else if (s_MouseDownHit[i])
            {
                s_MouseDownHit[i].SendMessage("OnMouseDrag");
            }

            if (HitInfo.Compare(hit, s_LastHit[i]))
            {
                if (hit)
                    hit.SendMessage("OnMouseOver");
            }
            else
            {
                if (s_LastHit[i])
                    s_LastHit[i].SendMessage("OnMouseExit");
                if (hit)
                {
                    hit.SendMessage("OnMouseEnter");
                    hit.SendMessage("OnMouseOver");
                }
            }
            s_LastHit[i] = hit;
        }
    }
}
