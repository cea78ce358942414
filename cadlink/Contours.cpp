#include <charconv>
#include <cstdlib>

#include "cadlink/CadCommands.h"
#include "platform/DelphiNum.h"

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
  for (Integer i = 1; i <= materialAux.HowMany; ++i) {
    const dTriangle& t = materialAux.Triangle[i];
    if (t.Invalido) continue;
    for (Integer v : {t.vv0, t.vv1, t.vv2}) {
      const dVertex& p = materialAux.Vertex[v];
      double x = p.x, y = p.y;
      // A measured corner on a reference vertex takes its position, so both meshes meet.
      const Integer r = IndicePontoDelaunay(planoRef, x, y);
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
