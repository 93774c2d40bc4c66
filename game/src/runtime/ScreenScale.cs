// The design resolution the game lays out and draws for, and the scale
// values derived from the screen size.
using KavraEngine;

public static class ScreenScale
{
    public const int LargeScreenWidth = 1200;
    public const int SmallScreenWidth = 480;

    public static bool large;
    public static float designWidth;
    public static float designHeight;
    public static int pixelScale = 1;
    public static int layoutMode = 1;
    public static bool fixedFlag = false;

    public static void Setup()
    {
        SetupFor(Screen.width, Screen.height);
    }

    // Screens wider than 1200 pixels are drawn at half size with everything
    // doubled; above 480 the pixel measures double; smaller screens keep the
    // values they had.
    public static void SetupFor(int screenWidth, int screenHeight)
    {
        Debug.Log("ScreenScale: screen " + screenWidth + " x " + screenHeight);
        designWidth = screenWidth;
        designHeight = screenHeight;
        large = false;
        if (screenWidth > LargeScreenWidth)
        {
            large = true;
            designWidth = screenWidth / 2;
            designHeight = screenHeight / 2;
            pixelScale = 2;
            layoutMode = 2;
        }
        else if (screenWidth > SmallScreenWidth)
        {
            pixelScale = 2;
            layoutMode = 1;
        }
    }

    public static float ToDesignX(float x)
    {
        return large ? x * designWidth / Screen.width : x;
    }

    public static float ToDesignY(float y)
    {
        return large ? y * designHeight / Screen.height : y;
    }
}
