#include "cadlink/CadSession.h"

#include <unistd.h>

#include <climits>

#include "cadlink/CadDxf.h"

namespace cad {

namespace {
std::string Programa() {
  char exe[PATH_MAX];
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  return n > 0 ? std::string(exe, static_cast<size_t>(n)) : std::string("bramolt");
}

HWND ProximaJanela() {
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

bool CadSession::AbrirDesenho(const std::string& path, std::string* erro) {
  Document& d = app_->Active() ? *app_->Active() : app_->DocumentsAdd();
  if (!LeDxf(d, path, erro)) return false;
  const std::string fim = "_bramolt.dxf";
  if (TerminaEm(path, fim)) {
    saida_ = path;
  } else {
    const size_t ponto = path.rfind('.');
    const size_t barra = path.rfind('/');
    const std::string base = (ponto != std::string::npos && (barra == std::string::npos || ponto > barra))
                                 ? path.substr(0, ponto)
                                 : path;
    saida_ = base + fim;
  }
  RegisterActiveObject(classe_, app_);
  registrado_ = true;
  return true;
}

void CadSession::NovoDesenho(const std::string& path) {
  Document& d = app_->Active() ? *app_->Active() : app_->DocumentsAdd();
  d.ClearDrawing();
  saida_ = path;
  RegisterActiveObject(classe_, app_);
  registrado_ = true;
}

bool CadSession::Gravar(std::string* erro) {
  Document* d = Desenho();
  if (!d || !d->dirty || saida_.empty()) return true;
  if (!EscreveDxf(*d, saida_, erro)) return false;
  d->dirty = false;
  return true;
}

bool CadSession::Fechar(std::string* erro) {
  const bool ok = Gravar(erro);
  if (registrado_) RevokeActiveObject(classe_);
  registrado_ = false;
  return ok;
}

}  // namespace cad
