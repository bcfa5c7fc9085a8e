#include "settings/AboutPane.h"

#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/Wordmark.h"
#include "settings/FormStyle.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

AboutPane::AboutPane(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("aboutPane"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(30, 30, 30, 30);
    column->setSpacing(18);
    column->addStretch(1);

    auto *marks = new QHBoxLayout;
    marks->setSpacing(18);
    marks->addStretch(1);
    marks->addWidget(new Wordmark(90, Palette::ink(), this), 0, Qt::AlignBottom);
    // Open and focused whatever the companion feels now: this is its portrait.
    m_eyes = new Eyes(this);
    m_eyes->setFixedSize(100, 70);
    m_eyes->setMood(Mood::focused);
    m_eyes->setBlink(false);
    marks->addWidget(m_eyes, 0, Qt::AlignBottom);
    marks->addStretch(1);
    column->addLayout(marks);

    auto *tagline = new QLabel(QStringLiteral("A small app for a bigger you."), this);
    tagline->setTextFormat(Qt::PlainText);
    tagline->setFont(Fonts::ui(17, QFont::DemiBold));
    column->addWidget(tagline, 0, Qt::AlignHCenter);

    m_version = new QLabel(this);
    m_version->setTextFormat(Qt::PlainText);
    FormStyle::makeSecondary(m_version);
    column->addWidget(m_version, 0, Qt::AlignHCenter);

    auto *disclaimer = FormStyle::caption(QStringLiteral("ZU! is a focus companion, not a medical device. It doesn't "
                                                         "diagnose or treat anything. It's just nosy."),
        this);
    disclaimer->setAlignment(Qt::AlignHCenter);
    // The settings window is never narrower than this column, so it can be set; a wrapped label in a
    // centred cell would otherwise take one line's width and height and be cut.
    disclaimer->setFixedWidth(360);
    disclaimer->setMinimumHeight(disclaimer->heightForWidth(360));
    column->addWidget(disclaimer, 0, Qt::AlignHCenter);
    column->addStretch(1);

    m_version->setText(QStringLiteral("Version ") + version(QCoreApplication::applicationVersion()));
}

QString AboutPane::version(const QString &built)
{
    return built.isEmpty() ? QStringLiteral("dev") : built;
}

void AboutPane::showEvent(QShowEvent *event)
{
    // Read each time the pane comes up, as the application's version is set after start.
    m_version->setText(QStringLiteral("Version ") + version(QCoreApplication::applicationVersion()));
    QWidget::showEvent(event);
}
