#include "message/piecewise_check.h"

#include "message/byte_scan.h"
#include "message/control_characters.h"
#include "message/envelope_check.h"
#include "message/processors.h"
#include "message/utf8_scan.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace velmora::message {

namespace {

// Pieces smaller than this are not worth a thread's while.
constexpr std::size_t kMinPieceBytes = 256 * 1024;
constexpr int kMaxThreads = 8;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A delimiter the cutting can read byte by byte: printable ASCII, no letter or digit.
bool Cuttable(char32_t c) {
  const bool alnum = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
  return c >= 32 && c < 127 && !alnum;
}

// True when the terminator at j ends a segment: an even number of release characters right
// before it (each pair is a released release character). Release characters do not reach
// over a line break, and none is counted before lo.
bool Ends(std::string_view text, std::size_t j, char release, std::size_t lo) {
  std::size_t r = 0;
  while (j - r > lo && text[j - r - 1] == release) ++r;
  return r % 2 == 0;
}

// The offset after the terminator of the first UNT segment that follows a terminator at
// position i or later, npos when there is none.
std::size_t NextCut(std::string_view text, std::size_t i, char release, char terminator, std::size_t lo) {
  const std::size_t n = text.size();
  while (true) {
    const std::size_t j = text.find(terminator, i);
    if (j == std::string_view::npos) return j;
    i = j + 1;
    if (!Ends(text, j, release, lo)) continue;
    // The first three characters of the next segment: layout before it is skipped, control
    // characters and line breaks are no part of a segment's text.
    char tag[3];
    int got = 0;
    tLayoutSkip::tCounted layout;
    std::size_t p = tLayoutSkip(release, terminator).Skip(text.data(), j + 1, n, true, layout);
    for (; p < n && got < 3; ++p) {
      const auto c = static_cast<unsigned char>(text[p]);
      if (c >= 31) tag[got++] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    if (got < 3 || tag[0] != 'U' || tag[1] != 'N' || tag[2] != 'T') continue;
    for (std::size_t k = p;; ++k) {
      k = text.find(terminator, k);
      if (k == std::string_view::npos) return k;
      if (Ends(text, k, release, lo)) return k + 1;
    }
  }
}

// What filing the rows of a piece gives, as tInterchange files them: rows, messages (the runs
// of message rows up to a UNT), group ends; and the line feeds of the piece.
struct tCount {
  int Rows = 0, Messages = 0, GroupEnds = 0;
  std::size_t LineFeeds = 0;
};

// Counts the segments of text as tEdiParser::SplitTextAscii cuts them, without cutting.
class tPieceCounter {
 public:
  tPieceCounter(char release, char terminator, bool classic)
      : fClassic(classic),
        fRelease(release),
        fTerminator(terminator),
        fSpecial(SegmentTextStops(release, terminator)),
        fSkip(static_cast<unsigned char>(release), static_cast<unsigned char>(terminator)) {}

  tCount Count;

  // The service string advice: a row that is none of the text's segments.
  void AddAdvice(std::string_view advice) {
    ++Count.Rows;
    Count.LineFeeds += static_cast<std::size_t>(std::count(advice.begin(), advice.end(), '\n'));
  }

  // afterTerminator: the text follows a segment terminator or the advice.
  void Scan(std::string_view text, bool afterTerminator) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = SkipLayout(text, 0, afterTerminator);
    while (true) {
      const std::size_t j = static_cast<std::size_t>(fSpecial.Next(text.data() + i, text.data() + n) - text.data());
      Keep(text, i, j);
      if (j == n) break;
      const unsigned char c = p[j];
      if (c == static_cast<unsigned char>(fRelease)) {
        i = j + 1 >= n || p[j + 1] == '\r' || p[j + 1] == '\n' ? j + 1 : j + 1 + utf8::CharLen(text, j + 1);
        Keep(text, j, i);
      } else if (c == static_cast<unsigned char>(fTerminator)) {
        EndSegment();
        i = SkipLayout(text, j + 1, true);
      } else {
        if (c == '\n') ++Count.LineFeeds;
        i = j + 1;
      }
    }
    EndSegment();
  }

 private:
  std::size_t SkipLayout(std::string_view text, std::size_t from, bool afterTerminator) {
    tLayoutSkip::tCounted layout;  // the piece's parser counts it
    const std::size_t to = fSkip.Skip(text.data(), from, text.size(), afterTerminator, layout);
    for (std::size_t k = from; k < to; ++k) Count.LineFeeds += text[k] == '\n';
    return to;
  }

  void Keep(std::string_view text, std::size_t from, std::size_t to) {
    for (std::size_t k = from; k < to && fLength < 3; ++k) {
      const char c = text[k];
      fTag[fLength++] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    if (fLength >= 3) fLength += to - from;  // only whether it is more than three matters
  }

  void EndSegment() {
    if (fLength == 0) return;
    const std::size_t length = fLength;
    fLength = 0;
    ++Count.Rows;
    const bool service = length >= 3 && fTag[0] == 'U' && fTag[1] == 'N';
    if (service) {
      const char t = fTag[2];
      if (t == 'A' || t == 'G' || t == 'B' || t == 'Z') return;  // envelope rows: in no message
      if (t == 'E') {
        ++Count.GroupEnds;
        return;
      }
    }
    const bool header = service && fTag[2] == 'H', trailer = service && fTag[2] == 'T';
    if (fClassic) {
      if (!fOpen) {
        ++Count.Messages;
        fOpen = true;
      }
    } else if (header || trailer) {
      // A UNH always begins a message, ending one whose UNT is missing; a UNT without UNH is a
      // message of its own. Other segments outside a message belong to none.
      if (header || !fOpen) ++Count.Messages;
      fOpen = true;
    }
    if (trailer) fOpen = false;
  }

  bool fClassic;  // the classic rules file every segment into the message pending
  char fRelease, fTerminator;
  tByteStops fSpecial;  // release, terminator, control bytes
  tLayoutSkip fSkip;
  char fTag[3] = {0, 0, 0};
  std::size_t fLength = 0;  // of the segment read so far
  bool fOpen = false;       // the pending message has rows
};

// Runs work(piece, thread) for every piece on up to threads threads (the caller's one of
// them); pieces are taken in order. The first exception stops the handing out of pieces and
// is rethrown when all threads have stopped; so does job (when given) asked to stop.
void ForEachPiece(int pieces, int threads, const edifact::tJobControl* job, const std::function<void(int, int)>& work) {
  threads = std::max(1, std::min(threads, pieces));
  std::atomic<int> next{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  auto run = [&](int thread) {
    try {
      for (int p; (p = next.fetch_add(1)) < pieces;) {
        if (job) job->ThrowIfStopped();
        work(p, thread);
      }
    } catch (...) {
      const std::lock_guard<std::mutex> lock(failureLock);
      if (!failure) failure = std::current_exception();
      next.store(pieces);
    }
  };
  std::vector<std::thread> helpers;
  helpers.reserve(static_cast<std::size_t>(threads - 1));
  for (int t = 1; t < threads; ++t) helpers.emplace_back(run, t);
  run(0);
  for (std::thread& h : helpers) h.join();
  if (failure) std::rethrow_exception(failure);
}

}  // namespace

tCheckWorkspace::tCheckWorkspace() = default;
tCheckWorkspace::~tCheckWorkspace() = default;

tPiecewiseCheck::tPiecewiseCheck(edifact::tEDIFact* aEdifact, std::string aFilename)
    : EDIFACT(aEdifact), Filename(std::move(aFilename)) {}

std::vector<std::size_t> tPiecewiseCheck::CutPoints(std::string_view text, const tUNA& una, std::size_t from,
                                                    std::size_t pieceBytes) {
  std::vector<std::size_t> cuts;
  const char32_t release = una.ReleaseCharacter, terminator = una.SegmentTerminator;
  if (!Cuttable(release) || !Cuttable(terminator) || release == terminator || pieceBytes == 0) return cuts;
  // Terminators from target on are looked at: every piece but the last holds at least
  // pieceBytes bytes (its UNT segment four or more).
  std::size_t target = std::max(from, pieceBytes >= 2 ? pieceBytes - 2 : 0);
  while (target < text.size()) {
    const std::size_t cut = NextCut(text, target, static_cast<char>(release), static_cast<char>(terminator), from);
    if (cut == std::string_view::npos || cut >= text.size()) break;
    cuts.push_back(cut);
    target = cut + pieceBytes - 2;  // cut - 1: the terminator just read; the next segment may be a UNT
  }
  return cuts;
}

namespace {

// What the envelope check reads of a message header: the tag and the reference (the rest is
// the message's business), so that a large file keeps little of its many headers.
std::string EnvelopeText(const tTextRow& row) {
  if (!row.TagIs("UNH")) return row.Text;
  const tUNA& una = *row.Interchange->UNA;
  std::string value;
  const std::string_view rest = una.NextElement(una.NextElement(row.Text, value), value);
  return row.Text.substr(0, row.Text.size() - rest.size());
}

// One run of a check: the decoded text, its pieces and what the passes over them collect.
class tPiecewiseRun {
 public:
  using tPiece = tPiecewiseCheck::tPiece;

  tPiecewiseRun(tPiecewiseCheck& check, std::string_view bytes,
                std::vector<std::unique_ptr<tInterchange>>& interchanges)
      : fCheck(check),
        fBytes(bytes),
        fProbe(check.EDIFACT, check.Filename),
        fSteps(check.Job),
        fThreads(check.Threads),
        fInterchanges(interchanges) {}

  // Decodes the bytes and cuts the text into pieces. Bytes that may be UTF-8 are taken as they
  // stand and checked piece by piece while the pieces are counted (cuts fall on ASCII
  // delimiters, never inside a character); when a piece is not UTF-8, the bytes are read as
  // Windows-1252 and cut and counted once more.
  void Plan() {
    if (!PlanAs(false)) PlanAs(true);
    fThreads = std::max(1, fThreads);
    fCheck.Encoding_Load = fProbe.Encoding_Load;
    if (fInterchanges.size() < static_cast<std::size_t>(std::max(1, fThreads)))
      fInterchanges.resize(static_cast<std::size_t>(std::max(1, fThreads)));
    fPrepared.assign(fInterchanges.size(), 0);
    SeedSyntaxIdentifiers();
  }

  // Validates every piece on the threads; false when a window found a message without
  // release or a row without segment.
  // envelope (borrowed, when given): the envelope findings of the whole file, recorded on the
  // windows' rows.
  bool Pass(tInterchange::tValueChecks checks, const std::function<void(int)>& onPass,
            const std::function<void(int, const tPiece&, const tInterchange&)>& onWindow,
            const tFindings* envelope = nullptr);
  void SetThreads(int threads) { fThreads = threads; }

  // Reads the syntax identifier and version in force where each piece begins from the UNB
  // segments the last pass saw; true when any piece was validated with others.
  bool SyntaxIdentifiersChanged();

  // The layout skipped between segments over the whole file.
  tLayoutSkipped Layout() const {
    tLayoutSkipped layout;
    for (std::size_t k = 0; k < fPieces.size(); ++k)
      layout.AddPiece(fLayouts[k], fPieces[k].Offset, fPieces[k].Start.FirstRow);
    return layout;
  }

  // The envelope's findings over the whole file, the layout and a cut-off end included.
  tFindings EnvelopeFindings(const tLayoutSkipped& layout) const;

  bool IsVda() const { return fIsVda; }

 private:
  // The envelope segments of a piece, kept for checking the envelope of the whole file after.
  struct tEnvelopeRow {
    int Row;
    std::string Tag, Text;
  };

  // Decodes (as read or as Windows-1252) and cuts; false when a piece is not UTF-8.
  bool PlanAs(bool decodeAsRead);
  // The threads of the run, when the check left them to it: one for a text too small to be
  // cut, else one per processor allowed (asked only then: most files checked are small).
  void ChooseThreads();
  std::vector<std::size_t> Cuts() const;
  // What each piece holds, counted on all threads; then where each piece starts. False when
  // a piece is not UTF-8 (utf8Unchecked: the decoding left that to the count).
  bool CountPieces(bool utf8Unchecked);
  // The first UNB's syntax identifier and version, in force everywhere until a pass shows
  // a later UNB naming others.
  void SeedSyntaxIdentifiers();
  // The interchange of a thread, kept from piece to piece (and pass to pass) for the working
  // copies and spare rows it keeps.
  tInterchange& InterchangeOf(int thread);

  tPiecewiseCheck& fCheck;
  std::string_view fBytes;
  tInterchange fProbe;  // reads the delimiters and decodes
  // The interchanges' job: stops with the check's, whose progress the run reports by pieces.
  edifact::tJobControl fSteps;
  int fReportedTo = 0;  // the thousandths the passes so far went up to
  int fThreads;         // 0 until chosen
  std::string fDecoded;
  std::string_view fText;
  std::size_t fAdviceEnd = 0;
  bool fIsVda = false;
  std::vector<tPiece> fPieces;
  // Of the threads, made when first needed: the run's own or a workspace's (borrowed).
  std::vector<std::unique_ptr<tInterchange>>& fInterchanges;
  std::vector<char>
      fPrepared;  // the interchange of the thread is set up for this file (one byte each: threads set them)
  std::vector<std::vector<tEnvelopeRow>> fEnvelopeRows;
  std::vector<int> fLastRows;
  std::vector<std::string> fSyntaxIdentifiers;
  std::vector<int> fSyntaxVersions;
  std::vector<tLayoutSkipped> fLayouts;  // of every piece, as its parse counted it
};

bool tPiecewiseRun::PlanAs(bool decodeAsRead) {
  fProbe.Encoding_Load = decodeAsRead ? ediEnc_ASCII : fCheck.Encoding_Load;
  bool utf8Unchecked = false;
  fText = fProbe.Decode(fBytes, fDecoded, decodeAsRead ? nullptr : &utf8Unchecked);
  // The delimiters: those of a service string advice at the start, else the defaults.
  fIsVda = !fText.empty() && IsDigit(fText[0]);
  fProbe.UNA->SetDefaults();
  fAdviceEnd = fIsVda ? 0 : fProbe.ReadUNA(fText);

  ChooseThreads();
  const std::vector<std::size_t> cuts = Cuts();
  fPieces.assign(cuts.size() + 1, tPiece());
  for (std::size_t k = 0; k < fPieces.size(); ++k) {
    const std::size_t begin = k == 0 ? 0 : cuts[k - 1];
    const std::size_t end = k == cuts.size() ? fText.size() : cuts[k];
    fPieces[k].Text = fText.substr(begin, end - begin);
    fPieces[k].Offset = begin;
  }
  if (fPieces.size() == 1) return !utf8Unchecked || IsValidUtf8(fText);
  return CountPieces(utf8Unchecked);
}

void tPiecewiseRun::ChooseThreads() {
  if (fThreads > 0 || fIsVda) return;
  if (fCheck.PieceBytes > 0 || fText.size() >= 2 * kMinPieceBytes)
    fThreads = std::clamp(AllowedProcessors(), 1, kMaxThreads);
}

std::vector<std::size_t> tPiecewiseRun::Cuts() const {
  if (fIsVda) return {};
  if (fCheck.PieceBytes > 0) return tPiecewiseCheck::CutPoints(fText, *fProbe.UNA, fAdviceEnd, fCheck.PieceBytes);
  if (fThreads > 1 && fText.size() >= 2 * kMinPieceBytes)
    return tPiecewiseCheck::CutPoints(
        fText, *fProbe.UNA, fAdviceEnd,
        std::max(kMinPieceBytes, fText.size() / (static_cast<std::size_t>(fThreads) * 8)));
  return {};
}

bool tPiecewiseRun::CountPieces(bool utf8Unchecked) {
  std::vector<tCount> counts(fPieces.size());
  std::atomic<bool> utf8{true};
  ForEachPiece(static_cast<int>(fPieces.size()), fThreads, fCheck.Job, [&](int p, int) {
    std::string_view piece = fPieces[static_cast<std::size_t>(p)].Text;
    if (utf8Unchecked && !IsValidUtf8(piece)) utf8.store(false);
    tPieceCounter counter(static_cast<char>(fProbe.UNA->ReleaseCharacter),
                          static_cast<char>(fProbe.UNA->SegmentTerminator), fCheck.Rules.Classic);
    if (p == 0 && fAdviceEnd > 0) {
      counter.AddAdvice(piece.substr(0, fAdviceEnd));
      piece.remove_prefix(fAdviceEnd);
    }
    counter.Scan(piece, p > 0 || fAdviceEnd > 0);
    counts[static_cast<std::size_t>(p)] = counter.Count;
  });
  for (std::size_t k = 1; k < fPieces.size(); ++k) {
    const tPiece& before = fPieces[k - 1];
    const tCount& c = counts[k - 1];
    fPieces[k].Start.FirstRow = before.Start.FirstRow + c.Rows;
    fPieces[k].Start.FirstMessage = before.Start.FirstMessage + c.Messages;
    fPieces[k].Start.FirstGroup = before.Start.FirstGroup + c.GroupEnds;
    fPieces[k].FirstLine = before.FirstLine + static_cast<std::int64_t>(c.LineFeeds);
  }
  return utf8.load();
}

void tPiecewiseRun::SeedSyntaxIdentifiers() {
  fSyntaxIdentifiers.assign(fPieces.size(), std::string());
  fSyntaxVersions.assign(fPieces.size(), 0);
  if (fPieces.size() <= 1) return;
  std::string identifier;
  int version = 0;
  FindSyntaxIdentifier(fText.substr(fAdviceEnd), *fProbe.UNA, identifier, version);
  fSyntaxIdentifiers.assign(fPieces.size(), identifier);
  fSyntaxVersions.assign(fPieces.size(), version);
}

tInterchange& tPiecewiseRun::InterchangeOf(int thread) {
  const auto t = static_cast<std::size_t>(thread);
  std::unique_ptr<tInterchange>& ic = fInterchanges[t];
  if (!ic) ic = std::make_unique<tInterchange>(fCheck.EDIFACT, fCheck.Filename);
  // Once per file: an interchange of a workspace comes from another file's check.
  if (!fPrepared[t]) {
    ic->Filename = fCheck.Filename;
    ic->Encoding_Load = fCheck.Encoding_Load;
    ic->IsEBCDIC = fProbe.IsEBCDIC;
    ic->WindowRows = fCheck.WindowRows;
    ic->Shapes = fCheck.Shapes;
    fPrepared[t] = 1;
  }
  return *ic;
}

bool tPiecewiseRun::Pass(tInterchange::tValueChecks checks, const std::function<void(int)>& onPass,
                         const std::function<void(int, const tPiece&, const tInterchange&)>& onWindow,
                         const tFindings* wholeEnvelope) {
  const tCheckRules& rules = fCheck.Rules;
  fLayouts.assign(fPieces.size(), {});
  fEnvelopeRows.assign(fPieces.size(), {});
  fLastRows.assign(fPieces.size(), -1);
  const int n = static_cast<int>(fPieces.size());
  onPass(n);
  std::atomic<bool> found{true};
  // The first pass goes up to 900 thousandths, each one after it half of the way left: how
  // many there are is known only once they have run.
  edifact::tJobControl* const job = fCheck.Job;
  const int from = fReportedTo, to = from == 0 ? 900 : from + (1000 - from) / 2;
  fReportedTo = to;
  std::mutex reportLock;
  std::uint64_t bytesDone = 0;  // of the pieces validated in this pass, under reportLock
  ForEachPiece(n, fThreads, job, [&](int p, int thread) {
    // Once a window turned value checks off, this pass is read again anyway.
    if (rules.Classic && checks == tInterchange::vcAlways && !found.load(std::memory_order_relaxed)) return;
    tInterchange& ic = InterchangeOf(thread);
    ic.ValueChecks = checks;
    ic.Rules = rules;
    ic.RowLinesInMessages = fCheck.RowLinesInMessages;
    ic.WholeEnvelope = wholeEnvelope;
    ic.Job = job ? &fSteps : nullptr;
    const tPiece& piece = fPieces[static_cast<std::size_t>(p)];
    auto& envelope = fEnvelopeRows[static_cast<std::size_t>(p)];
    ic.OnWindow = [&] {
      ic.Validate();
      if (rules.Envelope) {
        for (const tTextRow* row : ic.Rows)
          if (tEnvelopeCheck::IsEnvelopeTag(row->fTag))
            envelope.push_back({row->InterchangeIdx, row->fTag.str(), EnvelopeText(*row)});
        if (!ic.Rows.Empty()) fLastRows[static_cast<std::size_t>(p)] = ic.Rows.Last()->InterchangeIdx;
      }
      if (!ic.SegmentsFound) found.store(false, std::memory_order_relaxed);
      onWindow(p, piece, ic);
      if (job) job->ThrowIfStopped();
    };
    struct tUnhook {
      tInterchange& Ic;
      ~tUnhook() {
        Ic.OnWindow = nullptr;
        Ic.WholeEnvelope = nullptr;
        Ic.Job = nullptr;
      }
    } unhook{ic};
    if (p == 0) {
      ic.ParseDecoded(piece.Text);
    } else {
      *ic.UNA = *fProbe.UNA;
      ic.SyntaxIdentifier = fSyntaxIdentifiers[static_cast<std::size_t>(p)];
      ic.SyntaxVersion = fSyntaxVersions[static_cast<std::size_t>(p)];
      ic.ParsePiece(piece.Text, piece.Start);
    }
    fLayouts[static_cast<std::size_t>(p)] = ic.LayoutSkipped;
    if (job) {
      const std::lock_guard<std::mutex> l(reportLock);  // reports in order: the progress never goes back
      bytesDone += piece.Text.size();
      job->Report(bytesDone, fText.size(), from, to);
    }
  });
  return found.load();
}

bool tPiecewiseRun::SyntaxIdentifiersChanged() {
  bool differ = false;
  // As the text begins: nothing is in force before its first UNB.
  std::string identifier;
  int version = 0;
  for (std::size_t k = 0; k + 1 < fPieces.size(); ++k) {
    for (const tEnvelopeRow& row : fEnvelopeRows[k])
      if (row.Tag == "UNB") ReadSyntaxIdentifier(row.Text, *fProbe.UNA, identifier, version);
    differ = differ || identifier != fSyntaxIdentifiers[k + 1] || version != fSyntaxVersions[k + 1];
    fSyntaxIdentifiers[k + 1] = identifier;
    fSyntaxVersions[k + 1] = version;
  }
  return differ;
}

tFindings tPiecewiseRun::EnvelopeFindings(const tLayoutSkipped& layout) const {
  tEnvelopeCheck envelope(*fProbe.UNA);
  int last = -1;
  for (std::size_t k = 0; k < fPieces.size(); ++k) {
    for (const tEnvelopeRow& row : fEnvelopeRows[k]) envelope.Add(row.Row, row.Tag, row.Text);
    last = std::max(last, fLastRows[k]);
  }
  envelope.Finish(last);
  tFindings findings = std::move(envelope.Findings);
  if (tFinding f = LayoutFinding(layout, last); f.Code && !fCheck.Rules.Classic) findings.push_back(std::move(f));
  if (tFinding f = ControlFinding(layout, last); f.Code && !fCheck.Rules.Classic) findings.push_back(std::move(f));
  if (tFinding f = LongSegmentFinding(layout, last); f.Code) findings.push_back(std::move(f));
  if (last >= 0 && EndsUnterminated(fText, *fProbe.UNA)) {
    tFinding f;
    f.Code = codes::kUnterminated;
    f.Text = "The last segment has no terminator: the file is cut off";
    f.Row = last;
    findings.push_back(std::move(f));
  }
  return findings;
}

}  // namespace

void tPiecewiseCheck::Run(std::string_view bytes, const std::function<void(int)>& onPass,
                          const std::function<void(int, const tPiece&, const tInterchange&)>& onWindow) {
  const tEDIEncoding asked = Encoding_Load;
  try {
    RunPasses(bytes, onPass, onWindow);
  } catch (const edifact::tJobStopped&) {
    Encoding_Load = asked;  // Findings and LayoutSkipped are still those of before
    throw;
  }
  if (Job) Job->Report(1000);
}

void tPiecewiseCheck::RunPasses(std::string_view bytes, const std::function<void(int)>& onPass,
                                const std::function<void(int, const tPiece&, const tInterchange&)>& onWindow) {
  std::vector<std::unique_ptr<tInterchange>> own;
  tPiecewiseRun run(*this, bytes, Workspace ? Workspace->fInterchanges : own);
  if (Job) Job->Report(0);
  run.Plan();
  if (Job) Job->ThrowIfStopped();
  const auto noPass = [](int) {};
  const auto noWindow = [](int, const tPiece&, const tInterchange&) {};
  const auto& firstPass = InOrder ? std::function<void(int)>(noPass) : onPass;
  const auto& firstWindow = InOrder ? std::function<void(int, const tPiece&, const tInterchange&)>(noWindow) : onWindow;
  // With the classic rules, one unknown tag or release anywhere leaves every value unchecked.
  tInterchange::tValueChecks checks = tInterchange::vcAlways;
  if (!run.Pass(checks, firstPass, firstWindow) && Rules.Classic) {
    checks = tInterchange::vcNever;
    run.Pass(checks, firstPass, firstWindow);
  }
  // Several interchanges of other syntax identifiers or versions: their pieces once more with
  // their own (the UNB segments are among the envelope rows).
  if (!Rules.Classic && Rules.Envelope && run.SyntaxIdentifiersChanged()) run.Pass(checks, firstPass, firstWindow);
  // Kept here until the run is done: a run that stops leaves those of before.
  tLayoutSkipped layout = run.Layout();
  tFindings findings;
  if (Rules.Envelope && !run.IsVda()) findings = run.EnvelopeFindings(layout);
  if (InOrder) {
    run.SetThreads(1);
    run.Pass(checks, onPass, onWindow, &findings);
  }
  LayoutSkipped = std::move(layout);
  Findings = std::move(findings);
}

}  // namespace velmora::message
