#pragma once

// The settings dialog: the tree of every setting on the left, the rows of the selected entry
// on the right (colour swatches, font panels, string edits). OK and cancel only close the
// dialog; the caller saves or reloads the store.

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QString>
#include <functional>
#include <optional>

class QPushButton;
class QTreeWidget;
class QVBoxLayout;

namespace velmora::gui {

class tSettingEntry;

class TfSetting : public QDialog {
  Q_OBJECT
 public:
  explicit TfSetting(QWidget* parent = nullptr);
  // The entries forget the nodes of this dialog.
  ~TfSetting() override;

  // Font, button captions and the tree rebuilt from the store; the content panel emptied.
  void InitScreen();
  // Rebuilds the content panel for the selected node.
  void tvChange();
  // Called after every change, so that the caller can show it at once.
  std::function<void()> OnUpdate;

  // "Name,Size": the text before the first "," names the font, the rest is its size (10
  // without a comma). A size that is not a number throws.
  static void ParseFontText(const QString& text, QString& name, int& size);
  static QString FontText(const QFont& font);

  // The colour and font dialogs; nothing means cancelled. Replaceable for tests.
  std::function<std::optional<QColor>(const QColor& current)> AskColor;
  std::function<std::optional<QFont>(const QFont& current)> AskFont;

  QTreeWidget* tv = nullptr;
  QWidget* pContent = nullptr;
  QPushButton* bOK = nullptr;
  QPushButton* bCancel = nullptr;
  QPushButton* bDefault = nullptr;
  int cLabelWidth = 0;

 public slots:
  void bDefaultClick();

 private:
  // Adds the rows of aEntry at the bottom of the layout.
  void BuildRows(tSettingEntry* aEntry, QVBoxLayout* into);
  QWidget* ValueRow(tSettingEntry* aEntry, QWidget* value);
  void Changed();
  QVBoxLayout* fContentLayout = nullptr;
};

}  // namespace velmora::gui
