#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

// Page buttons under a list: the total count, previous and next, the first
// and last page, up to a given number of numbered buttons with ellipses where
// pages are left out, and a field to type a page number.
class PageNavigator : public QWidget
{
    Q_OBJECT
public:
    explicit PageNavigator(QWidget* parent = nullptr);

    // Builds the buttons for `totalCount` items, `pageSize` per page, at most
    // `maxButtons` page buttons, and shows `firstPage`.
    void init(int totalCount, int pageSize, int firstPage, int maxButtons);

    int currentPage() const { return current; }
    int pageCount() const { return pages; }
    int totalCount() const { return total; }

public slots:
    // Shows the page (clamped to 1 .. pageCount) and emits currentPageChanged.
    void setCurrentPage(int page);

signals:
    void currentPageChanged(int page);

private:
    int total = 0;
    int pages = 0;
    int buttons = 0;
    int current = 0;
    bool leftEllipsis = false;
    bool rightEllipsis = false;
};
