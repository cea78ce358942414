// World files and the texture coordinates of the model's vertices.
#include "workspace/view/Texturas.h"

#include <filesystem>

#include "platform/DelphiNum.h"
#include "triangulation/Delaunay.h"

namespace texturas {

namespace {

// Position of the extension's dot in the last path component; npos when there is none.
size_t PontoDaExtensao(const std::string& nome) {
  // Both slash kinds are checked, so a dot in a folder name, as in "a.b/c", counts as no
  // extension.
  const size_t barra = nome.find_last_of("/\\");
  const size_t ponto = nome.find_last_of('.');
  if (ponto == std::string::npos || (barra != std::string::npos && ponto < barra)) return std::string::npos;
  return ponto;
}

bool Existe(const std::string& path) {
  std::error_code ec;
  // The error_code form returns false for a missing or unreadable path instead of throwing.
  return std::filesystem::is_regular_file(path, ec);
}

// The file of that name, or else the one in its folder whose name differs only in the case of
// its letters ("ORTOFOTO.JGW" for "ORTOFOTO.JGw"): world files come from systems that ignore
// case. Empty when there is none.
std::string AchaSemCaixa(const std::string& nome) {
  if (Existe(nome)) return nome;
  const std::filesystem::path p(nome);
  const std::string procurado = p.filename().string();
  std::error_code ec;
  std::filesystem::directory_iterator it(p.has_parent_path() ? p.parent_path() : std::filesystem::path("."), ec);
  std::string achado;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string n = it->path().filename().string();
    // When several names match apart from case, the smallest is kept, so the result does not
    // depend on the order the folder lists them.
    if (platform::SameText(n, procurado) && Existe(it->path().string()) && (achado.empty() || n < achado)) achado = n;
  }
  return achado.empty() ? std::string() : (p.parent_path() / achado).string();
}

bool Branco(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

}  // namespace

std::string Base(const std::string& imagem) {
  const size_t p = PontoDaExtensao(imagem);
  return p == std::string::npos ? imagem : imagem.substr(0, p);
}

std::string NomeArquivoMundo(const std::string& imagem) {
  const size_t p = PontoDaExtensao(imagem);
  const std::string ext = p == std::string::npos ? std::string() : imagem.substr(p);
  // The dot and the first letter, then the fourth character (missing on short extensions).
  return Base(imagem) + ext.substr(0, 2) + (ext.size() >= 4 ? ext.substr(3, 1) : std::string()) + "w";
}

std::string AchaArquivoMundo(const std::string& imagem) {
  // The derived name is tried first, then the ".tfw" form.
  for (const std::string& nome : {NomeArquivoMundo(imagem), Base(imagem) + ".tfw"}) {
    const std::string achado = AchaSemCaixa(nome);
    if (!achado.empty()) return achado;
  }
  return {};
}

bool LerArquivoMundo(const std::string& texto, TImagemArray& r) {
  Extended n[6];
  size_t i = 0;
  for (int k = 0; k < 6; ++k) {
    while (i < texto.size() && Branco(texto[i])) ++i;
    const size_t inicio = i;
    while (i < texto.size() && !Branco(texto[i])) ++i;
    // Each of the six fields must be a non-empty run of non-space characters that parses as a
    // number. Any text after the sixth is ignored.
    if (inicio == i || !platform::TryStrToFloat(texto.substr(inicio, i - inicio), n[k])) return false;
  }
  // The fields arrive in the order A, D, B, E, C, F. r is written only once all six have parsed.
  r.A = n[0];
  r.D = n[1];
  r.B = n[2];
  r.E = n[3];
  r.C = n[4];
  r.F = n[5];
  return true;
}

T2f DeterminaTexturaTriangulo(const TDelaunay& model, int32_t t, const TImagensArray& images) {
  T2f r;
  // A bad triangle or vertex index returns r as constructed.
  if (t < 0 || t >= model.Triangle.Count()) return r;
  const dTriangle& tri = model.Triangle[t];
  const int32_t vs[3] = {tri.vv0, tri.vv1, tri.vv2};
  float X[3], Y[3];
  for (int k = 0; k < 3; ++k) {
    if (vs[k] < 0 || vs[k] >= model.Vertex.Count()) return r;
    const dVertex& v = model.Vertex[vs[k]];
    // Model coordinates plus the model's translation give the world position matched against the
    // images.
    X[k] = static_cast<float>(v.x + model.TranslacaoX);
    Y[k] = static_cast<float>(v.y + model.TranslacaoY);
  }
  for (size_t i = 0; i < images.size(); ++i) {
    const TImagemArray& m = images[i];
    const Extended det = m.A * m.E - m.D * m.B;
    if (det == 0 || m.Larg == 0 || m.Alt == 0) continue;
    double u[3], v[3];
    bool cabe = true;
    for (int k = 0; k < 3 && cabe; ++k) {
      const Extended x = X[k], y = Y[k];
      // Inverts x = A*col + B*row + C and y = D*col + E*row + F for the pixel column and row, then
      // divides by the width and height. An image with a zero determinant or zero size was skipped
      // above.
      u[k] = static_cast<double>((m.E * x - m.B * y + m.B * m.F - m.E * m.C) / det / m.Larg);
      v[k] = static_cast<double>((-m.D * x + m.A * y + m.D * m.C - m.A * m.F) / det / m.Alt);
      // A small tolerance is allowed past 0 and 1. All three corners must fall in one image, and
      // the first image in the list that holds them wins.
      cabe = u[k] >= -9e-7 && u[k] <= 1.0000001 && v[k] >= -9e-7 && v[k] <= 1.0000001;
    }
    if (!cabe) continue;
    r.u1 = static_cast<float>(u[0]);
    r.u2 = static_cast<float>(u[1]);
    r.u3 = static_cast<float>(u[2]);
    r.v1 = static_cast<float>(v[0]);
    r.v2 = static_cast<float>(v[1]);
    r.v3 = static_cast<float>(v[2]);
    r.img = static_cast<int32_t>(i);
    r.Tex = m.tex;
    return r;
  }
  return r;
}

int32_t CalculaLocalDasTexturas(const TDelaunay& model, const TImagensArray& images, TTexturas& ImTextura) {
  // With 3 triangles or fewer, -1 is returned and ImTextura is not touched.
  if (model.HowMany <= 3) return -1;
  // Every entry is reset. Slots run up to tPoints + 9, and a negative tPoints counts as 0.
  ImTextura.assign(static_cast<size_t>(std::max(model.tPoints, 0)) + 10, TTextura{});
  int32_t cobertos = 0;
  const int32_t last = model.UltimoTriangulo();
  for (int32_t t = 1; t <= last; ++t) {
    const T2f r = DeterminaTexturaTriangulo(model, t, images);
    if (r.img == -1) continue;
    ++cobertos;
    const dTriangle& tri = model.Triangle[t];
    const int32_t vs[3] = {tri.vv0, tri.vv1, tri.vv2};
    const float us[3] = {r.u1, r.u2, r.u3}, vv[3] = {r.v1, r.v2, r.v3};
    for (int k = 0; k < 3; ++k) {
      if (vs[k] < 0 || static_cast<size_t>(vs[k]) >= ImTextura.size()) continue;
      TTextura& e = ImTextura[static_cast<size_t>(vs[k])];
      // An entry whose u is no longer -1 is kept, so the lowest-numbered covering triangle decides
      // a vertex's coordinates.
      if (e.u != -1) continue;
      e = {us[k], vv[k], r.Tex, r.img};
    }
  }
  // The number of triangles that fit inside some image.
  return cobertos;
}

}  // namespace texturas
