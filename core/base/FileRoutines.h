#pragma once

#include "core/base/Exception.h"

#include <QString>
#include <QStringList>

// The small file operations the windows share. A path may use "\" as well as
// "/" between its parts (names kept from the school's older workstations);
// what these routines build uses "/".

// A file could not be opened or read.
class EInOutError : public Exception
{
public:
    using Exception::Exception;
};

// "/" appended unless the path is empty or already ends with a separator.
QString AddTrailingBackslash(const QString &path);
// The name without its extension: the last "." of the name part and what follows.
QString RemoveFileExt(const QString &fileName);

// Appends to `list` the names of the entries matched by folder + "*.*" ("*.*"
// matches every name, with or without a dot), skipping "." and ".." and the
// plain folders (a hidden or read-only folder is listed). A folder given
// without a trailing separator searches its parent for the names that start
// with its own name. The list is not cleared first.
void ListFiles(const QString &folder, QStringList &list);
// Deletes the folder and everything in it; a symbolic link is removed, never
// followed. Failures are ignored.
void DeleteFolderTree(const QString &folder);
// Creates targetFolder (one level) and moves every file of sourceFolder into
// it under the same name, replacing a file already there, copying across
// volumes. Failures are ignored.
void MoveFolderFiles(const QString &sourceFolder, const QString &targetFolder);
// Renames the file to <folder>/<name> <dd-mm-yyyy hh.nn.ss><.ext> (the clock's
// time). Failure is ignored.
void RenameFileWithTimestamp(const QString &path);
// True when another process holds an exclusive lock on the file (an fcntl,
// open-file-description or flock write lock), so that reading it now would
// clash; false for a free file, and for a file that cannot be opened.
bool IsFileInUse(const QString &path);
// The file's size in bytes divided by 1024, truncated; EInOutError when the
// file cannot be opened.
qint64 FileSizeKB(const QString &path);
