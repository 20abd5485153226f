#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class frmAbout;
}

namespace quarrow::app {

// frmAbout: small modeless box with the maker line and the rights notice.
// It deletes itself when closed ("unloaded"); the owner keeps at most one.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    explicit AboutBox(QWidget* parent = nullptr);
    ~AboutBox() override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<Ui::frmAbout> m_ui;
    bool m_placed = false;
};

} // namespace quarrow::app
