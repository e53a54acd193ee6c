/*
 * Builds the parameters for one search, with the console target as the handle the worker reports
 * through, and gives them to the worker owner.
 */
#include "cli/SearchRun.h"

// m_pTarget is declared before m_owner, so it exists when MakeParams reads it; the other order
// would pass an empty pointer.
CSearchRun::CSearchRun(const CString& strFolder, bool bRecursive, bool bHardLinks)
    : m_pTarget(std::make_shared<CConsoleTarget>()),
      m_owner(MakeParams(strFolder, bRecursive, bHardLinks, m_pTarget)) {}

std::unique_ptr<SearchParams> CSearchRun::MakeParams(const CString& strFolder, bool bRecursive,
                                                     bool bHardLinks,
                                                     std::shared_ptr<CConsoleTarget> pTarget) {
    auto pParams = std::make_unique<SearchParams>();
    pParams->strFolder = strFolder;
    pParams->bRecursive = bRecursive;
    pParams->bHardLinks = bHardLinks;
    pParams->hWndDlg = std::move(pTarget);
    return pParams;
}
