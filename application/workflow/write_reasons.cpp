/*
 * Maps an errno value to words: five codes share three translated phrases, and any other takes
 * strerror's text, decoded from the locale's encoding.
 */
#include "workflow/write_reasons.h"
#include <QCoreApplication>
#include <cerrno>
#include <cstring>

QString system_write_reason(int code)
{
    switch (code) {
    case EACCES:
    case EPERM: return QCoreApplication::translate("write_reasons", "permission denied");
    case EROFS: return QCoreApplication::translate("write_reasons", "the disk is read-only");
    // A used-up quota reads as a full disk too.
    case ENOSPC:
    case EDQUOT: return QCoreApplication::translate("write_reasons", "the disk is full");
    default: return QString::fromLocal8Bit(std::strerror(code));
    }
}
