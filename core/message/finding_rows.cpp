/*
 * Collects findings from where validation stored them (rows, messages, the interchange) into flat
 * lists ordered for stepping and display. The list builders share a gatherer that counts every
 * finding but keeps only the first up to a limit; a finding without a row of its own is placed at
 * the last row of its message or file. The results point into the interchange rather than copying
 * findings. The stepping and line lookups are binary searches, so they need ascending input.
 */
#include "message/finding_rows.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <tuple>

#include "message/interchange.h"
#include "message/message.h"

namespace velmora::message {

namespace {

// The row a finding leads to: its own, else the last of the rows it is about.
int RowOf(const tFinding& f, int lastRow) {
  return f.Row >= 0 ? f.Row : lastRow;
}

// Takes the stored index rather than the row count, because indices run on over the whole file
// when it is read in windows. Without rows it gives -1, which RowOf then passes on.
int LastRow(const tTextRows& rows) {
  return rows.Empty() ? -1 : rows.Last()->InterchangeIdx;
}

// Gathers findings up to a limit, counting them all.
class tGatherer {
 public:
  explicit tGatherer(std::size_t limit) : fLimit(limit) {}
  void Add(int row, const tFinding& f) {
    ++fTotal;
    // A full list still lets the total grow, so a caller can tell how many findings were left out.
    if (fFound.size() < fLimit) fFound.push_back({row, &f});
  }
  void AddMessage(const tMessageBase& m) {
    const int last = LastRow(m.Rows);
    // The message's own findings stand before those of the rows at the same row.
    const std::size_t from = fFound.size();
    for (const tFinding& f : m.Findings) Add(RowOf(f, last), f);
    for (const tTextRow* r : m.Rows)
      for (const tFinding& f : r->Findings) Add(r->InterchangeIdx, f);
    Sort(from);
  }
  std::vector<tRowFinding> Take(std::size_t* total) {
    if (total) *total = fTotal;
    return std::move(fFound);
  }
  // Sorts only the entries from `from` on, leaving earlier messages alone. Being stable, it keeps
  // findings of one row in the order they were added.
  void Sort(std::size_t from) {
    std::stable_sort(fFound.begin() + static_cast<std::ptrdiff_t>(from), fFound.end(),
                     [](const tRowFinding& a, const tRowFinding& b) { return a.Row < b.Row; });
  }

 private:
  std::size_t fLimit;
  std::size_t fTotal = 0;
  std::vector<tRowFinding> fFound;
};

}  // namespace

std::vector<int> FindingRows(const tInterchange& ic, tSeverity severity) {
  std::vector<int> rows;
  const int last = LastRow(ic.Rows);
  // Findings that still have no row, as when their message is empty, are skipped.
  auto add = [&](const tFindings& findings, int lastRow) {
    for (const tFinding& f : findings)
      if (f.Severity == severity && RowOf(f, lastRow) >= 0) rows.push_back(RowOf(f, lastRow));
  };
  for (const tTextRow* r : ic.Rows)
    for (const tFinding& f : r->Findings)
      if (f.Severity == severity) {
        rows.push_back(r->InterchangeIdx);
        // One match is enough, since the row is listed once however many findings it holds.
        break;
      }
  for (const auto& g : ic.Groups)
    for (const auto& m : g->Messages) add(m->Findings, LastRow(m->Rows));
  add(ic.Findings, last);
  std::sort(rows.begin(), rows.end());
  // unique drops only neighbouring duplicates, so the sort must come first.
  rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
  return rows;
}

int StepFindingRow(const std::vector<int>& rows, int from, bool forward) {
  if (rows.empty()) return -1;
  if (forward) {
    // With rows 3, 7, 12: forward from 7 gives 12, from 12 wraps to 3; backward from 7 gives 3,
    // from 3 wraps to 12. `from` need not be in the list.
    const auto it = std::upper_bound(rows.begin(), rows.end(), from);
    return it == rows.end() ? rows.front() : *it;
  }
  const auto it = std::lower_bound(rows.begin(), rows.end(), from);
  return it == rows.begin() ? rows.back() : *std::prev(it);
}

std::vector<tRowFinding> MessageFindings(const tInterchange&, const tMessageBase& m, std::size_t limit,
                                         std::size_t* total) {
  tGatherer g(limit);
  g.AddMessage(m);
  return g.Take(total);
}

std::vector<tRowFinding> GroupFindings(const tInterchange&, const tMessageGroup& group, std::size_t limit,
                                       std::size_t* total) {
  tGatherer g(limit);
  for (const auto& m : group.Messages) g.AddMessage(*m);
  return g.Take(total);
}

std::vector<tRowFinding> RowsFindings(const tTextRows& rows, std::size_t limit, std::size_t* total) {
  tGatherer g(limit);
  for (const tTextRow* r : rows)
    for (const tFinding& f : r->Findings) g.Add(r->InterchangeIdx, f);
  return g.Take(total);
}

std::vector<tRowFinding> InterchangeFindings(const tInterchange& ic, std::size_t limit, std::size_t* total) {
  tGatherer g(limit);
  // Rows in file order, each message's own findings with the message's rows.
  const tMessageBase* done = nullptr;
  for (const tTextRow* r : ic.Rows) {
    if (InMessage(*r)) {
      // A message is added whole at its first row; remembering just the last one suffices while a
      // message's rows stand together.
      if (r->MessageBase != done) {
        done = r->MessageBase;
        g.AddMessage(*done);
      }
      continue;
    }
    for (const tFinding& f : r->Findings) g.Add(r->InterchangeIdx, f);
  }
  const int last = LastRow(ic.Rows);
  for (const tFinding& f : ic.Findings) g.Add(RowOf(f, last), f);
  // The file's own findings were appended last; this moves them to their rows, after the others
  // there.
  g.Sort(0);
  return g.Take(total);
}

int RowAtLine(const std::vector<int>& lines, int line) {
  if (lines.empty()) return -1;
  // The first row of the line, else the last row before it.
  const auto it = std::lower_bound(lines.begin(), lines.end(), line);
  if (it != lines.end() && *it == line) return static_cast<int>(it - lines.begin());
  return it == lines.begin() ? 0 : static_cast<int>(std::prev(it) - lines.begin());
}

std::vector<tFoldedFinding> FoldFindings(const tInterchange& ic, const std::vector<tRowFinding>& findings) {
  struct tKind {
    const tMessageBase* Message;
    int Code;
    tSeverity Severity;
    std::string_view Tag, Rest, Text;
    bool operator<(const tKind& o) const {
      return std::tie(Message, Code, Severity, Tag, Rest, Text) <
             std::tie(o.Message, o.Code, o.Severity, o.Tag, o.Rest, o.Text);
    }
  };
  std::map<tKind, std::size_t> first;  // the entry of each kind
  std::vector<tFoldedFinding> out;
  for (const tRowFinding& f : findings) {
    const tTextRow* row = f.Row >= 0 && f.Row < ic.Rows.Count() ? ic.Rows[f.Row] : nullptr;
    const tMessageBase* m = row && InMessage(*row) ? row->MessageBase : nullptr;
    const auto [tag, rest] = KindPosition(f.Finding->Position);
    // The map holds positions in `out`, which stay valid as it grows. Findings A, B, A give A with
    // More 1, then B with More 0.
    const auto [it, added] =
        first.try_emplace({m, f.Finding->Code, f.Finding->Severity, tag, rest, f.Finding->Text}, out.size());
    if (added)
      out.push_back({f, 0});
    else
      ++out[it->second].More;
  }
  return out;
}

}  // namespace velmora::message
