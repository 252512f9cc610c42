#pragma once

// The window registry: every open window of the program but the main window, registered
// with its kind and numbered from 10 upward; it drives the main window's window menu. It owns
// no window. A new kind of window needs a kind here and nothing else.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QMenu;
class QWidget;

namespace velmora::gui {

class TfEDIFileViewer;

// The kinds of windows, in the order the window menu lists them (each kind by opening order).
enum class tWindowKind { File, Folder, Browser, Info, Compare, Generator };

class TViews : public QObject {
  Q_OBJECT
 public:
  TViews();
  ~TViews() override;

  // A new file window (no owner) for aFilename, registered with the next number.
  TfEDIFileViewer* NewFileViewer(const QString& aFilename);
  // Registers w (borrowed) with the next number; it leaves when it is destroyed. The window
  // menu names it by caption (unset: its window title). Its kind declares
  // AdjustScreenToFontSize as an invokable member, or a file window's own.
  void Register(QWidget* w, tWindowKind kind, std::function<QString()> caption = {});
  // The first file window whose file name equals aFilename exactly, else nullptr.
  TfEDIFileViewer* WindowByFilename(const QString& aFilename) const;
  // The open window carrying that number, else nullptr.
  QWidget* WindowByTag(int aTag) const;
  // Every registered window re-applies its texts and sizes.
  void AdjustScreenToFontSize();
  // Rebuilds the window entries of mm, which ends with a separator and the about item.
  void AdjustWindowMenu(QMenu* mm);

  // The open windows of a kind, in opening order.
  std::vector<QWidget*> Windows(tWindowKind kind) const;
  std::vector<TfEDIFileViewer*> ViewsFile() const;
  // The number a registered window carries (0 for others).
  static int Tag(const QWidget* w);
  int UniqueNo() const { return fUniqueNo; }

  // Called whenever a window was added or removed, or a window's file could not be read.
  std::function<void()> OnUpdate;

 public slots:
  // A registered window is being destroyed: it leaves its list.
  void ViewerDestroyed(QObject* aForm);

 private:
  struct tEntry {
    QWidget* Window;  // borrowed
    tWindowKind Kind;
    std::function<QString()> Caption;
  };
  // The entries in the window menu's order: by kind, then by opening order.
  std::vector<const tEntry*> InMenuOrder() const;
  void NotifyUpdate();
  void WindowMenuClick(int aTag);

  std::vector<tEntry> fWindows;  // in opening order
  int fUniqueNo = 10;
};

// The registry of the process.
TViews& Views();

}  // namespace velmora::gui
