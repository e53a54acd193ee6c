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

// The narrowest the texts are laid out, in pixels, so that a short text makes no slim box.
constexpr int MIN_TEXT_WIDTH = 320;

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
    // A box of its own size: a caption with the close button, nothing to minimise or maximise.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                   Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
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
    pBody->ensurePolished();
    const QList<QLabel*> labels = pBody->findChildren<QLabel*>();
    // As wide as the longest line needs, between a plain box's width and half the screen;
    // longer lines wrap.
    const int nMaxWidth = std::max(MIN_TEXT_WIDTH, available.width() / 2);
    int nWidth = MIN_TEXT_WIDTH;
    // A line that cannot wrap (a long path) scrolls sideways, under a scroll bar of its own.
    bool bWide = false;
    for (QLabel* pLabel : labels) {
        pLabel->ensurePolished();
        const QRect one = pLabel->fontMetrics().boundingRect(QRect(0, 0, 1 << 20, 1 << 20),
                                                             Qt::AlignLeft, pLabel->text());
        nWidth = std::max(nWidth, std::min(one.width(), nMaxWidth));
        bWide = bWide || one.width() > nMaxWidth;
    }
    // The height of the texts wrapped at that width, with the spacing between them.
    int nHeight = 0;
    const int nSpacing = std::max(pBody->layout()->spacing(), 6);
    for (QLabel* pLabel : labels) {
        if (nHeight > 0)
            nHeight += nSpacing;
        nHeight += pLabel->fontMetrics()
                       .boundingRect(QRect(0, 0, nWidth, 1 << 20), Qt::AlignLeft | Qt::TextWordWrap,
                                     pLabel->text())
                       .height();
    }
    if (bWide)
        nHeight += m_pScroll->horizontalScrollBar()->sizeHint().height();
    // The caption, the margins and the buttons take what is left: the box keeps a fifth of the
    // screen's height for them, and the texts scroll in the rest.
    const int nRoom = std::max(80, available.height() * 4 / 5 - 120);
    const bool bScrolls = nHeight > nRoom;
    // Texts that fit never show a scroll bar, which would narrow them and wrap them anew.
    m_pScroll->setVerticalScrollBarPolicy(bScrolls ? Qt::ScrollBarAlwaysOn
                                                   : Qt::ScrollBarAlwaysOff);
    const int nScrollBar = m_pScroll->verticalScrollBar()->sizeHint().width();
    m_pScroll->setFixedSize(nWidth + (bScrolls ? nScrollBar : 0) + 4, std::min(nHeight, nRoom) + 4);
}
