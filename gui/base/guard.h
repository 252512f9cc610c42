#pragma once

// The one place where an exception from our code meets Qt: actions, slots, event handlers
// and timers run their work through Guarded, which shows the error over the window and
// leaves the window and its data as they are. An exception must never leave a Qt slot.

#include <QString>
#include <functional>

class QWidget;

namespace velmora::gui {

// Runs command; an exception becomes the error box over parent. Returns false then.
bool Guarded(QWidget* parent, const std::function<void()>& command);

// Runs command; an exception's text goes to report instead (a list that collects errors, as
// for files handed over by other instances). Returns false then.
bool GuardedReport(const std::function<void(const QString& text)>& report, const std::function<void()>& command);

// How errors are shown: a critical message box over the window; tests replace it.
extern std::function<void(QWidget* parent, const QString& text)> gShowGuardedError;

}  // namespace velmora::gui
