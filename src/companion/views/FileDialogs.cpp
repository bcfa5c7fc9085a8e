#include "companion/views/FileDialogs.h"

#include "companion/views/FileDialogIcons.h"
#include "platform/ForeignFile.h"

#include <QDir>
#include <QFileDialog>
#include <QPointer>
#include <QUrl>

namespace FileDialogs {

void open(QObject *context, std::function<QStringList()> folders,
    std::function<QFileDialog *(const QString &start)> make, std::function<void(const QStringList &chosen)> done,
    int answerWithinMs)
{
    ForeignFile::firstAnsweringFolder(std::move(folders), answerWithinMs, lookMs, context,
        [context, make = std::move(make), done = std::move(done)](const QString &found) {
            const QString start = found.isEmpty() ? QDir::rootPath() : found;
            QFileDialog *dialog = make(start);
            if (!dialog)
                return;
            dialog->setAttribute(Qt::WA_DeleteOnClose);
            FileDialogIcons::prepare(*dialog);
            // Qt's side bar would look at the home folder on the main thread: only the start
            // folder, which answered.
            dialog->setSidebarUrls({ QUrl::fromLocalFile(start) });
            // The corner's grip brings a pointer shape of its own, which the X cursor library
            // looks up in the user's icon folders, in the home, on the main thread; the window
            // manager's frame resizes the dialog all the same.
            dialog->setSizeGripEnabled(false);
            if (dialog->windowModality() == Qt::NonModal)
                dialog->setWindowModality(Qt::WindowModal);
            QObject::connect(dialog, &QDialog::finished, context, [dialog, done](int result) {
                done(result == QDialog::Accepted ? dialog->selectedFiles() : QStringList());
            });
            dialog->show();
        });
}

void leaveTheWorkingFolder()
{
    QDir::setCurrent(QDir::rootPath());
}

} // namespace FileDialogs
