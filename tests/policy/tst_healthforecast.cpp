// SPDX-License-Identifier: GPL-3.0-or-later
#include "policy/HealthForecast.h"

#include <QDateTime>
#include <QTest>
#include <limits>

namespace
{
// A sample as History records it: the first instant of a local month.
struct Month {
    int year;
    int month;
    qint64 health;
};

QList<HealthSample> samples(const QList<Month> &months)
{
    QList<HealthSample> out;
    for (const Month &m : months) {
        const QDateTime first(QDate(m.year, m.month, 1), QTime(0, 0));
        out.append({static_cast<double>(first.toSecsSinceEpoch() - HealthSample::referenceEpoch),
                    m.health, 0, 4000});
    }
    return out;
}

const QDate today(2026, 3, 9);
} // namespace
Q_DECLARE_METATYPE(QList<Month>)
Q_DECLARE_METATYPE(HealthForecast::Outcome)

class TestHealthForecast : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each case on 9 March 2026. month, earliest, latest: only for a date.
    void estimate_data()
    {
        using O = HealthForecast::Outcome;
        QTest::addColumn<QList<Month>>("months");
        QTest::addColumn<O>("outcome");
        QTest::addColumn<QDate>("month");
        QTest::addColumn<QDate>("earliest");
        QTest::addColumn<QDate>("latest");
        QTest::addColumn<QString>("text");

        const QString tooFew = "Eine Vorhersage gibt es ab Einträgen aus drei Monaten.";
        QTest::newRow("two months") << QList<Month>{{2026, 1, 95}, {2026, 2, 90}} << O::TooFewMonths
                                    << QDate() << QDate() << QDate() << tooFew;
        // Three samples, but two of them in one calendar month.
        QTest::newRow("three samples, two months")
            << QList<Month>{{2026, 1, 95}, {2026, 1, 94}, {2026, 2, 90}} << O::TooFewMonths
            << QDate() << QDate() << QDate() << tooFew;

        // Half a point a month on an exact line: no spread to report.
        QTest::newRow("falling, exact line")
            << QList<Month>{{2025, 10, 92}, {2025, 12, 91}, {2026, 2, 90}} << O::Dated
            << QDate(2027, 10, 1) << QDate(2027, 10, 1) << QDate(2027, 10, 1)
            << "Bei diesem Verlauf: 80 % etwa im Oktober 2027.";
        // The line meets 80 % in this very month: still ahead, not past.
        QTest::newRow("reaching 80 this month")
            << QList<Month>{{2025, 12, 83}, {2026, 1, 82}, {2026, 2, 81}} << O::Dated
            << QDate(2026, 3, 1) << QDate(2026, 3, 1) << QDate(2026, 3, 1)
            << "Bei diesem Verlauf: 80 % etwa im März 2026.";
        // Fourteen months of readings that go up and down by a point.
        QTest::newRow("noisy, falling")
            << QList<Month>{{2025, 1, 97}, {2025, 2, 96},  {2025, 3, 97},  {2025, 4, 96},
                            {2025, 5, 95}, {2025, 6, 96},  {2025, 7, 95},  {2025, 8, 94},
                            {2025, 9, 95}, {2025, 10, 94}, {2025, 11, 93}, {2025, 12, 94},
                            {2026, 1, 93}, {2026, 2, 93}}
            << O::Dated << QDate(2029, 8, 1) << QDate(2029, 3, 1) << QDate(2030, 2, 1)
            << "Bei diesem Verlauf: 80 % etwa im August 2029, wahrscheinlich zwischen März 2029 "
               "und Februar 2030.";
        // So noisy that the trend may as well be flat: the steeper slope
        // still gives a first month, the flatter none.
        QTest::newRow("noisy, barely falling")
            << QList<Month>{{2025, 12, 95}, {2026, 1, 91}, {2026, 2, 94}} << O::Dated
            << QDate(2028, 4, 1) << QDate(2026, 7, 1) << QDate()
            << "Bei diesem Verlauf: 80 % etwa im April 2028; sehr unsicher, wahrscheinlich nicht "
               "vor Juli 2026.";
        // Even the steeper slope would be at 80 % by now.
        QTest::newRow("noisy, could be any month from now")
            << QList<Month>{{2025, 12, 95}, {2026, 1, 85}, {2026, 2, 93}} << O::Dated
            << QDate(2026, 12, 1) << QDate(2026, 3, 1) << QDate()
            << "Bei diesem Verlauf: 80 % etwa im Dezember 2026; sehr unsicher.";

        const QString noDecline = "Bei diesem Verlauf ist kein Rückgang auf 80 % absehbar.";
        QTest::newRow("flat") << QList<Month>{{2025, 12, 90}, {2026, 1, 91}, {2026, 2, 90}}
                              << O::NoDecline << QDate() << QDate() << QDate() << noDecline;
        QTest::newRow("rising") << QList<Month>{{2025, 12, 88}, {2026, 1, 89}, {2026, 2, 91}}
                                << O::NoDecline << QDate() << QDate() << QDate() << noDecline;
        // A hand-edited file at the end of the 64-bit range.
        QTest::newRow("largest healths")
            << QList<Month>{{2025, 12, std::numeric_limits<qint64>::max()},
                            {2026, 1, std::numeric_limits<qint64>::max()},
                            {2026, 2, std::numeric_limits<qint64>::max()}}
            << O::NoDecline << QDate() << QDate() << QDate() << noDecline;
        // Below 80 once, above it now: the newest reading counts.
        QTest::newRow("recovered above 80")
            << QList<Month>{{2025, 12, 79}, {2026, 1, 78}, {2026, 2, 81}} << O::NoDecline << QDate()
            << QDate() << QDate() << noDecline;

        const QString reached = "Der Zustand liegt schon bei 80 % oder darunter.";
        QTest::newRow("at 80") << QList<Month>{{2025, 12, 85}, {2026, 1, 82}, {2026, 2, 80}}
                               << O::AlreadyReached << QDate() << QDate() << QDate() << reached;
        // Below 80 and rising: no "no decline", the 80 are behind.
        QTest::newRow("below 80, rising")
            << QList<Month>{{2025, 12, 70}, {2026, 1, 75}, {2026, 2, 79}} << O::AlreadyReached
            << QDate() << QDate() << QDate() << reached;
        // Said from the first sample on: it needs no trend.
        QTest::newRow("one month, below 80") << QList<Month>{{2026, 2, 78}} << O::AlreadyReached
                                             << QDate() << QDate() << QDate() << reached;
        // The newest by month, wherever it stands in the list.
        QTest::newRow("newest not last in the list")
            << QList<Month>{{2026, 2, 80}, {2025, 12, 85}, {2026, 1, 82}} << O::AlreadyReached
            << QDate() << QDate() << QDate() << reached;

        // Two points a month in 2020 would have met 80 % in June 2020; the
        // last reading, six years old, still said 86 %.
        QTest::newRow("crossing in the past")
            << QList<Month>{{2020, 1, 90}, {2020, 2, 88}, {2020, 3, 86}} << O::TrendCrossed
            << QDate() << QDate() << QDate()
            << "Nach dem bisherigen Rückgang könnte der Zustand schon bei 80 % liegen; zuletzt "
               "waren es 86 %.";

        // One point in ten years reaches 80 % in exactly twenty years.
        QTest::newRow("twenty years ahead")
            << QList<Month>{{2006, 3, 84}, {2016, 3, 83}, {2026, 3, 82}} << O::Dated
            << QDate(2046, 3, 1) << QDate(2046, 3, 1) << QDate(2046, 3, 1)
            << "Bei diesem Verlauf: 80 % etwa im März 2046.";
        QTest::newRow("beyond twenty years")
            << QList<Month>{{2024, 1, 95}, {2025, 1, 95}, {2026, 1, 94}} << O::BeyondHorizon
            << QDate() << QDate() << QDate()
            << "Bei diesem Verlauf: 80 % erst in mehr als 20 Jahren.";
        // A falling range whose flatter slope lands beyond twenty years: no
        // end month rather than one no one can plan with.
        QTest::newRow("likely range past twenty years")
            << QList<Month>{{2025, 9, 88}, {2025, 11, 87}, {2026, 1, 88}, {2026, 2, 86}} << O::Dated
            << QDate(2028, 5, 1) << QDate(2027, 3, 1) << QDate()
            << "Bei diesem Verlauf: 80 % etwa im Mai 2028; sehr unsicher, wahrscheinlich nicht "
               "vor März 2027.";
    }
    void estimate()
    {
        QFETCH(QList<Month>, months);
        QFETCH(HealthForecast::Outcome, outcome);
        QFETCH(QDate, month);
        QFETCH(QDate, earliest);
        QFETCH(QDate, latest);
        QFETCH(QString, text);
        const HealthForecast f = HealthForecast::estimate(samples(months), today);
        QCOMPARE(f.outcome(), outcome);
        QCOMPARE(f.text(), text);
        if (outcome != HealthForecast::Outcome::Dated)
            return;
        QCOMPARE(f.month(), month);
        QCOMPARE(f.earliest(), earliest);
        QCOMPARE(f.latest(), latest);
        // Never a month before today's, and the range holds the estimate.
        QVERIFY(f.earliest() >= QDate(today.year(), today.month(), 1));
        QVERIFY(f.earliest() <= f.month());
        QVERIFY(!f.latest().isValid() || f.latest() >= f.month());
    }

    // The same history read later: the estimate stays put until its month
    // has come, and then gives way rather than naming a month gone by.
    void laterTodays_data()
    {
        QTest::addColumn<QDate>("day");
        QTest::addColumn<HealthForecast::Outcome>("outcome");
        QTest::newRow("a year before") << QDate(2026, 10, 31) << HealthForecast::Outcome::Dated;
        QTest::newRow("in the month") << QDate(2027, 10, 1) << HealthForecast::Outcome::Dated;
        QTest::newRow("a month after")
            << QDate(2027, 11, 1) << HealthForecast::Outcome::TrendCrossed;
    }
    void laterTodays()
    {
        QFETCH(QDate, day);
        QFETCH(HealthForecast::Outcome, outcome);
        const HealthForecast f =
            HealthForecast::estimate(samples({{2025, 10, 92}, {2025, 12, 91}, {2026, 2, 90}}), day);
        QCOMPARE(f.outcome(), outcome);
        if (outcome == HealthForecast::Outcome::Dated)
            QCOMPARE(f.month(), QDate(2027, 10, 1));
    }
};

QTEST_GUILESS_MAIN(TestHealthForecast)
#include "tst_healthforecast.moc"
