/*
 * Switches the application between the platform's own look and a table of palettes drawn with the
 * Fusion style. ApplyStyle finds the name, sets the style, then the palette that PaletteOf derives
 * from the row's nine colours, and stores the name that ActiveStyleName reads back. The platform
 * look is captured once, in the first ApplyStyle call, so that call needs a living QApplication
 * and has to come before anything else alters the style or palette.
 */
#include "base/styles.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>

namespace velmora::gui {

namespace {

constexpr const char* kPlatformStyle = "Windows";

// The colours a style is made of; the rest of the palette follows from them.
struct tStyleColors {
  const char* name;
  // The rows below fill these by position, so the order matters. The values carry no alpha; a
  // QColor built from a QRgb is opaque regardless.
  QRgb window, windowText, base, alternateBase, text, button, highlight, highlightedText, link;
};

// "Windows" is absent: it is the platform look, not a palette.
const tStyleColors kStyles[] = {
    {"Aqua Light Slate", 0xe4e9ee, 0x1f2a33, 0xf7f9fb, 0xe8eef2, 0x1f2a33, 0xd5dde4, 0x2a9fb8, 0xffffff, 0x1b7f96},
    {"Emerald Light Slate", 0xe3eae7, 0x1d2b25, 0xf7faf8, 0xe6efea, 0x1d2b25, 0xd2dfd8, 0x2e9e6a, 0xffffff, 0x21804f},
    {"Iceberg Classico", 0xe8eff6, 0x18283a, 0xfbfdff, 0xeaf2fa, 0x18283a, 0xd8e4ef, 0x4a84c0, 0xffffff, 0x2c63a0},
    {"Lavender Classico", 0xece8f2, 0x2a2238, 0xfcfbfe, 0xf0ecf6, 0x2a2238, 0xdcd5e8, 0x8066b0, 0xffffff, 0x6a4ea0},
    {"Sky", 0xe6f1fb, 0x10304e, 0xffffff, 0xeaf4fd, 0x10304e, 0xcfe3f5, 0x3d8fd6, 0xffffff, 0x1f6fb8},
    {"Slate Classico", 0xc9ced4, 0x15191e, 0xeceff2, 0xdde1e5, 0x15191e, 0xb8bec6, 0x56687a, 0xffffff, 0x30506e},
    {"Windows Blue", 0x1f3550, 0xe8eef6, 0x16283d, 0x1c3048, 0xe8eef6, 0x2a4566, 0x3d8fd6, 0xffffff, 0x8cc4f2},
    {"Windows Dark", 0x2b2b2b, 0xe6e6e6, 0x1e1e1e, 0x262626, 0xe6e6e6, 0x3a3a3a, 0x2f6db5, 0xffffff, 0x7fb3ee},
    {"Windows Purple", 0x35264a, 0xf0eaf7, 0x281c39, 0x2f2242, 0xf0eaf7, 0x48345f, 0x9a6ad0, 0xffffff, 0xc9a6f0},
    {"Windows Slate Gray", 0x3c444d, 0xe9edf1, 0x2d343b, 0x353d45, 0xe9edf1, 0x4c5661, 0x6f8aa6, 0xffffff, 0xa9c4de},
};

QPalette PaletteOf(const tStyleColors& c) {
  QPalette p;
  const QColor window(c.window), text(c.text), button(c.button);
  p.setColor(QPalette::Window, window);
  p.setColor(QPalette::WindowText, QColor(c.windowText));
  p.setColor(QPalette::Base, QColor(c.base));
  p.setColor(QPalette::AlternateBase, QColor(c.alternateBase));
  p.setColor(QPalette::Text, text);
  p.setColor(QPalette::Button, button);
  p.setColor(QPalette::ButtonText, QColor(c.windowText));
  p.setColor(QPalette::Highlight, QColor(c.highlight));
  p.setColor(QPalette::HighlightedText, QColor(c.highlightedText));
  p.setColor(QPalette::ToolTipBase, QColor(c.base));
  p.setColor(QPalette::ToolTipText, text);
  // A window lightness above 128 marks a light style. Placeholders move towards the background:
  // text 0x1f2a33 has the HSV value 51, which lighter(250) raises to about 127, while light text
  // is darkened instead.
  p.setColor(QPalette::PlaceholderText, window.lightness() > 128 ? text.lighter(250) : text.darker(160));
  p.setColor(QPalette::Link, QColor(c.link));
  p.setColor(QPalette::BrightText, Qt::red);
  p.setColor(QPalette::Light, button.lighter(130));
  p.setColor(QPalette::Midlight, button.lighter(115));
  p.setColor(QPalette::Mid, button.darker(130));
  p.setColor(QPalette::Dark, button.darker(160));
  p.setColor(QPalette::Shadow, button.darker(250));
  const QColor disabled = window.lightness() > 128 ? window.darker(170) : window.lighter(190);
  // Setting a role without a group writes it for every group, so these disabled colours have to
  // come after the calls above or they would be overwritten.
  for (QPalette::ColorRole r : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
    p.setColor(QPalette::Disabled, r, disabled);
  return p;
}

// The look the application started with, kept so that "Windows" can go back to it.
struct tPlatformLook {
  QString styleName;
  QPalette palette;
};

const tPlatformLook& PlatformLook() {
  static const tPlatformLook look{QApplication::style()->name(), QApplication::palette()};
  return look;
}

QString& Active() {
  static QString name = kPlatformStyle;
  return name;
}

}  // namespace

QStringList StyleNames() {
  QStringList names;
  for (const tStyleColors& s : kStyles) names << QString::fromLatin1(s.name);
  names << kPlatformStyle;
  // Sorting moves "Windows" from the end to between "Slate Classico" and "Windows Blue".
  names.sort(Qt::CaseInsensitive);
  return names;
}

QString ActiveStyleName() {
  return Active();
}

// Names match case-sensitively. An unknown one passes both tests by and leaves style, palette and
// active name as they were.
bool ApplyStyle(const QString& name) {
  const tPlatformLook& platform = PlatformLook();  // captured before the first change
  if (name == kPlatformStyle) {
    if (QApplication::style()->name() != platform.styleName) QApplication::setStyle(platform.styleName);
    QApplication::setPalette(platform.palette);
    Active() = name;
    return true;
  }
  for (const tStyleColors& s : kStyles) {
    if (name != QLatin1String(s.name)) continue;
    // The palettes share one style, so going from one to another does not rebuild it. The palette
    // is set after the style so that it has the last word.
    if (QApplication::style()->name().compare("fusion", Qt::CaseInsensitive) != 0)
      QApplication::setStyle(QStyleFactory::create("Fusion"));
    QApplication::setPalette(PaletteOf(s));
    Active() = name;
    return true;
  }
  return false;
}

}  // namespace velmora::gui
