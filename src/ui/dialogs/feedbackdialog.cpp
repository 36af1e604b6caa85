/*
 * Builds the feedback form and runs its submission. The constructor adds a character counter
 * inside the description field, digit-only validators for the phone and QQ fields, and a row of
 * hidden picture tiles plus an add tile whose press reaches onItemAdded through eventFilter.
 * m_paths and m_tiles share one index: an empty path marks a free slot, and pictures() lists the
 * held paths in slot order. on_btnOk_clicked zips and uploads the log bundle, uploads the pictures
 * and sends the feedback, calling processEvents between the steps so the busy overlay can paint.
 */
#include "ui/dialogs/feedbackdialog.h"

#include "corekit/fileutil.h"
#include "download/ziputil.h"
#include "portal/lmhttp.h"
#include "ui/widgets/loadingwidget2.h"
#include "ui_feedbackdialog.h"
#include "utils/appconfig.h"
#include "utils/apppaths.h"
#include "utils/apputil2.h"
#include "utils/lmutil.h"
#include "utils/spdlogutil.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpressionValidator>
#include <QTextCursor>
#include <QToolButton>
#include <QVBoxLayout>
#include <spdlog/spdlog.h>

#include <filesystem>

namespace fs = std::filesystem;

// The default chooser is the system's multi-file dialog with no parent; onItemAdded treats an
// empty function as choosing nothing.
std::function<QStringList(const QString &, const QString &, const QString &)> FeedbackDialog::chooseFiles =
    [](const QString &caption, const QString &folder, const QString &filter) {
        return QFileDialog::getOpenFileNames(nullptr, caption, folder, filter);
    };

namespace {

// The file the log's file sink writes now; "" without a log file.
std::string currentLogFile()
{
    // With no file sink the name is empty.
    if (!logFileSink)
        return {};
    return logFileSink->filename(); // taken under the sink's own lock
}

void letEventsRun()
{
    // Runs pending events, such as painting the busy overlay, between the blocking steps of
    // on_btnOk_clicked.
    QCoreApplication::processEvents();
}

} // namespace

FeedbackDialog::FeedbackDialog(QWidget *parent) : BaseDialog(parent), ui(new Ui::FeedbackDialog)
{
    ui->setupUi(this);
    setWindowTitle(tr("意见反馈"));
    initTitleBar(ui->wigTitleBar);

    // The counter is a child of the description field and is held in its bottom-right corner by
    // the layout below; its start text, 0/200, matches an empty field.
    m_characterCounter = new QLabel(QStringLiteral("0/%1").arg(kMaxDescription), ui->edtDesc);
    m_characterCounter->setObjectName(QStringLiteral("lblCharacterCount"));
    m_characterCounter->setFixedSize(100, 20);
    m_characterCounter->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    m_characterCounter->setContentsMargins(0, 0, 6, 4); // clear of the field's border
    auto *counterLayout = new QHBoxLayout(ui->edtDesc);
    counterLayout->setContentsMargins(0, 0, 0, 0);
    counterLayout->addWidget(m_characterCounter, 0, Qt::AlignRight | Qt::AlignBottom);

    // Only digit strings are accepted: the phone pattern is exactly 11 digits and QQ 5 to 11, so a
    // longer input is refused as it is typed, while fewer digits stay as intermediate text that
    // text() still returns.
    ui->edtPhone->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{11}")), this));
    ui->edtQQ->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{5,11}")), this));

    auto *row = new QHBoxLayout(ui->wigAttachments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(9);
    // One tile per picture slot, hidden until a picture fills it; its remove button passes the
    // tile and its slot index to onItemRemoved.
    for (int i = 0; i < kMaxPictures; ++i) {
        auto *tile = new QLabel(ui->wigAttachments);
        tile->setObjectName(QStringLiteral("lblItem%1").arg(i + 1));
        tile->setFixedSize(100, 100);
        tile->setScaledContents(true);
        // The selector names the tile's own object name, so the border is drawn on the tile and
        // not on the remove button inside it.
        tile->setStyleSheet(QStringLiteral("#%1 { border: 1px solid rgba(255, 255, 255, 0.2); }").arg(tile->objectName()));
        tile->hide();
        auto *tileLayout = new QHBoxLayout(tile);
        tileLayout->setContentsMargins(0, 2, 2, 0);
        auto *remove = new QToolButton(tile);
        remove->setObjectName(QStringLiteral("tbRemove"));
        remove->setIcon(QIcon(QStringLiteral(":/icon/ic_remove_dark.svg")));
        remove->setIconSize(QSize(18, 18));
        remove->setAutoRaise(true);
        tileLayout->addWidget(remove, 0, Qt::AlignRight | Qt::AlignTop);
        connect(remove, &QToolButton::clicked, this, [this, tile, i] { onItemRemoved(tile, i); });
        row->addWidget(tile, 0, Qt::AlignLeft | Qt::AlignVCenter);
        m_tiles[static_cast<size_t>(i)] = tile;
    }
    m_addTile = new QWidget(ui->wigAttachments);
    m_addTile->setObjectName(QStringLiteral("updater"));
    m_addTile->setAttribute(Qt::WA_StyledBackground, true);
    m_addTile->setFixedSize(100, 100);
    m_addTile->setCursor(Qt::PointingHandCursor);
    // A Theme value of 2 is taken as dark and gets a light dashed border; any other value, or no
    // appConfig, gets a dark one.
    const bool dark = appConfig && appConfig->Theme == 2;
    m_addTile->setStyleSheet(dark ? QStringLiteral("#updater { border: 1px dashed rgba(255, 255, 255, 0.2); }")
                                  : QStringLiteral("#updater { border: 1px dashed rgba(53, 56, 77, 0.2); }"));
    auto *addLayout = new QVBoxLayout(m_addTile);
    auto *add = new QLabel(m_addTile);
    add->setObjectName(QStringLiteral("lblAdd"));
    add->setPixmap(QIcon(QStringLiteral(":/icon/ic_add_24px.svg")).pixmap(QSize(60, 60)));
    add->setFixedSize(60, 60);
    add->setScaledContents(true);
    addLayout->addWidget(add, 1, Qt::AlignCenter);
    m_pictureCounter = new QLabel(QStringLiteral("0/%1").arg(kMaxPictures), m_addTile);
    m_pictureCounter->setObjectName(QStringLiteral("lblPictureCount"));
    m_pictureCounter->setAlignment(Qt::AlignCenter);
    addLayout->addWidget(m_pictureCounter, 0, Qt::AlignCenter);
    // The add tile comes last in the row, after the three picture tiles, and takes the row's
    // stretch.
    row->addWidget(m_addTile, 1, Qt::AlignLeft | Qt::AlignVCenter);
    // The add tile is a plain widget with no clicked signal, so its presses are caught by
    // eventFilter.
    m_addTile->installEventFilter(this);
}

FeedbackDialog::~FeedbackDialog()
{
    delete ui;
}

QStringList FeedbackDialog::pictures() const
{
    QStringList held;
    // Free slots hold empty strings and are skipped: slots {"a", "", "c"} give ["a", "c"].
    for (const QString &path : m_paths)
        if (!path.isEmpty())
            held << path;
    return held;
}

bool FeedbackDialog::eventFilter(QObject *watched, QEvent *event)
{
    // A press of any mouse button opens the chooser; the event still goes on to the base filter.
    if (watched == m_addTile && event->type() == QEvent::MouseButtonPress)
        onItemAdded();
    return BaseDialog::eventFilter(watched, event);
}

void FeedbackDialog::on_edtDesc_textChanged()
{
    QString text = ui->edtDesc->toPlainText();
    // Over-long text, such as 205 characters pasted, is cut to 200 and written back with signals
    // blocked so setPlainText does not call this slot again; the cursor is then moved to the end,
    // since setPlainText leaves it at the start.
    if (text.size() > kMaxDescription) {
        text.truncate(kMaxDescription);
        const QSignalBlocker block(ui->edtDesc);
        ui->edtDesc->setPlainText(text);
        ui->edtDesc->moveCursor(QTextCursor::End);
    }
    // Counts the text after any cut, so the shown count never exceeds the maximum.
    m_characterCounter->setText(QStringLiteral("%1/%2").arg(text.size()).arg(kMaxDescription));
}

void FeedbackDialog::updatePictureCounter()
{
    m_pictureCounter->setText(QStringLiteral("%1/%2").arg(pictures().size()).arg(kMaxPictures));
}

void FeedbackDialog::onItemAdded()
{
    // room is the number of free slots; with all three held the chooser does not open.
    int room = 0;
    for (const QString &path : m_paths)
        room += path.isEmpty() ? 1 : 0;
    if (room == 0)
        return;
    const QStringList chosen =
        chooseFiles ? chooseFiles(tr("选择图片"), QString(), tr("图片文件 (%1)").arg(QStringLiteral("*.png *.bmp *.jpg")))
                    : QStringList();
    // At most room files are taken, in the order chosen, and a skipped file still uses up one of
    // them: with three free slots a fourth chosen file is never looked at.
    for (int n = 0; n < chosen.size() && n < room; ++n) {
        const QString &file = chosen[n];
        // Files over 5242880 bytes (5 MiB) are logged and left out; a file already held is skipped
        // next.
        if (QFileInfo(file).size() > kMaxPictureBytes) {
            SPDLOG_WARN("file too large. file {}", file.toStdString());
            continue;
        }
        if (pictures().contains(file))
            continue;
        // The file goes into the first free slot, so a slot freed by a remove is filled before
        // later ones.
        for (size_t i = 0; i < m_paths.size(); ++i) {
            if (!m_paths[i].isEmpty())
                continue;
            m_paths[i] = file;
            m_tiles[i]->setPixmap(QPixmap(file));
            m_tiles[i]->show();
            break;
        }
    }
    updatePictureCounter();
}

void FeedbackDialog::onItemRemoved(QLabel *lbl, int index)
{
    lbl->hide();
    lbl->clear();
    // The tile is hidden and cleared in any case; the path is freed only for an index in range.
    if (index >= 0 && index < kMaxPictures)
        m_paths[static_cast<size_t>(index)].clear();
    updatePictureCounter();
}

void FeedbackDialog::on_btnOk_clicked()
{
    // The overlay covers the dialog for the whole submission; each early return below leaves the
    // dialog open for another try.
    LoadingWidget2::Holder overlay;
    LoadingWidget2::showOver(overlay, this, tr("反馈中"));
    letEventsRun();
    const QString description = ui->edtDesc->toPlainText();
    // An empty description stops before any upload, with the focus put back on the field.
    if (description.isEmpty()) {
        AppUtil2::warning(tr("请输入描述内容"), this);
        ui->edtDesc->setFocus();
        return;
    }
    letEventsRun();
    // One message buffer is shared by every portal call; each failure shows the text the failing
    // call left there.
    const auto message = std::make_shared<std::string>();

    // The log bundle: the log's tail and the last crash dump, zipped in the temporary folder.
    const std::string trimmed = LmUtil::cropFile(currentLogFile());
    std::string archive;
    std::string attach;
    if (!trimmed.empty() && corekit::pathExists(trimmed)) {
        const fs::path copy(trimmed);
        archive = (copy.parent_path() / (copy.stem().string() + ".zip")).string();
        // An archive left from an earlier attempt is removed before compressing again.
        corekit::removePath(archive);
        QStringList files{QString::fromStdString(trimmed)};
        if (corekit::pathExists(dumpFilePath))
            files << QString::fromStdString(dumpFilePath);
        if (ZipUtil::compress(files, QString::fromStdString(archive))) {
            std::vector<dadezo::UploadResp> answers;
            // Any result other than 1 is a failure; a failed log upload ends the submission before
            // pictures or feedback are sent.
            if (LMHttp::upload({archive}, answers, message) != 1) {
                AppUtil2::warning(QString::fromStdString(*message), this);
                return;
            }
            // The first answer's full URL becomes the feedback's attachment; with no answer or no
            // data the feedback is sent without one.
            if (!answers.empty() && answers.front().data)
                attach = answers.front().data->fullurl;
            SPDLOG_DEBUG("attach url {}", attach);
        } else {
            // A failed zip is only logged: archive is cleared so it is not removed later, and the
            // feedback goes without an attachment.
            SPDLOG_WARN("zip compress fail.");
            archive.clear();
        }
    } else {
        SPDLOG_WARN("log file not exist. {}", trimmed);
    }
    letEventsRun();

    std::vector<dadezo::UploadResp> pictureAnswers;
    const QStringList held = pictures();
    // All pictures go in one upload call, in slot order, and their answers are handed to the
    // feedback as they came back.
    if (!held.isEmpty()) {
        std::vector<fs::path> files;
        for (const QString &path : held)
            files.emplace_back(path.toStdString());
        if (LMHttp::upload(files, pictureAnswers, message) != 1) {
            AppUtil2::warning(QString::fromStdString(*message), this);
            return;
        }
    }
    letEventsRun();

    // The QQ and phone texts are sent as typed, empty when left blank.
    const int result = LMHttp::feedback(description.toStdString(), pictureAnswers, attach,
                                        ui->edtQQ->text().toStdString(), ui->edtPhone->text().toStdString(), message);
    if (result != 1) {
        // The bundle stays for the next attempt.
        AppUtil2::error(tr("反馈失败(%1)").arg(QString::fromStdString(*message)), this);
        return;
    }
    AppUtil2::success(tr("反馈成功"));
    // Only after the portal accepted the feedback are the log copy, the crash dump and the archive
    // removed; empty names, such as no archive made, are skipped.
    for (const std::string &file : {trimmed, dumpFilePath, archive})
        if (!file.empty())
            corekit::removePath(file);
    // The overlay is dropped before accept closes the dialog.
    overlay.reset();
    accept();
}

void FeedbackDialog::retranslateUi()
{
    ui->retranslateUi(this);
    // The title is set again from tr after the form's texts, so it follows the new language.
    setWindowTitle(tr("意见反馈"));
}
