#pragma once
// A status bar made of text panels with a lowered bevel. Each panel keeps its
// given width, and grows to show its whole text when that is wider. Panels
// stand side by side from the left. In a bar too narrow for all of them the
// elastic panel, if there is one, gives up room first, down to its least
// width; then the bar cuts off the last panels at its right end (before the
// size grip). No panel is ever drawn over another.

#include <QLabel>
#include <QList>
#include <QWidget>

class QSizeGrip;

namespace kuvo {

class TStatusPanel : public QLabel {
public:
    TStatusPanel(int width, Qt::Alignment alignment, QWidget *parent);
    QString Text() const { return text(); }
    void setText(const QString &text);
    // The width it asks for: its given one, or its text's when wider.
    int preferredWidth() const { return preferred_; }
    // Lets the bar make it narrower, to least, where room is short (its
    // text then shows cut off).
    void setElastic(int least);
    int leastWidth() const { return least_; }

protected:
    void changeEvent(QEvent *event) override;

private:
    void fitText();
    // Has the bar place its panels again, this one's width changed.
    void movePanelsAlong();
    int width_;
    int preferred_ = 0;
    int least_ = -1; // -1: not elastic
};

class TStatusBar : public QWidget {
public:
    explicit TStatusBar(QWidget *parent, bool sizeGrip);
    TStatusPanel *addPanel(const QString &text, int width, Qt::Alignment alignment = Qt::AlignLeft);
    TStatusPanel *Panels(int index) const { return panels_.at(index); }
    int panelCount() const { return int(panels_.size()); }

    // Places the panels: when the bar is resized or a panel's width changes.
    void placePanels();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    // Holds the panels and clips them where the bar ends.
    QWidget *strip_ = nullptr;
    QList<TStatusPanel *> panels_;
    QSizeGrip *grip_ = nullptr;
};

} // namespace kuvo
