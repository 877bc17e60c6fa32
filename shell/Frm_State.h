#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;

// The program's state window: a small window without buttons, placed over
// the window it is made for (the main window when none is given), that tells
// what a long task is doing. It is not modal: the task runs on the caller's
// thread and each change processes the pending window messages so that it
// is painted.
class TFrmState : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmState(QWidget *over = nullptr);
    ~TFrmState() override;

    // The bold first line and the explanation under it.
    void SetMessages(const QString &caption, const QString &explanation);
    // The bar at position of maximum (maximum 0 or less: an empty bar); a
    // text, when given, replaces the percentage shown in the bar.
    void SetProgress(int position, int maximum, const QString &text = QString());

    QLabel *lblCaption;
    QLabel *lblExplication;
    QProgressBar *pbProgress;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void PlaceOver();
};
