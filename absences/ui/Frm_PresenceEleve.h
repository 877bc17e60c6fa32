#pragma once

#include "absences/PresenceEleve.h"
#include "shell/MurPhotos.h"

#include <functional>

class QLabel;
class QPushButton;
class TCadrePhoto;
class TEcole;
class TEleve;
class TFrmMain;
class TProfesseur;

// "Prise de présence": today's attendance of a class or a teaching group,
// period by period, by clicking on the pupils' photos.
class TFrmPresence : public TMurPhotos
{
    Q_OBJECT

public:
    explicit TFrmPresence(QWidget *parent = nullptr);
    ~TFrmPresence() override;

    // 0 or less: no teacher, `enregistreur` is the office user's code;
    // otherwise the year's teacher of that identifier.
    void InitPresence(int professeurId, const QString &enregistreur, TEcole *ecole);
    void FormShow();

    TProfesseur *Professeur() const { return m_professeur; }
    QString Enregistreur() const { return m_enregistreur; }
    int PeriodeAffichee() const { return m_periode; }
    void ClicCadre(TCadrePhoto *cadre, Qt::MouseButton bouton) override;

    QLabel *lblPeriode;
    QPushButton *btnMoins;
    QPushButton *btnPlus;
    QLabel *lblEnregistreur;

public Q_SLOTS:
    void btnMoinsClick();
    void btnPlusClick();
    // The clock or its picture: back to the current period.
    void RetourPeriodeCourante();

protected:
    void PrepareCadre(TCadrePhoto *cadre, TEleve *eleve) override;
    void HorlogeCliquee() override { RetourPeriodeCourante(); }
    void AnneeChangee() override;

private:
    void RafraichitMarques();
    void AppliqueStatut(TCadrePhoto *cadre, const TStatutPresence &statut);

    TEcole *m_ecole = nullptr;
    TProfesseur *m_professeur = nullptr;
    int m_professeurId = 0;
    int m_periode = 0;
    QString m_enregistreur;
    // USER_CODE of the presences: the teacher's login code, or the user's.
    QString m_codeEnregistreur;
};

// Docks the window `fabrique` makes (object name `nom`) into the teachers'
// grade-entry workspace of the generation OLDBULPROF chooses, opening that
// workspace for the logged-in teacher first when it is not the docked one;
// a window new there is handed to `prepare` before the workspace sends its
// selection again. False when no workspace could hold it. The program fills
// it: the workspaces belong to a later window library.
using TDockageEspaceProfesseur =
    std::function<bool(TFrmMain &main, const std::function<QWidget *(QWidget *)> &fabrique, const QString &nom,
                       const std::function<void(QWidget *)> &prepare)>;
TDockageEspaceProfesseur &DockageEspaceProfesseur();

// The two "Prise de présence" commands: the office's on the Absences tab
// (no teacher, the user's code) and the teacher's on his own tab, inside his
// grade-entry workspace unless OLDBULPROF is 4 or no workspace can hold it.
void InstallPresence();
