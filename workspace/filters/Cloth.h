#pragma once
// Cloth simulation ground filter: the cloud is turned upside down, a cloth is dropped onto
// it, and the points close to where the cloth comes to rest are ground. The window reaches it
// only through the three calls of ICsfLibrary. No Qt.
#include <cstdint>
#include <vector>

namespace cloth {

struct tcsfpoint {
  double x = 0, y = 0, z = 0;
};
using tcsfpointcloud = std::vector<tcsfpoint>;
using tvetorint = std::vector<int32_t>;

struct TParametrosCloth {
  bool bSloopSmooth = true;        // snap stuck cloth onto gentle slopes afterwards
  double time_step = 0.65;
  double class_threshold = 0.5;    // largest point-to-cloth distance of a ground point
  double cloth_resolution = 1.0;   // particle spacing
  int32_t rigidness = 3;
  int32_t interations = 500;
  double height_threshold = 0.3;   // slope snapping
};

// Classifies the cloud: ground and offGround receive 0-based indexes into it, each point in
// exactly one list, in increasing order. Points with a coordinate that is not finite are
// off-ground and take no part in the simulation.
void FiltrarCloth(const tcsfpointcloud& cloud, const TParametrosCloth& p, tvetorint& ground,
                  tvetorint& offGround);

// The three calls the window makes, behind one seam so that tests can stand in for them.
class ICsfLibrary {
 public:
  virtual ~ICsfLibrary() = default;
  enum class TCarga { Ok, SemBiblioteca, SemFuncoes };
  virtual TCarga Carregar() = 0;
  // Starts a filter with the default parameters; index is the caller's variable (0).
  virtual void CSF(const int32_t* index) = 0;
  virtual void setPointCloud(const tcsfpointcloud& points) = 0;
  virtual void do_filtering(tvetorint& groundIndexes, tvetorint& offGroundIndexes, bool exportCloth) = 0;
};

// The filter in use: the built-in one unless a test put another in place.
ICsfLibrary& CsfLibrary();
// Puts library in place (not owned); null restores the built-in one. Returns the previous.
ICsfLibrary* SetCsfLibrary(ICsfLibrary* library);

}  // namespace cloth
