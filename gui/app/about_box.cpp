/*
 * Builds the info dialog in the constructor: an icon at the left, a column of labels beside it and
 * an OK button below. Three of the labels are link labels, which keep their address and hand it to
 * the desktop on a left click; the version is plain text. Widgets made without a parent get the
 * dialog as parent once their layout is part of the dialog's layout, so nothing is deleted by
 * hand.
 */
#include "app/about_box.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace velmora::gui {

namespace {

// A label in the window-text colour that turns to the highlight colour under the mouse and
// opens a web page when clicked.
class tLinkLabel : public QLabel {
 public:
  tLinkLabel(const QString& text, QString url) : QLabel(text), fUrl(std::move(url)) {
    setCursor(Qt::PointingHandCursor);
    SetColor(QPalette::WindowText);
  }

 protected:
  void enterEvent(QEnterEvent* e) override {
    SetColor(QPalette::Highlight);
    QLabel::enterEvent(e);
  }
  void leaveEvent(QEvent* e) override {
    SetColor(QPalette::WindowText);
    QLabel::leaveEvent(e);
  }
  void mouseReleaseEvent(QMouseEvent* e) override {
    if (e->button() == Qt::LeftButton) QDesktopServices::openUrl(QUrl(fUrl));
  }

 private:
  // Takes the colour from the application palette, not the label's own, whose WindowText entry
  // this method overwrites.
  void SetColor(QPalette::ColorRole role) {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, QApplication::palette().color(role));
    setPalette(p);
  }
  QString fUrl;
};

}  // namespace

TfAbout::TfAbout(const QString& aVersion, QWidget* parent) : QDialog(parent) {
  setWindowTitle("Info");
  auto* picture = new QLabel;
  picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogContentsView).pixmap(64, 64));
  picture->setAlignment(Qt::AlignTop);

  lProductName = new tLinkLabel("Velmora", kProductUrl);
  QFont big = lProductName->font();
  // Doubles whatever size the label starts with, so 9 points become 18.
  big.setPointSize(big.pointSize() * 2);
  big.setBold(true);
  lProductName->setFont(big);
  lVersion = new QLabel(aVersion);
  lMaker = new tLinkLabel("Korvant", kMakerUrl);
  lMakerFull = new tLinkLabel("Korvant Software GmbH", kMakerUrl);

  auto* texts = new QVBoxLayout;
  for (QLabel* l : {lProductName, lVersion, lMaker, lMakerFull}) texts->addWidget(l);
  texts->addStretch(1);
  auto* top = new QHBoxLayout;
  top->addWidget(picture);
  top->addSpacing(12);
  top->addLayout(texts, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(buttons);
  // Ties the dialog to its layout's size hint, so the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace velmora::gui
