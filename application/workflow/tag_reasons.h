#pragma once
// Why a written file's tags are missing, for the person, in the program's
// language: the picture is in the file, only what the metadata tool was to
// add to it is not.
#include "kiv/metadata/tag_failure.h"
#include <QString>

// Empty when nothing failed.
QString tag_failure_reason(kiv::tag_failure why);
