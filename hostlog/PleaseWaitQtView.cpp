#include "hostlog/PleaseWaitQtView.h"

#include <utility>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QWidget>

namespace KestrixTavroTIP {

namespace {

// Texts are bytes of the host's 8-bit code page.
QString FromBytes(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QLabel* MakeLabel(QWidget* parent, const char* name, int x, int y, int width, int height, Qt::Alignment align) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(x, y, width, height);
    label->setAlignment(align);
    label->setTextFormat(Qt::PlainText);  // the head quotes the log: never render it as markup
    return label;
}

}  // namespace

PleaseWaitQtView::PleaseWaitQtView(Clock clock) : m_Clock(std::move(clock)) {}

PleaseWaitQtView::~PleaseWaitQtView() = default;

QWidget* PleaseWaitQtView::Window() const { return m_Window.get(); }

void PleaseWaitQtView::Show(const PleaseWaitTexts& texts) {
    // A fixed tool window with a title but no control box.
    m_Window = std::make_unique<QWidget>(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_Window->setObjectName(QStringLiteral("frmPleaseWait"));
    m_Window->setFixedSize(227, 78);
    m_StatusHead = MakeLabel(m_Window.get(), "StatusHead", 12, 9, 204, 18, Qt::AlignHCenter | Qt::AlignTop);
    m_Status = MakeLabel(m_Window.get(), "Status", 9, 27, 164, 13, Qt::AlignCenter);
    m_Dots = MakeLabel(m_Window.get(), "Dots", 174, 27, 0, 13, Qt::AlignLeft | Qt::AlignVCenter);
    m_ProgressBar = new QProgressBar(m_Window.get());
    m_ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
    m_ProgressBar->setGeometry(20, 47, 188, 13);
    m_ProgressBar->setRange(0, 100);
    m_ProgressBar->setTextVisible(false);
    Apply(texts);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), m_Window->size());
        frame.moveCenter(screen->availableGeometry().center());
        m_Window->move(frame.topLeft());
    }
    m_Window->show();
    Paint();
}

void PleaseWaitQtView::Paint() {
    m_Window->repaint();
    // The scan holds the thread, so no message loop runs: the window system's
    // events (the window's mapping, its exposures) are handled here, or a
    // real display shows a blank box until the scan ends. The operator's
    // input waits, so that nothing runs inside the scan.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    m_PaintedAt = m_Clock();
}

void PleaseWaitQtView::Apply(const PleaseWaitTexts& texts) {
    m_Window->setWindowTitle(FromBytes(texts.Title));
    m_StatusHead->setText(FromBytes(texts.StatusHead));
    m_Status->setText(FromBytes(texts.Status));
    m_Dots->setText(FromBytes(texts.Dots));
    m_Dots->adjustSize();  // sized to its text
    m_ProgressBar->setValue(texts.ProgressBar);
}

void PleaseWaitQtView::Repaint(const PleaseWaitTexts& texts) {
    if (!m_Window) return;
    if (m_Clock() - m_PaintedAt < std::chrono::milliseconds(50)) return;
    Apply(texts);
    Paint();
}

void PleaseWaitQtView::Close() {
    if (!m_Window) return;
    m_Window->close();
    m_Window.reset();
    m_StatusHead = m_Status = m_Dots = nullptr;
    m_ProgressBar = nullptr;
}

}  // namespace KestrixTavroTIP
