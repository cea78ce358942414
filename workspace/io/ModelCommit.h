#pragma once
// The step that puts a parsed file into a surface model, and the model-side work of the
// writers. A commit runs only after the whole file parsed; a failed allocation leaves the
// model as it was.
#include <cstdint>
#include <functional>
#include <string>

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

// A model file: as above with triangles and neighbours, tPoints n + 1, HowMany t, then the
// repeated and overlapping triangles switched off (below 40000 points), triangles sorted with
// their neighbours and turned counter-clockwise.
bool CommitModel(TDelaunay& m, const ModelLoad& load, int64_t capacity);

// The older format turned into the bytes of its "Modelo Digital V-2" form: a work model is
// numbered, cleaned and sorted as a loaded model would be. Status texts go to st.
std::string ConverteMdtAntigo(const OldMdt& old, double factor, platform::IStatusBar* st, platform::IProgressBar* pb);

// The model file's contents from a model: compacts it, sorts its triangles and rebuilds the
// neighbour table; afterwards tPoints is the next free number again.
std::string ModeloParaMdtV2(TDelaunay& m);

// Point files from vertices 1 .. tPoints-1 that are not switched off.
std::string ModeloParaPls(const TDelaunay& m, const std::function<void()>& onStep = {});
std::string ModeloParaTxt(const TDelaunay& m, bool withColour, const std::function<void()>& onStep = {});

}  // namespace io
