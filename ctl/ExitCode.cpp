// SPDX-License-Identifier: GPL-3.0-or-later
#include "ExitCode.h"

#include "shared/ChargeErrors.h"

// Maps a D-Bus error name to an exit code: authorization refusals, requests the service cannot
// carry out, an unsaved state, then failures. Any other name outside "org.freedesktop." also ends
// as Failed, so only bus-level errors give Unreachable.
ExitCode exitCodeForError(const QString &name)
{
    using namespace ChargeErrors;
    if (name == NotAuthorized || name == InteractiveAuthorizationRequired ||
        name == AuthorizationTimedOut ||
        name == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
        return ExitCode::NotAuthorized;
    if (name == NotSupported || name == InvalidLimit || name == InvalidPlan || name == NoLimit)
        return ExitCode::NotPossible;
    if (name == StateNotSaved)
        return ExitCode::NotSaved;
    if (name == WriteFailed || name == Busy || !name.startsWith(QLatin1String("org.freedesktop.")))
        return ExitCode::Failed;
    // The bus's own failures: no daemon, no service, no answer.
    return ExitCode::Unreachable;
}
