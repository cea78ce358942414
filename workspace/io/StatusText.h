#pragma once
// Texts the readers leave in status panel 0.
#include <cstdint>
#include <string>

namespace io {

// Hours ":" minutes ":" seconds "." milliseconds, each without leading zeros: 2 s 5 ms -> "0:0:2.5".
std::string TempoDecorrido(int64_t milliseconds);

// "Arquivo Carregado  > " + count + " - " + time + " ..." + name.
std::string TextoCarregado(int64_t points, int64_t milliseconds, const std::string& name);

// The model reader's form, without a count: "Arquivo Carregado  >  - " + time + " ..." + name.
std::string TextoCarregadoModelo(int64_t milliseconds, const std::string& name);

// "ERRO NA LINHA " + k, the box of a point text line that could not be read.
std::string TextoErroLinha(int32_t k);
// After that many boxes one summary box stands for the remaining bad lines of the file.
inline constexpr int kMaxCaixasErroLinha = 10;
std::string TextoErrosRestantes(int64_t remaining);

}  // namespace io
