#pragma once

#include "absences/PresenceEleve.h"

#include <QList>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class TCadrePhoto;
class TClasse;
class TEcole;
class TEleve;
class TGroupeClasseProf;
class TPeriodeCours;
class TProfesseur;

// "Prise de présence": today's attendance of a class or a teaching group,
// period by period, by clicking on the pupils' photos.
class TFrmPresence : public QWidget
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
    int PeriodeCourante() const { return m_periodeCourante; }
    QList<TCadrePhoto *> Cadres() const { return m_cadres; }
    TCadrePhoto *CadreEleve(int eleveId) const;
    // A click on a photo, as the mouse gives it.
    void ClicCadre(TCadrePhoto *cadre, Qt::MouseButton bouton);

    QScrollArea *ScrollBox1;
    QLabel *lblJourSem;
    QLabel *lblJour;
    QLabel *lblMois;
    QLabel *lblAnnee;
    QLabel *lblPeriode;
    QPushButton *btnMoins;
    QPushButton *btnPlus;
    QLabel *lblHeure;
    QLabel *Image3;
    QLabel *lblEnregistreur;
    QTimer *Timer1;

public Q_SLOTS:
    void btnMoinsClick();
    void btnPlusClick();
    void Timer1Timer();
    // The clock or its picture: back to the current period.
    void RetourPeriodeCourante();

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void OnClasse(TClasse *classe);
    void OnEleve(TEleve *eleve, TClasse *classe);
    void OnGroupe();
    void OnAnnee();
    void RafraichitMarques();
    void ConstruitPhotos();
    void DisposePhotos();
    void LibereCadres();
    void AppliqueStatut(TCadrePhoto *cadre, const TStatutPresence &statut);

    TEcole *m_ecole = nullptr;
    TProfesseur *m_professeur = nullptr;
    int m_professeurId = 0;
    int m_periode = 0;
    int m_periodeCourante = 0;
    TClasse *m_classe = nullptr;
    TEleve *m_premierGroupe = nullptr;
    TGroupeClasseProf *m_groupe = nullptr;
    bool m_sortis = false;
    QString m_enregistreur;
    // USER_CODE of the presences: the teacher's login code, or the user's.
    QString m_codeEnregistreur;
    QList<TEleve *> m_eleves;
    std::unique_ptr<TPeriodeCours> m_periodes;
    QWidget *m_contenu = nullptr;
    QList<TCadrePhoto *> m_cadres;
};

// The two "Prise de présence" commands: the office's on the Absences tab
// (no teacher, the user's code) and the teacher's on his own tab.
void InstallPresence();
