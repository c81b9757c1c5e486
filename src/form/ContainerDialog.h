#pragma once

#include <QDialog>
#include <QPointer>

class QGridLayout;

// A plain dialog that hosts one page (settings, guide, about, the share
// pop-up of the record list): the page fills it and fixes its size.
class ContainerDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ContainerDialog(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    // Takes the page over (re-parented into the dialog), lays it out and
    // gives the dialog the page's size. A page set earlier is deleted.
    void setWidget(QWidget* page);
    QWidget* widget() const { return page; }

private:
    QGridLayout* gridLayout = nullptr;
    QPointer<QWidget> page;
};
