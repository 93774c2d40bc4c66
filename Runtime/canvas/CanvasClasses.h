#pragma once
// Registers the canvas UI classes (once per process).
void RegisterCanvasClasses();
