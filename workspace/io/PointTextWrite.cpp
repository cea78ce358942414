#include "platform/DelphiNum.h"
#include "platform/Formatacao.h"
#include "workspace/io/PointText.h"

namespace io {

namespace {

std::string Fixed3(long double v) { return arruma(platform::FloatToStr(v), 15, 0, 3); }

}  // namespace

std::string formatPlsLine(int32_t number, const TextPointOut& p) {
  std::string s = p.nome.empty() ? std::to_string(number) : p.nome;
  s += ';' + platform::FloatToStr(p.y);
  s += ';' + platform::FloatToStr(p.x);
  s += ';' + platform::FloatToStr(p.z);
  s += ';' + std::to_string(p.cod);
  s += ';' + Fixed3(p.alt);
  s += ';' + p.desc;
  s += ';' + p.desc;
  s += "\r\n";
  return s;
}

std::string formatTxtLine(const TextPointOut& p, bool withColour) {
  std::string s = Fixed3(p.x) + ' ' + Fixed3(p.y) + ' ' + Fixed3(p.z);
  if (withColour) s += ' ' + std::to_string(p.r) + ' ' + std::to_string(p.g) + ' ' + std::to_string(p.b);
  s += "\r\n";
  return s;
}

}  // namespace io
