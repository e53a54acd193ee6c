// Saving the result tree's groups to a file: JSON as the command line writes it, or CSV when
// the file's name ends in ".csv".
#pragma once

#include "group/GroupOutput.h"
#include "platform/ByteString.h"

#include <QString>
#include <functional>

class QWidget;

// Asks where to save the results; returns the chosen file's path, or empty when cancelled.
using FnSaveFileSource = std::function<QString(QWidget* pParent)>;
// Replaces the question (tests); an empty function restores the file dialog.
void SetSaveFileSource(FnSaveFileSource fnSource);
QString AskResultsFile(QWidget* pParent);

// Whether the name ends in ".csv", in any case.
bool IsCsvFileName(const CString& strPath);
// Writes the groups to strPath (replacing what was there) in the format its name chooses.
// Returns 0 or the errno of the failure.
int SaveResultsFile(const CString& strPath, const CSearchSummary& summary,
                    const CDuplicateGroups& groups);
