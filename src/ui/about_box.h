// frmAbout: names the program and its version, who made it, how to reach them, and the terms.
#pragma once

#include <QDialog>
#include <QImage>

class QLabel;
class QPushButton;

namespace polyknit::ui {

class AboutBox : public QDialog {
    Q_OBJECT
  public:
    explicit AboutBox(QWidget* owner = nullptr);

    // The label texts, lines joined by "\n".
    static QString DescriptionText();
    static QString NoticeText();

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage background_;
};

}  // namespace polyknit::ui
