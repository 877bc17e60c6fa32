#pragma once

#include "core/base/TDateTime.h"

#include <QColor>
#include <QDialog>
#include <QString>

class QCheckBox;
class QLabel;
class QPushButton;
class TEleve;
class TProfesseur;

// How one side of a conflict shows its encoding: the words, their colour and
// the caption of the button that keeps it (empty: the caption stays).
struct TAffichageEncodage
{
    QString Texte;
    QColor Couleur;
    QString Legende;
};

// Kinds: 0 presence, 1 absence, 2 late arrival; only the user's encoding
// carries a justified flag. An unknown kind shows nothing.
TAffichageEncodage AffichageEncodageUtilisateur(int type, bool justifie);
TAffichageEncodage AffichageEncodageProfesseur(int type);

// "Contrôle de l'encodage des absences": which of two conflicting encodings
// of a pupil's attendance the synchronisation keeps. OK keeps the teacher's,
// Cancel the user's; the caller reads cbToujoursUtilisateur afterwards.
class TFrmConsolidationAbsence : public QDialog
{
public:
    explicit TFrmConsolidationAbsence(QWidget *parent = nullptr);

    void Initialise(const QString &utilisateur, int periode, int typeProfesseur,
                    const TProfesseur *professeur, bool justifieUtilisateur, int typeUtilisateur,
                    const TEleve &eleve, TDateTime date);

    QLabel *lblTitre;
    QLabel *lblEleve;
    QLabel *lblUtilisateur;
    QLabel *lblNomUtilisateur;
    QLabel *lblEncodeUtilisateur;
    QLabel *lblTypeUtilisateur;
    QLabel *lblProfesseur;
    QLabel *lblNomProfesseur;
    QLabel *lblEncodeProfesseur;
    QLabel *lblTypeProfesseur;
    QLabel *lblDate;
    QLabel *lblQuestion;
    QPushButton *btnUtilisateur;
    QPushButton *btnProfesseur;
    QCheckBox *cbToujoursUtilisateur;
};
