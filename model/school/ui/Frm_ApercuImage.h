#pragma once

#include <QDialog>
#include <QPixmap>

class QLabel;
class QScrollArea;

// The program's picture preview: one picture at full size, scrolled when
// larger than the screen allows, under the caller's title.
class TFrmApercuImage : public QDialog
{
public:
    explicit TFrmApercuImage(QWidget *parent = nullptr);

    QScrollArea *sbImage;
    QLabel *imgApercu;

    void Affiche(const QPixmap &image, const QString &titre);
};
