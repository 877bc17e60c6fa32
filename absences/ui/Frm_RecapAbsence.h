#pragma once

#include "absences/StatistiquesAbsences.h"

#include <QList>
#include <QString>
#include <QWidget>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TEleve;
class TPrintChoiceMessage;

// "Statistiques des Absences": the yearly summary of the selected pupil, his
// totals of a month or an interval, the pupils who reached each letter
// threshold with their letters, and the irregular-absence lists.
class TFrmRecapAbsence : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmRecapAbsence(QWidget *parent = nullptr);
    ~TFrmRecapAbsence() override;

    void SetEcole(TEcole *ecole) { m_ecole = ecole; }
    void SetCodeUtilisateur(const QString &code) { m_codeUtilisateur = code; }
    TEleve *Eleve() const { return m_eleve; }
    // The show's set-up: closed-year controls, periods, thresholds (once).
    void FormShow();
    void RafraichitPage();

    QTabWidget *PageControl1;
    QWidget *TabAnnuel;
    QWidget *TabMensuel;
    QWidget *TabEleveIrregulier;
    QWidget *TabAbsencesIrreguliere;

    QLabel *lblTotalAbsNJ;
    QLabel *lblTotalAbsJus;
    QLabel *lblTotalAbs;
    QLabel *lblTotalRetNJ;
    QLabel *lblTotalRetJus;
    QLabel *lblTotalRet;
    QScrollArea *ScrollBox1;
    QLabel *lblDernierNumero;
    QLineEdit *memNumJustif;
    QLabel *ImagePhoto;
    QLabel *lblNom;
    QLabel *lblClasse;
    QLabel *lblAge;
    QLineEdit *memAbsInit;

    QLabel *panTitreMensuel;
    QRadioButton *rbMois;
    QComboBox *cbMois;
    QRadioButton *rbIntervalle;
    QDateEdit *dtPeriode1;
    QDateEdit *dtPeriode2;
    QLabel *lblPeriodJNJ;
    QLabel *lblPeriodJJ;
    QLabel *lblPeriodeJT;
    QLabel *lblHeuresNJ;
    QLabel *lblHeuresJ;
    QLabel *lblHeuresT;

    QComboBox *cmbListe;
    QTreeWidget *ListView1;

    QDateEdit *dtDateDebut;
    QDateEdit *dtDateFin;
    QRadioButton *rbTotDemiJour;
    QComboBox *cmbCondition;
    QLineEdit *edDemiJour1;
    QLineEdit *edDemiJour2;
    QLabel *lblEt;
    QLabel *lblDemiJour2;
    QRadioButton *rbHeureInjus;
    QLineEdit *edHeureInjus;
    QRadioButton *rbHeureTot;
    QLineEdit *edHeureTotale;
    QLabel *lblResultat;
    QPushButton *btnCalcul;
    QTreeWidget *ListView2;

    // Roles of the list rows: the pupil's ELEVE_ID and the image index.
    static constexpr int kRoleEleve = Qt::UserRole;
    static constexpr int kRoleImage = Qt::UserRole + 1;

public Q_SLOTS:
    void memAbsInitExit();
    void memNumJustifExit();
    void cmbListeChange();
    void btnCalculClick();

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void ConstruitAnnuel();
    void ConstruitMensuel();
    void ConstruitIrreguliers();
    void ConstruitAbsencesIrregulieres();
    void ConstruitLignesJustificatifs();

    void AfficheRecapitulatif();
    void AfficheTotauxPeriode();
    void CalculeAbsencesIrregulieres(bool trier);
    void ActiveChampsCritere();
    void ChangementCritere();
    QString DateCourrier(TEleve &eleve);
    void RafraichitDateCourrier(int eleveId);
    QList<TModeleLettreAbsence> ModelesDuSeuil();
    TBornesPeriode PeriodeMensuelle() const;
    TConditionDemiJours Condition() const;
    bool AfficherSortis() const;

    void OffreImpression();
    void ImprimeChoix(const TPrintChoiceMessage &choix);
    void ImprimeIrregulieres();
    void ImprimeListeSeuil();
    void ImprimeLettres(TEleve &eleve, int index);

    TEcole *m_ecole = nullptr;
    QString m_codeUtilisateur;
    TEleve *m_eleve = nullptr;
    QList<TSeuilLettre> m_seuils;
    bool m_premierAffichage = true;
    bool m_lignesConstruites = false;
    QList<QLabel *> m_comptesModeles;
    QList<int> m_idsModeles;
    // The document models of the threshold's letters, read on the first choice.
    QList<TModeleLettreAbsence> m_modelesLettres;
    bool m_modelesLus = false;
    // The stored values the two edits showed: a save is made only over them.
    int m_absInitAffiche = 0;
    int m_compteurAffiche = -1;
    bool m_chargement = false;
};

// The "Absences" tab's "Statistiques des Absences" command.
void InstallRecapAbsence();
