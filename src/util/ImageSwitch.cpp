/*
 * Draws an on/off switch from two pictures, flips it on a mouse press and, when bound through
 * IZWidget, reads and writes a field. setButtonStyle() builds both resource paths from the style
 * number, and paintEvent() draws whichever one the checked state selects. load() pulls the bound
 * value without emitting checkedChanged.
 */
#include "util/ImageSwitch.h"

#include "orm/DataCore.h"
#include "orm/Meta_Field.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QSignalBlocker>

ImageSwitch::ImageSwitch(QWidget* parent)
    : QWidget(parent)
{
    setButtonStyle(ButtonStyle_4);
}

QSize ImageSwitch::sizeHint() const
{
    return style == ButtonStyle_4 ? QSize(36, 20) : QSize(87, 28);
}

void ImageSwitch::setChecked(bool isChecked)
{
    // Returns early when the state is unchanged, so checkedChanged fires only on real changes.
    if (checked == isChecked)
        return;
    checked = isChecked;
    update();
    emit checkedChanged(checked);
}

void ImageSwitch::setButtonStyle(ImageSwitch::ButtonStyle buttonStyle)
{
    style = buttonStyle;
    // File numbers start at 1: ButtonStyle_4 (value 3) gives btncheckoff4.png and btncheckon4.png.
    const QString number = QString::number(int(style) + 1);
    const QString folder = QStringLiteral(":/volto/ui/resource/image/imageswitch/");
    imgOffFile = folder + QStringLiteral("btncheckoff") + number + QStringLiteral(".png");
    imgOnFile = folder + QStringLiteral("btncheckon") + number + QStringLiteral(".png");
    updateGeometry();
    update();
}

void ImageSwitch::load()
{
    // Read through the field itself: a member that holds no value leaves the
    // switch as it is.
    const Meta_Field* field = boundField();
    if (!field)
        return;
    const void* object = dynamic_cast<const void*>(boundData());
    if (field->isNull(object))
        return;
    // Blocks signals, so loading a value never emits checkedChanged.
    const QSignalBlocker blocker(this);
    setChecked(field->toVariant(object).toBool());
}

void ImageSwitch::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    setChecked(!checked);
    Meta_Field* field = boundField();
    if (!field)
        return;
    void* object = dynamic_cast<void*>(boundData());
    // Writes only when the field holds a value; a null field stays null even though the switch has
    // flipped.
    if (!field->isNull(object))
        field->setFromVariant(object, QVariant(checked));
}

void ImageSwitch::paintEvent(QPaintEvent*)
{
    QPixmap picture(imageFile());
    if (picture.isNull())
        return;
    // Only oversized pictures are shrunk, keeping their aspect ratio; smaller ones are drawn at
    // their own size, centred.
    if (picture.width() > width() || picture.height() > height())
        picture = picture.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QPoint topLeft((width() - picture.width()) / 2, (height() - picture.height()) / 2);
    painter.drawPixmap(topLeft, picture);
}
