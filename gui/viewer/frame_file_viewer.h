#pragma once

// The file viewer frame: one parsed and validated interchange with its structure trees, the
// rows grid, the error texts, the row editor and the field form of the selected segment.

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "message/file_access.h"
#include "message/file_layout.h"
#include "message/interchange_file.h"
#include "viewer/row_style.h"

class QAction;
class QComboBox;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSplitter;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QTreeView;

namespace velmora::edifact {
class tEDIFact;
}
namespace velmora::message {
class tInterchange;
class tMessageBase;
class tMessage;
class tTextRow;
class tVisSegment;
struct tRowFinding;
}  // namespace velmora::message

namespace velmora::gui {

class tViewVCL;
class tRowsModel;
class tRowsDelegate;
class tInterchangeTreeModel;
class tMessageTreeModel;

class TfFrameFileViewer : public QWidget {
  Q_OBJECT
 public:
  explicit TfFrameFileViewer(QWidget* parent = nullptr);
  ~TfFrameFileViewer() override;

  void Init(edifact::tEDIFact* aEdiFact);
  void DeInit();
  void ClearScreen();
  // Reads Filename, validates and shows it. A file that cannot be read or parsed leaves what
  // is shown, and its edits, as they were; until a file has been read there is nothing to save.
  // A file of BackgroundFrom bytes or more is read and checked on another thread: its first
  // rows show at once (a first read, ReadInterchangeHead, replacing nothing else), a bar shows
  // how far the reading is and offers Cancel, and nothing can be edited or saved until the
  // whole file is shown; OnLoadEnded tells how it ended.
  void doEinlesen();
  qint64 BackgroundFrom = qint64{2} << 20;
  // Whether a file is being read on another thread.
  bool Loading() const { return fLoad != nullptr; }
  // Asks the reading on another thread to stop; it ends as stopped soon after (OnLoadEnded).
  void CancelLoad();
  enum tLoadEnd { leLoaded, leFailed, leStopped };
  // Called when a reading on another thread ended, after the file is shown (leLoaded) or the
  // error was shown (leFailed); on leFailed and leStopped the frame holds what it held before,
  // nothing when the file was being read for the first time.
  std::function<void(tLoadEnd)> OnLoadEnded;
  // Where the error of a reading on another thread goes; unset, it is the error box.
  std::function<void(const QString& text)> OnLoadError;
  // Whether the frame holds a file read (or written) by it: what Save and Save As need.
  bool FileLoaded() const { return fFileLoaded; }
  // Looks at the file on disk again (what the file watcher does when it changes): the bar
  // offering a reload shows while it differs from the file as read or last saved.
  void CheckFileOnDisk();
  void Search(const QString& Text);
  void AdjustScreenToFontSize();
  void SelectMessage(const message::tMessage* msg);
  void DoShowMsgTopOrLeft(bool aVer);
  void DoShowTree(bool aVisible);
  void DoShowForm(bool aVisible);
  void DoShowErrorPanel(bool aVisible);

  message::tInterchange* Interchange() const { return fInterchange.get(); }
  QString Filename() const { return fFilename; }
  void SetFilename(const QString& f) { fFilename = f; }
  int SelectedRow() const { return fSelectedRow; }
  int PosMode() const { return fRowStyle.PosMode; }
  int ViewMode() const { return fRowStyle.ViewMode; }
  message::tMessageBase* Current() const { return fCurrent; }

  // Whether the row editor holds a text other than the selected row's (typed, or made in the
  // segment form) that is not applied yet.
  bool EditPending() const;
  // Whether anything would be lost on closing: recorded changes, or an edit not applied.
  bool Modified() const;
  // Applies the row editor's text to the selected row when it differs (EditPending); returns
  // the number of rows the edit added (ApplyEditorText).
  int ApplyPendingEdit();
  // The 1-based line of the file a row begins on, as velmora-cli check prints it.
  int RowLine(int row) const;
  // Selects row (InterchangeIdx) in the grid and brings it into view; focus stays where it is.
  void GoToRow(int row);
  // The next (or previous) row holding an error, wrapping round the file; warnings when the
  // file has no error. The status line tells which of how many it is.
  void StepFinding(bool forward);
  // The row beginning on line (or the last before it), selected.
  void GoToLine(int line);

  // Row background by cardinality and parity.
  QColor RowColor(const message::tTextRow& row) const { return fRowStyle.Color(row); }
  // The text of the first grid column for a row in the current position mode.
  QString PosText(const message::tTextRow& row) const { return fRowStyle.PosText(row, fInterchange.get()); }

  // Controls, for the window around the frame and for tests.
  QTreeView* tvInt = nullptr;  // over IntModel()
  QTreeView* tvMsg = nullptr;  // over MsgModel()
  // The findings of the message, group or file chosen in the interchange tree (of the message
  // tree's node while that has focus), one entry each; an entry clicked or chosen with Enter
  // selects its row (its data: the row, Qt::UserRole).
  QListWidget* MDError = nullptr;
  QLabel* lSearch = nullptr;
  QLineEdit* eSearch = nullptr;
  QTableView* dg = nullptr;
  QPlainTextEdit* RowError = nullptr;
  QTabWidget* pc = nullptr;
  QLineEdit* eRowText = nullptr;
  QPushButton* bRowEditOK = nullptr;
  QPushButton* bRowEditCancel = nullptr;
  QScrollArea* sbSegments = nullptr;
  QWidget* myPaintBox = nullptr;
  QPlainTextEdit* mLog = nullptr;
  QComboBox* cbEncodingLoad = nullptr;
  QComboBox* cbEncodingSave = nullptr;
  QToolBar* ToolBar = nullptr;  // the file commands, the first of the bars
  QWidget* ToolBars = nullptr;  // the bars, wrapping
  QMenu* mEncoding = nullptr;   // the interchange tree's encoding submenu
  // The bar shown above the panels while a file is read on another thread: text, progress, Cancel.
  QWidget* pLoading = nullptr;
  QLabel* lLoading = nullptr;
  QProgressBar* pbLoading = nullptr;
  QPushButton* bLoadCancel = nullptr;
  // The bar shown above the panels when the file changed on disk: its text, Reload, Ignore.
  QWidget* pDiskChange = nullptr;
  QLabel* lDiskChange = nullptr;
  QPushButton* bDiskReload = nullptr;
  QPushButton* bDiskIgnore = nullptr;
  QAction *aReload, *aSave, *aSaveAs, *aOpenAll, *aOpenUsed, *aCloseAll, *aMarkRows, *aMarkTreeNode, *aShowTree,
      *aMsgTopOrLeft, *aShowForm, *aUndo, *aRedo, *aInfoMessage, *aFormInfo, *aSynchronizeFiles, *aSourceCode, *aFind,
      *aFindNext, *aFindPrevious, *aNextError, *aPreviousError, *aGoToLine, *aEditRow;
  QMenu* mNavigate = nullptr;  // the moves between findings and rows, for the window's menu bar

  // The timer that builds the segment form 300 ms after the last row change.
  QTimer* TimerFormular = nullptr;
  tViewVCL* Visualizer() const { return fVisualizer.get(); }
  tInterchangeTreeModel* IntModel() const { return fIntModel; }
  tMessageTreeModel* MsgModel() const { return fMsgModel; }

  // Asked before a reload loses recorded changes; replaceable for tests.
  std::function<bool(const QString& text, const QString& caption)> AskYesNo;
  // Asked when Save finds the file changed on disk since it was read (canReload false: it is
  // gone); replaceable for tests.
  enum tDiskChangeAnswer { dcaOverwrite, dcaReload, dcaCancel };
  std::function<tDiskChangeAnswer(const QString& text, const QString& caption, bool canReload)> AskDiskChange;
  // Asks for the Save As file name and the layout to write; empty cancels. Replaceable for tests.
  std::function<QString(message::tSaveLayout& layout)> AskSaveAsName;
  // Asks for a line to go to (1 to last, current proposed); 0 cancels. Replaceable for tests.
  std::function<int(int current, int last)> AskLine;
  // Short news for the status line of the window around the frame (a search that found nothing).
  std::function<void(const QString&)> OnStatus;

 public slots:
  // Shows the rows and trees, the row at keepRow (or the last) selected and in view.
  void ShowInterchange(int keepRow = 0);
  void ShowRowDetails(int aRow);
  void UpdateEditState();
  // The first row from the current one on holding the search text (any case).
  void FindText();
  // The next (or previous) row after the current one holding the search text, the search
  // wrapping at the end; a miss says so in the status line and colours the search box.
  void FindNext(bool forward = true);
  void bRowEditOKClick();
  void bRowEditCancelClick();
  void aReloadExecute();
  void aSaveExecute();
  void aSaveAsExecute();
  void aUndoExecute();
  void aRedoExecute();
  void aOpenAllExecute();
  void aOpenUsedExecute();
  void aCloseAllExecute();
  void aMarkRowsExecute();
  void aMarkTreeNodeExecute();
  void aNextErrorExecute();
  void aPreviousErrorExecute();
  void aGoToLineExecute();
  void aEditRowExecute();

 protected:
  void changeEvent(QEvent* e) override;

 private slots:
  void tvIntChange();
  void tvMsgChange();
  void dgCurrentChanged(int newRow);
  void dgHeaderClicked(int section);
  void eRowTextChange(const QString& text);
  void TimerFormularTimer();
  void VisualizerRowUpdated(message::tVisSegment* seg);

 private:
  // Undo or Redo of the last change, validated again, its row kept in view.
  using tHistoryStep = void (message::tInterchange::*)();
  void StepHistory(tHistoryStep step);
  // Selects and shows the first row holding the search text, looking from row start on (start
  // included when forward); false when no row holds it.
  bool FindFrom(int start, bool forward);
  // The message tree and the trees' pictures after an edit (the message's type may have changed).
  void RefreshTreesAfterEdit();
  // Applies the editor's text to the selected row and shows the result: the rows and trees
  // anew when the text held several segments and became as many rows.
  int ApplyEditorText();
  void BuildControls();
  void BuildActions();
  void BuildToolBars();
  void BuildStructurePanel();
  void BuildRowsPanel();
  void BuildEditorPage();
  void BuildDiskChangeBar();
  void BuildLoadingBar();
  // A new interchange to read the file into, set up as the frame's are.
  std::unique_ptr<message::tInterchange> NewReadInterchange() const;
  // Shows read, a file read whole (or written), in place of what was shown, the user's row kept.
  void TakeRead(std::unique_ptr<message::tInterchange> read, message::tFileLines lines);
  void StartBackgroundLoad(std::unique_ptr<message::tInterchange> read, const std::string& path);
  // The end of a reading on another thread, on the frame's thread.
  void FinishBackgroundLoad();
  void EndLoad(tLoadEnd end);
  void ArrangePanels();
  // Watches the file read or written (its target and folder) for changes by others.
  void WatchFile();
  void ApplyLanguage();
  void LoadRowColors();
  void ShowSelectionErrors();
  void SetRowTextQuiet(const QString& text);
  void StandardSizing();
  void FixedRecordSizing();
  QString LongestLevelText() const;
  void SetGridRowCount();
  // The findings shown in MDError, with a first line naming what they belong to.
  void ShowFindingList(const QString& title, const std::vector<message::tRowFinding>& findings, std::size_t total);
  void FindingChosen(QListWidgetItem* item);
  // The segment form's fields after the row editor in the Tab order.
  void ChainFormFields();
  void MarkFocusedPanes();
  // Whether fLines are those of the rows held.
  bool LinesKnown() const { return gui::LinesKnown(&fLines, fInterchange.get()); }
  // Takes read as the interchange held (nullptr: none), the grid told at once.
  void HoldInterchange(std::unique_ptr<message::tInterchange> read);
  // The grid reads the rows held anew.
  void ResetRows();

  int fSelectedRow = 0;
  edifact::tEDIFact* fEdiFact = nullptr;                // borrowed
  std::unique_ptr<message::tInterchange> fInterchange;  // owned
  message::tMessageBase* fCurrent = nullptr;            // borrowed from the interchange
  std::unique_ptr<tViewVCL> fVisualizer;                // owned
  QString fFilename;
  message::tFileLines fLines;  // where the rows are in the file as read (or saved laid out anew)
  const void* fFindingSource = nullptr;
  bool fListChosen = false;    // an entry of MDError was chosen: the trees following its row keep the list
  bool fFollowingRow = false;  // the trees are being moved to the current row  // what MDError lists (a message, group,
                               // node or the interchange)
  bool fInUpdate = false;
  bool fFileLoaded = false;                // the interchange holds the file read or saved
  QFileSystemWatcher* fWatcher = nullptr;  // owned through Qt
  struct tBackgroundLoad;
  std::unique_ptr<tBackgroundLoad> fLoad;  // the reading on another thread, while it runs
  QTimer* fLoadTimer = nullptr;            // shows its progress
  message::tFileStamp fIgnoredStamp;       // the change on disk the user chose to ignore
  QString cAskLooseChangesText, cAskLooseChangesCaption, cNotRead, cReading, cDiskChanged, cDiskChangedEdits, cDiskGone,
      cAskDiskChangedText, cAskDiskGoneText, cAskDiskCaption, cOverwrite, cWriteAgain, cReload, cCancel;
  message::tTextRow* fTimerUpdateRow = nullptr;  // borrowed
  tRowStyle fRowStyle;                           // how the grid shows rows: the modes, the colours, fLines

  tRowsModel* fModel = nullptr;                // owned through Qt
  tInterchangeTreeModel* fIntModel = nullptr;  // owned through Qt
  tMessageTreeModel* fMsgModel = nullptr;      // owned through Qt
  tRowsDelegate* fDelegate = nullptr;          // owned through Qt
  QSplitter* splStructureTree = nullptr;
  QSplitter* splRows = nullptr;
  QWidget* pTree = nullptr;
  QWidget* pMessageRec = nullptr;
  QWidget* pRowError = nullptr;
  QWidget* pMDError = nullptr;
  QWidget* pSearch = nullptr;
  QWidget* pEditor = nullptr;
};

}  // namespace velmora::gui
