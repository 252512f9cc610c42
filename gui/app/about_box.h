#pragma once

// The about box: picture, product name, version, the maker's short and full name. The name
// labels light up under the mouse and open the product's or the maker's web page.

#include <QDialog>
#include <QString>

class QLabel;

namespace velmora::gui {

class TfAbout : public QDialog {
  Q_OBJECT
 public:
  TfAbout(const QString& aVersion, QWidget* parent = nullptr);

  QLabel* lProductName = nullptr;
  QLabel* lVersion = nullptr;
  QLabel* lMaker = nullptr;
  QLabel* lMakerFull = nullptr;

  static constexpr const char* kProductUrl = "https://velmora.korvant.example/";
  static constexpr const char* kMakerUrl = "https://www.korvant.example/";
};

}  // namespace velmora::gui
