// Adding a block of bytes to a file that several processes add to at once
// (the batch summary files, which runs from many working folders share):
// the block goes in whole, under a lock of the file. Defined in public.cpp,
// beside the other openings of files that a run adds to, whose rules it
// keeps; the lock is taken as the run's other locks are (work_files.h).
#pragma once

#include <cstddef>
#include <string>

#include "foundation/public.h"
#include "foundation/work_files.h"

// The step of SharedAppend that failed.
enum class AppendStep {
    none,  // none did
    open,  // the file could not be opened (see WholeAppend::opened)
    lock,  // the system refused the lock for another reason than a file system without locks
    write, // a write failed (a full disk): the bytes were not added
    close, // the closing failed after every byte was written: the bytes were added
};

// How a block was added: whether the file was opened (as open_append_file
// opens it), the step that failed and the system's error number of that
// failure (0 when none), whether a stop ended the wait for the lock, and
// the error number of a lock that the file system refuses (0 when the lock
// was held).
struct WholeAppend {
    AppendOpen opened = AppendOpen::FAILED;
    AppendStep failed = AppendStep::none;
    int error = 0;
    bool stopped = false;   // a stop ended the wait for the lock: nothing was added
    int unlocked = 0;       // the file system takes no lock: the bytes went without it
    bool whole = false;     // every byte was written, and stands in the file
    bool part_left = false; // a write failed part-way, and its part could not be taken back
};

// True for the errors of a lock that the file's system cannot take at all
// (a network file system without a lock service: ENOLCK; EOPNOTSUPP, ENOSYS,
// EINVAL elsewhere), where a file is added to without the lock.
[[nodiscard]] bool file_system_takes_no_lock(int error);

// One block of bytes added in one piece to the end of the regular file at a
// path, for files that several processes add to at once. Construct, hold
// (optional), add: the file is opened as open_append_file opens it (never
// through a link) and locked exclusively (flock, as work_files.h takes its
// locks) until every byte is written, so that writers that take the same
// lock never interleave their bytes nor write among them. The lock is taken
// by hold() or try_hold(), so that a caller can hold several files before it
// adds to any, or by add(). Where the file system takes no lock
// (file_system_takes_no_lock), the bytes go without it, in one write. A write that fails part-way
// (a full disk) takes its part back while no other bytes follow it: the file then holds none of the
// bytes. The file and its lock go with add() or the end of the object. A lock taken is that of the
// file under the name: where the name no longer leads to the file opened (a run removed the empty
// file that it had made, remove_made_file_left_empty), the name is opened again, so that no byte
// goes to a file that no name leads to.
class SharedAppend {
  public:
    explicit SharedAppend(std::string path);
    SharedAppend(const SharedAppend&) = delete;
    SharedAppend& operator=(const SharedAppend&) = delete;
    ~SharedAppend();

    // Opens the file when one stands under the name (a missing file is made
    // by add(), so that nothing is made before there is something to add)
    // and takes its lock, waiting as `wait` says while another process holds
    // it. False when a stop ended the wait: nothing is held then, and add()
    // adds nothing.
    bool hold(const LockWait& wait);
    // Opens the file (made when `make` is set and nothing stands under the
    // name) and tries its lock once, without waiting. False when another
    // process holds the lock: nothing is held then, and this object adds
    // nothing (a new one may try again).
    [[nodiscard]] bool try_hold(bool make);
    // True while no file has been opened because nothing stood under the
    // name: hold() and try_hold() without `make` leave it so, add() makes it.
    bool found_nothing() const { return !tried_; }
    // True once this object has made the file (nothing stood under the name),
    // whether or not it took its lock then: its device and inode number then
    // name it.
    bool made() const { return made_; }
    unsigned long long device() const { return device_; }
    unsigned long long inode() const { return inode_; }
    // Adds `bytes` to the end of the file in one piece: opens the file
    // (made when nothing stands under the name) and takes its lock first,
    // waiting as `wait` says, when hold() did not; then lets the file and its
    // lock go. How it went.
    [[nodiscard]] WholeAppend add(const std::string& bytes, const LockWait& wait = {});

    const std::string& path() const { return path_; }

  private:
    // Opens the file and takes its lock, waiting as `wait` says, or trying
    // it once when `wait` is null.
    void open_and_lock(const LockWait* wait, bool create);
    void let_go();

    std::string path_;
    int fd_ = -1;        // owned: the open file, whose lock this object holds
    bool tried_ = false; // the file was opened (or its opening failed, or the wait stopped)
    WholeAppend done_;
    bool busy_ = false; // a try found the lock held by another process
    bool made_ = false; // this object made the file it holds
    unsigned long long device_ = 0;
    unsigned long long inode_ = 0;
};

// Removes the file at `path` that a SharedAppend made (`device` and `inode`
// name it, as made() found them) when the name still leads to that very
// file, it is still empty and no other process holds its lock: a batch file
// that a stopped run made and added nothing to. A file that another process
// holds or has added to, another file put under the name, and every file
// whose lock cannot be taken stay as they are. A writer that opened the file
// before it went and then takes its lock opens the name again (SharedAppend).
// True when the file was removed.
bool remove_made_file_left_empty(const std::string& path, unsigned long long device,
                                 unsigned long long inode);

// Whether a SharedAppend could add to `path`, found without creating or
// changing anything: OPENED for a regular file that opens to be added to, or
// for nothing under the name in a folder where a file can be made;
// NOT_A_FILE for a link, folder or other thing that is no regular file;
// FAILED otherwise, with errno saying why.
[[nodiscard]] AppendOpen append_probe(const char* path);
