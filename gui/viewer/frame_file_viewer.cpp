#include "viewer/frame_file_viewer.h"

#include "base/guard.h"
#include "message/error_text.h"

#include <algorithm>
#include <exception>
#include <stdexcept>
#include <thread>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>

#include "base/font_and_style.h"
#include "base/global_setting.h"
#include "base/wrapping_layout.h"
#include "edifact/job_control.h"
#include "message/cloned_message.h"
#include "message/cloned_segment.h"
#include "message/file_access.h"
#include "message/finding_rows.h"
#include "message/interchange.h"
#include "message/interchange_file.h"
#include "message/read_encoding.h"
#include "message/vis_tree.h"
#include "viewer/rows_grid.h"
#include "viewer/tree_models.h"
#include "viewer/view_vcl.h"

namespace velmora::gui {

using namespace velmora::message;

namespace {

// Escape pressed in a widget: a callback, whether or not the key would reach a shortcut.
class tEscapeFilter : public QObject {
 public:
  tEscapeFilter(QObject* parent, std::function<void()> onEscape) : QObject(parent), fOnEscape(std::move(onEscape)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
      fOnEscape();
      return true;
    }
    return QObject::eventFilter(watched, e);
  }

 private:
  std::function<void()> fOnEscape;
};

}  // namespace

namespace {

void SetMemo(QPlainTextEdit* m, const QString& text) {
  m->setPlainText(text);
  m->moveCursor(QTextCursor::Start);
  m->setVerticalScrollBarPolicy(text.count('\n') + 1 >= 4 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
}

// A file that cannot be read or written, in the words of the language shown.
QString FileErrorText(const tFileError& e, bool de) {
  const QString path = QString::fromStdString(e.Path), reason = QString::fromStdString(e.Reason);
  switch (e.Kind) {
    case tFileError::fekOpen:
      return (de ? QString::fromUtf8("Kann %1 nicht öffnen: %2") : QString("Cannot open %1: %2")).arg(path, reason);
    case tFileError::fekNotRegular:
      return (de ? QString("%1 ist keine normale Datei") : QString("%1 is not a regular file")).arg(path);
    case tFileError::fekRead:
      return (de ? QString("Kann %1 nicht lesen: %2") : QString("Cannot read %1: %2")).arg(path, reason);
    case tFileError::fekCreate:
      return (de ? QString("Kann %1 nicht anlegen: %2") : QString("Cannot create %1: %2")).arg(path, reason);
    case tFileError::fekWrite:
      return (de ? QString("Kann %1 nicht schreiben: %2") : QString("Cannot write %1: %2")).arg(path, reason);
    case tFileError::fekBackup:
      return (de ? QString("Kann keine Sicherungskopie von %1 schreiben: %2")
                 : QString("Cannot write a backup copy of %1: %2"))
          .arg(path, reason);
  }
  return QString::fromUtf8(e.what());
}

// Runs fn; a tFileError comes out worded in the language shown.
template <typename tFn>
void WordFileErrors(tFn&& fn) {
  try {
    fn();
  } catch (const tFileError& e) {
    throw std::runtime_error(FileErrorText(e, FontAndStyle().German()).toStdString());
  }
}

QWidget* Panel(QWidget* parent, QLayout* layout) {
  auto* w = new QWidget(parent);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(2);
  w->setLayout(layout);
  return w;
}

}  // namespace

TfFrameFileViewer::TfFrameFileViewer(QWidget* parent) : QWidget(parent) {
  AskYesNo = [this](const QString& text, const QString& caption) {
    return QMessageBox::question(this, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  AskSaveAsName = [this](tSaveLayout& layout) {
    // The name as typed (no ending added) and how the segments are laid out.
    const bool de = FontAndStyle().German();
    QFileDialog dlg(this, de ? "Speichern unter" : "Save as", fFilename,
                    de ? "Alle Dateien (*);;EDI-Dateien (*.edi)" : "All files (*);;EDI files (*.edi)");
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setOption(QFileDialog::DontUseNativeDialog);  // a dialog of our own holds the layout list
    auto* layouts = new QComboBox(&dlg);
    layouts->addItems(de ? QStringList{"wie gelesen", "ein Segment je Zeile", "eine Zeile", "Zeilen zu 80 Zeichen"}
                         : QStringList{"as read", "one segment a line", "one line", "lines of 80 characters"});
    if (auto* grid = qobject_cast<QGridLayout*>(dlg.layout())) {
      const int row = grid->rowCount();
      grid->addWidget(new QLabel(de ? "Aufbau:" : "Layout:", &dlg), row, 0);
      grid->addWidget(layouts, row, 1);
    }
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return QString();
    layout = static_cast<tSaveLayout>(layouts->currentIndex());
    return dlg.selectedFiles().first();
  };
  AskDiskChange = [this](const QString& text, const QString& caption, bool canReload) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::NoButton, this);
    QPushButton* overwrite = box.addButton(canReload ? cOverwrite : cWriteAgain, QMessageBox::DestructiveRole);
    QPushButton* reload = canReload ? box.addButton(cReload, QMessageBox::ActionRole) : nullptr;
    QPushButton* cancel = box.addButton(cCancel, QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == overwrite) return dcaOverwrite;
    if (reload && box.clickedButton() == reload) return dcaReload;
    return dcaCancel;
  };
  AskLine = [this](int current, int last) {
    const bool de = FontAndStyle().German();
    bool ok = false;
    const int line = QInputDialog::getInt(this, de ? "Gehe zu Zeile" : "Go to line",
                                          QString(de ? "Zeile (1 bis %1):" : "Line (1 to %1):").arg(last), current, 1,
                                          std::max(last, 1), 1, &ok);
    return ok ? line : 0;
  };
  BuildControls();
}

// A reading on another thread: the interchange it reads into, and how it ended. The thread
// touches nothing else; the frame takes the result on its own thread (FinishBackgroundLoad).
struct TfFrameFileViewer::tBackgroundLoad {
  edifact::tJobControl Job;
  std::unique_ptr<tInterchange> Read;
  tFileLines Lines;
  std::exception_ptr Error;
  bool First = false;  // the frame held no file before: what it shows meanwhile is a first read
  tEDIEncoding Load = ediEnc_Auto, Save = ediEnc_Auto;  // as asked, for the frame's interchange if none is read
  std::thread Thread;

  ~tBackgroundLoad() {
    Job.Stop();
    if (Thread.joinable()) Thread.join();
  }
};

TfFrameFileViewer::~TfFrameFileViewer() {
  fLoad.reset();  // stops and waits for a reading on another thread
  // The grid's model reads the interchange; it goes first.
  if (dg) dg->setModel(nullptr);
}

void TfFrameFileViewer::BuildControls() {
  BuildActions();
  BuildToolBars();
  BuildStructurePanel();
  BuildRowsPanel();
  BuildEditorPage();
  BuildDiskChangeBar();
  BuildLoadingBar();
  ArrangePanels();
  MarkFocusedPanes();
}

void TfFrameFileViewer::MarkFocusedPanes() {
  // Not every style shows which pane has the keyboard: the panes say it themselves with a
  // border in the highlight colour (as wide without focus: nothing moves). Style sheets take
  // the palette's colours when set, so they are set again when the palette changes.
  for (QWidget* w : std::initializer_list<QWidget*>{tvInt, tvMsg, MDError, dg, RowError, mLog})
    w->setStyleSheet(QString("%1 { border: 2px solid palette(midlight); } %1:focus { border: 2px solid "
                             "palette(highlight); }")
                         .arg(w->metaObject()->className())
                         .replace("::", "--"));
}

void TfFrameFileViewer::changeEvent(QEvent* e) {
  QWidget::changeEvent(e);
  if (e->type() == QEvent::PaletteChange || e->type() == QEvent::ApplicationPaletteChange) MarkFocusedPanes();
}

// The actions with their keys; each runs through the guard.
void TfFrameFileViewer::BuildActions() {
  auto action = [this](const QString& caption, void (TfFrameFileViewer::*slot)(), bool checkable = false) {
    auto* a = new QAction(caption, this);
    a->setCheckable(checkable);
    if (slot) connect(a, &QAction::triggered, this, [this, slot] { Guarded(this, [this, slot] { (this->*slot)(); }); });
    return a;
  };
  aReload = action("Reload", &TfFrameFileViewer::aReloadExecute);
  aReload->setShortcut(QKeySequence::Refresh);
  aSave = action("Save", &TfFrameFileViewer::aSaveExecute);
  aSave->setShortcut(QKeySequence("Ctrl+S"));
  aSaveAs = action("Save As", &TfFrameFileViewer::aSaveAsExecute);
  aSaveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  aOpenAll = action("open all", &TfFrameFileViewer::aOpenAllExecute);
  aOpenUsed = action("open used", &TfFrameFileViewer::aOpenUsedExecute);
  aCloseAll = action("close all", &TfFrameFileViewer::aCloseAllExecute);
  aMarkRows = action("mark rows", &TfFrameFileViewer::aMarkRowsExecute);
  aMarkTreeNode = action("mark tree node", nullptr, true);
  aMarkTreeNode->setChecked(true);
  // Switched on, it shows the current row's node at once, not only from the next row on.
  connect(aMarkTreeNode, &QAction::triggered, this, [this](bool on) {
    if (on) Guarded(this, [this] { aMarkTreeNodeExecute(); });
  });
  aShowTree = action("Struktur anzeigen", nullptr, true);
  aShowTree->setChecked(true);
  connect(aShowTree, &QAction::triggered, this, [this](bool on) { Guarded(this, [this, on] { DoShowTree(on); }); });
  aMsgTopOrLeft = action("Oben oder links", nullptr, true);
  aMsgTopOrLeft->setChecked(true);
  connect(aMsgTopOrLeft, &QAction::triggered, this,
          [this](bool on) { Guarded(this, [this, on] { DoShowMsgTopOrLeft(on); }); });
  aShowForm = action("Form anzeigen", nullptr, true);
  aShowForm->setChecked(true);
  connect(aShowForm, &QAction::triggered, this, [this](bool on) { Guarded(this, [this, on] { DoShowForm(on); }); });
  aUndo = action("undo", &TfFrameFileViewer::aUndoExecute);
  aUndo->setShortcut(QKeySequence("Ctrl+Z"));
  aRedo = action("redo", &TfFrameFileViewer::aRedoExecute);
  aRedo->setShortcut(QKeySequence("Ctrl+Y"));
  aInfoMessage = action("Info", nullptr);
  aFormInfo = action("info", nullptr);
  aSynchronizeFiles = action("Sync", nullptr);
  aSynchronizeFiles->setEnabled(false);
  aSourceCode = action("Generate Sourcecode", nullptr);
  aSourceCode->setVisible(false);
  // Info windows come with the directory browser; until then the items stay away.
  aInfoMessage->setVisible(false);
  aFormInfo->setVisible(false);
  for (QAction* a : {aReload, aSave, aSaveAs, aUndo}) a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  // Ctrl+F: to the search box; F3 / Shift+F3: the next and the previous row holding the text.
  aFind = new QAction("find", this);
  aFind->setShortcut(QKeySequence::Find);
  connect(aFind, &QAction::triggered, this, [this] {
    Guarded(this, [this] {
      eSearch->setFocus(Qt::ShortcutFocusReason);
      eSearch->selectAll();
    });
  });
  aFindNext = new QAction("find next", this);
  aFindNext->setShortcut(QKeySequence(Qt::Key_F3));
  connect(aFindNext, &QAction::triggered, this, [this] { Guarded(this, [this] { FindNext(true); }); });
  aFindPrevious = new QAction("find previous", this);
  aFindPrevious->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
  connect(aFindPrevious, &QAction::triggered, this, [this] { Guarded(this, [this] { FindNext(false); }); });
  // F8 / Shift+F8: the next and the previous row with an error; Ctrl+G: a line of the file;
  // F2: into the row editor.
  aNextError = action("next error", &TfFrameFileViewer::aNextErrorExecute);
  aNextError->setShortcut(QKeySequence(Qt::Key_F8));
  aNextError->setIcon(style()->standardIcon(QStyle::SP_ArrowDown));
  aPreviousError = action("previous error", &TfFrameFileViewer::aPreviousErrorExecute);
  aPreviousError->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F8));
  aPreviousError->setIcon(style()->standardIcon(QStyle::SP_ArrowUp));
  aGoToLine = action("go to line", &TfFrameFileViewer::aGoToLineExecute);
  aGoToLine->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  aEditRow = action("edit row", &TfFrameFileViewer::aEditRowExecute);
  aEditRow->setShortcut(QKeySequence(Qt::Key_F2));
  for (QAction* a : {aFind, aFindNext, aFindPrevious, aNextError, aPreviousError, aGoToLine, aEditRow})
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addActions({aReload, aSave, aSaveAs, aUndo, aRedo, aFind, aFindNext, aFindPrevious, aNextError, aPreviousError,
              aGoToLine, aEditRow});
  mNavigate = new QMenu("Navigate", this);
  mNavigate->addActions({aNextError, aPreviousError, aGoToLine});
  mNavigate->addSeparator();
  mNavigate->addActions({aFind, aFindNext, aFindPrevious, aEditRow});
}

// The encoding lists and the tool bars.
void TfFrameFileViewer::BuildToolBars() {
  cbEncodingLoad = new QComboBox(this);
  cbEncodingSave = new QComboBox(this);
  for (QComboBox* cb : {cbEncodingLoad, cbEncodingSave}) cb->setToolTip("EncodingLoad");
  connect(cbEncodingLoad, &QComboBox::activated, this, [this](int i) {
    Guarded(this, [this, i] {
      if (fInterchange) fInterchange->Encoding_Load = static_cast<tEDIEncoding>(i);
    });
  });
  connect(cbEncodingSave, &QComboBox::activated, this, [this](int i) {
    Guarded(this, [this, i] {
      if (fInterchange) fInterchange->Encoding_Save = static_cast<tEDIEncoding>(i);
    });
  });

  // Three bars (file, tree, view) that wrap onto a second line where the window is too narrow
  // for all of them, so that no command hides behind an overflow button.
  ToolBars = Panel(this, new tWrappingLayout);
  auto bar = [this](const QList<QAction*>& actions) {
    auto* tb = new QToolBar(ToolBars);
    tb->addActions(actions);
    ToolBars->layout()->addWidget(tb);
    return tb;
  };
  ToolBar = bar({});
  ToolBar->addWidget(cbEncodingLoad);
  ToolBar->addAction(aReload);
  ToolBar->addWidget(cbEncodingSave);
  ToolBar->addActions({aSave, aSaveAs});
  bar({aOpenAll, aOpenUsed, aCloseAll, aMarkRows, aMarkTreeNode});
  bar({aShowTree, aMsgTopOrLeft, aShowForm});
  bar({aPreviousError, aNextError, aGoToLine});
}

// Interchange tree, message tree and structure errors, with their context menus.
void TfFrameFileViewer::BuildStructurePanel() {
  fIntModel = new tInterchangeTreeModel(this);
  fMsgModel = new tMessageTreeModel(this);
  tvInt = new QTreeView;
  tvMsg = new QTreeView;
  tvInt->setModel(fIntModel);
  tvMsg->setModel(fMsgModel);
  for (QTreeView* tv : {tvInt, tvMsg}) {
    tv->setHeaderHidden(true);
    tv->setUniformRowHeights(true);
  }
  MDError = new QListWidget;
  MDError->setSelectionMode(QAbstractItemView::SingleSelection);
  MDError->setUniformItemSizes(true);
  pMDError = MDError;
  connect(MDError, &QListWidget::itemClicked, this,
          [this](QListWidgetItem* item) { Guarded(this, [this, item] { FindingChosen(item); }); });
  connect(MDError, &QListWidget::itemActivated, this,
          [this](QListWidgetItem* item) { Guarded(this, [this, item] { FindingChosen(item); }); });
  auto* treeSplit = new QSplitter(Qt::Vertical);
  treeSplit->addWidget(tvInt);
  treeSplit->addWidget(tvMsg);
  treeSplit->addWidget(MDError);
  treeSplit->setStretchFactor(0, 1);
  treeSplit->setStretchFactor(1, 3);
  treeSplit->setStretchFactor(2, 1);
  pTree = treeSplit;
  connect(tvInt->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { Guarded(this, [this] { tvIntChange(); }); });
  connect(tvMsg->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this] { Guarded(this, [this] { tvMsgChange(); }); });
  tvInt->setContextMenuPolicy(Qt::ActionsContextMenu);
  tvInt->addActions({aReload, aSave, aSaveAs});
  // Kept for users who look for it there; the encoding lists of the tool bar set the encodings.
  auto* encodingMenu = mEncoding = new QMenu("Encoding", this);
  auto* encodingGroup = new QActionGroup(encodingMenu);
  for (const char* name : {"UTF-8", "ASCII", "Unicode"}) {
    QAction* a = encodingMenu->addAction(name);
    a->setCheckable(true);
    a->setChecked(std::string_view(name) == "UTF-8");
    encodingGroup->addAction(a);
  }
  tvInt->addAction(encodingMenu->menuAction());
  tvMsg->setContextMenuPolicy(Qt::ActionsContextMenu);
  tvMsg->addActions({aOpenAll, aOpenUsed, aCloseAll, aMarkRows, aInfoMessage, aSynchronizeFiles, aSourceCode});
}

// Search line, rows grid and row errors.
void TfFrameFileViewer::BuildRowsPanel() {
  lSearch = new QLabel("search");
  eSearch = new QLineEdit;
  connect(eSearch, &QLineEdit::returnPressed, this, [this] { Guarded(this, [this] { FindText(); }); });
  pSearch = Panel(nullptr, new QHBoxLayout);
  pSearch->layout()->addWidget(lSearch);
  pSearch->layout()->addWidget(eSearch);
  dg = new tRowsView;
  dg->setTabKeyNavigation(false);  // Tab leaves the grid for the row editor and the form
  fRowStyle.Lines = &fLines;
  fModel = new tRowsModel(&fRowStyle, this);
  fDelegate = new tRowsDelegate(fModel, dg, this);
  dg->setModel(fModel);
  dg->setItemDelegate(fDelegate);
  dg->setSelectionBehavior(QAbstractItemView::SelectRows);
  dg->setSelectionMode(QAbstractItemView::ExtendedSelection);
  dg->setEditTriggers(QAbstractItemView::NoEditTriggers);
  dg->verticalHeader()->hide();
  dg->verticalHeader()->setDefaultSectionSize(20);
  dg->horizontalHeader()->setStretchLastSection(true);
  dg->horizontalHeader()->setSectionsClickable(true);
  dg->horizontalHeader()->setHighlightSections(false);
  dg->setColumnWidth(0, 95);
  dg->setShowGrid(true);
  dg->setWordWrap(false);
  connect(dg->horizontalHeader(), &QHeaderView::sectionClicked, this,
          [this](int section) { Guarded(this, [this, section] { dgHeaderClicked(section); }); });
  connect(dg->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& cur) { Guarded(this, [this, cur] { dgCurrentChanged(cur.row()); }); });
  connect(dg, &QTableView::doubleClicked, this, [this] { Guarded(this, [this] { aMarkTreeNodeExecute(); }); });
  dg->setContextMenuPolicy(Qt::ActionsContextMenu);
  dg->addActions({aReload, aSave, aMarkTreeNode, aShowTree, aMsgTopOrLeft, aUndo, aRedo, aNextError, aPreviousError,
                  aGoToLine, aSynchronizeFiles, aSourceCode});
  RowError = new QPlainTextEdit;
  RowError->setReadOnly(true);
  pRowError = RowError;
  auto* rowsSplit = new QSplitter(Qt::Vertical);
  auto* rowsTop = Panel(nullptr, new QVBoxLayout);
  rowsTop->layout()->addWidget(pSearch);
  rowsTop->layout()->addWidget(dg);
  rowsSplit->addWidget(rowsTop);
  rowsSplit->addWidget(RowError);
  rowsSplit->setStretchFactor(0, 5);
  rowsSplit->setStretchFactor(1, 1);
  pMessageRec = rowsSplit;
}

// Row editor and segment form on one page, the validation log on another.
void TfFrameFileViewer::BuildEditorPage() {
  eRowText = new QLineEdit;
  bRowEditOK = new QPushButton("OK");
  bRowEditCancel = new QPushButton("Cancel");
  connect(eRowText, &QLineEdit::textChanged, this,
          [this](const QString& text) { Guarded(this, [this, &text] { eRowTextChange(text); }); });
  connect(bRowEditOK, &QPushButton::clicked, this, [this] { Guarded(this, [this] { bRowEditOKClick(); }); });
  connect(bRowEditCancel, &QPushButton::clicked, this, [this] { Guarded(this, [this] { bRowEditCancelClick(); }); });
  // Enter applies the edit, Escape gives it up.
  connect(eRowText, &QLineEdit::returnPressed, this, [this] {
    if (bRowEditOK->isVisibleTo(this)) Guarded(this, [this] { bRowEditOKClick(); });
  });
  eRowText->installEventFilter(new tEscapeFilter(eRowText, [this] {
    if (bRowEditCancel->isVisibleTo(this)) Guarded(this, [this] { bRowEditCancelClick(); });
  }));
  pEditor = Panel(nullptr, new QHBoxLayout);
  pEditor->layout()->addWidget(eRowText);
  pEditor->layout()->addWidget(bRowEditOK);
  pEditor->layout()->addWidget(bRowEditCancel);
  sbSegments = new QScrollArea;
  auto* box = new tSegmentFormBox;
  myPaintBox = box;
  sbSegments->setWidget(box);
  sbSegments->setWidgetResizable(false);
  sbSegments->setContextMenuPolicy(Qt::ActionsContextMenu);
  sbSegments->addAction(aFormInfo);
  auto* segmentTab = Panel(nullptr, new QVBoxLayout);
  auto* segmentLayout = static_cast<QVBoxLayout*>(segmentTab->layout());
  segmentLayout->addWidget(pEditor);
  segmentLayout->addWidget(sbSegments, 1);
  segmentLayout->addStretch(0);  // keeps the editor at the top while there is no form
  mLog = new QPlainTextEdit;
  mLog->setReadOnly(true);
  pc = new QTabWidget;
  pc->addTab(segmentTab, "Segment");
  pc->addTab(mLog, "log");
}

// The bar that offers a reload when the file changed on disk; hidden until then.
void TfFrameFileViewer::BuildDiskChangeBar() {
  lDiskChange = new QLabel;
  lDiskChange->setWordWrap(true);
  bDiskReload = new QPushButton("Reload");
  bDiskIgnore = new QPushButton("Ignore");
  // The reload asks first when there are changes to lose.
  connect(bDiskReload, &QPushButton::clicked, this, [this] { Guarded(this, [this] { aReloadExecute(); }); });
  connect(bDiskIgnore, &QPushButton::clicked, this, [this] {
    Guarded(this, [this] {
      if (fInterchange) fIgnoredStamp = StampOf(fInterchange->Filename);
      pDiskChange->hide();
    });
  });
  pDiskChange = Panel(this, new QHBoxLayout);
  pDiskChange->layout()->setContentsMargins(6, 3, 6, 3);
  static_cast<QHBoxLayout*>(pDiskChange->layout())->addWidget(lDiskChange, 1);
  pDiskChange->layout()->addWidget(bDiskReload);
  pDiskChange->layout()->addWidget(bDiskIgnore);
  pDiskChange->setAutoFillBackground(true);
  QPalette notice = pDiskChange->palette();
  notice.setColor(QPalette::Window, QColor(255, 240, 190));
  notice.setColor(QPalette::WindowText, Qt::black);
  pDiskChange->setPalette(notice);
  pDiskChange->hide();
}

// The bar that shows how far a reading on another thread is; hidden until one runs.
void TfFrameFileViewer::BuildLoadingBar() {
  lLoading = new QLabel;
  pbLoading = new QProgressBar;
  pbLoading->setRange(0, 1000);
  pbLoading->setTextVisible(false);
  bLoadCancel = new QPushButton("Cancel");
  connect(bLoadCancel, &QPushButton::clicked, this, [this] { CancelLoad(); });
  pLoading = Panel(this, new QHBoxLayout);
  pLoading->layout()->setContentsMargins(6, 3, 6, 3);
  static_cast<QHBoxLayout*>(pLoading->layout())->addWidget(lLoading);
  static_cast<QHBoxLayout*>(pLoading->layout())->addWidget(pbLoading, 1);
  pLoading->layout()->addWidget(bLoadCancel);
  pLoading->hide();
  fLoadTimer = new QTimer(this);
  fLoadTimer->setInterval(100);
  connect(fLoadTimer, &QTimer::timeout, this, [this] {
    if (fLoad) pbLoading->setValue(fLoad->Job.Permille());
  });
}

// The panels side by side in splitters below the tool bars; the form timer.
void TfFrameFileViewer::ArrangePanels() {
  splRows = new QSplitter(Qt::Horizontal);
  splRows->addWidget(pMessageRec);
  splRows->addWidget(pc);
  splRows->setStretchFactor(0, 1);
  splRows->setStretchFactor(1, 1);
  splStructureTree = new QSplitter(Qt::Horizontal);
  splStructureTree->addWidget(pTree);
  splStructureTree->addWidget(splRows);
  splStructureTree->setStretchFactor(0, 1);
  splStructureTree->setStretchFactor(1, 4);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(ToolBars);
  layout->addWidget(pLoading);
  layout->addWidget(pDiskChange);
  layout->addWidget(splStructureTree, 1);

  TimerFormular = new QTimer(this);
  TimerFormular->setInterval(300);
  TimerFormular->setSingleShot(true);
  connect(TimerFormular, &QTimer::timeout, this, [this] { Guarded(this, [this] { TimerFormularTimer(); }); });
  bRowEditOK->hide();
  bRowEditCancel->hide();
}

// ---- life cycle

void TfFrameFileViewer::Init(edifact::tEDIFact* aEdiFact) {
  TimerFormular->stop();
  fRowStyle.PosMode = 0;
  fRowStyle.ViewMode = 0;
  fInUpdate = false;
  MDError->clear();
  fFindingSource = nullptr;
  RowError->clear();
  std::vector<std::string> names;
  tEdiParser::AssignEncodings(names);
  for (QComboBox* cb : {cbEncodingLoad, cbEncodingSave}) {
    cb->clear();
    for (const auto& n : names) cb->addItem(Q(n));
  }
  fEdiFact = aEdiFact;
  ResetRows();  // the grid lets go of the old rows first
  HoldInterchange(std::make_unique<tInterchange>(aEdiFact, std::string()));
  fInterchange->KeepTrees = false;  // the message tree shows one message: MessageTree
  fInterchange->BackupFolder =
      QStandardPaths::writableLocation(QStandardPaths::CacheLocation).toStdString() + "/backup";
  fFileLoaded = false;
  pDiskChange->hide();
  ResetRows();
  fVisualizer = std::make_unique<tViewVCL>();
  fVisualizer->OnUpdateRow = [this](tVisSegment* s) { VisualizerRowUpdated(s); };
  LoadRowColors();
  ApplyLanguage();
  UpdateEditState();
}

void TfFrameFileViewer::DeInit() {
  fLoad.reset();
  TimerFormular->stop();
  fTimerUpdateRow = nullptr;
  fCurrent = nullptr;
  fIntModel->SetInterchange(nullptr, true);
  fMsgModel->SetTree(nullptr, true, false);
  if (fVisualizer) fVisualizer->ShowRow(nullptr, sbSegments, static_cast<tSegmentFormBox*>(myPaintBox));
  HoldInterchange(nullptr);
}

void TfFrameFileViewer::ClearScreen() {
  TimerFormular->stop();
  fTimerUpdateRow = nullptr;
  fCurrent = nullptr;
  {
    const QSignalBlocker b1(tvInt->selectionModel()), b2(tvMsg->selectionModel());
    fIntModel->SetInterchange(nullptr, true);
    fMsgModel->SetTree(nullptr, true, false);
  }
  MDError->clear();
  fFindingSource = nullptr;
  fLines = tFileLines();
  mLog->clear();
  if (fVisualizer) fVisualizer->ShowRow(nullptr, sbSegments, static_cast<tSegmentFormBox*>(myPaintBox));
  SetRowTextQuiet(QString());
  fSelectedRow = 0;
  ResetRows();
  dg->viewport()->update();
}

std::unique_ptr<tInterchange> TfFrameFileViewer::NewReadInterchange() const {
  auto read = std::make_unique<tInterchange>(fEdiFact, std::string());
  read->KeepTrees = false;  // the message tree shows one message: MessageTree
  read->Encoding_Load = fInterchange->Encoding_Load;
  read->Encoding_Save = fInterchange->Encoding_Save;
  read->BackupFolder = fInterchange->BackupFolder;
  read->Rules = CheckRulesFromSettings();
  return read;
}

void TfFrameFileViewer::doEinlesen() {
  if (!fInterchange || fLoad) return;
  // Read into an interchange of its own and shown only once read and parsed: a file that
  // cannot be read (missing, unreadable, a FIFO) or parsed leaves what is shown as it is.
  auto read = NewReadInterchange();
  const std::string path = fFilename.toStdString();
  if (const tFileStamp stamp = StampOf(path); stamp.Exists && stamp.Size >= BackgroundFrom) {
    StartBackgroundLoad(std::move(read), path);
    return;
  }
  tFileLines lines;
  try {
    // read and checked as velmora-cli reads
    // with the lines its check prints
    WordFileErrors([&] { ReadInterchangeInto(*read, path, &lines); });
  } catch (...) {
    UpdateEditState();  // a window whose file was never read says so
    throw;
  }
  TakeRead(std::move(read), std::move(lines));
}

void TfFrameFileViewer::TakeRead(std::unique_ptr<tInterchange> read, tFileLines lines) {
  const int keep = std::max(dg->currentIndex().row(), 0);  // the user's place, kept on a reload
  ClearScreen();
  HoldInterchange(std::move(read));
  fLines = std::move(lines);
  fFileLoaded = true;
  WatchFile();
  UpdateEditState();
  ShowInterchange(keep);
  // What was detected, said where the user looks: an EBCDIC file must not pass for garbage.
  if (OnStatus)
    OnStatus((FontAndStyle().German() ? "Gelesen als " : "Read as ") +
             QString::fromStdString(ReadEncodingName(*fInterchange)));
}

void TfFrameFileViewer::StartBackgroundLoad(std::unique_ptr<tInterchange> read, const std::string& path) {
  auto load = std::make_unique<tBackgroundLoad>();
  load->First = !fFileLoaded;
  load->Load = read->Encoding_Load;
  load->Save = read->Encoding_Save;
  if (load->First) {
    // The first rows, checked as far as they go, while the whole file is read: from the same
    // opening checks, so that a file that cannot be read fails here, at once.
    auto head = NewReadInterchange();
    tFileLines lines;
    try {
      WordFileErrors([&] { ReadInterchangeHead(*head, path, std::size_t{256} << 10, &lines); });
    } catch (...) {
      UpdateEditState();
      throw;
    }
    ClearScreen();
    HoldInterchange(std::move(head));
    fLines = std::move(lines);
    ShowInterchange(0);
  }
  load->Read = std::move(read);
  load->Read->Job = &load->Job;
  tBackgroundLoad* l = load.get();
  fLoad = std::move(load);
  // The thread reads into its own interchange; the frame takes it when told (queued to the
  // frame's thread, dropped when the frame is gone; the frame waits for the thread first).
  l->Thread = std::thread([this, l, path] {
    try {
      ReadInterchangeInto(*l->Read, path, &l->Lines);
    } catch (...) {
      l->Error = std::current_exception();
    }
    QMetaObject::invokeMethod(
        this, [this] { FinishBackgroundLoad(); }, Qt::QueuedConnection);
  });
  const bool de = FontAndStyle().German();
  lLoading->setText(
      QString::fromUtf8(de ? "Lese und prüfe %1 …" : "Reading and checking %1 …").arg(QFileInfo(fFilename).fileName()));
  pbLoading->setValue(0);
  pLoading->show();
  fLoadTimer->start();
  UpdateEditState();
}

void TfFrameFileViewer::CancelLoad() {
  if (fLoad) fLoad->Job.Stop();
}

void TfFrameFileViewer::FinishBackgroundLoad() {
  if (!fLoad) return;
  std::unique_ptr<tBackgroundLoad> load = std::move(fLoad);
  load->Thread.join();
  fLoadTimer->stop();
  pLoading->hide();
  if (!load->Error) {
    load->Read->Job = nullptr;
    TakeRead(std::move(load->Read), std::move(load->Lines));
    EndLoad(leLoaded);
    return;
  }
  bool stopped = false;
  try {
    std::rethrow_exception(load->Error);
  } catch (const edifact::tJobStopped&) {
    stopped = true;
  } catch (...) {
  }
  if (load->First) {
    // Nothing was read: what showed meanwhile goes, and there is nothing to save.
    ClearScreen();
    HoldInterchange(NewReadInterchange());
    fInterchange->Encoding_Load = load->Load;
    fInterchange->Encoding_Save = load->Save;
  }
  UpdateEditState();
  if (!stopped) {
    const auto fail = [&] { WordFileErrors([&] { std::rethrow_exception(load->Error); }); };
    if (OnLoadError)
      GuardedReport(OnLoadError, fail);
    else
      Guarded(this, fail);
  }
  EndLoad(stopped ? leStopped : leFailed);
}

void TfFrameFileViewer::EndLoad(tLoadEnd end) {
  // A copy: the one told may set OnLoadEnded anew.
  if (const std::function<void(tLoadEnd)> ended = OnLoadEnded) ended(end);
}

void TfFrameFileViewer::WatchFile() {
  if (!fWatcher) {
    fWatcher = new QFileSystemWatcher(this);
    // The folder too: a file replaced by another or written anew is let go by the watcher.
    connect(fWatcher, &QFileSystemWatcher::fileChanged, this, [this] { Guarded(this, [this] { CheckFileOnDisk(); }); });
    connect(fWatcher, &QFileSystemWatcher::directoryChanged, this,
            [this] { Guarded(this, [this] { CheckFileOnDisk(); }); });
  }
  if (const QStringList watched = fWatcher->files() + fWatcher->directories(); !watched.isEmpty())
    fWatcher->removePaths(watched);
  const QString target = Q(SaveTarget(fInterchange->Filename));
  fWatcher->addPath(target);
  fWatcher->addPath(QFileInfo(target).absolutePath());
  fIgnoredStamp = {};
  pDiskChange->hide();
}

void TfFrameFileViewer::CheckFileOnDisk() {
  if (!fFileLoaded || !fInterchange || !fWatcher || fInterchange->Filename.empty()) return;
  const tFileStamp now = StampOf(fInterchange->Filename);
  if (const QString target = Q(SaveTarget(fInterchange->Filename)); now.Exists && !fWatcher->files().contains(target))
    fWatcher->addPath(target);
  if (now == fInterchange->FileStamp) {
    pDiskChange->hide();
    return;
  }
  if (now == fIgnoredStamp) return;
  const bool edits = fInterchange->Changes->Pending() > 0;
  lDiskChange->setText(!now.Exists ? cDiskGone : edits ? cDiskChangedEdits : cDiskChanged);
  bDiskReload->setVisible(now.Exists);
  pDiskChange->show();
}

// ---- showing

void TfFrameFileViewer::SetGridRowCount() {
  ResetRows();
}

void TfFrameFileViewer::ShowInterchange(int keepRow) {
  SetGridRowCount();
  const QSignalBlocker blockGrid(dg->selectionModel());
  const int rows = fInterchange ? fInterchange->Rows.Count() : 0;
  const int row = std::clamp(keepRow, 0, std::max(rows - 1, 0));
  dg->setCurrentIndex(fModel->index(row, 1));
  if (row > 0) dg->scrollTo(fModel->index(row, 1));
  fSelectedRow = row;
  ShowRowDetails(row);
  fIntModel->SetInterchange(fInterchange.get(), true);
  tvInt->expandAll();
  // The first message (the third node, after file and group) is shown.
  const QModelIndexList all = fIntModel->All();
  if (all.size() > 2 && tvInt->currentIndex() != all[2])
    tvInt->setCurrentIndex(all[2]);
  else
    tvIntChange();
}

void TfFrameFileViewer::ShowRowDetails(int aRow) {
  bRowEditOK->hide();
  bRowEditCancel->hide();
  if (!fInterchange || aRow < 0 || aRow >= fInterchange->Rows.Count()) return;
  tTextRow* row = fInterchange->Rows[aRow];
  QPalette pal = RowError->palette();
  pal.setColor(QPalette::Text, row->Valid() ? palette().color(QPalette::Highlight) : QColor(Qt::red));
  RowError->setPalette(pal);
  // The row's findings with their codes and positions, warnings included.
  QString findings;
  for (const tFinding& f : row->Findings) findings += (findings.isEmpty() ? "" : "\n") + Shown(FindingLine(f));
  if (findings.isEmpty()) findings = Shown(row->Error.Value());
  // A row too long for the editor's line is shown cut and read-only: an edit would lose the rest.
  const bool editable = row->Text.size() <= kEditableRowBytes;
  eRowText->setReadOnly(!editable);
  if (!editable) {
    const bool de = FontAndStyle().German();
    const QString size = QLocale(de ? QLocale::German : QLocale::English).toString(qulonglong{row->Text.size()});
    const QString why = de ? QString::fromUtf8(
                                 "Das Segment hat %1 Bytes: zu lang zum Bearbeiten, nur der Anfang wird "
                                 "gezeigt.")
                                 .arg(size)
                           : QString("The segment has %1 bytes: too long to edit, only its start is shown.").arg(size);
    findings = findings.isEmpty() ? why : why + "\n" + findings;
    eRowText->setToolTip(why);
  } else {
    eRowText->setToolTip(QString());
  }
  SetMemo(RowError, findings);
  SetRowTextQuiet(editable ? Q(row->Text) : Shown(row->Text));
  fTimerUpdateRow = row;
  TimerFormular->stop();
  TimerFormular->start();
}

void TfFrameFileViewer::TimerFormularTimer() {
  TimerFormular->stop();
  if (aMarkTreeNode->isChecked()) aMarkTreeNodeExecute();
  fVisualizer->ShowRow(fTimerUpdateRow, sbSegments, static_cast<tSegmentFormBox*>(myPaintBox));
  fTimerUpdateRow = nullptr;
  ChainFormFields();
}

void TfFrameFileViewer::ChainFormFields() {
  // Grid, row editor, its buttons, then the form's fields in their order.
  QWidget* previous = bRowEditCancel;
  QWidget::setTabOrder(dg, eRowText);
  QWidget::setTabOrder(eRowText, bRowEditOK);
  QWidget::setTabOrder(bRowEditOK, bRowEditCancel);
  for (QWidget* w : myPaintBox->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (!(w->focusPolicy() & Qt::TabFocus)) continue;
    QWidget::setTabOrder(previous, w);
    previous = w;
  }
}

void TfFrameFileViewer::SetRowTextQuiet(const QString& text) {
  fInUpdate = true;
  try {
    eRowText->setText(text);
    eRowText->setCursorPosition(0);  // the start of the row, not its trailing blanks
  } catch (...) {
    fInUpdate = false;
    throw;
  }
  fInUpdate = false;
}

void TfFrameFileViewer::tvIntChange() {
  fCurrent = nullptr;
  const QModelIndex item = tvInt->currentIndex();
  if (item.isValid() && fInterchange) {
    switch (fIntModel->Level(item)) {
      case itlInterchange:
        if (!fInterchange->Groups.Empty() && !fInterchange->Groups[0]->Messages.Empty())
          fCurrent = fInterchange->Groups[0]->Messages[0];
        break;
      case itlGroup:
        if (auto* g = fIntModel->Group(item); g && !g->Messages.Empty()) fCurrent = g->Messages[0];
        break;
      default:
        fCurrent = fIntModel->Message(item);
        break;
    }
  }
  const QSignalBlocker block(tvMsg->selectionModel());
  if (fCurrent) {
    fMsgModel->SetTree(fInterchange->MessageTree(*fCurrent), true, fInterchange->IsVDA);
    // The validation trace of the message: its rows with their places and findings.
    QStringList log;
    for (const tTextRow* r : fCurrent->Rows) {
      QString line = QString::number(r->MessageIdx) + " " + Q(r->VisInfo.LevelStr(true)) + " " +
                     Q(r->VisInfo.CardinalityStr()) + " " + Q(r->Tag());
      if (r->ClonedMessageEntry) line += " -> " + Q(r->ClonedMessageEntry->Description);
      if (!r->Error.empty()) line += "  " + Shown(r->Error.Value()).replace("\r\n", "; ");
      log << line;
    }
    mLog->setPlainText(log.join('\n'));
  } else {
    fMsgModel->SetTree(nullptr, true, false);
    mLog->clear();
  }
  ShowSelectionErrors();
}

void TfFrameFileViewer::tvMsgChange() {
  ShowSelectionErrors();
}

void TfFrameFileViewer::ShowSelectionErrors() {
  // While the list is used, it stays: choosing an entry moves the trees along to its row.
  if (MDError->hasFocus() || !fInterchange || (fFollowingRow && fListChosen)) return;
  if (!fFollowingRow) fListChosen = false;  // the user chose in a tree
  constexpr std::size_t kShown = 2000;      // entries at most; the rest are counted
  std::size_t total = 0;
  if (auto* node = fMsgModel->Node(tvMsg->currentIndex()); node && tvMsg->hasFocus()) {
    if (fFindingSource == node) return;
    fFindingSource = node;
    const auto found = RowsFindings(node->MessageRows, kShown, &total);
    ShowFindingList(Q(node->Description), found, total);
    return;
  }
  const QModelIndex item = tvInt->currentIndex();
  if (!item.isValid()) {
    fFindingSource = nullptr;
    MDError->clear();
    return;
  }
  switch (fIntModel->Level(item)) {
    case itlInterchange:
      if (fFindingSource == fInterchange.get()) return;
      fFindingSource = fInterchange.get();
      ShowFindingList("Interchange", InterchangeFindings(*fInterchange, kShown, &total), total);
      break;
    case itlGroup:
      if (auto* g = fIntModel->Group(item); g && fFindingSource != g) {
        fFindingSource = g;
        ShowFindingList(GroupCaption(Q(g->Ident)), GroupFindings(*fInterchange, *g, kShown, &total), total);
      }
      break;
    default:
      if (auto* m = fIntModel->Message(item); m && fFindingSource != m) {
        fFindingSource = m;
        ShowFindingList((FontAndStyle().German() ? "Nachricht " : "Message ") + Q(m->Description()),
                        MessageFindings(*fInterchange, *m, kShown, &total), total);
      }
      break;
  }
}

void TfFrameFileViewer::ShowFindingList(const QString& title, const std::vector<tRowFinding>& findings,
                                        std::size_t total) {
  const bool de = FontAndStyle().German();
  MDError->clear();
  auto* head = new QListWidgetItem(title, MDError);
  head->setFlags(Qt::ItemIsEnabled);
  QFont bold = MDError->font();
  bold.setBold(true);
  head->setFont(bold);
  const QString line = de ? QString("Zeile %1: %2") : QString("line %1: %2");
  // A kind of finding repeated in a message (a user group's code on every row) stands once,
  // with how many more there are, as velmora-cli check prints it; F8 still leads to each.
  for (const message::tFoldedFinding& folded : message::FoldFindings(*fInterchange, findings)) {
    const tRowFinding& f = folded.First;
    const int at = LinesKnown() ? message::FindingLine(fLines, *fInterchange, f.Row, *f.Finding) : f.Row + 1;
    auto* entry = new QListWidgetItem(line.arg(at).arg(Shown(FindingLine(*f.Finding))), MDError);
    entry->setData(Qt::UserRole, f.Row);
    entry->setToolTip(entry->text());  // the pane is narrow
    if (f.Finding->IsError()) entry->setForeground(QColor(Qt::red));
    if (folded.More > 0) {
      auto* more = new QListWidgetItem(
          (de ? QString::fromUtf8("… und %1 weitere dieser Art") : QString::fromUtf8("… and %1 more of this kind"))
              .arg(QLocale(de ? QLocale::German : QLocale::English).toString(static_cast<qulonglong>(folded.More))),
          MDError);
      more->setData(Qt::UserRole, f.Row);
      if (f.Finding->IsError()) more->setForeground(QColor(Qt::red));
    }
  }
  if (total > findings.size()) {
    auto* more = new QListWidgetItem((de ? QString::fromUtf8("… und %1 weitere (F8 führt zu jedem Fehler)")
                                         : "… and %1 more (F8 leads to each error)")
                                         .arg(total - findings.size()),
                                     MDError);
    more->setFlags(Qt::ItemIsEnabled);
  }
}

void TfFrameFileViewer::FindingChosen(QListWidgetItem* item) {
  if (!item) return;
  const QVariant row = item->data(Qt::UserRole);
  if (!row.isValid()) return;
  fListChosen = true;
  GoToRow(row.toInt());
}

int TfFrameFileViewer::RowLine(int row) const {
  return gui::RowLine(&fLines, fInterchange.get(), row);
}

void TfFrameFileViewer::HoldInterchange(std::unique_ptr<tInterchange> read) {
  fInterchange = std::move(read);
  ResetRows();
}

void TfFrameFileViewer::ResetRows() {
  fModel->Reset(fInterchange.get());
}

void TfFrameFileViewer::GoToRow(int row) {
  if (!fInterchange || row < 0 || row >= fInterchange->Rows.Count()) return;
  const QModelIndex found = fModel->index(row, 1);
  dg->setCurrentIndex(found);
  dg->scrollTo(found, QAbstractItemView::PositionAtCenter);
  // A window shown just now lays its grid out later: scroll once more when it has.
  QTimer::singleShot(0, dg, [this, found] {
    if (dg->model()->hasIndex(found.row(), 1)) dg->scrollTo(found, QAbstractItemView::PositionAtCenter);
  });
}

void TfFrameFileViewer::StepFinding(bool forward) {
  if (!fInterchange) return;
  const bool de = FontAndStyle().German();
  std::vector<int> rows = FindingRows(*fInterchange, tSeverity::Error);
  bool warnings = false;
  if (rows.empty()) {
    rows = FindingRows(*fInterchange, tSeverity::Warning);
    warnings = true;
  }
  const int current = std::max(dg->currentIndex().row(), 0);
  const int to = StepFindingRow(rows, current, forward);
  if (to < 0) {
    if (OnStatus) OnStatus(de ? "Keine Fehler und Warnungen in der Datei" : "No errors or warnings in the file");
    return;
  }
  GoToRow(to);
  const auto at = std::lower_bound(rows.begin(), rows.end(), to) - rows.begin() + 1;
  const bool wrapped = forward ? to <= current : to >= current;
  QString text = QString(warnings ? (de ? "Warnung %1 von %2, Zeile %3" : "warning %1 of %2, line %3")
                                  : (de ? "Fehler %1 von %2, Zeile %3" : "error %1 of %2, line %3"))
                     .arg(at)
                     .arg(rows.size())
                     .arg(RowLine(to));
  if (wrapped)
    text += de ? (forward ? " (wieder vom Anfang)" : " (wieder vom Ende)")
               : (forward ? " (from the top again)" : " (from the bottom again)");
  if (OnStatus) OnStatus(text);
}

void TfFrameFileViewer::GoToLine(int line) {
  if (!fInterchange || fInterchange->Rows.Count() == 0) return;
  const int row = LinesKnown() ? RowAtLine(fLines.Rows, line) : std::clamp(line - 1, 0, fInterchange->Rows.Count() - 1);
  GoToRow(row);
}

void TfFrameFileViewer::aNextErrorExecute() {
  StepFinding(true);
}

void TfFrameFileViewer::aPreviousErrorExecute() {
  StepFinding(false);
}

void TfFrameFileViewer::aGoToLineExecute() {
  if (!fInterchange || fInterchange->Rows.Count() == 0) return;
  const int last = RowLine(fInterchange->Rows.Count() - 1);
  const int line = AskLine(RowLine(std::max(dg->currentIndex().row(), 0)), last);
  if (line > 0) GoToLine(line);
  dg->setFocus(Qt::ShortcutFocusReason);
}

void TfFrameFileViewer::aEditRowExecute() {
  eRowText->setFocus(Qt::ShortcutFocusReason);
}

// ---- grid

void TfFrameFileViewer::dgCurrentChanged(int newRow) {
  if (newRow == fSelectedRow || newRow < 0) return;
  const int left = fSelectedRow;
  if (const int added = ApplyPendingEdit(); added > 0) {
    // The edit left became several rows: the row asked for moved down with the rows after it.
    if (newRow > left) newRow += added;
    fSelectedRow = newRow;
    dg->setCurrentIndex(fModel->index(newRow, 1));
  }
  fSelectedRow = newRow;
  ShowRowDetails(fSelectedRow);
}

bool TfFrameFileViewer::EditPending() const {
  // The editor shows OK once the user changed it (typed, or through the form) until the row is
  // shown again; while the screen is cleared or filled it holds no edit.
  if (!bRowEditOK->isVisibleTo(this) || eRowText->isReadOnly()) return false;
  if (!fInterchange || fSelectedRow < 0 || fSelectedRow >= fInterchange->Rows.Count()) return false;
  return eRowText->text().toStdString() != fInterchange->Rows[fSelectedRow]->Text;
}

bool TfFrameFileViewer::Modified() const {
  return fInterchange && (fInterchange->Changes->Pending() > 0 || EditPending());
}

int TfFrameFileViewer::ApplyPendingEdit() {
  return EditPending() ? ApplyEditorText() : 0;
}

int TfFrameFileViewer::ApplyEditorText() {
  if (!fInterchange || fLoad || fSelectedRow < 0 || fSelectedRow >= fInterchange->Rows.Count()) return 0;
  const int added = fInterchange->UpdateRow(fSelectedRow, eRowText->text().toStdString());
  if (added > 0) {
    // New rows, messages and trees: shown anew, the edited row selected.
    ShowInterchange(fSelectedRow);
  } else {
    ShowRowDetails(fSelectedRow);
    fModel->Refresh();
    dg->viewport()->update();
    RefreshTreesAfterEdit();
  }
  UpdateEditState();
  return added;
}

void TfFrameFileViewer::RefreshTreesAfterEdit() {
  if (fCurrent) fMsgModel->Update(fInterchange->MessageTree(*fCurrent), true, fInterchange->IsVDA);
  fIntModel->Refresh();
}

void TfFrameFileViewer::dgHeaderClicked(int section) {
  if (section == 0)
    fRowStyle.PosMode = (fRowStyle.PosMode + 1) % 4;
  else
    fRowStyle.ViewMode = 1 - fRowStyle.ViewMode;
  emit fModel->headerDataChanged(Qt::Horizontal, 0, 1);
  fModel->Refresh();
  dg->viewport()->update();
}

namespace {

// Whether text holds needle, letters of either case matching (ASCII letters; others as written).
bool ContainsAnyCase(std::string_view text, std::string_view needle) {
  const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  return std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                     [&](char a, char b) { return fold(a) == fold(b); }) != text.end();
}

}  // namespace

bool TfFrameFileViewer::FindFrom(int start, bool forward) {
  const std::string needle = eSearch->text().toStdString();
  const int n = fInterchange ? fInterchange->Rows.Count() : 0;
  if (needle.empty() || n == 0) return false;
  for (int step = 0; step < n; ++step) {
    const int i = ((forward ? start + step : start - step) % n + n) % n;
    if (!ContainsAnyCase(fInterchange->Rows[i]->Text, needle)) continue;
    GoToRow(i);
    eSearch->setStyleSheet(QString());
    return true;
  }
  eSearch->setStyleSheet("QLineEdit { background: #ffd0d0; color: black; }");
  const bool de = FontAndStyle().German();
  if (OnStatus) OnStatus((de ? QString::fromUtf8("nicht gefunden: ") : QString("not found: ")) + eSearch->text());
  return false;
}

void TfFrameFileViewer::FindText() {
  FindFrom(std::max(dg->currentIndex().row(), 0), true);
}

void TfFrameFileViewer::FindNext(bool forward) {
  const int current = std::max(dg->currentIndex().row(), 0);
  FindFrom(forward ? current + 1 : current - 1, forward);
}

void TfFrameFileViewer::Search(const QString& Text) {
  eSearch->setText(Text);
  FindText();
}

// ---- editing

void TfFrameFileViewer::eRowTextChange(const QString& text) {
  if (fInUpdate || !fInterchange || fSelectedRow < 0 || fSelectedRow >= fInterchange->Rows.Count()) return;
  tTextRow* row = fInterchange->Rows[fSelectedRow];
  if (row->Segment) {
    const std::string t = text.toStdString();
    tClonedSegmentDefinition* seg = row->ClonedSegmentDefinition();
    const std::string error = row->Error;
    seg->Validate(t.empty() ? std::string_view(" ") : std::string_view(t));
    row->Error = error;  // the row keeps its findings until the edit is applied
    fVisualizer->RefreshRow(row);
  }
  bRowEditOK->show();
  bRowEditCancel->show();
  UpdateEditState();
}

void TfFrameFileViewer::VisualizerRowUpdated(tVisSegment* seg) {
  if (!seg || !seg->ClonedSegmentDefinition) return;
  SetRowTextQuiet(Q(seg->ClonedSegmentDefinition->GetText()));
  bRowEditOK->show();
  bRowEditCancel->show();
  UpdateEditState();
}

void TfFrameFileViewer::bRowEditOKClick() {
  ApplyEditorText();
}

void TfFrameFileViewer::bRowEditCancelClick() {
  if (!fInterchange || fSelectedRow < 0 || fSelectedRow >= fInterchange->Rows.Count()) return;
  tTextRow* row = fInterchange->Rows[fSelectedRow];
  if (row->Segment) {
    const std::string error = row->Error;
    row->ClonedSegmentDefinition()->Validate();
    row->Error = error;
  }
  ShowRowDetails(fSelectedRow);
  UpdateEditState();
}

void TfFrameFileViewer::UpdateEditState() {
  // Undo goes one change back, Redo brings it again.
  const bool changes = Modified();
  const tChange* last = fInterchange ? fInterchange->Changes->Last() : nullptr;
  aUndo->setEnabled((last && !last->Undoed) || EditPending());
  // The title of the file's window marks unsaved changes.
  if (auto* w = window(); w && w != this && !fFilename.isEmpty())
    w->setWindowTitle(fFilename + (fLoad ? cReading : fFileLoaded ? QString() : cNotRead) + (changes ? " *" : ""));
  // Nothing read, nothing to save: saving would write an empty file over the user's. While the
  // file is read on another thread, what shows is not what it holds: nothing is changed.
  const bool loading = fLoad != nullptr;
  aSave->setEnabled(fFileLoaded && !loading);
  aSaveAs->setEnabled(fFileLoaded && !loading);
  aRedo->setEnabled(last && last->Undoed && !EditPending() && !loading);
  if (loading) aUndo->setEnabled(false);
  aReload->setEnabled(!loading);
  eRowText->setReadOnly(loading);
  myPaintBox->setEnabled(!loading);
  if (fInterchange) {
    const QSignalBlocker b1(cbEncodingLoad), b2(cbEncodingSave);
    // The encoding read shows what was detected ("Latin-1 (Windows-1252)", not "ASCII").
    std::vector<std::string> names;
    tEdiParser::AssignEncodings(names);
    for (int i = 0; i < cbEncodingLoad->count() && i < static_cast<int>(names.size()); ++i)
      cbEncodingLoad->setItemText(i, Q(names[static_cast<std::size_t>(i)]));
    const int read = static_cast<int>(fInterchange->Encoding_Load);
    if (read > 0 && read < cbEncodingLoad->count() && !fInterchange->Rows.Empty())
      cbEncodingLoad->setItemText(read, QString::fromStdString(ReadEncodingName(*fInterchange)));
    cbEncodingLoad->setCurrentIndex(static_cast<int>(fInterchange->Encoding_Load));
    cbEncodingSave->setCurrentIndex(static_cast<int>(fInterchange->Encoding_Save));
  }
}

void TfFrameFileViewer::StepHistory(tHistoryStep step) {
  if (!fInterchange || fLoad) return;
  // The row the change was made in stays selected and in view.
  const tChange* last = fInterchange->Changes->Last();
  const int keep = last && last->RowPos >= 0 ? last->RowPos : std::max(dg->currentIndex().row(), 0);
  (fInterchange.get()->*step)();  // validates again what the step can change
  ShowInterchange(keep);
  UpdateEditState();
}

void TfFrameFileViewer::aUndoExecute() {
  // An edit not applied is the last change: Undo gives it up, as Escape does.
  if (EditPending()) {
    bRowEditCancelClick();
    return;
  }
  StepHistory(&tInterchange::Undo);
}

void TfFrameFileViewer::aRedoExecute() {
  if (EditPending()) return;  // bringing a change back would drop the edit in the editor
  StepHistory(&tInterchange::Redo);
}

void TfFrameFileViewer::aReloadExecute() {
  if (fLoad) return;
  if (Modified() && !AskYesNo(cAskLooseChangesText, cAskLooseChangesCaption)) return;
  doEinlesen();
}

void TfFrameFileViewer::aSaveExecute() {
  if (!fInterchange || !fFileLoaded || fLoad) return;
  ApplyPendingEdit();  // what the editor shows is saved, not the row as it was
  const std::string path = fFilename.toStdString();
  // Someone else changed the file read here since: overwrite it, take theirs, or neither.
  if (path == fInterchange->Filename) {
    if (const tFileStamp now = StampOf(path); now != fInterchange->FileStamp) {
      const QString text = (now.Exists ? cAskDiskChangedText : cAskDiskGoneText).arg(fFilename);
      switch (AskDiskChange(text, cAskDiskCaption, now.Exists)) {
        case dcaOverwrite:
          break;
        case dcaReload:
          doEinlesen();
          return;
        case dcaCancel:
          return;
      }
    }
  }
  WordFileErrors([&] { fInterchange->SaveToFile(path); });
  WatchFile();
  UpdateEditState();
}

void TfFrameFileViewer::aSaveAsExecute() {
  if (!fInterchange || !fFileLoaded || fLoad) return;
  ApplyPendingEdit();
  tSaveLayout layout = slAsRead;
  const QString name = AskSaveAsName(layout);
  if (name.isEmpty()) return;
  // the name changes once the file is written
  WordFileErrors([&] { fInterchange->SaveToFile(name.toStdString(), layout); });
  fFilename = name;
  WatchFile();
  // Laid out anew, the rows begin on other lines.
  if (layout != slAsRead) fLines = FileLinesInBytes(*fInterchange, fInterchange->SaveToString(), ediEnc_Auto);
  if (auto* w = window(); w && w != this) w->setWindowTitle(fFilename);
  ShowInterchange();
  UpdateEditState();
}

// ---- trees

void TfFrameFileViewer::aOpenAllExecute() {
  tvMsg->expandAll();
}

void TfFrameFileViewer::aCloseAllExecute() {
  tvMsg->collapseAll();
}

void TfFrameFileViewer::aOpenUsedExecute() {
  tvMsg->collapseAll();
  for (int i = 0; i < fMsgModel->NodeCount(); ++i) {
    const tClonedMessageEntry* node = (*fCurrent->ClonedMessageDefinition)[i];
    if (!node->MessageRows.Empty() && node->Parent) tvMsg->expand(fMsgModel->IndexOf(node->Parent));
  }
}

void TfFrameFileViewer::aMarkRowsExecute() {
  auto* node = fMsgModel->Node(tvMsg->currentIndex());
  if (!node || node->MessageRows.Empty()) return;
  const int first = node->MessageRows.FirstIndex(), last = node->MessageRows.LastIndex();
  dg->setCurrentIndex(fModel->index(first, 0));
  dg->selectionModel()->select(QItemSelection(fModel->index(first, 0), fModel->index(last, 1)),
                               QItemSelectionModel::ClearAndSelect);
}

void TfFrameFileViewer::aMarkTreeNodeExecute() {
  if (!fInterchange) return;
  fFollowingRow = true;
  const struct tDone {
    bool& Flag;
    ~tDone() { Flag = false; }
  } done{fFollowingRow};
  const int r = dg->currentIndex().row();
  if (r < 0 || r >= fInterchange->Rows.Count()) return;
  tTextRow* row = fInterchange->Rows[r];
  // The row's message first: only the message shown has its tree made (MessageTree).
  if (InMessage(*row) && row->MessageBase != fCurrent) {
    if (const QModelIndex m = fIntModel->IndexOf(static_cast<const tMessage*>(row->MessageBase)); m.isValid())
      tvInt->setCurrentIndex(m);
  }
  if (row->ClonedMessageEntry && row->MessageBase) {
    if (const QModelIndex node = fMsgModel->IndexOf(row->ClonedMessageEntry); node.isValid()) {
      const QSignalBlocker block(tvMsg->selectionModel());
      tvMsg->setCurrentIndex(node);
      tvMsg->scrollTo(node);
      ShowSelectionErrors();
    }
    return;
  }
  const std::string tag = row->Tag();
  if (tag == "UNA" || tag == "UNB" || tag == "UNZ") {
    if (fIntModel->rowCount() > 0) tvInt->setCurrentIndex(fIntModel->index(0, 0));
    tvInt->setFocus();
  } else if (tag == "UNG" || tag == "UNE") {
    tvInt->setFocus();
    if (const QModelIndex cur = tvInt->currentIndex(); fIntModel->Level(cur) > itlGroup)
      tvInt->setCurrentIndex(cur.parent());
  }
}

void TfFrameFileViewer::SelectMessage(const tMessage* msg) {
  if (!msg || !fInterchange) return;
  for (const QModelIndex& at : fIntModel->All()) {
    const tMessage* m = fIntModel->Message(at);
    if (!m || m->MsgIndex != msg->MsgIndex) continue;
    if (tvInt->currentIndex() == at) return;
    const int index = m->Rows.Empty() ? 0 : m->Rows.First()->InterchangeIdx;
    tvInt->setCurrentIndex(at);
    dg->setCurrentIndex(fModel->index(index, 1));
    if (index > 30) dg->verticalScrollBar()->setValue(index - 3);
    return;
  }
}

// ---- layout

void TfFrameFileViewer::DoShowTree(bool aVisible) {
  aShowTree->setChecked(aVisible);
  pTree->setVisible(aVisible);
  if (!aVisible) aMarkTreeNode->setChecked(false);
}

void TfFrameFileViewer::DoShowForm(bool aVisible) {
  aShowForm->setChecked(aVisible);
  pc->setVisible(aVisible);
}

void TfFrameFileViewer::DoShowMsgTopOrLeft(bool aVer) {
  aMsgTopOrLeft->setChecked(aVer);
  splRows->setOrientation(aVer ? Qt::Horizontal : Qt::Vertical);
  const int total = aVer ? splRows->width() : splRows->height();
  splRows->setSizes({total / 2, total / 2});
}

void TfFrameFileViewer::DoShowErrorPanel(bool aVisible) {
  pRowError->setVisible(aVisible);
  pMDError->setVisible(aVisible);
}

void TfFrameFileViewer::LoadRowColors() {
  tSettingEntry* colors = RowColorSettings();
  tRowStyle& s = fRowStyle;
  QColor* targets[] = {&s.Structure,   &s.StructureOdd, &s.Master,   &s.MasterOdd, &s.Selector,
                       &s.SelectorOdd, &s.Multi,        &s.MultiOdd, &s.Unknown,   &s.UnknownOdd};
  for (int i = 0; i < 10 && i < colors->Childs().Count(); ++i) *targets[i] = colors->Childs()[i]->ColorValue();
  dg->viewport()->update();
}

QString TfFrameFileViewer::LongestLevelText() const {
  QString longest = "1:1:1 #2";
  if (!fInterchange || fInterchange->Groups.Empty() || fInterchange->Groups[0]->Messages.Empty()) return longest;
  const tMessageBase* m = fCurrent ? fCurrent : fInterchange->Groups[0]->Messages[0];
  for (const tTextRow* r : m->Rows) {
    QString s = Q(r->VisInfo.LevelStr(false));
    if (r->VisInfo.IsSelector) s += "#" + QString::number(r->VisInfo.Iteration);
    if (s.length() > longest.length()) longest = s;
  }
  return longest;
}

void TfFrameFileViewer::StandardSizing() {
  const tFontAndStyle& look = FontAndStyle();
  QFont f = font();
  dg->setFont(f);
  dg->verticalHeader()->setDefaultSectionSize(look.GridRowHeight());
  dg->setColumnWidth(0, static_cast<int>(LongestLevelText().length() * look.FontAvgWidth()) + 8);
  // The structure panel V wide, the rows 1.8 V, the field form the rest of 6 V.
  const int v = static_cast<int>(look.FontAvgWidth() * 30);
  const int rows = static_cast<int>(v * 1.8);
  splStructureTree->setSizes({v, 5 * v});
  splRows->setSizes({rows, 5 * v - rows});
  if (QWidget* w = window(); w != this && w->isWindow() && !w->isMaximized()) {
    int width = std::max(w->width(), 6 * v);
    if (const QScreen* screen = w->screen()) width = std::min(width, screen->availableGeometry().width());
    w->resize(width, w->height());
  }
}

void TfFrameFileViewer::FixedRecordSizing() {
  const tFontAndStyle& look = FontAndStyle();
  for (QWidget* w : std::initializer_list<QWidget*>{dg, eRowText}) {
    QFont f = font();  // the frame's size, which follows the font size setting
    f.setFamily(look.BlockFontName());
    f.setStyleHint(QFont::Monospace);
    w->setFont(f);
  }
  const QFontMetrics fm(dg->font());
  dg->setColumnWidth(0, fm.horizontalAdvance(LongestLevelText()) + 8);
  const int rowsWidth =
      fm.horizontalAdvance(QString(132, '0')) + dg->columnWidth(0) + (dg->width() - dg->viewport()->width()) + 3 + 10;
  // The field form: names and values of up to 40 characters side by side.
  const int pageWidth = static_cast<int>(std::max(look.BlockFontAvgWidth() * 50, look.FontAvgWidth() * 85));
  const int treeWidth = pTree->isVisible() ? pTree->width() : 0;
  splRows->setSizes({rowsWidth, pageWidth});
  if (QWidget* w = window(); w != this && w->isWindow() && !w->isMaximized()) {
    int width = rowsWidth + pageWidth + treeWidth;
    if (const QScreen* screen = w->screen()) width = std::min(width, screen->availableGeometry().width());
    w->resize(width, w->height());
  }
}

void TfFrameFileViewer::AdjustScreenToFontSize() {
  LoadRowColors();
  ApplyLanguage();
  const tFontAndStyle& look = FontAndStyle();
  QFont f = font();
  f.setPointSize(look.FontSize());
  setFont(f);
  for (QWidget* w : {pSearch, pEditor}) w->setFixedHeight(look.PanelHeight());
  lSearch->setFixedWidth(static_cast<int>(lSearch->text().length() * look.FontAvgWidth()) + 4);
  dg->verticalHeader()->setDefaultSectionSize(look.GridRowHeight());
  if (fInterchange && dg->currentIndex().row() < fInterchange->Rows.Count() && fInterchange->Rows.Count() > 0) {
    if (fInterchange->IsVDA)
      FixedRecordSizing();
    else
      StandardSizing();
    ShowRowDetails(std::max(dg->currentIndex().row(), 0));
  } else {
    StandardSizing();
  }
}

void TfFrameFileViewer::ApplyLanguage() {
  const bool de = FontAndStyle().German();
  struct tText {
    QAction* action;
    const char *deCaption, *deHint, *enCaption, *enHint;
  };
  const tText texts[] = {
      {aMarkRows, "Markiere Zeilen", "", "mark rows", ""},
      {aCloseAll, "Alle schließen", "", "close all", ""},
      {aOpenAll, "Alle öffnen", "", "open all", ""},
      {aOpenUsed, "Alle Verwendeten", "", "open used", ""},
      {aReload, "Neu Laden", "Nachricht erneut laden", "reload", "reload the message"},
      {aSave, "Speichern", "Datei Speichern", "save", "save file"},
      {aSaveAs, "Speichern unter", "Datei unter anderem Namen speichern", "save as", "save file as"},
      {aFormInfo, "Info", "", "info", ""},
      {aMarkTreeNode, "Zeige Eintrag", "Nachrichtenzeile im Baum anzeigen", "show tree node",
       "show message row in message tree"},
      {aUndo, "Rückgängig", "", "undo", ""},
      {aRedo, "Wiederherstellen", "", "redo", ""},
      {aSynchronizeFiles, "Synchronisieren", "In allen Fenstern mit gleicher Message auf die gleiche Zeile springen",
       "sync files", "syncs all windows to the same row based on the segment"},
      {aSourceCode, "Quellcode", "Erzeuge Quellcode für Parser", "Sourcecode", "Generate sourcecode"},
      {aMsgTopOrLeft, "Ausrichtung", "Zeigt die Nachrichtenzeilen oben oder links an.", "Alignment",
       "Shows the message-rows on the left side or on the top."},
      {aShowTree, "Strukturbaum anzeigen", "", "Show Messagetree", ""},
      {aShowForm, "Felder anzeigen", "", "Show Fields", ""},
      {aNextError, "Nächster Fehler", "Nächste Zeile mit Fehler (F8)", "next error", "next row with an error (F8)"},
      {aPreviousError, "Vorheriger Fehler", "Vorherige Zeile mit Fehler (Umschalt+F8)", "previous error",
       "previous row with an error (Shift+F8)"},
      {aGoToLine, "Gehe zu Zeile…", "Zu einer Zeile der Datei gehen (Strg+G)", "go to line…",
       "go to a line of the file (Ctrl+G)"},
      {aEditRow, "Zeile bearbeiten", "In den Zeileneditor (F2)", "edit row", "into the row editor (F2)"},
      {aFind, "Suchen", "", "find", ""},
      {aFindNext, "Weitersuchen", "", "find next", ""},
      {aFindPrevious, "Rückwärts suchen", "", "find previous", ""},
  };
  for (const tText& t : texts) {
    t.action->setText(QString::fromUtf8(de ? t.deCaption : t.enCaption));
    const QString hint = QString::fromUtf8(de ? t.deHint : t.enHint);
    t.action->setToolTip(hint.isEmpty() ? t.action->text() : hint);
  }
  lSearch->setText(de ? "suche" : "search");
  pc->setTabText(0, "Segment");
  pc->setTabText(1, de ? "Protokoll" : "log");
  emit fModel->headerDataChanged(Qt::Horizontal, 0, 1);  // the grid's column titles
  mEncoding->setTitle(de ? "Kodierung" : "encoding");
  cbEncodingLoad->setToolTip(de ? "Kodierung beim Lesen" : "encoding read");
  cbEncodingSave->setToolTip(de ? "Kodierung beim Speichern" : "encoding saved");
  tvInt->viewport()->update();  // the group captions
  mNavigate->setTitle(de ? "&Gehe zu" : "&Go");
  cAskLooseChangesText = de ? QString::fromUtf8("Die Änderungen an der Nachricht gehen verloren!\nTrotzdem neu laden?")
                            : QString("There are changes that will be lost!\nLoad anyway");
  cAskLooseChangesCaption = de ? QString::fromUtf8("Sicherheitshinweis!") : QString("Warning! Changes will be lost");
  cNotRead = de ? QString(" (nicht gelesen)") : QString(" (not read)");
  cReading = de ? QString::fromUtf8(" (wird gelesen …)") : QString::fromUtf8(" (reading …)");
  cDiskChanged = de ? QString::fromUtf8("Die Datei wurde von einem anderen Programm geändert.")
                    : QString("The file was changed by another program.");
  cDiskChangedEdits =
      de ? QString::fromUtf8(
               "Die Datei wurde von einem anderen Programm geändert. Neu laden verwirft Ihre "
               "Änderungen, Speichern fragt vorher.")
         : QString("The file was changed by another program. Reloading drops your changes; saving asks first.");
  cDiskGone = de ? QString::fromUtf8("Die Datei wurde gelöscht oder umbenannt. Speichern schreibt sie wieder.")
                 : QString("The file was deleted or renamed. Saving writes it again.");
  cAskDiskChangedText = de ? QString::fromUtf8(
                                 "%1 wurde seit dem Einlesen von einem anderen Programm geändert.\n"
                                 "Überschreiben, neu laden (Ihre Änderungen gehen verloren) oder abbrechen?")
                           : QString(
                                 "%1 was changed by another program since it was read.\n"
                                 "Overwrite it, reload it (your changes are lost) or cancel?");
  cAskDiskGoneText = de ? QString::fromUtf8(
                              "%1 wurde seit dem Einlesen gelöscht oder umbenannt.\n"
                              "Wieder schreiben oder abbrechen?")
                        : QString("%1 was deleted or renamed since it was read.\nWrite it again or cancel?");
  cAskDiskCaption = de ? QString::fromUtf8("Datei geändert") : QString("File changed");
  cOverwrite = de ? QString::fromUtf8("Überschreiben") : QString("Overwrite");
  cWriteAgain = de ? QString("Wieder schreiben") : QString("Write again");
  cReload = de ? QString("Neu laden") : QString("Reload");
  cCancel = de ? QString("Abbrechen") : QString("Cancel");
  bDiskReload->setText(cReload);
  bDiskIgnore->setText(de ? QString("Ignorieren") : QString("Ignore"));
  aSourceCode->setVisible(false);
}

}  // namespace velmora::gui
