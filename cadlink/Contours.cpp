#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <vector>

#include "cadlink/CadCommands.h"
#include "platform/DelphiNum.h"
#include "volume/ElevationIndex.h"

std::string RealTri(UVolume::Extended v) {
  if (v == 0) v = 0;  // no "-0"
  char buf[64];
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 14);
  std::string s(buf, r.ptr);
  const size_t e = s.find('e');
  if (e == std::string::npos) return s;  // not a finite number
  std::string mant = s.substr(0, e);
  const char sinalExp = s[e + 1];
  std::string dig = s.substr(e + 2);
  while (dig.size() < 4) dig.insert(dig.begin(), '0');
  if (mant[0] != '-') mant.insert(mant.begin(), ' ');
  return mant + "E" + sinalExp + dig;
}

namespace {

// IndicePontoDelaunay over a box grid: the candidates are the valid finite vertices whose
// boxes, padded beyond the 0.01 tolerance, hold the point, in ascending number; the first
// that passes the same test is the one the full scan finds. Other vertices never pass it.
class PontosProximos {
 public:
  explicit PontosProximos(const TDelaunay& m) : m_(m) {
    const Integer ultimo = m.UltimoPonto();
    std::vector<UVolume::TCaixa> caixas;
    for (Integer i = 1; i <= ultimo; ++i) {
      const dVertex& v = m.Vertex[i];
      if (v.invalido || !std::isfinite(v.x) || !std::isfinite(v.y)) continue;
      caixas.push_back({v.x, v.x, v.y, v.y});
      numero_.push_back(i);
    }
    grade_ = std::make_unique<UVolume::TGradeCaixas>(caixas);
  }
  Integer Indice(double x, double y) const {
    if (!grade_->Serve() || !UVolume::IndiceCaixasEmUso()) return IndicePontoDelaunay(m_, x, y);
    constexpr double kFolga = 0.011;
    for (int32_t k : grade_->Candidatos({x - kFolga, x + kFolga, y - kFolga, y + kFolga})) {
      const Integer i = numero_[static_cast<size_t>(k)];
      const dVertex& v = m_.Vertex[i];
      if (std::fabs(v.x - x) < 0.01 && std::fabs(v.y - y) < 0.01) return i;
    }
    return -1;
  }

 private:
  const TDelaunay& m_;
  std::vector<Integer> numero_;
  std::unique_ptr<UVolume::TGradeCaixas> grade_;
};

}  // namespace

std::string ConteudoDtmTri(int32_t versao, UVolume::Extended escala, const TDelaunay& planoRef,
                           const TDelaunay& materialAux, UVolume::Extended trX, UVolume::Extended trY,
                           UVolume::Extended trZ) {
  std::string out;
  const auto linha = [&](const std::string& s) {
    out += s;
    out += "\r\n";
  };
  linha(std::to_string(versao));
  linha(RealTri(escala));
  linha("1");
  linha("-9999");
  // Every triangle slot of both models, deleted ones included.
  linha(std::to_string(3 * (static_cast<int64_t>(planoRef.HowMany) + materialAux.HowMany)));
  for (Integer i = 1; i <= planoRef.HowMany; ++i) {
    const dTriangle& t = planoRef.Triangle[i];
    if (t.Invalido) continue;
    for (Integer v : {t.vv0, t.vv1, t.vv2}) {
      const dVertex& p = planoRef.Vertex[v];
      linha(RealTri(p.x + planoRef.TranslacaoX));
      linha(RealTri(p.y + planoRef.TranslacaoY));
      linha(RealTri(p.z + planoRef.TranslacaoZ));
    }
  }
  // The snap below looks only at the reference vertices near each corner.
  const PontosProximos perto(planoRef);
  for (Integer i = 1; i <= materialAux.HowMany; ++i) {
    const dTriangle& t = materialAux.Triangle[i];
    if (t.Invalido) continue;
    for (Integer v : {t.vv0, t.vv1, t.vv2}) {
      const dVertex& p = materialAux.Vertex[v];
      double x = p.x, y = p.y;
      // A measured corner on a reference vertex takes its position, so both meshes meet.
      const Integer r = perto.Indice(x, y);
      if (r >= 0) {
        x = planoRef.Vertex[r].x;
        y = planoRef.Vertex[r].y;
      }
      linha(RealTri(x + trX));
      linha(RealTri(y + trY));
      linha(RealTri(p.z + trZ));
    }
  }
  linha("FIM");
  return out;
}

bool EscalaValida(const std::string& texto, int32_t& escala) {
  int32_t n = 0;
  if (!platform::TryStrToInt(texto, n) || n == 0) return false;
  escala = n;
  return true;
}

std::string ComandoCurvas(bool selecaoVazia, bool apagar) {
  if (selecaoVazia) return "_curvas V";
  return apagar ? "_curvas S V" : "_curvas N V";
}
