// The grid's model over Tabrix lists: what QAbstractItemModelTester demands, cells read from
// the list when asked (never copied), and sorting and filtering done by the list itself.

#include <QAbstractItemModelTester>
#include <QTest>
#include <memory>

#include "grid/tabrix_list_model.h"
#include "gui_test.h"
#include "support/tabrix_test_record.h"
#include "tabrix/evaluator.h"
#include "tabrix/group_list.h"

using namespace velmora;
using namespace velmora::gui;
using test::CsvCol;
using test::tCsvRow;
using test::tCsvTable;

namespace {

// The texts of column col, top to bottom.
QStringList Column(const tTabrixListModel& m, int col) {
  QStringList texts;
  for (int r = 0; r < m.rowCount(); ++r) texts << m.index(r, col).data().toString();
  return texts;
}

QStringList Headers(const tTabrixListModel& m) {
  QStringList texts;
  for (int c = 0; c < m.columnCount(); ++c) texts << m.headerData(c, Qt::Horizontal).toString();
  return texts;
}

void Fill(tCsvTable& t, int n) {
  for (int i = 0; i < n; ++i)
    t.Add(new tCsvRow("R" + std::to_string((i * 7919) % n), i % 50, i * 0.25, 0, i % 2 == 0, "Bonn", i));
}

}  // namespace

class TabrixListModelTest : public QObject {
  Q_OBJECT

 private slots:
  // Each list passes the tester, and stays passing through sorting, filtering and a reset.
  void testerPassesOverEmptyLargeAndGroupedLists_data() {
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("grouped");
    QTest::newRow("empty") << 0 << false;
    QTest::newRow("100,000 records") << 100000 << false;
    QTest::newRow("grouped") << 1000 << true;
  }
  void testerPassesOverEmptyLargeAndGroupedLists() {
    QFETCH(int, records);
    QFETCH(bool, grouped);
    tCsvTable src;
    src.SetFilterFactory(tabrix::FilterLanguageFactory());
    Fill(src, records);
    tabrix::tGroupList groups;
    tabrix::tTabrixListBase* list = &src;
    if (grouped) {
      src.FieldInfo()->SetGroupNames({"Menge"});
      src.FieldInfo()->ByName("Preis", true)->SetGroupFuncs({tabrix::TTabrixGroupFunction::afSum});
      groups.Group(&src, true);
      list = &groups;
    }
    tTabrixListModel model(nullptr, list);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), grouped ? 50 : records);
    model.sort(0, Qt::DescendingOrder);
    model.sort(model.columnCount() - 1, Qt::AscendingOrder);
    if (!grouped) {
      model.SetFilter("Menge >= \"40\"");
      QCOMPARE(model.rowCount(), records / 5);
      model.SetFilter("");
      QCOMPARE(model.rowCount(), records);
    }
    model.Reset();
    model.SetList(nullptr);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.index(0, 0).data(), QVariant());
    groups.ClearData();
    src.ClearData();
  }

  // The visible fields are the columns (Aktiv and Ort.PLZ are hidden), formatted by their formats; a value changed in
  // the list shows at once, as nothing was copied.
  void cellsAreTheListsFormattedValues() {
    tCsvTable t;
    t.Add(new tCsvRow("Meier", 3, 12.5, 0, true, "Bonn", 53111));
    t.Add(new tCsvRow("Abel", 0, 0, 0, false));
    tTabrixListModel model(nullptr, &t);
    QCOMPARE(Headers(model), (QStringList{"Name", "Menge", "Preis", "Datum", "Ort.Ort"}));
    QCOMPARE(Column(model, 1), (QStringList{"3", ""}));  // Menge: null when 0
    QCOMPARE(model.index(0, 1).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
    QCOMPARE(model.index(0, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::Alignment());
    QVERIFY(model.index(0, 2).data().toString().endsWith(" €"));
    QCOMPARE(Column(model, 4), (QStringList{"Bonn", ""}));

    t.SetValue(1, CsvCol(tCsvRow::fiName), tabrix::tVariant("Zander"));
    QCOMPARE(Column(model, 0), (QStringList{"Meier", "Zander"}));
    t.ClearData();
  }

  // Sorting and filtering change the list: the model shows the list's own order and view.
  void sortingAndFilteringAreTheLists() {
    tCsvTable t;
    t.SetFilterFactory(tabrix::FilterLanguageFactory());
    for (const char* n : {"b", "c", "a"}) t.Add(new tCsvRow(n, static_cast<int>(t.Count()) + 1));
    tTabrixListModel model(nullptr, &t);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);

    model.sort(0, Qt::AscendingOrder);
    QCOMPARE(Column(model, 0), (QStringList{"a", "b", "c"}));
    QCOMPARE(t.GetValue(0, CsvCol(tCsvRow::fiName)), tabrix::tVariant("a"));
    model.sort(1, Qt::DescendingOrder);
    QCOMPARE(Column(model, 0), (QStringList{"a", "c", "b"}));  // Menge 3, 2, 1

    model.SetFilter("Menge >= \"2\"");
    QCOMPARE(Column(model, 0), (QStringList{"a", "c"}));
    QCOMPARE(t.Count(), 2);
    // A text that does not parse throws as the list does; every record shows.
    QVERIFY_THROWS_EXCEPTION(std::exception, model.SetFilter("Menge >"));
    QCOMPARE(model.rowCount(), 3);
    t.ClearData();
  }
};

VELMORA_GUI_TEST(TabrixListModelTest)
#include "tabrix_list_model_test.moc"
