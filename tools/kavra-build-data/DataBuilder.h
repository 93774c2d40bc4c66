#pragma once
#include <string>
#include <vector>

// Builds a player data folder from a JSON description:
//   {"files": [{"name": "mainData", "objects": [
//       {"class": "TagManager", "fields": {...}},
//       {"class": "GameObject", "id": 100, "fields": {...}}]}, ...],
//    "folders": ["Managed"]}
// References are {"file": "sharedassets0.assets", "id": 2}, or a bare local
// ID for an object of the same file; 0 or null is none. In "mainData" the
// global manager of slot k has local ID k + 1 (its "id" may be left out),
// other objects need IDs above the slots, and assets (named objects) are
// refused: level 0's read would give them a second instance ID.
// A MonoBehaviour's fields may also give its script's serialized fields by
// their names; with script components the runtime starts on the output
// folder's "Managed" (the assemblies the MonoManager names must be there),
// every MonoScript must find its class, and the components are written with
// all their script fields.
bool BuildDataFolder(const std::string& descriptionPath, const std::string& outputFolder,
                     std::vector<std::string>& errors);

// Rereads every object of every serialized file in the folder; true when
// each opens and every object consumes exactly its stored size. Folders with
// script components are reread with the runtime on their "Managed".
bool VerifyDataFolder(const std::string& folder, std::vector<std::string>& report);

// Describes every object of every serialized file of the folder as JSON in
// the description format.
bool DumpDataFolder(const std::string& folder, std::string& out, std::vector<std::string>& report);
// Rereads the folder and checks that every field the description gives is
// stored with that value.
bool CompareDataFolder(const std::string& descriptionPath, const std::string& folder, std::vector<std::string>& report);

// Writes the type tree of every creatable class, one file per class
// ("<class>.typetree"), or compares the files with the classes' trees now.
bool WriteTypeTrees(const std::string& folder, std::vector<std::string>& report);
bool CheckTypeTrees(const std::string& folder, std::vector<std::string>& report);

// Sets up the class registry and the transfer registrations.
void InitBuildDataClasses();
