// SPDX-License-Identifier: GPL-3.0-or-later
// The health history file: decoding must never crash, and what it accepts must
// survive a write and a second read unchanged. Its forecast, from any such
// file, names no month before today's and keeps its range around its month.
#include "policy/HealthForecast.h"
#include "policy/History.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const auto samples = History::decode(bytes);
    if (!samples)
        return 0;
    const auto again = History::decode(History::encode(*samples));
    if (!again || *again != *samples)
        __builtin_trap();
    const QDate today(2026, 3, 9);
    const HealthForecast f = HealthForecast::estimate(*samples, today);
    if (f.outcome() == HealthForecast::Outcome::Dated &&
        (f.earliest() < QDate(2026, 3, 1) || f.earliest() > f.month() ||
         (f.latest().isValid() && f.latest() < f.month()) || f.month() > today.addYears(20)))
        __builtin_trap();
    if (f.text().isEmpty())
        __builtin_trap();
    return 0;
}
