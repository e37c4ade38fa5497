#pragma once

#include "Views/Common/StudioLabels.h"

#include <array>
#include <functional>
#include <optional>

class QButtonGroup;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QUrl;
class QVBoxLayout;

namespace zoduze {

class StudioAppModel;

enum class BetaFeedbackTopic { bug, unclear, workflow, idea };

inline constexpr std::array allBetaFeedbackTopics{BetaFeedbackTopic::bug, BetaFeedbackTopic::unclear,
                                                  BetaFeedbackTopic::workflow, BetaFeedbackTopic::idea};
QString betaFeedbackTopicText(BetaFeedbackTopic topic);
std::optional<BetaFeedbackTopic> betaFeedbackTopic(const QString& text);

// The beta feedback sheet: a topic, the tester's own words, and three ways out with them (copy the text, open
// a mail draft to the support address, save a local diagnostics file). The system itself sends nothing;
// each action's outcome shows on the status line.
class BetaFeedbackSheet final : public StudioSheet {
    Q_OBJECT
public:
    // Opens a link with the system's handler for its scheme; false when nothing could take it.
    using LinkOpener = std::function<bool(const QUrl&)>;
    // Writes a file whole or throws a StudioError, leaving what was there before.
    using FileWriter = std::function<void(const QString& path, const QByteArray& bytes)>;

    // The address used when the build carries none.
    static const QString fallbackSupportEmail;

    explicit BetaFeedbackSheet(StudioAppModel& appModel, QWidget* parent = nullptr);

    // The build's support address, else `fallbackSupportEmail`.
    static QString supportEmail();
    // The mail draft's link: each value percent-encoded in UTF-8, "&", "+" and line feeds included.
    static QUrl mailLink(BetaFeedbackTopic topic, const QString& feedbackTemplate);
    // The default opener: the desktop's handler, counted as failed when no mail handler is registered.
    static bool openWithSystem(const QUrl& link);

    void setLinkOpener(LinkOpener opener) { m_linkOpener = std::move(opener); }
    void setFileWriter(FileWriter writer) { m_fileWriter = std::move(writer); }

    BetaFeedbackTopic topic() const { return m_topic; }
    void setTopic(BetaFeedbackTopic topic);
    QString notes() const;
    void setNotes(const QString& notes);
    const std::optional<QString>& statusMessage() const { return m_statusMessage; }
    bool statusIsError() const { return m_statusIsError; }

    QString feedbackTemplate() const;
    void copyFeedback();
    void emailFeedback();
    void saveDiagnostics();

private:
    // The sheet's parts under its heading, in the order they stand.
    QVBoxLayout* makeTopicPicker(bool narrow);
    QVBoxLayout* makeNotesEditor();
    QWidget* makePrivacyNote();
    void makeStatusLine();
    QBoxLayout* makeButtons(bool narrow);
    void setStatus(QString message, bool isError);
    void refresh();

    StudioAppModel& m_appModel;
    LinkOpener m_linkOpener;
    FileWriter m_fileWriter;
    BetaFeedbackTopic m_topic = BetaFeedbackTopic::bug;
    std::optional<QString> m_statusMessage;
    bool m_statusIsError = false;
    QButtonGroup* m_topics = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QWidget* m_statusLine = nullptr;
    QLabel* m_statusIcon = nullptr;
    QLabel* m_statusText = nullptr;
    QPushButton* m_copyButton = nullptr;
    QPushButton* m_emailButton = nullptr;
};

}  // namespace zoduze
