/*
 * Checks how a file name is routed to its reader, how the terrain colour of an import is chosen,
 * and how the status bar texts are formatted. Reader keys come from the name's extension, whatever
 * its case or folder. The colour choice depends on the texture, the feature file, the extension
 * and the first vertex's colour. Times are given in milliseconds.
 */
#include <gtest/gtest.h>

#include "workspace/io/OpenDispatch.h"
#include "workspace/io/StatusText.h"

using namespace io;

TEST(OpenDispatch, KeyOfTheFullName) {
  struct Case {
    const char* name;
    Leitor leitor;
  } cases[] = {{"/a/b.txt", Leitor::Txt}, {"/a/b.XyZ", Leitor::Txt}, {"b.pls", Leitor::Txt}, {"/a/b.pf", Leitor::Pif},
               {"/a/b.Pf", Leitor::Pif},  {"b.ixf", Leitor::Ixf},    {"b.las", Leitor::Las}, {"b.ply", Leitor::Ply},
               {"/x/b.mdt", Leitor::Mdt}, {"/x/b.asc", Leitor::Nenhum}, {"pf", Leitor::Nenhum}};
  // An unknown extension such as .XyZ still goes to the text reader, while .asc and a bare "pf"
  // with no dot name no reader.
  for (const Case& c : cases) EXPECT_EQ(LeitorDaChave(ChaveArquivo(c.name)), c.leitor) << c.name;
  EXPECT_EQ(NomeSemPasta("/home/u/levantamento.txt"), "levantamento.txt");
}

TEST(OpenDispatch, TerrainColour) {
  struct Case {
    const char* what;
    bool texturaVazia, feaExiste;
    const char* ext;
    uint8_t r1, g1, b1;
    bool pintar;
    uint8_t r, g, b;
  } cases[] = {
      {"ply without colour", true, false, ".PLY", 1, 1, 1, true, 255, 127, 0},
      {"after a triangulation", false, false, ".PLY", 1, 1, 1, true, 255, 255, 255},
      {"las grey 200 kept", true, false, ".LAS", 200, 200, 200, false, 0, 0, 0},
      {"las white painted", true, false, ".LAS", 255, 255, 255, true, 255, 127, 0},
      {"pls with its feature file", true, true, ".PLS", 7, 7, 7, false, 0, 0, 0},
      {"coloured first vertex kept", true, false, ".TXT", 10, 20, 30, false, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CorImportacao cor = DecidirCorTerreno(c.texturaVazia, c.feaExiste, c.ext, c.r1, c.g1, c.b1);
    EXPECT_EQ(cor.pintar, c.pintar) << c.what;
    if (c.pintar) EXPECT_EQ((std::array<int, 3>{cor.r, cor.g, cor.b}), (std::array<int, 3>{c.r, c.g, c.b})) << c.what;
  }
}

TEST(StatusText, Texts) {
  // 2005 ms reads as 0 hours, 0 minutes, 2 seconds and 5 ms, written "0:0:2.5"; the milliseconds
  // are not padded, so 10 ms gives ".10".
  EXPECT_EQ(TempoDecorrido(2005), "0:0:2.5");
  EXPECT_EQ(TempoDecorrido(3600000 + 61000 + 10), "1:1:1.10");
  EXPECT_EQ(TextoCarregado(12, 2005, "a.txt"), "Arquivo Carregado  > 12 - 0:0:2.5 ...a.txt");
  EXPECT_EQ(TextoCarregadoModelo(5, ""), "Arquivo Carregado  >  - 0:0:0.5 ...");
}
