/*
 * Opens model files and point text files into a surface model, and saves the model as a "Modelo
 * Digital V-2" file. Each open returns nullopt when the path is not a regular file, reads the
 * whole file or throws IoError, and only then commits to the model. A model file in the older
 * format is first converted to V-2 bytes, written back over the file, and those bytes are
 * committed. Saving refuses a model without a valid triangle.
 */
#include "workspace/io/ModelFiles.h"

#include <filesystem>

#include "platform/Runtime.h"
#include "workspace/io/MdtFile.h"
#include "workspace/io/ModelCommit.h"

namespace io {

namespace {

// The error code keeps a failed check from throwing: an unreachable path counts as absent.
bool Exists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::string ReadOrThrow(const std::string& path) {
  std::string bytes;
  if (!platform::ReadWholeFile(path, bytes)) throw IoError(TextoErroLeitura(path));
  return bytes;
}

}  // namespace

std::string TextoErroLeitura(const std::string& path) { return "Não foi possível ler o arquivo " + path; }
std::string TextoSemPontos(const std::string& path) { return "Nenhum ponto pôde ser lido do arquivo " + path; }
std::string TextoErroGravacao(const std::string& path) { return "Não foi possível gravar o arquivo " + path; }
std::string TextoModeloSemTriangulos() { return "O modelo não tem triângulos: triangule-o antes de gravá-lo."; }

std::optional<AberturaMdt> AbrirMdtArquivo(TDelaunay& m, const std::string& path, double factor,
                                           platform::IStatusBar* st, platform::IProgressBar* pb) {
  if (!Exists(path)) return std::nullopt;
  std::string bytes = ReadOrThrow(path);
  AberturaMdt out;
  if (!IsMdtV2(bytes)) {
    OldMdt old = parseOldMdt(bytes);
    bytes = ConverteMdtAntigo(old, factor, st, pb);
    out.convertido = true;
    std::string why;
    // A failed rewrite does not stop the open: the message is kept and the converted bytes are
    // still committed.
    if (!platform::AtomicWriteFile(path, bytes, &why)) out.erroRegravacao = TextoErroGravacao(path) + "\n" + why;
  }
  // False here means memory was short; a file that cannot be read already threw inside
  // CommitMdtV2.
  if (!CommitMdtV2(m, bytes, factor)) throw IoError("");  // the model showed its own message
  return out;
}

std::optional<AberturaTxt> AbrirTxtArquivo(TDelaunay& m, const std::string& path, TextKey key, double factor,
                                           const TCodCor& codCor, const std::function<void()>& onStep) {
  if (!Exists(path)) return std::nullopt;
  std::string bytes = ReadOrThrow(path);
  TxtLoad load = parseTxtFile(bytes, key, codCor, onStep);
  // A file without one point (binary data, another format) must not empty the open model.
  if (load.Count() == 0) throw IoError(TextoSemPontos(path));
  if (!CommitTxt(m, load, TxtCapacity(load.candidates, factor))) throw IoError("");  // the model showed its own message
  return AberturaTxt{static_cast<int64_t>(load.Count()), std::move(load.badLines)};
}

bool SalvarModeloDigitalArquivo(TDelaunay& m, const std::string& path, std::string* error) {
  // The compaction keeps only the points of the triangles: a model without one would be
  // written empty and lose every point it holds.
  bool triangulado = false;
  // The scan stops at the first triangle not switched off.
  for (Integer i = 1; i <= m.UltimoTriangulo() && !triangulado; ++i) triangulado = !m.Triangle[i].Invalido;
  if (!triangulado) {
    if (error) *error = TextoErroGravacao(path) + "\n" + TextoModeloSemTriangulos();
    return false;
  }
  // The model is compacted here even when the write below fails.
  std::string bytes = ModeloParaMdtV2(m);
  std::string why;
  if (platform::AtomicWriteFile(path, bytes, &why)) return true;
  if (error) *error = TextoErroGravacao(path) + "\n" + why;
  return false;
}

}  // namespace io
