/*
 * Shows a folder-only dialog and writes the chosen folder's local path into the caller's byte
 * string. Browse opens the dialog at the field's nearest existing folder. Its options, and an
 * optional replacement for the dialog, come from two function-local statics shared by every
 * picker. It maps the outcome to cancelled, no path or OK, and BrowseForFolder adds a warning for
 * the no-path case.
 */
#include "ui/FolderPicker.h"

#include "platform/PathExists.h"
#include "ui/MessageBox.h"

#include <QFile>

namespace {

QFileDialog::Options& DialogOptions() {
    static QFileDialog::Options s_options;
    return s_options;
}

CFolderPicker::FnGetFolder& FolderSource() {
    static CFolderPicker::FnGetFolder s_fnGetFolder;
    return s_fnGetFolder;
}

} // namespace

CFolderPicker::CFolderPicker() = default;

int CFolderPicker::Browse(QWidget* pOwner, CString* pstrPath) const {
    if (!pstrPath)
        return BROWSE_NO_PATH;
    // ShowDirsOnly is always added to the stored options, so options set for tests cannot drop it.
    const QFileDialog::Options options = DialogOptions() | QFileDialog::ShowDirsOnly;
    // Opens where the caller's field points, so that a long path need not be clicked through.
    const CString strStart = BrowseStartFolder(*pstrPath);
    const QUrl start =
        strStart.empty()
            ? QUrl()
            : QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(strStart)));
    // An installed source gets only the owner and options, not the title or start folder.
    const QUrl url = FolderSource()
                         ? FolderSource()(pOwner, options)
                         : QFileDialog::getExistingDirectoryUrl(pOwner, m_strTitle, start, options);
    // Checked before isLocalFile, so a cancelled dialog is not reported as an item without a path.
    if (url.isEmpty())
        return BROWSE_CANCELLED;
    if (!url.isLocalFile())
        return BROWSE_NO_PATH;
    const QString strLocal = url.toLocalFile();
    if (strLocal.isEmpty())
        return BROWSE_NO_PATH;
    // encodeName gives back the local 8-bit form, matching the decodeName used for the start
    // folder.
    const QByteArray bytes = QFile::encodeName(strLocal);
    pstrPath->assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    return BROWSE_OK;
}

void CFolderPicker::SetDialogOptions(QFileDialog::Options options) {
    DialogOptions() = options;
}

void CFolderPicker::SetFolderSource(FnGetFolder fnGetFolder) {
    FolderSource() = std::move(fnGetFolder);
}

CString BrowseStartFolder(const CString& strField, const CString& strHome) {
    CString strFolder = ExpandHomeFolder(strField, strHome);
    // Drops one trailing component per pass. For "/data/new/sub" where only "/data" exists, it
    // goes to "/data/new" and then "/data". A name with no '/' gives empty, and "/x" falls back to
    // "/".
    while (!strFolder.empty() && !IsExistingFolder(strFolder)) {
        const std::size_t nSeparator = strFolder.rfind('/');
        if (nSeparator == CString::npos)
            return {};
        strFolder = nSeparator == 0 ? CString("/") : strFolder.substr(0, nSeparator);
    }
    return strFolder;
}

bool BrowseForFolder(QWidget* pOwner, CString& strFolder) {
    CFolderPicker picker;
    switch (picker.Browse(pOwner, &strFolder)) {
    case BROWSE_OK:
        return true;
    case BROWSE_NO_PATH:
        CMessageBox::AfxMessageBox(pOwner, "The shell did not return a path for the selected item.",
                                   EBoxIcon::Warning);
        return false;
    // BROWSE_CANCELLED ends here too, with no message.
    default:
        return false;
    }
}
