#include "app/views.h"

#include <QAction>
#include <QMenu>
#include <QMetaObject>
#include <QWidget>
#include <algorithm>

#include "viewer/edi_file_viewer.h"
#include "viewer/frame_file_viewer.h"

namespace velmora::gui {

namespace {
constexpr const char* kTagProperty = "velmoraTag";
}

TViews& Views() {
  static TViews views;
  return views;
}

TViews::TViews() = default;

TViews::~TViews() {
  // The windows outlive the registry only at process end; they must not call back.
  for (QWidget* w : fViewsFile) disconnect(w, nullptr, this, nullptr);
  for (QWidget* w : fViewsDir) disconnect(w, nullptr, this, nullptr);
}

int TViews::Tag(const QWidget* w) {
  return w ? w->property(kTagProperty).toInt() : 0;
}

void TViews::Register(QWidget* w) {
  w->setProperty(kTagProperty, fUniqueNo++);
  // Only the main window ends the program when it closes.
  w->setAttribute(Qt::WA_QuitOnClose, false);
  connect(w, &QObject::destroyed, this, &TViews::ViewerDestroyed);
}

TfEDIFileViewer* TViews::NewFileViewer(const QString& aFilename) {
  auto* w = new TfEDIFileViewer;
  w->SetFilename(aFilename);
  // Synchronising rows needs a second file window.
  w->OnActivate = [this](TfEDIFileViewer* v) { v->Frame()->aSynchronizeFiles->setEnabled(fViewsFile.size() > 1); };
  // A window whose file could not be read holds no file: the count changes.
  w->OnLoadFailed = [this](TfEDIFileViewer*) { NotifyUpdate(); };
  Register(w);
  fViewsFile.push_back(w);
  NotifyUpdate();
  return w;
}

TfEDIFileViewer* TViews::WindowByFilename(const QString& aFilename) const {
  for (TfEDIFileViewer* w : fViewsFile)
    if (w->Filename() == aFilename) return w;
  return nullptr;
}

QWidget* TViews::WindowByTag(int aTag) const {
  for (TfEDIFileViewer* w : fViewsFile)
    if (Tag(w) == aTag) return w;
  for (QWidget* w : fViewsDir)
    if (Tag(w) == aTag) return w;
  return nullptr;
}

void TViews::AdjustScreenToFontSize() {
  for (TfEDIFileViewer* w : fViewsFile) w->AdjustScreenToFontSize();
  // Folder windows declare the same operation as an invokable member.
  for (QWidget* w : fViewsDir) QMetaObject::invokeMethod(w, "AdjustScreenToFontSize");
}

void TViews::AdjustWindowMenu(QMenu* mm) {
  // The last two items (separator, about) stay; the window items are all above them.
  QList<QAction*> items = mm->actions();
  items = items.mid(0, std::max<qsizetype>(0, items.size() - 2));
  for (QAction* a : items) {
    if (WindowByTag(a->data().toInt())) continue;
    mm->removeAction(a);
    a->deleteLater();
    items.removeOne(a);
  }
  auto hasItem = [&items](int tag) {
    return std::any_of(items.begin(), items.end(), [tag](QAction* a) { return a->data().toInt() == tag; });
  };
  auto insertItem = [&](QWidget* w, const QString& caption) {
    const int tag = Tag(w);
    const QString text = QString(caption).replace('&', "&&");
    if (hasItem(tag)) {
      for (QAction* a : items)
        if (a->data().toInt() == tag) a->setText(text);  // the window's file may have a new name
      return;
    }
    auto* a = new QAction(text, mm);
    a->setData(tag);
    connect(a, &QAction::triggered, this, [this, tag] { WindowMenuClick(tag); });
    mm->insertAction(mm->actions().value(0), a);
    items.prepend(a);
  };
  for (TfEDIFileViewer* w : fViewsFile) insertItem(w, w->Filename());
  for (QWidget* w : fViewsDir) insertItem(w, w->property("DirectoryName").toString());
}

void TViews::WindowMenuClick(int aTag) {
  QWidget* w = WindowByTag(aTag);
  if (!w) return;
  w->show();
  w->raise();
  w->activateWindow();
}

void TViews::ViewerDestroyed(QObject* aForm) {
  std::erase_if(fViewsFile, [aForm](TfEDIFileViewer* w) { return static_cast<QObject*>(w) == aForm; });
  std::erase_if(fViewsDir, [aForm](QWidget* w) { return static_cast<QObject*>(w) == aForm; });
  NotifyUpdate();
}

void TViews::NotifyUpdate() {
  if (OnUpdate) OnUpdate();
}

}  // namespace velmora::gui
