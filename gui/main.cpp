// velmora: the desktop program.

#include <QApplication>

#include "app/edi_file_viewer.h"
#include "app/font_and_style.h"
#include "app/global_setting.h"
#include "edifact/edifact.h"
#include "embedded_data.h"

using namespace velmora;

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Korvant");
  QApplication::setApplicationName("Velmora");
  gui::FontAndStyle().Load();
  gui::tGlobalSetting::Setting().SetRootName("Velmora");
  gui::RowColorSettings();
  gui::tGlobalSetting::Setting().Load();

  edifact::tEDIFact db;
  db.LoadFromMemory(EmbeddedDataFile());
  for (int i = 1; i < argc; ++i) {
    auto* w = new gui::TfEDIFileViewer;
    w->Init(&db);
    w->ShowFile(QString::fromLocal8Bit(argv[i]));
    w->AdjustScreenToFontSize();
  }
  return QApplication::exec();
}
