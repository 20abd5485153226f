// The results list's model: its columns, numbering, set-up and clearing.

#include "engine/resultsmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using quarrow::ResultRow;
using quarrow::engine::ResultsModel;

// Every slot builds a model of its own, so no row or signal count carries over from one test to
// the next. Rows go in through the append calls and are read back through index().data(), as a
// view would read them.
class ResultsModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void columnsHaveTheirTextsAndWidths()
    {
        ResultsModel model;
        const QStringList headers{QString::fromUtf8("序号"),
                                  QString::fromUtf8("文件名 [查找到的才显示]  [双击可以打开文件]"),
                                  QString::fromUtf8("关键字"), QString::fromUtf8("状态"), QString::fromUtf8("备注")};
        QCOMPARE(model.columnCount(), 5);
        for (int c = 0; c < 5; ++c)
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), headers[c]);
        const QList<int> pixels{40, 400, 166, 66, 66};
        for (int c = 0; c < 5; ++c)
            QCOMPARE(ResultsModel::columnWidthPixels(c), pixels[c]);
        // The same width in twips: at 15 twips to the pixel (1440 per inch, 96 pixels per inch)
        // column 1 gives 400 * 15 = 6000.
        QCOMPARE(ResultsModel::columnWidthTwips(1), 6000);
    }

    void rowsAreNumberedAndReadOnly()
    {
        ResultsModel model;
        // Attached before the first row goes in, so that it checks the signals of both append
        // calls; a broken model rule then fails this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.appendRow({"C:/a.xls", "k", QString::fromUtf8("找到"), {}});
        model.appendRows({{"C:/b.doc", "k->x", QString::fromUtf8("替换失败"), "disk full"},
                          {"C:/c.ppt", "k", QString::fromUtf8("找到"), {}}});
        QCOMPARE(model.rowCount(), 3);
        QCOMPARE(model.index(0, 0).data().toString(), QString("1"));
        // Numbers count from 1 and run on across appendRow() and appendRows(): index 2, the second
        // row of the batch, shows 3.
        QCOMPARE(model.index(2, 0).data().toString(), QString("3"));
        QCOMPARE(model.index(1, 1).data().toString(), QString("C:/b.doc"));
        QCOMPARE(model.index(1, 2).data().toString(), QString("k->x"));
        QCOMPARE(model.index(1, 3).data().toString(), QString::fromUtf8("替换失败"));
        QCOMPARE(model.index(1, 4).data().toString(), QString("disk full"));
        QCOMPARE(model.index(0, 4).data().toString(), QString());
        QVERIFY(!(model.flags(model.index(0, 2)) & Qt::ItemIsEditable));
        QVERIFY(!model.setData(model.index(0, 2), "changed"));
    }

    void clearingRestartsNumberingAndKeepsColumns()
    {
        ResultsModel model;
        for (int i = 0; i < 5; ++i)
            model.append(ResultRow{"p", "k", "s", {}});
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
        model.clearRows();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 5);
        // Five rows leave in one rowsRemoved signal and without a reset, unlike setUp() below,
        // which empties the model through modelReset.
        QCOMPARE(removed.size(), 1);
        QCOMPARE(reset.size(), 0);
        model.append(ResultRow{"q", "k", "s", {}});
        QCOMPARE(model.index(0, 0).data().toString(), QString("1"));

        model.setUp();
        QCOMPARE(reset.size(), 1);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 5);
        // Numbering has to start at 1 again after the reset too, not only after clearRows().
        model.append(ResultRow{"r", "k", "s", {}});
        QCOMPARE(model.index(0, 0).data().toString(), QString("1"));
    }
};

QTEST_GUILESS_MAIN(ResultsModelTest)
#include "tst_resultsmodel.moc"
