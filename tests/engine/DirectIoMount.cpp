/*
 * Serves a small read-only FUSE file system from a background thread of this process. The
 * constructor opens /dev/fuse, mounts it read-only on the temporary folder and starts Serve. Serve
 * reads kernel requests in a loop and answers each one through Reply. The root is node 1 and each
 * file is node 2 plus its position in the map's sorted order, so lookups, attributes and reads all
 * use the same numbering. The destructor unmounts first, which makes Serve's next read fail, and
 * then joins the thread before it closes the descriptor.
 */
#include "tests/engine/DirectIoMount.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fuse.h>
#include <string_view>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// One page more than 1 MiB, so a request with a MAX_WRITE payload plus its headers fits in the
// buffer.
constexpr std::size_t REQUEST_BUFFER = (1 << 20) + 4096;
// Announced to the kernel in the INIT reply. The mount is read-only, so this only limits what the
// kernel might send.
constexpr std::uint32_t MAX_WRITE = 128 * 1024;

// Writes one reply: the header, then the payload.
void Reply(int fd, std::uint64_t nUnique, int nError, const void* pData = nullptr,
           std::size_t nBytes = 0) {
    std::vector<char> out(sizeof(fuse_out_header) + nBytes);
    fuse_out_header header{};
    // The length counts the header and the payload together.
    header.len = static_cast<std::uint32_t>(out.size());
    // FUSE expects a negative errno, so ENOENT goes out as -ENOENT, and zero means success.
    header.error = nError == 0 ? 0 : -nError;
    header.unique = nUnique;
    std::memcpy(out.data(), &header, sizeof header);
    if (nBytes > 0)
        std::memcpy(out.data() + sizeof header, pData, nBytes);
    // A reply to a request that was interrupted meanwhile fails with ENOENT: nothing to do.
    [[maybe_unused]] const ssize_t nWritten = write(fd, out.data(), out.size());
}

template <typename T>
void ReplyWith(int fd, std::uint64_t nUnique, const T& value) {
    Reply(fd, nUnique, 0, &value, sizeof value);
}

} // namespace

CDirectIoMount::CDirectIoMount(std::map<std::string, std::string> files)
    : m_files(std::move(files)) {
    m_fdFuse = open("/dev/fuse", O_RDWR | O_CLOEXEC);
    if (m_fdFuse < 0) {
        m_strWhy = std::string("/dev/fuse: ") + std::strerror(errno);
        return;
    }
    // The kernel reads the open descriptor from fd. Rootmode is the octal mode of a directory, and
    // user_id and group_id give the mount's owner.
    const std::string strOptions = "fd=" + std::to_string(m_fdFuse) +
                                   ",rootmode=40000,user_id=" + std::to_string(getuid()) +
                                   ",group_id=" + std::to_string(getgid());
    if (mount("twinsift-test", m_dir.Path().c_str(), "fuse", MS_NOSUID | MS_NODEV | MS_RDONLY,
              strOptions.c_str()) != 0) {
        m_strWhy = std::string("mount: ") + std::strerror(errno);
        close(m_fdFuse);
        m_fdFuse = -1;
        return;
    }
    m_bMounted = true;
    // The thread starts only after a successful mount. It captures this, which is why the
    // destructor joins it.
    m_server = std::thread([this] { Serve(); });
}

CDirectIoMount::~CDirectIoMount() {
    if (m_bMounted) {
        // Unmounting ends the connection: the server's next read fails and it returns.
        if (umount2(m_dir.Path().c_str(), 0) != 0)
            umount2(m_dir.Path().c_str(), MNT_DETACH);
        // Serve returns only once its read fails or DESTROY arrives, so it must be joined after
        // the unmount.
        m_server.join();
    }
    if (m_fdFuse >= 0)
        close(m_fdFuse);
}

void CDirectIoMount::Serve() {
    std::vector<char> request(REQUEST_BUFFER);
    // Node 1 is the root folder; node 2 + i is the i-th file.
    std::vector<const std::pair<const std::string, std::string>*> nodes;
    // These pointers follow the map's order, so nodes[i] is the same file that LOOKUP numbers 2 +
    // i through std::distance.
    for (const auto& entry : m_files)
        nodes.push_back(&entry);
    auto fnAttr = [&](std::uint64_t nNode, fuse_attr& attr) {
        attr = {};
        attr.ino = nNode;
        attr.uid = getuid();
        attr.gid = getgid();
        attr.blksize = 4096;
        if (nNode == FUSE_ROOT_ID) {
            attr.mode = S_IFDIR | 0555;
            attr.nlink = 2;
            return true;
        }
        // The nNode < 2 test runs first, so nNode - 2 cannot wrap. With three files, nodes 2 to 4
        // are valid and 5 is rejected.
        if (nNode < 2 || nNode - 2 >= nodes.size())
            return false;
        attr.mode = S_IFREG | 0444;
        attr.nlink = 1;
        attr.size = nodes[nNode - 2]->second.size();
        // Counts 512-byte blocks, rounded up, so a 1000-byte file has 2.
        attr.blocks = (attr.size + 511) / 512;
        return true;
    };
    for (;;) {
        const ssize_t nRead = read(m_fdFuse, request.data(), request.size());
        if (nRead < 0) {
            // These errors are treated as passing and the read is retried. Any other error ends
            // the loop.
            if (errno == EINTR || errno == EAGAIN || errno == ENOENT)
                continue;
            return; // ENODEV: unmounted
        }
        // A read too short to hold a header is skipped.
        if (static_cast<std::size_t>(nRead) < sizeof(fuse_in_header))
            continue;
        fuse_in_header header{};
        std::memcpy(&header, request.data(), sizeof header);
        const char* pIn = request.data() + sizeof header;
        switch (header.opcode) {
        case FUSE_INIT: {
            fuse_init_in in{};
            // Copies no more than the kernel sent, so a shorter fuse_init_in leaves the remaining
            // fields zero.
            std::memcpy(&in, pIn, std::min<std::size_t>(sizeof in, nRead - sizeof header));
            fuse_init_out out{};
            out.major = FUSE_KERNEL_VERSION;
            // Both sides use the lower of the two minor versions.
            out.minor = std::min<std::uint32_t>(in.minor, FUSE_KERNEL_MINOR_VERSION);
            out.max_readahead = in.max_readahead;
            out.max_write = MAX_WRITE;
            out.max_background = 16;
            out.congestion_threshold = 12;
            out.time_gran = 1;
            ReplyWith(m_fdFuse, header.unique, out);
            break;
        }
        case FUSE_LOOKUP: {
            // The name follows the header as a NUL-terminated string.
            const std::string strName(pIn);
            const auto it = m_files.find(strName);
            // Only the root folder has entries.
            if (header.nodeid != FUSE_ROOT_ID || it == m_files.end()) {
                Reply(m_fdFuse, header.unique, ENOENT);
                break;
            }
            fuse_entry_out out{};
            // For files "a", "b" and "c", "b" gets node 3.
            out.nodeid = 2 + static_cast<std::uint64_t>(std::distance(m_files.begin(), it));
            fnAttr(out.nodeid, out.attr);
            ReplyWith(m_fdFuse, header.unique, out);
            break;
        }
        case FUSE_GETATTR: {
            fuse_attr_out out{};
            if (!fnAttr(header.nodeid, out.attr))
                Reply(m_fdFuse, header.unique, ENOENT);
            else
                ReplyWith(m_fdFuse, header.unique, out);
            break;
        }
        case FUSE_OPEN:
        case FUSE_OPENDIR: {
            fuse_open_out out{};
            // Direct I/O: every read goes to the server, and no shared mapping can be made.
            out.open_flags = header.opcode == FUSE_OPEN ? FOPEN_DIRECT_IO : 0;
            ReplyWith(m_fdFuse, header.unique, out);
            break;
        }
        case FUSE_READ: {
            fuse_read_in in{};
            std::memcpy(&in, pIn, sizeof in);
            if (header.nodeid < 2 || header.nodeid - 2 >= nodes.size()) {
                Reply(m_fdFuse, header.unique, EIO);
                break;
            }
            const std::string& strContent = nodes[header.nodeid - 2]->second;
            // For a 1000-byte file, offset 4096 clamps to 1000 and gives an empty reply, which
            // means end of file. Offset 900 with size 4096 returns 100 bytes.
            const std::size_t nFrom = std::min<std::size_t>(in.offset, strContent.size());
            const std::size_t nBytes = std::min<std::size_t>(in.size, strContent.size() - nFrom);
            Reply(m_fdFuse, header.unique, 0, strContent.data() + nFrom, nBytes);
            break;
        }
        case FUSE_READDIR:
            // An empty reply lists no entries.
            Reply(m_fdFuse, header.unique, 0);
            break;
        case FUSE_STATFS: {
            fuse_statfs_out out{};
            out.st.bsize = 4096;
            out.st.namelen = 255;
            ReplyWith(m_fdFuse, header.unique, out);
            break;
        }
        case FUSE_RELEASE:
        case FUSE_RELEASEDIR:
        case FUSE_FLUSH:
        case FUSE_ACCESS:
            Reply(m_fdFuse, header.unique, 0);
            break;
        // None of these three gets a reply.
        case FUSE_FORGET:
        case FUSE_BATCH_FORGET:
        case FUSE_INTERRUPT:
            break;
        case FUSE_DESTROY:
            Reply(m_fdFuse, header.unique, 0);
            // DESTROY is answered, and then serving stops.
            return;
        default:
            // Any other request fails with ENOSYS.
            Reply(m_fdFuse, header.unique, ENOSYS);
            break;
        }
    }
}
