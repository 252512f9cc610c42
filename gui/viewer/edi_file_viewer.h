#pragma once

// A top-level window showing one interchange file in a file viewer frame, with the main
// window's menus and a status line.

#include <QList>
#include <QMainWindow>
#include <QString>
#include <functional>

class QAction;

namespace velmora::edifact {
class tEDIFact;
}

namespace velmora::gui {

class TfFrameFileViewer;

// The answers to the question on closing with unsaved changes.
enum class tSaveAnswer { Save, Discard, Cancel };

class TfEDIFileViewer : public QMainWindow {
  Q_OBJECT
 public:
  explicit TfEDIFileViewer(QWidget* parent = nullptr);
  ~TfEDIFileViewer() override;

  void Init(edifact::tEDIFact* aEdiFact);
  // Stores the name, sets the caption and shows the window; the file is read when the window
  // is first activated.
  void ShowFile(const QString& aFilename);
  void Search(const QString& Text);
  void AdjustScreenToFontSize();
  QString Filename() const;
  void SetFilename(const QString& aFilename);
  TfFrameFileViewer* Frame() const { return fFrame; }
  // Whether the file still has to be read at the next activation.
  bool OpenFilePending() const { return fOpenFile; }
  // Reads the file now when it is still to be read (what the first activation does). A large
  // file goes on being read on another thread (TfFrameFileViewer::doEinlesen); its reading
  // called off closes the window, its failure counts as a failed load.
  void LoadPendingFile();
  // Puts the main window's menus (borrowed, shared with it) into this window's menu bar, so
  // that its commands and their keys work here as well.
  void SetMainMenus(const QList<QAction*>& menus);
  // A message in the status line for a while.
  void ShowStatus(const QString& text);

  // Asked on closing with recorded changes: save, close without saving, or stay open.
  // Replaceable for tests.
  std::function<tSaveAnswer(const QString& text, const QString& caption)> AskSaveChanges;
  // Whether reading the file when the window was first shown failed (the window holds none).
  bool LoadFailed() const { return fLoadFailed; }
  // Called when reading the file the window was opened for has failed.
  std::function<void(TfEDIFileViewer*)> OnLoadFailed;
  // Where the error of the first reading goes; unset, it is the error box over the window.
  std::function<void(const QString& text)> OnLoadError;
  // Called on every activation (the window registry enables synchronising with it).
  std::function<void(TfEDIFileViewer*)> OnActivate;

 protected:
  bool event(QEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  // After the file was read and shown: the window sized for it, the search it was opened with.
  void Settle(const QString& search);

  TfFrameFileViewer* fFrame;  // owned through the widget tree
  bool fOpenFile = false;
  bool fLoadFailed = false;
  QString fPendingSearch;  // the search to run once a file read on another thread shows
};

}  // namespace velmora::gui
