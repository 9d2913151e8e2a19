// Where a save writes: the file that a path names, found as the system follows the path, with
// the folder it lies in held open. Everything a save does then happens in that folder, so that
// what was looked at before is what is written, whatever is renamed or linked meanwhile in a
// folder on the way.
//
// A process that may write or read any file (root: a run with sudo, to reach a serial port; or a
// program given such a capability) follows links that others set up: a user's link at a settings
// file, or at a folder of its path such as config/, could lead its save to a file or folder of
// root's, or its reading to a file only root may read. Through a link of anyone but root (the
// user who runs a program given a capability included) such a process writes or reads only where
// that link's owner could as well, as the system itself judges it for that user (access lists
// included), and what it makes (a file, the folders of a path) is given to whom it would belong
// had that user made it: the link's owner. Elsewhere what it makes gets the owner and group of
// the folder it is made in. So nothing it leaves behind is kept from the user whose folder or
// link it was, and nothing it reads is what that user could not read.
#pragma once

#include <QByteArray>
#include <QVector>

#include <sys/stat.h>
#include <sys/types.h>

namespace saveplace {

// Whether this process may write or read files whatever their permissions, or set their owner:
// it holds one of the capabilities that let it (root holds them all), whatever its user.
bool overridesPermissions();
// Whether this process holds `capability` (CAP_CHOWN, CAP_FOWNER, ...) in effect, whatever its user.
bool holdsCapability(int capability);

// Letters and digits that name the saves' own temporary files and folders.
constexpr char kRandomAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyz";
// `count` of them, drawn at random.
QByteArray randomLetters(int count);

enum class Found {
    // Nothing at the name, in a folder that is there: a save creates the file.
    Absent,
    // A regular file, directly or through links: that file is replaced, the links stay.
    Regular,
    // Anything else (a FIFO, a device, a folder, a link to nothing, a path that cannot be looked
    // at): left as it is.
    Other,
    // A folder on the way is not there (or not a folder), or could not be made.
    NoFolder,
    // A folder on the way was to be made through another's link, where its owner may not.
    LinkOwnerMayNotWrite,
};

class Place {
public:
    // Follows `path` as the system would, holding each folder reached; a link is followed by its
    // text, a link at the name itself to a regular file only. Where `makeFolders`, a folder
    // missing on the way is made (not one that a link names) and given away (see giveAway). A
    // folder is taken as made only if it is the one this place made; one that another made at
    // the name meanwhile is gone through as any folder that was there.
    Place(const QByteArray& path, bool makeFolders);
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    Found found() const { return m_found; }
    // The folder held: the file's, or for NoFolder the last one reached; -1 where none could be.
    int folder() const { return m_folder; }
    // For Other: the system's error where a name on the way could not be looked at (no permission,
    // too many links); 0 where something that is not a regular file stands at the name.
    int error() const { return m_error; }
    // The file's name in that folder (for NoFolder, the folder missing).
    const QByteArray& name() const { return m_name; }
    // A name in the folder as a path, for debug lines.
    QByteArray shown(const QByteArray& name) const { return m_shown + '/' + name; }

    // Whether the links on the way let this process create or replace `name` (none: only make
    // something in the folder) in the folder held. Always so where it does not override
    // permissions or where every link is root's; else only where every other owner of a link
    // could: search each folder above, write and search the folder (one this place made, the
    // owner would have made), write the file where it is there, and own the file or the folder
    // where the folder is sticky. Asked of the system with that user's ids and groups (see
    // systemGrants in the source), so access lists, a file system mounted read-only and whatever
    // else the system weighs count as for that user; a user the system has no entry for could be
    // in any group, and is refused. The file is judged as it is found now, held; where `seen` is
    // given, it must be that file (its device and inode), else the answer is no.
    bool linksAllow(const QByteArray& name, const struct stat* seen = nullptr) const;
    // The same for reading the regular file `file` (held, found in the folder held): every other
    // owner of a link on the way could search each folder above and the folder, and read it.
    bool linksAllowReading(int file) const;

    // Gives `made`, just made by this process in the folder held (a file or a folder, held open;
    // `name` names it in debug lines), to whom it belongs, where this process overrides
    // permissions: where another user's link was followed on the way (the last such, if
    // several), that user, with the user's own group, or the folder's where the folder passes
    // its group on; else the folder's owner and group. Every file and folder made in a place is
    // given away so, before anything is written to or made in it. A failure is a debug line.
    void giveAway(int made, const QByteArray& name) const;

private:
    // Another user's link followed: its owner, and its group (the user's group where the user is
    // in no user list).
    struct LinkOwner {
        uid_t user;
        gid_t group;
    };
    enum class Making { Made, TakenMeanwhile, Failed };

    bool enter(int folder, const QByteArray& name);
    Making makeFolder(const QByteArray& name);
    bool judged(int file, bool write) const;

    Found m_found = Found::Other;
    int m_folder = -1;
    int m_error = 0;
    QByteArray m_shown;
    QByteArray m_name;
    QVector<LinkOwner> m_linkOwners; // of the links followed that are not root's
    LinkOwner m_madeFor{0, 0};       // the last of them that is not root's; user 0: none
    bool m_madeHere = false;         // the folder held was made by this place
};

// The program's own new files at a path and the folders they go to (the debug logs and their
// folder, the strip chart's output folder): made as the saves make theirs, through a Place, in the
// folder it holds; through another's link only where that link's owner could make them; given
// away as Place::giveAway gives what a save makes.

// Why new files cannot be made in a folder, or why a new file was not made.
enum class MakeProblem {
    None,
    NoFolder,             // the folder is not there and could not be made, or is not a folder
    LinkOwnerMayNotWrite, // reached through another's link to where that link's owner may not make it
    Exists,               // something stands at the new file's name (a link too, wherever it leads)
    Failed,               // the system refused to make the file
};

// The folder that `path` names, followed as the system follows it (links included), made where
// it is not there with the folders missing above it (not one that a link names), and held: the
// files made in it go there, whatever is renamed or linked meanwhile.
class NewFilesFolder {
public:
    explicit NewFilesFolder(const QByteArray& path);

    // None where the folder is there and this process may make files in it as far as links go
    // (whether its permissions let it is found when a file is made); else why not.
    MakeProblem problem() const { return m_problem; }
    // Whether the folder is there, made now or before (reached through another's link or not).
    bool isThere() const { return m_there; }

    // A new regular file `name` (a name, not a path) in the folder, made exclusively (never
    // through a link, never where anything stands), open for writing, with the permissions a new
    // file gets; -1 with the reason in `problem` where it is not made.
    int createFile(const QByteArray& name, MakeProblem* problem) const;

private:
    Place m_place;
    bool m_there = false;
    MakeProblem m_problem = MakeProblem::NoFolder;
};

} // namespace saveplace
