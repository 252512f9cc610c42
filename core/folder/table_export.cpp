#include "folder/table_export.h"

#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <sstream>
#include <stdexcept>

#include "edifact/text_codec.h"
#include "message/file_access.h"

namespace velmora::folder {

namespace {

// A connection whose every call is checked: a failure raises SQLite's own text.
class tDatabase {
 public:
  tDatabase(const std::string& path, int flags) {
    if (sqlite3_open_v2(path.c_str(), &fDb, flags, nullptr) != SQLITE_OK) Fail("open " + path);
  }
  ~tDatabase() { sqlite3_close_v2(fDb); }
  tDatabase(const tDatabase&) = delete;
  tDatabase& operator=(const tDatabase&) = delete;

  void Exec(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(fDb, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      const std::string text = message ? message : sqlite3_errmsg(fDb);
      sqlite3_free(message);
      throw std::runtime_error("SQLite: " + text);
    }
  }
  // Closes the connection, which must hold no statement any more; a close that fails raises.
  void Close() {
    if (sqlite3_close(fDb) != SQLITE_OK) Fail("close the database");
    fDb = nullptr;
  }
  sqlite3* Handle() const { return fDb; }
  [[noreturn]] void Fail(const std::string& what) const {
    throw std::runtime_error("SQLite: cannot " + what + ": " + (fDb ? sqlite3_errmsg(fDb) : "out of memory"));
  }

 private:
  sqlite3* fDb = nullptr;
};

// A prepared statement of db (borrowed). Texts are bound without a copy: they must live until
// the statement's Step.
class tStatement {
 public:
  tStatement(tDatabase& db, const char* sql) : fDb(db) {
    if (sqlite3_prepare_v2(db.Handle(), sql, -1, &fStmt, nullptr) != SQLITE_OK) db.Fail("prepare " + std::string(sql));
  }
  ~tStatement() { sqlite3_finalize(fStmt); }
  tStatement(const tStatement&) = delete;
  tStatement& operator=(const tStatement&) = delete;

  void Text(int i, const std::string& v) {
    Check(sqlite3_bind_text(fStmt, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC));
  }
  void TextOrNull(int i, const std::string& v) {
    if (v.empty())
      Check(sqlite3_bind_null(fStmt, i));
    else
      Text(i, v);
  }
  void Integer(int i, sqlite3_int64 v) { Check(sqlite3_bind_int64(fStmt, i, v)); }
  void Real(int i, double v) { Check(sqlite3_bind_double(fStmt, i, v)); }
  void Null(int i) { Check(sqlite3_bind_null(fStmt, i)); }
  // Runs the statement, which makes no rows, and makes it ready for the next.
  void Step(const std::string& what) {
    if (sqlite3_step(fStmt) != SQLITE_DONE) fDb.Fail(what);
    sqlite3_reset(fStmt);
  }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) fDb.Fail("bind a value");
  }
  tDatabase& fDb;
  sqlite3_stmt* fStmt = nullptr;
};

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS messages (id INTEGER PRIMARY KEY, table_name TEXT NOT NULL, file TEXT, type TEXT, "
    "release TEXT, detail TEXT);"
    "CREATE TABLE IF NOT EXISTS cells (message_id INTEGER NOT NULL REFERENCES messages (id), column TEXT NOT NULL, "
    "value TEXT NOT NULL, number REAL);"
    "CREATE INDEX IF NOT EXISTS cells_column ON cells (column);"
    "CREATE INDEX IF NOT EXISTS cells_message_id ON cells (message_id);"
    "CREATE INDEX IF NOT EXISTS messages_table_name ON messages (table_name);";

// The message type, release and detail path a table's name holds (tTableView::Name).
struct tNameParts {
  std::string Type, Release, Detail;
};
tNameParts SplitTableName(const std::string& name) {
  tNameParts p;
  const auto first = name.find(' ');
  p.Type = name.substr(0, first);
  if (first == std::string::npos) return p;
  const auto second = name.find(' ', first + 1);
  p.Release = name.substr(first + 1, second == std::string::npos ? std::string::npos : second - first - 1);
  if (second != std::string::npos) p.Detail = name.substr(second + 1);
  return p;
}

void InsertTables(tDatabase& db, const std::vector<tabrix::tTableOutput>& tables) {
  db.Exec(kSchema);
  tStatement message(db, "INSERT INTO messages (table_name, file, type, release, detail) VALUES (?, ?, ?, ?, ?)");
  tStatement cell(db, "INSERT INTO cells (message_id, column, value, number) VALUES (?, ?, ?, ?)");
  for (const tabrix::tTableOutput& t : tables) {
    const tNameParts parts = SplitTableName(t.Name);
    std::size_t pathColumn = t.Columns.size();
    for (std::size_t c = 0; c < t.Columns.size() && pathColumn == t.Columns.size(); ++c)
      if (t.Columns[c] == "Path") pathColumn = c;
    const std::string what = "write a record of " + t.Name;
    for (std::int64_t r = 0; r < t.Rows; ++r) {
      const std::string file = pathColumn < t.Columns.size() ? t.Cell(r, pathColumn) : std::string();
      message.Text(1, t.Name);
      message.TextOrNull(2, file);
      message.TextOrNull(3, parts.Type);
      message.TextOrNull(4, parts.Release);
      message.TextOrNull(5, parts.Detail);
      message.Step(what);
      const sqlite3_int64 id = sqlite3_last_insert_rowid(db.Handle());
      for (std::size_t c = 0; c < t.Columns.size(); ++c) {
        const std::string v = t.Cell(r, c);
        if (v.empty()) continue;
        cell.Integer(1, id);
        cell.Text(2, t.Columns[c]);
        cell.Text(3, v);
        double number = 0;
        if (CellNumber(v, number))
          cell.Real(4, number);
        else
          cell.Null(4);
        cell.Step(what);
      }
    }
  }
}

// The tables added to the database at file (a regular file) in one transaction: a failure
// rolls it back, and SQLite's journal keeps the file whole even when the program is stopped.
void AppendToDatabase(const std::vector<tabrix::tTableOutput>& tables, const std::string& file) {
  tDatabase db(file, SQLITE_OPEN_READWRITE);
  db.Exec("PRAGMA foreign_keys = ON");
  db.Exec("BEGIN IMMEDIATE");
  try {
    InsertTables(db, tables);
    db.Exec("COMMIT");
  } catch (...) {
    // SQLite may have rolled back itself already (a full disk); then this does nothing.
    sqlite3_exec(db.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
  db.Close();
}

}  // namespace

bool CellNumber(const std::string& text, double& value) {
  std::size_t i = text.empty() || text[0] != '-' ? 0 : 1;
  std::size_t digits = 0, mark = std::string::npos;
  for (std::size_t k = i; k < text.size(); ++k) {
    const char c = text[k];
    if (c >= '0' && c <= '9')
      ++digits;
    else if ((c == '.' || c == ',') && mark == std::string::npos)
      mark = k;
    else
      return false;
  }
  if (digits == 0) return false;
  std::string plain = text;
  if (mark != std::string::npos) plain[mark] = '.';
  // from_chars takes no locale's decimal mark, nor a leading '.' without a digit before it.
  if (mark == i) plain.insert(mark, "0");
  const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
  return error == std::errc() && end == plain.data() + plain.size();
}

std::string TableFileName(const std::string& path, const std::string& table) {
  std::string safe;
  for (char c : table) safe += (c == ' ' || c == '/' || c == '\\') ? '_' : c;
  const auto slash = path.find_last_of('/');
  const auto dot = path.find_last_of('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "." + safe;
  return path.substr(0, dot) + "." + safe + path.substr(dot);
}

void WriteTablesToFile(const std::vector<tabrix::tTableOutput>& tables, tabrix::tTextFormat format,
                       const std::string& path) {
  if (!message::WrittenStraight(path)) {
    // The tables' names go into the name given: a folder there is no name to put them in.
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      throw message::tFileError(message::tFileError::fekNotRegular, path, "");
    std::vector<message::tFileContent> files;
    for (const auto& t : tables)
      files.push_back({TableFileName(path, t.Name), [&](std::ostream& f) { tabrix::WriteTable(t, format, f); }});
    message::WriteFilesTogether(files);
  } else {
    message::WriteFilesTogether({{path, [&](std::ostream& f) { tabrix::WriteTables(tables, format, f); }}});
  }
}

// ---- JSON Lines a part at a time

namespace {

// An unlinked temporary file of $TMPDIR (else /tmp), gone with its descriptor.
class tSpool {
 public:
  tSpool() {
    const char* dir = std::getenv("TMPDIR");
    std::string name = std::string(dir && *dir ? dir : "/tmp") + "/velmora-spool-XXXXXX";
    const int fd = ::mkstemp(name.data());
    if (fd < 0) throw message::tFileError(message::tFileError::fekWrite, name, std::strerror(errno));
    ::unlink(name.c_str());
    fFile = ::fdopen(fd, "w+");
    if (!fFile) {
      ::close(fd);
      throw message::tFileError(message::tFileError::fekWrite, name, std::strerror(errno));
    }
  }
  ~tSpool() { std::fclose(fFile); }
  tSpool(const tSpool&) = delete;
  tSpool& operator=(const tSpool&) = delete;

  void Append(const std::string& text) {
    if (std::fwrite(text.data(), 1, text.size(), fFile) != text.size()) Fail();
  }
  // Each line (with its line break) to f, from the start.
  void ForEachLine(const std::function<void(std::string_view)>& f) {
    if (std::fflush(fFile) != 0 || std::fseek(fFile, 0, SEEK_SET) != 0) Fail();
    char* line = nullptr;
    std::size_t room = 0;
    ssize_t n = 0;
    while ((n = ::getline(&line, &room, fFile)) > 0) f(std::string_view(line, static_cast<std::size_t>(n)));
    std::free(line);
    if (std::ferror(fFile)) Fail();
  }

 private:
  [[noreturn]] void Fail() const {
    throw message::tFileError(message::tFileError::fekWrite, "a temporary file", std::strerror(errno));
  }
  std::FILE* fFile = nullptr;
};

}  // namespace

struct tJsonLinesStream::tTable {
  std::string Name;
  std::unique_ptr<message::tFileReplacement> File;  // its file, when there is one
  std::unique_ptr<tSpool> Waiting;                  // its records until Finish, when they wait
};

tJsonLinesStream::tJsonLinesStream(std::string path) : fPath(std::move(path)) {
  fToStream = fPath.empty() || message::WrittenStraight(fPath);
  if (!fToStream) {
    // As WriteTablesToFile: the tables' names go into the name given.
    struct stat st {};
    if (::stat(fPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
      throw message::tFileError(message::tFileError::fekNotRegular, fPath, "");
  }
}

tJsonLinesStream::~tJsonLinesStream() = default;

void tJsonLinesStream::Add(const tabrix::tTableOutput& t) {
  tTable* table = nullptr;
  for (const auto& k : fTables)
    if (k->Name == t.Name) table = k.get();
  if (!table) {
    fTables.push_back(std::make_unique<tTable>());
    table = fTables.back().get();
    table->Name = t.Name;
    if (!fToStream) table->File = std::make_unique<message::tFileReplacement>(TableFileName(fPath, t.Name), true);
    // A FIFO or device is written last, once every file is written: it cannot be taken back.
    if (fToStream || table->File->Straight()) table->Waiting = std::make_unique<tSpool>();
  }
  if (table->Waiting) {
    std::ostringstream records;
    tabrix::WriteJsonLines(t, records);
    table->Waiting->Append(records.str());
  } else {
    table->File->WritePart([&](std::ostream& f) { tabrix::WriteJsonLines(t, f); });
  }
}

void tJsonLinesStream::Finish(std::ostream& out) {
  if (fToStream) {
    // As WriteTables: several tables name themselves in a first member of each record.
    const bool several = fTables.size() > 1;
    auto write = [&](std::ostream& to) {
      std::string line;
      for (const auto& t : fTables) {
        const std::string member = "\"Table\":" + edifact::JsonQuoted(t->Name);
        t->Waiting->ForEachLine([&](std::string_view record) {
          if (several && record.size() >= 3 && record[0] == '{') {
            line.assign("{");
            line += member;
            if (record[1] != '}') line += ',';
            line.append(record.substr(1));
            to << line;
          } else {
            to << record;
          }
        });
      }
    };
    if (fPath.empty()) {
      write(out);
    } else {
      message::tFileReplacement straight(fPath, true);
      straight.Write(write);
    }
    return;
  }
  for (const auto& t : fTables)
    if (!t->Waiting) t->File->Finish();
  for (const auto& t : fTables)
    if (t->Waiting)
      t->File->Write([&](std::ostream& f) { t->Waiting->ForEachLine([&](std::string_view r) { f << r; }); });
  for (const auto& t : fTables) t->File->Commit();
}

void WriteSqlite(const std::vector<tabrix::tTableOutput>& tables, const std::string& path, bool append) {
  if (append) {
    const std::string target = message::SaveTarget(path);
    struct stat st {};
    if (::stat(target.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) throw message::tFileError(message::tFileError::fekNotRegular, path, "");
      AppendToDatabase(tables, target);
      return;
    }
    if (errno != ENOENT) throw message::tFileError(message::tFileError::fekOpen, path, std::strerror(errno));
    // No database yet: a new one, as without append.
  }
  message::tFileReplacement out(path, false);
  const std::string& file = out.TemporaryPath();
  try {
    tDatabase db(file, SQLITE_OPEN_READWRITE);
    // The database is new and thrown away whole when anything fails: no journal to roll back
    // with, and synced once when complete.
    db.Exec("PRAGMA journal_mode = OFF");
    db.Exec("PRAGMA synchronous = OFF");
    db.Exec("BEGIN");
    InsertTables(db, tables);
    db.Exec("COMMIT");
    db.Close();
  } catch (...) {
    // Whatever SQLite left beside the temporary file, which goes with the replacement.
    for (const char* suffix : {"-journal", "-wal", "-shm"}) ::unlink((file + suffix).c_str());
    throw;
  }
  out.Finish();
  out.Commit();
}

}  // namespace velmora::folder
