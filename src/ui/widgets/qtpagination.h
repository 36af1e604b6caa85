#pragma once
// The page selector under a list: "<", page numbers with "..." gaps, ">". The owner sets
// pageSize, total and currentPage, then calls updateButtons(); the page the user picks comes
// back through the signals. GUI thread only.

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QToolButton;

class QtPagination : public QWidget
{
    Q_OBJECT
public:
    // Dynamic property of every page button: 0 a page number, -1 the left jump ("..." that goes
    // back), +1 the right jump.
    static constexpr const char *kBigStepProperty = "PROP_BIG_STEP";
    static constexpr int kButtonSize = 32;

    explicit QtPagination(QWidget *parent = nullptr);

    int pageSize = 10;
    QString prevText = QStringLiteral("<");
    QString nextText = QStringLiteral(">");
    int total = 0;
    // Page numbers shown when not every page fits, the first and the last included.
    int pagerCount = 7;
    int currentPage = 1; // 1-based

    // ceil(total / pageSize); 0 when either is 0 or less.
    int pages() const;
    // 1: every page fits; 2: current near the start (1 2 3 4 5 6 ... 20); 3: in the middle
    // (1 ... 8 9 10 11 12 ... 20); 4: near the end (1 ... 15 16 17 18 19 20).
    int pagerMode() const;
    // Lays the buttons out and labels them for the current fields.
    void updateButtons();

    QSize sizeHint() const override;

    // The page buttons between "<" and ">", left to right (for owners' styling and tests).
    QList<QToolButton *> pageButtons() const;
    QToolButton *prevButton() const { return prev_; }
    QToolButton *nextButton() const { return next_; }

signals:
    void sizeChanged();
    void currentChanged(int page);
    void changed(int page);
    void prevClicked(int page);
    void nextClicked(int page);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int pageButtonCount(int mode) const;
    QToolButton *makeButton();
    void onPageClicked(QToolButton *button);
    void onPrevClicked();
    void onNextClicked();
    // "<<" / ">>" on the jump button under localPos (when the mouse is over the pager at all),
    // "..." on the other.
    void updateJumpTexts(QPoint localPos, bool mouseInside);

    QHBoxLayout *layout_ = nullptr;
    QToolButton *prev_ = nullptr;
    QToolButton *next_ = nullptr;
    QToolButton *leftJump_ = nullptr;
    QToolButton *rightJump_ = nullptr;
};
