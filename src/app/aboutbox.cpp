#include "app/aboutbox.h"

#include "app/product.h"
#include "platform/placement.h"
#include "ui_aboutbox.h"

#include <QPainter>

namespace quarrow::app {

AboutBox::AboutBox(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
    , m_ui(std::make_unique<Ui::frmAbout>())
{
    m_ui->setupUi(this);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFixedSize(size());
    setWindowTitle(QStringLiteral("关于 ") + kProductName);
    // The same version that the caption and --version give.
    m_ui->lblDescription->setText(windowCaption() + QStringLiteral(" 由 Quarrow 开发团队制作"));
    setWindowIcon(programIcon());
    // cmdOK is the default button (Enter); Esc rejects, which closes the box as well.
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &QWidget::close);
}

AboutBox::~AboutBox() = default;

void AboutBox::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(8, 8, programIcon().pixmap(32, 32));
}

void AboutBox::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (m_placed)
        return;
    m_placed = true;
    platform::centerOnScreen(*this);
}

} // namespace quarrow::app
