// velmora: the desktop program.

#include <QApplication>

#include "app/velmora_main.h"
#include "app/views.h"
#include "base/font_and_style.h"
#include "base/global_setting.h"
#include "base/single_instance.h"

using namespace velmora::gui;

int main(int argc, char** argv) {
  // The global objects: the look, the settings store, the window registry, then the row
  // colours of the file viewer, which need the store.
  FontAndStyle();
  tGlobalSetting::Setting();
  Views();
  RowColorSettings();
  CheckSettings();

  QApplication app(argc, argv);
  // The settings live under the maker's and the product's names.
  QApplication::setOrganizationName("Korvant");
  QApplication::setApplicationName("Velmora");
  tGlobalSetting::Setting().SetRootName("Velmora");

  // A running instance takes every parameter over; this one then ends without a window.
  QStringList parameters = QApplication::arguments().mid(1);
  for (QString& p : parameters) p = TVelmoraMain::AbsoluteOpenText(p);
  if (!parameters.isEmpty() && tSingleInstance::SendToFirstInstance(parameters)) return 0;

  TVelmoraMain mainWindow;
  mainWindow.ListenForOtherInstances();
  mainWindow.show();
  return QApplication::exec();
}
