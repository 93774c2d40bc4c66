#pragma once
// Shared set-up for the managers' tests: class registration, captured log
// lines, managers in their slots, and a write/read round trip through a
// serialized file in memory.
#include <functional>
#include <string>
#include <vector>

#include "Runtime/foundation/LogReport.h"
#include "Runtime/objects/GameManager.h"

void RegisterPlayerTestClasses();

// Creates a manager from code and puts it in its slot; the slot is emptied
// and the manager destroyed at scope exit.
template<class T>
class ScopedManager
{
public:
    explicit ScopedManager(int slot, bool reset = true) : m_Slot(slot)
    {
        RegisterPlayerTestClasses();
        m_Manager = static_cast<T*>(CreateObjectByClassID(T::GetClassIDStatic()));
        if (reset)
            m_Manager->ResetToDefaults();
        SetManagerAtIndex(slot, m_Manager);
    }
    ~ScopedManager();
    ScopedManager(const ScopedManager&) = delete;
    ScopedManager& operator=(const ScopedManager&) = delete;
    T* operator->() const { return m_Manager; }
    T& operator*() const { return *m_Manager; }
    T* get() const { return m_Manager; }

private:
    int m_Slot;
    T* m_Manager;
};

void DestroyTestObject(Object* object);

template<class T>
ScopedManager<T>::~ScopedManager()
{
    SetManagerAtIndex(m_Slot, nullptr);
    DestroyTestObject(m_Manager);
}

// Writes the object into a serialized file in memory and reads it back into
// a new object of its class (not registered; free with DestroyUnregistered).
// `consumedExactly` reports whether the reader used exactly the stored bytes;
// `mutate` may change the file's bytes before they are read.
Object* WriteAndReadBack(Object& source, bool* consumedExactly = nullptr,
                         const std::function<void(DynamicArray<UInt8>&)>& mutate = {});
void DestroyUnregistered(Object* object);

// Preferences kept in memory for the test (installed through the services).
void InstallTestPreferences();
void ClearTestPreferences();
int TestPreferenceInt(const std::string& key, int missing);

#include "Runtime/player/ScreenManager.h"

// A rendering surface that records what it is asked to do.
class FakeScreenPlatform : public ScreenPlatform
{
public:
    void GetSurfaceSize(int& w, int& h) const override
    {
        w = width;
        h = height;
    }
    float GetDPI() const override { return dpi; }
    int GetDeviceOrientation() const override { return deviceOrientation; }
    bool ResizeSurface(int w, int h, bool fullScreen) override
    {
        ++resizes;
        lastFullScreen = fullScreen;
        if (!resizable)
            return false;
        width = w;
        height = h;
        return true;
    }
    void SetOrientation(int orientation) override { orientationSet = orientation; }
    void NotifyAllowedOrientationsChanged() override { ++allowedChanges; }
    void SetCursorVisible(bool visible) override { cursorVisible = visible; }

    int width = 1136;
    int height = 640;
    float dpi = 326.0f;
    int deviceOrientation = kLandscapeLeft;
    bool resizable = true;
    int resizes = 0;
    bool lastFullScreen = false;
    int orientationSet = 0;
    int allowedChanges = 0;
    bool cursorVisible = false;
};

// Makes the process screen manager over a fake platform for a test.
class ScopedFakeScreen
{
public:
    ScopedFakeScreen()
    {
        SetScreenPlatform(&platform);
        CreateScreenManager();
    }
    ~ScopedFakeScreen()
    {
        DestroyScreenManager();
        SetScreenPlatform(nullptr);
    }
    ScopedFakeScreen(const ScopedFakeScreen&) = delete;
    ScopedFakeScreen& operator=(const ScopedFakeScreen&) = delete;
    ScreenManager& screen() { return GetScreenManager(); }
    FakeScreenPlatform platform;
};
