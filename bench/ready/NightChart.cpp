// SPDX-License-Identifier: GPL-3.0-or-later
#include "NightChart.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

namespace
{
// Fixed canvas in pixels. Plot leaves 70 px on the left for the percent labels and 80 px above for
// the title and legend. It leaves 30 px on the right, and 60 px below for the hour labels and the
// axis caption.
constexpr int Width = 960;
constexpr int Height = 500;
const QRectF Plot(70, 80, Width - 100, Height - 140);
} // namespace

QImage NightChart::draw(const QList<Series> &series, const QDateTime &readyAt, const QString &title)
{
    QImage image(Width, Height, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    // The time axis comes from the first series alone. Without at least two of its samples there
    // is no span to scale by, so a blank white image is returned.
    if (series.isEmpty() || series.first().samples.size() < 2)
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QFont font = p.font();
    font.setPixelSize(14);
    p.setFont(font);

    // Samples of other series that fall outside this first-to-last range land outside the plot
    // frame.
    const QDateTime from = series.first().samples.first().at;
    const QDateTime to = series.first().samples.last().at;
    double lowest = 100;
    for (const Series &s : series)
        for (const NightSample &sample : s.samples)
            lowest = std::min(lowest, sample.level);
    // The lowest level seen is rounded down to tens and capped at 60, so the axis always shows at
    // least 60–100 %. A lowest level of 73.4 gives 60; a lowest of 47 gives 40.
    const double bottom = std::min(60.0, std::floor(lowest / 10) * 10);
    const double span = static_cast<double>(from.secsTo(to));
    // Linear map of a time onto the plot width, from the first sample at Plot.left() to the last
    // at Plot.right().
    const auto x = [&](const QDateTime &at) {
        return Plot.left() + Plot.width() * static_cast<double>(from.secsTo(at)) / span;
    };
    // A little room above 100 %, so a line held there stays off the frame.
    const double top = 103;
    const auto y = [&](double percent) {
        // Maps bottom to Plot.bottom() and 103 to Plot.top(). With bottom 60, the 100 % line sits
        // 40/43 of the way up.
        return Plot.bottom() - Plot.height() * (percent - bottom) / (top - bottom);
    };

    // Grid: every 10 % and every hour.
    p.setPen(QPen(QColor(225, 225, 225), 1));
    // Gridlines run from bottom to 100 in steps of 10. The pen switches to black only for each
    // label and goes back to grey for the next line.
    for (double percent = bottom; percent <= 100; percent += 10) {
        p.drawLine(QPointF(Plot.left(), y(percent)), QPointF(Plot.right(), y(percent)));
        p.setPen(Qt::black);
        p.drawText(QRectF(0, y(percent) - 10, Plot.left() - 8, 20),
                   Qt::AlignRight | Qt::AlignVCenter,
                   QStringLiteral("%1 %").arg(percent, 0, 'f', 0));
        p.setPen(QPen(QColor(225, 225, 225), 1));
    }
    // Starts at the full hour at or before from. That hour is skipped when it lies before from, so
    // from 18:20 the first line is at 19:00.
    for (QDateTime hour(from.date(), QTime(from.time().hour(), 0)); hour <= to;
         hour = hour.addSecs(3600)) {
        if (hour < from)
            continue;
        p.setPen(QPen(QColor(225, 225, 225), 1));
        p.drawLine(QPointF(x(hour), Plot.top()), QPointF(x(hour), Plot.bottom()));
        p.setPen(Qt::black);
        p.drawText(QRectF(x(hour) - 30, Plot.bottom() + 4, 60, 20), Qt::AlignCenter,
                   hour.toString(QStringLiteral("HH:mm")));
    }
    p.setPen(Qt::black);
    p.drawRect(Plot);

    // The ready time.
    if (readyAt >= from && readyAt <= to) {
        p.setPen(QPen(QColor(90, 90, 90), 1.5, Qt::DotLine));
        p.drawLine(QPointF(x(readyAt), Plot.top()), QPointF(x(readyAt), Plot.bottom()));
        p.setPen(Qt::black);
        p.drawText(QRectF(x(readyAt) - 150, Plot.bottom() - 24, 146, 20), Qt::AlignRight,
                   QStringLiteral("bereit um %1").arg(readyAt.toString(QStringLiteral("HH:mm"))));
    }

    for (const Series &s : series) {
        QPainterPath level;
        QPainterPath threshold;
        for (const NightSample &sample : s.samples) {
            const QPointF l(x(sample.at), y(sample.level));
            const QPointF t(x(sample.at), y(sample.threshold));
            // The first sample starts both paths; each later one extends them.
            if (level.elementCount() == 0) {
                level.moveTo(l);
                threshold.moveTo(t);
            } else {
                // The threshold changes in steps.
                threshold.lineTo(QPointF(t.x(), threshold.currentPosition().y()));
                // The path goes horizontally at the old height first and then vertically, which
                // draws a step. A threshold of 80 then 100 gives a flat line at 80 up to the new
                // sample's time and a jump to 100 there.
                threshold.lineTo(t);
                level.lineTo(l);
            }
        }
        // The dashed threshold is drawn first and thinner, so the solid level line stays on top
        // where the two meet.
        p.setPen(QPen(s.color, 2, Qt::DashLine));
        p.drawPath(threshold);
        p.setPen(QPen(s.color, 3));
        p.drawPath(level);
    }

    // Title and legend.
    p.setPen(Qt::black);
    QFont bold = font;
    bold.setPixelSize(17);
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(QRectF(Plot.left(), 10, Plot.width(), 26), Qt::AlignLeft, title);
    p.setFont(font);
    // Legend entries run left to right at y 52. Each has a 28 px line sample and its text 34 px
    // from the line's start; the next entry begins 42 px plus the text width further on.
    double left = Plot.left();
    for (const Series &s : series) {
        for (const bool dashed : {false, true}) {
            p.setPen(QPen(s.color, dashed ? 2 : 3, dashed ? Qt::DashLine : Qt::SolidLine));
            p.drawLine(QPointF(left, 52), QPointF(left + 28, 52));
            p.setPen(Qt::black);
            const QString text = s.name + (dashed ? QStringLiteral(": Ladeschwelle")
                                                  : QStringLiteral(": Ladestand"));
            p.drawText(QPointF(left + 34, 57), text);
            left += 42 + p.fontMetrics().horizontalAdvance(text);
        }
    }
    p.drawText(QRectF(Plot.left(), Height - 30, Plot.width(), 20), Qt::AlignCenter,
               QStringLiteral("Uhrzeit"));
    return image;
}
