#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// A folder outside the home where Zy keeps copies of its own: the user's runtime folder
// ($XDG_RUNTIME_DIR) and Zy's folders in it. Other programs of the user's, and in a shared or
// wrongly set runtime folder other users, may have put anything at Zy's names. So a folder is used
// only when it is the user's own with mode 0700, each name in it is looked at without following a
// link, and Zy removes, replaces or re-modes only what it made itself: a name held by anything
// else makes the call fail instead of reaching elsewhere.
//
// Plain system calls on the folder's open descriptor, no Qt: these run on threads that start
// before the application object exists. Copies share the descriptor, closed with the last one.
class OwnFolder
{
public:
    // Which file a name held when Zy took it: device and inode.
    struct FileId
    {
        unsigned long long device = 0;
        unsigned long long inode = 0;
    };

    // An invalid folder.
    OwnFolder() = default;

    // The folder at the absolute `path`, when it is a folder of the user's own with mode 0700.
    static OwnFolder at(const std::string &path);
    // The user's runtime folder, named by XDG_RUNTIME_DIR, on the same terms. Reads the
    // environment: while Zy is still one thread.
    static OwnFolder runtime();

    bool isValid() const { return m_fd != nullptr; }
    const std::string &path() const { return m_path; }

    // Zy's folder `name` in this one: made 0700 where nothing stands, else taken as it is when it
    // is a folder (not a link to one) of the user's with mode 0700. Invalid otherwise.
    OwnFolder folder(const std::string &name) const;

    // Zy's file `name` in this folder: made 0600 holding `bytes` where nothing stands, else taken
    // as it is when it is a regular file (not a link to one) of the user's with mode 0600 and no
    // other name. Nothing otherwise, and nothing is written then. With `descriptor`, the file
    // taken is also kept open there (close-on-exec, the caller's to close): the very file that
    // was looked at, whatever stands at the name later.
    std::optional<FileId> file(const std::string &name, const std::string &bytes, int *descriptor = nullptr) const;

    // Replaces Zy's file `name`, still the one `id` names (or gone), with `bytes` whole: a new
    // file made beside it takes its place, so a reader finds the old table or the new one, never
    // a part. False, with nothing changed, when anything else stands there now. With a
    // `descriptor` (one file() handed out), that descriptor holds the new file from then on, in
    // one step.
    bool replace(const std::string &name, const FileId &id, const std::string &bytes, int descriptor = -1) const;

    // The links directly in this folder, each with where it leads; anything else is left out.
    std::vector<std::pair<std::string, std::string>> links() const;
    // Removes `name` when it is a link; anything else stays.
    bool removeLink(const std::string &name) const;
    // Makes the link `name` to `target` where nothing stands.
    bool makeLink(const std::string &name, const std::string &target) const;

private:
    class Descriptor;

    std::shared_ptr<const Descriptor> m_fd;
    std::string m_path;
};

// The whole regular file at `path` (a link to one is followed) when it holds at most `limit`
// bytes; nothing for anything else. Never blocks on a named pipe. No Qt, like OwnFolder.
std::optional<std::string> readSmallFile(const std::string &path, long long limit);
