// How a downloaded text or a text typed on the on-screen keyboard reaches a screen.
public interface TextResultListener
{
    void OnTextResult(string text);
}

public interface TextReceiver
{
    void OnTextEntered(string text);
}
