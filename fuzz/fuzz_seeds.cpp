// Writes the first inputs of every fuzz target into <folder>/<target>/: files made by the
// program's own writers where it has one, and small well-formed files built field by field
// where it only reads the format.
#include <openjpeg.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cadlink/CadDxf.h"
#include "cadlink/CadSession.h"
#include "platform/Dialogs.h"
#include "triangulation/Delaunay.h"
#include "workspace/io/MdtFile.h"
#include "workspace/io/ModelCommit.h"
#include "workspace/io/Ply.h"
#include "workspace/io/PointText.h"

namespace fs = std::filesystem;

namespace {

// Output folder taken from the command line; every seed and temporary file goes under it.
fs::path root;

// Creates root/target when missing and writes the bytes in binary mode, so no line ending is
// translated.
void Seed(const std::string& target, const std::string& name, const std::string& bytes) {
  fs::create_directories(root / target);
  std::ofstream(root / target / name, std::ios::binary) << bytes;
}

// Overwrites sizeof v bytes of s from offset at; s must already hold them, since the string is not
// grown.
template <class T>
void Put(std::string& s, size_t at, T v) {
  std::memcpy(s.data() + at, &v, sizeof v);  // little-endian machine
}

// A small triangulated model: a 4 x 4 grid with colours, names and codes.
void Grid(TDelaunay& m) {
  m.InicializaMemoriaTodos(40);
  m.InicializarTriangulos();
  m.CalcularValoresdeTranslacao(512345.5L, 7456789.25L, 812.5L);
  for (int i = 0; i < 16; ++i) {
    // Sixteen points on four columns, 1.25 apart in x and 2.5 in y; z takes five levels from i * 7
    // % 5, so i = 3 gives 12.5 + 1 * 0.125 = 12.625.
    m.AddPoint(2345.5 + (i % 4) * 1.25, 6789.25 + (i / 4) * 2.5, 12.5 + (i * 7 % 5) * 0.125);
    dVertex& v = m.Vertex[m.tPoints - 1];
    v.r = static_cast<uint8_t>(i * 16);
    v.g = 200;
    v.b = 7;
    // Points whose index is a multiple of 3 stay unnamed; odd ones get code 12, even ones 100.
    v.nome = i % 3 ? "P" + std::to_string(i) : "";
    v.cod = i % 2 ? 12 : 100;
    v.alt = 1.5;
    v.desc = i % 2 ? "poste" : "arvore alta";
  }
  m.DistMaxima = 100;
  m.Mesh();
}

// Header of 227 bytes with the points starting right after it; format must be 0 to 3, since it
// indexes size, the record length of each format.
std::string Las(int format, int records) {
  const int size[] = {20, 28, 26, 34};
  std::string f(227, '\0');
  std::memcpy(f.data(), "LASF", 4);
  f[24] = 1;
  f[25] = 2;
  Put<uint16_t>(f, 94, 227);
  Put<uint32_t>(f, 96, 227);
  f[104] = static_cast<char>(format);
  Put<uint16_t>(f, 105, static_cast<uint16_t>(size[format]));
  Put<uint32_t>(f, 107, static_cast<uint32_t>(records));
  // Scale 0.01 on all three axes plus x and y offsets, so point i = 1 has x = 1000 * 0.01 + 512000
  // = 512010.
  for (int i = 0; i < 3; ++i) Put<double>(f, 131 + 8 * i, 0.01);
  Put<double>(f, 155, 512000.0);
  Put<double>(f, 163, 7456000.0);
  for (int i = 0; i < records; ++i) {
    std::string r(static_cast<size_t>(size[format]), '\0');
    Put<int32_t>(r, 0, 1000 * i);
    Put<int32_t>(r, 4, 700 * i);
    Put<int32_t>(r, 8, 81250 + 10 * i);
    Put<uint16_t>(r, 12, static_cast<uint16_t>(40 * i));
    r[15] = static_cast<char>(i % 2 ? 2 : 66);
    // Colours follow the fixed fields, at byte 20 in format 2 and byte 28 in format 3; formats 0
    // and 1 carry none.
    const int rgb = format == 2 ? 20 : format == 3 ? 28 : 0;
    if (rgb)
      for (int c = 0; c < 3; ++c) Put<uint16_t>(r, static_cast<size_t>(rgb + 2 * c), static_cast<uint16_t>(i * 300 + c));
    f += r;
  }
  return f;
}

// 512-byte header whose bytes 220 to 223 hold, big-endian, the coordinate block's size at 12 bytes
// a point (60 for five); colours follow at 3 bytes a point.
std::string Pf(int records) {
  std::string f(512, '\0');
  const int32_t s = 12 * records;
  for (int i = 0; i < 4; ++i) f[220 + static_cast<size_t>(i)] = static_cast<char>(s >> (24 - 8 * i));
  std::string xyz, rgb;
  for (int i = 0; i < records; ++i) {
    for (float v : {1.5f + static_cast<float>(i), 2.25f, 3.0f * static_cast<float>(i)}) {
      uint32_t u;
      std::memcpy(&u, &v, 4);
      for (int k = 0; k < 4; ++k) xyz += static_cast<char>(u >> (24 - 8 * k));  // big-endian
    }
    rgb += std::string{static_cast<char>(i * 40), 10, 20};
  }
  return f + xyz + rgb;
}

// An 8-byte prefix, a 20-byte block header with width and height, then w * h float triples and
// 3-byte colours; 3 x 2 gives 8 + 20 + 72 + 18 = 118 bytes.
std::string Ixf(int w, int h) {
  std::string f(8, '\0');
  Put<int32_t>(f, 4, 8);
  std::string b(20, '\0');
  std::memcpy(b.data(), "BLKH", 4);
  const int32_t l = 8;  // bytes of the block header after its first 12
  Put<int32_t>(b, 4, l);
  Put<int32_t>(b, 12, w);
  Put<int32_t>(b, 16, h);
  std::string xyz, rgb;
  for (int i = 0; i < w * h; ++i) {
    for (float v : {1.5f * static_cast<float>(i), 2.0f, 0.5f}) {
      std::string four(4, '\0');
      Put<float>(four, 0, v);
      xyz += four;
    }
    rgb += std::string{static_cast<char>(i), 1, 2};
  }
  return f + b + xyz + rgb;
}

// Encodes an 8-bit image through OpenJPEG into a temporary file under root, then returns that
// file's bytes and removes the file.
std::string Jp2(uint32_t w, uint32_t h, uint32_t bands) {
  std::vector<opj_image_cmptparm_t> p(bands);
  for (auto& c : p) {
    std::memset(&c, 0, sizeof c);
    c.dx = c.dy = 1;
    c.w = w;
    c.h = h;
    c.prec = 8;
  }
  opj_image_t* im = opj_image_create(bands, p.data(), bands >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
  im->x1 = w;
  im->y1 = h;
  for (uint32_t c = 0; c < bands; ++c)
    for (uint32_t i = 0; i < w * h; ++i) im->comps[c].data[i] = static_cast<int>((i * 37 + c * 80) % 256);
  opj_cparameters_t cp;
  opj_set_default_encoder_parameters(&cp);
  cp.numresolution = 2;
  cp.tcp_numlayers = 1;
  cp.tcp_rates[0] = 0;
  cp.cp_disto_alloc = 1;
  const fs::path path = root / "jp2.tmp";
  opj_codec_t* codec = opj_create_compress(OPJ_CODEC_JP2);
  opj_setup_encoder(codec, &cp, im);
  opj_stream_t* s = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
  // Each step runs only when the one before succeeded; a failure leaves whatever was written,
  // possibly nothing, and that is what gets returned.
  opj_start_compress(codec, im, s) && opj_encode(codec, s) && opj_end_compress(codec, s);
  opj_stream_destroy(s);
  opj_destroy_codec(codec);
  opj_image_destroy(im);
  // Read only after the stream is destroyed, so all its bytes are in the file.
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  fs::remove(path);
  return bytes;
}

}  // namespace

int main(int argc, char** argv) {
  // Exactly one argument, the output folder; anything else exits with 2.
  if (argc != 2) return 2;
  root = argv[1];
  // Dialogs are scripted while the seeds are made and unset at the end, before this object goes
  // out of scope.
  platform::ScriptedDialogs dialogs;
  platform::SetDialogs(&dialogs);

  TDelaunay m;
  Grid(m);
  Seed("ply", "grid.ply", io::buildPly(m));
  Seed("txt", "grid.txt", io::ModeloParaTxt(m, false));
  Seed("txt", "grid-colour.txt", io::ModeloParaTxt(m, true));
  Seed("pls", "grid.pls", io::ModeloParaPls(m));
  Seed("xyz", "grid.xyz", "C1 512345.5 7456789.25 812.5 10 20 30\r\nP2 512346.5 7456790.25 813.5 255\r\n"
                          "A3\t512347.5\t7456791.25\t814.5\r\n");
  Seed("mdt", "grid.mdt", io::ModeloParaMdtV2(m));
  // The older model format, given as literal text beside the newer one the writer produces.
  Seed("mdt", "old.mdt", "2\r\n0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n0\r\n1\r\n0\r\n1\r\n0\r\n0\r\n1\r\n1\r\n0\r\n0\r\n1\r\n0\r\nFIM\r\n");
  std::string fea;
  for (int i = 0; i < 9; ++i) fea += "cabecalho " + std::to_string(i) + "\r\n";
  fea += "12 poste\r\na\r\nb\r\nc\r\nINLINEDATA 255 x\r\nINLINEDATA 0\r\n13 arvore\r\na\r\nb\r\nc\r\nINLINEDATA 33023 \r\nINLINEDATA 0\r\n";
  Seed("fea", "colours.fea", fea);
  // One LAS seed per point format 0 to 3, five points each.
  for (int f = 0; f < 4; ++f) Seed("las", "format" + std::to_string(f) + ".las", Las(f, 5));
  Seed("pf", "five.pf", Pf(5));
  Seed("ixf", "block.ixf", Ixf(3, 2));
  Seed("world", "image.jgw", "0.5\r\n0\r\n0\r\n-0.5\r\n512000.25\r\n7457000.75\r\n");
  Seed("jp2", "rgb.jp2", Jp2(8, 4, 3));
  Seed("jp2", "grey.jp2", Jp2(5, 3, 1));
  Seed("settings", "bramolt.ini", "16777215\r\n1.00\r\n1.08\r\n1\r\n1\r\n");

  cad::CadSession s{"Seeds.Application"};
  s.NovoDesenho("");
  cad::Document& d = *s.Desenho();
  // A drawing with a face, a polyline and two texts goes through the program's DXF writer to a
  // temporary file, which is read back as the seed and removed.
  d.Add3DFace({0, 0, 1}, {1, 0, 2}, {1, 1, 3}, {0, 1, 4});
  d.AddLightweightPolyline({0, 0, 10, 0, 10, 5});
  d.AddText("Volume", {2, 3, 0}, 1.5);
  d.AddText(std::string(1100, 'n') + " \xC3\x81rea", {2, 5, 0}, 1.5);  // longer than a line of the parser
  const fs::path dxf = root / "dxf.tmp";
  cad::EscreveDxf(d, dxf.string(), nullptr);
  std::ifstream in(dxf, std::ios::binary);
  Seed("dxf", "drawing.dxf", std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
  fs::remove(dxf);
  platform::SetDialogs(nullptr);
  return 0;
}
