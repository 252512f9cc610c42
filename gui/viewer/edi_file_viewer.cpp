#include "viewer/edi_file_viewer.h"

#include "base/guard.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>

#include "base/font_and_style.h"
#include "viewer/frame_file_viewer.h"

namespace velmora::gui {

TfEDIFileViewer::TfEDIFileViewer(QWidget* parent) : QMainWindow(parent), fFrame(new TfFrameFileViewer(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  setCentralWidget(fFrame);
  fFrame->OnStatus = [this](const QString& text) { ShowStatus(text); };
  // 1280 x 800 where the screen has room, else what it has: the error panes stay on screen.
  QSize size(1280, 800);
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    size = size.boundedTo(screen->availableGeometry().size() * 0.95);
  resize(size);
  AskSaveChanges = [this](const QString& text, const QString& caption) {
    const QMessageBox::StandardButton b = QMessageBox::question(
        this, caption, text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    return b == QMessageBox::Save      ? tSaveAnswer::Save
           : b == QMessageBox::Discard ? tSaveAnswer::Discard
                                       : tSaveAnswer::Cancel;
  };
  // Ctrl+W closes the file's window (asking about unsaved changes as closing does).
  auto* closing = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
  connect(closing, &QShortcut::activated, this, &QWidget::close);
}

TfEDIFileViewer::~TfEDIFileViewer() {
  fFrame->DeInit();
}

void TfEDIFileViewer::Init(edifact::tEDIFact* aEdiFact) {
  fFrame->Init(aEdiFact);
}

void TfEDIFileViewer::ShowFile(const QString& aFilename) {
  fFrame->SetFilename(aFilename);
  setWindowTitle(aFilename);
  fOpenFile = true;
  show();
}

void TfEDIFileViewer::SetMainMenus(const QList<QAction*>& menus) {
  menuBar()->addActions(menus);
  menuBar()->addMenu(fFrame->mNavigate);
}

void TfEDIFileViewer::ShowStatus(const QString& text) {
  statusBar()->showMessage(text, 10000);
}

void TfEDIFileViewer::Search(const QString& Text) {
  fFrame->Search(Text);
}

void TfEDIFileViewer::AdjustScreenToFontSize() {
  fFrame->AdjustScreenToFontSize();
}

QString TfEDIFileViewer::Filename() const {
  return fFrame->Filename();
}

void TfEDIFileViewer::SetFilename(const QString& aFilename) {
  fFrame->SetFilename(aFilename);
}

void TfEDIFileViewer::LoadPendingFile() {
  if (!fOpenFile) return;
  fOpenFile = false;
  const QString search = fFrame->eSearch->text();
  fFrame->doEinlesen();
  if (!fFrame->Loading()) {
    Settle(search);
    return;
  }
  fPendingSearch = search;
  fFrame->OnLoadError = OnLoadError;
  fFrame->OnLoadEnded = [this](TfFrameFileViewer::tLoadEnd end) {
    fFrame->OnLoadEnded = nullptr;  // a reload later is no first load
    switch (end) {
      case TfFrameFileViewer::leLoaded:
        Guarded(this, [this] { Settle(fPendingSearch); });
        break;
      case TfFrameFileViewer::leFailed:
        fLoadFailed = true;
        if (OnLoadFailed) OnLoadFailed(this);
        break;
      case TfFrameFileViewer::leStopped:
        // Called off by the user before anything of the file was shown whole: nothing to keep.
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
        break;
    }
  };
}

void TfEDIFileViewer::Settle(const QString& search) {
  fFrame->AdjustScreenToFontSize();  // sized for what the file holds (fixed records are wider)
  if (!search.isEmpty()) fFrame->Search(search);
}

bool TfEDIFileViewer::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) {
    const auto load = [this] { LoadPendingFile(); };
    if (fOpenFile && !(OnLoadError ? GuardedReport(OnLoadError, load) : Guarded(this, load))) {
      fLoadFailed = true;
      if (OnLoadFailed) OnLoadFailed(this);
    }
    if (OnActivate) Guarded(this, [this] { OnActivate(this); });
  }
  return QMainWindow::event(e);
}

void TfEDIFileViewer::closeEvent(QCloseEvent* e) {
  // An edit typed but not applied counts: saving applies it first. Asked again after saving: a
  // reload chosen meanwhile replaces the interchange, a save called off leaves the edits.
  const auto StillChanged = [this] { return fFrame->Modified(); };
  if (fFrame->Modified()) {
    const bool de = FontAndStyle().German();
    const tSaveAnswer answer = AskSaveChanges(
        de ? QString::fromUtf8("Wollen Sie die Änderungen speichern?") : "Do you want to save the changes?",
        de ? "Sicherheitsabfrage" : "Attention");
    // Cancel, or a save that failed or was called off: the window stays open with its edits.
    if (answer == tSaveAnswer::Cancel ||
        (answer == tSaveAnswer::Save && (!Guarded(this, [this] { fFrame->aSaveExecute(); }) || StillChanged()))) {
      e->ignore();
      return;
    }
  }
  e->accept();
}

}  // namespace velmora::gui
