#include "settings/AboutPane.h"

#include "companion/views/Eyes.h"
#include "companion/views/Fonts.h"
#include "companion/views/Palette.h"
#include "companion/views/ReadingStop.h"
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

    // The words are one stop of Tab, read as they read: the pane has no control, and a keyboard
    // user would otherwise find nothing here.
    m_words = new ReadingStop(this);
    m_words->setObjectName(QStringLiteral("aboutWords"));
    auto *words = new QVBoxLayout(m_words);
    const int margin = ReadingStop::ringMargin;
    words->setContentsMargins(margin, margin, margin, margin);
    words->setSpacing(18);

    m_tagline = new QLabel(QStringLiteral("A small app for a bigger you."), m_words);
    m_tagline->setTextFormat(Qt::PlainText);
    m_tagline->setFont(Fonts::ui(17, QFont::DemiBold));
    words->addWidget(m_tagline, 0, Qt::AlignHCenter);

    m_version = new QLabel(m_words);
    m_version->setTextFormat(Qt::PlainText);
    FormStyle::makeSecondary(m_version);
    words->addWidget(m_version, 0, Qt::AlignHCenter);

    m_disclaimer = FormStyle::caption(QStringLiteral("ZU! is a focus companion, not a medical device. It doesn't "
                                                     "diagnose or treat anything. It's just nosy."),
        m_words);
    m_disclaimer->setAlignment(Qt::AlignHCenter);
    // The settings window is never narrower than this column, so it can be set; a wrapped label in a
    // centred cell would otherwise take one line's width and height and be cut.
    m_disclaimer->setFixedWidth(360);
    m_disclaimer->setMinimumHeight(m_disclaimer->heightForWidth(360));
    words->addWidget(m_disclaimer, 0, Qt::AlignHCenter);
    column->addWidget(m_words, 0, Qt::AlignHCenter);
    column->addStretch(1);

    showVersion();
}

void AboutPane::showVersion()
{
    m_version->setText(QStringLiteral("Version ") + version(QCoreApplication::applicationVersion()));
    m_words->setWords(
        m_tagline->text() + QLatin1Char(' ') + m_version->text() + QStringLiteral(". ") + m_disclaimer->text());
}

QString AboutPane::version(const QString &built)
{
    return built.isEmpty() ? QStringLiteral("dev") : built;
}

void AboutPane::showEvent(QShowEvent *event)
{
    // Read each time the pane comes up, as the application's version is set after start.
    showVersion();
    QWidget::showEvent(event);
}
