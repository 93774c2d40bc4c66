#pragma once
// The gyroscope, the compass and the location service. This machine has
// none of them: the gyroscope is absent (its settings are kept, its values
// are zero), and headings and location fixes come only from test injection.
// The location service says unavailable (switched off by the user) unless
// switched on for tests; started while off, it fails at once.
#include <mutex>

struct HeadingSample
{
    float magneticHeading = 0;
    float trueHeading = 0;
    float headingAccuracy = 0;
    float raw[3] = {0, 0, 0};
    double timestamp = 0;
};

struct LocationFix
{
    double timestamp = 0; // seconds since 1970
    float latitude = 0, longitude = 0, altitude = 0;
    float horizontalAccuracy = 0, verticalAccuracy = 0;
};

// ---- Gyroscope (absent)
bool GetGyroEnabled();
void SetGyroEnabled(bool enabled);
float GetGyroUpdateInterval();
// Intervals that are not positive or not numbers are ignored.
void SetGyroUpdateInterval(float seconds);

// Whether sensor axes turn with the interface orientation.
bool GetCompensateSensors();
void SetCompensateSensors(bool compensate);

// ---- Compass
bool GetCompassEnabled();
void SetCompassEnabled(bool enabled);
HeadingSample GetLastHeading();
// Test injection: taken only while the compass is enabled.
void PushHeading(const HeadingSample& sample);

// ---- Location service
enum
{
    kLocationServiceStopped = 0,
    kLocationServiceInitializing = 1,
    kLocationServiceRunning = 2,
    kLocationServiceFailed = 3,
};
bool IsLocationServiceEnabledByUser();
int GetLocationServiceStatus();
LocationFix GetLastLocationFix();
// Defaults when never started: 1000 m accuracy, 500 m distance filter.
void GetLocationRequest(float& desiredAccuracy, float& distanceFilter);
// Stores both values; nothing more while running. Otherwise initialising,
// or failed at once while the user has location services off.
void StartLocationUpdates(float desiredAccuracy, float distanceFilter);
// Only while running.
void StopLocationUpdates();

// Test hooks: the user's switch, a fix from the device (taken while
// initialising or running; the service then runs), a failure.
void SetLocationServiceEnabledByUser(bool enabled);
void DeliverLocationFix(const LocationFix& fix);
void FailLocationService();
void ResetDeviceSensors();
