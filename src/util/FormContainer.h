#pragma once

#include "util/IZContainer.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <QWidget>

class FormItem;
class LasserControlSetting;
struct DeviceContext;

// A widget holding form rows whose editors share its data objects. Each
// adding operation makes a row owned by the container; the caller places it
// in a layout.
class FormContainer : public QWidget, public IZContainer
{
    Q_OBJECT
public:
    explicit FormContainer(QWidget* parent = nullptr);
    ~FormContainer() override;

    FormItem* addCheckItem(const QString& text, Qt::CheckState checkState, const QStringList& fieldNames);
    FormItem* addColorItem(const QString& label, const QStringList& fieldNames);
    FormItem* addComboItem(
        const QString& label, const QStringList& texts, const QList<QVariant>& datas, const QStringList& fieldNames);
    FormItem* addSwitchItem(const QString& label, const QStringList& fieldNames);
    // Keeps the row and binds its editor (see FormItem::editor) to
    // `fieldNames`, with this container's data objects.
    FormItem* addItem(FormItem* item, const QStringList& fieldNames);

    // The remote's settings become the only data object, and are shown.
    // Returns them; null (and nothing changes) without a context or settings.
    LasserControlSetting* bindContext(DeviceContext* context);

    QVector<FormItem*> items() const { return formItems; }

private:
    // Forgets a row, and its editor, when it is destroyed.
    void forget(FormItem* item, IZWidget* editor);

    QVector<FormItem*> formItems;
};
