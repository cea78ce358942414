#pragma once
// Controls of the LAS import options window: three optional filters and "Abrir".
#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

class TfrmLasImportLayout {
 public:
  virtual ~TfrmLasImportLayout() = default;

  // Builds the controls inside window; "Abrir" closes it with the result Accepted.
  void SetupLayout(QDialog* window);

  QGroupBox* gbAltitude = nullptr;  // "Filtro por Altitude"
  QCheckBox* cbLasAlt = nullptr;
  QLineEdit* edLasAltMin = nullptr;
  QLabel* Label16 = nullptr;
  QLineEdit* edLasAltMax = nullptr;

  QGroupBox* gbIntensidade = nullptr;  // "Filtro por Intensidade"
  QCheckBox* cbIntensidade = nullptr;
  QLineEdit* edIntens1 = nullptr;
  QLabel* Label15 = nullptr;
  QLineEdit* edIntens2 = nullptr;

  QGroupBox* gbClassificacao = nullptr;  // "Filtro por Classificação"
  QCheckBox* cbLasClass = nullptr;
  QLineEdit* edClass = nullptr;
  QLabel* Label17 = nullptr;

  QPushButton* Button1 = nullptr;  // "Abrir"
};
