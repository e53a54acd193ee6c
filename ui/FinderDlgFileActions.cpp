// The file actions on the selected duplicate: Delete (after a question), Copy and Move (through
// the Copy/Move dialog). Each acts through the verified actions, which first check that the
// entry's path still names the file the search saw (and, for Delete and Move under a content
// method, that another file of its group still holds the same bytes); when a check fails,
// nothing is touched and a warning says which. An entry leaves the tree only once its file has
// left its place.
// A running search hears of every file that left its place before the next file it looks up.
#include "actions/VerifiedAction.h"
#include "search/RemovalNotices.h"
#include "ui/CopyMoveDlg.h"
#include "ui/FinderDlg.h"
#include "ui/MessageBox.h"

#include <QTreeWidget>

namespace {

CActionFile ActionFileOf(const QTreeWidgetItem* pEntry) {
    const QByteArray bytes = pEntry->data(0, kPathRole).toByteArray();
    return {CString(bytes.constData(), static_cast<std::size_t>(bytes.size())),
            pEntry->data(0, FILE_IDENTITY_ROLE).value<CFileIdentity>()};
}

} // namespace

QTreeWidgetItem* CFinderDlg::SelectedFileEntry(CString& strPath) const {
    const QList<QTreeWidgetItem*> selected = m_tree->selectedItems();
    // Nothing selected, or a group: nothing to act on.
    if (selected.isEmpty() || selected.front()->data(0, Qt::UserRole).toULongLong() != 0)
        return nullptr;
    const QByteArray bytes = selected.front()->data(0, kPathRole).toByteArray();
    strPath.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return selected.front();
}

CActionRequest CFinderDlg::ActionRequestFor(const QTreeWidgetItem* pEntry) const {
    CActionRequest request;
    request.file = ActionFileOf(pEntry);
    request.nMethod = m_nResultsMethod;
    if (const QTreeWidgetItem* pGroup = pEntry->parent()) {
        for (int i = 0; i < pGroup->childCount(); ++i)
            if (pGroup->child(i) != pEntry)
                request.others.push_back(ActionFileOf(pGroup->child(i)));
    }
    return request;
}

void CFinderDlg::OnFileLeftItsPlace(QTreeWidgetItem* pEntry) {
    // The one place where a listed file is known to have left its place.
    RemoveFileEntry(pEntry);
}

void CFinderDlg::OnDelete() {
    CString strPath;
    QTreeWidgetItem* pEntry = SelectedFileEntry(strPath);
    if (!pEntry)
        return;
    const unsigned nResets = m_nResets;
    // Taken before the question: a reset while it is open deletes the entry and what it holds.
    CActionRequest request = ActionRequestFor(pEntry);
    if (CMessageBox::Question(this, "Are you sure you want to delete the selected file?",
                              "Confirm") != IDYES)
        return;
    const bool bEntryStands = m_nResets == nResets;
    // The group as it stands now: reports may have joined it while the question was open.
    if (bEntryStands)
        request = ActionRequestFor(pEntry);
    CActionResult result;
    {
        CRemovalScope removal(m_pRemovals.get(), strPath);
        result = VerifiedDelete(request);
        if (result.Succeeded() || result.check == EActionCheck::FileGone)
            removal.Done(bEntryStands ? EqualRemainingFile(pEntry) : CString());
    }
    if (result.check == EActionCheck::FileGone) {
        if (bEntryStands)
            OnFileLeftItsPlace(pEntry);
        CMessageBox::AfxMessageBox(
            this, "The file was already gone; its entry has been taken out of the list.",
            EBoxIcon::Information);
        return;
    }
    if (!result.Succeeded()) {
        CMessageBox::AfxMessageBox(this, ActionResultText(result, "deleted"), EBoxIcon::Warning);
        return;
    }
    if (bEntryStands)
        OnFileLeftItsPlace(pEntry);
}

void CFinderDlg::OnCopy() {
    CString strPath;
    QTreeWidgetItem* pEntry = SelectedFileEntry(strPath);
    if (!pEntry)
        return;
    CCopyMoveDlg dlg(this);
    dlg.SetSourcePath(strPath);
    dlg.SetRequest(ActionRequestFor(pEntry));
    dlg.DoModal();
    // A copy never changes the tree.
}

void CFinderDlg::OnMove() {
    CString strPath;
    QTreeWidgetItem* pEntry = SelectedFileEntry(strPath);
    if (!pEntry)
        return;
    const unsigned nResets = m_nResets;
    CCopyMoveDlg dlg(this);
    dlg.SetSourcePath(strPath);
    dlg.SetRequest(ActionRequestFor(pEntry));
    dlg.SetRemovalNotices(m_pRemovals, EqualRemainingFile(pEntry));
    dlg.m_bCopy = false;
    dlg.DoModal();
    // Only a file that was moved leaves the tree, and only if a reset has not taken its entry
    // away while the dialog was open.
    if (dlg.MovedCount() > 0 && m_nResets == nResets)
        OnFileLeftItsPlace(pEntry);
}
