#pragma once

#include "dayviews/ItemRow.h"
#include "storage/JarStore.h"

#include <QUrl>

#include <optional>

class ClampedLabel;
class QLabel;

// One thought of the jar: the done toggle, the text on one line, and at the right the time it
// was caught, or while the pointer is over the row the buttons to open it as a web link, copy
// it or delete it. The row changes the jar only through the store.
class JarRow : public ItemRow
{
    Q_OBJECT

public:
    static constexpr int height = 36;

    JarRow(JarStore &jar, const JarItem &item, QWidget *parent = nullptr);

    const JarItem &item() const { return m_item; }
    // Shows another state of the same thought (the store republished it).
    void setItem(const JarItem &item);

    // The web address a thought is, when the whole raw text is one: it starts with "http://"
    // or "https://" exactly and parses strictly, with a host. Nothing is searched inside text.
    static std::optional<QUrl> link(const QString &text);

    DoneToggle *toggle() const { return m_toggle; }
    ClampedLabel *textLabel() const { return m_text; }
    QLabel *timeLabel() const { return m_time; }
    RowIconButton *openButton() const { return m_open; }
    RowIconButton *copyButton() const { return m_copy; }
    RowIconButton *deleteButton() const { return m_delete; }

protected:
    void hoverChanged() override;

private:
    void refresh();

    JarStore &m_jar;
    JarItem m_item;
    DoneToggle *m_toggle = nullptr;
    ClampedLabel *m_text = nullptr;
    QLabel *m_time = nullptr;
    QWidget *m_buttons = nullptr;
    RowIconButton *m_open = nullptr;
    RowIconButton *m_copy = nullptr;
    RowIconButton *m_delete = nullptr;
};
