#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class AppModel;

// Where the desktop's "do not disturb" and a script's work/quiet request meet the model. Both
// end in AppModel::applyFocusFilter, which follows them only while the user's Focus-filter
// setting is on.
class FocusFilter : public QObject
{
    Q_OBJECT

public:
    explicit FocusFilter(AppModel &model, QObject *parent = nullptr);
    ~FocusFilter() override;

    // A script's request (the automation service's SetFocusFilter): work hours and quiet as asked.
    void applyFromScript(bool workHours, bool quiet);

    // What a configured filter is called: "Quiet", "Work hours" or "No change".
    static QString displayTitle(bool workHours, bool quiet);

private:
    QPointer<AppModel> m_model;
};
