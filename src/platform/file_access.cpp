// Who may write a file, judged as the system judges it: the owner, group
// and other bits, and where the file has an access control list, its named
// users and groups under the list's mask.  A put of another user's is
// finished only where that user could have written its file, and where
// nobody else who could change the put's bytes gains a write they did not
// have.
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include <acl/libacl.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/acl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace platform::fileio {

namespace {

// The access control list of the file open on fd (a descriptor opened as a
// path has no extended attributes of its own: the list is read through the
// process's name for it).  Null where the file system keeps none.
acl_t AccessList(int fd)
{
    acl_t acl = acl_get_fd(fd);
    if (acl != nullptr || errno != EBADF) return acl;
    const std::string name = "/proc/self/fd/" + std::to_string(fd);
    return acl_get_file(name.c_str(), ACL_TYPE_ACCESS);
}

bool Writes(acl_entry_t entry)
{
    acl_permset_t set = nullptr;
    return acl_get_permset(entry, &set) == 0 && acl_get_perm(set, ACL_WRITE) == 1;
}

// The entries of an access control list, as the system reads them.
struct Entries {
    bool extended = false;  // named users or groups, or a mask
    bool ownerWrites = false, groupWrites = false, otherWrites = false;
    bool maskWrites = true;  // no mask: nothing is masked
    std::vector<std::pair<uid_t, bool>> users;
    std::vector<std::pair<gid_t, bool>> groups;
};

Entries Read(acl_t acl)
{
    Entries e;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (acl_get_tag_type(entry, &tag) != 0) continue;
        const bool w = Writes(entry);
        switch (tag) {
        case ACL_USER_OBJ: e.ownerWrites = w; break;
        case ACL_GROUP_OBJ: e.groupWrites = w; break;
        case ACL_OTHER: e.otherWrites = w; break;
        case ACL_MASK:
            e.extended = true;
            e.maskWrites = w;
            break;
        case ACL_USER:
            if (auto* id = static_cast<uid_t*>(acl_get_qualifier(entry))) {
                e.users.emplace_back(*id, w);
                acl_free(id);
            }
            e.extended = true;
            break;
        case ACL_GROUP:
            if (auto* id = static_cast<gid_t*>(acl_get_qualifier(entry))) {
                e.groups.emplace_back(*id, w);
                acl_free(id);
            }
            e.extended = true;
            break;
        default: break;
        }
    }
    return e;
}

// The entries the mode bits alone give (a file system without lists, or a
// file without one).
Entries FromMode(const struct stat& st)
{
    Entries e;
    e.ownerWrites = (st.st_mode & S_IWUSR) != 0;
    e.groupWrites = (st.st_mode & S_IWGRP) != 0;
    e.otherWrites = (st.st_mode & S_IWOTH) != 0;
    return e;
}

Entries EntriesOf(int fd, const struct stat& st)
{
    g_fileCalls.fetch_add(1, std::memory_order_relaxed);
    acl_t acl = AccessList(fd);
    if (acl == nullptr) return FromMode(st);
    Entries e = Read(acl);
    acl_free(acl);
    return e;
}

}  // namespace

UserGroups::UserGroups(uid_t uid) : uid_(uid)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    char buffer[4096];
    if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) != 0 || found == nullptr) return;
    known_ = true;
    int count = 64;
    groups_.resize(static_cast<std::size_t>(count));
    if (::getgrouplist(found->pw_name, found->pw_gid, groups_.data(), &count) < 0) {
        groups_.resize(static_cast<std::size_t>(std::max(count, 0)));
        if (count <= 0 || ::getgrouplist(found->pw_name, found->pw_gid, groups_.data(), &count) < 0) count = 0;
    }
    groups_.resize(static_cast<std::size_t>(std::max(count, 0)));
    if (std::find(groups_.begin(), groups_.end(), found->pw_gid) == groups_.end()) groups_.push_back(found->pw_gid);
}

bool UserGroups::In(gid_t gid) const
{
    if (known_) return std::find(groups_.begin(), groups_.end(), gid) != groups_.end();
    // A user the system lists by number alone: a file it made has one of
    // its groups, unless the folder gave it its own (setgid), where its
    // maker could write the folder, and so (the folder not open to others,
    // and not theirs) belongs to the folder's group.
    if (made_.st_gid != gid) return false;
    if ((folder_.st_mode & S_ISGID) == 0) return true;
    return folder_.st_gid == gid && folder_.st_uid != uid_ && (folder_.st_mode & S_IWOTH) == 0;
}

void UserGroups::MadeIn(const struct stat& made, const struct stat& folder)
{
    made_ = made;
    folder_ = folder;
}

bool MayWrite(const UserGroups& user, int fd, const struct stat& st)
{
    if (user.Uid() == 0) return true;
    const Entries e = EntriesOf(fd, st);
    if (user.Uid() == st.st_uid) return e.ownerWrites;
    for (const auto& [uid, w] : e.users)
        if (uid == user.Uid()) return w && e.maskWrites;
    // The group class: any entry of a group the user is in that writes
    // lets the user write; one that matches and none that writes refuses,
    // whatever others may.
    bool matched = false;
    if (user.In(st.st_gid)) {
        matched = true;
        if (e.groupWrites && e.maskWrites) return true;
    }
    for (const auto& [gid, w] : e.groups)
        if (user.In(gid)) {
            matched = true;
            if (w && e.maskWrites) return true;
        }
    if (matched) return false;
    return e.otherWrites;
}

bool WritersWithin(int putFd, const struct stat& put, int fileFd, const struct stat& file)
{
    const Entries p = EntriesOf(putFd, put);
    if (p.otherWrites) return false;
    const bool namedWrite = std::any_of(p.users.begin(), p.users.end(), [](const auto& u) { return u.second; }) ||
                            std::any_of(p.groups.begin(), p.groups.end(), [](const auto& g) { return g.second; });
    const bool groupClassWrites = p.maskWrites && (p.groupWrites || namedWrite);
    if (!groupClassWrites) return true;
    // Members of the put's group may change its bytes: only where the file
    // lets exactly them write too, by its bits alone.
    if (p.extended) return false;
    const Entries f = EntriesOf(fileFd, file);
    if (f.otherWrites && !f.extended) return true;
    return !f.extended && f.groupWrites && file.st_gid == put.st_gid;
}

bool GroupReads(int fd, const struct stat& st)
{
    g_fileCalls.fetch_add(1, std::memory_order_relaxed);
    acl_t acl = AccessList(fd);
    if (acl == nullptr) return (st.st_mode & S_IRGRP) != 0;
    // The owning group's entry, under the mask where there is one.
    bool group = false, mask = true;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(acl, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        acl_permset_t set = nullptr;
        if (acl_get_tag_type(entry, &tag) != 0 || acl_get_permset(entry, &set) != 0) continue;
        if (tag == ACL_GROUP_OBJ) group = acl_get_perm(set, ACL_READ) == 1;
        if (tag == ACL_MASK) mask = acl_get_perm(set, ACL_READ) == 1;
    }
    acl_free(acl);
    return group && mask;
}

bool GroupWritesByBitsAlone(int fd, const struct stat& st)
{
    const Entries e = EntriesOf(fd, st);
    return !e.extended && e.groupWrites;
}

bool MakeProbe(int folder, Probe& probe)
{
    // A name of its own (a temporary's, which a later start clears where a
    // crash left it), made as the system makes a new file: mode 0666, the
    // folder's default access list or the user's mask deciding.  Nothing is
    // allocated: a command that replaces a file must not stop between its
    // temporary and the rename.
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::snprintf(probe.name, sizeof probe.name, "%s%ld_r%u", kTemporaryPrefix, static_cast<long>(::getpid()),
                      counter.fetch_add(1));
        probe.fd = Call(::openat, folder, probe.name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        0666);
        if (probe.fd >= 0) {
            if (Call(::fstat, probe.fd, &probe.st) == 0) return true;
            RemoveProbe(folder, probe);
            return false;
        }
        if (errno != EEXIST) return false;
    }
    return false;
}

void RemoveProbe(int folder, Probe& probe)
{
    if (probe.fd < 0) return;
    Call(::close, probe.fd);
    probe.fd = -1;
    (void)UnlinkAt(folder, probe.name, 0);
}

void GiveNewFileRights(int folder, int fd)
{
    // What a file made new in the folder gets is learnt from one the system
    // makes there: the folder's default access list, or the user's mask, as
    // the system and the file system decide (a share may decide otherwise).
    // Where no probe can be made the file stays this user's alone.
    Probe probe;
    if (!MakeProbe(folder, probe)) return;
    (void)Call(::fchmod, fd, probe.st.st_mode & 0666);
    g_fileCalls.fetch_add(1, std::memory_order_relaxed);
    if (acl_t acl = acl_get_fd(probe.fd)) {
        g_fileCalls.fetch_add(1, std::memory_order_relaxed);
        (void)acl_set_fd(fd, acl);
        acl_free(acl);
    }
    RemoveProbe(folder, probe);
}

namespace {

// Adds an entry of tag (and qualifier, for a named user or group) to acl,
// with the read and write bits of perms (as the bits of one class of a
// mode: 4 read, 2 write).
bool AddEntry(acl_t& acl, acl_tag_t tag, const void* qualifier, mode_t perms)
{
    acl_entry_t entry = nullptr;
    acl_permset_t set = nullptr;
    if (acl_create_entry(&acl, &entry) != 0 || acl_set_tag_type(entry, tag) != 0) return false;
    if (qualifier != nullptr && acl_set_qualifier(entry, qualifier) != 0) return false;
    if (acl_get_permset(entry, &set) != 0 || acl_clear_perms(set) != 0) return false;
    if ((perms & 4) != 0) acl_add_perm(set, ACL_READ);
    if ((perms & 2) != 0) acl_add_perm(set, ACL_WRITE);
    return acl_set_permset(entry, set) == 0;
}

}  // namespace

void GiveFolderWritersRights(int folder, int fd, const struct stat* old, const struct stat* folderStat,
                             const struct stat* fileStat)
{
    if (fd < 0 || PowerOff()) return;
    struct stat dir {};
    struct stat file {};
    if (folderStat != nullptr)
        dir = *folderStat;
    else if ((folder == AT_FDCWD ? Call(::stat, ".", &dir) : Call(::fstat, folder, &dir)) != 0)
        return;
    if (fileStat != nullptr)
        file = *fileStat;
    else if (Call(::fstat, fd, &file) != 0)
        return;
    // Who may write in the folder: its owning group and the named users and
    // groups whose entries write under the mask, and others.  (Its owner
    // needs no entry: the owner of a folder may remove or replace any file
    // in it, sticky or not, so no file there can shut it out.)
    Entries writers = FromMode(dir);
    {
        char name[64] = ".";
        if (folder != AT_FDCWD) std::snprintf(name, sizeof name, "/proc/self/fd/%d", folder);
        g_fileCalls.fetch_add(1, std::memory_order_relaxed);
        if (acl_t acl = acl_get_file(name, ACL_TYPE_ACCESS)) {
            writers = Read(acl);
            acl_free(acl);
        }
    }
    const bool groupWrites = writers.groupWrites && writers.maskWrites;
    // A replacement keeps the old file's group and the rights its bits gave;
    // a new file belongs to the folder's group, as a setgid folder gives it
    // by itself, where this user may give it that group.
    const gid_t wanted = old != nullptr ? old->st_gid : groupWrites ? dir.st_gid : file.st_gid;
    if (file.st_gid != wanted && Call(::fchown, fd, static_cast<uid_t>(-1), wanted) == 0) file.st_gid = wanted;
    std::vector<gid_t> groups;
    if (groupWrites) groups.push_back(dir.st_gid);
    for (const auto& [gid, w] : writers.groups)
        if (w && writers.maskWrites) groups.push_back(gid);
    std::vector<uid_t> users;
    for (const auto& [uid, w] : writers.users)
        if (w && writers.maskWrites && uid != file.st_uid) users.push_back(uid);
    const bool fileGroup = std::find(groups.begin(), groups.end(), file.st_gid) != groups.end();
    groups.erase(std::remove(groups.begin(), groups.end(), file.st_gid), groups.end());
    const mode_t kept = old != nullptr ? old->st_mode & 0666 : 0;
    const mode_t bits = 0600 | (fileGroup ? 0060 : 0) | (writers.otherWrites ? 0006 : 0) | kept;
    // Where everybody may write the folder, everybody reads and writes the
    // file: a group entry that gave less would shut its members out, since
    // a member of any group of the list is judged by the group entries
    // alone.
    if (writers.otherWrites) {
        KeepModeOnly(fd, 0666);
        return;
    }
    if (users.empty() && groups.empty()) {
        KeepModeOnly(fd, bits);
        return;
    }
    // Named writers: an access control list of them all.
    acl_t acl = acl_init(static_cast<int>(users.size() + groups.size() + 4));
    if (acl == nullptr) return;
    bool made = AddEntry(acl, ACL_USER_OBJ, nullptr, (bits >> 6) & 7) &&
                AddEntry(acl, ACL_GROUP_OBJ, nullptr, (bits >> 3) & 7) && AddEntry(acl, ACL_OTHER, nullptr, bits & 7) &&
                AddEntry(acl, ACL_MASK, nullptr, 6);
    for (const uid_t& uid : users)
        if (made) made = AddEntry(acl, ACL_USER, &uid, 6);
    for (const gid_t& gid : groups)
        if (made) made = AddEntry(acl, ACL_GROUP, &gid, 6);
    g_fileCalls.fetch_add(1, std::memory_order_relaxed);
    // Where the file system keeps no lists, the bits give what they can.
    if (!made || acl_valid(acl) != 0 || acl_set_fd(fd, acl) != 0) KeepModeOnly(fd, bits);
    acl_free(acl);
}

bool HasDefaultList(int folder)
{
    char name[64] = ".";
    if (folder != AT_FDCWD) std::snprintf(name, sizeof name, "/proc/self/fd/%d", folder);
    g_fileCalls.fetch_add(1, std::memory_order_relaxed);
    acl_t acl = acl_get_file(name, ACL_TYPE_DEFAULT);
    if (acl == nullptr) return false;
    acl_entry_t entry = nullptr;
    const bool has = acl_get_entry(acl, ACL_FIRST_ENTRY, &entry) == 1;
    acl_free(acl);
    return has;
}

void KeepModeOnly(int fd, mode_t mode)
{
    // An access control list of the mode alone sets the mode's bits too, in
    // one call; named entries the file took from its folder's default list
    // go with it: only the bits decide who may change it.  Where the file
    // system keeps no lists, the mode is set as it is.
    acl_t acl = acl_from_mode(mode);
    g_fileCalls.fetch_add(1, std::memory_order_relaxed);
    const bool set = acl != nullptr && acl_set_fd(fd, acl) == 0;
    if (acl != nullptr) acl_free(acl);
    if (!set) (void)Call(::fchmod, fd, mode);
}

}  // namespace platform::fileio
