#pragma once

#include "logic/common/ContextContainer.h"

#include "ui_SubtitleWidget.h"

#include <QWidget>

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

    void setContext(DeviceContext* context) override;
    void placeOnScreen();
    void applySettings();
    void setText1(const QString& text);
    void setText2(const QString& text);
    void setPreview(bool preview);

    // For tests.
    QLabel* textLabel() const { return form.lbText1; }
    QLabel* translationLabel() const { return form.lbText2; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Ui::BrethWindowClass form;
    bool preview = false;
};
