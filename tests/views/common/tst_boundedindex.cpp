// The bounded index rule: numbers from a device or a file reach a fixed table only through
// slotFor / clampCount / findOrCreate, which refuse what lies outside.
#include <QList>
#include <QMap>
#include <QVector>
#include <QtTest>

#include <array>
#include <limits>

#include "BoundedIndex.h"
#include "testsupport.h"

namespace {

// The extremes of qint64, which must be refused without overflowing the range check.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 k2p32 = qint64(1) << 32; // 0 when cut to 32 bits

// make numbers its records from 1, so a record's value shows the order it was made in.
struct Record {
    explicit Record(int v) : value(v) {}
    int value;
};

} // namespace

class TestBoundedIndex : public QObject {
    Q_OBJECT

private slots:
    void slotForEveryTableKind_data();
    void slotForEveryTableKind();
    void clampCount_data();
    void clampCount();
    void keyedTableRefusesNewKeysPastCapacity();
    void keyedTableKeepsNothingWhenMakeFails();
};

void TestBoundedIndex::slotForEveryTableKind_data() {
    QTest::addColumn<qint64>("index");
    QTest::addColumn<int>("expected"); // the value in the slot, -1 for no slot

    // The tables hold 10 to 13, so a found slot's value also shows which index it was.
    QTest::newRow("first") << qint64(0) << 10;
    QTest::newRow("last") << qint64(3) << 13;
    QTest::newRow("one past the end") << qint64(4) << -1;
    QTest::newRow("negative") << qint64(-1) << -1;
    QTest::newRow("65535 (a 16-bit id)") << qint64(65535) << -1;
    // Were the index cut to 32 bits before the check, this row would find slot 0 and the next one
    // slot 2.
    QTest::newRow("2^32 (0 when cut to int)") << k2p32 << -1;
    QTest::newRow("2^32 + 2 (2 when cut to int)") << (k2p32 + 2) << -1;
    QTest::newRow("largest") << kMax << -1;
    QTest::newRow("smallest") << kMin << -1;
}

void TestBoundedIndex::slotForEveryTableKind() {
    QFETCH(qint64, index);
    QFETCH(int, expected);

    std::array<int, 4> stdArray{{10, 11, 12, 13}};
    int cArray[4] = {10, 11, 12, 13};
    QVector<int> vector{10, 11, 12, 13};
    QList<int> list{10, 11, 12, 13};
    const std::array<int, 4>& constArray = stdArray;

    // The same index goes to five table kinds, and all must agree with the expected value; the
    // const array yields a const slot.
    const int* found[] = {bounded::slotFor(stdArray, index), bounded::slotFor(cArray, index),
                          bounded::slotFor(vector, index), bounded::slotFor(list, index),
                          bounded::slotFor(constArray, index)};
    for (const int* slot : found) {
        if (expected < 0) {
            QVERIFY(slot == nullptr);
        } else {
            QVERIFY(slot != nullptr);
            QCOMPARE(*slot, expected);
        }
    }
    // inRange must give the same answer as a slot lookup.
    QCOMPARE(bounded::inRange(index, 4), expected >= 0);

    // A slot found is the table's own: writing through it changes the table.
    if (int* slot = bounded::slotFor(vector, index)) {
        *slot = 99;
        // The int cast cannot cut the index here, because a slot is found only for 0 to 3.
        QCOMPARE(vector.at(int(index)), 99);
    }
}

void TestBoundedIndex::clampCount_data() {
    QTest::addColumn<qint64>("n");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("expected");

    // Results lie in 0..max: negatives give 0, anything above max gives max, and a negative max
    // gives 0.
    QTest::newRow("inside") << qint64(7) << 10 << 7;
    QTest::newRow("zero") << qint64(0) << 10 << 0;
    QTest::newRow("at the limit") << qint64(10) << 10 << 10;
    QTest::newRow("one above") << qint64(11) << 10 << 10;
    QTest::newRow("negative") << qint64(-5) << 10 << 0;
    QTest::newRow("2^32 + 3 (3 when cut to int)") << (k2p32 + 3) << 10 << 10;
    QTest::newRow("largest") << kMax << 1000 << 1000;
    QTest::newRow("smallest") << kMin << 1000 << 0;
    QTest::newRow("negative limit") << qint64(5) << -1 << 0;
}

void TestBoundedIndex::clampCount() {
    QFETCH(qint64, n);
    QFETCH(int, max);
    QFETCH(int, expected);
    QCOMPARE(bounded::clampCount(n, max), expected);
}

void TestBoundedIndex::keyedTableRefusesNewKeysPastCapacity() {
    QMap<quint64, Record*> table;
    int made = 0;
    auto make = [&made] { return new Record(++made); };

    bool created = false;
    // Keys 0 and all-ones are ordinary keys, and each of the three takes one of the three places.
    for (quint64 key : {0x10ull, 0xFFFFFFFFFFFFFFFFull, 0x0ull}) {
        Record* r = bounded::findOrCreate(table, key, 3, make, &created);
        QVERIFY(r != nullptr);
        QVERIFY(created);
        QCOMPARE(table.value(key), r);
    }
    QCOMPARE(table.size(), 3);

    // A known key is found whatever the fill; nothing new is made.
    Record* again = bounded::findOrCreate(table, quint64(0xFFFFFFFFFFFFFFFFull), 3, make, &created);
    QVERIFY(again != nullptr);
    QVERIFY(!created);
    // All-ones was the second key made, so value 2 shows the existing record came back.
    QCOMPARE(again->value, 2);
    // A key already held stays acceptable even with the table full.
    QVERIFY(bounded::mayHold(table, quint64(0x10), 3));

    // A new key past the capacity is refused without calling make.
    QVERIFY(!bounded::mayHold(table, quint64(0x11), 3));
    QVERIFY(bounded::findOrCreate(table, quint64(0x11), 3, make, &created) == nullptr);
    QVERIFY(!created);
    // made is still 3, so make was never called for the refused key.
    QCOMPARE(made, 3);
    QCOMPARE(table.size(), 3);
    QVERIFY(!table.contains(0x11));

    // A capacity of 0 (or below) takes nothing.
    QMap<int, Record*> none;
    QVERIFY(bounded::findOrCreate(none, -1, 0, make) == nullptr);
    QVERIFY(bounded::findOrCreate(none, 5, -4, make) == nullptr);
    QVERIFY(none.isEmpty());
    QCOMPARE(made, 3);

    // The table holds raw pointers the test made, so the test deletes them.
    qDeleteAll(table);
}

void TestBoundedIndex::keyedTableKeepsNothingWhenMakeFails() {
    QMap<int, Record*> table;
    // created starts true to show that findOrCreate resets it when make returns null; no null
    // entry is kept.
    bool created = true;
    QVERIFY(bounded::findOrCreate(table, 1, 10, []() -> Record* { return nullptr; }, &created) == nullptr);
    QVERIFY(!created);
    QVERIFY(table.isEmpty());
}

UWB_TEST_MAIN(TestBoundedIndex)
#include "tst_boundedindex.moc"
