// Calls into parts of the main window that are built later; each does nothing until its
// own file provides it (remove the line here then).
#include "workspace/UVisualizaGL.h"

