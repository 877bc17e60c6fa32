#pragma once

#include <QDialog>
#include <QImage>

class QLabel;
class TEleve;

// Draws `source` into `destination`'s current size: with `simple` clear the
// picture is resampled smoothly (copied as it is when the sizes are equal),
// with it set plainly stretched. A null destination is left as it is.
void StretchBitmap(const QImage &source, QImage &destination, bool simple);

// The shared picture preview: the window's client area takes the picture's
// size, centred on the screen; the caller shows it modally.
class TFrmPreviewImage : public QDialog
{
public:
    explicit TFrmPreviewImage(QWidget *parent = nullptr);

    QLabel *imgApercu;

    // The pupil whose picture is shown, kept for the caller; not owned.
    void SetEleve(TEleve *eleve) { m_eleve = eleve; }
    TEleve *Eleve() const { return m_eleve; }
    void ShowBitmap(const QImage &image, const QString &titre);
    // Folder and file name joined as they are given; false, nothing shown,
    // when the file is not a picture.
    bool ShowFile(const QString &dossier, const QString &nomFichier);
    int ShowModal();

private:
    TEleve *m_eleve = nullptr;
};
