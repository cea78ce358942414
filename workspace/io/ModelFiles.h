#pragma once
// Reading a file into a model and writing a model to a file, without any window: the whole
// file is parsed and checked before the model changes, and files are replaced atomically.
#include <optional>
#include <string>
#include <vector>

#include "platform/Progress.h"
#include "triangulation/Delaunay.h"
#include "workspace/io/LoadRecord.h"
#include "workspace/io/PointText.h"

namespace io {

// "Não foi possível ler o arquivo " / "Não foi possível gravar o arquivo " + name.
std::string TextoErroLeitura(const std::string& path);
std::string TextoErroGravacao(const std::string& path);
// Why a model without a valid triangle is not written as a model file.
std::string TextoModeloSemTriangulos();
// "Nenhum ponto pôde ser lido do arquivo " + name: a point text file without one readable line.
std::string TextoSemPontos(const std::string& path);

struct AberturaMdt {
  bool convertido = false;       // the file was in the older format
  std::string erroRegravacao;    // set when its V-2 form could not be written back
};

// Reads a model file into m. nullopt when the file does not exist (nothing happens); throws
// IoError with the message to show when it cannot be read (empty when memory ran short and the
// model showed its own message), the model left as it was. A file in
// the older format is rewritten as V-2 first; when that write fails the original stays and the
// model is still loaded from the converted form.
std::optional<AberturaMdt> AbrirMdtArquivo(TDelaunay& m, const std::string& path, double factor,
                                           platform::IStatusBar* st, platform::IProgressBar* pb);

struct AberturaTxt {
  int64_t pontos = 0;
  std::vector<int32_t> linhasRuins;  // point numbers of the lines that could not be read
};

// Reads a point text file into m (see AbrirMdtArquivo for the outcomes).
std::optional<AberturaTxt> AbrirTxtArquivo(TDelaunay& m, const std::string& path, TextKey key, double factor,
                                           const TCodCor& codCor, const std::function<void()>& onStep = {});

// Compacts and sorts m and writes its model file; false with the message in `error`, the old
// file kept. A model without a valid triangle is refused and left as it was.
bool SalvarModeloDigitalArquivo(TDelaunay& m, const std::string& path, std::string* error);

}  // namespace io
