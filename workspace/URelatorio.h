#pragma once
// The volume report: one page with the work data, the volumes and up to four captured views.
// One paint routine serves the preview, the printer and the PDF file.
#include <QImage>
#include <QString>
#include <functional>
#include <string>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class TfrmVisualizaGL;

// The company name of the last report created ("" before the first).
const QString& NomeEmpresa();

class TfrmRelatorio {
 public:
  // Reads the company name; the views are taken from the main window's picture boxes whose
  // capture flag is set, in the order of their numbers.
  explicit TfrmRelatorio(TfrmVisualizaGL& principal);

  void FormCreate();
  // Value of a header field ("$Cliente", ...); "" for an unknown name.
  QString CabecalhoGetFieldValue(const QString& aFieldName) const;
  // Picture of an image field ("$imagemG1", "$imagem1", ...); null when the field shows none.
  QImage DetalhesGetFieldAsPicture(const QString& aFieldName) const;

  // Draws the page on any paged device (printer, PDF writer): A4, the margins added here.
  void Pinta(QPainter& p, QPagedPaintDevice& device) const;
  // The page as a PDF file; false with the reason in `erro` when it cannot be written.
  bool SalvarPdf(const std::string& arquivo, std::string* erro = nullptr) const;
  // "Salvar como": asks for a file name, writes the PDF; a failure is shown.
  void SalvarComo() const;
  // Shows the preview, from which the user prints or saves.
  void Imprime();

  // Replaces the preview (tests route it so that no modal window opens).
  static std::function<void(TfrmRelatorio&)>& Previa();

  int pc() const { return static_cast<int>(vistas_.size()); }

 private:
  TfrmVisualizaGL& w_;
  std::vector<QImage> vistas_;
};
