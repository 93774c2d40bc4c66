using KavraEngine;

// Scripts whose Awake order shows the order objects are finished in; the
// tests give them execution orders -10, 0 and 10.
public class OrderEarly : MonoBehaviour { void Awake() { ProbeLog.Record("Early"); } }
public class OrderMiddle : MonoBehaviour { void Awake() { ProbeLog.Record("Middle"); } }
public class OrderLate : MonoBehaviour { void Awake() { ProbeLog.Record("Late"); } }
