#pragma once
// Crash reports that earlier runs left in the app home's "CrashReports"
// folder, one file per report: "<id>.crash", a protocol buffer record
// (CrashReport.proto) of the time of the crash (seconds since 1970) and the
// report text.
//
// Report identifiers come back from scripts: only plain names of letters,
// digits, '-', '_' and '.' (not starting with '.') name a report, so no
// identifier reaches outside the folder.
#include <string>
#include <vector>

// The folder (default: the app home's crash report folder).
void SetCrashReportFolder(const std::string& folder);
std::string GetCrashReportFolder();

bool IsValidCrashReportID(const std::string& id);
// The identifiers of the readable reports, sorted; files without a valid
// time line are left out.
std::vector<std::string> ListCrashReports();
bool ReadCrashReport(const std::string& id, double& time, std::string& text);
// False for an invalid identifier or a missing report.
bool RemoveCrashReportFile(const std::string& id);
// Stores a report (private file, written whole); the crash reporter and
// tests write through it.
bool WriteCrashReport(const std::string& id, double time, const std::string& text);
