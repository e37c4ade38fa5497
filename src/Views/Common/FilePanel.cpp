#include "Views/Common/FilePanel.h"

#include <QFileDialog>

namespace zoduze {

namespace {

// Qt's non-native dialogs, the same on every desktop.
class DialogFilePanel final : public FilePanel {
public:
    std::optional<QString> save(QWidget* parent, const SavePanelRequest& request) override
    {
        QFileDialog dialog(parent, request.title);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setFileMode(QFileDialog::AnyFile);
        dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
        dialog.setNameFilters(request.nameFilters);
        dialog.setDefaultSuffix(request.defaultSuffix);
        dialog.setOption(QFileDialog::ReadOnly, !request.allowsCreatingFolders);
        dialog.selectFile(request.proposedName);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles().constFirst();
    }

    std::optional<QStringList> open(QWidget* parent, const OpenPanelRequest& request) override
    {
        QFileDialog dialog(parent, request.title);
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.setAcceptMode(QFileDialog::AcceptOpen);
        if (request.kind == OpenPanelRequest::Kind::directories) {
            dialog.setFileMode(QFileDialog::Directory);
        } else {
            dialog.setFileMode(request.allowsMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        }
        if (!request.acceptLabel.isEmpty()) dialog.setLabelText(QFileDialog::Accept, request.acceptLabel);
        dialog.setNameFilters(request.nameFilters);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
        return dialog.selectedFiles();
    }
};

FilePanel* sharedOverride = nullptr;

}  // namespace

FilePanel& FilePanel::shared()
{
    static DialogFilePanel dialogs;
    return sharedOverride ? *sharedOverride : dialogs;
}

void FilePanel::setShared(FilePanel* panel)
{
    sharedOverride = panel;
}

}  // namespace zoduze
