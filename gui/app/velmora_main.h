#pragma once

// The main window: a small window with the main menu and a one-line status bar. It owns the
// release database of the process, opens files (open dialog, drops, command line, a later
// instance), keeps language, font size and style of the whole user interface and lists the
// open windows in its window menu.

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

class QAction;
class QActionGroup;
class QFileDialog;
class QLabel;
class QListWidget;
class QTranslator;
class QMenu;
class QTimer;
class QUrl;

namespace velmora::edifact {
class tEDIFact;
}

namespace velmora::gui {

class TfSetting;
class tSingleInstance;

class TVelmoraMain : public QMainWindow {
  Q_OBJECT
 public:
  explicit TVelmoraMain(QWidget* parent = nullptr);
  // Releases the file windows still open, then the release database they borrow.
  ~TVelmoraMain() override;

  // Opens a file window for a command-line text: a file name, or "name:search:text" (looks
  // for the text) when name is an existing file and the whole text names none.
  void OpenFile(const QString& aText);
  // Opens a file window for a file name as it stands (the open dialog, a drop), looking for
  // aSearch when it is not empty; asks first when the file is open already.
  void OpenFileNamed(const QString& aFilename, const QString& aSearch = QString());
  // Splits "name:search:text" at the leftmost ":search:" whose name before it is an existing
  // file; false (the whole text the name) when the whole text exists or no such name does.
  static bool SplitOpenText(const QString& aText, QString& aFilename, QString& aOperation, QString& aParameter);
  // The text with a relative name of an existing file made absolute (for the hand-over to a
  // running instance, whose current folder differs).
  static QString AbsoluteOpenText(const QString& aText);
  // What the command line asks for: files (each as OpenFile), folders, "DIR folder [mask
  // [content]]", "OVERVIEW", "CODE"; also what a later instance hands over.
  void OpenParameters(const QStringList& aParameters);
  // Folder analysis windows are not there yet: the status line says so.
  void OpenFolderWindow(const QString& aFolder, const QString& aMask, const QString& aContent);
  // Measures the look's two fonts at aFontSize and stores the metrics in the look.
  void ComputeFontMetrics(int aFontSize);
  void ApplyMenuFont();
  // The embedded data file, then "Codelist.csv" of the current folder when present.
  void LoadReleaseDatabase();
  // Starts listening for later instances (see tSingleInstance).
  bool ListenForOtherInstances();
  // What the start-up timer does with the command-line parameters.
  void TimerStartupTimer();
  // The style of the look applied, the styles menu filled (what activation does).
  void FormActivate();
  void ShowStatus(const QString& aText);
  QString StatusText() const;
  static QString FileVersionText();

  edifact::tEDIFact* EDI() const { return fEDI.get(); }
  QString Version() const { return ver; }
  bool FormShowed() const { return fFormShowed; }
  // The command-line parameters the start-up timer works on (the program's by default).
  QStringList Parameters;

  // Modal questions and outside effects, replaceable for tests.
  std::function<bool(const QString& text, const QString& caption)> AskYesNo;
  // The files to open, the dialog starting in the folder given (the last one used when empty).
  std::function<QStringList(const QString& folder)> AskOpenFileNames;
  std::function<int(TfSetting& dialog)> RunSettingsDialog;
  std::function<bool(const QUrl& url)> OpenUrl;

  QMenu *File1 = nullptr, *mnEdifact = nullptr, *mAnzeige = nullptr, *mStile = nullptr, *mFenster = nullptr;
  QAction* Sprache1 = nullptr;  // the language item of the menu bar
  QAction *FileOpen1 = nullptr, *aDirectory = nullptr, *aExamples = nullptr, *FileExit1 = nullptr,
          *aEDIFACTVerzeichnis = nullptr, *aEDIFACTGrid = nullptr, *aCodeGenerator = nullptr, *aSettings = nullptr,
          *aFontInc = nullptr, *aFontDec = nullptr, *aRefresh = nullptr, *aAbout = nullptr, *EditCut1 = nullptr,
          *EditCopy1 = nullptr, *EditPaste1 = nullptr;
  QTimer* TimerStartup = nullptr;
  QLabel* StatusBar1 = nullptr;  // the status bar's one panel

 public slots:
  void FileOpen1Execute();
  void aFontIncExecute();
  void aFontDecExecute();
  void aRefreshExecute();
  void aEnglischExecute();
  void aSettingsExecute();
  void aExamplesExecute();
  void aAboutExecute();
  void aDirectoryExecute();
  void aEDIFACTVerzeichnisExecute();
  void aEDIFACTGridExecute();
  void aCodeGeneratorExecute();
  // The parameters handed over by a later instance.
  void CopyDataOpenFile(const QStringList& aParameters);

 protected:
  void showEvent(QShowEvent* e) override;
  // Quitting closes the file windows first, each asking about what it would lose; one kept
  // open (its question cancelled, its save failed) keeps the program running.
  void closeEvent(QCloseEvent* e) override;
  bool event(QEvent* e) override;
  void dragEnterEvent(QDragEnterEvent* e) override;
  void dropEvent(QDropEvent* e) override;

 private:
  void BuildMenus();
  void ApplyLanguage();
  void FillStylesMenu();
  void ViewsChanged();
  // The window's own font size grows by aDelta; every window follows.
  void ChangeFontSize(int aDelta);
  void NotAvailable(const QString& deWhat, const QString& enWhat);
  // Qt's own texts (dialog buttons, context menus) in the chosen language.
  void LoadQtTranslation();
  // Runs a command; an exception reaches the error display and the window stays usable.
  void Guarded(const std::function<void()>& command);

  std::unique_ptr<edifact::tEDIFact> fEDI;  // owned
  QString ver;
  bool fFormShowed = false;
  int fFontSize = 12;                    // the window's own size, which font larger/smaller start from
  tSingleInstance* fInstance = nullptr;  // owned through Qt
  // Hand-overs wait here while one is worked on (a question it asks runs the event loop), so
  // that they never nest; their errors go to one list window instead of a box each.
  std::deque<QStringList> fHandOvers;
  bool fHandingOver = false;
  QListWidget* fHandOverErrors = nullptr;  // owned through Qt; made at the first error
  void HandOverError(const QString& text);
  // Runs command, its error shown in a box, or listed while a hand-over is worked on.
  void GuardedOpen(const std::function<void()>& command);
  QActionGroup* fStyleGroup = nullptr;   // owned through Qt
  QString fReportedStyle;                // an unknown style reported once
  QLabel* fHint = nullptr;               // owned through Qt; the central widget
  QTranslator* fQtTranslator = nullptr;  // owned through Qt; installed while German is chosen
};

}  // namespace velmora::gui
