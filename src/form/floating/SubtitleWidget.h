#pragma once

#include "logic/common/ContextContainer.h"

#include <QWidget>

#include <memory>

class QLabel;

namespace Ui {
class BrethWindowClass;
}

// The floating subtitle bar of a live-subtitle run: the recognised speech above
// and its translation below, across the bottom of the screen that holds the
// cursor. Fonts and colours come from the remote's settings.
class SubtitleWidget : public QWidget, public ContextContainer
{
    Q_OBJECT
public:
    static constexpr int Height = 200;
    static constexpr int SideMargin = 40;
    static constexpr int BackgroundAlpha = 125;

    explicit SubtitleWidget(QWidget* parent = nullptr);
    ~SubtitleWidget() override;

    void setContext(DeviceContext* context) override;
    void placeOnScreen();
    void applySettings();
    void setText1(const QString& text);
    void setText2(const QString& text);
    void setPreview(bool preview);

    // For tests.
    QLabel* textLabel() const;
    QLabel* translationLabel() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The width a line of `label` may take: `limit`, or less when the label
    // is narrower.
    int lineWidth(QLabel* label, int limit);
    // The width of the recognised line, and of the translated one, which
    // ends 20 pixels earlier.
    int textWidth();
    int translationWidth();

    // The generated form; its header is private to the library.
    std::unique_ptr<Ui::BrethWindowClass> form;
    bool preview = false;
};
