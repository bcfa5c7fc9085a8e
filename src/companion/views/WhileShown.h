#pragma once

#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

// Keeps a view's frequent updates (the one-second heartbeat, the blink, a session record that
// changes every tick) to the time it is on screen. While the view is hidden its followed signals
// are not even connected, so a hidden view lays out, paints and tells screen readers nothing.
// Each time it is shown it catches up from the model at once, before its first paint, so it
// never shows what it knew when it was hidden.
class WhileShown : public QObject
{
    Q_OBJECT

public:
    // A child of the view; `catchUp` brings the whole view up to date from its model.
    WhileShown(QWidget *view, std::function<void()> catchUp);
    ~WhileShown() override;

    // Runs `slot` on `signal` of `sender` while the view is shown; the catch-up when no slot is
    // given. A sender that goes away is simply no longer followed.
    template <typename Sender, typename Signal>
    void follow(Sender *sender, Signal signal, std::function<void()> slot = {})
    {
        QPointer<Sender> guarded(sender);
        std::function<void()> run = slot ? std::move(slot) : m_catchUp;
        addFollow([this, guarded, signal, run] {
            return guarded ? QObject::connect(guarded.data(), signal, this, run) : QMetaObject::Connection();
        });
    }

    // Brings the view up to date now, shown or not: for a window about to be sized to it.
    void catchUp();
    // Whether the followed signals are connected now (the view is shown).
    bool isFollowing() const { return m_following; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void addFollow(std::function<QMetaObject::Connection()> make);
    void start();
    void stop();

    QWidget *m_view;
    std::function<void()> m_catchUp;
    QList<std::function<QMetaObject::Connection()>> m_follows;
    QList<QMetaObject::Connection> m_connections;
    bool m_following = false;
};
