#include "folder/table_export.h"

#include <sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <stdexcept>

#include "message/file_access.h"
#include "tabrix/date_time.h"
#include "tabrix/field_info.h"
#include "tabrix/list_base.h"
#include "tabrix/variant.h"

namespace velmora::folder {

tTableOutput ListOutput(const std::string& name, const tabrix::tTabrixListBase& list, bool allColumns) {
  tTableOutput t;
  t.Name = name;
  t.Rows = list.Count();
  std::vector<std::int64_t> idx;
  const tabrix::TTabrixFieldInfoList* fi = list.FieldInfo();
  if (fi) {
    const tabrix::tTabrixFieldInfos fields = allColumns ? tabrix::tTabrixFieldInfos() : fi->FieldsOfVisible();
    auto take = [&](const tabrix::TTabrixFieldInfo* f) {
      t.Columns.push_back(f->DisplayName());
      idx.push_back(f->Col().ToIdx());
    };
    if (allColumns)
      for (const tabrix::TTabrixFieldInfo* f : *fi) take(f);
    else
      for (const tabrix::TTabrixFieldInfo* f : fields) take(f);
  }
  t.Cell = [&list, idx = std::move(idx)](std::int64_t row, std::size_t column) {
    const tabrix::tVariant v = list.GetValue(row, idx[column]);
    tabrix::rDateTimeParts p;
    // Times as ISO 8601, which every tool reading the output understands.
    if (v.Kind() == tabrix::tVariantKind::vkDateTime && tabrix::DecodeDateTime(v.AsDateTime(), p))
      return tabrix::FormatDateTimePattern("yyyy-mm-ddThh:nn:ss", p, tabrix::rLocaleInfo::Default());
    return tabrix::VariantToText(v);
  };
  return t;
}

namespace {

void CsvField(const std::string& v, std::ostream& out) {
  if (v.find_first_of(",\"\r\n") == std::string::npos) {
    out << v;
    return;
  }
  out << '"';
  for (char c : v) {
    if (c == '"') out << '"';
    out << c;
  }
  out << '"';
}

// Writes v with the characters escape names replaced by what it gives for them (nullptr: the
// character as it is); runs of plain characters go out in one piece.
template <class tEscape>
void WriteEscaped(const std::string& v, std::ostream& out, tEscape escape) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    char buf[8];
    const char* e = escape(static_cast<unsigned char>(v[i]), buf);
    if (!e) continue;
    out.write(v.data() + plain, static_cast<std::streamsize>(i - plain));
    out << e;
    plain = i + 1;
  }
  out.write(v.data() + plain, static_cast<std::streamsize>(v.size() - plain));
}

// The escapes TSV and JSON share.
const char* CommonEscape(unsigned char c) {
  switch (c) {
    case '\t':
      return "\\t";
    case '\n':
      return "\\n";
    case '\r':
      return "\\r";
    case '\\':
      return "\\\\";
    default:
      return nullptr;
  }
}

void TsvField(const std::string& v, std::ostream& out) {
  WriteEscaped(v, out, [](unsigned char c, char*) { return CommonEscape(c); });
}

void JsonString(const std::string& v, std::ostream& out) {
  out << '"';
  WriteEscaped(v, out, [](unsigned char c, char* buf) -> const char* {
    if (c == '"') return "\\\"";
    if (const char* e = CommonEscape(c)) return e;
    if (c >= 0x20) return nullptr;
    std::snprintf(buf, 8, "\\u%04x", c);
    return buf;
  });
  out << '"';
}

template <class tField>
void WriteSeparated(const tTableOutput& t, std::ostream& out, char separator, const char* lineEnd, tField field) {
  for (std::size_t c = 0; c < t.Columns.size(); ++c) {
    if (c) out << separator;
    field(t.Columns[c], out);
  }
  out << lineEnd;
  for (std::int64_t r = 0; r < t.Rows; ++r) {
    for (std::size_t c = 0; c < t.Columns.size(); ++c) {
      if (c) out << separator;
      field(t.Cell(r, c), out);
    }
    out << lineEnd;
  }
}

std::string QuoteIdentifier(const std::string& name) {
  std::string q = "\"";
  for (char c : name) {
    if (c == '"') q += '"';
    q += c;
  }
  return q + "\"";
}

class tDatabase {
 public:
  explicit tDatabase(const std::string& path) {
    if (sqlite3_open(path.c_str(), &fDb) != SQLITE_OK) Fail("open " + path);
  }
  ~tDatabase() { sqlite3_close(fDb); }
  void Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(fDb, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string text = message ? message : "unknown error";
      sqlite3_free(message);
      throw std::runtime_error("SQLite: " + text);
    }
  }
  sqlite3* Handle() const { return fDb; }
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("SQLite: cannot " + what + ": " + (fDb ? sqlite3_errmsg(fDb) : "out of memory"));
  }

 private:
  sqlite3* fDb = nullptr;
};

void InsertTable(tDatabase& db, const tTableOutput& t) {
  std::string create = "CREATE TABLE " + QuoteIdentifier(t.Name) + " (";
  std::string insert = "INSERT INTO " + QuoteIdentifier(t.Name) + " VALUES (";
  for (std::size_t c = 0; c < t.Columns.size(); ++c) {
    create += (c ? ", " : "") + QuoteIdentifier(t.Columns[c]) + " TEXT";
    insert += c ? ", ?" : "?";
  }
  db.Exec(create + ")");
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db.Handle(), (insert + ")").c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    db.Fail("prepare the rows of " + t.Name);
  try {
    for (std::int64_t r = 0; r < t.Rows; ++r) {
      for (std::size_t c = 0; c < t.Columns.size(); ++c) {
        const std::string v = t.Cell(r, c);
        sqlite3_bind_text(stmt, static_cast<int>(c + 1), v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
      }
      if (sqlite3_step(stmt) != SQLITE_DONE) db.Fail("write a row of " + t.Name);
      sqlite3_reset(stmt);
    }
  } catch (...) {
    sqlite3_finalize(stmt);
    throw;
  }
  sqlite3_finalize(stmt);
}

}  // namespace

void WriteCsv(const tTableOutput& t, std::ostream& out) {
  WriteSeparated(t, out, ',', "\r\n", CsvField);
}

void WriteTsv(const tTableOutput& t, std::ostream& out) {
  WriteSeparated(t, out, '\t', "\n", TsvField);
}

void WriteJsonLines(const tTableOutput& t, std::ostream& out, bool withTable) {
  for (std::int64_t r = 0; r < t.Rows; ++r) {
    out << '{';
    if (withTable) {
      out << "\"Table\":";
      JsonString(t.Name, out);
    }
    for (std::size_t c = 0; c < t.Columns.size(); ++c) {
      if (c || withTable) out << ',';
      JsonString(t.Columns[c], out);
      out << ':';
      JsonString(t.Cell(r, c), out);
    }
    out << "}\n";
  }
}

void WriteSqlite(const std::vector<tTableOutput>& tables, const std::string& path) {
  message::tFileReplacement out(path, false);
  const std::string& file = out.TemporaryPath();
  try {
    tDatabase db(file);
    // The database is new and thrown away whole when anything fails: no journal to roll back
    // with, and synced once when complete.
    db.Exec("PRAGMA journal_mode = OFF");
    db.Exec("PRAGMA synchronous = OFF");
    db.Exec("BEGIN");
    for (const tTableOutput& t : tables) InsertTable(db, t);
    db.Exec("COMMIT");
  } catch (...) {
    // Whatever SQLite left beside the temporary file, which goes with the replacement.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) ::unlink((file + suffix).c_str());
    throw;
  }
  out.Finish();
  out.Commit();
}

}  // namespace velmora::folder
