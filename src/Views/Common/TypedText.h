#pragma once

#include "Domain/Coding/Json.h"
#include "Foundation/UserDefaults.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

namespace zoduze {

// A view with fields whose text reaches the song only when the writer presses Return, leaves the field or
// presses the form's button. When its window closes or the program ends, the windows ask it to keep that text
// first, so nothing typed is dropped with the window.
class HoldsTypedText {
public:
    virtual ~HoldsTypedText() = default;

    // Hands on what the fields hold as leaving them would; text that leaving would not hand on (a form not yet
    // added) is kept as a draft that the view offers back when it is next made.
    virtual void keepTypedText() = 0;
};

namespace TypedText {

// Asks `root` and every widget under it that holds typed text to keep it.
inline void keepUnder(QWidget& root)
{
    // Keeping may hand an edit to a model whose answer redraws the page: every holder is found before any
    // keeps, and one that went meanwhile is passed over.
    QList<QPointer<QWidget>> widgets{&root};
    for (QWidget* child : root.findChildren<QWidget*>()) widgets.append(child);
    for (const QPointer<QWidget>& widget : std::as_const(widgets)) {
        if (auto* holder = dynamic_cast<HoldsTypedText*>(widget.data())) holder->keepTypedText();
    }
}

// A draft of typed text, kept in the user's settings under `key` until a view takes it back. False when the
// settings could not be written; the draft then holds for the rest of the session only.
inline bool keepDraft(const QString& key, const Json::Value& draft)
{
    return UserDefaults().setData(key, Json::write(draft, {.indented = false}));
}

// The draft kept under `key` as it reads now, which stays kept; none when there is none. A draft that does not
// read (edited by hand, cut short) is left where it is, and `refusal`, when given, says which one and why.
inline std::optional<Json::Value> readDraft(const QString& key, QString* refusal = nullptr)
{
    UserDefaults defaults;
    const std::optional<QByteArray> kept = defaults.data(key);
    if (!kept) return std::nullopt;
    try {
        return Json::parse(*kept);
    } catch (const Json::DecodingError& error) {
        if (refusal)
            *refusal = QStringLiteral("The draft “%1” in %2 could not be read: %3.")
                           .arg(key, defaults.filePath(), error.detail());
        return std::nullopt;
    }
}

// Removes the draft kept under `key`, once what it held is shown or kept elsewhere.
inline void dropDraft(const QString& key)
{
    UserDefaults().remove(key);
}

// The draft kept under `key`, which is removed; none when there is none or it no longer reads.
inline std::optional<Json::Value> takeDraft(const QString& key)
{
    std::optional<Json::Value> draft = readDraft(key);
    if (draft) dropDraft(key);
    return draft;
}

inline bool hasDraft(const QString& key)
{
    return UserDefaults().data(key).has_value();
}

}  // namespace TypedText

}  // namespace zoduze
