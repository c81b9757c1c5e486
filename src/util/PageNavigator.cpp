/*
 * Builds a pager row of fixed-size buttons in one horizontal layout and keeps it in step with a
 * current page. init() computes the page count and the button count, and grows or shrinks the
 * middle buttons that sit after the left ellipsis. It then calls setCurrentPage(), which clamps
 * the page, decides which ellipses show, renumbers the middle buttons and marks the current one
 * through a dynamic property the style sheet matches. Every click and every Return in the page
 * field goes through setCurrentPage(), which emits currentPageChanged.
 */
#include "util/PageNavigator.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

namespace {
constexpr int ButtonSize = 30;
constexpr int PageFieldWidth = 50;
constexpr int LargestPage = 10000;
// Dynamic property name matched by the QPushButton[currentPage="true"] rule in the constructor's
// style sheet.
const char* const CurrentPageProperty = "currentPage";

QPushButton* makeButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFixedSize(ButtonSize, ButtonSize);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}
} // namespace

PageNavigator::PageNavigator(QWidget* parent)
    : QWidget(parent)
{
    setStyleSheet(QStringLiteral("QPushButton{border: 1px solid #DCDCDC; background: #FFFFFF;border-radius: 4px;}"
                                 "QPushButton:hover{background: #e7e7e7;}"
                                 "QPushButton[currentPage=\"true\"]{background: #1A79FF;color:#FFF}"));
    setFixedHeight(ButtonSize);

    layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    countLabel = new QLabel(this);
    previousButton = makeButton(QString(), this);
    previousButton->setIcon(QIcon(QStringLiteral(":/qss/volto/add_left.png")));
    firstButton = makeButton(QStringLiteral("1"), this);
    leftEllipsisButton = makeButton(QStringLiteral("..."), this);
    rightEllipsisButton = makeButton(QStringLiteral("..."), this);
    lastButton = makeButton(QString(), this);
    nextButton = makeButton(QString(), this);
    nextButton->setIcon(QIcon(QStringLiteral(":/qss/volto/add_right.png")));

    goToLabel = new QLabel(tr("前往"), this);
    pageEdit = new QLineEdit(this);
    pageEdit->setFixedSize(PageFieldWidth, ButtonSize);
    pageEdit->setAlignment(Qt::AlignCenter);
    // The validator only stops numbers outside 1 to LargestPage; setCurrentPage() still clamps to
    // the real page count.
    pageEdit->setValidator(new QIntValidator(1, LargestPage, pageEdit));
    pageEdit->setStyleSheet(QStringLiteral("QLineEdit{border-radius: 4px;border: 1px solid #dcdfe6;}"));
    pageEdit->installEventFilter(this);
    pageLabel = new QLabel(tr("页"), this);

    layout->addWidget(countLabel);
    layout->addWidget(previousButton);
    layout->addWidget(firstButton);
    layout->addWidget(leftEllipsisButton);
    // The middle page buttons go here (init).
    layout->addWidget(rightEllipsisButton);
    layout->addWidget(lastButton);
    layout->addWidget(nextButton);
    layout->addWidget(goToLabel);
    layout->addWidget(pageEdit);
    layout->addWidget(pageLabel);
    layout->addStretch();

    connect(previousButton, &QPushButton::clicked, this, [this] { setCurrentPage(current - 1); });
    connect(nextButton, &QPushButton::clicked, this, [this] { setCurrentPage(current + 1); });
    connect(leftEllipsisButton, &QPushButton::clicked, this, [this] { setCurrentPage(current - ellipsisStep()); });
    connect(rightEllipsisButton, &QPushButton::clicked, this, [this] { setCurrentPage(current + ellipsisStep()); });
    connect(firstButton, &QPushButton::clicked, this, [this] { setCurrentPage(1); });
    connect(lastButton, &QPushButton::clicked, this, [this] { setCurrentPage(pages); });

    // Starts with zero items: one page, one button, and page 1 current.
    init(0, 1, 1, 1);
}

void PageNavigator::init(int totalCount, int pageSize, int firstPage, int maxButtons)
{
    // Negative totals and page sizes below 1 are clamped first. Example: 95 items at 10 per page
    // give (95 + 9) / 10 = 10 pages.
    total = std::max(totalCount, 0);
    const int size = std::max(pageSize, 1);
    // In 64 bits: a total near the largest int must not overflow.
    pages = static_cast<int>((static_cast<qint64>(total) + size - 1) / size);
    // The button count includes first and last and never exceeds the pages shown: 3 pages with
    // maxButtons 7 give 3.
    buttons = std::min(std::max(maxButtons, 1), shownPages());

    countLabel->setText(tr("共%1条").arg(total));
    lastButton->setText(QString::number(pages));
    lastButton->setVisible(pages >= 2);

    // First and last are fixed buttons, so the rest are middle ones: buttons 7 gives 5.
    const int middleCount = std::max(buttons - 2, 0);
    while (middleButtons.size() > middleCount)
        delete middleButtons.takeLast();
    while (middleButtons.size() < middleCount) {
        QPushButton* button = makeButton(QString(), this);
        // Each new button goes after the left ellipsis and the middle buttons already placed,
        // which keeps them in order.
        layout->insertWidget(layout->indexOf(leftEllipsisButton) + 1 + middleButtons.size(), button);
        // The page is read from the button text at click time, because setCurrentPage() renumbers
        // the buttons.
        connect(button, &QPushButton::clicked, this, [this, button] { setCurrentPage(button->text().toInt()); });
        middleButtons.append(button);
    }

    setCurrentPage(firstPage);
}

void PageNavigator::setCurrentPage(int page)
{
    const int n = shownPages();
    const int c = std::min(std::max(page, 1), n);
    current = c;
    pageEdit->setText(QString::number(c));

    // Example with 17 pages and buttons 7: half is 3, so the left ellipsis shows when c > 4 and
    // the right one when c < 14; page 9 shows both. When every page fits, neither shows.
    const int half = (buttons - 1) / 2;
    if (buttons < n) {
        leftEllipsis = c > buttons - half;
        rightEllipsis = c < n - half;
    } else {
        leftEllipsis = false;
        rightEllipsis = false;
    }

    // The numbers of the middle buttons: first .. last.
    int first = 2;
    int last = n - 1;
    if (leftEllipsis && rightEllipsis) {
        const int h = buttons / 2;
        // With both ellipses the middle centres on the current page: buttons 7 gives h 3, so page
        // 9 shows 7..11.
        first = c - (h - 1);
        last = c + (h - 1);
    } else if (rightEllipsis) {
        // Only the right ellipsis: the middle runs from 2 to buttons-1, which is 2..6 for buttons
        // 7.
        last = buttons - 1;
    } else if (leftEllipsis) {
        // Only the left ellipsis: the middle ends at n-1, so 17 pages with buttons 7 show 12..16.
        first = n - buttons + 2;
    }

    for (int i = 0; i < middleButtons.size(); ++i) {
        const int number = first + i;
        middleButtons.at(i)->setText(QString::number(number));
        middleButtons.at(i)->setVisible(number <= last);
    }
    leftEllipsisButton->setVisible(leftEllipsis);
    rightEllipsisButton->setVisible(rightEllipsis);

    markCurrent(firstButton, 1 == c);
    for (QPushButton* button : qAsConst(middleButtons))
        markCurrent(button, button->text().toInt() == c);
    // The last button counts only with at least two pages; with a single page the first button is
    // the current one.
    markCurrent(lastButton, pages >= 2 && pages == c);

    previousButton->setEnabled(c > 1);
    previousButton->setCursor(c > 1 ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    nextButton->setEnabled(c < n);
    nextButton->setCursor(c < n ? Qt::PointingHandCursor : Qt::ForbiddenCursor);

    emit currentPageChanged(c);
}

QStringList PageNavigator::visibleButtonTexts() const
{
    QStringList texts;
    const QList<QPushButton*> shown = visibleButtons();
    for (const QPushButton* button : shown)
        texts.append(button->text());
    return texts;
}

QList<QPushButton*> PageNavigator::visibleButtons() const
{
    QList<QPushButton*> shown {firstButton};
    // isHidden reflects setVisible even before the navigator is shown, which isVisible would not.
    if (!leftEllipsisButton->isHidden())
        shown.append(leftEllipsisButton);
    for (QPushButton* button : middleButtons) {
        if (!button->isHidden())
            shown.append(button);
    }
    if (!rightEllipsisButton->isHidden())
        shown.append(rightEllipsisButton);
    if (!lastButton->isHidden())
        shown.append(lastButton);
    return shown;
}

bool PageNavigator::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == pageEdit && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            bool ok = false;
            const int typed = pageEdit->text().toInt(&ok);
            // Text that is not a number shows the current page again. Returning true keeps the key
            // from reaching the field.
            setCurrentPage(ok ? typed : current);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int PageNavigator::shownPages() const
{
    // No items still show page 1.
    return std::max(pages, 1);
}

// Moves by the number of middle buttons, at least 1: buttons 7 makes an ellipsis jump 5 pages.
int PageNavigator::ellipsisStep() const
{
    return std::max(buttons - 2, 1);
}

void PageNavigator::markCurrent(QPushButton* button, bool isCurrent)
{
    button->setProperty(CurrentPageProperty, isCurrent ? QStringLiteral("true") : QStringLiteral("false"));
    // A new style sheet makes the style read the property again.
    button->setStyleSheet(QStringLiteral("/**/"));
}
