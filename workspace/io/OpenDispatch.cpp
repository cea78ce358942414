/*
 * Maps a chosen file's name to the reader for it, strips the folder from a name, and decides
 * whether the terrain import repaints every vertex.
 */
#include "workspace/io/OpenDispatch.h"

#include "platform/DelphiNum.h"

namespace io {

std::string ChaveArquivo(std::string_view fullName) {
  // Names of three characters or fewer are used whole.
  std::string_view tail = fullName.size() > 3 ? fullName.substr(fullName.size() - 3) : fullName;
  return platform::UpperCase(tail);
}

Leitor LeitorDaChave(std::string_view key) {
  if (key == "TXT" || key == "XYZ" || key == "PLS") return Leitor::Txt;
  if (key == ".PF") return Leitor::Pif;
  if (key == "IXF") return Leitor::Ixf;
  if (key == "LAS") return Leitor::Las;
  if (key == "PLY") return Leitor::Ply;
  if (key == "MDT") return Leitor::Mdt;
  return Leitor::Nenhum;
}

std::string NomeSemPasta(std::string_view fullName) {
  size_t slash = fullName.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? fullName : fullName.substr(slash + 1));
}

CorImportacao DecidirCorTerreno(bool texturaVazia, bool feaExiste, std::string_view extensao, uint8_t r1, uint8_t g1,
                                uint8_t b1) {
  CorImportacao c;
  if (!texturaVazia) {
    c.r = c.g = c.b = 255;
  } else if (feaExiste && extensao == ".PLS") {
    // Returns with pintar still false.
    return c;
  } else {
    c.r = 255, c.g = 127, c.b = 0;
  }
  // Paints only when vertex 1 is grey: 128,128,128 is kept as read for ".LAS" but painted for
  // ".PLY"; black or white is painted for any extension.
  bool grey = r1 == g1 && g1 == b1;
  if (!grey) return c;
  if (r1 != 255 && r1 != 0 && extensao == ".LAS") return c;
  c.pintar = true;
  return c;
}

}  // namespace io
