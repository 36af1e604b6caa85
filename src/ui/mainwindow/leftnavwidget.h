#pragma once
// LeftNavWidget: the left navigation column of the widget interface: the logo, the program's name
// and version, four checkable page buttons (featured 0, classify 1, my games 2, downloads 3; the
// id is the index of the main window's stack page) and a button that folds the column to icons
// only. The downloads button counts the unfinished downloads as plain text. The fold state is the
// LeftNavFolded setting: read after the first pass of the event loop, written on every fold
// click. The page buttons get their icons with the first click. GUI thread only; the download
// manager's count arrives through a queued connection.

#include <QWidget>
#include <cstddef>

class QAbstractButton;
namespace Ui {
class LeftNavWidget;
}

class LeftNavWidget : public QWidget
{
    Q_OBJECT
public:
    explicit LeftNavWidget(QWidget *parent = nullptr);
    ~LeftNavWidget() override;

    // Icons only and 100 px wide (true), or text beside the icons and 255 px wide.
    void setFolded(bool folded);
    // Puts the indicator beside the checked page button; hidden while none is checked.
    void updateIndicator();

    Ui::LeftNavWidget *form() const { return ui; }
    QWidget *indicator() const { return m_indicator; }

signals:
    void itemChanged(int index);

public slots:
    void on_tbFold_clicked();
    void onDownloadItemsChanged(size_t count);
    void onBgItemButtonClicked(QAbstractButton *button);

private:
    void initWidgets();

    Ui::LeftNavWidget *ui;
    QWidget *m_indicator = nullptr;
};
