/*
 * Routes every box through Show. Show hands the box to an installed answerer when there is one;
 * otherwise it runs a CBoxDialog and narrows the result to IDYES, IDNO or IDOK.
 */
#include "ui/MessageBox.h"

#include "ui/BoxDialog.h"
#include "ui/FinderApp.h"

namespace {

CMessageBox::FnAnswer& Answerer() {
    static CMessageBox::FnAnswer s_fnAnswer;
    return s_fnAnswer;
}

} // namespace

int CMessageBox::AfxMessageBox(QWidget* pParent, const CString& strText, EBoxIcon icon) {
    // A notice has no detail text, and its default answer is IDOK.
    return Show(pParent, {theApp.AppTitle(), strText, icon, false, {}, IDOK});
}

int CMessageBox::Question(QWidget* pParent, const CString& strText, const CString& strCaption,
                          const CString& strDetail, int nDefault) {
    return Show(pParent, {strCaption, strText, EBoxIcon::Question, true, strDetail, nDefault});
}

CMessageBox::FnAnswer CMessageBox::SetAnswerer(FnAnswer fnAnswer) {
    // Moving the old answerer out before assigning lets a test restore it afterwards.
    FnAnswer fnPrevious = std::move(Answerer());
    Answerer() = std::move(fnAnswer);
    return fnPrevious;
}

int CMessageBox::Show(QWidget* pParent, const CBoxInfo& box) {
    if (Answerer())
        return Answerer()(box);
    CBoxDialog dlg(pParent, box);
    const int nResult = dlg.exec();
    if (nResult == IDYES || nResult == IDNO || nResult == IDOK)
        return nResult;
    // Closed without a button: a question counts as No, a notice as read.
    return box.bYesNo ? IDNO : IDOK;
}
