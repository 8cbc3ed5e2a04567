#pragma once
// The update check before the login: the reference copy of the program files lies in an update
// folder (a share the system has mounted; a share with a user and password is mounted by the
// system, not by the program), named in the program folder's AutoUpdate.ini; the folder's
// UpdateFileList.ini names the files of each program. When a listed file differs from the local
// one the updater is started and the program ends; the updater copies the files once the program
// has ended. An update folder that other users could have written to is not used (see RunUpdate).
#include <QString>
#include <QStringList>

// True when the updater was started and termination requested. Errors reading AutoUpdate.ini go
// to the caller.
bool CheckForUpdate(const QString& programId, int mode);
bool LaunchUpdater(const QString& programId, int mode);

// Splits the share text "path[@user[/password]]" and checks that the folder can be reached; the
// box names the path only.
bool ConnectUpdateShare(const QString& shareText, QString& path, QString& user, QString& password);
// The Linux form of the share connection: the mounted folder is there and readable. The user and
// password are the mount's business and are not used.
bool ShareConnect(const QString& path, const QString& user, const QString& password);
void ShareDisconnect(const QString& path);

// Copies when the ages differ (the copy keeps the source's age); true when the target is current.
bool CopyIfChanged(const QString& source, const QString& target);
// Whether a file of the section in the program folder's UpdateFileList.ini differs from the update
// folder's.
bool SectionHasChangedFile(const QString& section, const QString& shareFolder, const QString& programFolder);

QString WithTrailingBackslash(const QString& folder);  // in its local form: a final "/"
QString FileNameWithoutExt(const QString& path);

// The local form of a file name of the list, relative to the program folder; empty when it names
// a place outside the folder (an absolute path, a drive, a "..", a link leading out), which an
// update never writes.
QString UpdateListRelativePath(const QString& name);

// The updater's name next to the program.
QString UpdaterProgramName();

// What the updater does once the program has ended: copies every changed file of the program's
// section and of "PublicFile" from the update folder into the program folder. A list that names a
// file outside the program folder is refused as a whole: nothing is copied. So is an update folder
// whose folder, list or listed files are owned by someone other than root or the program folder's
// owner, writable by group or others, or reached through a link leading out of it.
struct TUpdateResult {
    bool Ok = false;
    QStringList Copied;   // relative names
    QString Message;      // why nothing or not everything was copied
};
TUpdateResult RunUpdate(const QString& programFolder, const QString& programId);
