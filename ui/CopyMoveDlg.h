// The Copy/Move dialog: the user picks a destination folder and copies or moves one file into
// it, as often as they like, until they close the dialog. Nothing is ever overwritten. For
// several files the dialog only takes the folder: one click hands it to the caller, which
// transfers them all, and the dialog closes.
#pragma once

#include "actions/VerifiedAction.h"
#include "platform/ByteString.h"
#include "search/RemovalNotices.h"

#include <QDialog>
#include <functional>
#include <memory>

class CCopyMoveDlg : public QDialog {
public:
    explicit CCopyMoveDlg(QWidget* pParent = nullptr);

    void SetSourcePath(CString strPath) { m_strSourcePath = std::move(strPath); }
    // The file as the search saw it, and the rest of its group: every transfer is checked
    // against them right before it is made.
    void SetRequest(CActionRequest request) { m_request = std::move(request); }
    // A move tells the running search (when there is one) that the source left its place, with
    // the file that remains equal to it (or none).
    void SetRemovalNotices(std::shared_ptr<CRemovalNotices> pRemovals, CString strReplacement) {
        m_pRemovals = std::move(pRemovals);
        m_strReplacement = std::move(strReplacement);
    }
    // Several files: fnTransfer(folder) transfers all nFiles of them into the folder the user
    // chose (after the same checks of the folder as for one file).
    void SetBatch(int nFiles, std::function<void(const CString&)> fnTransfer) {
        m_nBatchFiles = nFiles;
        m_fnBatch = std::move(fnTransfer);
    }
    // Prepares the dialog for the mode set in m_bCopy and runs it modally.
    int DoModal();
    // How many times the file was moved while the dialog was open.
    int MovedCount() const { return m_nMoved; }

    // True: copy mode; false: move mode. Set by the caller before DoModal.
    bool m_bCopy = true;

private:
    void OnInitDialog();
    void UpdateData(bool bSaveAndValidate);
    void OnBrowse();
    void OnDoCopy();
    // The destination field changed: a folder that exists enables the transfer button.
    void OnDestinationEdited();

    CString m_strDestFolder;
    CString m_strSourcePath;
    CActionRequest m_request;
    std::shared_ptr<CRemovalNotices> m_pRemovals;
    CString m_strReplacement;
    int m_nMoved = 0;
    int m_nBatchFiles = 0;
    std::function<void(const CString&)> m_fnBatch;
};

// The path that a transfer of strSource into strFolder creates: the folder, a separator unless
// it already ends in one, and the source's file name.
CString TransferTargetPath(const CString& strFolder, const CString& strSource);
// The path that a transfer of one of many files creates: the folder, then the source's path
// relative to the searched folder strRoot it was found under, so that same-named files from
// different folders never meet; a source outside strRoot keeps its file name alone.
CString BatchTargetPath(const CString& strFolder, const CString& strSource, const CString& strRoot);
