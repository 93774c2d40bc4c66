#pragma once
// OpenGL ES headers: the ES 3 header declares the ES 2 core as well; the
// extension header gives the enums and function-pointer types of the optional
// entry points.
#include <GLES3/gl3.h>
#include <GLES2/gl2ext.h>
