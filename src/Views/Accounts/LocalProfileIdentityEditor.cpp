/*
 * Edits a profile draft through a photo column and a column of labelled fields, with an optional
 * preview below. Data runs in a circle: user input goes to the draft's setters, the draft signals
 * a change, and refresh copies the draft back into the widgets. The field connections use signals
 * that only user actions emit, so that copying back does not write to the draft again. A chosen
 * photo is read, cropped to a square and encoded as PNG before it reaches the draft, and a failure
 * becomes the draft's error message.
 */
#include "Views/Accounts/LocalProfileIdentityEditor.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioTypography.h"
#include "Foundation/FileError.h"
#include "Foundation/Files.h"
#include "Foundation/StudioError.h"
#include "Models/AppModel/StudioAppModel.h"
#include "Views/Accounts/LocalProfileAvatarView.h"
#include "Views/Accounts/LocalProfileDraft.h"
#include "Views/Accounts/LocalProfilePreview.h"
#include "Views/Common/FilePanel.h"
#include "Views/Common/PickerNames.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"

#include <QBuffer>
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMimeDatabase>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace zoduze {

namespace {

// 20 MiB, or 20,971,520 bytes: the limit on the chosen file, separate from the limit on the
// encoded avatar checked at the end of avatarPNGData.
constexpr qint64 maximumSourceBytes = 20 * 1024 * 1024;
constexpr int canvasSide = 512;
constexpr int avatarColumnWidth = 190;
constexpr int editorAvatarSide = 126;
// The avatar column beside the fields, a little wider apart than two blocks.
constexpr int avatarColumnGap = 26;

// Builds the file panel's filter from the formats Qt can read on this system, so it follows the
// installed image plugins. Each MIME type contributes its suffixes, giving a text such as "Images
// (*.png *.jpg)".
QStringList imageNameFilters()
{
    QStringList patterns;
    QMimeDatabase mimes;
    for (const QByteArray& name : QImageReader::supportedMimeTypes()) {
        for (const QString& suffix : mimes.mimeTypeForName(QString::fromLatin1(name)).suffixes())
            patterns.append(QStringLiteral("*.") + suffix);
    }
    // Different MIME types can share a suffix, which would otherwise be listed twice.
    patterns.removeDuplicates();
    return {QStringLiteral("Images (%1)").arg(patterns.join(QLatin1Char(' ')))};
}

}  // namespace

// The draft is held by reference and not owned, so it must outlive this widget.
LocalProfileIdentityEditor::LocalProfileIdentityEditor(LocalProfileDraft& draft, bool showsPreview, QWidget* parent)
    : QWidget(parent)
    , m_draft(draft)
{
    setObjectName(QStringLiteral("profile-identity-editor"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    column->setSpacing(StudioSpacing::block);
    m_row = new QHBoxLayout;
    m_row->setSpacing(avatarColumnGap);
    m_row->addWidget(avatarEditor(), 0, Qt::AlignTop | Qt::AlignHCenter);
    m_row->addWidget(profileFields(), 1, Qt::AlignTop);
    column->addLayout(m_row);
    if (showsPreview) column->addWidget(new LocalProfilePreview(m_draft, this));
    // Comes after avatarEditor and profileFields, because refresh uses the widgets they create.
    bind(&m_draft, &LocalProfileDraft::changed, this, [this] { refresh(); });
}

// Only the direction of the one row changes; the widgets, their texts and the focus stay as they
// are.
void LocalProfileIdentityEditor::setStacked(bool stacked)
{
    m_row->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

QWidget* LocalProfileIdentityEditor::avatarEditor()
{
    auto* column = new QWidget(this);
    column->setFixedWidth(avatarColumnWidth);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::field);
    // The avatar view hides itself from assistive technology, so this wrapper carries the
    // accessible name, which refresh sets according to whether there is a photo.
    m_avatarElement = new QWidget(column);
    m_avatarElement->setObjectName(QStringLiteral("profile-avatar-element"));
    auto* avatarLayout = new QHBoxLayout(m_avatarElement);
    avatarLayout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    // Starts with neither name nor picture; refresh fills in both from the draft.
    m_avatar = new LocalProfileAvatarView(QString(), std::nullopt, editorAvatarSide, m_avatarElement);
    avatarLayout->addWidget(m_avatar, 0, Qt::AlignCenter);
    layout->addWidget(m_avatarElement, 0, Qt::AlignHCenter);

    auto* choose = new QPushButton(QStringLiteral("Choose Photo…"), column);
    choose->setObjectName(QStringLiteral("profile-choose-photo"));
    StudioSecondaryButtonStyle::apply(choose);
    connect(choose, &QPushButton::clicked, this, &LocalProfileIdentityEditor::chooseAvatar);
    layout->addWidget(choose, 0, Qt::AlignHCenter);

    m_removePhoto = new QPushButton(QStringLiteral("Remove Photo"), column);
    m_removePhoto->setObjectName(QStringLiteral("profile-remove-photo"));
    // Destructive: red text on the secondary button's faint plate, which keeps it above 4.5:1 on the sheet,
    // with the studio's outline and focus ring; caption-sized, it stays below "Choose Photo…" in weight.
    StudioSecondaryButtonStyle::apply(m_removePhoto);
    QFont removeFont = StudioTypography::caption();
    removeFont.setWeight(QFont::Medium);
    m_removePhoto->setFont(removeFont);
    setTextColour(m_removePhoto, StudioPalette::signalRed());
    // Touches only the draft. The change signal then leads to refresh, which brings back the
    // initials and hides this button.
    connect(m_removePhoto, &QPushButton::clicked, this, [this] { m_draft.setAvatarPNGData(std::nullopt); });
    layout->addWidget(m_removePhoto, 0, Qt::AlignHCenter);

    auto* note = makeText(QStringLiteral("Square photos work best. Zoduze stores a private local copy."),
                          StudioTypography::caption(), StudioPalette::manuscriptMuted(), column);
    note->setAlignment(Qt::AlignHCenter);
    layout->addWidget(note);
    return column;
}

QWidget* LocalProfileIdentityEditor::profileFields()
{
    auto* fields = new QWidget(this);
    auto* layout = new QVBoxLayout(fields);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::field);
    // Makes one text field and connects its edits to a draft setter. textEdited fires for the
    // user's typing but not for setText, so values shown by refresh are not sent back as edits.
    const auto textField = [&](const char* name, const QString& prompt, auto set) {
        auto* field = new QLineEdit(fields);
        field->setObjectName(QString::fromLatin1(name));
        field->setPlaceholderText(prompt);
        connect(field, &QLineEdit::textEdited, this, set);
        return field;
    };
    m_name = textField("profile-name", QStringLiteral("Your name"),
                       [this](const QString& text) { m_draft.setDisplayName(text); });
    m_name->setAccessibleName(QStringLiteral("Name, required"));
    m_creditName = textField("profile-credit-name", QStringLiteral("Optional professional name"),
                             [this](const QString& text) { m_draft.setCreditName(text); });
    m_creditName->setAccessibleName(QStringLiteral("Credit name"));
    m_role = new QComboBox(fields);
    m_role->setObjectName(QStringLiteral("profile-primary-role"));
    namePicker(*m_role, QStringLiteral("Primary role"));
    // Each item carries its role as an integer, so the draft is read and written by role and not
    // by position in the list.
    for (const WriterPrimaryRole role : allCases<WriterPrimaryRole>())
        m_role->addItem(displayName(role), QVariant::fromValue(int(role)));
    // activated is emitted when the user picks an item, not when refresh calls setCurrentIndex.
    connect(m_role, &QComboBox::activated, this,
            [this](int index) { m_draft.setPrimaryRole(WriterPrimaryRole(m_role->itemData(index).toInt())); });
    m_company = textField("profile-company", QStringLiteral("Optional"),
                          [this](const QString& text) { m_draft.setCompanyOrPublisher(text); });
    m_company->setAccessibleName(QStringLiteral("Company or publisher"));
    m_location = textField("profile-location", QStringLiteral("Optional"),
                           [this](const QString& text) { m_draft.setLocation(text); });
    m_location->setAccessibleName(QStringLiteral("Location"));

    layout->addWidget(profileField(QStringLiteral("Name"), true, m_name));
    layout->addWidget(profileField(QStringLiteral("Credit name"), false, m_creditName));
    layout->addWidget(profileField(QStringLiteral("Primary role"), false, m_role));
    layout->addWidget(profileField(QStringLiteral("Company or publisher"), false, m_company));
    layout->addWidget(profileField(QStringLiteral("Location"), false, m_location));
    return fields;
}

// Stacks a title over an existing control and moves the control into the new block, which then
// owns it. A required field's title gets a star: "Name" becomes "Name *".
QWidget* LocalProfileIdentityEditor::profileField(const QString& title, bool required, QWidget* control)
{
    auto* block = new QWidget(this);
    auto* layout = new QVBoxLayout(block);
    layout->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    layout->setSpacing(StudioSpacing::caption);
    QFont labelFont = StudioTypography::callout();
    labelFont.setWeight(QFont::Medium);
    auto* label = makeText(required ? title + QStringLiteral(" *") : title, labelFont, StudioPalette::manuscriptIvory(),
                           block);
    // The buddy link ties the label to its control for keyboard shortcuts and assistive
    // technology.
    label->setBuddy(control);
    layout->addWidget(label);
    control->setParent(block);
    layout->addWidget(control);
    return block;
}

// Runs after each change of the draft, including those made by typing here, so it must be harmless
// to repeat.
void LocalProfileIdentityEditor::refresh()
{
    m_avatar->setDisplayName(m_draft.trimmedDisplayName());
    m_avatar->setAvatarPNGData(m_draft.avatarPNGData());
    const bool hasPhoto = m_draft.avatarPNGData().has_value();
    m_avatarElement->setAccessibleName(hasPhoto ? QStringLiteral("Selected profile avatar")
                                                : QStringLiteral("Profile avatar, initials"));
    m_removePhoto->setVisible(hasPhoto);
    // Only a value that differs is written back, so the cursor of the field being typed in stays put.
    const auto show = [](QLineEdit* field, const QString& text) {
        if (field->text() != text) field->setText(text);
    };
    show(m_name, m_draft.displayName());
    show(m_creditName, m_draft.creditName());
    show(m_company, m_draft.companyOrPublisher());
    show(m_location, m_draft.location());
    // findData looks for the same integer that was stored with the items; it gives -1, which
    // clears the selection, if no item matches.
    m_role->setCurrentIndex(m_role->findData(int(m_draft.primaryRole())));
}

void LocalProfileIdentityEditor::chooseAvatar()
{
    OpenPanelRequest request;
    request.kind = OpenPanelRequest::Kind::files;
    request.nameFilters = imageNameFilters();
    const std::optional<QStringList> chosen = FilePanel::shared().open(window(), request);
    // A cancelled panel or an empty choice leaves the photo and any error message as they were.
    if (!chosen || chosen->isEmpty()) return;
    loadAvatar(chosen->first());
}

// The conversion finishes before the draft is touched, so a failure keeps the previous photo and
// only sets the message. A success also clears the message of an earlier failed attempt.
void LocalProfileIdentityEditor::loadAvatar(const QString& path)
{
    try {
        const QByteArray png = avatarPNGData(path);
        m_draft.setAvatarPNGData(png);
        m_draft.setErrorMessage(std::nullopt);
    } catch (const StudioError& error) {
        m_draft.setErrorMessage(error.message());
    }
}

// Turns an image file into a PNG of 512 by 512 pixels, or throws. It works from the file alone and
// leaves storing the result to loadAvatar.
QByteArray LocalProfileIdentityEditor::avatarPNGData(const QString& path)
{
    QByteArray bytes;
    try {
        bytes = readChosenFile(path, maximumSourceBytes);
    } catch (const FileError& error) {
        // A file over the size limit is reported as an unreadable avatar; other file errors pass
        // through unchanged.
        if (error.kind() == FileError::Kind::tooLarge)
            throw LocalWriterProfileError(LocalWriterProfileError::Kind::unreadableAvatar);
        throw;
    }
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // Reading from a buffer gives the reader no file name, so the format is recognised from the
    // content and a wrong suffix does not matter.
    QImageReader reader(&buffer);
    const QImage source = reader.read();
    // Also guards the divisions by width and height below.
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        throw LocalWriterProfileError(LocalWriterProfileError::Kind::unreadableAvatar);

    // The larger ratio makes the picture cover the whole canvas. For 1024 by 768 the ratios are
    // 0.5 and 0.667, so it is drawn about 683 by 512 from x = -85, cropping some 85 canvas pixels
    // at the left and right.
    const qreal scale = std::max(qreal(canvasSide) / source.width(), qreal(canvasSide) / source.height());
    const QSizeF drawn(source.width() * scale, source.height() * scale);
    const QRectF target(QPointF((canvasSide - drawn.width()) * 0.5, (canvasSide - drawn.height()) * 0.5), drawn);
    QImage canvas(canvasSide, canvasSide, QImage::Format_ARGB32_Premultiplied);
    // QImage does not throw when it cannot allocate its pixels; it comes out null.
    if (canvas.isNull()) throw LocalWriterProfileError(LocalWriterProfileError::Kind::avatarTooLarge);
    // A new QImage has uninitialised pixels, so it must be filled before anything is drawn.
    canvas.fill(Qt::transparent);
    {
        // The painter lives in its own scope so that it has finished with the canvas before the
        // canvas is saved.
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Source mode copies the picture's colour and alpha instead of blending, so its
        // transparent areas stay transparent.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(target, source);
    }
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    if (!canvas.save(&out, "PNG") || png.isEmpty())
        throw LocalWriterProfileError(LocalWriterProfileError::Kind::avatarTooLarge);
    // Measured on the encoded PNG: a small source file can still exceed this limit once it is
    // redrawn at full canvas size, and a large one can pass.
    if (png.size() > StudioAppModel::maximumAvatarBytes)
        throw LocalWriterProfileError(LocalWriterProfileError::Kind::avatarTooLarge);
    return png;
}

}  // namespace zoduze
