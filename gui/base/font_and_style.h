#pragma once

// The look of the user interface: language, font size, the font metrics derived from it and
// the visual style; kept in the user's settings (organisation "Korvant", application
// "Velmora").

#include <QString>

namespace velmora::gui {

enum tLanguage { lEnglisch = 0, lDeutsch = 1 };

class tFontAndStyle {
 public:
  // Language ("Sprache", English when missing), font size ("Fontsize", 12), the metrics
  // estimated from the size, and the style ("Style", "Windows").
  void Load();
  // Writes "Sprache", "Fontsize" and "Style".
  void Save() const;
  // The metrics measured by the main window.
  void SetFontInfo(int aFontSize, int aFontHeight, int aGridRowHeight, int aPanelHeight, int aBlockFontHeight,
                   double aFontAvgWidth, double aBlockFontAvgWidth);
  // trunc(length × average character width) + 1, in the normal and in the fixed-pitch font.
  int WidthOfString(const QString& s) const;
  int WidthOfBlockString(const QString& s) const;

  tLanguage Language() const { return fLanguage; }
  void SetLanguage(tLanguage l) { fLanguage = l; }
  bool German() const { return fLanguage == lDeutsch; }
  int FontSize() const { return fFontSize; }
  void SetFontSize(int s) { fFontSize = s; }
  QString Fontname() const { return fFontname; }
  void SetFontname(const QString& s) { fFontname = s; }
  QString Style() const { return fStyle; }
  void SetStyle(const QString& s) { fStyle = s; }
  int FontHeight() const { return fFontHeight; }
  int GridRowHeight() const { return fGridRowHeight; }
  int PanelHeight() const { return fPanelHeight; }
  double FontAvgWidth() const { return fFontAvgWidth; }
  int BlockFontHeight() const { return fBlockFontHeight; }
  double BlockFontAvgWidth() const { return fBlockFontAvgWidth; }
  QString BlockFontName() const { return fBlockFontname; }

 private:
  tLanguage fLanguage = lEnglisch;
  int fFontSize = 12;
  int fFontHeight = 20;
  int fGridRowHeight = 20;
  int fPanelHeight = 24;
  double fFontAvgWidth = 8;
  int fBlockFontHeight = 20;
  double fBlockFontAvgWidth = 10;
  QString fBlockFontname = "Courier New";
  QString fFontname = "Verdana";
  QString fStyle = "Windows";
};

// The one look of the process.
tFontAndStyle& FontAndStyle();

}  // namespace velmora::gui
