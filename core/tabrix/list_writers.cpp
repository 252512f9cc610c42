#include "tabrix/list_writers.h"

#include <deque>
#include <memory>
#include <ostream>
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
    return (static_cast<std::uint64_t>(static_cast<std::uint16_t>(section)) << 32) | static_cast<std::uint32_t>(field);
  };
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
    return VariantToText(v);
  };
  auto texts = std::make_shared<std::deque<std::string>>();  // what the views of a row show that no record holds
  t.RowCells = [&list, idx = std::move(idx), columnsOf, texts, key, cell = t.Cell](
                   std::int64_t row, std::vector<std::string_view>& cells) {
    cells.assign(idx.size(), std::string_view());
    texts->clear();
    const tTabrixObjectBase* o = list.ObjectAt(row);
    const std::int32_t from = o ? o->StoredFrom() : -1;
    if (from < 0) {
      for (std::size_t c = 0; c < idx.size(); ++c) cells[c] = texts->emplace_back(cell(row, c));
      return;
    }
    for (std::size_t c = 0; c < idx.size(); ++c)
      if (rCol::OfIdx(idx[c]).Section < from) {
        std::string text = cell(row, c);
        if (!text.empty()) cells[c] = texts->emplace_back(std::move(text));
      }
    o->ForEachStored([&](std::int32_t section, std::int32_t field, std::string_view text) {
      const auto it = columnsOf->find(key(section, field));
      if (it != columnsOf->end())
        for (std::size_t c : it->second) cells[c] = text;
    });
  };
  return t;
}

namespace {

void CsvField(std::string_view v, std::string& out) {
  if (v.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += v;
    return;
  }
  out += '"';
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

void TsvField(std::string_view v, std::string& out) {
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

// Calls row(r, cells) with the texts of every cell of each row in turn.
template <class tRow>
void ForEachRow(const tTableOutput& t, tRow row) {
  std::vector<std::string_view> cells;
  std::vector<std::string> texts;
  for (std::int64_t r = 0; r < t.Rows; ++r) {
    if (t.RowCells) {
      t.RowCells(r, cells);
    } else {
      texts.clear();
      for (std::size_t c = 0; c < t.Columns.size(); ++c) texts.push_back(t.Cell(r, c));
      cells.assign(texts.begin(), texts.end());
    }
    row(cells);
  }
}

template <class tField>
void WriteSeparated(const tTableOutput& t, std::ostream& out, char separator, const char* lineEnd, tField field) {
  std::string line;
  for (std::size_t c = 0; c < t.Columns.size(); ++c) {
    if (c) line += separator;
    field(t.Columns[c], line);
  }
  line += lineEnd;
  out << line;
  ForEachRow(t, [&](const std::vector<std::string_view>& cells) {
    line.clear();
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c) line += separator;
      if (!cells[c].empty()) field(cells[c], line);
    }
    line += lineEnd;
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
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
  std::string line;
  ForEachRow(t, [&](const std::vector<std::string_view>& cells) {
    line = '{';
    line += table;
    bool first = !withTable;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (cells[c].empty()) continue;
      if (!first) line += ',';
      first = false;
      line += keys[c];
      edifact::AppendJsonQuoted(line, cells[c]);
    }
    line += "}\n";
    out.write(line.data(), static_cast<std::streamsize>(line.size()));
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
    if (several && format != tTextFormat::tfJsonLines) out << (i ? "\n" : "") << "# " << tables[i].Name << "\n";
    WriteTable(tables[i], format, out, several);
  }
}

}  // namespace velmora::tabrix
