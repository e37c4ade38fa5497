#pragma once

#include "Domain/Music/DiatonicChords.h"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace zoduze {

// "scale degree 2, ii, chord Dm".
QString displayAccessibilityLabel(const DiatonicChord& chord);

// The button of one diatonic chord of the song's key: its roman numeral and the lyric editor's key for that
// degree, the chord, and with a capo the shape to finger. Disabled it still shows every line.
class ScaleChordButton final : public QAbstractButton {
    Q_OBJECT
public:
    ScaleChordButton(DiatonicChord degree, long long capo, AccidentalPreference preference, bool isEnabled,
                     std::function<void()> action, QWidget* parent = nullptr);

    const DiatonicChord& degree() const { return m_degree; }
    long long capo() const { return m_capo; }
    AccidentalPreference preference() const { return m_preference; }

    // What the button shows, line by line: the numeral with the key hint, the chord, and the shape line when
    // there is a capo.
    QString keyHint() const;
    QString chordText() const;
    std::optional<QString> shapeText() const;
    int lineCount() const { return shapeText() ? 3 : 2; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const DiatonicChord m_degree;
    const long long m_capo;
    const AccidentalPreference m_preference;
};

}  // namespace zoduze
