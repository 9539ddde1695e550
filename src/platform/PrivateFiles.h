#pragma once

#include <QByteArray>
#include <QString>

// The café's data (members' identity numbers, phones, station passwords) is readable by the
// account that runs the counter only: the folders and files the program makes are made with
// owner-only modes (0700, 0600). What exists already keeps its mode: an installation that
// shares its data on purpose stays as it was set up.

// Makes `folder` and each missing folder above it, owner-only. True when it exists after.
bool MakePrivateFolder(const QString& folder);
// Makes `file` empty and owner-only when it does not exist (its folder must exist). True
// when it exists after.
bool CreatePrivateFile(const QString& file);
// Puts `data` in `file` whole: written beside it owner-only into a temporary made new under a
// name of its own, synced, moved into its place and the folder synced, so that whatever stops
// the program meanwhile the file is the old one or the new one. No write follows a link: one
// at the file's name is replaced, not written through. Temporaries a killed run left are
// removed. The folder must exist. True when the new file is in place.
bool ReplacePrivateFile(const QString& file, const QByteArray& data);
// Syncs the folder's entries (a file made, moved or removed in it) to the disk.
bool SyncFolder(const QString& folder);
