#pragma once
// Touches as the engine reads them: a fixed table of 128 slots filled from the
// platform's pointer events between ticks and stepped once per tick, plus the
// mouse that the touches simulate.
#include <cstdint>
#include <vector>

enum TouchPhase
{
    kTouchBegan = 0,
    kTouchMoved = 1,
    kTouchStationary = 2,
    kTouchEnded = 3,
    kTouchCanceled = 4,
};

// The public 40-byte record handed to the input bindings.
struct Touch
{
    int32_t id;           // the slot index
    float position[2];    // pixels, origin bottom-left
    float rawPosition[2]; // view points, origin top-left
    float deltaPosition[2];
    float timeDelta; // seconds between the last two events, >= 0
    int32_t tapCount;
    int32_t phase;
};
static_assert(sizeof(Touch) == 40, "the touch record is shared with the input bindings");

class TouchTable
{
public:
    enum
    {
        kSlotCount = 128
    };

    TouchTable();

    // The view (points) and screen (pixels) sizes used to convert positions.
    void SetViewSize(float width, float height);
    void SetScreenSize(float width, float height);

    // Pointer events between ticks. `source` is the platform's finger id;
    // `time` is seconds on the shell clock; x, y in view points, top-left.
    // A tap count <= 0 lets the table count taps (0.35 s and 20 px).
    void Began(int source, float x, float y, double time, int tapCount = 0);
    void Moved(int source, float x, float y, double time);
    void Ended(int source, float x, float y, double time);
    void Canceled(int source, float x, float y, double time);
    // Drops every touch at once (the pointer went away).
    void Reset();

    // Once per tick: touches without events become stationary or take their
    // pending ended/cancelled phase; touches shown ended last tick are freed.
    void Step();

    // The touches of the current tick, in slot order.
    int GetTouchCount() const;
    bool GetTouchAt(int index, Touch& out) const;

    bool GetMultiTouchEnabled() const { return m_MultiTouch; }
    void SetMultiTouchEnabled(bool enabled) { m_MultiTouch = enabled; }

private:
    struct Slot
    {
        Touch touch;
        bool inUse;
        bool eventSinceStep;
        bool beganUnseen; // began has not been shown by a step yet
        bool endShown;    // ended/cancelled shown by the last step
        int pendingPhase; // ended/cancelled waiting behind an unseen began, or -1
        int source;
        double lastTime;
    };
    Slot* FindActive(int source);
    void MoveTo(Slot& slot, float x, float y, double time);
    void Finish(int source, float x, float y, double time, int phase);
    void ToPixels(float x, float y, float out[2]) const;

    Slot m_Slots[kSlotCount];
    float m_ViewWidth, m_ViewHeight, m_ScreenWidth, m_ScreenHeight;
    bool m_MultiTouch;
    // For counting taps.
    double m_LastReleaseTime;
    float m_LastReleasePosition[2];
    int m_LastReleaseTapCount;
};

// A GUI input event as the GUI event queue takes it.
struct GuiMouseEvent
{
    enum Type
    {
        kMouseDown = 0,
        kMouseUp = 1,
        kMouseMove = 2,
        kMouseDrag = 3
    };
    int type;
    int button;
    float position[2]; // y down from the top of the screen
    float delta[2];
    float pressure;
    int clickCount;
};

// The mouse driven by the touches: button 0 while at least one touch is
// active, 1 while two, 2 while three; the position is their average.
class SimulatedMouse
{
public:
    SimulatedMouse();
    // Recomputes the mouse from the table after its step.
    void Update(const TouchTable& table);
    // The GUI events of this tick's change (move/drag, then down/up, each up
    // followed by one far away), given the screen height for flipping y.
    void CollectGuiEvents(float screenHeight, std::vector<GuiMouseEvent>& out) const;

    const float* GetPosition() const { return m_Position; }
    const float* GetDelta() const { return m_Delta; }
    bool GetButton(int button) const { return button >= 0 && button < 3 && m_Buttons[button]; }
    bool GetPreviousButton(int button) const { return button >= 0 && button < 3 && m_PreviousButtons[button]; }
    int GetMaxTapCount() const { return m_MaxTapCount; }

private:
    float m_Position[2];
    float m_Delta[2];
    bool m_Buttons[3];
    bool m_PreviousButtons[3];
    bool m_HadActive;
    int m_MaxTapCount;
};
