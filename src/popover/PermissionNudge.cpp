#include "popover/PermissionNudge.h"

#include "companion/views/LinkButton.h"
#include "engine/AppModel.h"
#include "sensing/Permissions.h"

PermissionNudge::PermissionNudge(AppModel &model, QWidget *parent)
    : NoticeStrip(parent)
    , m_model(model)
{
    setSymbol(QStringLiteral("eye.slash"));
    setText(QStringLiteral("Window titles are off. I'm half blind."));
    setLinkTitle(QStringLiteral("Enable"));
    connect(this, &NoticeStrip::linkClicked, this, [this] { m_model.permissions().requestAccessibility(); });
    connect(&m_model.permissions(), &Permissions::accessibilityChanged, this, &PermissionNudge::refresh);
    refresh();
}

void PermissionNudge::refresh()
{
    // The desktop has no permission page to send the user to, so the reason is told here.
    link()->setToolTip(m_model.permissions().accessibilityReason());
}
