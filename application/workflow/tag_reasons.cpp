/*
 * Maps each kind of tag failure to a translated text.
 */
#include "workflow/tag_reasons.h"
#include <QCoreApplication>

QString tag_failure_reason(kiv::tag_failure why)
{
    switch (why) {
    case kiv::tag_failure::none: return QString();
    case kiv::tag_failure::tool_failed:
        return QCoreApplication::translate("tag_reasons", "the metadata tool failed");
    case kiv::tag_failure::tool_stuck:
        return QCoreApplication::translate("tag_reasons", "the metadata tool stopped answering");
    // Leaves the switch for the general text below, which also catches a value outside the listed
    // ones, so only none gives an empty text.
    case kiv::tag_failure::refused: break;
    }
    return QCoreApplication::translate("tag_reasons", "the metadata tool could not write them");
}
