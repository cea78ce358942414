// Built against one library with PROBE_HEADER naming a header of a library it does not
// link; the build must stop at this include.
#include PROBE_HEADER
