/*
 * Holds the language, font and style of the process and estimates text widths from average
 * character widths. Load fills in metrics guessed from the font size; SetFontInfo replaces them
 * with measured ones, so a later Load brings the guesses back.
 */
#include "base/font_and_style.h"

#include <QSettings>

namespace velmora::gui {

tFontAndStyle& FontAndStyle() {
  static tFontAndStyle look;
  return look;
}

void tFontAndStyle::Load() {
  QSettings s;
  const int language = s.value("Sprache", 0).toInt();
  // Any stored value other than 1 falls back to English.
  fLanguage = language == 1 ? lDeutsch : lEnglisch;
  fFontSize = s.value("Fontsize", 12).toInt();
  // The factors are truncated to whole pixels: size 12 gives height 20, average width 8 and
  // fixed-pitch width 10. Grid row and panel heights are left as they were.
  fFontHeight = static_cast<int>(fFontSize * 1.7);
  fFontAvgWidth = static_cast<int>(fFontSize * 0.7);
  fFontname = "Verdana";
  fBlockFontname = "Courier New";
  fBlockFontHeight = static_cast<int>(fFontSize * 1.7);
  fBlockFontAvgWidth = static_cast<int>(fFontSize * 0.9);
  fStyle = s.value("Style", "Windows").toString();
}

void tFontAndStyle::Save() const {
  QSettings s;
  s.setValue("Sprache", static_cast<int>(fLanguage));
  s.setValue("Fontsize", fFontSize);
  s.setValue("Style", fStyle);
}

void tFontAndStyle::SetFontInfo(int aFontSize, int aFontHeight, int aGridRowHeight, int aPanelHeight,
                                int aBlockFontHeight, double aFontAvgWidth, double aBlockFontAvgWidth) {
  fFontSize = aFontSize;
  fFontHeight = aFontHeight;
  fGridRowHeight = aGridRowHeight;
  fPanelHeight = aPanelHeight;
  fBlockFontHeight = aBlockFontHeight;
  fFontAvgWidth = aFontAvgWidth;
  fBlockFontAvgWidth = aBlockFontAvgWidth;
}

int tFontAndStyle::WidthOfString(const QString& s) const {
  // Ten characters at average width 8 give 81; an empty text gives 1.
  return static_cast<int>(s.length() * fFontAvgWidth) + 1;
}

int tFontAndStyle::WidthOfBlockString(const QString& s) const {
  return static_cast<int>(s.length() * fBlockFontAvgWidth) + 1;
}

}  // namespace velmora::gui
