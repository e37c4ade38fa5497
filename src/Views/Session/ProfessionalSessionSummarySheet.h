#pragma once

#include "Domain/Review/Credits.h"
#include "Domain/Song/SongTake.h"
#include "Domain/Writing/SongwritingSession.h"
#include "Views/Common/StudioLabels.h"
#include "Views/Common/ViewBinding.h"

#include <QHash>
#include <QSet>
#include <QUuid>

class QCheckBox;
class QComboBox;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zoduze {

class SongWorkspaceModel;
namespace internal {
class SummaryTakeRow;
}

// The sheet that closes a songwriting session: what the session changed, the takes to carry forward, the
// contributors and the intended hand-off. It works on its own copy of the model's take selection and hands
// it back only when the session is ended. While the recorder records it cannot be ended or dismissed, except
// through "Keep Writing".
class ProfessionalSessionSummarySheet final : public StudioSheet {
    Q_OBJECT
public:
    explicit ProfessionalSessionSummarySheet(SongWorkspaceModel& model, QWidget* parent = nullptr);
    ~ProfessionalSessionSummarySheet() override;

    const QSet<QUuid>& selectedTakeIDs() const { return m_selectedTakeIDs; }
    SessionHandoffIntent intendedHandoff() const { return m_intendedHandoff; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The sheet's parts, top to bottom: the heading with "Keep Writing", the panels of the scrolled body, the
    // hand-off choice under them and the footer with "End & Preserve Session".
    QHBoxLayout* makeHeader(bool narrow);
    QWidget* makeChangesPanel(QWidget* body);
    QWidget* makeTakesPanel(QWidget* body);
    QWidget* makeContributorsPanel(QWidget* body);
    QHBoxLayout* makeHandoffRow(QWidget* body);
    QBoxLayout* makeFooter(bool narrow);
    void refresh();
    // What follows the take rows once they have followed the takes.
    void refreshTakes();
    void endSession();

    SongWorkspaceModel& m_model;
    QSet<QUuid> m_selectedTakeIDs;
    SessionHandoffIntent m_intendedHandoff = SessionHandoffIntent::undecided;

    QPushButton* m_keepWriting;
    QList<QLabel*> m_counts;
    QWidget* m_versionIcon;
    QLabel* m_version;
    QLabel* m_noTakes;
    KeyedList<SongTake, internal::SummaryTakeRow, QUuid> m_takeList;
    QLabel* m_noContributors;
    KeyedList<Contributor, QWidget, QUuid> m_contributorList;
    QComboBox* m_handoff;
    QPushButton* m_end;
};

}  // namespace zoduze
