/*
 * Turns a list into a table of column names and cell texts, and writes such tables to a stream as
 * CSV, tab-separated text or JSON Lines. ListOutput builds the table as closures over the list, so
 * nothing is read until a writer asks for a row, and the list must outlive the table. Each format
 * supplies a function that appends one row's text, and WriteRows calls it for the rows, in one
 * loop or on several threads. Worker threads and the writing thread share the finished chunks
 * under one mutex, and only the calling thread touches the stream, so rows come out in order.
 */
#include "tabrix/list_writers.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <unordered_map>

#include "edifact/text_codec.h"
#include "tabrix/col.h"
#include "tabrix/date_time.h"
#include "tabrix/field_info.h"
#include "tabrix/list_base.h"
#include "tabrix/locale_info.h"
#include "tabrix/object_base.h"
#include "tabrix/variant.h"

namespace velmora::tabrix {

tTableOutput ListOutput(const std::string& name, const tTabrixListBase& list, bool allColumns) {
  tTableOutput t;
  t.Name = name;
  t.Rows = list.Count();
  std::vector<std::int64_t> idx;
  const TTabrixFieldInfoList* fi = list.FieldInfo();
  if (fi) {
    const tTabrixFieldInfos fields = allColumns ? tTabrixFieldInfos() : fi->FieldsOfVisible();
    auto take = [&](const TTabrixFieldInfo* f) {
      t.Columns.push_back(f->DisplayName());
      idx.push_back(f->Col().ToIdx());
    };
    if (allColumns)
      for (const TTabrixFieldInfo* f : *fi) take(f);
    else
      for (const TTabrixFieldInfo* f : fields) take(f);
  }
  // The columns of each (section, field): a record that keeps its texts sparsely says which it
  // has, and only those are looked up.
  auto key = [](std::int32_t section, std::int32_t field) {
    // The section goes through 16 bits so that a negative one cannot spread its sign over the
    // upper half: section 2, field 5 gives 0x200000005.
    return (static_cast<std::uint64_t>(static_cast<std::uint16_t>(section)) << 32) | static_cast<std::uint32_t>(field);
  };
  // Shared by all readers and only read once filled, so it needs no lock. The value is a vector
  // because the same field may stand in more than one column.
  auto columnsOf = std::make_shared<std::unordered_map<std::uint64_t, std::vector<std::size_t>>>();
  for (std::size_t c = 0; c < idx.size(); ++c) {
    const rCol col = rCol::OfIdx(idx[c]);
    (*columnsOf)[key(col.Section, col.Field)].push_back(c);
  }
  t.Cell = [&list, idx](std::int64_t row, std::size_t column) {
    const tVariant v = list.GetValue(row, idx[column]);
    rDateTimeParts p;
    // Times as ISO 8601, which every tool reading the output understands.
    if (v.Kind() == tVariantKind::vkDateTime && DecodeDateTime(v.AsDateTime(), p))
      return FormatDateTimePattern("yyyy-mm-ddThh:nn:ss", p, rLocaleInfo::Default());
    // Also reached by a date-time that DecodeDateTime does not accept.
    return VariantToText(v);
  };
  // Each call makes a reader with its own text buffer. Copies of one reader share that buffer
  // through the pointer, so threads must each call this instead of copying RowCells.
  t.NewRowReader = [&list, idx = std::move(idx), columnsOf, key, cell = t.Cell]() {
    // A deque, because appending leaves its earlier strings in place; in a growing vector short
    // strings would move and the views of them would dangle.
    auto texts = std::make_shared<std::deque<std::string>>();  // what the views of a row show that no record holds
    return std::function<void(std::int64_t, std::vector<std::string_view>&)>(
        [&list, idx, columnsOf, texts, key, cell](std::int64_t row, std::vector<std::string_view>& cells) {
          // The walk over stored texts reports only non-empty ones, so every cell must start empty
          // or it would keep the previous row's view.
          cells.assign(idx.size(), std::string_view());
          texts->clear();
          const tTabrixObjectBase* o = list.ObjectAt(row);
          const std::int32_t from = o ? o->StoredFrom() : -1;
          // Without a record or a sparse walk, every column is asked for its text.
          if (from < 0) {
            for (std::size_t c = 0; c < idx.size(); ++c) cells[c] = texts->emplace_back(cell(row, c));
            return;
          }
          for (std::size_t c = 0; c < idx.size(); ++c)
            if (rCol::OfIdx(idx[c]).Section < from) {
              std::string text = cell(row, c);
              if (!text.empty()) cells[c] = texts->emplace_back(std::move(text));
            }
          // These views point at the text handed over by the record, without a copy; stored fields
          // that are no column of the table are passed over.
          o->ForEachStored([&](std::int32_t section, std::int32_t field, std::string_view text) {
            const auto it = columnsOf->find(key(section, field));
            if (it != columnsOf->end())
              for (std::size_t c : it->second) cells[c] = text;
          });
        });
  };
  t.RowCells = t.NewRowReader();
  return t;
}

namespace {

void CsvField(std::string_view v, std::string& out) {
  if (v.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += v;
    return;
  }
  // The text a"b becomes "a""b".
  out += '"';
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void TsvField(std::string_view v, std::string& out) {
  // Start of the run not yet copied. For a, tab, b: at i = 1 the run "a" and the escape are
  // appended and plain becomes 2; the final append adds "b".
  std::size_t plain = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char* e = v[i] == '\t'   ? "\\t"
                    : v[i] == '\n' ? "\\n"
                    : v[i] == '\r' ? "\\r"
                    : v[i] == '\\' ? "\\\\"
                                   : nullptr;
    if (!e) continue;
    out.append(v.data() + plain, i - plain);
    out += e;
    plain = i + 1;
  }
  out.append(v.data() + plain, v.size() - plain);
}

// The cells of row r of t, through reader when it is set, else cell by cell.
void RowOf(const tTableOutput& t, const std::function<void(std::int64_t, std::vector<std::string_view>&)>& reader,
           std::int64_t r, std::vector<std::string_view>& cells, std::vector<std::string>& texts) {
  if (reader) {
    reader(r, cells);
    return;
  }
  texts.clear();
  for (std::size_t c = 0; c < t.Columns.size(); ++c) texts.push_back(t.Cell(r, c));
  // The views are taken only after the last push_back, since growing the vector may move the
  // strings.
  cells.assign(texts.begin(), texts.end());
}

// Writes the lines of every row in order; line(cells, into) appends one row's text. A large
// table whose output makes a reader per thread is made in chunks on several threads, each
// chunk written as soon as those before it are.
template <class tLine>
void WriteRows(const tTableOutput& t, std::ostream& out, tLine line) {
  // On the threaded path line runs on several threads at once, so it may change nothing but the
  // string it is given.
  constexpr std::int64_t kChunk = 256;
  const unsigned threads = std::min(8u, std::thread::hardware_concurrency());
  std::vector<std::string_view> cells;
  std::vector<std::string> texts;
  std::string text;
  // Fewer than 1024 rows are written in a plain loop, as is everything when hardware_concurrency
  // reports 0 (unknown) or 1.
  if (!t.NewRowReader || t.Rows < 4 * kChunk || threads < 2) {
    for (std::int64_t r = 0; r < t.Rows; ++r) {
      RowOf(t, t.RowCells, r, cells, texts);
      text.clear();
      line(cells, text);
      out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    return;
  }
  // Rounded up: 1100 rows give 5 chunks, the last with 76 rows.
  const std::int64_t chunks = (t.Rows + kChunk - 1) / kChunk;
  const std::int64_t ahead = 4 * static_cast<std::int64_t>(threads);  // chunks made but not yet written, at most
  std::vector<std::string> made(static_cast<std::size_t>(chunks));
  std::vector<char> ready(static_cast<std::size_t>(chunks), 0);
  std::int64_t next = 0, written = 0;  // under lock
  bool stop = false;
  std::exception_ptr failure;
  std::mutex lock;
  std::condition_variable changed;
  auto work = [&] {
    try {
      const auto reader = t.NewRowReader();
      std::vector<std::string_view> mine;
      std::vector<std::string> mineTexts;
      for (;;) {
        std::int64_t k;
        {
          std::unique_lock<std::mutex> l(lock);
          // A worker waits while it would run too far ahead of the writing, which bounds the
          // memory held by finished chunks: with 8 threads, at most 32 are claimed beyond those
          // taken for writing.
          changed.wait(l, [&] { return stop || next >= chunks || next < written + ahead; });
          if (stop || next >= chunks) return;
          k = next++;
        }
        // Built outside the lock, so that the workers really run side by side.
        std::string chunk;
        for (std::int64_t r = k * kChunk; r < std::min(t.Rows, (k + 1) * kChunk); ++r) {
          RowOf(t, reader, r, mine, mineTexts);
          line(mine, chunk);
        }
        const std::lock_guard<std::mutex> l(lock);
        made[static_cast<std::size_t>(k)] = std::move(chunk);
        ready[static_cast<std::size_t>(k)] = 1;
        changed.notify_all();
      }
    } catch (...) {
      const std::lock_guard<std::mutex> l(lock);
      // Only the first failure is kept. An exception leaving the thread function would end the
      // process, so it is carried to the calling thread instead.
      if (!failure) failure = std::current_exception();
      stop = true;
      changed.notify_all();
    }
  };
  std::vector<std::thread> pool;
  // Must run on every way out: the workers use the locals above by reference, and destroying a
  // thread not yet joined terminates the program. The lock is released before joining because
  // workers need it to finish.
  auto halt = [&] {
    {
      const std::lock_guard<std::mutex> l(lock);
      stop = true;
    }
    changed.notify_all();
    for (std::thread& th : pool) th.join();
  };
  try {
    for (unsigned i = 0; i < threads; ++i) pool.emplace_back(work);
    for (std::int64_t k = 0; k < chunks; ++k) {
      std::string chunk;
      {
        std::unique_lock<std::mutex> l(lock);
        changed.wait(l, [&] { return stop || ready[static_cast<std::size_t>(k)]; });
        // Chunks already written stay in the stream; the failure is raised after the workers have
        // ended.
        if (failure) break;
        chunk = std::move(made[static_cast<std::size_t>(k)]);
        written = k + 1;
      }
      // Taking a chunk moved the window on by one, so a waiting worker may claim the next.
      changed.notify_all();
      out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    }
  } catch (...) {
    halt();
    throw;
  }
  halt();
  // Readable without the lock, since all workers are joined.
  if (failure) std::rethrow_exception(failure);
}

template <class tField>
void WriteSeparated(const tTableOutput& t, std::ostream& out, char separator, const char* lineEnd, tField field) {
  std::string header;
  for (std::size_t c = 0; c < t.Columns.size(); ++c) {
    if (c) header += separator;
    field(t.Columns[c], header);
  }
  header += lineEnd;
  out << header;
  WriteRows(t, out, [&](const std::vector<std::string_view>& cells, std::string& into) {
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c) into += separator;
      // An empty cell still gets its separator, so the columns stay aligned: a, empty, c is
      // written as a,,c in CSV.
      if (!cells[c].empty()) field(cells[c], into);
    }
    into += lineEnd;
  });
}

}  // namespace

void WriteCsv(const tTableOutput& t, std::ostream& out) {
  WriteSeparated(t, out, ',', "\r\n", CsvField);
}

void WriteTsv(const tTableOutput& t, std::ostream& out) {
  WriteSeparated(t, out, '\t', "\n", TsvField);
}

void WriteJsonLines(const tTableOutput& t, std::ostream& out, bool withTable) {
  // The keys are the same in every row: quoted once.
  std::vector<std::string> keys;
  for (const std::string& c : t.Columns) keys.push_back(edifact::JsonQuoted(c) + ':');
  const std::string table = withTable ? "\"Table\":" + edifact::JsonQuoted(t.Name) : std::string();
  WriteRows(t, out, [&](const std::vector<std::string_view>& cells, std::string& into) {
    into += '{';
    into += table;
    // With the table member already written, the first cell needs a comma before it. Without it, a
    // row of empty cells becomes {}.
    bool first = !withTable;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (cells[c].empty()) continue;
      if (!first) into += ',';
      first = false;
      into += keys[c];
      edifact::AppendJsonQuoted(into, cells[c]);
    }
    into += "}\n";
  });
}

void WriteTable(const tTableOutput& t, tTextFormat format, std::ostream& out, bool withTable) {
  switch (format) {
    case tTextFormat::tfCsv:
      WriteCsv(t, out);
      break;
    case tTextFormat::tfTsv:
      WriteTsv(t, out);
      break;
    case tTextFormat::tfJsonLines:
      WriteJsonLines(t, out, withTable);
      break;
  }
}

void WriteTables(const std::vector<tTableOutput>& tables, tTextFormat format, std::ostream& out) {
  const bool several = tables.size() > 1;
  for (std::size_t i = 0; i < tables.size(); ++i) {
    // The line break before every heading but the first makes the blank line between tables. JSON
    // Lines gets no headings, as they would not be JSON; there the table name goes into each
    // object.
    if (several && format != tTextFormat::tfJsonLines) out << (i ? "\n" : "") << "# " << tables[i].Name << "\n";
    WriteTable(tables[i], format, out, several);
  }
}

}  // namespace velmora::tabrix
