#pragma once
// Calling this from a program links the object model's transfer
// registrations (they run at static initialisation of their file).
void LinkObjectAreaSerialization();
