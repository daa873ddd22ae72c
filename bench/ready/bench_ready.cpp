// SPDX-License-Identifier: GPL-3.0-or-later
// What "Bereit um" saves: four simulated weeks of one plug pattern, played
// twice on the simulated laptop with the real charge service and the agent's
// refresh loop, once with the evening rule alone and once with the ready
// times. Prints the hours at 95 % or more, the departures ready in time, what
// the agent learned of the charge rate and a calendar-ageing estimate; with
// --bild it draws the last week's night before the journey under both rules.
#include "NightChart.h"
#include "PlugPattern.h"
#include "ReadyRun.h"
#include "support/ServiceRig.h"
#include "support/TempHome.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QTextStream>
#include <algorithm>
#include <time.h>

namespace
{
// German numbers and dates for all output, with a decimal comma such as 12,5.
const QLocale german(QLocale::German, QLocale::Germany);

// One decimal unless asked otherwise, so number(3.14159) gives "3,1".
QString number(double value, int decimals = 1)
{
    return german.toString(value, 'f', decimals);
}

// Returns the exit status, so main can return fail(...) directly.
int fail(const QString &message)
{
    QTextStream(stderr) << "bench_ready: " << message << Qt::endl;
    return 1;
}

// Departures overall and those where the adapter was in at the evening hour before, each paired
// with how many were ready.
struct Counted {
    int ready = 0;
    int all = 0;
    int readyByEvening = 0;
    int allByEvening = 0;
};

Counted count(const ReadyRun::Figures &figures)
{
    Counted c;
    for (const ReadyRun::Departure &d : figures.departures) {
        ++c.all;
        // Each bool adds 0 or 1.
        c.ready += d.ready();
        c.allByEvening += d.pluggedByEvening;
        c.readyByEvening += d.pluggedByEvening && d.ready();
    }
    return c;
}

void report(QTextStream &out, const QString &name, const ReadyRun::Figures &figures)
{
    const Counted c = count(figures);
    out << name << ": " << german.toString(figures.ticks) << " Takte des Agenten in "
        << number(figures.realSeconds) << " s Echtzeit, Ladeschwelle " << figures.thresholdChanges
        << "-mal geändert\n";
    QStringList weeks;
    for (const double hours : figures.weeklyHours)
        weeks << number(hours);
    out << "  Stunden ≥95 % je Woche: " << weeks.join(QStringLiteral(" · ")) << '\n';
    out << "  rechtzeitig auf dem Limit des Tages: " << c.ready << " von " << c.all
        << " Abfahrten; mit Netzteil um " << PlugPattern::eveningHour
        << " Uhr am Vorabend: " << c.readyByEvening << " von " << c.allByEvening << '\n';
    // Only departures that missed the day's limit are listed. A note is added when the adapter
    // came only after the evening hour.
    for (const ReadyRun::Departure &d : figures.departures)
        if (!d.ready())
            out << "  nicht bereit: " << german.toString(d.at, QStringLiteral("ddd dd.MM. HH:mm"))
                << " mit " << number(d.level, 0) << " % statt " << d.limit << " %"
                << (d.pluggedByEvening ? "" : " (Netzteil erst nach dem Abend)") << '\n';
    QStringList bands;
    // Each band shows its range with the upper end capped at 100 and the rate at the band's lower
    // edge. "(vorsichtig)" is added where the rate was not learned.
    for (const ChargeRate::Band &band : figures.rate.bands())
        bands << QStringLiteral("%1–%2 % %3 %/min%4")
                     .arg(band.from)
                     .arg(std::min<qint64>(band.to, 100))
                     .arg(number(figures.rate.rate(band.from, {}), 2),
                          figures.rate.learned(band.from) ? QString()
                                                          : QStringLiteral(" (vorsichtig)"));
    out << "  gelernte Laderate: " << bands.join(QStringLiteral(", ")) << '\n';
    out << "  Hinweise „Nicht rechtzeitig bereit“: " << figures.readyNotices << '\n';
}
} // namespace

int main(int argc, char *argv[])
{
    // The pattern's times are the agent's local times.
    qputenv("TZ", "UTC");
    tzset();
    // Lets QGuiApplication start without a display, unless the caller already chose a platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    const TempHome home;
    // Where no runtime folder is set, one is created inside the temporary home, readable, writable
    // and searchable by the owner only.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = home.path() + QStringLiteral("/run");
        QDir().mkdir(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    }
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Vier simulierte Wochen mit Abendregel und mit „Bereit um“."));
    parser.addHelpOption();
    const QCommandLineOption pictureOption(
        QStringLiteral("bild"),
        QStringLiteral("Zeichnet die Nacht vor der Reise der letzten Woche als PNG nach PFAD."),
        QStringLiteral("PFAD"));
    parser.addOption(pictureOption);
    const QCommandLineOption weeksOption(QStringLiteral("wochen"),
                                         QStringLiteral("Wie viele Wochen (Standard 4)."),
                                         QStringLiteral("N"), QStringLiteral("4"));
    parser.addOption(weeksOption);
    const QCommandLineOption checkOption(
        QStringLiteral("pruefen"),
        QStringLiteral("Endet mit 1, wenn „Bereit um“ eine Abfahrt mit Netzteil am Vorabend "
                       "verpasst, nicht weniger Stunden voll hält oder die Ladeschwelle öfter "
                       "als zweimal am Tag ändert."));
    parser.addOption(checkOption);
    parser.process(app);

    // Non-numeric input reads as 0 and becomes 1; anything above 52 becomes 52.
    const int weeks = std::clamp(parser.value(weeksOption).toInt(), 1, 52);
    const QDate monday(2027, 1, 4);
    // Both runs play this same pattern.
    const PlugPattern pattern = PlugPattern::weeks(monday, weeks);
    // The last week's Wednesday evening to the journey on Thursday.
    const QDateTime nightFrom(monday.addDays(7 * (weeks - 1) + 2), QTime(18, 0));
    // Thirteen hours later, at 07:00 on the next day.
    const QDateTime nightTo = nightFrom.addSecs(13 * 3600);
    // readyBy(5) always has a value, so the dereference cannot hit an empty optional. It gives
    // 06:30 on the night's end date, inside the charted span.
    const QDateTime readyAt(nightTo.date(), *PlugPattern::readyBy(5));

    // One bus serves both runs; each run renews its tree and state folder on it.
    ServiceRig rig(ServiceRig::Mode::System);
    if (!rig.start())
        return fail(QStringLiteral("dbus-daemon startet nicht."));
    // The mock polkit is told to allow, so the service's authorisation checks pass.
    if (!rig.polkit().startMock() || !rig.polkit().allow(true))
        return fail(QStringLiteral("Der polkit-Ersatz (python3-dbusmock) startet nicht."));

    QTextStream out(stdout);
    out << "Bereit um, gemessen: " << weeks
        << (weeks == 1 ? " simulierte Woche ab " : " simulierte Wochen ab ")
        << german.toString(monday, QStringLiteral("dddd, d. MMMM yyyy"))
        << ", ein Takt des Agenten alle " << ReadyRun::stepSeconds
        << " s simulierter Zeit, der Ladedienst auf eigenem Bus mit polkit-Ersatz\n"
        << Qt::flush;

    QList<ReadyRun::Figures> results;
    // The evening rule runs first, so results[0] holds it and results[1] holds the ready-time run.
    // A failure in either ends the program.
    for (const bool readyBy : {false, true}) {
        ReadyRun run(rig, pattern, readyBy);
        run.recordNight(nightFrom, nightTo);
        QString error;
        const std::optional<ReadyRun::Figures> figures = run.run(&error);
        if (!figures)
            return fail(error);
        report(out, readyBy ? QStringLiteral("Bereit um") : QStringLiteral("Abendregel"), *figures);
        out << Qt::flush;
        results.append(*figures);
    }
    const ReadyRun::Figures &evening = results.at(0);
    const ReadyRun::Figures &ready = results.at(1);

    out << "Kapazität nach drei Jahren, nur Kalenderalterung (Schmalstieg u. a. 2014, Zellen bei "
        << number(ReadyRun::celsius, 0) << " °C, " << weeks << (weeks == 1 ? " Woche" : " Wochen")
        << " hochgerechnet): Abendregel " << number(100 * evening.capacityAfterThreeYears)
        << " %, Bereit-um " << number(100 * ready.capacityAfterThreeYears) << " %\n";

    // Both runs' night samples go into one chart, with the ready time marked.
    if (parser.isSet(pictureOption)) {
        const QImage picture = NightChart::draw(
            {{QStringLiteral("Abendregel"), QColor(0xd9, 0x5f, 0x02), evening.night},
             {QStringLiteral("Bereit um"), QColor(0x1b, 0x6a, 0xc9), ready.night}},
            readyAt,
            QStringLiteral("Die Nacht vor der Reise (Mittwoch → Donnerstag, 100 % bereit um %1)")
                .arg(readyAt.toString(QStringLiteral("HH:mm"))));
        if (!picture.save(parser.value(pictureOption)))
            return fail(
                QStringLiteral("Bild %1 nicht geschrieben.").arg(parser.value(pictureOption)));
        out << "Bild: " << parser.value(pictureOption) << '\n';
    }

    // Counts come from the ready-time run only.
    const Counted c = count(ready);
    int status = 0;
    if (parser.isSet(checkOption)) {
        const auto check = [&](bool holds, const QString &what) {
            if (!holds) {
                out << "FEHLER: " << what << '\n';
                status = 1;
            }
        };
        // Every departure with the adapter in by the evening must be ready.
        check(c.readyByEvening == c.allByEvening,
              QStringLiteral("eine Abfahrt mit Netzteil am Vorabend nicht bereit"));
        // Passes when the ready-time run held fewer hours at 95 % or more, or when the evening
        // rule had none to save.
        check(ready.hours < evening.hours || evening.hours == 0,
              QStringLiteral("„Bereit um“ hält den Akku nicht kürzer voll"));
        // At most two changes per simulated day, which is 56 over 4 weeks.
        check(ready.thresholdChanges <= 2 * 7 * weeks,
              QStringLiteral("die Ladeschwelle wechselt öfter als zweimal am Tag"));
    }
    out << "Stunden ≥95 %: Abendregel " << number(evening.hours) << ", Bereit-um "
        << number(ready.hours) << "; bereit: " << c.ready << " von " << c.all << " Abfahrten\n";
    // Nonzero here only when --pruefen found a failing check. Setup failures have already returned
    // 1.
    return status;
}
