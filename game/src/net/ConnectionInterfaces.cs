// What the game sees of its server link, and what the link reports back.
// OnConnectFailed, OnConnectionClosed and OnConnected arrive on the
// connection's own threads; OnMessage on the main thread.
public interface ConnectionListener
{
    void OnMessage(Message message);
    void OnConnectFailed();
    void OnConnectionClosed();
    void OnConnected();
}

public interface GameConnection
{
    bool GetState();
    void SetListener(ConnectionListener listener);
    void Connect(string host, int port);
    void SendMessage(Message message);
    void Close();
}
