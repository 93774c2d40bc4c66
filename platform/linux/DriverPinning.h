#pragma once
// ASan builds: keeps the GL driver libraries loaded for the life of the
// process. The driver is unloaded with its display, and a leak report made
// at exit could then name neither its frames nor its library. Does nothing
// in other builds.
void KeepGLDriverLoaded();
