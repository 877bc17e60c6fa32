#pragma once

#include "model/school/ui/Frm_ApercuImage.h"

#include <QImage>

class TEleve;

// Draws `source` into `destination`'s current size: with `simple` clear the
// picture is resampled smoothly (copied as it is when the sizes are equal),
// with it set plainly stretched. A null destination is left as it is.
void StretchBitmap(const QImage &source, QImage &destination, bool simple);

// The shared picture preview: the program's picture preview sized to the
// picture and centred on the screen; the caller shows it modally.
class TFrmPreviewImage : public TFrmApercuImage
{
public:
    using TFrmApercuImage::TFrmApercuImage;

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
