#pragma once
// "意见反馈": a description (at most 200 characters), an optional mobile and QQ number and up to
// three pictures of at most 5 MiB. "确定" bundles the log's tail and the last crash dump into a
// ZIP archive in the temporary folder, uploads it and the pictures, then sends the feedback that
// refers to them. Each step stops at the first failed upload and says so, leaving the bundle in
// place; the bundle (log copy, crash dump, archive) is deleted only once the portal accepted the
// feedback. The portal calls wait in nested event loops under a busy overlay. Run modally.
// GUI thread only.

#include "ui/dialogs/basedialog.h"

#include <QStringList>
#include <array>
#include <functional>

namespace Ui {
class FeedbackDialog;
}
class QLabel;

class FeedbackDialog : public BaseDialog
{
    Q_OBJECT
public:
    static constexpr int kMaxPictures = 3;
    static constexpr qint64 kMaxPictureBytes = 5242880;
    static constexpr int kMaxDescription = 200;

    explicit FeedbackDialog(QWidget *parent = nullptr);
    ~FeedbackDialog() override;

    // The multi-file chooser (caption, folder, filter) → chosen files; the system's by default,
    // tests put their own.
    static std::function<QStringList(const QString &, const QString &, const QString &)> chooseFiles;

    // The pictures held, in tile order.
    QStringList pictures() const;
    QLabel *tile(int index) const { return m_tiles[static_cast<size_t>(index)]; }
    QLabel *pictureCounter() const { return m_pictureCounter; }
    QLabel *characterCounter() const { return m_characterCounter; }
    QWidget *addTile() const { return m_addTile; }
    Ui::FeedbackDialog *form() const { return ui; }

    bool eventFilter(QObject *watched, QEvent *event) override;
    void retranslateUi() override;

public slots:
    void on_edtDesc_textChanged();
    void on_btnOk_clicked();
    void onItemRemoved(QLabel *lbl, int index);
    void onItemAdded();

private:
    void updatePictureCounter();

    Ui::FeedbackDialog *ui;
    std::array<QLabel *, kMaxPictures> m_tiles{};
    std::array<QString, kMaxPictures> m_paths;
    QWidget *m_addTile = nullptr;
    QLabel *m_pictureCounter = nullptr;
    QLabel *m_characterCounter = nullptr;
};
