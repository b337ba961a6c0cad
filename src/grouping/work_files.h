// The work files of the grouping driver and of the engine runs it starts:
// the files and the one folder that they write under fixed names in the
// working directory. The register WORK_FILE_REGISTER there keeps the size
// and a checksum of every work file that a run wrote, and the work folders
// that a run made, each by its identity as the driver made it; the engine
// keeps the same register, in the same form,
// with code of its own (the driver links no engine code). A work file is
// written or removed only while nothing stands under its name or the file
// there is still the very file a run wrote, so that a user's file that
// happens to bear a work name is never touched. Every read-edit-rewrite of
// the register happens under the lock of the working directory
// (lockFolder), the same lock that the engine takes, so that the driver and
// an engine run that note files at once lose no entry; a work file is
// checked, written and entered (or checked, removed and forgotten) under one
// hold of that lock, as the engine does. While another process holds it, the
// driver waits, says so on its long log and console after a moment
// (sayRegisterWaitsOn), and a stop request ends the wait: the step that
// waited then writes, removes and enters nothing. The engine's entries of the files
// that its runs hold while they stand (size field "held") are kept as they
// stand while their file stands, and an entry whose name is no plain file
// name is dropped, unread, whenever the register is rewritten. Nothing here
// keeps state between calls but where a wait is said: the register is the
// file.
#pragma once

#include <functional>
#include <string>

#include "grouping/driver_logs.h"

namespace grouping {

inline constexpr const char* WORK_FILE_REGISTER = ".varnex_work_files";

// True when the register is one of ours or absent: nothing stands under its
// name, or a regular file (not a link) that begins with the register's
// header line. Anything else there takes no entry, so a search stops before
// it starts.
[[nodiscard]] bool workRegisterIsOurs();

// True when a work file may be written under the name: nothing stands
// there, or a regular file that the register lists with its present size
// and checksum (a folder, a link or a device never is).
[[nodiscard]] bool workFileIsFree(const std::string& name);
// Says each wait for the register's lock, once it has lasted a moment, on
// the long log and the console of `io` from now on; with null, nowhere.
void sayRegisterWaitsOn(DriverStreams* io);

// Enters the file now under the name in the register, once it was written;
// false when a stop request ended the wait for the register's lock, and
// nothing was entered.
bool noteWorkFile(const std::string& name);
// Writes a work file under the name and enters it, as one step under the
// register's lock: true when the name was free, `write` wrote the file whole
// under it (true) and it is entered; false otherwise, with no file of this
// write left under the name (with none written when a stop request ended
// the wait for the lock). `write` must not take the register's lock.
[[nodiscard]] bool replaceWorkFile(const std::string& name, const std::function<bool()>& write);
// Removes the work file when a run wrote it, and forgets it; a file that no
// run wrote stays, and so does every file when a stop request ends the wait
// for the register's lock. True when no file of a run stands there any more.
bool removeWorkFile(const std::string& name);

// True when the folder of the name may be made and later removed by a run:
// nothing stands there, or the folder there (not a link) is the very folder
// that the register enters as a work folder, by the identity that a run
// entered when it made it (folderIdentity). An entry of an older build ("-"
// for its identity), or any other that names no identity of that folder,
// proves nothing: a folder it names is the user's.
[[nodiscard]] bool workFolderIsFree(const std::string& name);
// Makes the work folder under the name and enters it with its identity, as
// one step under the register's lock; a work folder that a run made and
// left there (workFolderIsFree) is kept as it stands. True when a work
// folder of a run, entered, stands under the name afterwards; false, with
// nothing made or entered, when the name is taken by anything else or the
// folder cannot be made (or a stop request ended the wait for the lock).
[[nodiscard]] bool makeWorkFolder(const std::string& name);
// Forgets the work folder, once it has been removed (unless a stop request
// ends the wait for the register's lock).
void forgetWorkFolder(const std::string& name);

} // namespace grouping
