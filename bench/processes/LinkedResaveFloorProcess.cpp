// The floor of a package's re-save as a whole process, running none of the program's code: every file of
// the package hard-linked into a hidden sibling folder and flushed, the folders flushed, the sibling swapped
// into the package's place in one step, the parent flushed, and the old copy removed. Argument: the package.
// Exits with 0 on success.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace {

bool flush(const fs::path& path, bool directory)
{
    const int fd = ::open(path.c_str(), (directory ? O_RDONLY | O_DIRECTORY : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) return false;
    const bool flushed = ::fsync(fd) == 0;
    ::close(fd);
    return flushed;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: LinkedResaveFloorProcess <package>\n");
        return 1;
    }
    const fs::path package = fs::absolute(argv[1]).lexically_normal();
    const fs::path staging = package.parent_path() / ("." + package.filename().string() + ".floor");
    std::error_code error;
    fs::remove_all(staging, error);
    if (!fs::create_directory(staging, error)) return 1;
    std::vector<fs::path> folders{staging};
    for (auto entry = fs::recursive_directory_iterator(package, error); !error && entry != fs::end(entry);
         entry.increment(error)) {
        const fs::path target = staging / fs::relative(entry->path(), package);
        if (entry->is_directory()) {
            if (!fs::create_directory(target, error)) return 1;
            folders.push_back(target);
        } else if (::link(entry->path().c_str(), target.c_str()) != 0 || !flush(target, false)) {
            return 1;
        }
    }
    if (error) return 1;
    for (const fs::path& folder : folders) {
        if (!flush(folder, true)) return 1;
    }
    if (::syscall(SYS_renameat2, AT_FDCWD, staging.c_str(), AT_FDCWD, package.c_str(), RENAME_EXCHANGE) != 0) return 1;
    if (!flush(package.parent_path(), true)) return 1;
    fs::remove_all(staging, error);
    return error ? 1 : 0;
}
