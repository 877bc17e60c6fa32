#pragma once

#include <QString>

class QWidget;

// The folder-selection dialog, owned by `owner` (the active window when
// null), showing `title`, opened on `path`. True with `path` set to the
// chosen folder when the user confirms an existing folder; otherwise false
// and `path` unchanged.
bool BrowseForFolder(QWidget *owner, const QString &title, QString &path);
