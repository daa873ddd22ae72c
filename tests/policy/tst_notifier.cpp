// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/L.h"
#include "policy/Notifier.h"
#include "settings/Key.h"
#include "settings/Prefs.h"
#include "support/BoundSettings.h"
#include "support/FakeNotificationCenter.h"
#include "support/PolicySupport.h"
#include "support/TempHome.h"

#include <QTest>

namespace
{
// Posts are compared as "rule|title|body" strings. These helpers build the exact text for each
// rule from its numbers.
QString limitPost(int percent)
{
    return QStringLiteral("limit|Ladelimit erreicht|Der Akku ist bei %1 %. Der Laptop läuft jetzt "
                          "über das Netzteil.")
        .arg(percent);
}

QString lowPost(const QString &body)
{
    return "low|Niedriger Akkustand|" + body;
}

QString adapterPost(int watts, int minimum)
{
    return QStringLiteral("adapter|Schwaches Netzteil|Angeschlossen: %1 W (empfohlen ab %2 W). Der "
                          "Laptop lädt langsam oder entlädt sich unter Last.")
        .arg(watts)
        .arg(minimum);
}

QString stalledPost(int percent)
{
    return QStringLiteral("stalled|Netzteil reicht nicht|Trotz Netzteil sinkt der Akku (%1 %). Ein "
                          "stärkeres Netzteil oder Kabel verwenden.")
        .arg(percent);
}

// A 5 % snapshot off the adapter with hasBattery cleared. rules never keeps it as the previous
// snapshot.
BatteryInfo noBattery()
{
    BatteryInfo b = snapshot(5, false);
    b.hasBattery = false;
    return b;
}
} // namespace

// One evaluation: the new snapshot (the previous step's is the old one) and
// the posts it must cause; `settings` are stored before it.
struct Tick {
    // The snapshot evaluated against the previous tick's, or against `first` for the first tick.
    BatteryInfo now;
    QStringList posts;
    // The charge limit passed to evaluate; 200 in one row checks that it is treated as 100.
    qint64 limit = 80;
    bool engaged = true;
    // Stored through Prefs right before this tick's evaluation, so a rule can be switched during a
    // row.
    QVariantMap settings = {};
};
Q_DECLARE_METATYPE(QList<Tick>)

class TestNotifier : public QObject
{
    Q_OBJECT

    TempHome m_home;
    // m_home is declared first, so it is constructed first and its path exists when this member
    // builds the settings path.
    BoundSettings m_settings{m_home.path() + QStringLiteral("/config/Voltquill/settings.json")};

    // Appends the values in the order the columns were declared: settings, first, ticks.
    static void addRow(const char *name, const BatteryInfo &first, const QList<Tick> &ticks,
                       const QVariantMap &settings = {})
    {
        QTest::newRow(name) << settings << first << ticks;
    }

    // Booleans go through setBool and every other value through setInteger, so a row may only hold
    // bools or values that convert to integers.
    static void store(const QVariantMap &settings)
    {
        for (auto it = settings.cbegin(); it != settings.cend(); ++it) {
            if (it->typeId() == QMetaType::Bool)
                Prefs::d().setBool(it.key(), it->toBool());
            else
                Prefs::d().setInteger(it.key(), it->toLongLong());
        }
    }

private Q_SLOTS:
    void initTestCase() { loadStringTable(); }
    // Clears stored preferences so that each test starts from the defaults, for example a low
    // threshold of 10 and a 60 W adapter minimum.
    void init() { Prefs::d().clear(); }

    void rules_data()
    {
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<BatteryInfo>("first");
        QTest::addColumn<QList<Tick>>("ticks");

        // P and C are both true. snapshot(x, P) is therefore plugged in but not charging, and
        // snapshot(x, B) is on battery.
        const bool P = true;  // on the adapter
        const bool B = false; // on battery
        const bool C = true;  // charging

        // Limit rule.
        addRow("limit reached, once until unplugged", snapshot(79, P, C),
               {{snapshot(80, P, C), {limitPost(80)}},
                {snapshot(80, P), {}},
                {snapshot(80, P), {}},
                {snapshot(80, B), {}},
                {snapshot(79, P, C), {}},
                {snapshot(80, P, C), {limitPost(80)}}});
        // Charging stopped between ticks at 82: this is told with the level it stopped at.
        addRow("charging stops above the limit", snapshot(82, P, C),
               {{snapshot(82, P), {limitPost(82)}}});
        // Charging had already stopped in the previous snapshot, so nothing is told.
        addRow("already stopped above the limit", snapshot(82, P), {{snapshot(82, P), {}}});
        addRow("below the limit", snapshot(70, P, C), {{snapshot(79, P, C), {}}});
        // A limit of 100 never posts the limit notice.
        addRow("limit 100", snapshot(99, P, C), {{snapshot(100, P), {}, 100}});
        // When the limit is not engaged, reaching 80 tells nothing.
        addRow("not engaged", snapshot(79, P, C), {{snapshot(80, P, C), {}, 80, false}});
        addRow("limit rule off", snapshot(79, P, C), {{snapshot(80, P, C), {}}},
               {{Key::notifyLimit, false}});

        // Low rule, threshold 10.
        addRow("low: threshold and re-arming", snapshot(12, B),
               {{snapshot(11, B), {}},
                {snapshot(10, B), {lowPost("Noch 10 %. Bitte Netzteil anschließen.")}},
                {snapshot(9, B), {}},
                {snapshot(15, B), {}},
                {snapshot(10, B), {}},
                {snapshot(16, B), {}},
                {snapshot(10, B), {lowPost("Noch 10 %. Bitte Netzteil anschließen.")}}});
        // A remaining time of 95 minutes is written as "1:35 h".
        addRow("low: with an estimate", snapshot(11, B),
               {{snapshot(10, B, false, 0, 95),
                 {lowPost("Noch 10 %. Reicht etwa 1:35 h. Bitte Netzteil anschließen.")}}});
        addRow("low: estimate under an hour", snapshot(11, B),
               {{snapshot(8, B, false, 0, 7),
                 {lowPost("Noch 8 %. Reicht etwa 0:07 h. Bitte Netzteil anschließen.")}}});
        // Being plugged in re-arms the low rule without the level rising, so 10 % on battery is
        // told again.
        addRow("low: re-armed by the adapter", snapshot(11, B),
               {{snapshot(10, B), {lowPost("Noch 10 %. Bitte Netzteil anschließen.")}},
                {snapshot(10, P, C, 0), {}},
                {snapshot(10, B), {lowPost("Noch 10 %. Bitte Netzteil anschließen.")}}});
        addRow("low: threshold 20", snapshot(25, B),
               {{snapshot(20, B), {lowPost("Noch 20 %. Bitte Netzteil anschließen.")}}},
               {{Key::lowThreshold, 20}});
        // With notifyLow off, even 5 % tells nothing.
        addRow("low rule off", snapshot(11, B), {{snapshot(5, B), {}}}, {{Key::notifyLow, false}});

        // Adapter rule, minimum 60 W.
        addRow("adapter: 0 W not checked, then 30 W once", snapshot(50, B),
               {{snapshot(50, P, C, 0), {}},
                {snapshot(51, P, C, 30), {adapterPost(30, 60)}},
                {snapshot(52, P, C, 30), {}},
                {snapshot(52, B), {}},
                {snapshot(52, P, C, 30), {adapterPost(30, 60)}}});
        // The adapter is judged on its first non-zero reading after plugging in. 60 W passes, and
        // the later 30 W in the same session is not told.
        addRow("adapter: 60 W is enough", snapshot(50, B),
               {{snapshot(50, P, C, 60), {}}, {snapshot(50, P, C, 30), {}}});
        // The minimum comes from settings: 65 W is below 90.
        addRow("adapter: minimum 90", snapshot(50, B),
               {{snapshot(50, P, C, 65), {adapterPost(65, 90)}}}, {{Key::adapterMinWatts, 90}});

        // Stalled rule, limit 80: the post comes at the second falling tick
        // counted, so where it comes shows what was counted.
        addRow("stalled: counting falling ticks", snapshot(70, P, false, 60),
               {{snapshot(69, P, false, 60), {}},
                {snapshot(69, P, false, 60), {}},
                {snapshot(68, P, false, 60), {stalledPost(68)}},
                {snapshot(67, P, false, 60), {}},
                {snapshot(68, P, C, 60), {}}, // charging starts the count anew
                {snapshot(67, P, false, 60), {}},
                {snapshot(66, P, false, 60), {stalledPost(66)}}});
        // The fall 79→78 is not counted, while 78→77 is. So the post comes at 76, the second
        // counted fall.
        addRow("stalled: near the limit does not count", snapshot(79, P, false, 60),
               {{snapshot(78, P, false, 60), {}},
                {snapshot(77, P, false, 60), {}},
                {snapshot(76, P, false, 60), {stalledPost(76)}}});
        // Unplugging clears the count. After replugging, only 68→67 and 67→66 count, which gives
        // the post at 66.
        addRow("stalled: unplugging resets", snapshot(70, P, false, 60),
               {{snapshot(69, P, false, 60), {}},
                {snapshot(68, B), {}},
                {snapshot(68, P, false, 60), {}},
                {snapshot(67, P, false, 60), {}},
                {snapshot(66, P, false, 60), {stalledPost(66)}}});
        // With limit 200 the ceiling is 100: 100→99 and 99→98 are not counted, and 98→97 and 97→96
        // are.
        addRow("stalled: ceiling is at most 100", snapshot(100, P, false, 60),
               {{snapshot(99, P, false, 60), {}, 200},
                {snapshot(98, P, false, 60), {}, 200},
                {snapshot(97, P, false, 60), {}, 200},
                {snapshot(96, P, false, 60), {stalledPost(96)}, 200}});

        // notifyAdapter off: neither adapter nor stalled, no counting; once
        // switched on, both rules start from nothing.
        addRow("notifyAdapter off", snapshot(70, B),
               {{snapshot(70, P, false, 30), {}},
                {snapshot(69, P, false, 30), {}},
                {snapshot(68, P, false, 30), {}},
                {snapshot(67, P, false, 30), {}},
                {snapshot(66, P, false, 30),
                 {adapterPost(30, 60)},
                 80,
                 true,
                 {{Key::notifyAdapter, true}}},
                {snapshot(65, P, false, 30), {stalledPost(65)}}},
               {{Key::notifyAdapter, false}});

        // Without a battery nothing changes.
        addRow("no battery changes nothing", snapshot(70, P, false, 60),
               {{snapshot(69, P, false, 60), {}},
                {noBattery(), {}},
                {snapshot(68, P, false, 60), {stalledPost(68)}}});
    }

    // For each tick, the settings are stored, earlier posts cleared, evaluate run, and the posts
    // compared. The tick number is printed on a mismatch.
    void rules()
    {
        QFETCH(QVariantMap, settings);
        QFETCH(BatteryInfo, first);
        QFETCH(QList<Tick>, ticks);
        // Row settings must be in place before the Notifier is constructed, as well as before the
        // first evaluation.
        store(settings);
        FakeNotificationCenter center;
        Notifier notifier(center);
        BatteryInfo old = first;
        for (qsizetype i = 0; i < ticks.size(); ++i) {
            const Tick &tick = ticks.at(i);
            store(tick.settings);
            center.posts.clear();
            notifier.evaluate(old, tick.now, tick.limit, tick.engaged);
            QVERIFY2(
                center.posts == tick.posts,
                qPrintable(QStringLiteral("tick %1: %2").arg(i).arg(center.posts.join(" / "))));
            // A tick without a battery does not become the previous snapshot. In "no battery
            // changes nothing" the next tick is still compared 69→68 and posts.
            if (tick.now.hasBattery)
                old = tick.now;
        }
    }

    // A tick without a battery leaves every rule as it was: what the next
    // snapshot causes shows it.
    void noBatteryKeepsFlags_data()
    {
        QTest::addColumn<BatteryInfo>("old");
        QTest::addColumn<BatteryInfo>("now");
        QTest::addColumn<QStringList>("posts");
        // Limit and adapter were told at the third evaluate, and the battery-less tick does not
        // re-arm them, so this tick tells nothing.
        QTest::newRow("limit and adapter still told")
            << snapshot(79, true, true) << snapshot(80, true, true, 30) << QStringList();
        // At 9 % on battery nothing arms it again: it fires only if still armed.
        QTest::newRow("low still armed")
            << snapshot(10, false) << snapshot(9, false)
            << QStringList{lowPost("Noch 9 %. Bitte Netzteil anschließen.")};
    }

    void noBatteryKeepsFlags()
    {
        QFETCH(BatteryInfo, old);
        QFETCH(BatteryInfo, now);
        QFETCH(QStringList, posts);
        FakeNotificationCenter center;
        Notifier notifier(center);
        // Each call clears earlier posts and returns only what this evaluation caused, at limit 80
        // and engaged.
        const auto evaluate = [&](const BatteryInfo &before, const BatteryInfo &after) {
            center.posts.clear();
            notifier.evaluate(before, after, 80, true);
            return center.posts;
        };
        const QStringList limitAndAdapter{limitPost(80), adapterPost(30, 60)};
        QCOMPARE(evaluate(snapshot(79, true, true), snapshot(80, true, true, 30)), limitAndAdapter);
        // On battery the limit and adapter rules are armed again; low fires.
        QCOMPARE(evaluate(snapshot(11, false), snapshot(10, false)),
                 QStringList{lowPost("Noch 10 %. Bitte Netzteil anschließen.")});
        // On the adapter low is armed again; limit and adapter fire anew.
        QCOMPARE(evaluate(snapshot(79, true, true), snapshot(80, true, true, 30)), limitAndAdapter);
        // This evaluation has no battery. The row's own evaluation right after it shows which
        // flags survived.
        QCOMPARE(evaluate(snapshot(80, true), noBattery()), QStringList());
        QCOMPARE(evaluate(old, now), posts);
    }

    // setup asks for permission once when at least one rule is on, and not at all when every rule
    // is off.
    void setupAsksWhileARuleIsOn_data()
    {
        QTest::addColumn<bool>("limit");
        QTest::addColumn<bool>("low");
        QTest::addColumn<bool>("adapter");
        QTest::addColumn<int>("requests");
        QTest::newRow("defaults") << true << true << true << 1;
        QTest::newRow("only adapter") << false << false << true << 1;
        QTest::newRow("all off") << false << false << false << 0;
    }

    void setupAsksWhileARuleIsOn()
    {
        QFETCH(bool, limit);
        QFETCH(bool, low);
        QFETCH(bool, adapter);
        QFETCH(int, requests);
        // The defaults row stores nothing and relies on the Prefs cleared in init.
        if (QTest::currentDataTag() != QByteArray("defaults")) {
            Prefs::d().setBool(Key::notifyLimit, limit);
            Prefs::d().setBool(Key::notifyLow, low);
            Prefs::d().setBool(Key::notifyAdapter, adapter);
        }
        FakeNotificationCenter center;
        Notifier notifier(center);
        notifier.setup();
        QCOMPARE(center.authorizationRequests, requests);
    }

    void permissionAnswers_data()
    {
        QTest::addColumn<bool>("grant");
        QTest::newRow("granted") << true;
        QTest::newRow("denied") << false;
    }

    void permissionAnswers()
    {
        QFETCH(bool, grant);
        FakeNotificationCenter center;
        center.grant = grant;
        Notifier notifier(center);
        std::optional<bool> answer;
        notifier.requestPermission([&](bool granted) { answer = granted; });
        // The answer is checked right after the call, so the completion must already have run with
        // center.grant.
        QCOMPARE(answer, grant);
        // Without a completion a request is still made, which brings the count to two.
        notifier.requestPermission(); // no completion: nothing to call
        QCOMPARE(center.authorizationRequests, 2);
    }

    // The same non-zero limit is told only once however many ticks repeat it, 0 tells nothing, and
    // a different limit (75) is told again.
    void firmwareIgnoresOncePerLimit()
    {
        FakeNotificationCenter center;
        Notifier notifier(center);
        const QString post = QStringLiteral(
            "firmware|Ladelimit wird nicht eingehalten|Die Firmware lädt den Akku am Netzteil "
            "über das Ladelimit von %1 % hinaus.");
        // Seen at every tick, told once; a new limit ignored is told anew.
        for (const qint64 ignored : {0, 80, 80, 80, 0, 0, 75, 75})
            notifier.firmwareIgnores(ignored);
        QCOMPARE(center.posts, (QStringList{post.arg(80), post.arg(75)}));
    }

    void readyMissedOncePerDeparture_data()
    {
        QTest::addColumn<bool>("late");
        // When false, startAt is ten minutes ahead of now, so the charge is still being held back.
        QTest::addColumn<bool>("started"); // the plan's start has passed
        QTest::addColumn<bool>("pluggedIn");
        QTest::addColumn<bool>("notifyLimit");
        QTest::addColumn<bool>("told");
        QTest::newRow("late, charging, plugged in") << true << true << true << true << true;
        QTest::newRow("in time") << false << true << true << true << false;
        QTest::newRow("still held: the start is ahead") << true << false << true << true << false;
        QTest::newRow("off the adapter") << true << true << false << true << false;
        QTest::newRow("limit notifications off") << true << true << true << false << false;
    }

    // readyMissed posts only when the plan is late, its start has passed, the laptop is plugged
    // in, and notifyLimit is on. The first row is the only one where all four hold.
    void readyMissedOncePerDeparture()
    {
        QFETCH(bool, late);
        QFETCH(bool, started);
        QFETCH(bool, pluggedIn);
        QFETCH(bool, notifyLimit);
        QFETCH(bool, told);
        Prefs::d().setBool(Key::notifyLimit, notifyLimit);
        FakeNotificationCenter center;
        Notifier notifier(center);
        // now is 40 minutes before readyAt, and startAt is placed ten minutes either side of it.
        const QDateTime now = localTime("2026-12-11 06:50:00");
        ReadyPlan plan{.readyAt = localTime("2026-12-11 07:30:00"),
                       .startAt = now.addSecs(started ? -600 : 600),
                       .limit = 100,
                       .heldLimit = 80,
                       .late = late};
        // Told at most once, however many ticks see it.
        for (int tick = 0; tick < 3; ++tick)
            notifier.readyMissed(plan, now.addSecs(30 * tick), pluggedIn);
        // The text is built from readyAt (07:30) and the plan's limit (100), not from heldLimit.
        const QStringList expected{QStringLiteral(
            "ready|Nicht rechtzeitig bereit|Bis 07:30 erreicht der Akku 100 % voraussichtlich "
            "nicht mehr.")};
        QCOMPARE(center.posts, told ? expected : QStringList());
        // The next departure is told anew.
        plan.readyAt = plan.readyAt.addDays(1);
        notifier.readyMissed(plan, now, pluggedIn);
        // The second post appears only in the row that told the first. Every other row stays at
        // zero.
        QCOMPARE(center.posts.size(), told ? 2 : 0);
    }
};

QTEST_GUILESS_MAIN(TestNotifier)
#include "tst_notifier.moc"
