/*
 * Ties one in-memory drawing to an output DXF file and to the automation registration under the
 * session's class name. AbrirDesenho and NovoDesenho first store the current drawing through
 * GuardaAtual, then record the output path and its file mark and register the application. Gravar
 * writes only a changed drawing and refreshes the mark, and Recarregar compares a fresh mark with
 * it to reread a file changed elsewhere. Fechar writes and revokes the registration, which the
 * destructor also does if it is still held.
 */
#include "cadlink/CadSession.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>

#include "cadlink/CadDxf.h"
#include "platform/Runtime.h"

namespace cad {

namespace {
std::string Programa() {
  char exe[PATH_MAX];
  // readlink adds no terminating null, so the string is built from the returned length n; on
  // failure the fixed name is used.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  return n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string("bramolt");
}

HWND ProximaJanela() {
  // The counter is shared by every session in the process, so the first call returns 0x1001, the
  // next 0x1002.
  static HWND h = 0x1000;
  return ++h;
}

bool TerminaEm(const std::string& s, const std::string& fim) {
  return s.size() >= fim.size() && s.compare(s.size() - fim.size(), fim.size(), fim) == 0;
}
}  // namespace

CadSession::CadSession(std::string classe)
    : classe_(std::move(classe)),
      app_(std::make_shared<Application>(kVersao, Programa(), "Desenho CAD", ProximaJanela())) {}

CadSession::~CadSession() {
  if (registrado_) RevokeActiveObject(classe_);
}

Document* CadSession::Desenho() {
  return app_->Active();
}

bool CadSession::GuardaAtual(std::string* erro) {
  std::string motivo;
  if (Gravar(&motivo)) return true;
  if (erro) *erro = "O desenho atual não pôde ser gravado em " + saida_ + ": " + motivo + "\rEle foi mantido, sem gravar.";
  return false;
}

bool CadSession::AbrirDesenho(const std::string& path, std::string* erro) {
  if (!GuardaAtual(erro)) return false;
  const bool novo = !app_->Active();
  Document& d = novo ? app_->DocumentsAdd() : *app_->Active();
  if (!LeDxf(d, path, erro)) {
    // A drawing that was already active is left to LeDxf, which changes it only on a full read.
    if (novo) app_->Close(d);  // a refused file leaves no drawing behind where there was none
    return false;
  }
  saida_ = SaidaPara(path);
  marca_ = MarcaDe(saida_);
  RegisterActiveObject(classe_, app_);
  registrado_ = true;
  return true;
}

std::string CadSession::SaidaPara(const std::string& path) {
  const std::string fim = "_bramolt.dxf";
  if (TerminaEm(path, fim)) return path;
  const size_t ponto = path.rfind('.');
  const size_t barra = path.rfind('/');
  // A dot counts as an extension only after the last slash: "/a.v/b" becomes "/a.v/b_bramolt.dxf",
  // and "/a/b.dxf" becomes "/a/b_bramolt.dxf".
  const std::string base =
      (ponto != std::string::npos && (barra == std::string::npos || ponto > barra)) ? path.substr(0, ponto) : path;
  return base + fim;
}

bool CadSession::NovoDesenho(const std::string& path, std::string* erro) {
  if (!GuardaAtual(erro)) return false;
  Document& d = app_->Active() ? *app_->Active() : app_->DocumentsAdd();
  d.ClearDrawing();
  saida_ = path;
  marca_ = MarcaDe(saida_);
  RegisterActiveObject(classe_, app_);
  registrado_ = true;
  return true;
}

bool CadSession::Gravar(std::string* erro) {
  Document* d = Desenho();
  // Having no drawing, no changes or no output path counts as success, so callers can always save
  // before switching.
  if (!d || !d->dirty || saida_.empty()) return true;
  const auto escreve = [d](const std::string& temporario, std::string* motivo) {
    if (EscreveDxf(*d, temporario, motivo)) return true;
    // The folder and the target were checked before: what is left is a write cut short.
    if (motivo) *motivo = "a gravação ficou incompleta (o disco pode estar cheio)";
    return false;
  };
  if (!platform::AtomicWriteWith(saida_, escreve, erro)) return false;
  d->dirty = false;
  // The mark is taken after the write so Recarregar does not mistake this session's own write for
  // an outside change.
  marca_ = MarcaDe(saida_);
  return true;
}

CadSession::Marca CadSession::MarcaDe(const std::string& path) {
  Marca m;
  struct stat st {};
  // An empty path or a missing file yields the all-default mark with existe false.
  if (path.empty() || ::stat(path.c_str(), &st) != 0) return m;
  m.existe = true;
  m.inode = st.st_ino;
  m.tamanho = st.st_size;
  m.segundos = st.st_mtim.tv_sec;
  m.nanos = st.st_mtim.tv_nsec;
  return m;
}

bool CadSession::Recarregar(std::string* erro) {
  Document* d = Desenho();
  if (!d || d->dirty || saida_.empty()) return true;
  const Marca agora = MarcaDe(saida_);
  // A deleted output file is ignored rather than clearing the drawing.
  if (!agora.existe || agora == marca_) return true;
  if (!LeDxf(*d, saida_, erro)) return false;  // a refused file leaves the drawing as it was
  marca_ = agora;
  return true;
}

bool CadSession::Fechar(std::string* erro) {
  // The registration is revoked even when the write fails; only the result reports it.
  const bool ok = Gravar(erro);
  if (registrado_) RevokeActiveObject(classe_);
  registrado_ = false;
  return ok;
}

}  // namespace cad
