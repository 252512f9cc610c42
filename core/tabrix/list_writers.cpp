#include "tabrix/list_writers.h"

#include <ostream>

#include "edifact/text_codec.h"
#include "tabrix/date_time.h"
#include "tabrix/field_info.h"
#include "tabrix/list_base.h"
#include "tabrix/locale_info.h"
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
  t.Cell = [&list, idx = std::move(idx)](std::int64_t row, std::size_t column) {
    const tVariant v = list.GetValue(row, idx[column]);
    rDateTimeParts p;
    // Times as ISO 8601, which every tool reading the output understands.
    if (v.Kind() == tVariantKind::vkDateTime && DecodeDateTime(v.AsDateTime(), p))
      return FormatDateTimePattern("yyyy-mm-ddThh:nn:ss", p, rLocaleInfo::Default());
    return VariantToText(v);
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

void TsvField(const std::string& v, std::ostream& out) {
  std::size_t plain = 0;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const char* e = v[i] == '\t'   ? "\\t"
                    : v[i] == '\n' ? "\\n"
                    : v[i] == '\r' ? "\\r"
                    : v[i] == '\\' ? "\\\\"
                                   : nullptr;
    if (!e) continue;
    out.write(v.data() + plain, static_cast<std::streamsize>(i - plain));
    out << e;
    plain = i + 1;
  }
  out.write(v.data() + plain, static_cast<std::streamsize>(v.size() - plain));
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
  for (std::int64_t r = 0; r < t.Rows; ++r) {
    line = '{';
    line += table;
    bool first = !withTable;
    for (std::size_t c = 0; c < t.Columns.size(); ++c) {
      const std::string v = t.Cell(r, c);
      if (v.empty()) continue;
      if (!first) line += ',';
      first = false;
      line += keys[c];
      edifact::AppendJsonQuoted(line, v);
    }
    line += "}\n";
    out << line;
  }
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
