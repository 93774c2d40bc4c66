#pragma once
// Registers the class callbacks of the global managers of this area (time,
// input, quality, player and lightmap settings, light probe groups).
// Call before RegisterEngineClasses/InitAllClassRecords; a second call does
// nothing.
void RegisterPlayerManagerClasses();
