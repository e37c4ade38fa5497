#include "Views/Common/FilePanel.h"

#include "Foundation/AppInfo.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHash>
#include <QLineEdit>
#include <QMessageBox>
#include <QRegularExpression>
#include <QStandardPaths>

namespace zoduze {

namespace {

// The wildcard patterns of Qt name filters: "Zoduze Project (*.vtr)" gives "*.vtr".
QStringList filterPatterns(const QStringList& nameFilters)
{
    static const QRegularExpression parenthesised(QStringLiteral("\\(([^()]*)\\)"));
    QStringList patterns;
    for (const QString& filter : nameFilters) {
        const QRegularExpressionMatch match = parenthesised.match(filter);
        const QString list = match.hasMatch() ? match.captured(1) : filter;
        patterns += list.split(u' ', Qt::SkipEmptyParts);
    }
    return patterns;
}

// Qt's save dialog, which treats a package (a folder named with the default suffix) as the file it stands
// for: choosing one ends the dialog with it instead of entering it, and its caller decides about replacing
// it, since Qt's own overwrite question covers only plain files.
class SaveDialog final : public QFileDialog {
public:
    SaveDialog(QWidget* parent, const SavePanelRequest& request)
        : QFileDialog(parent, request.title)
        , m_suffix(request.defaultSuffix)
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptSave);
        setFileMode(QFileDialog::AnyFile);
        if (!request.acceptLabel.isEmpty()) setLabelText(QFileDialog::Accept, request.acceptLabel);
        setNameFilters(request.nameFilters);
        setDefaultSuffix(request.defaultSuffix);
        setOption(QFileDialog::ReadOnly, !request.allowsCreatingFolders);
        if (!request.folder.isEmpty()) setDirectory(request.folder);
        selectFile(request.proposedName);
        // Qt names its button "Open" whenever the name is a folder's; a package is saved, not opened.
        if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            edit && !request.acceptLabel.isEmpty()) {
            connect(edit, &QLineEdit::textChanged, this, [this, edit, label = request.acceptLabel] {
                if (!hasSuffix(directory().absoluteFilePath(edit->text()))) return;
                if (auto* buttons = findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"))) {
                    for (QAbstractButton* button : buttons->buttons()) {
                        if (buttons->buttonRole(button) == QDialogButtonBox::AcceptRole) button->setText(label);
                    }
                }
            });
        }
    }

    std::optional<QString> chosen() const { return m_chosen; }

    void accept() override
    {
        // An ordinary folder typed or selected is entered, as the dialog does with folders. Qt adds the
        // default suffix to a folder's name as well, so the name as typed decides.
        if (auto* edit = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")); edit && !edit->text().isEmpty()) {
            const QString typed = directory().absoluteFilePath(edit->text());
            if (QFileInfo(typed).isDir() && !hasSuffix(typed)) {
                setDirectory(typed);
                edit->clear();
                return;
            }
        }
        const QStringList files = selectedFiles();
        if (files.isEmpty()) return;
        QString path = files.constFirst();
        if (QFileInfo(path).isDir() && !hasSuffix(path)) return QFileDialog::accept();
        // The panel saves one type: a name with another extension gets the type's as well.
        if (!m_suffix.isEmpty() && !hasSuffix(path)) path += u'.' + m_suffix;
        if (QFileInfo(path).isDir() || !QFileInfo::exists(path)) {
            m_chosen = path;
            QDialog::accept();
            return;
        }
        // A plain file is there: Qt asks whether to overwrite it.
        if (path != files.constFirst()) selectFile(path);
        QFileDialog::accept();
        if (result() == QDialog::Accepted) m_chosen = path;
    }

private:
    bool hasSuffix(const QString& path) const
    {
        return !m_suffix.isEmpty() && path.endsWith(u'.' + m_suffix, Qt::CaseInsensitive);
    }

    QString m_suffix;
    std::optional<QString> m_chosen;
};

// Qt's open dialog, which also takes package directories as single choices and keeps itself open on a
// choice its request refuses.
class OpenDialog final : public QFileDialog {
public:
    OpenDialog(QWidget* parent, const OpenPanelRequest& request)
        : QFileDialog(parent, request.title)
        , m_request(request)
        , m_patterns(filterPatterns(request.nameFilters))
    {
        setOption(QFileDialog::DontUseNativeDialog);
        setAcceptMode(QFileDialog::AcceptOpen);
        if (request.kind == OpenPanelRequest::Kind::directories) {
            setFileMode(QFileDialog::Directory);
        } else {
            setFileMode(request.allowsMultiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
        }
        if (!request.acceptLabel.isEmpty()) setLabelText(QFileDialog::Accept, request.acceptLabel);
        setNameFilters(request.nameFilters);
        if (!request.folder.isEmpty()) setDirectory(request.folder);
    }

    std::optional<QStringList> chosen() const { return m_chosen; }

    void accept() override
    {
        const QStringList files = selectedFiles();
        if (files.isEmpty()) return;
        // A lone folder that is no choice is entered.
        if (files.size() == 1 && QFileInfo(files.constFirst()).isDir() && !takes(files.constFirst())) {
            setDirectory(files.constFirst());
            return;
        }
        for (const QString& path : files) {
            if (!takes(path)) return;
        }
        m_chosen = files;
        QDialog::accept();
    }

private:
    bool takes(const QString& path) const
    {
        const QFileInfo info(path);
        if (!info.exists()) return false;
        if (info.isDir()) {
            switch (m_request.kind) {
            case OpenPanelRequest::Kind::files: return false;
            case OpenPanelRequest::Kind::directories: break;
            case OpenPanelRequest::Kind::filesOrDirectories:
                // Without its own test a folder counts as a package when the filters name it.
                if (!m_request.accepts && !QDir::match(m_patterns, info.fileName())) return false;
                break;
            }
        } else if (m_request.kind == OpenPanelRequest::Kind::directories) {
            return false;
        }
        return !m_request.accepts || m_request.accepts(path);
    }

    OpenPanelRequest m_request;
    QStringList m_patterns;
    std::optional<QStringList> m_chosen;
};

// Qt's non-native dialogs, the same on every desktop.
class DialogFilePanel final : public FilePanel {
public:
    std::optional<QString> save(QWidget* parent, const SavePanelRequest& request) override
    {
        SaveDialog dialog(parent, request);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.chosen();
    }

    std::optional<QStringList> open(QWidget* parent, const OpenPanelRequest& request) override
    {
        OpenDialog dialog(parent, request);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.chosen();
    }
};

FilePanel* sharedOverride = nullptr;

QHash<QString, QString>& lastFolders()
{
    static QHash<QString, QString> folders;
    return folders;
}

}  // namespace

QString panelFolder(const QString& action)
{
    const QString last = lastFolders().value(action);
    if (!last.isEmpty() && QFileInfo(last).isDir()) return last;
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QFileInfo(documents).isDir()) return documents;
    return QDir::homePath();
}

void rememberPanelChoice(const QString& action, const QString& chosenPath)
{
    if (chosenPath.isEmpty()) return;
    lastFolders().insert(action, QFileInfo(QDir::cleanPath(chosenPath)).absolutePath());
}

bool FilePanel::confirm(QWidget* parent, const QString& question)
{
    QMessageBox box(QMessageBox::Warning, QString::fromUtf8(AppInfo::displayName), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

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
