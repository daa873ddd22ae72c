// SPDX-License-Identifier: GPL-3.0-or-later
// What the agent hands to the charge service of the schedule's "ready by"
// plan: only a change that matters, never a call per tick (each call may
// start the idle service).
#include "app/ChargeLimit.h"
#include "app/ReadyPlanHandover.h"
#include "support/FakeChargeClient.h"

#include <QTest>

namespace
{
using Handed = ReadyPlanHandover::Handed;
// Every time in the rows below is an offset in seconds from Now.
constexpr qint64 Now = 1'800'000'000;
constexpr qint64 Hour = 3600;

// Builds a plan from epoch seconds: `limit` is what it charges to by `ready`, and `held` is the
// limit kept until `start`.
ReadyPlan plan(qint64 start, qint64 ready, qint64 limit, qint64 held)
{
    ReadyPlan result;
    result.startAt = QDateTime::fromSecsSinceEpoch(start);
    result.readyAt = QDateTime::fromSecsSinceEpoch(ready);
    result.limit = limit;
    result.heldLimit = held;
    return result;
}
} // namespace

Q_DECLARE_METATYPE(std::optional<Handed>)
Q_DECLARE_METATYPE(Handed)

class TestReadyPlanHandover : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // A plan is handed only when there is one and its limit is above the held one. With an equal
    // or lower limit, nothing waits for a start, so wanted() gives start 0.
    void wanted_data()
    {
        QTest::addColumn<bool>("hasPlan");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<qint64>("held");
        QTest::addColumn<bool>("handed");

        QTest::newRow("no plan") << false << qint64(100) << qint64(80) << false;
        QTest::newRow("a higher limit held back") << true << qint64(100) << qint64(80) << true;
        QTest::newRow("the same limit: nothing to hold back")
            << true << qint64(80) << qint64(80) << false;
        QTest::newRow("a lower limit: applied at once")
            << true << qint64(70) << qint64(80) << false;
    }
    void wanted()
    {
        QFETCH(bool, hasPlan);
        QFETCH(qint64, limit);
        QFETCH(qint64, held);
        QFETCH(bool, handed);
        const auto given =
            hasPlan ? std::optional<ReadyPlan>(plan(Now + Hour, Now + 2 * Hour, limit, held))
                    : std::nullopt;
        const Handed result = ReadyPlanHandover::wanted(given);
        // A zero start marks "nothing to hand". A handed value keeps the start, the ready time and
        // the limit, and drops the held limit.
        QCOMPARE(result.start != 0, handed);
        if (handed)
            QCOMPARE(result, (Handed{Now + Hour, Now + 2 * Hour, limit}));
    }

    // The decision rests on the last handed value and the present. At launch (no last value), only
    // a real plan is sent. The start may move 5 minutes earlier or 4 later without a call, while 6
    // earlier or 20 later resend it, and any other ready time or limit resends too. A plan that is
    // gone is cleared only while its ready time is still ahead, and a start that has already
    // passed no longer counts.
    void needsSending_data()
    {
        QTest::addColumn<std::optional<Handed>>("last");
        QTest::addColumn<Handed>("want");
        QTest::addColumn<bool>("send");

        const Handed planned{Now + Hour, Now + 3 * Hour, 100};
        // The default value, the same as wanted() gives for no plan.
        const Handed none{};
        const auto moved = [&](qint64 by) {
            return Handed{planned.start + by, planned.ready, planned.limit};
        };
        const std::optional<Handed> unknown;
        QTest::newRow("at launch: the plan") << unknown << planned << true;
        QTest::newRow("at launch: no plan, nothing sent") << unknown << none << false;
        QTest::newRow("unchanged") << std::optional(planned) << planned << false;
        QTest::newRow("start 4 min later") << std::optional(planned) << moved(4 * 60) << false;
        QTest::newRow("start 5 min earlier") << std::optional(planned) << moved(-5 * 60) << false;
        QTest::newRow("start 6 min earlier") << std::optional(planned) << moved(-6 * 60) << true;
        QTest::newRow("start 20 min later") << std::optional(planned) << moved(20 * 60) << true;
        QTest::newRow("another limit")
            << std::optional(planned) << Handed{planned.start, planned.ready, 90} << true;
        QTest::newRow("another ready time")
            << std::optional(planned) << Handed{planned.start, planned.ready + 60, 100} << true;
        QTest::newRow("a plan where there was none") << std::optional(none) << planned << true;
        QTest::newRow("none where there was none") << std::optional(none) << none << false;
        QTest::newRow("the plan gone: cleared") << std::optional(planned) << none << true;
        QTest::newRow("the plan over: the service drops it itself")
            << std::optional(Handed{Now - 3 * Hour, Now - Hour, 100}) << none << false;
        QTest::newRow("the start passed: a moved start changes nothing")
            << std::optional(Handed{Now - 60, Now + Hour, 100})
            << Handed{Now + 30 * 60, Now + Hour, 100} << false;
    }
    void needsSending()
    {
        QFETCH(std::optional<Handed>, last);
        QFETCH(Handed, want);
        QFETCH(bool, send);
        QCOMPARE(ReadyPlanHandover::needsSending(last, want, Now), send);
    }

    // A night of ticks: the start drifts with each reading, the service is
    // called once for the plan and once when it is gone, not per tick.
    void oneCallPerChange()
    {
        // The reference to the fake is taken before ChargeLimit takes ownership of it.
        auto client = std::make_unique<FakeChargeClient>();
        FakeChargeClient &fake = *client;
        ChargeLimit limit(std::move(client));
        ReadyPlanHandover handover;
        const qint64 ready = Now + 10 * Hour;
        int calls = 0;
        // 600 ticks 30 s apart span five hours. The start cycles through nine values, from ready −
        // 2 h up to 4 minutes later, all within the tolerance, so update() reports a single sent
        // call in all.
        for (int tick = 0; tick < 600; ++tick) {
            const qint64 at = Now + tick * 30;
            // The start wanders by up to 4 minutes around 05:40 as the charge moves.
            const qint64 start = ready - 2 * Hour + (tick % 9) * 30;
            calls += handover.update(plan(start, ready, 100, 80), QDateTime::fromSecsSinceEpoch(at),
                                     limit);
        }
        QCOMPARE(calls, 1);
        QCOMPARE(fake.plans.size(), 1);
        QVERIFY(fake.plans.first().startsWith(QLatin1String("handReadyPlan ")));
        // The call ends with the ready time in epoch seconds and the limit.
        QVERIFY(fake.plans.first().endsWith(QStringLiteral(" %1 100").arg(ready)));

        // The schedule switched off: one clear, then silence.
        for (int tick = 0; tick < 10; ++tick)
            handover.update(std::nullopt, QDateTime::fromSecsSinceEpoch(Now + 6 * Hour), limit);
        // At Now + 6 h the ready time is still four hours ahead, so the first of these ticks
        // clears the plan and the other nine send nothing.
        QCOMPARE(fake.plans, (QStringList{fake.plans.first(), "handReadyPlan 0 0 0"}));
    }

    // A refusal is not sent again at the next tick.
    void failureIsNotRetriedPerTick()
    {
        // The fake refuses every call with a not-authorised error.
        auto client = std::make_unique<FakeChargeClient>();
        FakeChargeClient &fake = *client;
        fake.failure = ChargeError{QStringLiteral("org.voltquill.Charge1.Error.NotAuthorized"), 0,
                                   QStringLiteral("Keine Berechtigung")};
        ChargeLimit limit(std::move(client));
        ReadyPlanHandover handover;
        for (int tick = 0; tick < 20; ++tick)
            handover.update(plan(Now + Hour, Now + 2 * Hour, 100, 80),
                            QDateTime::fromSecsSinceEpoch(Now + tick * 30), limit);
        // Twenty ticks with one unchanged plan make a single attempt in all.
        QCOMPARE(fake.plans.size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestReadyPlanHandover)
#include "tst_readyplanhandover.moc"
