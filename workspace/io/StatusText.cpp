/*
 * Builds the status-panel texts: elapsed time from milliseconds, plus load messages (their fixed
 * part passed through Traduz, the file name appended after it) and line-error messages.
 */
#include "workspace/io/StatusText.h"

#include "platform/Formatacao.h"

namespace io {

std::string TempoDecorrido(int64_t ms) {
  if (ms < 0) ms = 0;
  // Each part is plain and unpadded: 3 723 004 ms gives h=1, m=2, s=3, r=4, so "1:2:3.4", where
  // ".4" means 4 ms.
  int64_t h = ms / 3600000, m = ms / 60000 % 60, s = ms / 1000 % 60, r = ms % 1000;
  return std::to_string(h) + ":" + std::to_string(m) + ":" + std::to_string(s) + "." + std::to_string(r);
}

std::string TextoCarregado(int64_t points, int64_t ms, const std::string& name) {
  return Traduz("Arquivo Carregado  > " + std::to_string(points) + " - " + TempoDecorrido(ms) + " ...") + name;
}

std::string TextoCarregadoModelo(int64_t ms, const std::string& name) {
  return Traduz("Arquivo Carregado  >  - " + TempoDecorrido(ms) + " ...") + name;
}

std::string TextoErroLinha(int32_t k) { return "ERRO NA LINHA " + std::to_string(k); }

std::string TextoErrosRestantes(int64_t remaining) {
  return "ERRO EM MAIS " + std::to_string(remaining) + " LINHAS";
}

}  // namespace io
