#include "folder/table_export.h"

#include <sqlite3.h>

#include <unistd.h>

#include <ostream>
#include <stdexcept>

#include "message/file_access.h"

namespace velmora::folder {

namespace {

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

void InsertTable(tDatabase& db, const tabrix::tTableOutput& t) {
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
  if (tables.size() > 1 && !message::WrittenStraight(path)) {
    std::vector<message::tFileContent> files;
    for (const auto& t : tables)
      files.push_back({TableFileName(path, t.Name), [&](std::ostream& f) { tabrix::WriteTable(t, format, f); }});
    message::WriteFilesTogether(files);
  } else {
    message::WriteFilesTogether({{path, [&](std::ostream& f) { tabrix::WriteTables(tables, format, f); }}});
  }
}

void WriteSqlite(const std::vector<tabrix::tTableOutput>& tables, const std::string& path) {
  message::tFileReplacement out(path, false);
  const std::string& file = out.TemporaryPath();
  try {
    tDatabase db(file);
    // The database is new and thrown away whole when anything fails: no journal to roll back
    // with, and synced once when complete.
    db.Exec("PRAGMA journal_mode = OFF");
    db.Exec("PRAGMA synchronous = OFF");
    db.Exec("BEGIN");
    for (const tabrix::tTableOutput& t : tables) InsertTable(db, t);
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
