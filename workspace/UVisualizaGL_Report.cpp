// The main window's report button and the contour-line check boxes.
#include <QCheckBox>

#include "platform/Runtime.h"
#include "workspace/URelatorio.h"
#include "workspace/UVisualizaGL.h"

void TfrmVisualizaGL::GerarRelatorio() {
  TfrmRelatorio relatorio(*this);
  relatorio.Imprime();
}

void TfrmVisualizaGL::cbCurvasClick() {
  GLSceneViewer->update();
  platform::SetBusy(false);
}

void TfrmVisualizaGL::CheckBox1Click() { cbCurvas->setChecked(CheckBox1->isChecked()); }

void TfrmVisualizaGL::ConectarCurvas() {
  // Clicks and programmatic changes alike, as the copy from CheckBox1 relies on.
  connect(cbCurvas, &QCheckBox::toggled, this, [this] { platform::Guard("cbCurvasClick", [&] { cbCurvasClick(); }); });
  connect(CheckBox1, &QCheckBox::toggled, this,
          [this] { platform::Guard("CheckBox1Click", [&] { CheckBox1Click(); }); });
}
