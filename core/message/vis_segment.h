#pragma once

// The layout model of the segment form: one labelled input field per data element of a row's
// working segment copy, with tag, name, description, code lookup text, and where each of
// them goes on a pixel canvas whose origin is its top-left corner. Text is measured through
// tVisMeasure, which the window implements with its fonts (and tests with a fixed metric).

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::message {

class tClonedSegmentDefinition;
class tClonedCompositeDefinition;
class tClonedElementDefinition;

struct tVisRect {
  int fx = 0;   // left
  int fxx = 0;  // right
  int fy = 0;   // top
  int fyy = 0;  // bottom
  int width() const { return fxx - fx; }
  int height() const { return fyy - fy; }
  bool Contains(int x, int y) const { return fx <= x && x <= fxx && fy <= y && y <= fyy; }
  friend bool operator==(const tVisRect&, const tVisRect&) = default;
};

// Text measuring with the canvas's current fonts.
class tVisMeasure {
 public:
  virtual ~tVisMeasure() = default;
  virtual int TextWidth(std::string_view text, bool bold) const = 0;
  // The line height of the current style settings.
  virtual int LineHeight() const = 0;
  // Height of text wrapped at word boundaries to width.
  virtual int WrappedHeight(std::string_view text, int width) const = 0;
};

class tVisBase {
 public:
  virtual ~tVisBase() = default;
  tVisRect PosTag, PosName, PosDescription, Bounds;
  // Empty when the definition behind it is missing.
  virtual std::string Tag() const = 0;
  virtual std::string Name() const = 0;
  virtual std::string Description() const = 0;
};

class tVisElement : public tVisBase {
 public:
  tVisRect PosControl, PosLookup;
  void* Control = nullptr;                                      // borrowed: the window's input field
  tClonedElementDefinition* ClonedElementDefinition = nullptr;  // borrowed
  int MaxWidthValue = 0;
  int MaxWidthLookup = 0;

  std::string Tag() const override;  // the element number
  std::string Name() const override;
  std::string Description() const override;
  bool HasDefinition() const;
  bool HasCodeList() const;
};

class tVisComposite : public tVisBase {
 public:
  tClonedCompositeDefinition* ClonedCompositeDefinition = nullptr;  // borrowed
  std::vector<std::unique_ptr<tVisElement>> Elements;               // owned

  std::string Tag() const override;  // the composite code
  std::string Name() const override;
  std::string Description() const override;
  // Bounds with the bottom moved up to the top of the first component.
  tVisRect BoundsHeader() const;
};

class tVisSegment : public tVisBase {
 public:
  tClonedSegmentDefinition* ClonedSegmentDefinition = nullptr;  // borrowed
  std::vector<std::unique_ptr<tVisBase>> Entries;               // owned: elements and composites

  std::string Tag() const override;
  std::string Name() const override;
  std::string Description() const override;  // the segment's function text
  void Clear();
  // One tVisElement per simple element, one tVisComposite per composite with one tVisElement
  // per component.
  void Fill(tClonedSegmentDefinition* aSegment);
  // Every element, top-level and components, in model order.
  std::vector<tVisElement*> AllElements() const;
};

// The measured widths and positions of one segment form.
class tVisLayout {
 public:
  int MaxWidthTag = 0;
  int MaxWidthName = 0;
  int MaxWidthFields = 0;
  int MaxWidthLookups = 0;
  int CodeListSpace = 0;
  int MaxWidth = 0;
  int MaxHeight = 0;
  tVisSegment Segment;  // the current form, reused

  // Fills the model from the working copy (nullptr empties it), measures and places it.
  void Build(tClonedSegmentDefinition* aSegment, const tVisMeasure& m);
  // The segment when its Bounds hold the point; else the first element whose Bounds, composite
  // whose BoundsHeader, or component whose Bounds holds it; nullptr when none does.
  tVisBase* GetObjectAtPos(int x, int y) const;

 private:
  void Measure(const tVisMeasure& m);
  void Place(const tVisMeasure& m);
};

}  // namespace velmora::message
