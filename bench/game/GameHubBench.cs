// The hub screen made current once the game's canvas exists, as after the
// hub feature has started, for the frame-time benchmark.
using KavraEngine;

public class GameHubBench : MonoBehaviour
{
    bool shown;

    void Update()
    {
        if (shown || GameHost.canvas == null)
            return;
        shown = true;
        GameSetup.gameState = 10;
        HubHandler.Install();
        HubScreen.GetInstance().Show();
        Debug.Log("GameHubBench: the hub screen is current");
    }
}
