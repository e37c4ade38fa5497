#pragma once

#include <QByteArray>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zoduze {

class LocalProfileDraft;
class LocalProfileAvatarView;

// The form over a profile draft: the avatar column (choose or remove a photo) beside the five fields, and the
// preview card under them when `showsPreview`. Every edit goes straight into the draft; the form saves and
// checks nothing. A photo that cannot be used is reported in the draft's `errorMessage`.
class LocalProfileIdentityEditor final : public QWidget {
    Q_OBJECT
public:
    LocalProfileIdentityEditor(LocalProfileDraft& draft, bool showsPreview, QWidget* parent = nullptr);

    // The photo over the fields rather than beside them, for a narrow sheet.
    void setStacked(bool stacked);

    // The picture at `path` as a 512 by 512 PNG that fills the square, cropped evenly. Throws
    // LocalWriterProfileError (unreadable: not an image, or a file over 20 MiB; too large: no PNG, or one
    // over the profile store's limit) or the file layer's error for a file that cannot be read.
    static QByteArray avatarPNGData(const QString& path);

private:
    QWidget* avatarEditor();
    QWidget* profileFields();
    QWidget* profileField(const QString& title, bool required, QWidget* control);
    void chooseAvatar();
    void loadAvatar(const QString& path);
    void refresh();

    LocalProfileDraft& m_draft;
    QBoxLayout* m_row = nullptr;
    QWidget* m_avatarElement = nullptr;
    LocalProfileAvatarView* m_avatar = nullptr;
    QPushButton* m_removePhoto = nullptr;
    QLineEdit* m_name = nullptr;
    QLineEdit* m_creditName = nullptr;
    QComboBox* m_role = nullptr;
    QLineEdit* m_company = nullptr;
    QLineEdit* m_location = nullptr;
};

}  // namespace zoduze
