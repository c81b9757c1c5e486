#pragma once

#include "util/IZWidget.h"

#include <QWidget>

// An on/off switch drawn from two pictures; a mouse press flips it. Bound to
// a boolean member, it shows the member and writes each flip into it.
class ImageSwitch : public QWidget, public IZWidget
{
    Q_OBJECT
    Q_PROPERTY(bool isChecked READ isChecked WRITE setChecked NOTIFY checkedChanged)
    Q_PROPERTY(ButtonStyle buttonStyle READ buttonStyle WRITE setButtonStyle)
public:
    enum ButtonStyle { ButtonStyle_1 = 0, ButtonStyle_2 = 1, ButtonStyle_3 = 2, ButtonStyle_4 = 3 };
    Q_ENUM(ButtonStyle)

    explicit ImageSwitch(QWidget* parent = nullptr);

    bool isChecked() const { return checked; }
    ButtonStyle buttonStyle() const { return style; }
    // The picture shown now.
    QString imageFile() const { return checked ? imgOnFile : imgOffFile; }
    QString imageOffFile() const { return imgOffFile; }
    QString imageOnFile() const { return imgOnFile; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    void load() override;

public slots:
    void setChecked(bool isChecked);
    void setButtonStyle(ImageSwitch::ButtonStyle buttonStyle);

signals:
    void checkedChanged(bool checked);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool checked = false;
    ButtonStyle style = ButtonStyle_4;
    QString imgOffFile;
    QString imgOnFile;
};
