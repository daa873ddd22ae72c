// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/ChargeLimit.h"

#include "app/L.h"

// A null client stays null, and every method below checks for it.
ChargeLimit::ChargeLimit(std::unique_ptr<ChargeClient> client) : m_client(std::move(client)) {}

void ChargeLimit::setAuthorizationWaitHandler(std::function<void(bool waiting)> handler)
{
    // Without a client the handler is dropped, so awaitingAuthorization never turns true.
    if (m_client)
        m_client->setAuthorizationWaitHandler(std::move(handler));
}

const QList<qint64> &ChargeLimit::fallbackLimits()
{
    // Built once and shared; returned whenever there is no client or no usable offer.
    static const QList<qint64> limits{80, 85, 90, 95, 100};
    return limits;
}

ChargeError ChargeLimit::ownError()
{
    return {QStringLiteral("Voltquill"), 1,
            L("Der Ladedienst voltquill-charged ist nicht erreichbar (Voltquill-Fehler 1).")};
}

bool ChargeLimit::isSupported() const
{
    // False without a client; otherwise the answer is one message to the service.
    return m_client && m_client->canHoldLimit();
}

QList<qint64> ChargeLimit::available() const
{
    if (!m_client)
        return fallbackLimits();
    const auto limits = m_client->offeredLimits();
    // An empty offer is treated like a failed one.
    if (!limits || limits->isEmpty())
        return fallbackLimits();
    return *limits;
}

qint64 ChargeLimit::limit() const
{
    if (!m_client)
        return 100;
    // Example: a client value of 101 or 255 reads as 100.
    const quint64 value = m_client->limitInForce();
    // Anything beyond the signed range means "no limit" just as 100 does.
    return value > 100 ? 100 : static_cast<qint64>(value);
}

qint64 ChargeLimit::firmwareIgnoredLimit() const
{
    const qint64 limit = m_client ? m_client->firmwareIgnoredLimit() : 0;
    // Values outside 1–99, such as 0 or 100, come back as 0, so callers only need to test for
    // non-zero.
    return limit >= 1 && limit <= 99 ? limit : 0;
}

bool ChargeLimit::isLimitKept() const
{
    return m_client && m_client->isLimitKept();
}

namespace
{
std::optional<ChargeError> described(std::optional<ChargeError> error)
{
    // A refusal without a reason still gets a German description, so the error line is never
    // empty.
    if (error && error->description.isEmpty())
        error->description = L("Der Ladedienst hat den Befehl abgelehnt.");
    return error;
}
} // namespace

std::optional<ChargeError> ChargeLimit::setLimit(qint64 limit)
{
    if (!m_client)
        return ownError();
    // The client takes an unsigned byte; a hand-edited value must not wrap.
    if (limit < 0 || limit > 255)
        return ChargeError{QStringLiteral("Voltquill"), 2,
                           L("Ungültiges Ladelimit: %lld %%", limit)};
    return described(m_client->setLimit(static_cast<quint8>(limit)));
}

std::optional<ChargeError> ChargeLimit::chargeToFullOnce()
{
    return command(&ChargeClient::suspendLimit);
}

std::optional<ChargeError> ChargeLimit::reEnable()
{
    return command(&ChargeClient::resumeLimit);
}

std::optional<ChargeError> ChargeLimit::handReadyPlan(qint64 start, qint64 ready, qint64 limit)
{
    if (!m_client)
        return ownError();
    // The same range check as in setLimit(), with the same code 2.
    if (limit < 0 || limit > 255)
        return ChargeError{QStringLiteral("Voltquill"), 2,
                           L("Ungültiges Ladelimit: %lld %%", limit)};
    return described(m_client->handReadyPlan(start, ready, static_cast<quint8>(limit)));
}

std::optional<ChargeError>
ChargeLimit::command(std::optional<ChargeError> (ChargeClient::*message)())
{
    if (!m_client)
        return ownError();
    // Calls the given member function on the client, so suspend and resume share the null check
    // and the description fallback.
    return described((m_client.get()->*message)());
}
