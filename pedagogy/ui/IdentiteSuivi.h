#pragma once

#include "core/base/TDateTime.h"

#include <QFrame>
#include <QImage>

class QLabel;
class QPlainTextEdit;
class TEleve;

// The age as the follow-up views show it: "<age> ans", with the birth date
// below level 3 ("née le" for a girl).
QString TexteAgeSuivi(int age, int niveau, const QString &sexeType, TDateTime naissance);

// The pupil's identity card at the right of the follow-up views: name band,
// photo, age, class, grid and support arrangements. Every text is plain.
class TPanneauIdentiteSuivi : public QFrame
{
public:
    static constexpr int Largeur = 266;

    // `cadrePhoto`: the photo inside a small panel captioned "Pas de photo".
    explicit TPanneauIdentiteSuivi(QWidget *parent, bool cadrePhoto = false);

    void ShowPupilInfo(TEleve *eleve);
    // The photo shown, null when none.
    const QImage &Photo() const { return m_photo; }

    QLabel *lblNom;
    QLabel *ImagePhoto;
    QLabel *lblAge;
    QLabel *lblClasse;
    QLabel *lblOption;
    QLabel *lblBesoins;
    QPlainTextEdit *Memo1;

private:
    QImage m_photo;
};
