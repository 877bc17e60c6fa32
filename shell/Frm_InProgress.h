#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

// The program's in-progress window: a title, a heading, two lines of text, a
// progress bar and a Cancel button. It is not modal: the task runs on the
// caller's thread, and each change processes the pending window messages so
// that it is painted and the Cancel button is heard.
class TFrmInProgress : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmInProgress(QWidget *owner = nullptr);
    ~TFrmInProgress() override;

    void SetTitle(const QString &title, const QString &heading = QString());
    void SetTexts(const QString &text1, const QString &text2);
    // The bar at position of maximum (maximum 0 or less: an empty bar).
    void SetProgress(int position, int maximum);
    // The user pressed Cancel (or closed the window).
    bool Cancelled() const { return m_cancelled; }

    QLabel *lblHeading;
    QLabel *lblText1;
    QLabel *lblText2;
    QProgressBar *pbProgress;
    QPushButton *btnCancel;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void Cancel();

    bool m_cancelled = false;
};
