#pragma once
// The platform's input method, scripted: it composes text in the focused
// widget as a real one does (preedit events), commits it when the widget asks,
// and records what the widget tells it, read back as a real one reads it.

#include <QRectF>
#include <QString>
#include <qpa/qplatforminputcontext.h>

namespace kuvo::test {

class ScriptedInputMethod : public QPlatformInputContext {
public:
    ScriptedInputMethod();           // takes the platform's place
    ~ScriptedInputMethod() override; // gives it back

    // Shows text as the composition in the focused widget.
    void compose(const QString &text);
    const QString &composing() const { return composing_; }
    // Whether it commits its composition when the widget asks; without, the
    // composition stays until reset.
    bool commitsWhenAsked = true;
    int resets = 0;

    // What the widget told since forget(): the queries it named, and what
    // they answered when last named (the cursor rectangle in the focus
    // window's coordinates).
    struct Told {
        Qt::InputMethodQueries queries;
        QRectF cursorRectangle;
        int cursorPosition = -1;
        int anchorPosition = -1;
        QString surroundingText;
    };
    const Told &told() const { return told_; }
    void forget() { told_ = {}; }

    bool isValid() const override { return true; }
    void update(Qt::InputMethodQueries queries) override;
    void commit() override;
    void reset() override;

private:
    QString composing_;
    Told told_;
};

} // namespace kuvo::test
