/*
 * Looks up releases and their definitions in the loaded directory and prints them as plain text.
 * PrintReleases writes one tab-separated row per release; PrintDefinition settles the release
 * first, then branches on the kind and prints the definition the key names. A release, kind or key
 * that finds nothing ends in a tUsageError before that call has written anything. The directory is
 * only read, and output goes to the stream the caller passes in.
 */
#include "directory_commands.h"

#include <algorithm>
#include <iomanip>
#include <sstream>

namespace velmora::cli {

using namespace velmora::edifact;

namespace {

// With a Base, entries marked Based are left out: 200 elements of which 180 are Based count as 20.
// Without a Base the mark is not looked at and the full count stands.
template <class Dir>
int OwnCount(const tRelease& r, const Dir& d) {
  if (!r.Base) return d.Count();
  return static_cast<int>(std::count_if(d.begin(), d.end(), [](const auto* x) { return !x->Based; }));
}

const char* MC(bool mandatory) {
  return mandatory ? "M" : "C";
}

// Turns a zero-based index into a position in steps of ten: 0 gives "010", 11 gives "120". The
// width is a minimum, so 99 gives "1000". The private stream keeps the zero fill from leaking into
// the caller's output.
std::string Pos(std::size_t i) {
  std::ostringstream s;
  s << std::setw(3) << std::setfill('0') << (i + 1) * 10;
  return s.str();
}

// Continuation lines are indented by the label's length, six blanks for "Desc: ", so the text
// stays in one column. Dropping CR makes CR LF a single break. An empty text prints nothing, not
// even its label.
void PrintText(std::ostream& out, const char* label, const std::string& text) {
  if (text.empty()) return;
  out << label;
  for (char c : text) {
    if (c == '\r') continue;
    out << c;
    if (c == '\n') out << std::string(std::char_traits<char>::length(label), ' ');
  }
  out << "\n";
}

// Never returns null, so callers dereference the result at once. The search for an empty name runs
// from the back and relies on Releases being ordered from old to new.
tRelease* FindRelease(const tEDIFact& db, const std::string& name) {
  if (name.empty()) {
    // The newest UN/EDIFACT release.
    for (int i = db.Releases.Count() - 1; i >= 0; --i) {
      if (!db.Releases[i]->IsVDA) return db.Releases[i];
    }
    throw tUsageError("no release in the data file");
  }
  tRelease* r = db.Releases.Find(name);
  if (!r) throw tUsageError("unknown release: " + name);
  return r;
}

// An exception from the look-up and a null result end in the same tUsageError, so the returned
// pointer can be used unchecked.
tElementDefinition* FindElement(const tRelease& r, const std::string& key) {
  tElementDefinition* e = nullptr;
  try {
    e = r.ElementDirectory.GetElementNoStr(key);
  } catch (const std::exception&) {
  }
  if (!e) throw tUsageError("unknown element in " + r.Name + ": " + key);
  return e;
}

void PrintElement(const tElementDefinition& e, std::ostream& out) {
  out << e.NoStr() << "  " << e.Name() << "  " << e.TypeStr() << (e.Mandatory() ? "  M" : "") << "\n";
  PrintText(out, "Desc: ", e.Description());
  PrintText(out, "Note: ", e.Note());
  if (e.HasCodeLists()) out << "Codes: " << e.CodeLists.size() << "\n";
}

}  // namespace

void PrintReleases(const tEDIFact& db, std::ostream& out) {
  out << "name\tyear\trevision\tbase\tvda\telements\tcodes\tcomposites\tsegments\tmessages\n";
  for (const auto& r : db.Releases) {
    // Messages are counted in full, while the other four directories go through OwnCount and leave
    // out Based entries.
    out << r->Name << '\t' << r->Year << '\t' << r->Revision << '\t' << (r->IstBase ? 1 : 0) << '\t'
        << (r->IsVDA ? 1 : 0) << '\t' << OwnCount(*r, r->ElementDirectory) << '\t' << OwnCount(*r, r->CodeListDirectory)
        << '\t' << OwnCount(*r, r->CompositeDirectory) << '\t' << OwnCount(*r, r->SegmentDirectory) << '\t'
        << r->MessageDirectory.Count() << '\n';
  }
}

void PrintDefinition(const tEDIFact& db, const std::string& kind, const std::string& key,
                     const std::string& releaseName, std::ostream& out) {
  const tRelease& r = *FindRelease(db, releaseName);
  if (kind == "element") {
    PrintElement(*FindElement(r, key), out);
  } else if (kind == "codes") {
    const tElementDefinition& e = *FindElement(r, key);
    for (const auto* c : e.CodeLists) {
      out << c->Value() << '\t' << c->Name() << '\t';
      // One line per code: line breaks of the description become single blanks.
      const std::string& d = c->Description();
      for (std::size_t i = 0; i < d.size(); ++i) {
        // Skipping the CR of a CR LF pair lets its LF alone become the blank: "a\r\nb" prints as
        // "a b", not with two blanks.
        if (d[i] == '\r' && i + 1 < d.size() && d[i + 1] == '\n') continue;
        out << (d[i] == '\r' || d[i] == '\n' ? ' ' : d[i]);
      }
      out << '\n';
    }
  } else if (kind == "composite") {
    tCompositeDefinition* c = nullptr;
    // Converting the key and looking up the code share one try, so a failure in either leaves c
    // null and gives the same message.
    try {
      c = r.CompositeDirectory.GetComposite(tCompositeDefinition::StrToCompCode(key));
    } catch (const std::exception&) {
    }
    if (!c) throw tUsageError("unknown composite in " + r.Name + ": " + key);
    out << c->Code() << "  " << c->Name() << "\n";
    PrintText(out, "Desc: ", c->Description());
    for (std::size_t i = 0; i < c->Components.size(); ++i) {
      const auto& ce = c->Components[i];
      out << Pos(i) << "  " << ce.Element->NoStr() << "  " << ce.Element->Name() << "  " << MC(ce.Mandatory) << "  "
          << ce.Element->TypeStr() << "\n";
    }
  } else if (kind == "segment") {
    // A key that is not three characters long counts as unknown without asking the directory.
    tSegmentDefinition* s = key.size() == 3 ? r.SegmentDirectory.GetSegmentByTag(key) : nullptr;
    if (!s) throw tUsageError("unknown segment in " + r.Name + ": " + key);
    out << s->Tag() << "  " << s->Name() << "\n";
    PrintText(out, "Function: ", s->Func());
    for (std::size_t i = 0; i < s->Entries.size(); ++i) {
      const auto& se = s->Entries[i];
      out << Pos(i) << "  ";
      if (se.Composite) {
        out << se.Composite->Code() << "  " << se.Composite->Name() << "  " << MC(se.Mandatory) << "\n";
        // Position and gap take five columns above; seven blanks set the components two columns
        // further in, and they get no position of their own.
        for (const auto& ce : se.Composite->Components) {
          out << "       " << ce.Element->NoStr() << "  " << ce.Element->Name() << "  " << MC(ce.Mandatory) << "  "
              << ce.Element->TypeStr() << "\n";
        }
      } else if (se.Element) {
        out << se.Element->NoStr() << "  " << se.Element->Name() << "  " << MC(se.Mandatory) << "  "
            << se.Element->TypeStr() << "\n";
      } else {
        // The entry keeps its line, so the positions of the entries after it still match their
        // place in the segment.
        out << "?\n";
      }
    }
  } else if (kind == "message") {
    tMessageDefinition* m = r.MessageDirectory.LookupMessageName(key);
    if (!m) throw tUsageError("unknown message in " + r.Name + ": " + key);
    out << m->Name() << "  " << m->Description() << "  " << m->Version() << ":" << m->Rel() << "\n";
    static const char* const kSection[] = {"", "Header", "Detail", "Summary"};
    // A heading is due when the section changes to 1, 2 or 3: the sequence 1, 1, 2, 3 prints
    // three. The range test also keeps s inside kSection, and other values print no heading but
    // are remembered.
    int section = 0;
    for (const auto& e : m->Entries) {
      int s = static_cast<int>(e.Section);
      if (s != section && s > 0 && s < 4) out << "-- " << kSection[s] << " section\n";
      section = s;
      // The fill character stays set on a stream while the width lasts for one output, so the fill
      // must go back to blank here or Name and Max would be padded with zeros.
      out << std::setw(4) << std::setfill('0') << e.Index + 1 << std::setfill(' ') << "  "
          << std::string(static_cast<std::size_t>(e.Level) * 2, ' ') << std::left << std::setw(6) << e.Name()
          << std::right << "  " << MC(e.Mandatory) << "  " << std::setw(5) << e.Max << "  " << e.Level << "  "
          << e.Description() << "\n";
    }
  } else {
    throw tUsageError("unknown kind of definition: " + kind + " (element, codes, composite, segment, message)");
  }
}

}  // namespace velmora::cli
