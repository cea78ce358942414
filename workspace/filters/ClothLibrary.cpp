/*
 * Lets callers reach a cloth filter through CsfLibrary: the library installed with SetCsfLibrary,
 * or the built-in one while none is installed. The built-in one copies the cloud given to
 * setPointCloud and filters it with default parameters in do_filtering.
 */
#include "workspace/filters/Cloth.h"

namespace cloth {

namespace {

// The filter compiled into the program: always available, parameters at their defaults.
class TCsfInterno final : public ICsfLibrary {
 public:
  TCarga Carregar() override { return TCarga::Ok; }
  void CSF(const int32_t*) override { parametros_ = TParametrosCloth{}; }
  void setPointCloud(const tcsfpointcloud& points) override { nuvem_ = points; }
  void do_filtering(tvetorint& groundIndexes, tvetorint& offGroundIndexes, bool) override {
    FiltrarCloth(nuvem_, parametros_, groundIndexes, offGroundIndexes);
    // Frees the stored cloud, so another run without a new setPointCloud filters an empty cloud.
    tcsfpointcloud().swap(nuvem_);
  }

 private:
  TParametrosCloth parametros_;
  tcsfpointcloud nuvem_;
};

TCsfInterno interno;
ICsfLibrary* atual = nullptr;

}  // namespace

ICsfLibrary& CsfLibrary() { return atual ? *atual : interno; }

// Returns the library that was installed before, so a caller can put it back; passing null
// restores the built-in one.
ICsfLibrary* SetCsfLibrary(ICsfLibrary* library) {
  ICsfLibrary* anterior = atual;
  atual = library;
  return anterior;
}

}  // namespace cloth
