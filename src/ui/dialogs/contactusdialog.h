#pragma once
// "联系我们": the portal's contact record (web site, QQ group, customer-service QQ, e-mail). The
// copy buttons, or a left click on a value, put that value on the clipboard; the web site button
// opens its address in the browser when it is an http(s) address. Built from a record that
// arrived (the caller fetches it); run modally. GUI thread only.

#include "ui/dialogs/basedialog.h"

namespace Ui {
class ContactUsDialog;
}
namespace dadezo {
struct ContactInfo;
}

class ContactUsDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit ContactUsDialog(const dadezo::ContactInfo &info, QWidget *parent = nullptr);
    ~ContactUsDialog() override;

    bool eventFilter(QObject *watched, QEvent *event) override;

    Ui::ContactUsDialog *form() const { return ui; }

private slots:
    void on_tbCopyEmail_clicked();
    void on_tbCopyQQ_clicked();
    void on_tbCopyQQGroup_clicked();
    void on_btnWebSite_clicked();

private:
    void copyText(const QString &text);

    Ui::ContactUsDialog *ui;
};
