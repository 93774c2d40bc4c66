// The default data folder's demo: logs its frames; when asked through
// KAVRA_DEMO_QUIT_AFTER=N it quits after its N-th Update, and through
// KAVRA_DEMO_SCREENSHOT=NAME it captures its second frame into NAME. After
// the level's camera has drawn each frame (a lit quad at the screen's
// centre) it draws a 4x4 texture as a quad of its serialized size (64 in the
// data folder) at the screen's top left. Through KAVRA_DEMO_WAITS it waits
// 0.05 s with Invoke and 0.1 s with WaitForSeconds, and says after which
// Update each ended. Its OnGUI shows a label and a button on the built-in
// skin at the screen's top right; the label counts the button's presses.
// Through KAVRA_DEMO_CONTROLS it adds under them a toggle, a slider with its
// value, a three-cell toolbar and a scroll region of six lines, and says each
// change; at the left, under the texture, a label and a button placed by the
// automatic layout. Through
// KAVRA_DEMO_AUTHORIZE it asks for the camera at start, which shows the
// engine's authorization dialog, and says the answer.
// Through KAVRA_DEMO_PERIPHERY it logs the crash reports, a scheduled local
// notification, a gradient and the social platforms.
// Through KAVRA_DEMO_DEVICE it counts its runs in the player preferences,
// draws from a seeded generator and reports each frame's touches and
// accelerometer samples. Through KAVRA_DEMO_GL it also draws, with GL and
// a material made from shader text, a quad of four vertex colours (red,
// green, blue, white from the bottom left, counter-clockwise) at pixels 80
// to 144 from the left and 0 to 64 from the top, and a yellow line under it.
using System;
using System.Collections;
using KavraEngine;
using KavraEngine.SocialPlatforms;
using KavraEngine.SocialPlatforms.Impl;

public class DemoBehaviour : MonoBehaviour
{
    // Serialized: the data folder's description sets them.
    public string greeting;
    public float quadSize = 32;

    int m_Frames;
    int m_Presses;
    bool m_Controls;
    bool m_Sound;
    float m_Volume = 25;
    int m_Quality;
    Vector2 m_Scroll;
    int m_QuitAfter = -1;
    int m_StallAt = -1;
    Texture2D m_Texture;

    void Awake()
    {
        int frames;
        string asked = Environment.GetEnvironmentVariable("KAVRA_DEMO_QUIT_AFTER");
        if (asked != null && int.TryParse(asked, out frames) && frames > 0)
            m_QuitAfter = frames;
        m_Controls = Environment.GetEnvironmentVariable("KAVRA_DEMO_CONTROLS") != null;
        string stall = Environment.GetEnvironmentVariable("KAVRA_DEMO_STALL_AT");
        if (stall != null && int.TryParse(stall, out frames) && frames > 0)
            m_StallAt = frames;
        Console.WriteLine("DemoBehaviour: Awake");
    }

    void Start()
    {
        Console.WriteLine("DemoBehaviour: Start");
        Console.WriteLine("DemoBehaviour: " + greeting);
        // Texel (x, y) is (60x, 60y, 200): row 0 is the quad's bottom row.
        Color32[] pixels = new Color32[16];
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
            {
                Color32 c;
                c.r = (byte)(60 * x);
                c.g = (byte)(60 * y);
                c.b = 200;
                c.a = 255;
                pixels[y * 4 + x] = c;
            }
        m_Texture = new Texture2D(4, 4);
        m_Texture.SetPixels32(pixels);
        m_Texture.Apply();
        if (Environment.GetEnvironmentVariable("KAVRA_DEMO_SPRITE") != null)
            LogSprite();
        if (Environment.GetEnvironmentVariable("KAVRA_DEMO_AUTHORIZE") != null)
            StartCoroutine(AskForTheCamera());
        if (Environment.GetEnvironmentVariable("KAVRA_DEMO_DEVICE") != null)
            LogDeviceStart();
        if (Environment.GetEnvironmentVariable("KAVRA_DEMO_PERIPHERY") != null)
            LogPeriphery();
        if (Environment.GetEnvironmentVariable("KAVRA_DEMO_WAITS") != null)
        {
            Invoke("Later", 0.05f);
            StartCoroutine(WaitABit());
        }
    }

    // Goes on once the user has answered the engine's dialog.
    IEnumerator AskForTheCamera()
    {
        yield return Application.RequestUserAuthorization(UserAuthorization.WebCam);
        Console.WriteLine("DemoBehaviour: camera authorized " + Application.HasUserAuthorization(UserAuthorization.WebCam));
    }

    void LogDeviceStart()
    {
        int runs = PlayerPrefs.GetInt("demo@runs") + 1;
        PlayerPrefs.SetInt("demo@runs", runs);
        PlayerPrefs.Save();
        KavraEngine.Random.seed = 42;
        float draw = KavraEngine.Random.value;
        Console.WriteLine("DemoBehaviour: run " + runs + ", seed after a draw " + KavraEngine.Random.seed + ", platform " +
                          (int)Application.platform + ", " + SystemInfo.deviceType);
    }

    // The crash reports earlier runs left, a scheduled local notification, a
    // gradient, Game Center (unavailable here) and the offline social platform.
    void LogPeriphery()
    {
        CrashReport newest = CrashReport.newestReport;
        Console.WriteLine("DemoBehaviour: crash reports " + CrashReport.allReports.Length + ", newest " +
                          (newest == null ? "none" : "'" + newest.text + "' at " + newest.time.ToString("HH:mm:ss")));

        LocalNotification notification = new LocalNotification();
        notification.alertBody = "Come back";
        notification.FireDate = new DateTime(2100, 1, 1, 0, 0, 1, 500, DateTimeKind.Utc);
        NotificationServices.ScheduleLocalNotification(notification);
        LocalNotification[] scheduled = NotificationServices.scheduledLocalNotifications;
        Console.WriteLine("DemoBehaviour: scheduled " + scheduled.Length + " '" + scheduled[0].alertBody + "' at " +
                          scheduled[0].FireDate.ToString("HH:mm:ss.fff"));

        Gradient gradient = new Gradient();
        gradient.SetKeys(new[] { new GradientColorKey(Color.black, 0f), new GradientColorKey(Color.white, 1f) },
                         new[] { new GradientAlphaKey(1f, 0f), new GradientAlphaKey(1f, 1f) });
        Console.WriteLine("DemoBehaviour: gradient middle " + Mathf.RoundToInt(gradient.Evaluate(0.5f).r * 255));

        Social.localUser.Authenticate(ok => Console.WriteLine("DemoBehaviour: Game Center sign-in " + ok));
        Social.Active = new LocalSocialPlatform();
        Social.localUser.Authenticate(ok => Console.WriteLine("DemoBehaviour: offline sign-in " + ok));
        Social.ReportScore(400, "Leaderboard01", ok => {});
        Social.LoadScores("Leaderboard01", scores =>
        {
            string line = "DemoBehaviour: offline scores";
            foreach (IScore score in scores)
                line += " " + score.value + ":" + score.rank;
            Console.WriteLine(line);
        });
    }

    void LogDeviceFrame()
    {
        foreach (Touch touch in Input.touches)
            Console.WriteLine("DemoBehaviour: touch " + touch.fingerId + " " + touch.phase + " at " + touch.rawPosition.x +
                              " " + touch.rawPosition.y);
        foreach (AccelerationEvent sample in Input.accelerationEvents)
            Console.WriteLine("DemoBehaviour: acceleration " + sample.acceleration.x + " " + sample.acceleration.y + " " +
                              sample.acceleration.z);
    }

    void Later()
    {
        Console.WriteLine("DemoBehaviour: Invoke after 0.05 s, after Update " + m_Frames);
    }

    IEnumerator WaitABit()
    {
        yield return new WaitForSeconds(0.1f);
        Console.WriteLine("DemoBehaviour: WaitForSeconds(0.1) over, after Update " + m_Frames);
    }

    // Through KAVRA_DEMO_SPRITE: a sprite over two texel columns, its
    // properties, a sprite renderer holding it, and the errors of a packed-only property and a rectangle
    // outside the texture.
    void LogSprite()
    {
        Rect area = new Rect(1, 0, 2, 4);
        Vector2 pivot = new Vector2(0.5f, 0.5f);
        Sprite sprite = Sprite.Create(m_Texture, area, pivot, 2.0f);
        Rect rect = sprite.rect;
        Bounds bounds = sprite.bounds;
        Rect textureRect = sprite.textureRect;
        Console.WriteLine("DemoBehaviour: sprite rect " + rect.x + " " + rect.y + " " + rect.width + " " +
                          rect.height + " extents " + bounds.extents.x + " " + bounds.extents.y + " ppu " +
                          sprite.pixelsPerUnit + " textureRect " + textureRect.width + " packed " + sprite.packed +
                          " texture " + (sprite.texture == m_Texture));
        GameObject holder = new GameObject("sprite");
        SpriteRenderer spriteRenderer = holder.AddComponent<SpriteRenderer>();
        spriteRenderer.sprite = sprite;
        Vector4 outer = KavraEngine.Sprites.DataUtility.GetOuterUV(sprite);
        Console.WriteLine("DemoBehaviour: sprite renderer " + (spriteRenderer.sprite == sprite) + " outer UV " + outer.x +
                          " " + outer.y + " " + outer.z + " " + outer.w);
        Destroy(holder);
        try
        {
            Console.WriteLine("DemoBehaviour: sprite packing " + sprite.packingMode);
        }
        catch (Exception e)
        {
            Console.WriteLine("DemoBehaviour: sprite " + e.GetType().Name + ": " + e.Message);
        }
        area.width = 4;
        try
        {
            Sprite.Create(m_Texture, area, pivot);
        }
        catch (Exception e)
        {
            Console.WriteLine("DemoBehaviour: sprite " + e.GetType().Name + ": " + e.Message);
        }
    }

    void Update()
    {
        m_Frames++;
        Console.WriteLine("DemoBehaviour: Update " + m_Frames);
        if (Environment.GetEnvironmentVariable("KAVRA_DEMO_DEVICE") != null)
            LogDeviceFrame();
        string screenshot = Environment.GetEnvironmentVariable("KAVRA_DEMO_SCREENSHOT");
        if (m_Frames == 2 && !string.IsNullOrEmpty(screenshot))
        {
            Console.WriteLine("DemoBehaviour: capturing " + screenshot);
            Application.CaptureScreenshot(screenshot);
        }
        if (m_Frames == m_StallAt)
        {
            Console.WriteLine("DemoBehaviour: stalling");
            Console.Out.Flush();
            while (m_StallAt > 0)
            {
            }
        }
        if (m_Frames == m_QuitAfter)
        {
            Console.WriteLine("DemoBehaviour: quitting after " + m_Frames + " frames");
            Application.Quit();
        }
    }

    // The behaviour sits on the level's camera: drawn after the camera has
    // cleared and drawn the scene, the quad stays on top.
    void OnPostRender()
    {
        if (m_Texture == null)
            return;
        Graphics.DrawTexture(new Rect(0, 0, quadSize, quadSize), m_Texture);
        if (Environment.GetEnvironmentVariable("KAVRA_DEMO_GL") != null)
            DrawWithGL();
    }

    const string kVertexColorShader = "Shader \"Demo/VertexColor\" {\n" +
        "  Properties { _MainTex (\"Texture\", 2D) = \"white\" { } }\n" +
        "  SubShader { Lighting Off Cull Off ZWrite Off ZTest Always\n" +
        "    BindChannels { Bind \"vertex\", vertex Bind \"color\", color }\n" +
        "    Pass { SetTexture [_MainTex] { combine primary } } } }";
    Material m_VertexColor;

    void DrawWithGL()
    {
        if (m_VertexColor == null)
            m_VertexColor = new Material(kVertexColorShader);
        if (!m_VertexColor.SetPass(0))
            return;
        GL.PushMatrix();
        // Pixels with y upwards from the bottom edge.
        float h = Screen.height;
        GL.LoadPixelMatrix(0, Screen.width, 0, h);
        GL.Begin(GL.QUADS);
        GL.Color(Color.red);
        GL.Vertex3(80, h - 64, 0);
        GL.Color(Color.green);
        GL.Vertex3(144, h - 64, 0);
        GL.Color(Color.blue);
        GL.Vertex3(144, h, 0);
        GL.Color(Color.white);
        GL.Vertex3(80, h, 0);
        GL.End();
        GL.Begin(GL.LINES);
        GL.Color(Color.yellow);
        GL.Vertex3(80, h - 70.5f, 0);
        GL.Vertex3(144, h - 70.5f, 0);
        GL.End();
        GL.PopMatrix();
    }

    void OnGUI()
    {
        // The behaviour sits on the level's camera, which covers the screen.
        Camera view = GetComponent<Camera>();
        float x = (view != null ? view.pixelWidth : 1136) - 230;
        if (GUI.skin == null)
            GUI.skin = GUIUtility.DefaultSkin();
        string text = m_Presses == 0 ? "Hello from <b>OnGUI</b>" : "Button pressed <b>" + m_Presses + "</b> times";
        GUI.Label(new Rect(x, 10, 220, 24), text);
        if (GUI.Button(new Rect(x, 40, 120, 32), "Press me"))
        {
            ++m_Presses;
            Console.WriteLine("DemoBehaviour: button pressed " + m_Presses);
        }
        if (m_Controls)
            ControlsGUI(x);
    }

    static readonly string[] kQualities = { "Low", "Mid", "High" };

    void ControlsGUI(float x)
    {
        bool sound = GUI.Toggle(new Rect(x, 84, 200, 24), m_Sound, "Sound on");
        if (sound != m_Sound)
            Console.WriteLine("DemoBehaviour: sound " + sound);
        m_Sound = sound;
        float volume = GUI.HorizontalSlider(new Rect(x, 116, 150, 20), m_Volume, 0, 100);
        if (volume != m_Volume)
            Console.WriteLine("DemoBehaviour: volume " + Mathf.RoundToInt(volume));
        m_Volume = volume;
        GUI.Label(new Rect(x + 160, 112, 60, 24), Mathf.RoundToInt(m_Volume).ToString());
        int quality = GUI.Toolbar(new Rect(x, 144, 210, 28), m_Quality, kQualities);
        if (quality != m_Quality)
            Console.WriteLine("DemoBehaviour: quality " + kQualities[quality]);
        m_Quality = quality;
        Vector2 scroll = GUI.BeginScrollRegion(new Rect(x, 184, 210, 84), m_Scroll, new Rect(0, 0, 180, 150));
        if (scroll != m_Scroll)
            Console.WriteLine("DemoBehaviour: scrolled to " + Mathf.RoundToInt(scroll.y));
        m_Scroll = scroll;
        for (int line = 0; line < 6; ++line)
            GUI.Label(new Rect(4, line * 25, 170, 24), "Scrolled line " + (line + 1));
        GUI.EndScrollRegion();
        GUIAutoLayout.Space(80);
        GUIAutoLayout.Label("Laid out automatically");
        if (GUIAutoLayout.Button("Auto"))
            Console.WriteLine("DemoBehaviour: laid-out button pressed");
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
