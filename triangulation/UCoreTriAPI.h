#pragma once
// The link to the external triangulator library: the record it reads and writes, the
// entry points looked up by name, and the helpers that fill and run it.
#include <cstdint>
#include <string>

using TRealArray = double;
using TIntegerArray = int32_t;
using PRealArray = TRealArray*;
using PIntegerArray = TIntegerArray*;

// Input and output record of the library, field for field in the library's order.
struct TTriangulateIO {
  PRealArray PointList;
  PRealArray PointAttributeList;
  PIntegerArray PointMarkerList;
  int32_t NumberOfPoints;
  int32_t NumberOfPointAttributes;
  PIntegerArray TriangleList;
  PRealArray TriangleAttributeList;
  PRealArray TriangleAreaList;
  PIntegerArray NeighborList;
  int32_t NumberOfTriangles;
  int32_t NumberOfCorners;
  int32_t NumberOfTriangleAttributes;
  PIntegerArray SegmentList;
  PIntegerArray SegmentMarkerList;
  int32_t NumberOfSegments;
  PRealArray HoleList;
  int32_t NumberOfHoles;
  PRealArray RegionList;
  int32_t NumberOfRegions;
  PIntegerArray EdgeList;
  PIntegerArray EdgeMarkerList;
  PRealArray NormList;
  int32_t NumberOfEdges;
};
using PTriangulateIO = TTriangulateIO*;

extern "C" {
using TTriangulateProc = int32_t (*)(const char* switches, PTriangulateIO in, PTriangulateIO out,
                                     PTriangulateIO vorout);
using TTrifreeProc = void (*)(void* memptr);
using TFreeTriangleIOProc = void (*)(PTriangulateIO io);
using TGenericProc = void (*)();
}

// The library file, loaded by name; the program's own folder is searched first.
inline constexpr const char* kTriangularLibrary = "libTriangular.so";

// Loaded library (null when none) and its entry points.
extern void* dllHandle;
extern TTriangulateProc _Triangulate;
extern TTrifreeProc _trifree;
extern TFreeTriangleIOProc _FreeTriangleIO;
extern TGenericProc _OpenIOBuffer, _FreeIOBuffer, _ClearIOBuffer, _IOBufferLines,
    _IOBufferTextWidth, _GetIOBuffer;

// True when the entry point is available; loads the library on first use. A missing
// library fails silently; one without the entry point says so and is unloaded.
bool TriangulateLoadDLL();
// Unloads and names the file the next load tries (a bare name or a path); tests use it to
// stand in a missing or foreign library.
void DefinirBibliotecaTriangulacao(const std::string& nome);

// Gives rec.PointList n zeroed doubles; false when memory is exhausted.
bool NewRealArray(TTriangulateIO& rec, int32_t n);
void SetRealArray(PRealArray list, int32_t k, double value);
// Runs the entry point, whose result is not looked at; a call that raises shows
// "Erro na triangulação." and gives False.
bool ExecTriangulate(const char* switches, PTriangulateIO in, PTriangulateIO out,
                     PTriangulateIO vorout);
