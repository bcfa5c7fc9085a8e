/*
 * Explains with a diagram and a checklist what is looked at, then shows one of two banners
 * depending on whether Permissions reports access. While the page is visible a timer makes
 * Permissions check again; the answer comes back not through the timer but through
 * accessibilityChanged, which runs follow() to swap the banners. The button gets the caller's
 * callback as it is, so going on does not depend on access.
 */
#include "settings/OnboardingPermissionStep.h"

#include "companion/Mood.h"
#include "companion/views/Eyes.h"
#include "companion/views/Palette.h"
#include "companion/views/Symbol.h"
#include "sensing/Permissions.h"
#include "settings/CTA.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The "focus state" of the diagram: a lime dot with an ink ring.
class StateDot : public QWidget
{
public:
    explicit StateDot(QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(22, 22);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Palette::lime());
        painter.setPen(QPen(Palette::ink(), 1.5));
        // The inset is half the 1.5 pen, which keeps the ring from being cut off at the widget's
        // edge.
        painter.drawEllipse(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75));
    }
};

// A tick on lime or a cross on the deeper paper.
class CheckMark : public QWidget
{
public:
    CheckMark(bool does, QWidget *parent)
        : QWidget(parent)
        , m_does(does)
    {
        setFixedSize(20, 20);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // The same flag picks the disc's colour here and the symbol below, so the meaning does not
        // rest on colour alone.
        painter.setBrush(m_does ? Palette::lime() : Palette::paperDeep());
        painter.drawEllipse(QRectF(rect()));
        Symbol::draw(painter, m_does ? QStringLiteral("checkmark") : QStringLiteral("xmark"), QRectF(rect()).center(),
            11, Palette::ink());
    }

private:
    bool m_does;
};

} // namespace

OnboardingPermissionStep::OnboardingPermissionStep(
    Permissions &permissions, std::function<void()> next, QWidget *parent)
    : OnboardingStep(parent)
    , m_permissions(permissions)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(title(QStringLiteral("I need to see which app you're using. Not what you're typing."), 26, this));

    column->addSpacing(26);
    // One element for screen readers: the three captions in order, each box's drawing aside.
    auto *diagramBox = new QWidget(this);
    diagramBox->setObjectName(QStringLiteral("diagram"));
    // Written out by hand from the captions below, so a caption that changes has to change here
    // too.
    diagramBox->setAccessibleName(QStringLiteral("ZU!, active app / window, focus state"));
    auto *diagram = new QHBoxLayout(diagramBox);
    diagram->setContentsMargins(0, 0, 0, 0);
    diagram->setSpacing(10);
    // The page is only a first parent: node() moves the drawing into its box.
    auto *eyes = new Eyes(this);
    eyes->setMood(Mood::focused);
    eyes->setFixedSize(40, 27);
    // The three nodes have a stretch of 1 each and share the width equally; the arrows between
    // them have none.
    diagram->addWidget(node(QStringLiteral("ZU!"), eyes), 1);
    diagram->addWidget(new OnboardingSymbol(QStringLiteral("arrow.right"), 13, Palette::inkFaint(), this));
    diagram->addWidget(node(QStringLiteral("active app / window"),
                           new OnboardingSymbol(QStringLiteral("macwindow"), 24, Palette::ink(), this)),
        1);
    diagram->addWidget(new OnboardingSymbol(QStringLiteral("arrow.right"), 13, Palette::inkFaint(), this));
    diagram->addWidget(node(QStringLiteral("focus state"), new StateDot(this)), 1);
    column->addWidget(diagramBox);

    column->addSpacing(26);
    auto *checklist = new QVBoxLayout;
    checklist->setSpacing(11);
    checklist->addWidget(check(true, QStringLiteral("Foreground app")));
    checklist->addWidget(check(true, QStringLiteral("Window title (optional, needs an X11 session)")));
    checklist->addWidget(check(true, QStringLiteral("Browser domain — I'll ask each browser first")));
    // False puts a cross before the line, for something that is not done.
    checklist->addWidget(check(false, QStringLiteral("No keystrokes. Ever.")));
    checklist->addWidget(check(false, QStringLiteral("No screenshots.")));
    checklist->addWidget(check(true, QStringLiteral("Everything stays on this computer")));
    column->addLayout(checklist);

    column->addStretch(1);

    // Granted: the lime banner.
    auto *granted = new OnboardingBox(10, this);
    granted->setObjectName(QStringLiteral("accessGranted"));
    granted->setLook(Palette::lime(), Qt::transparent, 0);
    granted->setMinimumHeight(40);
    auto *grantedRow = new QHBoxLayout(granted);
    grantedRow->setContentsMargins(14, 8, 14, 8);
    grantedRow->setSpacing(8);
    grantedRow->addWidget(new OnboardingSymbol(QStringLiteral("checkmark.circle.fill"), 13, Palette::ink(), granted));
    grantedRow->addWidget(text(QStringLiteral("Access granted. I can see window titles now."), 13, QFont::Medium,
                              Palette::ink(), granted),
        1);
    // Both banners are built up front and stay in the column; follow() only switches which one is
    // visible.
    m_granted = granted;
    column->addWidget(granted);

    // Not granted: why, on the deeper paper. Nothing here can grant it, so no button asks.
    auto *refused = new OnboardingBox(10, this);
    refused->setObjectName(QStringLiteral("accessMissing"));
    refused->setLook(Palette::paperDeep(), Palette::line(), 1);
    refused->setMinimumHeight(40);
    auto *refusedRow = new QHBoxLayout(refused);
    refusedRow->setContentsMargins(14, 8, 14, 8);
    refusedRow->setSpacing(8);
    // Aligned to the top, the cross stays by the first line when the reason runs over several.
    refusedRow->addWidget(new OnboardingSymbol(QStringLiteral("xmark"), 13, Palette::ink(), refused), 0, Qt::AlignTop);
    // Empty for now: follow() fetches the reason when access is missing.
    m_reason = text(QString(), 13, QFont::Medium, Palette::ink(), refused);
    refusedRow->addWidget(m_reason, 1);
    m_refused = refused;
    column->addWidget(refused);

    column->addSpacing(12);
    m_cta = new CTA(QStringLiteral("CONTINUE"), std::move(next), this);
    column->addWidget(m_cta);
    column->addSpacing(22);

    // Created stopped. showEvent starts it, so a page that is built but not yet shown checks
    // nothing.
    m_poll = new QTimer(this);
    m_poll->setInterval(pollMs);
    // Qt's default coarse timer may be off by about 5 percent, which is 50 ms at this interval.
    m_poll->setTimerType(Qt::PreciseTimer);
    // The timer calls Permissions directly and the page sees no result here, so the connection
    // below is what keeps the banners current.
    connect(m_poll, &QTimer::timeout, &m_permissions, &Permissions::refreshAccessibility);
    connect(&m_permissions, &Permissions::accessibilityChanged, this, &OnboardingPermissionStep::follow);
    // Sets the banners from the present state, as no signal may come before the first showing.
    follow();
}

bool OnboardingPermissionStep::isPolling() const
{
    return m_poll->isActive();
}

void OnboardingPermissionStep::showEvent(QShowEvent *event)
{
    OnboardingStep::showEvent(event);
    // The first check comes one interval after showing, not at once. Nothing stops the timer when
    // access is granted, so a later loss can turn the page back.
    m_poll->start();
}

void OnboardingPermissionStep::hideEvent(QHideEvent *event)
{
    // Once hidden, the page makes no more checks, but the connection stays and a change reported
    // from elsewhere still updates the banners.
    m_poll->stop();
    OnboardingStep::hideEvent(event);
}

void OnboardingPermissionStep::follow()
{
    const bool trusted = m_permissions.accessibility();
    // Both calls use the one value read above, so exactly one banner is switched on.
    m_granted->setVisible(trusted);
    m_refused->setVisible(!trusted);
    // When access is there, the old reason stays in the label unseen; it is fetched anew if access
    // goes missing.
    if (!trusted)
        m_reason->setText(m_permissions.accessibilityReason());
    emit readingChanged();
}

// Builds one station of the diagram, a framed box with a caption beneath, around a drawing made by
// the caller.
QWidget *OnboardingPermissionStep::node(const QString &label, QWidget *content)
{
    auto *node = new QWidget(this);
    auto *layout = new QVBoxLayout(node);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto *box = new OnboardingBox(12, node);
    box->setLook(Palette::card(), Palette::line(), 1);
    // The fixed size keeps the boxes alike, though their contents measure 40 by 27, 22 by 22 and
    // so on.
    box->setFixedSize(88, 60);
    auto *inside = new QVBoxLayout(box);
    inside->setContentsMargins(0, 0, 0, 0);
    // From here on the drawing belongs to the box and is deleted with it.
    content->setParent(box);
    inside->addWidget(content, 0, Qt::AlignCenter);
    layout->addWidget(box, 0, Qt::AlignHCenter);
    QLabel *caption = text(label, 11, QFont::Medium, Palette::inkSoft(), node);
    caption->setAlignment(Qt::AlignHCenter);
    layout->addWidget(caption);
    return node;
}

QWidget *OnboardingPermissionStep::check(bool does, const QString &line)
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    layout->addWidget(new CheckMark(does, row));
    // The stretch gives the line the width left beside the fixed mark, which keeps the texts of
    // the rows aligned.
    layout->addWidget(text(line, 14, QFont::Normal, Palette::ink(), row), 1);
    return row;
}
