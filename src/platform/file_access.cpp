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
    const Entries f = EntriesOf(fileFd, file);
    // Whether the file lets the members of group g write it (an entry of
    // theirs that writes, under the mask), and the user u (false where the
    // file judges u by groups and others: u's groups are not known here).
    const auto groupWritesFile = [&](gid_t g) {
        if (g == file.st_gid && f.groupWrites && f.maskWrites) return true;
        return std::any_of(f.groups.begin(), f.groups.end(),
                           [&](const auto& e) { return e.first == g && e.second && f.maskWrites; });
    };
    const auto userWritesFile = [&](uid_t u) {
        if (u == file.st_uid) return f.ownerWrites;
        return std::any_of(f.users.begin(), f.users.end(),
                           [&](const auto& e) { return e.first == u && e.second && f.maskWrites; });
    };
    const auto putNamesUser = [&](uid_t u) {
        return std::any_of(p.users.begin(), p.users.end(), [&](const auto& e) { return e.first == u; });
    };
    const auto putNamesGroup = [&](gid_t g) {
        return g == put.st_gid ||
               std::any_of(p.groups.begin(), p.groups.end(), [&](const auto& e) { return e.first == g; });
    };
    // A user the put names who may change it: one the file names too, who
    // may write it.
    for (const auto& [uid, w] : p.users)
        if (uid != put.st_uid && w && p.maskWrites && !userWritesFile(uid)) return false;
    // A group whose members may change the put: the file lets them write.
    bool groupsWrite = false;
    if (p.groupWrites && p.maskWrites) {
        groupsWrite = true;
        if (!groupWritesFile(put.st_gid)) return false;
    }
    for (const auto& [gid, w] : p.groups)
        if (w && p.maskWrites) {
            groupsWrite = true;
            if (!groupWritesFile(gid)) return false;
        }
    // Others who may change the put may write the file, and a member of a
    // group the file shuts out (an entry of that group without a write
    // decides for its members, whatever others may) is shut out of the put
    // by an entry of that group too.
    if (p.otherWrites) {
        if (!f.otherWrites) return false;
        if (!groupWritesFile(file.st_gid) && !putNamesGroup(file.st_gid)) return false;
        for (const auto& [gid, w] : f.groups)
            if (!(w && f.maskWrites) && !putNamesGroup(gid)) return false;
    }
    // The users the file names who may not write it (its owner, its named
    // users) may not change the put through its groups or others either:
    // the put names them, without a write (above).
    if (groupsWrite || p.otherWrites) {
        if (file.st_uid != put.st_uid && !f.ownerWrites && !putNamesUser(file.st_uid)) return false;
        for (const auto& [uid, w] : f.users)
            if (uid != put.st_uid && uid != file.st_uid && !(w && f.maskWrites) && !putNamesUser(uid)) return false;
    }
    return true;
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

namespace {

// A file's access control list as who may write the file (each entry's
// write, the named ones and the owning group's under the mask), held
// without allocating: a command's write in place must not stop for want of
// memory once it has begun.  A list of more named entries than it holds is
// taken as giving nobody else anything.
struct WritersOfFile {
    static constexpr int kMost = 32;
    bool owner = false, group = false, other = false;
    int users = 0, groups = 0;
    uid_t user[kMost] = {};
    bool userWrites[kMost] = {};
    gid_t named[kMost] = {};
    bool namedWrites[kMost] = {};
    bool tooMany = false;

    // Whether the members of group gid may write the file by an entry of
    // that group (the owning group's, owning: the file's group).
    bool GroupWrites(gid_t gid, gid_t owning) const
    {
        if (gid == owning && group) return true;
        for (int k = 0; k < groups; ++k)
            if (named[k] == gid && namedWrites[k]) return true;
        return false;
    }
};

WritersOfFile WritersOf(acl_t list)
{
    WritersOfFile w;
    bool mask = true;
    acl_entry_t entry = nullptr;
    for (int which = ACL_FIRST_ENTRY; acl_get_entry(list, which, &entry) == 1; which = ACL_NEXT_ENTRY) {
        acl_tag_t tag = ACL_UNDEFINED_TAG;
        if (acl_get_tag_type(entry, &tag) != 0) continue;
        const bool writes = Writes(entry);
        switch (tag) {
        case ACL_USER_OBJ: w.owner = writes; break;
        case ACL_GROUP_OBJ: w.group = writes; break;
        case ACL_OTHER: w.other = writes; break;
        case ACL_MASK: mask = writes; break;
        case ACL_USER:
        case ACL_GROUP: {
            void* q = acl_get_qualifier(entry);
            if (q == nullptr) break;
            if (tag == ACL_USER && w.users < WritersOfFile::kMost) {
                w.user[w.users] = *static_cast<uid_t*>(q);
                w.userWrites[w.users++] = writes;
            } else if (tag == ACL_GROUP && w.groups < WritersOfFile::kMost) {
                w.named[w.groups] = *static_cast<gid_t*>(q);
                w.namedWrites[w.groups++] = writes;
            } else {
                w.tooMany = true;
            }
            acl_free(q);
            break;
        }
        default: break;
        }
    }
    // The named entries and the owning group's write only under the mask.
    w.group = w.group && mask;
    for (int k = 0; k < w.users; ++k) w.userWrites[k] = w.userWrites[k] && mask;
    for (int k = 0; k < w.groups; ++k) w.namedWrites[k] = w.namedWrites[k] && mask;
    return w;
}

}  // namespace

void GivePutRights(int putFd, int fileFd, const struct stat& file)
{
    if (putFd < 0 || PowerOff()) return;
    // The put takes the file's group where this user may give it that (the
    // owner may give a group it belongs to).
    (void)Call(::fchown, putFd, static_cast<uid_t>(-1), file.st_gid);
    struct stat put {};
    if (Call(::fstat, putFd, &put) != 0) return;
    g_fileCalls.fetch_add(1, std::memory_order_relaxed);
    acl_t list = acl_get_fd(fileFd);
    if (list == nullptr) list = acl_from_mode(file.st_mode);
    if (list == nullptr) {
        KeepModeOnly(putFd, 0600);
        return;
    }
    const WritersOfFile w = WritersOf(list);
    acl_free(list);
    if (w.tooMany) {
        KeepModeOnly(putFd, 0600);
        return;
    }
    const auto rw = [](bool writes) -> mode_t { return writes ? 6 : 0; };
    const mode_t putGroup = rw(w.GroupWrites(put.st_gid, file.st_gid));
    const mode_t bits = 0600 | (putGroup << 3) | rw(w.other);
    // Whoever else the file judges by an entry of their own is named in the
    // put too: the file's owner (where the put's is another), its named
    // users and groups, and its owning group where the put has another;
    // each with reading and writing where the file lets them write, and
    // nothing where not.  Everybody else is judged by the put's others, as
    // the file judges them by its others.
    acl_t acl = acl_init(8 + w.users + w.groups);
    bool made = acl != nullptr && AddEntry(acl, ACL_USER_OBJ, nullptr, 6) &&
                AddEntry(acl, ACL_GROUP_OBJ, nullptr, putGroup) && AddEntry(acl, ACL_OTHER, nullptr, rw(w.other)) &&
                AddEntry(acl, ACL_MASK, nullptr, 6);
    bool named = false;
    if (made && file.st_uid != put.st_uid) {
        named = true;
        made = AddEntry(acl, ACL_USER, &file.st_uid, rw(w.owner));
    }
    if (made && file.st_gid != put.st_gid) {
        named = true;
        made = AddEntry(acl, ACL_GROUP, &file.st_gid, rw(w.GroupWrites(file.st_gid, file.st_gid)));
    }
    for (int k = 0; made && k < w.users; ++k)
        if (w.user[k] != put.st_uid && w.user[k] != file.st_uid) {
            named = true;
            made = AddEntry(acl, ACL_USER, &w.user[k], rw(w.userWrites[k]));
        }
    for (int k = 0; made && k < w.groups; ++k)
        if (w.named[k] != put.st_gid && w.named[k] != file.st_gid) {
            named = true;
            made = AddEntry(acl, ACL_GROUP, &w.named[k], rw(w.GroupWrites(w.named[k], file.st_gid)));
        }
    // Where the bits say it all, or the file system keeps no lists, the
    // bits alone.
    g_fileCalls.fetch_add(1, std::memory_order_relaxed);
    if (!named || !made || acl_valid(acl) != 0 || acl_set_fd(putFd, acl) != 0) KeepModeOnly(putFd, bits);
    if (acl != nullptr) acl_free(acl);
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
