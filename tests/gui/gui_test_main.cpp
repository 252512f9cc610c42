#include <QApplication>
#include <QMetaMethod>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstring>

#include "app/views.h"
#include "base/font_and_style.h"
#include "base/global_setting.h"
#include "gui_test.h"

namespace velmora::test {

std::vector<tGuiTestClass>& GuiTestClasses() {
  static std::vector<tGuiTestClass> classes;
  return classes;
}

}  // namespace velmora::test

using namespace velmora;

int main(int argc, char** argv) {
  // Settings, application data and the instance socket go to a folder of their own.
  QTemporaryDir home;
  if (!home.isValid()) return 2;
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
  qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");

  // The program's start-up order: global objects, names, the root of the settings tree.
  gui::FontAndStyle();
  gui::tGlobalSetting::Setting();
  gui::Views();
  gui::RowColorSettings();
  QApplication app(argc, argv);
  QApplication::setOrganizationName("Korvant");
  QApplication::setApplicationName("Velmora");
  gui::tGlobalSetting::Setting().SetRootName("Velmora");

  // The test functions, one "Class function" a line, for registering each with ctest.
  if (argc > 1 && std::strcmp(argv[1], "--list-tests") == 0) {
    for (const test::tGuiTestClass& c : test::GuiTestClasses()) {
      const std::unique_ptr<QObject> object = c.make();
      const QMetaObject* meta = object->metaObject();
      for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
        const QMetaMethod m = meta->method(i);
        const QByteArray name = m.name();
        // What QtTest runs: private slots without parameters, less the fixtures and data functions.
        if (m.methodType() != QMetaMethod::Slot || m.access() != QMetaMethod::Private || m.parameterCount() != 0 ||
            name.endsWith("_data") || name == "initTestCase" || name == "cleanupTestCase" || name == "init" ||
            name == "cleanup")
          continue;
        std::printf("%s %s\n", c.name, name.constData());
      }
    }
    return 0;
  }

  int failed = 0;
  bool ran = false;
  for (const test::tGuiTestClass& c : test::GuiTestClasses()) {
    if (argc > 1 && std::strcmp(argv[1], c.name) == 0) {
      // One class: the remaining arguments are QtTest's.
      std::vector<char*> args{argv[0]};
      args.insert(args.end(), argv + 2, argv + argc);
      return QTest::qExec(c.make().get(), static_cast<int>(args.size()), args.data());
    }
  }
  for (const test::tGuiTestClass& c : test::GuiTestClasses()) {
    ran = true;
    failed += QTest::qExec(c.make().get(), argc, argv) != 0;
  }
  return ran && failed == 0 ? 0 : 1;
}
