// libFuzzer target: VDA fixed records (input that does not begin with a digit gets the head
// of a delivery instruction record), parsed, validated against the VDA release with the row
// analysis, and saved; an input of odd length also has one record edited and undone (each
// validates the transmission again: for every input, they would take two thirds of the run). Each transmission is one
// message that begins with a header record; the records of no transmission are in no message.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "edifact/edifact.h"
#include "embedded_data.h"
#include "message/interchange.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static velmora::edifact::tEDIFact* db = [] {
    auto* d = new velmora::edifact::tEDIFact;  // shared by every run; the VDA release is read when looked up
    d->LoadFromMemoryOnDemand(velmora::EmbeddedDataFile(), velmora::EmbeddedDataReleaseStarts(),
                              velmora::EmbeddedDataTexts());
    return d;
  }();
  std::string bytes(reinterpret_cast<const char*>(data), size);
  if (bytes.empty() || bytes[0] < '0' || bytes[0] > '9') bytes.insert(0, "51102");
  velmora::message::tInterchange ic(db, "fuzz.txt");
  ic.Encoding_Load = velmora::message::ediEnc_ASCII;
  try {
    ic.Parse(bytes);
    if (!ic.IsVDA) __builtin_trap();
    int inMessages = 0, last = -1;
    std::string type;
    for (const auto& g : ic.Groups)
      for (const auto& m : g->Messages) {
        if (m->Rows.Empty() || !db->Releases.LookupVDA(m->Rows.First()->fTag.str(), type)) __builtin_trap();
        for (const velmora::message::tTextRow* r : m->Rows) {
          if (r->InterchangeIdx <= last || !velmora::message::InMessage(*r)) __builtin_trap();  // in file order, once
          last = r->InterchangeIdx;
          ++inMessages;
        }
      }
    int outside = 0;
    for (const velmora::message::tTextRow* r : ic.Rows) outside += !velmora::message::InMessage(*r);
    if (ic.Groups.Count() > 1 || inMessages + outside != ic.Rows.Count()) __builtin_trap();
    ic.Validate();
    for (const velmora::message::tTextRow* r : ic.Rows) {
      (void)r->VisInfo.LevelStr(true);
      (void)r->VisInfo.CardinalityStr();
      (void)r->MessageSelector();
    }
    if (ic.Rows.Count() > 0 && size % 2) {
      ic.UpdateRow(0, "51102" + std::string(123, ' '));
      ic.Undo();  // both validate the edited message again
    }
    (void)ic.Errors();
    (void)ic.SaveToString();
  } catch (const std::exception&) {
  }
  return 0;
}
