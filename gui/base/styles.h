#pragma once

// The visual styles the program offers: "Windows" is the platform's own look (and the
// default); the others are the Fusion style with a palette of their own.

#include <QString>
#include <QStringList>

namespace velmora::gui {

// Every style name, in menu order.
QStringList StyleNames();
// Applies the named style to the whole application; false (and nothing changes) when the
// name is unknown.
bool ApplyStyle(const QString& name);
// The style applied last ("Windows" before any).
QString ActiveStyleName();

}  // namespace velmora::gui
