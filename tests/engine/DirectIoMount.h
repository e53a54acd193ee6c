// A small read-only FUSE file system, served from this process, whose files are opened for
// direct I/O: reads work, memory mappings of them fail (ENODEV), as on FUSE mounts with
// direct_io and some network file systems. Mounting needs the right to mount; where that is
// missing, Mounted() is false and the reason is in Why().
#pragma once

#include "tests/support/TempDir.h"

#include <map>
#include <string>
#include <thread>

class CDirectIoMount {
public:
    // Files by name, all in the mount's root folder.
    explicit CDirectIoMount(std::map<std::string, std::string> files);
    CDirectIoMount(const CDirectIoMount&) = delete;
    CDirectIoMount& operator=(const CDirectIoMount&) = delete;
    ~CDirectIoMount();

    bool Mounted() const { return m_bMounted; }
    const std::string& Why() const { return m_strWhy; }
    std::string Path(const std::string& strName) const { return m_dir / strName; }

private:
    void Serve();

    std::map<std::string, std::string> m_files;
    CTempDir m_dir;
    int m_fdFuse = -1;
    bool m_bMounted = false;
    std::string m_strWhy;
    std::thread m_server;
};
