// Enumeration of one folder's entries, in byte order of their names.
//
// A folder is read whole when its enumeration starts, and closed at once: a walk that descends
// into a subfolder holds no descriptor for the folders above it, so depth costs none. Only the
// folder the walk started from stays open, shared by every enumeration below it: subfolders are
// opened relative to it, with no link followed in any component and with a check that the
// folder opened is the one its parent listed, so a folder swapped for a link (or for another
// folder) after it was listed is never entered. Entries are classified as platform/Directory.h
// says: regular files, real directories, and everything else, which is neither.
#pragma once

#include "platform/ByteString.h"
#include "platform/Directory.h"
#include "platform/FileDescriptor.h"
#include "platform/FileIdentity.h"

#include <cstddef>
#include <memory>
#include <vector>

class CFileFind {
public:
    CFileFind() = default;
    CFileFind(const CFileFind&) = delete;
    CFileFind& operator=(const CFileFind&) = delete;
    ~CFileFind() = default;

    // Starts an enumeration of the folder a walk starts from. The folder path is made
    // absolute; full paths of the entries are that path, a separator unless it already ends
    // with one, and the name. Returns false when the folder cannot be read or has no entries.
    bool FindFile(const CString& strFolder);
    // Starts an enumeration of the subfolder that parent's current entry names (an entry
    // for which IsDirectory is true). Returns false when it cannot be read, is no longer the
    // folder the parent listed, or has no entries.
    bool FindSubfolder(const CFileFind& parent);
    // Fetches the next entry; returns whether another entry follows it.
    bool FindNextFile();
    void Close();

    bool IsDots() const;
    bool IsDirectory() const { return Current().kind == EEntryKind::Directory; }
    bool IsFile() const { return Current().kind == EEntryKind::File; }
    const CString& GetFileName() const { return Current().strName; }
    CString GetFilePath() const;
    // The entry's identity as the folder was read (unknown unless it is a file or a folder).
    const CFileIdentity& GetIdentity() const { return Current().identity; }
    // The entries of the folder, as read when the enumeration started.
    const std::vector<CFolderEntry>& Entries() const { return m_entries; }

private:
    const CFolderEntry& Current() const;
    bool ReadFolder(const CFileDescriptor& fd);

    // The folder the walk started from, open for the whole walk.
    std::shared_ptr<const CFileDescriptor> m_pRoot;
    // This folder's path below the root ("" for the root itself) and its full path.
    CString m_strRelative;
    CString m_strFolder;
    std::vector<CFolderEntry> m_entries;
    // The entry handed out by the last FindNextFile, and the next one to hand out.
    std::size_t m_nCurrent = 0;
    std::size_t m_nNext = 0;
};
