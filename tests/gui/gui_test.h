#pragma once

// The desktop program's test classes register themselves here; gui_test_main.cpp runs them
// one after another in one QApplication, with settings and data folders in a temporary place.
//
//   velmora_gui_tests                      every class
//   velmora_gui_tests ClassName [args...]  one class, with QtTest's own arguments

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace velmora::test {

struct tGuiTestClass {
  const char* name;
  std::function<std::unique_ptr<QObject>()> make;
};

std::vector<tGuiTestClass>& GuiTestClasses();

struct tGuiTestRegistration {
  tGuiTestRegistration(const char* name, std::function<std::unique_ptr<QObject>()> make) {
    GuiTestClasses().push_back({name, std::move(make)});
  }
};

// The file of the sample folder examples/.
inline QString Example(const char* name) {
  return QString(VELMORA_EXAMPLES) + "/" + name;
}

}  // namespace velmora::test

#define VELMORA_GUI_TEST(Class)                                                \
  static const ::velmora::test::tGuiTestRegistration velmora_gui_test_##Class( \
      #Class, [] { return std::unique_ptr<QObject>(new Class); });
