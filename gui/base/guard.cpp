/*
 * Runs a command and turns whatever it throws into a text for a report function. Guarded is the
 * variant whose report is the error box.
 */
#include "base/guard.h"

#include <QMessageBox>
#include <QWidget>
#include <exception>

namespace velmora::gui {

std::function<void(QWidget*, const QString&)> gShowGuardedError = [](QWidget* parent, const QString& text) {
  QMessageBox::critical(parent, parent && parent->window() ? parent->window()->windowTitle() : QString("Velmora"),
                        text);
};

bool Guarded(QWidget* parent, const std::function<void()>& command) {
  // gShowGuardedError is looked up when the error occurs, so a replacement set at any earlier time
  // takes effect.
  return GuardedReport([parent](const QString& text) { gShowGuardedError(parent, text); }, command);
}

bool GuardedReport(const std::function<void(const QString&)>& report, const std::function<void()>& command) {
  try {
    command();
    return true;
  } catch (const std::exception& e) {
    // The handlers don't cover report itself: an exception thrown by it reaches the caller.
    report(QString::fromUtf8(e.what()));
  } catch (...) {
    report(QStringLiteral("Unknown error"));
  }
  return false;
}

}  // namespace velmora::gui
