#include "Views/Library/CloudLibraryPrerequisite.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "Views/Library/internal/LibraryPanelParts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zoduze {

CloudLibraryPrerequisite::CloudLibraryPrerequisite(const LibraryRoute& route, bool isCloudConfigured,
                                                   std::function<void()> onRequestCloudAccount, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cloud-library-prerequisite"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* panel = new StudioPanel(24, this);
    outer->addWidget(panel);
    QVBoxLayout* column = panel->contentLayout();
    column->setSpacing(18);

    column->addWidget(
        LibraryPanelParts::symbolLabel(QStringLiteral("icloud.slash"), 24, StudioPalette::signalAmber(), panel));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(7);
    QLabel* title = LibraryPanelParts::manuscriptHeading(route.title() + QStringLiteral(" needs Zirara Rudez"), 27,
                                                         panel);
    title->setObjectName(QStringLiteral("cloud-library-prerequisite-title"));
    texts->addWidget(title);
    QLabel* detail = LibraryPanelParts::secondaryText(
        isCloudConfigured ? QStringLiteral("Shared projects and review activity appear here after you sign in. Your "
                                           "local songs, Ideas, versions, and exports continue to work without an "
                                           "account.")
                          : QStringLiteral("Zirara Rudez and cloud sync are coming soon. Your local songs, Ideas, "
                                           "versions, and exports remain fully available."),
        12, panel);
    detail->setObjectName(QStringLiteral("cloud-library-prerequisite-detail"));
    texts->addWidget(detail);
    column->addLayout(texts);

    if (!isCloudConfigured) return;
    auto* signIn = new QPushButton(QStringLiteral("Sign In for Cloud\u2026"), panel);
    signIn->setObjectName(QStringLiteral("cloud-sign-in"));
    signIn->setAccessibleName(signIn->text());
    StudioSecondaryButtonStyle::apply(signIn);
    connect(signIn, &QPushButton::clicked, signIn, [onRequestCloudAccount] {
        if (onRequestCloudAccount) onRequestCloudAccount();
    });
    column->addWidget(signIn, 0, Qt::AlignLeft);
}

}  // namespace zoduze
