/*
 * Builds, in its constructor alone, a panel with an amber symbol, a title taken from the route and
 * a paragraph on why the content is absent. The cloud configuration flag decides both the
 * paragraph's wording and whether a sign-in button follows. A click on that button runs the
 * callback handed in at construction.
 */
#include "Views/Library/CloudLibraryPrerequisite.h"

#include "DesignSystem/StudioButtonStyle.h"
#include "DesignSystem/StudioMeasures.h"
#include "DesignSystem/StudioPalette.h"
#include "DesignSystem/StudioPanel.h"
#include "DesignSystem/StudioTypography.h"
#include "Views/Common/StudioLabels.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace zoduze {

namespace {

// The panel's padding.
constexpr int prerequisitePadding = 24;

}  // namespace

CloudLibraryPrerequisite::CloudLibraryPrerequisite(const LibraryRoute& route, bool isCloudConfigured,
                                                   std::function<void()> onRequestCloudAccount, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("cloud-library-prerequisite"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(StudioInsets::none, StudioInsets::none, StudioInsets::none, StudioInsets::none);
    auto* panel = new StudioPanel(prerequisitePadding, this);
    outer->addWidget(panel);
    QVBoxLayout* column = panel->contentLayout();
    column->setSpacing(StudioSpacing::block);

    column->addWidget(
        makeSymbol(QStringLiteral("icloud.slash"), StudioSymbolSize::heading, StudioPalette::signalAmber(), panel));
    // A nested layout gives title and detail their own gap, apart from the one the column sets
    // between its parts.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(StudioSpacing::symbolText);
    QLabel* title = makeText(route.title() + QStringLiteral(" needs Zirara Rudez"), StudioTypography::title(),
                             StudioPalette::manuscriptIvory(), panel,
                             QStringLiteral("cloud-library-prerequisite-title"));
    texts->addWidget(title);
    QLabel* detail = makeText(
        isCloudConfigured ? QStringLiteral("Shared projects and review activity appear here after you sign in. Your "
                                           "local songs, Ideas, versions, and exports continue to work without an "
                                           "account.")
                          : QStringLiteral("Zirara Rudez and cloud sync are coming soon. Your local songs, Ideas, "
                                           "versions, and exports remain fully available."),
        StudioTypography::callout(), StudioPalette::manuscriptMuted(), panel,
        QStringLiteral("cloud-library-prerequisite-detail"));
    texts->addWidget(detail);
    column->addLayout(texts);

    // Without a configuration there is nothing to sign in to, so construction ends here with
    // symbol and texts in place. Whatever is added below appears only in the configured case.
    if (!isCloudConfigured) return;
    auto* signIn = new QPushButton(QStringLiteral("Sign In for Cloud\u2026"), panel);
    signIn->setObjectName(QStringLiteral("cloud-sign-in"));
    signIn->setAccessibleName(signIn->text());
    StudioSecondaryButtonStyle::apply(signIn);
    // The lambda keeps its own copy of the callback, since the parameter is gone once the
    // constructor returns, and calling an empty std::function would throw.
    connect(signIn, &QPushButton::clicked, signIn, [onRequestCloudAccount] {
        if (onRequestCloudAccount) onRequestCloudAccount();
    });
    column->addWidget(signIn, 0, Qt::AlignLeft);
}

}  // namespace zoduze
