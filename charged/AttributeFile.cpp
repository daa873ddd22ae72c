// SPDX-License-Identifier: GPL-3.0-or-later
#include "AttributeFile.h"

#include "ChargeLog.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool AttributeFile::write(const QString &path, const QByteArray &text)
{
    const QByteArray name = QFile::encodeName(path);
    // Without O_CREAT a missing attribute fails to open. O_NOFOLLOW refuses a link as the last
    // component, and O_NONBLOCK keeps a FIFO from blocking the open.
    const int fd =
        ::open(name.constData(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        qCDebug(lcCharge, "%s not opened: %s", name.constData(), std::strerror(errno));
        return false;
    }
    struct stat info {
    };
    // Anything opened that is not a regular file, such as a FIFO with a reader, is closed
    // unwritten.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        qCDebug(lcCharge, "%s is no regular file", name.constData());
        ::close(fd);
        return false;
    }
    // One write must take all of text; a short write counts as failure.
    const bool written = ::write(fd, text.constData(), text.size()) == text.size();
    // Saved here because close can overwrite errno.
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    qCDebug(lcCharge, "wrote %s = %s: %s", name.constData(), text.constData(),
            written && closed ? "taken" : std::strerror(written ? errno : writeError));
    return closed && written;
}
