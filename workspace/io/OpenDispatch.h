#pragma once
// Which reader a chosen file goes to, and the colour rule of the terrain import.
#include <cstdint>
#include <string>
#include <string_view>

namespace io {

enum class Leitor { Nenhum, Txt, Pif, Ixf, Las, Ply, Mdt };

// The last three characters of the full name, upper case: "a.pf" gives ".PF".
std::string ChaveArquivo(std::string_view fullName);
Leitor LeitorDaChave(std::string_view key);

// The file name without its folder.
std::string NomeSemPasta(std::string_view fullName);

// Colour the terrain import paints every vertex with, or nothing (the colours stay as read).
struct CorImportacao {
  bool pintar = false;
  uint8_t r = 0, g = 0, b = 0;
};
// texturaVazia: the per-vertex texture list is empty; feaExiste: the feature file exists;
// extensao: the extension of the chosen name with its dot, upper case; r1, g1, b1: vertex 1.
CorImportacao DecidirCorTerreno(bool texturaVazia, bool feaExiste, std::string_view extensao, uint8_t r1, uint8_t g1,
                                uint8_t b1);

}  // namespace io
