#pragma once

#include "Views/Common/FilePanel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zoduze::testing {

// The program's file panels answered by the test: while it lives it is the panel in use. Each panel asked for
// is recorded, then answered by the test's answer function, or by cancelling when there is none; a question
// about a choice is answered with `confirms`. The real open panel stays open on a choice with a path its
// request refuses; here the user then cancels it.
class ScriptedFilePanel final : public FilePanel {
public:
    ScriptedFilePanel() { FilePanel::setShared(this); }
    ~ScriptedFilePanel() override { FilePanel::setShared(nullptr); }
    ScriptedFilePanel(const ScriptedFilePanel&) = delete;
    ScriptedFilePanel& operator=(const ScriptedFilePanel&) = delete;

    QList<SavePanelRequest> saveRequests;
    QList<OpenPanelRequest> openRequests;
    std::function<std::optional<QString>(const SavePanelRequest&)> answerSave;
    std::function<std::optional<QStringList>(const OpenPanelRequest&)> answerOpen;
    // The questions asked about a choice, in order, and the answer to each: "No" unless the test says "Yes".
    QStringList questions;
    bool confirms = false;

    // Answers every save panel with `path`, or every open panel with `paths`.
    void saveTo(QString path)
    {
        answerSave = [path](const SavePanelRequest&) { return std::optional<QString>(path); };
    }
    void choose(QStringList paths)
    {
        answerOpen = [paths](const OpenPanelRequest&) { return std::optional<QStringList>(paths); };
    }

    int panelCount() const { return int(saveRequests.size() + openRequests.size()); }

    std::optional<QString> save(QWidget*, const SavePanelRequest& request) override
    {
        saveRequests.append(request);
        return answerSave ? answerSave(request) : std::nullopt;
    }

    bool confirm(QWidget*, const QString& question) override
    {
        questions.append(question);
        return confirms;
    }

    std::optional<QStringList> open(QWidget*, const OpenPanelRequest& request) override
    {
        openRequests.append(request);
        if (!answerOpen) return std::nullopt;
        std::optional<QStringList> chosen = answerOpen(request);
        if (!chosen) return std::nullopt;
        if (chosen->isEmpty()) return std::nullopt;
        for (const QString& path : *chosen) {
            if (request.accepts && !request.accepts(path)) return std::nullopt;
        }
        return chosen;
    }
};

}  // namespace zoduze::testing
