#include "ui/BoxDialog.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <algorithm>

namespace {

QStyle::StandardPixmap IconOf(EBoxIcon icon) {
    switch (icon) {
    case EBoxIcon::Warning:
        return QStyle::SP_MessageBoxWarning;
    case EBoxIcon::Question:
        return QStyle::SP_MessageBoxQuestion;
    case EBoxIcon::Information:
        break;
    }
    return QStyle::SP_MessageBoxInformation;
}

QLabel* NewTextLabel(const CString& strText, QWidget* pParent) {
    auto* pLabel = new QLabel(QString::fromUtf8(strText), pParent);
    pLabel->setTextFormat(Qt::PlainText);
    pLabel->setWordWrap(true);
    pLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    return pLabel;
}

} // namespace

CBoxDialog::CBoxDialog(QWidget* pParent, const CBoxInfo& box)
    : QDialog(pParent), m_bYesNo(box.bYesNo) {
    setWindowTitle(QString::fromUtf8(box.strCaption));
    setModal(true);

    auto* pIcon = new QLabel(this);
    const int nIconSize = style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, this);
    pIcon->setPixmap(style()->standardIcon(IconOf(box.icon), nullptr, this).pixmap(nIconSize));
    pIcon->setAlignment(Qt::AlignTop);

    auto* pBody = new QWidget;
    auto* pBodyLayout = new QVBoxLayout(pBody);
    pBodyLayout->setContentsMargins(0, 0, 0, 0);
    m_pText = NewTextLabel(box.strText, pBody);
    pBodyLayout->addWidget(m_pText);
    if (!box.strDetail.empty())
        pBodyLayout->addWidget(NewTextLabel(box.strDetail, pBody));
    pBodyLayout->addStretch();

    m_pScroll = new QScrollArea(this);
    m_pScroll->setFrameShape(QFrame::NoFrame);
    m_pScroll->setWidgetResizable(true);
    m_pScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pScroll->setWidget(pBody);
    m_pScroll->setAccessibleName(QStringLiteral("Message"));

    auto* pButtons = new QDialogButtonBox(this);
    if (m_bYesNo) {
        QPushButton* pYes = pButtons->addButton(QDialogButtonBox::Yes);
        QPushButton* pNo = pButtons->addButton(QDialogButtonBox::No);
        connect(pYes, &QPushButton::clicked, this, [this] { done(IDYES); });
        connect(pNo, &QPushButton::clicked, this, [this] { done(IDNO); });
        QPushButton* pDefault = box.nDefault == IDNO ? pNo : pYes;
        pDefault->setDefault(true);
        pDefault->setFocus(Qt::OtherFocusReason);
    } else {
        QPushButton* pOk = pButtons->addButton(QDialogButtonBox::Ok);
        connect(pOk, &QPushButton::clicked, this, [this] { done(IDOK); });
        pOk->setDefault(true);
        pOk->setFocus(Qt::OtherFocusReason);
    }

    auto* pTop = new QHBoxLayout;
    pTop->addWidget(pIcon, 0, Qt::AlignTop);
    pTop->addWidget(m_pScroll, 1);
    auto* pLayout = new QVBoxLayout(this);
    pLayout->addLayout(pTop, 1);
    pLayout->addWidget(pButtons);
    pLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    FitScreen();
}

QString CBoxDialog::Text() const {
    return m_pText->text();
}

QAbstractButton* CBoxDialog::ButtonByText(const QString& strText) const {
    for (QAbstractButton* pButton : findChildren<QAbstractButton*>())
        if (pButton->text().remove(QLatin1Char('&')) == strText)
            return pButton;
    return nullptr;
}

void CBoxDialog::showEvent(QShowEvent* pEvent) {
    // The screen may differ from the one assumed when the box was made.
    FitScreen();
    QDialog::showEvent(pEvent);
}

void CBoxDialog::FitScreen() {
    const QScreen* pScreen = parentWidget() != nullptr ? parentWidget()->screen() : screen();
    if (pScreen == nullptr)
        pScreen = QGuiApplication::primaryScreen();
    const QRect available =
        pScreen != nullptr ? pScreen->availableGeometry() : QRect(0, 0, 800, 600);
    QWidget* pBody = m_pScroll->widget();
    const int nScrollBar = m_pScroll->verticalScrollBar()->sizeHint().width();
    // As wide as the texts need up to about half the screen; wrapped lines get taller.
    const int nWidth =
        std::clamp(pBody->sizeHint().width(), 200, std::max(200, available.width() / 2));
    int nHeight = pBody->hasHeightForWidth() ? pBody->heightForWidth(nWidth) : -1;
    if (nHeight < 0)
        nHeight = pBody->sizeHint().height();
    // The caption, the margins and the buttons take what is left: the box keeps a fifth of the
    // screen's height for them, and the texts scroll in the rest.
    const int nRoom = std::max(80, available.height() * 4 / 5 - 120);
    const bool bScrolls = nHeight > nRoom;
    m_pScroll->setFixedSize(nWidth + (bScrolls ? nScrollBar : 0) + 2, std::min(nHeight, nRoom) + 2);
}
