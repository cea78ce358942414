// The main window's report button and the contour-line check boxes.
#include <QCheckBox>

#include "platform/Runtime.h"
#include "platform/qt/QtGuard.h"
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
  platform::ConnectGuarded(cbCurvas, &QCheckBox::toggled, this, "cbCurvasClick", &TfrmVisualizaGL::cbCurvasClick);
  platform::ConnectGuarded(CheckBox1, &QCheckBox::toggled, this, "CheckBox1Click", &TfrmVisualizaGL::CheckBox1Click);
}
