#pragma once
// The CAD program on this desktop: an in-process drawing kept in memory and stored as a DXF
// file. While a session is open it answers the automation calls under its class name.
#include <memory>
#include <string>

#include "cadlink/CadApi.h"

namespace cad {

class CadSession {
 public:
  static constexpr const char* kVersao = "25.0 (DXF)";
  explicit CadSession(std::string classe = "AutoCAD.Application");
  ~CadSession();
  CadSession(const CadSession&) = delete;
  CadSession& operator=(const CadSession&) = delete;

  // Opens a drawing file. The file itself is never written: what is drawn goes to
  // ArquivoSaida(), "<name>_bramolt.dxf" beside it, because the reader keeps only the
  // entities it knows. A file already ending so is written back in place.
  // Both this and NovoDesenho first store the drawing in hand; when that fails they change
  // nothing, so the unsaved drawing stays, and `erro` says why.
  bool AbrirDesenho(const std::string& path, std::string* erro);
  // The file a drawing opened from `path` is written to.
  static std::string SaidaPara(const std::string& path);
  // An empty drawing stored at `path`.
  bool NovoDesenho(const std::string& path, std::string* erro = nullptr);
  // Writes the drawing when it changed, through a uniquely named file beside it; true when
  // nothing needed writing or it was written. On failure the old file is kept.
  bool Gravar(std::string* erro);
  // Reads the drawing's file again when another program (or another window) changed it
  // since this session last read or wrote it and nothing drawn here waits to be written, so
  // that the next command draws onto that version instead of writing over it. False, with
  // the reason, when the changed file cannot be read: the drawing in hand stays.
  bool Recarregar(std::string* erro);
  // Stops answering; the drawing is written first when it changed.
  bool Fechar(std::string* erro);

  Application& App() { return *app_; }
  std::shared_ptr<Application> AppPtr() { return app_; }
  Document* Desenho();
  const std::string& ArquivoSaida() const { return saida_; }

 private:
  // What identifies one version of the output file: gone, or inode, size and change time.
  struct Marca {
    bool existe = false;
    unsigned long long inode = 0;
    long long tamanho = 0, segundos = 0, nanos = 0;
    bool operator==(const Marca&) const = default;
  };
  static Marca MarcaDe(const std::string& path);
  bool GuardaAtual(std::string* erro);
  Marca marca_;
  std::string classe_;
  std::shared_ptr<Application> app_;
  std::string saida_;
  bool registrado_ = false;
};

}  // namespace cad
