#pragma once

#include "Domain/Writing/SongwritingSession.h"

#include <QDialog>
#include <QHash>
#include <QSet>
#include <QUuid>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zoduze {

class SongWorkspaceModel;

// The sheet that closes a songwriting session: what the session changed, the takes to carry forward, the
// contributors and the intended hand-off. It works on its own copy of the model's take selection and hands
// it back only when the session is ended. While the recorder records it cannot be ended or dismissed, except
// through "Keep Writing".
class ProfessionalSessionSummarySheet final : public QDialog {
    Q_OBJECT
public:
    explicit ProfessionalSessionSummarySheet(SongWorkspaceModel& model, QWidget* parent = nullptr);

    const QSet<QUuid>& selectedTakeIDs() const { return m_selectedTakeIDs; }
    SessionHandoffIntent intendedHandoff() const { return m_intendedHandoff; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void refresh();
    void rebuildTakes();
    void rebuildContributors();
    void endSession();

    SongWorkspaceModel& m_model;
    QSet<QUuid> m_selectedTakeIDs;
    SessionHandoffIntent m_intendedHandoff = SessionHandoffIntent::undecided;

    QPushButton* m_keepWriting;
    QList<QLabel*> m_counts;
    QLabel* m_versionIcon;
    QLabel* m_version;
    QVBoxLayout* m_takes;
    QHash<QUuid, QCheckBox*> m_takeBoxes;
    QHash<QUuid, QLabel*> m_sessionMarks;
    QVBoxLayout* m_contributors;
    QComboBox* m_handoff;
    QPushButton* m_end;
};

}  // namespace zoduze
