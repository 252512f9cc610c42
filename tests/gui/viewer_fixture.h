#pragma once

// What the file viewer tests share: settings and the database loaded as the program loads
// them, and a file window with its file read, as after its first activation.

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "base/font_and_style.h"
#include "base/global_setting.h"
#include "edifact/edifact.h"
#include "embedded_data.h"
#include "viewer/edi_file_viewer.h"
#include "viewer/frame_file_viewer.h"

namespace velmora::test {

// Settings in the test folders under applicationName, the row colours, the whole database.
inline void PrepareViewer(const char* applicationName, edifact::tEDIFact& db) {
  QStandardPaths::setTestModeEnabled(true);
  QCoreApplication::setOrganizationName("Korvant");
  QCoreApplication::setApplicationName(applicationName);
  gui::FontAndStyle().Load();
  gui::tGlobalSetting::Setting().SetRootName("Velmora");
  gui::RowColorSettings();
  gui::tGlobalSetting::Setting().Load();
  db.LoadFromMemory(EmbeddedDataFile());
}

// Until a file read on another thread shows whole (or its reading ended otherwise).
inline void WaitForLoad(gui::TfFrameFileViewer& frame) {
  if (!frame.Loading()) return;
  QEventLoop wait;
  auto ended = frame.OnLoadEnded;
  frame.OnLoadEnded = [&](gui::TfFrameFileViewer::tLoadEnd end) {
    if (ended) ended(end);
    wait.quit();
  };
  wait.exec();
  frame.OnLoadEnded = ended;
}

inline std::unique_ptr<gui::TfEDIFileViewer> OpenViewer(edifact::tEDIFact& db, const QString& file) {
  auto w = std::make_unique<gui::TfEDIFileViewer>();
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  w->Init(&db);
  w->SetFilename(file);
  w->Frame()->doEinlesen();
  WaitForLoad(*w->Frame());
  w->AdjustScreenToFontSize();
  return w;
}

// bytes written to name in dir; its path.
inline QString WriteFixture(const QTemporaryDir& dir, const char* name, const QByteArray& bytes) {
  const QString path = dir.filePath(name);
  QFile f(path);
  if (!f.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
  f.write(bytes);
  return path;
}

}  // namespace velmora::test
