#pragma once
// "关于": the product logo, name and version, the build stamp and the rights notice, filled in
// once by the constructor, and "关闭". Run modally by its creator. GUI thread only.

#include "ui/dialogs/basedialog.h"

namespace Ui {
class AboutDialog;
}

class AboutDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

    void retranslateUi() override;

    // The rights notice for the given year (the constructor passes the clock's current year).
    static QString rightsNotice(int year);

    Ui::AboutDialog *form() const { return ui; }

private:
    Ui::AboutDialog *ui;
};
