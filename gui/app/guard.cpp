/*
 * Runs a command and turns whatever it throws into an error message and a false result.
 */
#include "app/guard.h"

#include <QMessageBox>
#include <QWidget>
#include <exception>

namespace velmora::gui {

// The title is that of the top-level window around parent; a null parent gives "Velmora".
std::function<void(QWidget*, const QString&)> gShowGuardedError = [](QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, parent && parent->window() ? parent->window()->windowTitle() : QString("Velmora"),
                        text);
};

bool Guarded(QWidget* parent, const std::function<void()>& command) {
  try {
    command();
    return true;
  } catch (const std::exception& e) {
    gShowGuardedError(parent, QString::fromUtf8(e.what()));
  } catch (...) {
    gShowGuardedError(parent, QStringLiteral("Unknown error"));
  }
  return false;
}

}  // namespace velmora::gui
