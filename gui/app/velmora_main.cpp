/*
 * Runs the main window from construction to shutdown. The constructor builds the widgets and then
 * loads the stored look and settings; the first showEvent labels and measures everything, loads
 * the release database and starts the timer for the start-up parameters. File requests from the
 * dialog, a drop, the command line or a later instance meet in OpenFileNamed, which gives a new
 * viewer the shared database before it reads. Language, fonts, settings and the list of windows
 * live in objects reached through FontAndStyle(), tGlobalSetting::Setting() and Views(), so a
 * command changes those first and then refreshes the widgets from them.
 */
#include "app/velmora_main.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLibraryInfo>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QTranslator>
#include <QUrl>
#include <cstdio>
#include <stdexcept>

#include <zip.h>

#include "app/about_box.h"
#include "app/setting_dialog.h"
#include "app/views.h"
#include "base/font_and_style.h"
#include "base/global_setting.h"
#include "base/guard.h"
#include "base/single_instance.h"
#include "base/styles.h"
#include "edifact/edifact.h"
#include "embedded_data.h"
#include "viewer/edi_file_viewer.h"

namespace velmora::gui {

namespace {

// The texts the font metrics are measured on.
const QString kHeightText = QString::fromUtf8("WjgXQ²JG");
const QString kWidthText = "abcdefghijklmnopqrstuvwxyz1234567890ABCQWW";  // 42 characters

// Sets caption and hint; a hint "short|long" gives the tool tip and the status tip.
void SetTexts(QAction* a, const QString& caption, const QString& hint = QString()) {
  a->setText(caption);
  // Three cases: "Kopieren|Markiertes Objekt ..." is split at the bar, a hint without a bar serves
  // as both tips, and with no hint the caption "C&opy" gives the tool tip "Copy" and an empty
  // status tip.
  const qsizetype bar = hint.indexOf('|');
  a->setToolTip(bar < 0 ? (hint.isEmpty() ? QString(caption).remove('&') : hint) : hint.left(bar));
  a->setStatusTip(bar < 0 ? hint : hint.mid(bar + 1));
}

// Unpacks a zip archive held in memory into folder, replacing files of the same names; entries
// whose names would leave the folder are skipped. Throws naming what failed.
void ExtractZip(std::span<const std::uint8_t> bytes, const QString& folder) {
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the bytes with the caller: libzip neither copies nor frees them, so they must
  // stay valid until the archive is closed.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
  if (!archive) {
    // A successful zip_open_from_source takes the source over and zip_close releases it; after a
    // failed open it still belongs to this function.
    if (source) zip_source_free(source);
    // Copied into a string before zip_error_fini, which may free the text the pointer refers to.
    const std::string why = zip_error_strerror(&error);
    zip_error_fini(&error);
    throw std::runtime_error("Cannot read the examples: " + why);
  }
  const QDir target(folder);
  const zip_int64_t n = zip_get_num_entries(archive, 0);
  for (zip_int64_t i = 0; i < n; ++i) {
    const QString name = QString::fromUtf8(zip_get_name(archive, static_cast<zip_uint64_t>(i), 0));
    // cleanPath resolves ".." first, so the prefix test on the next line sees where the entry
    // would really land: "../x" ends up beside the folder and is skipped. The test compares with
    // an absolute path, so folder has to be absolute and free of ".." itself.
    const QString path = QDir::cleanPath(target.filePath(name));
    // Directory entries end in '/' and need no work of their own, as mkpath below makes the
    // parents of each file. The '/' added to the prefix keeps a sibling such as "Examples2" from
    // passing for "Examples".
    if (name.endsWith('/') || !path.startsWith(target.absolutePath() + '/')) continue;
    QByteArray data;
    zip_stat_t st;
    zip_file_t* entry = zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) == 0
                            ? zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0)
                            : nullptr;
    if (entry) {
      data.resize(static_cast<qsizetype>(st.size));
      const zip_int64_t got = zip_fread(entry, data.data(), st.size);
      zip_fclose(entry);
      // The entry is closed by now and the pointer merely serves as a success flag; a short read
      // clears it, so that the check below throws instead of writing a truncated file.
      if (got != static_cast<zip_int64_t>(st.size)) entry = nullptr;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile out(path);
    if (!entry || !out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(data) != data.size()) {
      zip_close(archive);
      throw std::runtime_error(("Cannot write " + path + ": " + out.errorString()).toStdString());
    }
  }
  zip_close(archive);
}

}  // namespace

TVelmoraMain::TVelmoraMain(QWidget* parent) : QMainWindow(parent) {
  setObjectName("VelmoraMain");
  fFormShowed = false;
  // The first argument is the program itself and is dropped. The list is read when the window is
  // first shown and again when the timer fires, so it can be replaced before that.
  Parameters = QCoreApplication::arguments().mid(1);

  AskYesNo = [this](const QString& text, const QString& caption) {
    return QMessageBox::question(this, caption, text, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
  };
  // The language is asked for at each call, so the filter names follow a switch made while the
  // program runs. A cancelled dialog gives an empty list, which the callers' loops simply pass
  // over.
  AskOpenFileNames = [this](const QString& folder) {
    QFileDialog dlg(this, QString(), folder);
    dlg.setFileMode(QFileDialog::ExistingFiles);
    // Partners' files come with any ending or none: all files first, a typed name as it stands.
    const bool de = FontAndStyle().German();
    const QString all = de ? "Alle Dateien (*)" : "All files (*)";
    dlg.setNameFilters({all, (de ? "EDI-Dateien" : "EDI files") + QString(" (*.edi *.edifact *.txt *.dat *.vda)")});
    dlg.selectNameFilter(all);
    return dlg.exec() == QDialog::Accepted ? dlg.selectedFiles() : QStringList();
  };
  RunSettingsDialog = [](TfSetting& dialog) { return dialog.exec(); };
  OpenUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

  StatusBar1 = new QLabel;
  StatusBar1->setObjectName("StatusBar1");
  statusBar()->addWidget(StatusBar1, 1);

  TimerStartup = new QTimer(this);
  TimerStartup->setInterval(100);
  // Single shot: the parameters are worked through once, from the event loop, after the first
  // showEvent has returned.
  TimerStartup->setSingleShot(true);
  connect(TimerStartup, &QTimer::timeout, this, [this] { Guarded([this] { TimerStartupTimer(); }); });

  // Where to start: the keys and the drop, until files are open.
  fHint = new QLabel(this);
  fHint->setAlignment(Qt::AlignCenter);
  fHint->setWordWrap(true);
  fHint->setMargin(24);
  setCentralWidget(fHint);
  // Needs fHint to exist already, because BuildMenus ends in ApplyLanguage, which sets the hint's
  // text too. The stored language is not loaded yet at this point; showEvent applies the texts
  // again once it is.
  BuildMenus();
  setAcceptDrops(true);
  resize(640, 360);

  FontAndStyle().Load();
  tGlobalSetting::Setting().Load();
  // Created last but for its callbacks: showEvent takes a null fEDI as the sign that construction
  // is not finished.
  fEDI = std::make_unique<edifact::tEDIFact>();
  fEDI->OnLog = [this](const std::string& s) { ShowStatus(QString::fromStdString(s)); };
  Views().OnUpdate = [this] { ViewsChanged(); };
}

TVelmoraMain::~TVelmoraMain() {
  // Cleared first, since the callback captures this window and the deletions below can change the
  // registry.
  Views().OnUpdate = nullptr;
  // The file windows borrow the release database: they go first.
  const std::vector<TfEDIFileViewer*> open = Views().ViewsFile();
  for (TfEDIFileViewer* w : open) delete w;
}

void TVelmoraMain::BuildMenus() {
  // Each command goes through Guarded, so an exception thrown by a slot does not escape into Qt's
  // event dispatch.
  auto action = [this](void (TVelmoraMain::*slot)()) {
    auto* a = new QAction(this);
    connect(a, &QAction::triggered, this, [this, slot] { Guarded([this, slot] { (this->*slot)(); }); });
    return a;
  };
  FileOpen1 = action(&TVelmoraMain::FileOpen1Execute);
  FileOpen1->setShortcut(QKeySequence("Ctrl+O"));
  aDirectory = action(&TVelmoraMain::aDirectoryExecute);
  aExamples = action(&TVelmoraMain::aExamplesExecute);
  FileExit1 = new QAction(this);
  // Quitting is an ordinary close and so passes through closeEvent, where a file window can still
  // refuse it.
  connect(FileExit1, &QAction::triggered, this, &QWidget::close);
  aEDIFACTVerzeichnis = action(&TVelmoraMain::aEDIFACTVerzeichnisExecute);
  aEDIFACTGrid = action(&TVelmoraMain::aEDIFACTGridExecute);
  aCodeGenerator = action(&TVelmoraMain::aCodeGeneratorExecute);
  aSettings = action(&TVelmoraMain::aSettingsExecute);
  aFontInc = action(&TVelmoraMain::aFontIncExecute);
  aFontDec = action(&TVelmoraMain::aFontDecExecute);
  aRefresh = action(&TVelmoraMain::aRefreshExecute);
  aAbout = action(&TVelmoraMain::aAboutExecute);
  // The directory browser, the release comparison, the code generator and folder analysis
  // are not part of the program yet.
  for (QAction* a : {aDirectory, aEDIFACTVerzeichnis, aEDIFACTGrid, aCodeGenerator}) a->setEnabled(false);

  // Clipboard commands for the focused edit; in no menu.
  auto clipboard = [this](const char* member, const char* keys) {
    auto* a = new QAction(this);
    a->setShortcut(QKeySequence(keys));
    // The slot is looked up by name at run time on whatever widget has the focus; a widget without
    // a slot of that name leaves the command without effect. Just the pointer is captured, so
    // member has to be a string literal or live as long.
    connect(a, &QAction::triggered, this, [member] {
      if (QWidget* w = QApplication::focusWidget()) QMetaObject::invokeMethod(w, member);
    });
    // Adding the action to the window is what makes its shortcut work, as no menu holds it.
    addAction(a);
    return a;
  };
  EditCut1 = clipboard("cut", "Ctrl+X");
  EditCopy1 = clipboard("copy", "Ctrl+C");
  EditPaste1 = clipboard("paste", "Ctrl+V");

  QMenuBar* mb = menuBar();
  File1 = mb->addMenu(QString());
  File1->addActions({FileOpen1, aDirectory});
  File1->addSeparator();
  File1->addAction(aExamples);
  File1->addSeparator();
  File1->addAction(FileExit1);
  mnEdifact = mb->addMenu(QString());
  mnEdifact->addActions({aEDIFACTVerzeichnis, aEDIFACTGrid});
  mnEdifact->addSeparator();
  mnEdifact->addAction(aCodeGenerator);
  mAnzeige = mb->addMenu(QString());
  mAnzeige->addAction(aSettings);
  mStile = mAnzeige->addMenu("Stile");
  mAnzeige->addSeparator();
  mAnzeige->addActions({aFontInc, aFontDec, aRefresh});
  mFenster = mb->addMenu(QString());
  mFenster->addSeparator();
  mFenster->addAction(aAbout);
  // Up to date when it opens (a window saved under another name shows the new one).
  connect(mFenster, &QMenu::aboutToShow, this, [this] { Guarded([this] { Views().AdjustWindowMenu(mFenster); }); });
  // An action placed directly in the menu bar, with no menu below it: one click switches the
  // language.
  Sprache1 = mb->addAction(QString());
  connect(Sprache1, &QAction::triggered, this, [this] { Guarded([this] { aEnglischExecute(); }); });
  // Has to come last: it sets texts on the menus and actions made above without checking for null.
  ApplyLanguage();
}

// Sets every visible text anew from the current language, so it can be repeated at will;
// BuildMenus, showEvent and the language switch call it. An action or menu added in BuildMenus
// needs its text here as well.
void TVelmoraMain::ApplyLanguage() {
  const bool de = FontAndStyle().German();
  File1->setTitle(de ? "&Datei" : "&File");
  File1->menuAction()->setStatusTip(de ? "Dateibefehle" : "Fileoperations");
  mFenster->setTitle(de ? "&Fenster" : "&Window");
  // The caption names the language a click leads to, not the current one: "&English" while German
  // is shown.
  SetTexts(Sprache1, de ? "&English" : "&Deutsch", de ? "switch to english" : "Sprache auf deutsch umschalten");
  SetTexts(FileOpen1, de ? QString::fromUtf8("Ö&ffnen") : "&Open");
  SetTexts(aDirectory, de ? "Verzeichnis" : "Folder analysis");
  mnEdifact->setTitle(de ? "&Edifakt" : "&Edifact");
  SetTexts(aEDIFACTVerzeichnis, de ? "Informationen" : "&Info");
  SetTexts(aEDIFACTGrid, de ? "Versionen" : "&Releases");
  SetTexts(aCodeGenerator, de ? "Quellcode-Generator" : "Code-Generator");
  SetTexts(FileExit1, de ? "&Beenden" : "&Quit");
  SetTexts(EditCut1, de ? "&Ausschneiden" : "&Cut",
           de ? QString::fromUtf8("Ausschneiden|Markiertes Objekt in die Zwischenablage verschieben") : QString());
  SetTexts(EditCopy1, de ? "&Kopieren" : "C&opy",
           de ? QString::fromUtf8("Kopieren|Markiertes Objekt in die Zwischenablage kopieren") : QString());
  SetTexts(EditPaste1, de ? QString::fromUtf8("&Einfügen") : "&Paste",
           de ? QString::fromUtf8("Einfügen|Inhalt der Zwischenablage einfügen") : QString());
  SetTexts(aAbout, de ? "&Info" : "&About");
  mAnzeige->setTitle(de ? "&Anzeige" : "&View");
  SetTexts(aFontInc, de ? QString::fromUtf8("vergrößern") : "increase",
           de ? QString::fromUtf8("Schrift vergrößern") : "increase fontsize");
  SetTexts(aFontDec, de ? "verkleinern" : "decrease", de ? "Schrift verkleinern" : "decrease fontsize");
  SetTexts(aRefresh, de ? "Aktualisieren" : "Refresh");
  SetTexts(aExamples, de ? "Beispiele" : "Examples");
  SetTexts(aSettings, de ? "Einstellungen" : "Settings");
  mStile->setTitle(de ? "Stile" : "Styles");
  fHint->setText(de ? QString::fromUtf8("Datei öffnen: Strg+O, oder Dateien hierher ziehen.\n"
                                        "Beispiele: Datei → Beispiele.")
                    : QString::fromUtf8("Open a file: Ctrl+O, or drop files here.\nExamples: File → Examples."));
  LoadQtTranslation();
}

void TVelmoraMain::LoadQtTranslation() {
  const bool de = FontAndStyle().German();
  if (!fQtTranslator) fQtTranslator = new QTranslator(this);
  // Removed before anything else, so that repeated calls do not install it twice and a switch to
  // English leaves Qt's built-in texts. If the German file cannot be loaded, those texts stay as
  // well.
  QCoreApplication::removeTranslator(fQtTranslator);
  if (de &&
      fQtTranslator->load(QLocale(QLocale::German), "qtbase", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(fQtTranslator);
}

// ---- showing and activation

void TVelmoraMain::closeEvent(QCloseEvent* e) {
  // Works on a copy of the list, because a window that closes may leave the registry during the
  // loop. Windows closed before one refuses stay closed; the refusal merely keeps the rest and the
  // main window.
  const std::vector<TfEDIFileViewer*> open = Views().ViewsFile();
  for (TfEDIFileViewer* w : open) {
    if (!w->close()) {
      e->ignore();
      return;
    }
  }
  QMainWindow::closeEvent(e);
}

void TVelmoraMain::showEvent(QShowEvent* e) {
  QMainWindow::showEvent(e);
  // Qt sends this event on each showing. Texts and metrics are renewed each time, while the part
  // below the fFormShowed check runs once.
  if (!fEDI) return;
  ApplyLanguage();
  ComputeFontMetrics(FontAndStyle().FontSize());
  if (fFormShowed) return;
  ver = FileVersionText();
  setWindowTitle("Velmora " + ver);
  // Guarded on its own, so that a failed load is reported and the rest of the first showing still
  // happens. The load finishes before the timer can fire, hence start-up files find the database
  // in place.
  Guarded([this] { LoadReleaseDatabase(); });
  if (!Parameters.isEmpty()) TimerStartup->start();
  fFormShowed = true;
  ApplyMenuFont();
  // Window managers that never activate a window (or none at all) must not leave the
  // stored style unapplied and the styles menu empty.
  FormActivate();
}

bool TVelmoraMain::event(QEvent* e) {
  if (e->type() == QEvent::WindowActivate) FormActivate();
  return QMainWindow::event(e);
}

void TVelmoraMain::FormActivate() {
  const QString style = FontAndStyle().Style();
  // The order of the tests matters: nothing happens when the style is already active, otherwise
  // applying it is tried at each activation, and a failure is reported once per style name instead
  // of each time the window comes to the front.
  if (style != ActiveStyleName() && !ApplyStyle(style) && fReportedStyle != style) {
    fReportedStyle = style;
    ShowStatus((FontAndStyle().German() ? QString::fromUtf8("Stil nicht gefunden: ") : "Style not found: ") + style);
  }
  // Filled after the style was applied, so that the check mark lands on the style really in use;
  // being non-empty afterwards, the menu is not filled a second time.
  if (mStile->isEmpty()) FillStylesMenu();
}

void TVelmoraMain::FillStylesMenu() {
  fStyleGroup = new QActionGroup(this);
  fStyleGroup->setExclusive(true);
  for (const QString& name : StyleNames()) {
    QAction* a = mStile->addAction(name);
    a->setCheckable(true);
    a->setChecked(name == ActiveStyleName());
    fStyleGroup->addAction(a);
    connect(a, &QAction::triggered, this, [this, a] {
      Guarded([this, a] {
        // An '&' in an action's text marks a mnemonic and is no part of the style name. The choice
        // is stored after ApplyStyle has succeeded, so a style that cannot be applied is not
        // saved.
        const QString chosen = a->text().remove('&');
        if (!ApplyStyle(chosen)) return;
        FontAndStyle().SetStyle(chosen);
        FontAndStyle().Save();
        aRefreshExecute();  // forms built in the old style take the new colours
      });
    });
  }
}

QString TVelmoraMain::FileVersionText() {
#ifdef VELMORA_VERSION
  QStringList parts = QString(VELMORA_VERSION).split('.');
  while (parts.size() < 4) parts << "0";
  return parts.mid(0, 4).join('.');
#else
  return "No version specification";
#endif
}

// ---- status and metrics

void TVelmoraMain::ShowStatus(const QString& aText) {
  StatusBar1->setText(aText);
  // A way to watch the program from outside (the tests of the instance hand-over use it).
  static const bool echo = qEnvironmentVariableIsSet("VELMORA_ECHO_STATUS");
  if (echo) {
    std::fprintf(stdout, "%s\n", aText.toUtf8().constData());
    // Flushed line by line, because stdout is usually buffered in blocks when it goes to a pipe
    // and the reader would wait.
    std::fflush(stdout);
  }
}

QString TVelmoraMain::StatusText() const {
  return StatusBar1->text();
}

void TVelmoraMain::ComputeFontMetrics(int aFontSize) {
  tFontAndStyle& look = FontAndStyle();
  const QFontMetrics block(QFont(look.BlockFontName(), aFontSize));
  const int blockHeight = block.height();
  const int blockWidth = block.horizontalAdvance(kWidthText);
  const QFontMetrics normal(QFont(look.Fontname(), aFontSize));
  Q_UNUSED(kHeightText);  // a font's line height covers the tallest and deepest of its letters
  const int fontHeight = normal.height();
  const int width = normal.horizontalAdvance(kWidthText);
  // The line height is passed plain and with 40 and 120 percent added, fractions cut: 18 gives 18,
  // 25 and 39. The widths are averages in whole pixels over the 42 characters of kWidthText, so
  // 300 pixels give 7.0; a text of another length needs another divisor.
  look.SetFontInfo(aFontSize, fontHeight, fontHeight + static_cast<int>(0.4 * fontHeight),
                   fontHeight + static_cast<int>(1.2 * fontHeight), blockHeight, static_cast<double>(width / 42),
                   static_cast<double>(blockWidth / 42));
}

// Run ComputeFontMetrics first when the size changes: the font size and the status bar's height
// are both taken from the look, not from a parameter.
void TVelmoraMain::ApplyMenuFont() {
  const tFontAndStyle& look = FontAndStyle();
  QFont f = menuBar()->font();
  f.setPointSize(look.FontSize());
  menuBar()->setFont(f);
  for (QMenu* m : {File1, mnEdifact, mAnzeige, mStile, mFenster}) m->setFont(f);
  statusBar()->setFont(f);
  StatusBar1->setFont(f);
  statusBar()->setFixedHeight(look.FontHeight() + 2);
}

// ---- release database and start-up parameters

void TVelmoraMain::LoadReleaseDatabase() {
  const bool de = FontAndStyle().German();
  ShowStatus(de ? "Lade EDIFACT Daten" : "Load EDIFACT files");
  // A release is read when a file first names it: opening a file waits for one release, not all.
  fEDI->LoadFromMemoryOnDemand(EmbeddedDataFile(), EmbeddedDataReleaseStarts(), EmbeddedDataTexts());
  if (QFileInfo(QDir::current().filePath("Codelist.csv")).isFile())
    fEDI->LoadCustomCodeList(QDir::current().filePath("Codelist.csv").toStdString());
  ShowStatus(QString::number(fEDI->Releases.Count()) +
             (de ? " EDIFACT Versionen wurden geladen." : " EDIFACT releases loaded."));
}

void TVelmoraMain::TimerStartupTimer() {
  // Makes a direct call harmless while the timer is still pending: without the stop the parameters
  // would be opened a second time.
  TimerStartup->stop();
  OpenParameters(Parameters);
}

void TVelmoraMain::OpenParameters(const QStringList& aParameters) {
  if (aParameters.isEmpty()) return;
  // The first parameter alone decides, in upper or lower case: "dir in" asks for folder "in" with
  // mask "*.*" and no content, whereas "a.edi dir" is a list of two names.
  const QString first = aParameters[0].toUpper();
  // A file of a keyword's name in the current folder is a file.
  const bool keyword = !QFileInfo::exists(aParameters[0]);
  if (keyword && first == "OVERVIEW") {
    aEDIFACTGridExecute();
  } else if (keyword && first == "CODE") {
    NotAvailable("Quellcode-Generator", "code generator");
  } else if (keyword && first == "DIR") {
    OpenFolderWindow(aParameters.value(1), aParameters.value(2, "*.*"), aParameters.value(3));
  } else {
    // Each name is guarded by itself, so one file that fails does not keep the following ones from
    // being opened.
    for (const QString& p : aParameters) {
      if (QFileInfo(p).isDir())
        OpenFolderWindow(p, "*.*", QString());
      else
        GuardedOpen([this, p] { OpenFile(p); });
    }
  }
}

// ---- opening

bool TVelmoraMain::SplitOpenText(const QString& aText, QString& aFilename, QString& aOperation, QString& aParameter) {
  // Set before any test, so that each return of false leaves the whole text as the name and the
  // other two empty.
  aFilename = aText;
  aOperation.clear();
  aParameter.clear();
  // A name with colons ("invoice_2024-01-01T12:30.edi") is a name when it exists.
  if (aText.isEmpty() || QFileInfo::exists(aText)) return false;
  static const QString kSearch = ":search:";
  // Tries the markers from left to right until the text before one is a file.
  // "a.edi:search:UNB:search:x" gives "a.edi" and "UNB:search:x"; if "x" is no file but
  // "x:search:y.edi" is, "x:search:y.edi:search:UNH" splits at the second marker.
  for (qsizetype at = aText.indexOf(kSearch); at >= 0; at = aText.indexOf(kSearch, at + 1)) {
    if (at == 0 || !QFileInfo(aText.left(at)).isFile()) continue;
    aFilename = aText.left(at);
    aOperation = "search";
    aParameter = aText.mid(at + kSearch.size());
    return true;
  }
  return false;
}

QString TVelmoraMain::AbsoluteOpenText(const QString& aText) {
  QString fileName, operation, parameter;
  const bool withOperation = SplitOpenText(aText, fileName, operation, parameter);
  const QFileInfo info(fileName);
  // Text that names no existing file goes through unchanged, which keeps keywords and masks
  // intact. In folder /in, "a.edi:search:UNB" becomes "/in/a.edi:search:UNB"; a file called
  // OVERVIEW becomes a full path too, so the receiver does not take it for the keyword.
  if (fileName.isEmpty() || info.isAbsolute() || !info.exists()) return aText;
  return info.absoluteFilePath() + (withOperation ? ":" + operation + ":" + parameter : QString());
}

void TVelmoraMain::OpenFile(const QString& aText) {
  QString fileName, operation, parameter;
  if (SplitOpenText(aText, fileName, operation, parameter)) ShowStatus("op: " + operation + " param: " + parameter);
  // Without a search part parameter is empty, and OpenFileNamed then leaves the search out.
  OpenFileNamed(fileName, parameter);
}

void TVelmoraMain::OpenFileNamed(const QString& aFilename, const QString& aSearch) {
  const bool de = FontAndStyle().German();
  // Declining leaves everything as it is; agreeing opens a further window on the same file beside
  // the first.
  if (Views().WindowByFilename(aFilename) &&
      !AskYesNo(de ? QString::fromUtf8("Nochmal öffnen?") : "Reopen?", de ? "Frage" : "Question"))
    return;
  TfEDIFileViewer* w = Views().NewFileViewer(aFilename);
  w->SetMainMenus(menuBar()->actions());
  // The database has to be set before ShowFile, which reads the file.
  w->Init(fEDI.get());
  if (fHandingOver) w->OnLoadError = [this](const QString& text) { HandOverError(text); };
  w->ShowFile(aFilename);  // read as it is shown
  if (fHandingOver) {
    // The redirection covers this first read alone; later errors of the window no longer go to the
    // hand-over list.
    w->OnLoadError = nullptr;
    // Listed as not read: a window each would be as many empty windows.
    if (w->LoadFailed()) {
      w->close();
      return;
    }
  }
  if (!aSearch.isEmpty()) w->Search(aSearch);
  w->AdjustScreenToFontSize();
}

void TVelmoraMain::OpenFolderWindow(const QString& aFolder, const QString& aMask, const QString& aContent) {
  Q_UNUSED(aMask);
  Q_UNUSED(aContent);
  NotAvailable("Ordneranalyse " + aFolder, "folder analysis " + aFolder);
}

void TVelmoraMain::NotAvailable(const QString& deWhat, const QString& enWhat) {
  // Trimmed because OpenFolderWindow appends the folder name, which is empty when the menu command
  // asks: "folder analysis " would otherwise keep its trailing space.
  ShowStatus(FontAndStyle().German() ? QString::fromUtf8("Noch nicht verfügbar: ") + deWhat.trimmed()
                                     : "Not available yet: " + enWhat.trimmed());
}

void TVelmoraMain::FileOpen1Execute() {
  for (const QString& f : AskOpenFileNames(QString())) OpenFileNamed(f);
}

void TVelmoraMain::CopyDataOpenFile(const QStringList& aParameters) {
  // Queued before the check, so a call arriving while a question is open just adds its list and
  // returns. If B and C arrive during A, the outer call's loop works through A, B and C in that
  // order.
  fHandOvers.push_back(aParameters);
  if (fHandingOver) return;  // the one being worked on takes this one after it
  fHandingOver = true;
  while (!fHandOvers.empty()) {
    const QStringList parameters = std::move(fHandOvers.front());
    fHandOvers.pop_front();
    for (const QString& p : parameters) ShowStatus("file: " + p);
    // The guard also protects the loop: an exception leaving it would skip the reset of
    // fHandingOver, and later hand-overs would be queued without being opened.
    GuardedOpen([this, &parameters] { OpenParameters(parameters); });
  }
  fHandingOver = false;
}

// The flag is set by CopyDataOpenFile alone, so the same OpenParameters code reports in a box at
// start-up and in the list during a hand-over.
void TVelmoraMain::GuardedOpen(const std::function<void()>& command) {
  if (fHandingOver)
    GuardedReport([this](const QString& text) { HandOverError(text); }, command);
  else
    Guarded(command);
}

void TVelmoraMain::HandOverError(const QString& text) {
  const bool de = FontAndStyle().German();
  if (!fHandOverErrors) {
    fHandOverErrors = new QListWidget(this);
    fHandOverErrors->setObjectName("handOverErrors");
    // A child widget would be drawn inside the main window; this flag makes it a small window of
    // its own that still belongs to its parent and is deleted with it.
    fHandOverErrors->setWindowFlag(Qt::Tool);
    fHandOverErrors->resize(640, 240);
  }
  // The list is not emptied between hand-overs and closing it merely hides it, so the count in the
  // title covers all errors since the program started.
  fHandOverErrors->addItem(text);
  fHandOverErrors->setWindowTitle(de ? QString::fromUtf8("Übergebene Dateien: %1 Fehler").arg(fHandOverErrors->count())
                                     : QString("Files handed over: %1 errors").arg(fHandOverErrors->count()));
  fHandOverErrors->show();
  fHandOverErrors->raise();
}

bool TVelmoraMain::ListenForOtherInstances() {
  if (!fInstance) {
    fInstance = new tSingleInstance(this);
    // Queued: a file is opened from the event loop, never inside the socket's own handler
    // (opening may take long and the socket may go meanwhile).
    connect(fInstance, &tSingleInstance::Received, this, &TVelmoraMain::CopyDataOpenFile, Qt::QueuedConnection);
  }
  // May be called again after a failure: the object and its connection are kept and Listen is
  // tried once more. While it is listening already, the answer is true without another attempt.
  return fInstance->Listening() || fInstance->Listen();
}

void TVelmoraMain::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TVelmoraMain::dropEvent(QDropEvent* e) {
  QStringList names;
  // dragEnterEvent accepts any URLs; here web addresses and the like drop out, and a drop without
  // local files opens nothing.
  for (const QUrl& url : e->mimeData()->urls())
    if (url.isLocalFile()) names << url.toLocalFile();
  e->acceptProposedAction();
  // Opened once the drop is over, so that a question does not hold the drag source.
  QTimer::singleShot(0, this, [this, names] {
    for (const QString& n : names) Guarded([this, n] { OpenFileNamed(n); });
  });
}

// ---- the window registry

void TVelmoraMain::ViewsChanged() {
  int open = 0, failed = 0;
  // The conditional picks which of the two counters is raised, so windows whose file could not be
  // read are not counted as open.
  for (const TfEDIFileViewer* w : Views().ViewsFile()) ++(w->LoadFailed() ? failed : open);
  const bool de = FontAndStyle().German();
  const QString n = QString::number(open);
  QString text = de ? (open == 1 ? "Es ist jetzt 1 Datei vorhanden." : "Es sind jetzt " + n + " Dateien vorhanden.")
                    : (open == 1 ? "1 file is open." : n + " files are open.");
  if (failed > 0) {
    const QString f = QString::number(failed);
    // Takes off the full stop so that the sentence can go on: three windows, one of them unread,
    // give "2 files are open; 1 file could not be read."
    text.chop(1);
    text += de ? "; " + f + (failed == 1 ? " Datei konnte" : " Dateien konnten") + " nicht gelesen werden."
               : "; " + f + (failed == 1 ? " file could" : " files could") + " not be read.";
  }
  ShowStatus(text);
  Views().AdjustWindowMenu(mFenster);
}

// ---- view commands

void TVelmoraMain::aFontIncExecute() {
  ChangeFontSize(+1);
}

void TVelmoraMain::aFontDecExecute() {
  ChangeFontSize(-1);
}

void TVelmoraMain::ChangeFontSize(int aDelta) {
  // From 4 a step of -1 would give 3, so the command returns with size and windows unchanged.
  if (fFontSize + aDelta < 4) return;  // nothing is readable below
  fFontSize += aDelta;
  // First of the steps, because it hands the new size and metrics to the look, from which the
  // windows, the menus and the saved settings then take them.
  ComputeFontMetrics(fFontSize);
  Views().AdjustScreenToFontSize();
  ApplyMenuFont();
  FontAndStyle().Save();
  ShowStatus("Fontsize: " + QString::number(FontAndStyle().FontSize()));
}

// Applies the current look and settings again without measuring; a changed font size has to go
// through ComputeFontMetrics first.
void TVelmoraMain::aRefreshExecute() {
  Views().AdjustScreenToFontSize();
  ApplyMenuFont();
}

void TVelmoraMain::aEnglischExecute() {
  tFontAndStyle& look = FontAndStyle();
  // Switches in both directions despite its name: from German to English, from anything else to
  // German. The look must be changed before ApplyLanguage, which asks it for the language.
  if (look.Language() == lDeutsch) {
    look.SetLanguage(lEnglisch);
    ShowStatus("Language is now english");
  } else {
    look.SetLanguage(lDeutsch);
    ShowStatus(QString::fromUtf8("Sprache auf deutsch geändert."));
  }
  look.Save();
  ApplyLanguage();
  Views().AdjustScreenToFontSize();
}

void TVelmoraMain::aSettingsExecute() {
  TfSetting dialog(this);
  // Lets the open windows show a change while the dialog is still up. The stored settings stay
  // untouched until it is accepted, which is why Cancel can load them back.
  dialog.OnUpdate = [this] { aRefreshExecute(); };
  dialog.InitScreen();
  if (RunSettingsDialog(dialog) == QDialog::Accepted) {
    tGlobalSetting::Setting().Save();
    aRefreshExecute();
  } else {
    // Cancel: the stored settings again, also in the open windows that showed the changes.
    tGlobalSetting::Setting().Load();
    aRefreshExecute();
  }
}

void TVelmoraMain::aExamplesExecute() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  QDir().mkpath(folder);
  const QString path = QDir(folder).filePath("Edifact_Examples.zip");
  QFile f(path);
  const std::span<const std::uint8_t> zip = EmbeddedExamplesZip();
  if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      f.write(reinterpret_cast<const char*>(zip.data()), static_cast<qint64>(zip.size())) !=
          static_cast<qint64>(zip.size()))
    throw std::runtime_error(("Cannot write " + path + ": " + f.errorString()).toStdString());
  // Closed before the path is handed to the desktop, so that buffered bytes are on disk when
  // another program opens the archive.
  f.close();
  // Unpacked beside it as well: without a program for zip files the open dialog shows them.
  const QString unpacked = QDir(folder).filePath("Edifact_Examples");
  // Done on each call, also when the desktop opens the archive afterwards; example files changed
  // by the user are replaced.
  ExtractZip(zip, unpacked);
  // When the desktop takes the archive, the command ends here; otherwise the open dialog starts in
  // the unpacked folder.
  if (OpenUrl(QUrl::fromLocalFile(path))) return;
  ShowStatus(FontAndStyle().German() ? "Beispiele in " + unpacked : "Examples in " + unpacked);
  for (const QString& file : AskOpenFileNames(unpacked)) OpenFileNamed(file);
}

void TVelmoraMain::aAboutExecute() {
  // ver is filled at the first showing, before which the box would have no version to show.
  TfAbout about(ver, this);
  about.exec();
}

void TVelmoraMain::aDirectoryExecute() {
  OpenFolderWindow(QString(), "*.*", QString());
}

void TVelmoraMain::aEDIFACTVerzeichnisExecute() {
  NotAvailable("Informationen", "directory browser");
}

// Also reached by the start-up keyword OVERVIEW, so it can run although its menu item is disabled.
void TVelmoraMain::aEDIFACTGridExecute() {
  NotAvailable("Versionen", "release comparison");
}

void TVelmoraMain::aCodeGeneratorExecute() {
  NotAvailable("Quellcode-Generator", "code generator");
}

void TVelmoraMain::Guarded(const std::function<void()>& command) {
  // The qualification is needed: inside the class the plain name finds this one-argument member
  // and hides the function of the namespace.
  gui::Guarded(this, command);
}

}  // namespace velmora::gui
