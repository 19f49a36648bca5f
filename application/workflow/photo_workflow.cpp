// The workflow's construction: the watched folders' changes reach the
// newcomer detector.
#include "workflow/photo_workflow.h"

photo_workflow::photo_workflow(keying_engine& engine, workflow_host& host, QSettings& settings)
    : engine_(engine), host_(host), settings(settings)
{
    connect(&folder_watcher, &QFileSystemWatcher::directoryChanged, this, [this](const QString&) {
        newcomer_detector();
    });
}
