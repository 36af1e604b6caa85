#pragma once
// "购买手柄": the gamepad shop's QR picture (through the picture cache; a fetch that fails leaves
// only "微信扫一扫") for the user to scan. Run modally. GUI thread only.

#include "ui/dialogs/basedialog.h"

namespace Ui {
class QrDialog;
}

class QrDialog : public BaseDialog
{
    Q_OBJECT
public:
    explicit QrDialog(QWidget *parent = nullptr);
    ~QrDialog() override;

    void retranslateUi() override;

    Ui::QrDialog *form() const { return ui; }

private:
    Ui::QrDialog *ui;
};
