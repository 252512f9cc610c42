#pragma once

// A file window for the tests, its file loaded as after the window's first activation.

#include <QString>
#include <memory>

#include "app/edi_file_viewer.h"
#include "app/font_and_style.h"
#include "app/frame_file_viewer.h"
#include "app/global_setting.h"
#include "app/styles.h"
#include "edifact/edifact.h"
#include "embedded_data.h"

namespace velmora::test {

// What a file window needs before the first one opens: the look, the settings (row colours
// included) and the release database db.
inline void PrepareFileWindows(edifact::tEDIFact& db) {
  gui::FontAndStyle().Load();
  gui::tGlobalSetting::Setting().SetRootName("Velmora");
  gui::RowColorSettings();
  gui::tGlobalSetting::Setting().Load();
  db.LoadFromMemory(EmbeddedDataFile());
}

// Not deleted on close, so that a test can look at it after closing it.
inline std::unique_ptr<gui::TfEDIFileViewer> OpenFileWindow(edifact::tEDIFact& db, const QString& file) {
  auto w = std::make_unique<gui::TfEDIFileViewer>();
  w->setAttribute(Qt::WA_DeleteOnClose, false);
  w->Init(&db);
  w->SetFilename(file);
  w->Frame()->doEinlesen();
  w->AdjustScreenToFontSize();
  return w;
}

}  // namespace velmora::test
