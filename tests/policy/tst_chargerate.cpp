// SPDX-License-Identifier: GPL-3.0-or-later
#include "policy/ChargeRate.h"
#include "policy/ChargeRateLog.h"
#include "support/PolicySupport.h"
#include "support/TempHome.h"

#include <QFile>
#include <QTest>

// One reading fed to ChargeRate::observe.
struct Observation {
    // Percent shown before the reading.
    qint64 from = 0;
    // Percent shown after it; equal to from when the gauge did not move.
    qint64 to = 0;
    // Minutes between the two readings.
    double minutes = 0;
    // Adapter watts; 65 is also what the tests treat as the learned adapter.
    qint64 watts = 65;
};
// Needed to use QList<Observation> and Observation as QTest column types.
Q_DECLARE_METATYPE(QList<Observation>)

namespace
{
// Charging from `from` to `to` at `perMinute` in readings half a minute apart.
QList<Observation> charge(qint64 from, qint64 to, double perMinute, qint64 watts = 65)
{
    // For example, charge(40, 42, 1.0) raises level by 0.5 per reading: 40.5, 41, 41.5, 42.
    // Truncation gives the readings 40→40, 40→41, 41→41, 41→42, so half the readings show no
    // change.
    QList<Observation> readings;
    double level = static_cast<double>(from);
    qint64 shown = from;
    while (shown < to) {
        level += perMinute / 2;
        // Capping at `to` keeps the last reading from overshooting the target when perMinute does
        // not divide the span evenly.
        const qint64 next = std::min<qint64>(to, static_cast<qint64>(level));
        readings << Observation{shown, next, 0.5, watts};
        shown = next;
    }
    return readings;
}

// Feeds the readings in order and ignores whether each one was accepted.
ChargeRate learn(const QList<Observation> &readings)
{
    ChargeRate rate;
    for (const Observation &o : readings)
        rate.observe(o.from, o.to, o.minutes, o.watts);
    return rate;
}
} // namespace

class TestChargeRate : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected minutes are written as a sum over the bands they cross. cautious says whether
    // minutesToCharge must report using the cautious rates.
    void minutesToCharge_data()
    {
        QTest::addColumn<QList<Observation>>("seen");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("to");
        QTest::addColumn<qint64>("watts");
        QTest::addColumn<bool>("weak");
        QTest::addColumn<double>("minutes");
        QTest::addColumn<bool>("cautious");

        // Cautious: 0.6 %/min below 80, 0.3 up to 90, 0.15 above.
        QTest::newRow("nothing learned, 80 to 100")
            << QList<Observation>{} << qint64(80) << qint64(100) << qint64(65) << false
            << 10 / 0.3 + 10 / 0.15 << true;
        // At 0 W and with nothing learned the cautious rates apply. Here 50→95 gives 50 + 33.3 +
        // 33.3 ≈ 116.7 minutes.
        QTest::newRow("nothing learned, across all bands")
            << QList<Observation>{} << qint64(50) << qint64(95) << qint64(0) << false
            << 30 / 0.6 + 10 / 0.3 + 5 / 0.15 << true;
        // When from is above to, nothing is charged: 0 minutes and no cautious rate.
        QTest::newRow("nothing to charge") << QList<Observation>{} << qint64(90) << qint64(80)
                                           << qint64(65) << false << 0.0 << false;
        QTest::newRow("learned bands, own rates")
            << charge(40, 80, 1.0) + charge(80, 90, 0.5) + charge(90, 100, 0.25) << qint64(80)
            << qint64(100) << qint64(65) << false << 10 / 0.5 + 10 / 0.25 << false;
        // Only 70→80 uses the learned 1.0 %/min. This gives 10 + 33.3 + 66.7 = 110 minutes, still
        // reported as cautious.
        QTest::newRow("learned lower band only: the upper ones cautious")
            << charge(20, 80, 1.0) << qint64(70) << qint64(100) << qint64(65) << false
            << 10 / 1.0 + 10 / 0.3 + 10 / 0.15 << true;
        QTest::newRow("a weak adapter: never faster than cautious")
            << charge(40, 80, 1.0) + charge(80, 90, 0.5) + charge(90, 100, 0.25) << qint64(80)
            << qint64(100) << qint64(65) << true << 10 / 0.3 + 10 / 0.15 << true;
        // At 30 W against a learned 65 W the rate is 1.0 × 30/65 ≈ 0.46 %/min, so 40 points take ≈
        // 86.7 minutes, and the flag is expected true.
        QTest::newRow("half the learned adapter: half the rate, capped at cautious")
            << charge(40, 80, 1.0) << qint64(40) << qint64(80) << qint64(30) << false
            << 40 / (30.0 / 65) << true;
        // 90 W is more than the learned 65 W, yet the learned 1.0 %/min is not raised: 40 points
        // still take 40 minutes.
        QTest::newRow("a stronger adapter: the learned rate")
            << charge(40, 80, 1.0) << qint64(40) << qint64(80) << qint64(90) << false << 40.0
            << false;
    }

    void minutesToCharge()
    {
        QFETCH(QList<Observation>, seen);
        QFETCH(qint64, from);
        QFETCH(qint64, to);
        QFETCH(qint64, watts);
        QFETCH(bool, weak);
        QFETCH(double, minutes);
        QFETCH(bool, cautious);
        const ChargeRate rate = learn(seen);
        // Starts as the opposite of the expected value, so the compare fails if minutesToCharge
        // never writes the flag.
        bool usedCautious = !cautious;
        const double got =
            rate.minutesToCharge(from, to, {.watts = watts, .weak = weak}, &usedCautious);
        // The gauge shows whole percent: a learned rate is near, not exact.
        QVERIFY2(qAbs(got - minutes) <= minutes * 0.05 + 0.01,
                 qPrintable(QStringLiteral("%1 min, expected %2").arg(got).arg(minutes)));
        QCOMPARE(usedCautious, cautious);
    }

    // Each row is a reading that observe must reject: 2 points in 45 minutes, a drop, 15 points in
    // half a minute, no time passed, and an end above 100.
    void readingsThatAreNotCharging_data()
    {
        QTest::addColumn<Observation>("reading");
        QTest::newRow("a suspend between readings") << Observation{60, 62, 45};
        QTest::newRow("a fall") << Observation{60, 59, 0.5};
        QTest::newRow("a jump of the gauge") << Observation{60, 75, 0.5};
        QTest::newRow("no time") << Observation{60, 61, 0};
        QTest::newRow("beyond 100") << Observation{99, 101, 1};
    }

    void readingsThatAreNotCharging()
    {
        QFETCH(Observation, reading);
        ChargeRate rate;
        QVERIFY(!rate.observe(reading.from, reading.to, reading.minutes, reading.watts));
        // A rejected reading must leave no trace, so the whole object is compared against a
        // default ChargeRate.
        QCOMPARE(rate, ChargeRate());
    }

    // Two slow charges at 0.2 %/min, then four at 1.2 %/min. The rate at 50 must climb from under
    // 0.25 to above 0.9.
    void olderChargingFades()
    {
        // A slow old adapter for hours, then a fast one: the band follows the
        // new one within a few charges.
        ChargeRate rate = learn(charge(0, 79, 0.2) + charge(0, 79, 0.2));
        QVERIFY(rate.rate(50, {}) < 0.25);
        for (int i = 0; i < 4; ++i)
            for (const Observation &o : charge(0, 79, 1.2))
                rate.observe(o.from, o.to, o.minutes, o.watts);
        QVERIFY2(rate.rate(50, {}) > 0.9, qPrintable(QString::number(rate.rate(50, {}))));
    }

    void storedAndReadBack_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("learnedBelow80");
        QTest::newRow("as written") << learn(charge(20, 80, 1.0)).toJson() << true;
        // The explicit length 11 keeps the leading zero byte and everything after it, which a
        // plain char-pointer constructor would cut off.
        QTest::newRow("not JSON") << QByteArray("\x00\xff garbage", 11) << false;
        QTest::newRow("an impossible rate")
            << QByteArray(R"({"bands":[{"from":0,"to":80,"percent":500,"minutes":20}]})") << false;
        // The band ends at 50 instead of 80, so it is rejected as a whole.
        QTest::newRow("bands of another layout")
            << QByteArray(R"({"bands":[{"from":0,"to":50,"percent":40,"minutes":40}]})") << false;
        QTest::newRow("negative minutes")
            << QByteArray(R"({"bands":[{"from":0,"to":80,"percent":10,"minutes":-5}]})") << false;
    }

    // The first ChargeRateLog is only used for its file path. The bytes are written there, then a
    // second log reads them when it is constructed.
    void storedAndReadBack()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, learnedBelow80);
        TempHome home;
        ChargeRateLog first(home.path());
        QFile file(first.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(stored);
        file.close();
        const ChargeRateLog log(home.path());
        QCOMPARE(log.rate().learned(50), learnedBelow80);
        // No row stores anything above 80, so 95 is never learned.
        QCOMPARE(log.rate().learned(95), false);
    }

    // Records a 20→60 charge every 30 s, matching the 0.5-minute readings, then unplugs to end it.
    // A new log in the same home must read back about 1.0 %/min at 65 W.
    void logLearnsFromReadingsAndKeepsItOnDisk()
    {
        TempHome home;
        const QDateTime start = QDateTime::currentDateTime();
        {
            ChargeRateLog log(home.path());
            qint64 seconds = 0;
            for (const Observation &o : charge(20, 60, 1.0)) {
                // Each snapshot records the reading's starting percent, on the adapter and
                // charging at 65 W.
                log.record(snapshot(o.from, true, true, 65), start.addSecs(seconds));
                seconds += 30;
            }
            // Off the adapter: the charge has ended and is written.
            log.record(snapshot(60, false), start.addSecs(seconds));
            QVERIFY(log.rate().learned(50));
            QVERIFY(QFile::exists(log.filePath()));
        }
        // The first log's scope has closed, so this one can only know what it read from the file.
        const ChargeRateLog again(home.path());
        QVERIFY(again.rate().learned(50));
        QVERIFY(qAbs(again.rate().rate(50, {}) - 1.0) < 0.1);
        QCOMPARE(again.rate().learnedWatts(), qint64(65));
    }
};

// Runs without a GUI application.
QTEST_GUILESS_MAIN(TestChargeRate)
#include "tst_chargerate.moc"
