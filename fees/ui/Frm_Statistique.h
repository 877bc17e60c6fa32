#pragma once

#include <QWidget>

class QFrame;

// "Statistiques": two tiles, "SMS" and "Courriers", one above the other in a
// column 225 pixels wide, each half of its height; no figures, no action.
class TFrmStatistique : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmStatistique(QWidget *parent = nullptr);

    QWidget *panColonne;
    QFrame *tileSMS;
    QFrame *tileCourriers;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void FormResize();
};
