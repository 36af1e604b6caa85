#pragma once
// One runtime component on the settings dialog's component page: its name, description and
// installed state, and one button that downloads and installs it, or repairs it (a fresh task)
// when it is installed. The button is a ProgressButton bound to the component's item (type 4,
// the component's id) and follows the download manager's reports by itself.
//
// GUI thread only. Made by the settings dialog, which emits installFinished when the card's task
// has finished.

#include "portal/records.h"

#include <QWidget>

class ProgressButton;
namespace Ui {
class ModuleItemWidget;
}

class ModuleItemWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ModuleItemWidget(const dadezo::ModuleInfo &info, QWidget *parent = nullptr);
    ~ModuleItemWidget() override;

    // 0 not installed, 1 installed, any other value downloading: state text, its style and the
    // button's state.
    void setStatus(int status);

    ProgressButton *installButton() const;

    dadezo::ModuleInfo module;

signals:
    void installFinished();

public slots:
    void onInstallFinished();

private slots:
    void on_btnInstall_clicked();

private:
    Ui::ModuleItemWidget *ui;
};
