/*
 * Turns the triangle exchange file into contour polylines in the drawing. LeTriangulos reads the
 * triangles, and each triangle is cut at every multiple of the interval between its lowest and
 * highest corner. The segments of each level are then chained end to end into polylines. Points
 * are matched through ChaveDe, so the duplicate check and the chaining both treat points closer
 * than a millionth as one. The file is read before anything is erased, so a read failure leaves
 * the drawing as it was.
 */
#include "cadlink/CurvasCommand.h"

#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <tuple>

#include "platform/DelphiNum.h"
#include "platform/Runtime.h"

namespace cad {

namespace {

// One triangle from the file: p[vertex][0..2] holds x, y and z, in the order of the nine values.
struct Tri {
  Pt p[3];
};

// Splits on '\n' and drops every '\r'; empty lines in the middle are kept, so index i is always
// file line i + 1, but a trailing empty line is not added.
std::vector<std::string> Linhas(const std::string& bytes) {
  std::vector<std::string> r;
  std::string l;
  for (char c : bytes) {
    if (c == '\n') {
      r.push_back(l);
      l.clear();
    } else if (c != '\r') {
      l += c;
    }
  }
  if (!l.empty()) r.push_back(l);
  return r;
}

// Trims spaces only; an empty line or a line of spaces gives an empty string.
std::string Aparado(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Header, then nine values per triangle until "FIM". The count on line 5 includes deleted
// triangles, so it only bounds what follows.
bool LeTriangulos(const std::string& arquivo, double& intervalo, std::vector<Tri>& tris, std::string* erro) {
  std::string bytes;
  if (!platform::ReadWholeFile(arquivo, bytes)) {
    if (erro) *erro = arquivo + ": " + platform::LastSystemErrorText();
    return false;
  }
  const std::vector<std::string> l = Linhas(bytes);
  int32_t n = 0;
  // Needs at least six lines; the interval comes from the third line and must be positive (NaN
  // fails too), the count from the fifth and must not be negative.
  if (l.size() < 6 || !platform::TryStrToFloat(Aparado(l[2]), intervalo) || !(intervalo > 0) ||
      !platform::TryStrToInt(Aparado(l[4]), n) || n < 0) {
    if (erro) *erro = arquivo + ": cabeçalho inválido";
    return false;
  }
  size_t i = 5;
  while (i < l.size() && Aparado(l[i]) != "FIM") {
    // Fails when fewer than nine lines remain, or when the triangles already read fill the count:
    // with a count of 6, a third triangle is rejected because 2 × 3 ≥ 6.
    if (i + 9 > l.size() || tris.size() * 3 >= static_cast<size_t>(n)) {
      if (erro) *erro = arquivo + ": triângulos incompletos";
      return false;
    }
    Tri t;
    for (int k = 0; k < 9; ++k) {
      double v = 0;
      if (!platform::TryStrToFloat(Aparado(l[i + static_cast<size_t>(k)]), v)) {
        if (erro) *erro = arquivo + ": valor inválido na linha " + std::to_string(i + static_cast<size_t>(k) + 1);
        return false;
      }
      // k / 3 picks the corner and k % 3 the coordinate, so values 0–2 are the first corner's x, y
      // and z.
      t.p[k / 3][static_cast<size_t>(k % 3)] = v;
    }
    tris.push_back(t);
    i += 9;
  }
  // The loop also ends by running out of lines; only a FIM line leaves i inside the file.
  if (i >= l.size()) {
    if (erro) *erro = arquivo + ": falta FIM";
    return false;
  }
  return true;
}

// The same test Cad_SelecionaCurvas filters on: any 3DFACE, or any entity with CURVAS xdata, which
// every polyline drawn below gets.
bool EhCurva(const Entity& e) {
  if (e.type == "3DFACE") return true;
  for (const XData& x : e.xdata)
    if (x.app == "CURVAS") return true;
  return false;
}

using Chave = std::pair<long long, long long>;
// Rounds to millionths: 10.0000004 and 10.0000001 both give 10000000.
Chave ChaveDe(double x, double y) { return {std::llround(x * 1e6), std::llround(y * 1e6)}; }

}  // namespace

bool ExecutaComandoCad(Document& d, const std::string& linha, const std::string& arquivo, std::string* erro) {
  std::istringstream in(linha);
  std::string nome, op;
  in >> nome;
  // Any other command is a success with no effect.
  if (nome != "_curvas") return true;
  bool apagar = false;
  while (in >> op)
    if (op == "S") apagar = true;

  double intervalo = 1;
  std::vector<Tri> tris;
  if (!LeTriangulos(arquivo, intervalo, tris, erro)) return false;

  // Erases earlier contours and also every 3DFACE, only after the file has been read.
  if (apagar) {
    std::vector<int> velhas;
    for (const auto& e : d.Entities())
      if (EhCurva(*e)) velhas.push_back(e->handle);
    d.Erase(velhas);
  }

  // Segments per level: a vertex counts as above the level when strictly higher. An edge lying
  // on the level is given by each triangle above it and by each below it (the rim of a flat
  // platform with its slopes falling away, a ridge, the top border of the model): at the bottom
  // of a valley by both sides, and is kept once.
  std::map<long long, std::vector<std::pair<Pt, Pt>>> segmentos;
  std::set<std::tuple<long long, Chave, Chave>> vistos;
  for (const Tri& t : tris) {
    double zmin = t.p[0][2], zmax = zmin;
    for (const Pt& p : t.p) {
      zmin = std::min(zmin, p[2]);
      zmax = std::max(zmax, p[2]);
    }
    // Levels run from the first multiple at or above zmin to the last strictly below zmax; a level
    // equal to zmax is left to the block after the loop. Corners at z 0.5, 1 and 2.3 with interval
    // 1 give levels 1 and 2.
    for (long long k = static_cast<long long>(std::ceil(zmin / intervalo));
         static_cast<double>(k) * intervalo < zmax; ++k) {
      const double nivel = static_cast<double>(k) * intervalo;
      std::vector<Pt> corte;
      for (int a = 0; a < 3; ++a) {
        const Pt& p = t.p[a];
        const Pt& q = t.p[(a + 1) % 3];
        // An edge is cut only when exactly one end is strictly above; an end on the level gives f
        // = 0 or 1, a point on that vertex. For level 1 above, edges 1–2.3 and 2.3–0.5 are cut,
        // 0.5–1 is not.
        if ((p[2] > nivel) == (q[2] > nivel)) continue;
        const double f = (nivel - p[2]) / (q[2] - p[2]);
        corte.push_back({p[0] + f * (q[0] - p[0]), p[1] + f * (q[1] - p[1]), nivel});
      }
      // Going around a triangle the side changes an even number of times, so this skips triangles
      // the level does not cross.
      if (corte.size() != 2) continue;
      const Chave a = ChaveDe(corte[0][0], corte[0][1]), b = ChaveDe(corte[1][0], corte[1][1]);
      // Both cuts on one point, as when the level only touches a vertex, give no segment.
      if (a == b) continue;
      const int naCota = (t.p[0][2] == nivel) + (t.p[1][2] == nivel) + (t.p[2][2] == nivel);
      // Only edges lying on the level are checked against earlier triangles.
      if (naCota == 2 && !vistos.insert({k, std::min(a, b), std::max(a, b)}).second) continue;
      segmentos[k].push_back({corte[0], corte[1]});
    }
    // The top of the triangle on a level along one edge: that edge.
    const long long k = std::llround(zmax / intervalo);
    // Exact equality: a zmax that is not an exact multiple in floating point adds nothing here.
    // Sharing vistos with the loop keeps one segment for an edge given both here and by a triangle
    // above it.
    if (static_cast<double>(k) * intervalo == zmax) {
      for (int a = 0; a < 3; ++a) {
        const Pt& p = t.p[a];
        const Pt& q = t.p[(a + 1) % 3];
        const Pt& r = t.p[(a + 2) % 3];
        if (p[2] != zmax || q[2] != zmax || !(r[2] < zmax)) continue;
        const Chave ca = ChaveDe(p[0], p[1]), cb = ChaveDe(q[0], q[1]);
        if (ca == cb || !vistos.insert({k, std::min(ca, cb), std::max(ca, cb)}).second) continue;
        segmentos[k].push_back({p, q});
      }
    }
  }

  // Segments joined end to end into polylines.
  for (auto& nivelSegs : segmentos) {
    const auto k = nivelSegs.first;
    auto& segs = nivelSegs.second;  // a plain reference: the lambda below captures it
    // Each segment is indexed under both of its endpoint keys.
    std::multimap<Chave, size_t> pontas;
    for (size_t i = 0; i < segs.size(); ++i) {
      pontas.emplace(ChaveDe(segs[i].first[0], segs[i].first[1]), i);
      pontas.emplace(ChaveDe(segs[i].second[0], segs[i].second[1]), i);
    }
    std::vector<bool> usado(segs.size(), false);
    // Takes the first unused segment touching p, marks it used and returns its end away from p.
    const auto proximo = [&](const Pt& p) -> std::optional<std::pair<size_t, Pt>> {
      auto [a, b] = pontas.equal_range(ChaveDe(p[0], p[1]));
      for (auto it = a; it != b; ++it) {
        const size_t i = it->second;
        if (usado[i]) continue;
        usado[i] = true;
        const bool inicio = ChaveDe(segs[i].first[0], segs[i].first[1]) == it->first;
        return std::pair{i, inicio ? segs[i].second : segs[i].first};
      }
      return std::nullopt;
    };
    // Levels with k divisible by 5, zero and negatives included, go to the master layer in colour
    // 1; the rest to the normal layer in colour 3.
    const bool mestra = k % 5 == 0;
    const std::string camada = mestra ? "CURVAS_MESTRAS" : "CURVAS_NORMAIS";
    // The colour is set only when the layer is created; an existing layer keeps its own.
    if (!d.LayerTable().Find(camada)) d.LayerTable().Insert(camada).color = mestra ? 1 : 3;
    for (size_t i = 0; i < segs.size(); ++i) {
      if (usado[i]) continue;
      usado[i] = true;
      std::vector<Pt> cadeia{segs[i].first, segs[i].second};
      while (auto n = proximo(cadeia.back())) cadeia.push_back(n->second);
      std::vector<Pt> antes;
      while (auto n = proximo(cadeia.front())) cadeia.insert(cadeia.begin(), n->second);
      Entity e;
      e.type = "LWPOLYLINE";
      e.layer = camada;
      e.pts = cadeia;
      // Vertices are flattened; the level lives in the elevation and in the CURVAS xdata.
      for (Pt& p : e.pts) p[2] = 0;
      e.closed = false;
      e.elevation = static_cast<double>(k) * intervalo;
      e.xdata.push_back(XData{"CURVAS", {e.elevation}});
      d.Append(std::move(e));
    }
  }
  // Set even when no level produced a segment.
  d.dirty = true;
  return true;
}

}  // namespace cad
