#include "ui/LinkLabel.h"

#include "res/MakerInfo.h"

#include <QDesktopServices>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

void DrawAsLink(QLabel& label, bool bVisited) {
    // Derived from the dialog's font each time, so it always matches it.
    QFont font = label.parentWidget() ? label.parentWidget()->font() : label.font();
    font.setUnderline(true);
    label.setFont(font);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, bVisited ? VISITED_LINK_COLOR : LINK_COLOR);
    label.setPalette(palette);
}

bool IsLinkClick(QLabel& label, const QEvent& event) {
    // Marks the label between the second press of a double click and its release.
    static constexpr const char* DOUBLE_CLICK_PROPERTY = "twinsiftDoubleClick";
    if (event.type() == QEvent::MouseButtonDblClick) {
        label.setProperty(DOUBLE_CLICK_PROPERTY, true);
        return false;
    }
    if (event.type() != QEvent::MouseButtonRelease)
        return false;
    if (label.property(DOUBLE_CLICK_PROPERTY).toBool()) {
        label.setProperty(DOUBLE_CLICK_PROPERTY, false);
        return false;
    }
    const auto& mouse = static_cast<const QMouseEvent&>(event);
    return mouse.button() == Qt::LeftButton && label.rect().contains(mouse.position().toPoint());
}

void OpenMakerWebSite() {
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(MAKER_WEB_ADDRESS)));
}
