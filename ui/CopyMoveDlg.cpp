#include "ui/CopyMoveDlg.h"

#include "platform/PathExists.h"
#include "platform/PathSeparator.h"
#include "res/DialogTemplate.h"
#include "res/ResourceIds.h"
#include "ui/DialogBuilder.h"
#include "ui/FolderPicker.h"
#include "ui/MessageBox.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>

CString TransferTargetPath(const CString& strFolder, const CString& strSource) {
    const int nSeparator = ReverseFind(strSource, g_chPathSeparator);
    return JoinPath(strFolder, strSource.substr(static_cast<std::size_t>(nSeparator + 1)));
}

CString BatchTargetPath(const CString& strFolder, const CString& strSource,
                        const CString& strRoot) {
    // The walk made each path by joining names to the searched folder as given, so the folder
    // stands at the front of every path found under it.
    CString strPrefix = strRoot;
    while (strPrefix.size() > 1 && strPrefix.back() == g_chPathSeparator)
        strPrefix.pop_back();
    if (strPrefix.empty() || strPrefix.back() != g_chPathSeparator)
        strPrefix += g_chPathSeparator;
    if (strRoot.empty() || strSource.size() <= strPrefix.size() ||
        strSource.compare(0, strPrefix.size(), strPrefix) != 0)
        return TransferTargetPath(strFolder, strSource);
    CString strRelative = strSource.substr(strPrefix.size());
    // A relative path never climbs out of the destination.
    for (std::size_t nStart = 0; nStart <= strRelative.size();) {
        const std::size_t nEnd =
            std::min(strRelative.find(g_chPathSeparator, nStart), strRelative.size());
        const CString strPart = strRelative.substr(nStart, nEnd - nStart);
        if (strPart == ".." || strPart == "." || strPart.empty())
            return TransferTargetPath(strFolder, strSource);
        nStart = nEnd + 1;
    }
    return JoinPath(strFolder, strRelative);
}

CCopyMoveDlg::CCopyMoveDlg(QWidget* pParent) : QDialog(pParent) {
    BuildDialog(*this, *FindDialogTemplate(IDD_COPY_DIALOG));
    connect(GetDlgItemAs<QPushButton>(*this, IDC_DEST_BROWSE), &QPushButton::clicked, this,
            [this] { OnBrowse(); });
    connect(GetDlgItemAs<QPushButton>(*this, IDC_DO_COPY), &QPushButton::clicked, this,
            [this] { OnDoCopy(); });
    connect(GetDlgItemAs<QPushButton>(*this, IDCANCEL), &QPushButton::clicked, this,
            [this] { reject(); });
    connect(GetDlgItemAs<QLineEdit>(*this, IDC_DEST_FOLDER), &QLineEdit::textChanged, this,
            [this] { OnDestinationEdited(); });
}

int CCopyMoveDlg::DoModal() {
    OnInitDialog();
    return exec();
}

void CCopyMoveDlg::OnInitDialog() {
    UpdateData(false);
    if (!m_bCopy) {
        GetDlgItemAs<QPushButton>(*this, IDC_DO_COPY)->setText(QStringLiteral("Move File"));
        setWindowTitle(QStringLiteral("Move"));
    }
    if (m_fnBatch) {
        GetDlgItemAs<QPushButton>(*this, IDC_DO_COPY)
            ->setText(m_bCopy ? QStringLiteral("Copy Files") : QStringLiteral("Move Files"));
        setWindowTitle(QString::fromUtf8(
            CStringFormat("%s %d files", m_bCopy ? "Copy" : "Move", m_nBatchFiles)));
    }
    // Disabled until the field names a folder, picked or typed.
    GetDlgItem(*this, IDC_DO_COPY)->setEnabled(false);
    // The folder is typed, or picked with "...": the field has the focus.
    GetDlgItem(*this, IDC_DEST_FOLDER)->setFocus(Qt::OtherFocusReason);
}

void CCopyMoveDlg::OnDestinationEdited() {
    const QByteArray bytes =
        QFile::encodeName(GetDlgItemAs<QLineEdit>(*this, IDC_DEST_FOLDER)->text());
    // Once enabled the button stays so; a transfer checks the folder again anyway.
    if (IsExistingFolder(CString(bytes.constData(), static_cast<std::size_t>(bytes.size()))))
        GetDlgItem(*this, IDC_DO_COPY)->setEnabled(true);
}

void CCopyMoveDlg::UpdateData(bool bSaveAndValidate) {
    auto* pEdit = GetDlgItemAs<QLineEdit>(*this, IDC_DEST_FOLDER);
    if (bSaveAndValidate) {
        const QByteArray bytes = QFile::encodeName(pEdit->text());
        m_strDestFolder.assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    } else {
        pEdit->setText(QFile::decodeName(QByteArray::fromStdString(m_strDestFolder)));
    }
}

void CCopyMoveDlg::OnBrowse() {
    UpdateData(true);
    if (!BrowseForFolder(this, m_strDestFolder))
        return;
    UpdateData(false);
    GetDlgItem(*this, IDC_DEST_FOLDER)->setFocus(Qt::OtherFocusReason);
    GetDlgItem(*this, IDC_DO_COPY)->setEnabled(true);
}

void CCopyMoveDlg::OnDoCopy() {
    // The folder the field shows now, typed or picked.
    UpdateData(true);
    if (m_strDestFolder.empty()) {
        CMessageBox::AfxMessageBox(this, "Please select a destination folder.", EBoxIcon::Warning);
        return;
    }
    if (!IsExistingFolder(m_strDestFolder)) {
        CMessageBox::AfxMessageBox(this, "The destination folder doesn't exist.",
                                   EBoxIcon::Warning);
        return;
    }
    if (m_fnBatch) {
        // Every file has had its one try; the caller has told the user what happened.
        m_fnBatch(m_strDestFolder);
        accept();
        return;
    }
    const CString strTarget = TransferTargetPath(m_strDestFolder, m_strSourcePath);
    // The request names the file as the search saw it; the path shown here is the same one.
    CActionRequest request = m_request;
    request.file.strPath = m_strSourcePath;
    if (m_bCopy) {
        if (const CActionResult result = VerifiedCopy(request.file, strTarget);
            !result.Succeeded()) {
            CMessageBox::AfxMessageBox(this, ActionResultText(result, "copied"), EBoxIcon::Warning);
            return;
        }
        CMessageBox::AfxMessageBox(this, "File copied successfully", EBoxIcon::Warning);
    } else {
        CActionResult result;
        {
            CRemovalScope removal(m_pRemovals.get(), m_strSourcePath);
            result = VerifiedMove(request, strTarget);
            if (result.Succeeded())
                removal.Done(m_strReplacement);
        }
        if (!result.Succeeded()) {
            CMessageBox::AfxMessageBox(this, ActionResultText(result, "moved"), EBoxIcon::Warning);
            return;
        }
        ++m_nMoved;
        CMessageBox::AfxMessageBox(this, "File moved successfully", EBoxIcon::Warning);
    }
}
