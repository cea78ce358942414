#include "triangulation/UCoreTriAPI.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <new>

#include "platform/Dialogs.h"

void* dllHandle = nullptr;
TTriangulateProc _Triangulate = nullptr;
TTrifreeProc _trifree = nullptr;
TFreeTriangleIOProc _FreeTriangleIO = nullptr;
TGenericProc _OpenIOBuffer = nullptr, _FreeIOBuffer = nullptr, _ClearIOBuffer = nullptr,
             _IOBufferLines = nullptr, _IOBufferTextWidth = nullptr, _GetIOBuffer = nullptr;

namespace {
std::string& NomeBiblioteca() {
  static std::string nome = kTriangularLibrary;
  return nome;
}

void ZeraEntradas() {
  _Triangulate = nullptr;
  _trifree = nullptr;
  _FreeTriangleIO = nullptr;
  _OpenIOBuffer = _FreeIOBuffer = _ClearIOBuffer = nullptr;
  _IOBufferLines = _IOBufferTextWidth = _GetIOBuffer = nullptr;
}

// An export under its plain name, or with the leading underscore of some C toolchains.
template <class F>
F Busca(const std::string& nome) {
  void* p = dlsym(dllHandle, nome.c_str());
  if (!p) p = dlsym(dllHandle, ("_" + nome).c_str());
  return reinterpret_cast<F>(p);
}

// The library sits next to the program; a bare name is looked for there first, then
// through the system's search.
void* Carrega(const std::string& nome) {
  if (nome.find('/') == std::string::npos) {
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n > 0) {
      std::string dir(exe, static_cast<size_t>(n));
      dir.resize(dir.rfind('/') + 1);
      if (void* h = dlopen((dir + nome).c_str(), RTLD_NOW | RTLD_LOCAL)) return h;
    }
  }
  return dlopen(nome.c_str(), RTLD_NOW | RTLD_LOCAL);
}
}  // namespace

bool TriangulateLoadDLL() {
  if (_Triangulate) return true;
  dllHandle = Carrega(NomeBiblioteca());
  if (!dllHandle) return false;
  _Triangulate = Busca<TTriangulateProc>("triangulate");
  _trifree = Busca<TTrifreeProc>("trifree");
  _FreeTriangleIO = Busca<TFreeTriangleIOProc>("freetriangleio");
  _OpenIOBuffer = Busca<TGenericProc>("openiobuffer");
  _FreeIOBuffer = Busca<TGenericProc>("freeiobuffer");
  _ClearIOBuffer = Busca<TGenericProc>("cleariobuffer");
  _IOBufferLines = Busca<TGenericProc>("iobufferlines");
  _IOBufferTextWidth = Busca<TGenericProc>("iobuffertextwidth");
  _GetIOBuffer = Busca<TGenericProc>("getiobuffer");
  if (!_Triangulate) {
    platform::ShowMessage("Não foi possível abrir a dll de triangulação!");
    dlclose(dllHandle);
    dllHandle = nullptr;
    ZeraEntradas();
    return false;
  }
  return true;
}

void DefinirBibliotecaTriangulacao(const std::string& nome) {
  if (dllHandle) dlclose(dllHandle);
  dllHandle = nullptr;
  ZeraEntradas();
  NomeBiblioteca() = nome;
}

bool NewRealArray(TTriangulateIO& rec, int32_t n) {
  if (n < 0) return false;
  rec.PointList = static_cast<PRealArray>(std::calloc(n > 0 ? static_cast<size_t>(n) : 1, sizeof(double)));
  return rec.PointList != nullptr;
}

void SetRealArray(PRealArray list, int32_t k, double value) { list[k] = value; }

bool ExecTriangulate(const char* switches, PTriangulateIO in, PTriangulateIO out,
                     PTriangulateIO vorout) {
  // The library's result is not looked at: only a call that raises is an error, and the
  // model then takes whatever triangles the output holds.
  try {
    _Triangulate(switches, in, out, vorout);
  } catch (...) {
    platform::ShowMessage("Erro na triangulação.");
    return false;
  }
  return true;
}
