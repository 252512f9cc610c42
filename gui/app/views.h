#pragma once

// The window registry: the open file windows (and, later, folder analysis windows), each
// numbered from 10 upward; it drives the main window's window menu. It owns no window.

#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QMenu;
class QWidget;

namespace velmora::gui {

class TfEDIFileViewer;

class TViews : public QObject {
  Q_OBJECT
 public:
  TViews();
  ~TViews() override;

  // A new file window (no owner) for aFilename, registered with the next number.
  TfEDIFileViewer* NewFileViewer(const QString& aFilename);
  // The first file window whose file name equals aFilename exactly, else nullptr.
  TfEDIFileViewer* WindowByFilename(const QString& aFilename) const;
  // The open file or folder window carrying that number, else nullptr.
  QWidget* WindowByTag(int aTag) const;
  // Every registered window re-applies its texts and sizes.
  void AdjustScreenToFontSize();
  // Rebuilds the window entries of mm, which ends with a separator and the about item.
  void AdjustWindowMenu(QMenu* mm);

  const std::vector<TfEDIFileViewer*>& ViewsFile() const { return fViewsFile; }
  const std::vector<QWidget*>& ViewsDir() const { return fViewsDir; }
  // The number a registered window carries (0 for others).
  static int Tag(const QWidget* w);
  int UniqueNo() const { return fUniqueNo; }

  // Called whenever a window was added or removed, or a window's file could not be read.
  std::function<void()> OnUpdate;

 public slots:
  // A registered window is being destroyed: it leaves its list.
  void ViewerDestroyed(QObject* aForm);

 private:
  void Register(QWidget* w);
  void NotifyUpdate();
  void WindowMenuClick(int aTag);

  std::vector<TfEDIFileViewer*> fViewsFile;  // borrowed, in opening order
  // Borrowed folder analysis windows, in opening order (none until that window exists).
  std::vector<QWidget*> fViewsDir;
  int fUniqueNo = 10;
};

// The registry of the process.
TViews& Views();

}  // namespace velmora::gui
