// The one owner of an open descriptor: move-only, closed when its owner goes. Every layer that
// holds a descriptor holds it in one of these; nothing closes a raw descriptor by hand.
#pragma once

#include <utility>

// The folder argument of the calls that take a name relative to an open folder, meaning "no
// folder: the name is a path, relative to the working folder when not absolute". The same
// number as the system's own (AT_FDCWD) where it has one.
inline constexpr int CURRENT_FOLDER_FD = -100;

class CFileDescriptor {
public:
    CFileDescriptor() = default;
    // Takes ownership of an open descriptor (or of -1, which owns nothing).
    explicit CFileDescriptor(int fd) : m_fd(fd) {}
    CFileDescriptor(CFileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    CFileDescriptor& operator=(CFileDescriptor&& other) noexcept {
        if (this != &other)
            Reset(std::exchange(other.m_fd, -1));
        return *this;
    }
    CFileDescriptor(const CFileDescriptor&) = delete;
    CFileDescriptor& operator=(const CFileDescriptor&) = delete;
    ~CFileDescriptor() { Reset(); }

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    explicit operator bool() const { return IsOpen(); }
    // Gives up ownership and returns the descriptor.
    int Release() { return std::exchange(m_fd, -1); }
    // Closes what it owns (a close is never retried: after EINTR the descriptor is gone) and
    // takes fd instead.
    void Reset(int fd = -1) noexcept;
    // Closes now and returns 0, or the errno of a failed close, which can be the first sign of
    // a failed write.
    int CloseChecked() noexcept;

private:
    int m_fd = -1;
};
