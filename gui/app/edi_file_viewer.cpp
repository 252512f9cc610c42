/*
 * A top-level window around one file viewer frame, to which nearly all calls are passed on.
 * ShowFile only notes the file name and sets a flag; the reading happens in event(), when the
 * window is first shown or activated, so the window appears before the load starts. Closing asks
 * about pending changes, and an accepted close deletes the window, so pointers to it end there.
 */
#include "app/edi_file_viewer.h"

#include "app/guard.h"

#include <QCloseEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QShortcut>
#include <QVBoxLayout>

#include "app/font_and_style.h"
#include "app/frame_file_viewer.h"
#include "message/interchange.h"

namespace velmora::gui {

TfEDIFileViewer::TfEDIFileViewer(QWidget* parent) : QWidget(parent), fFrame(new TfFrameFileViewer(this)) {
  setAttribute(Qt::WA_DeleteOnClose);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(fFrame);
  resize(1280, 800);
  AskSaveChanges = [this](const QString& text, const QString& caption) {
    return QMessageBox::question(this, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  // Ctrl+W closes the file's window (asking about unsaved changes as closing does).
  auto* closing = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_W), this);
  connect(closing, &QShortcut::activated, this, &QWidget::close);
}

// Runs while the frame still exists: Qt deletes the child widgets only after this body, in the
// base destructor.
TfEDIFileViewer::~TfEDIFileViewer() { fFrame->DeInit(); }

void TfEDIFileViewer::Init(edifact::tEDIFact* aEdiFact) { fFrame->Init(aEdiFact); }

void TfEDIFileViewer::ShowFile(const QString& aFilename) {
  fFrame->SetFilename(aFilename);
  setWindowTitle(aFilename);
  fOpenFile = true;
  show();
}

void TfEDIFileViewer::Search(const QString& Text) { fFrame->Search(Text); }

void TfEDIFileViewer::AdjustScreenToFontSize() { fFrame->AdjustScreenToFontSize(); }

QString TfEDIFileViewer::Filename() const { return fFrame->Filename(); }

void TfEDIFileViewer::SetFilename(const QString& aFilename) { fFrame->SetFilename(aFilename); }

void TfEDIFileViewer::LoadPendingFile() {
  if (!fOpenFile) return;
  // Cleared before reading, so that a further show or activation event during the load does not
  // start it again.
  fOpenFile = false;
  const QString search = fFrame->eSearch->text();
  fFrame->doEinlesen();
  if (!search.isEmpty()) fFrame->Search(search);
}

bool TfEDIFileViewer::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate || e->type() == QEvent::Show) {
    if (fOpenFile) Guarded(this, [this] { LoadPendingFile(); });
    if (OnActivate) Guarded(this, [this] { OnActivate(this); });
  }
  return QWidget::event(e);
}

void TfEDIFileViewer::closeEvent(QCloseEvent* e) {
  const message::tInterchange* ic = fFrame->Interchange();
  if (ic && ic->Changes->Pending() > 0) {
    const bool de = FontAndStyle().German();
    // Any answer but Yes closes the window and drops the edits. After Yes, only a save that
    // succeeds lets the close go on.
    if (AskSaveChanges(de ? "Wollen Sie die Änderung speichern" : "Do you want to save the changes",
                       de ? "Sicherheitsabfrage" : "Attention") &&
        !Guarded(this, [this] { fFrame->aSaveExecute(); })) {
      e->ignore();  // the save failed: the window stays open with its edits
      return;
    }
  }
  e->accept();
}

}  // namespace velmora::gui
