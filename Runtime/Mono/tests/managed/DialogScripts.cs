using KavraEngine;

// Stands in for the engine's dialog, which the user-authorisation state finds
// by this class name.
public class UserAuthorizationDialog : MonoBehaviour
{
    void Awake() { ProbeLog.Record("dialog Awake"); }
    void OnDestroy() { ProbeLog.Record("dialog OnDestroy"); }
}
