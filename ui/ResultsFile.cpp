/*
 * Asks for a save path, through the file dialog or a replaceable source, and writes the groups as
 * CSV or JSON according to the name's extension. It returns 0 or an errno-style code.
 */
#include "ui/ResultsFile.h"

#include <QFileDialog>
#include <cerrno>
#include <fstream>
#include <utility>

namespace {

FnSaveFileSource& SaveFileSource() {
    static FnSaveFileSource s_fnSource;
    return s_fnSource;
}

} // namespace

void SetSaveFileSource(FnSaveFileSource fnSource) {
    SaveFileSource() = std::move(fnSource);
}

QString AskResultsFile(QWidget* pParent) {
    if (SaveFileSource())
        return SaveFileSource()(pParent);
    QFileDialog dlg(pParent, QStringLiteral("Save Results"));
    dlg.setAcceptMode(QFileDialog::AcceptSave);
    dlg.setNameFilters({QStringLiteral("JSON (*.json)"), QStringLiteral("CSV (*.csv)")});
    dlg.setDefaultSuffix(QStringLiteral("json"));
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return {};
    return dlg.selectedFiles().front();
}

bool IsCsvFileName(const CString& strPath) {
    if (strPath.size() < 4)
        return false;
    // Lowercases only ASCII letters, so ".CSV" and ".Csv" match without depending on the locale.
    CString strEnd = strPath.substr(strPath.size() - 4);
    for (char& ch : strEnd)
        if (ch >= 'A' && ch <= 'Z')
            ch = static_cast<char>(ch - 'A' + 'a');
    return strEnd == ".csv";
}

int SaveResultsFile(const CString& strPath, const CSearchSummary& summary,
                    const CDuplicateGroups& groups) {
    // Cleared so a stale errno is not reported; EIO stands in when the stream fails without
    // setting errno.
    errno = 0;
    std::ofstream out(strPath, std::ios::binary | std::ios::trunc);
    if (!out)
        return errno != 0 ? errno : EIO;
    if (IsCsvFileName(strPath))
        WriteGroupsCsv(out, groups);
    else
        WriteGroupsJson(out, summary, groups);
    // Flushing and checking first reports a write failure before close, and close's own failure is
    // checked afterwards.
    out.flush();
    if (!out)
        return errno != 0 ? errno : EIO;
    out.close();
    return out ? 0 : (errno != 0 ? errno : EIO);
}
