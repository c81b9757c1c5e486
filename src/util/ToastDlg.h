#pragma once

#include <QColor>
#include <QDialog>

class QLabel;

// The window of a toast: one line of white text on a coloured band, and a
// small close mark that hides it when clicked. It never takes the focus.
class ToastDlg : public QDialog
{
    Q_OBJECT
public:
    explicit ToastDlg(QWidget* parent = nullptr);

    // 0 information (grey), 1 error (orange), anything else warning (red,
    // slightly transparent).
    static QColor colourOf(int type);

    void setType(int type);
    int type() const { return kind; }
    void setText(const QString& text);
    QString text() const;
    // Bottom centre of the available area of the screen under the cursor.
    void placeOnScreen();

    QLabel* messageLabel() const { return labText; }
    QLabel* closeLabel() const { return labClose; }

signals:
    void closeClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QLabel* labText = nullptr;
    QLabel* labClose = nullptr;
    int kind = 0;
};
