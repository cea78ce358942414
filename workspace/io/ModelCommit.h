#pragma once
// The step that puts a parsed file into a surface model, and the model-side work of the
// writers. A commit runs only after the whole file parsed; a failed allocation leaves the
// model as it was.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Progress.h"
#include "triangulation/Delaunay.h"
#include "workspace/io/LoadRecord.h"
#include "workspace/io/MdtFile.h"
#include "workspace/io/PointText.h"

namespace io {

// Vertex capacity for a model file of n points and t triangles: room for every point and the
// four enclosing vertices of a later triangulation.
int64_t MdtCapacity(int64_t n, int64_t t, double factor);

// A point file: fresh arrays of `capacity` (InicializaMemoriaTodos), vertices 1..k, tPoints
// k + 1, no triangles; the translation when the load has one. False when memory was short.
bool CommitPoints(TDelaunay& m, const ModelLoad& load, int64_t capacity);
// The same for a point text file, in whichever form its points came.
bool CommitTxt(TDelaunay& m, const TxtLoad& load, int64_t capacity);

// A "Modelo Digital V-2" file read into fresh arrays of MdtCapacity (at least its points and
// triangles): vertices 1..n white, tPoints n + 1, HowMany t, the translation of point 1; then
// the repeated and overlapping triangles switched off (below 40000 points), triangles sorted
// with their neighbours and turned counter-clockwise. Throws IoError for a file that cannot be
// read and returns false when memory was short, the model as it was either way.
bool CommitMdtV2(TDelaunay& m, std::string_view bytes, double factor);

// The older format turned into the bytes of its "Modelo Digital V-2" form: a work model is
// numbered, cleaned and sorted as a loaded model would be. Status texts go to st.
std::string ConverteMdtAntigo(const OldMdt& old, double factor, platform::IStatusBar* st, platform::IProgressBar* pb);

// The model file's contents from a model: compacts it, sorts its triangles and rebuilds the
// neighbour table; afterwards tPoints is the next free number again.
std::string ModeloParaMdtV2(TDelaunay& m);

// Points at one place (within 1e-6 on every axis, as the older format's corners are merged)
// among those marked in naBorda (by vertex number): the corners of the sides without a
// neighbour. The clipping of a volume calculation gives every triangle it makes points of its
// own, and a file that kept them apart would reopen as loose triangles, whose border leaves
// them out; only such sides can meet another triangle this way, and a surface has few of them.
// For each vertex 0 .. tPoints, the one it is written as (the first of its place); empty when
// every point stands alone.
std::vector<Integer> JuntaPontosDaBorda(const TDelaunay& m, const std::vector<char>& naBorda);

// Point files from vertices 1 .. tPoints-1 that are not switched off.
std::string ModeloParaPls(const TDelaunay& m, const std::function<void()>& onStep = {});
std::string ModeloParaTxt(const TDelaunay& m, bool withColour, const std::function<void()>& onStep = {});

}  // namespace io
