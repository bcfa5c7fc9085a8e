#pragma once

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>

// The icons of Zy's file dialogs: a folder or a file, from the pictures built into Qt, whatever
// the desktop's file types and icon theme say. Qt's own provider asks the platform theme (which
// may load the user's icon theme into Zy) and reads the start of files to know their type.
class FileDialogIcons : public QFileIconProvider
{
public:
    using QFileIconProvider::icon;
    QIcon icon(const QFileInfo &info) const override
    {
        // The entry's kind from what the listing already knows; the file itself is never opened.
        return icon(info.isDir() ? QAbstractFileIconProvider::Folder : QAbstractFileIconProvider::File);
    }

    // Makes `dialog` one of Zy's: Qt's own dialog (the desktop's runs the toolkit's icon
    // loading inside Zy) with these icons.
    static void prepare(QFileDialog &dialog)
    {
        // Shared by every dialog and kept for the whole run: a dialog does not own its provider.
        static FileDialogIcons icons;
        icons.setOptions(QAbstractFileIconProvider::DontUseCustomDirectoryIcons);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setIconProvider(&icons);
    }
};
