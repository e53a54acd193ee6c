// A second file system for tests: a tmpfs mounted on a fresh folder, unmounted and removed
// afterwards. Mounting needs root (CI runs as root); elsewhere IsMounted() is false and the
// test skips with SkipReason().
#pragma once

#include <string>

class CTmpfsMount {
public:
    CTmpfsMount();
    CTmpfsMount(const CTmpfsMount&) = delete;
    CTmpfsMount& operator=(const CTmpfsMount&) = delete;
    ~CTmpfsMount();

    bool IsMounted() const { return m_bMounted; }
    const std::string& Path() const { return m_strPath; }
    const std::string& SkipReason() const { return m_strSkipReason; }

private:
    std::string m_strPath;
    std::string m_strSkipReason;
    bool m_bMounted = false;
};
