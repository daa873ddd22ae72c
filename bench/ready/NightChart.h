// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QColor>
#include <QDateTime>
#include <QImage>
#include <QList>
#include <QString>

struct NightSample {
    QDateTime at;
    double level = 0;
    int threshold = 0;
};

// A night's charge level (solid) and end threshold (dashed) under several
// rules, drawn over the hours of the night with the ready time marked.
class NightChart
{
public:
    struct Series {
        QString name;
        QColor color;
        QList<NightSample> samples;
    };

    static QImage draw(const QList<Series> &series, const QDateTime &readyAt, const QString &title);
};
