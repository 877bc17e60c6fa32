#pragma once

// The presence tablet: a teacher who left the network takes, class by class
// and period by period, each pupil's presence; every press is saved at once
// into "presences.qio", which the way back to the network imports.

#include "core/base/TDateTime.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;
class TCadrePhoto;
class TOffLineAllPresences;
class TOffLineClasse;
class TOffLineEcole;
class TOffLineEleve;
class TOffLinePresence;

class TFrmPresenceTab : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmPresenceTab(QWidget *parent = nullptr);
    ~TFrmPresenceTab() override;

    // Reads the period settings, the school file and the presences (the
    // latter created empty when missing). False, with the French reason
    // shown, when a file or a setting cannot be read: the window then shows
    // the reason and records nothing.
    bool Start(const QString &fichierEcole, const QString &fichierPresences);
    // The tablet's own files (DossierPresenceTablette).
    bool Start();

    // The day the window records (today, also past midnight).
    TDateTime DateSaisie() const;
    int PeriodeSelectionnee() const { return m_periode; }
    int PeriodeCourante() const { return m_periodeCourante; }
    const QStringList &Heures() const { return m_heures; }
    TOffLineEcole *Ecole() const { return m_ecole.get(); }
    TOffLineAllPresences *Presences() const { return m_presences.get(); }
    const QString &FichierPresences() const { return m_fichierPresences; }
    // The frames of the shown class, in class order.
    const QList<TCadrePhoto *> &Cadres() const { return m_cadres; }
    const QList<QPushButton *> &PanneauxAnnees() const { return m_panneauxAnnees; }
    // The back panel first, then the page's classes.
    const QList<QPushButton *> &PanneauxClasses() const { return m_panneauxClasses; }
    int Page() const { return m_page; }
    // The reason Start failed, empty otherwise.
    const QString &Erreur() const { return m_erreur; }

    // Navigation of the year and class column.
    void RefreshListeAnnees();
    void OpenClassesByAnnee(int annee);
    void RetourListeAnnees();
    void DisplayElevesByClasse(const QString &libelle);
    void btnUpClick();
    void btnDownClick();

    // A press on a pupil: the next code of the period, saved at once.
    void SetAbsenceOffLine(TCadrePhoto *cadre);
    void btnPlusClick();
    void btnMoinsClick();
    // The clock's tick: time shown, current period, the day moved on past
    // midnight.
    void Timer1Timer();
    void displayPeriode();

    // Date and period band.
    QWidget *panDate;
    QLabel *lblJourNom;
    QLabel *lblJour;
    QLabel *lblMois;
    QLabel *lblAnnee;
    QLabel *lblPeriode;
    QPushButton *btnMoins; // "Fait précédent"
    QPushButton *btnPlus;  // "Fait suivant"
    QLabel *lblHeure;
    // Year and class column.
    QWidget *panGauche;
    QWidget *panAnnees;
    QWidget *panClasses;
    QWidget *panHaut;
    QWidget *panBas;
    QPushButton *btnUp;
    QPushButton *btnDown;
    // Photos.
    QScrollArea *scrPhotos;
    QWidget *panPhotos;
    // "Création de la liste des élèves" while starting; the reason when the
    // start failed.
    QWidget *panChargement;
    QLabel *lblChargement;
    QLabel *lblChargement2;
    // The way back to the network, shown by the window that hosts the tablet.
    QPushButton *btnRetourReseau;
    QTimer *Timer1;

Q_SIGNALS:
    void RetourReseauDemande();

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void UpdateCalendrier();
    void SetStatus(const TOffLinePresence *presence, TCadrePhoto *cadre);
    void CreatePhotos(TOffLineClasse *classe);
    void DisplayPhotos();
    void DeleteAllPanels(QList<QPushButton *> &panneaux);
    QPushButton *NouveauPanneau(QWidget *colonne, int index, const QString &texte, const QColor &couleur);
    void ChoisitClasse(QPushButton *panneau);

    bool m_busy = false;
    TDateTime m_date;
    int m_periode = 0;
    int m_periodeCourante = 0;
    int m_page = 1;
    int m_annee = -1; // the opened year, -1 none
    QStringList m_heures;
    QString m_fichierPresences;
    QString m_erreur;
    std::unique_ptr<TOffLineEcole> m_ecole;
    std::unique_ptr<TOffLineAllPresences> m_presences;
    QList<QPushButton *> m_panneauxAnnees;
    QList<QPushButton *> m_panneauxClasses;
    QList<TCadrePhoto *> m_cadres;
};
