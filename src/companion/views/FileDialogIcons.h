#pragma once

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>

// The icons and type names of Zy's file dialogs: a folder or a file, from the pictures built into
// Qt, whatever the desktop's file types and icon theme say. Qt's own provider asks the platform theme (which
// may load the user's icon theme into Zy) and reads the start of files to know their type.
class FileDialogIcons : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override
    {
        // The entry's kind from what the listing already knows; the file itself is never opened.
        if (settingUp)
            return icon(QAbstractFileIconProvider::Folder);
        return icon(info.isDir() ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    }

    // The "Type" column from what the listing knows. Qt's own asks the MIME database, which reads
    // the data folders' `mime` caches (the user's own among them) and looks at them again every
    // few seconds, on whichever thread asks: the main thread included.
    QString type(const QFileInfo &info) const override
    {
        if (info.isDir())
            return QStringLiteral("Folder");
        const QString suffix = info.suffix();
        return suffix.isEmpty() ? QStringLiteral("File") : suffix.toUpper() + QStringLiteral(" File");
    }

    // Makes `dialog` one of Zy's: Qt's own dialog (the desktop's runs the toolkit's icon
    // loading inside Zy) with these icons.
    static void prepare(QFileDialog &dialog)
    {
        // Shared by every dialog and kept for the whole run: a dialog does not own its provider.
        static FileDialogIcons icons;
        icons.setOptions(QAbstractFileIconProvider::DontUseCustomDirectoryIcons);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        // Taking a provider, the dialog draws again the entries its model holds already (the start
        // folder's parents, the side bar's places: folders all) from file infos that know nothing
        // yet, on this thread: drawn as folders, without asking a disk that may be slow.
        settingUp = true;
        dialog.setIconProvider(&icons);
        settingUp = false;
    }

private:
    // Per thread: the model's own thread draws the entries it lists meanwhile.
    static inline thread_local bool settingUp = false;
};
