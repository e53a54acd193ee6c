// Template 100, the About box.
#include "res/MakerInfo.h"
#include "res/ResourceIds.h"
#include "res/Templates.h"

namespace {

using K = EControlKind;

// Controls in tab order, with position and size in dialog units. The picture shows the main-frame
// artwork, and the web-link label carries CS_NOTIFY so that its dialog can take its clicks.
constexpr CControlTemplate CONTROLS[] = {
    {IDC_STATIC, K::Picture, "", 11, 17, 20, 20, CS_NONE, IDR_MAINFRAME},
    {IDC_STATIC, K::Static, "Orvane Twinsift Version 1.0", 40, 10, 119, 8, CS_GROUP},
    {IDC_STATIC, K::Static, MAKER_NOTICE, 40, 25, 119, 8, CS_GROUP},
    {IDOK, K::PushButton, "OK", 175, 30, 50, 14, CS_DEFAULT | CS_GROUP | CS_TABSTOP},
    {IDC_STATIC, K::Static, MAKER_COMPANY, 15, 52, 101, 8, CS_GROUP},
    {IDC_ABOUT_WEBLINK, K::Static, MAKER_WEB_ADDRESS, 88, 65, 95, 8, CS_GROUP | CS_NOTIFY},
    {IDC_STATIC, K::Static, "For any query or suggestion please contact: ", 15, 86, 140, 8,
     CS_GROUP},
    {IDC_STATIC, K::Static, MAKER_CONTACT, 88, 99, 102, 8, CS_GROUP},
};

} // namespace

// The dialog is 235 by 124 dialog units and has no dialog styles; the builder still adds the
// minimize and maximize buttons.
const CDialogTemplate g_tmplAbout = {IDD_ABOUTBOX, "About Orvane Twinsift", 235, 124, DS_NONE,
                                     CONTROLS};
