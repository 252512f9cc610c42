/*
 * Keeps the list of open windows besides the main one and turns it into the window menu.
 * Registration stamps each window with a number, held as a property on the window itself; menu
 * items carry the same number, so clicks and menu refreshes look windows up by number instead of
 * holding pointers. A destroyed window drops out of the list through its destroyed signal, and the
 * owner of the menu learns of changes through OnUpdate.
 */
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
  for (const tEntry& e : fWindows) disconnect(e.Window, nullptr, this, nullptr);
}

int TViews::Tag(const QWidget* w) {
  // A window without the property yields 0, which no registered window has because numbering
  // starts at 10.
  return w ? w->property(kTagProperty).toInt() : 0;
}

void TViews::Register(QWidget* w, tWindowKind kind, std::function<QString()> caption) {
  // Numbers are not reused after a window closes, so a leftover menu item can't reach a newer
  // window by mistake.
  w->setProperty(kTagProperty, fUniqueNo++);
  // Only the main window ends the program when it closes.
  w->setAttribute(Qt::WA_QuitOnClose, false);
  connect(w, &QObject::destroyed, this, &TViews::ViewerDestroyed);
  // The captured pointer stays valid as long as the entry exists, since the entry goes when w is
  // destroyed.
  if (!caption) caption = [w] { return w->windowTitle(); };
  fWindows.push_back({w, kind, std::move(caption)});
}

std::vector<QWidget*> TViews::Windows(tWindowKind kind) const {
  std::vector<QWidget*> windows;
  for (const tEntry& e : fWindows)
    if (e.Kind == kind) windows.push_back(e.Window);
  return windows;
}

std::vector<TfEDIFileViewer*> TViews::ViewsFile() const {
  std::vector<TfEDIFileViewer*> windows;
  // The cast is unchecked: whatever is registered with kind File must be a TfEDIFileViewer.
  for (const tEntry& e : fWindows)
    if (e.Kind == tWindowKind::File) windows.push_back(static_cast<TfEDIFileViewer*>(e.Window));
  return windows;
}

// The result points into fWindows, so it is valid only until a window is added or removed. The
// stable sort keeps opening order within a kind: File A, Folder B, File C gives A, C, B.
std::vector<const TViews::tEntry*> TViews::InMenuOrder() const {
  std::vector<const tEntry*> entries;
  for (const tEntry& e : fWindows) entries.push_back(&e);
  std::stable_sort(entries.begin(), entries.end(), [](const tEntry* a, const tEntry* b) { return a->Kind < b->Kind; });
  return entries;
}

TfEDIFileViewer* TViews::NewFileViewer(const QString& aFilename) {
  auto* w = new TfEDIFileViewer;
  w->SetFilename(aFilename);
  // Synchronising rows needs a second file window.
  w->OnActivate = [this](TfEDIFileViewer* v) { v->Frame()->aSynchronizeFiles->setEnabled(ViewsFile().size() > 1); };
  // A window whose file could not be read holds no file: the count changes.
  w->OnLoadFailed = [this](TfEDIFileViewer*) { NotifyUpdate(); };
  // The caption is a function, not a text, so each menu refresh asks for the current file name.
  // NotifyUpdate comes after Register so that the listener already finds the new window.
  Register(w, tWindowKind::File, [w] { return w->Filename(); });
  NotifyUpdate();
  return w;
}

TfEDIFileViewer* TViews::WindowByFilename(const QString& aFilename) const {
  // Names are compared as plain text: two spellings of the same path count as different files.
  for (TfEDIFileViewer* w : ViewsFile())
    if (w->Filename() == aFilename) return w;
  return nullptr;
}

QWidget* TViews::WindowByTag(int aTag) const {
  for (const tEntry& e : fWindows)
    if (Tag(e.Window) == aTag) return e.Window;
  return nullptr;
}

void TViews::AdjustScreenToFontSize() {
  for (const tEntry* e : InMenuOrder()) {
    if (e->Kind == tWindowKind::File)
      static_cast<TfEDIFileViewer*>(e->Window)->AdjustScreenToFontSize();
    else  // the other kinds declare the same operation as an invokable member
      QMetaObject::invokeMethod(e->Window, "AdjustScreenToFontSize");
  }
}

void TViews::AdjustWindowMenu(QMenu* mm) {
  // The last two items (separator, about) stay; the window items are all above them.
  QList<QAction*> items = mm->actions();
  // The max matters for a menu with fewer than two items: mid with length -1 would return the
  // whole list, fixed items included.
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
    // A single & would mark a shortcut letter in a menu: "A&B.edi" is passed as "A&&B.edi" and
    // shown as "A&B.edi".
    const QString text = QString(caption).replace('&', "&&");
    if (hasItem(tag)) {
      for (QAction* a : items)
        if (a->data().toInt() == tag) a->setText(text);  // the window's file may have a new name
      return;
    }
    auto* a = new QAction(text, mm);
    a->setData(tag);
    // The number is captured instead of the window, which may be gone by the time of the click;
    // WindowMenuClick then finds nothing and returns.
    connect(a, &QAction::triggered, this, [this, tag] { WindowMenuClick(tag); });
    mm->insertAction(mm->actions().value(0), a);
    items.prepend(a);
  };
  for (const tEntry* e : InMenuOrder()) insertItem(e->Window, e->Caption());
}

void TViews::WindowMenuClick(int aTag) {
  QWidget* w = WindowByTag(aTag);
  if (!w) return;
  w->show();
  w->raise();
  w->activateWindow();
}

void TViews::ViewerDestroyed(QObject* aForm) {
  // Only addresses are compared, because the derived part of the window is already destroyed here
  // and must not be used.
  std::erase_if(fWindows, [aForm](const tEntry& e) { return static_cast<QObject*>(e.Window) == aForm; });
  NotifyUpdate();
}

void TViews::NotifyUpdate() {
  if (OnUpdate) OnUpdate();
}

}  // namespace velmora::gui
