#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

class QHBoxLayout;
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
    // The page buttons (ellipses included) that are shown, left to right,
    // and their texts, for example {"1", "...", "7", "8", "9", "10", "11",
    // "...", "17"}.
    QList<QPushButton*> visibleButtons() const;
    QStringList visibleButtonTexts() const;
    QPushButton* previousPageButton() const { return previousButton; }
    QPushButton* nextPageButton() const { return nextButton; }
    QLineEdit* pageField() const { return pageEdit; }
    QLabel* totalLabel() const { return countLabel; }

public slots:
    // Shows the page (clamped to 1 .. pageCount) and emits currentPageChanged.
    void setCurrentPage(int page);

signals:
    void currentPageChanged(int page);

protected:
    // Return or Enter in the page field goes to the typed page.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The pages the buttons show: the page count, at least 1.
    int shownPages() const;
    // How far an ellipsis moves.
    int ellipsisStep() const;
    static void markCurrent(QPushButton* button, bool isCurrent);

    QHBoxLayout* layout = nullptr;
    QLabel* countLabel = nullptr;
    QPushButton* previousButton = nullptr;
    QPushButton* firstButton = nullptr;
    QPushButton* leftEllipsisButton = nullptr;
    QList<QPushButton*> middleButtons;
    QPushButton* rightEllipsisButton = nullptr;
    QPushButton* lastButton = nullptr;
    QPushButton* nextButton = nullptr;
    QLabel* goToLabel = nullptr;
    QLineEdit* pageEdit = nullptr;
    QLabel* pageLabel = nullptr;

    int total = 0;
    int pages = 0;
    int buttons = 0;
    int current = 0;
    bool leftEllipsis = false;
    bool rightEllipsis = false;
};
