#include "server/qt/QtStatusView.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

#include "server/RtfText.h"
#include "server/qt/QtText.h"
#include "server/qt/StatusDialog.h"
#include "server/qt/StatusIcons.h"

namespace TavroServer {

namespace {

QString Colour(Rgb rgb) { return QStringLiteral("rgb(%1, %2, %3)").arg(rgb.red).arg(rgb.green).arg(rgb.blue); }

void SetBold(QWidget* widget, bool bold) {
    QFont font = widget->font();
    font.setBold(bold);
    widget->setFont(font);
}

void ShowRichText(QTextEdit* box, const std::string& rtf) {
    box->clear();
    QTextCursor cursor(box->document());
    const std::vector<RtfParagraph> paragraphs = ReadRtf(rtf);
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        if (i > 0) cursor.insertBlock();
        for (const RtfRun& run : paragraphs[i].runs) {
            QTextCharFormat format;
            format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
            format.setFontItalic(run.italic);
            cursor.insertText(FromBytes(run.text), format);
        }
    }
    box->moveCursor(QTextCursor::Start);
}

}  // namespace

QtStatusView::QtStatusView(std::chrono::milliseconds tickInterval) : m_Dialog(std::make_unique<StatusDialog>()) {
    StatusDialog& d = *m_Dialog;
    d.timer1->setInterval(static_cast<int>(tickInterval.count()));
    // The operator's clicks and the timer reach the window's logic only while
    // it is shown; the server reads the outcome once it is closed.
    QObject::connect(d.timer1, &QTimer::timeout, &d, [this] {
        if (m_Events) m_Events->timer1_Tick();
    });
    QObject::connect(d.btnStop, &QPushButton::clicked, &d, [this] {
        if (m_Events) m_Events->btnStop_Click();
    });
    // The close button is STOP where STOP can be pressed, and nothing otherwise.
    d.onCloseRequested = [&d] {
        if (d.btnStop->isEnabled() && d.btnStop->isVisible()) d.btnStop->click();
    };
    QObject::connect(d.btnReplay, &QPushButton::clicked, &d, [this] {
        if (m_Events) m_Events->btnReplay_Click();
    });
    QObject::connect(d.btnForce, &QPushButton::clicked, &d, [this] {
        const Qt::KeyboardModifiers held = m_Dialog->btnForce->TakeClickModifiers();
        if (m_Events)
            m_Events->btnForce_Click(KeyModifiers{held.testFlag(Qt::ControlModifier), held.testFlag(Qt::ShiftModifier),
                                                  held.testFlag(Qt::AltModifier)});
    });
    d.onResized = [this] {
        if (m_Events) m_Events->frmStatusWindow_SizeChanged();
    };
}

QtStatusView::~QtStatusView() {
    // Calls still queued for the dialog go with it.
    m_Dialog.reset();
}

QWidget* QtStatusView::Window() const { return m_Dialog.get(); }

// ---- Posted tasks and the modal run ------------------------------------------------------

void QtStatusView::Post(std::function<void()> task) {
    {
        std::lock_guard lock(m_QueueLock);
        m_Queue.push_back(std::move(task));
    }
    QMetaObject::invokeMethod(
        m_Dialog.get(), [this] { RunPosted(); }, Qt::QueuedConnection);
}

// Tasks run in the order posted, and only while the window is shown: what a
// worker posts after the window closed waits for its next showing.
void QtStatusView::RunPosted() {
    while (m_Shown) {
        std::function<void()> task;
        {
            std::lock_guard lock(m_QueueLock);
            if (m_Queue.empty()) return;
            task = std::move(m_Queue.front());
            m_Queue.pop_front();
        }
        task();
    }
}

DialogResult QtStatusView::ShowModal(StatusWindowEvents& events) {
    m_Events = &events;
    m_Shown = true;
    m_Result = DialogResult::None;
    if (!m_Loaded) {
        // Load comes with the first showing, once the panes have their sizes.
        m_Loaded = true;
        m_Dialog->show();
        m_Dialog->ArrangeChildren();
        events.frmStatusWindow_Load();
    }
    RunPosted();
    if (m_Shown) m_Dialog->exec();
    m_Shown = false;
    m_Events = nullptr;
    return m_Result;
}

void QtStatusView::Close(DialogResult result) {
    m_Result = result;
    m_Shown = false;
    m_Dialog->done(result == DialogResult::OK ? QDialog::Accepted : QDialog::Rejected);
}

// ---- What the window shows ------------------------------------------------------------

void QtStatusView::SetTitle(const std::string& title) { m_Dialog->setWindowTitle(FromBytes(title)); }

void QtStatusView::SetBoxText(StatusBoxId box, const std::string& text, bool bold) {
    StatusDialog& d = *m_Dialog;
    switch (box) {
        case StatusBoxId::Action:
            d.txtAction->setText(FromBytes(text));
            SetBold(d.txtAction, bold);
            break;
        case StatusBoxId::Result:
            d.txtResult->setText(FromBytes(text));
            SetBold(d.txtResult, bold);
            break;
        case StatusBoxId::Advice:
            d.txtAdvice->setPlainText(FromBytes(text));
            SetBold(d.txtAdvice, bold);
            break;
    }
}

void QtStatusView::SetContent(ContentBox box, const std::string& text) {
    StatusDialog& d = *m_Dialog;
    switch (box) {
        case ContentBox::TestCase: d.txtTestCase->setText(FromBytes(text)); break;
        case ContentBox::TestScript: d.txtTestScript->setText(FromBytes(text)); break;
        case ContentBox::PreviousScript: d.txtPreviousScript->setText(FromBytes(text)); break;
        case ContentBox::TestScriptDetails: d.txtTestScriptDetails->setPlainText(FromBytes(text)); break;
        case ContentBox::TerminalConfig: d.txtTerminalConfig->setPlainText(FromBytes(text)); break;
        case ContentBox::HostConfig: d.txtHostConfig->setPlainText(FromBytes(text)); break;
        case ContentBox::TransactionDetails: d.txtTransactionDetails->setPlainText(FromBytes(text)); break;
        case ContentBox::TestPlan: ShowRichText(d.txtTestPlan, text); break;
        case ContentBox::CardRequired: d.btnCardRequired->setText(FromBytes(text)); break;
    }
}

void QtStatusView::SetContentHighlight(ContentBox box, bool gold) {
    StatusDialog& d = *m_Dialog;
    QWidget* widget = box == ContentBox::TerminalConfig       ? d.txtTerminalConfig
                      : box == ContentBox::HostConfig         ? d.txtHostConfig
                      : box == ContentBox::TransactionDetails ? d.txtTransactionDetails
                                                              : nullptr;
    if (!widget) return;
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Base, gold ? QColor(255, 215, 0) : QApplication::palette().color(QPalette::Light));
    widget->setPalette(palette);
}

void QtStatusView::SetStatusSign(Rgb background, const std::string& text) {
    m_Dialog->btnStatus->setStyleSheet(
        QStringLiteral("QPushButton { background-color: %1; color: black; border: none; }").arg(Colour(background)));
    m_Dialog->btnStatus->setText(FromBytes(text));
}

void QtStatusView::SetSignVisible(Sign sign, bool visible) {
    (sign == Sign::TerminalObservation ? m_Dialog->btnTerminalObs : m_Dialog->btnNoScript)->setVisible(visible);
}

void QtStatusView::FocusStopButton() { m_Dialog->btnStop->setFocus(); }

void QtStatusView::SetTimerRunning(bool running) {
    if (running) m_Dialog->timer1->start();
    else m_Dialog->timer1->stop();
}

void QtStatusView::SetButtonIcons() {
    m_Dialog->btnStop->setIcon(StopIcon());
    m_Dialog->btnReplay->setIcon(ReplayIcon());
}

// ---- Geometry ---------------------------------------------------------------------

void QtStatusView::SetPlacement(int left, int top, int width, int height) {
    m_Dialog->move(left, top);
    m_Dialog->resize(width, height);
    m_Dialog->ArrangeChildren();
}

int QtStatusView::WindowWidth() const { return m_Dialog->width(); }
int QtStatusView::WindowHeight() const { return m_Dialog->height(); }

void QtStatusView::SetControlsGroup(int width, bool stretch) { m_Dialog->SetControlsGeometry(width, stretch); }

namespace {

QSplitter* Splitter(const StatusDialog& d, Pane pane) {
    switch (pane) {
        case Pane::TestPlan: return d.scTestingTestplan;
        case Pane::HostTerm: return d.scTestingPrereqs;
        case Pane::HostInfo: return d.scTestingTop;
        case Pane::TransInfo: return d.scTesting;
    }
    return d.scTesting;
}

int SizeAcross(const QSplitter* splitter) {
    return splitter->orientation() == Qt::Horizontal ? splitter->width() : splitter->height();
}

}  // namespace

// A divider's position is the size of the pane before it (left or top), as
// the stored proportions measure it.
int QtStatusView::PaneDivider(Pane pane) const {
    const QList<int> sizes = Splitter(*m_Dialog, pane)->sizes();
    return sizes.isEmpty() ? 0 : sizes.front();
}

int QtStatusView::PaneSize(Pane pane) const { return SizeAcross(Splitter(*m_Dialog, pane)); }

void QtStatusView::SetPaneDivider(Pane pane, int position) {
    QSplitter* splitter = Splitter(*m_Dialog, pane);
    const int room = std::max(SizeAcross(splitter) - splitter->handleWidth(), 0);
    position = std::clamp(position, 0, room);
    // The splitter keeps the lower pane's minimum itself.
    splitter->setSizes({position, room - position});
}

void QtStatusView::SetPaneHeight(Pane pane, int height) {
    QSplitter* splitter = Splitter(*m_Dialog, pane);
    if (splitter->height() != height) splitter->resize(splitter->width(), std::max(height, 1));
}

}  // namespace TavroServer
