#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QWidget>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimeEdit;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TDocDisciplineListe;
class TEcole;
class TEleve;
class TFaitDiscipline;
class TRegistreDiscipline;
class TSanction;
class THoraireSanction;
class TStringGrid;
class TTypeSanction;
class TModeleDocument;
class TPrintChoiceMessage;

// "Registre de discipline": the facts of the pupil selected in the main
// window with their sanctions, one fact's details, and the operations on
// the facts (new, save, delete, grouping under a recapitulative fact).
class TFrmDiscipline2 : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmDiscipline2(QWidget *parent = nullptr);
    ~TFrmDiscipline2() override;

    void SetEcole(TEcole *ecole);
    void OpenOnFact(const QString &userCode, bool embedded, TFaitDiscipline *fait);
    void SetGroupingMode(bool on);
    // The reference lists and the teachers of the year; after SetEcole.
    void FormShow();

    void btnSelectionFaitClick();
    void RefreshRegistre();
    void MajBoutons(TFaitDiscipline *fait);
    void MajBoutonsNavigation();
    void AfficheFait();
    // Offers to save what is pending, the fact and its sanction tab with one
    // question and one save; Non abandons both. False when the save refused
    // the typing, which is kept: the user stays where he is.
    bool DemandeSauvegarde();
    void AjoutFait();
    // The behaviour-report wizard for the pupil, in the user's name.
    void OuvreAssistant();
    void Valider();
    void SupprimeFait();
    void RegroupeFaitsCoches();
    void EnleveDuGroupe();
    void btnRegrouperClick();

    // The print exchange: the offer (6026), the chosen report (6028).
    void OffreImpression();
    void ImprimeChoix(const TPrintChoiceMessage &choix);
    // Previews the fact's behaviour report.
    void PrintBehaviourReport(TEleve *eleve, TFaitDiscipline *fait);
    static QStringList RemplitChampsDocument(TFaitDiscipline *fait);
    // The discipline Word models offered, with their labels.
    const QList<QPair<QString, TModeleDocument *>> &ModelesWord() const { return m_modelesWord; }

    TEleve *EleveCourant() const { return m_eleve; }
    TFaitDiscipline *FaitCourant() const { return m_fait; }
    bool NouveauFaitEnCours() const { return m_nouveauFait; }
    bool GroupingMode() const { return m_regroupement; }
    // The tree node showing a fact, null when none.
    QTreeWidgetItem *NoeudDuFait(int faitId) const;
    static TFaitDiscipline *FaitDuNoeud(const QTreeWidgetItem *node);

    QLabel *lblTitre;
    QWidget *PanToolBar;
    QToolButton *btnAssistant;
    QToolButton *btnAjoutFait;
    QToolButton *btnDeleteFait;
    QToolButton *btnDeleteSanc;
    QToolButton *btnAjoutSanc;
    QToolButton *btnAgravSanc;
    QToolButton *btnRepport;
    QToolButton *btnSave;
    QToolButton *btnSelectionFait;
    QToolButton *btnRegrouper;
    QTabWidget *PgDiscipline;
    QWidget *TabResume;
    QWidget *TabFaits;
    QWidget *TabSanction;
    QTreeWidget *LstRegistre;
    QMenu *popRegistre;
    QDateEdit *dtDateFait;
    QTimeEdit *dtHeureFait;
    QComboBox *cmbProfs;
    QLineEdit *edLocal;
    QComboBox *cmbDocDisc;
    QLineEdit *edDocNum;
    QPushButton *btnMoins;
    QPushButton *btnPlus;
    QPlainTextEdit *Memo1;
    QPlainTextEdit *Memo2;
    QWidget *panAuditions;
    QPlainTextEdit *memoAuditionPersonnel;
    QLineEdit *edTemoins;
    QPlainTextEdit *memoAuditionEleve;
    QWidget *panDivers;
    QLineEdit *edCours;
    QLineEdit *edNbAnnexes;
    QPlainTextEdit *memAnnexes;
    QCheckBox *cbRepete;
    QCheckBox *cbUrgent;
    QPushButton *btDetails;
    QPushButton *btAudition;
    QPushButton *btDivers;
    QComboBox *cmbTypeSanction;
    QComboBox *cmbLieuSanction;
    TStringGrid *HyperGrid2;
    QMenu *popHoraires;
    QPlainTextEdit *memTravail;
    QLineEdit *edDateImpression;

    // Sanction tab and its toolbar operations.
    void AjoutSanction();
    void SupprimeSanction();
    void AggraveSanctionCourante();
    void ReporteSanctionCourante();
    // False when the sanction was refused or not saved.
    bool ValideSanction();
    bool HasHoraireDate() const;
    // The typed text of a schedule cell: false (text removed) when wrong.
    bool ValideCelluleHoraire(int ligne, int colonne);
    void CelluleHoraireModifiee(int ligne, int colonne);
    void ChoisitDateHoraire(int ligne);
    void BasculeRealise(int ligne);
    void SupprimeHoraire(int ligne);
    bool NouvelleSanctionEnCours() const { return m_nouvelleSanction; }
    bool SanctionModifiee() const { return m_sanctionModifiee; }

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The current fact's sanction when the user may aggravate or postpone it
    // (edit right, an entry still to carry out); else null, the refusal shown.
    TSanction *SanctionAReprendre();
    void SelectionneEleve(TEleve *eleve);
    void MontreFait(int eleveId, int faitId);
    void AjouteNoeud(QTreeWidgetItem *parent, TFaitDiscipline *fait);
    // The nodes of the register, the current fact's selected; no display.
    QTreeWidgetItem *ConstruitArbre();
    void VideArbre();
    void AfficheSanction();
    void ConstruitOngletSanction();
    void VideGrilleHoraires();
    void ReecritDatesHoraires();
    void AfficheFaitsMultiples();
    void ViderChampsDivers();
    void ChoisitDetail(int page);
    void MajAnnexes();
    void MarqueModifie();
    void SelectionneVoisin(bool suivant);
    bool BarreActive() const;
    // The fact tab's typing, with the sanction tab's when `avecSanction`, in one save.
    bool EnregistreFait(bool avecSanction);
    void Enregistre(bool fait, bool sanction);
    // The sanction tab's typing given to `fait`'s sanction, in memory; null when refused.
    TSanction *PoseSanction(TFaitDiscipline *fait);
    bool SanctionSaisieValide();
    bool EcritExclusion(int eleveId, int faitId);
    // Forgets the sanction tab's typing; the register never saw it.
    void AbandonneSanction();
    bool EnregistreFaitsCoches(TRegistreDiscipline *registre, TFaitDiscipline *parent);
    bool SauveRegistre(TRegistreDiscipline *registre);
    void EnvoiePlateforme(TRegistreDiscipline *registre, TFaitDiscipline *fait);
    QList<QTreeWidgetItem *> NoeudsCoches() const;

    TEcole *m_ecole = nullptr;
    TEleve *m_eleve = nullptr;
    TFaitDiscipline *m_fait = nullptr;
    TFaitDiscipline *m_faitDonne = nullptr;
    QWidget *m_ongletActif = nullptr;
    QString m_userCode;
    bool m_nouveauFait = false;
    bool m_embarque = false;
    bool m_justeOuvert = false;
    bool m_regroupement = false;
    bool m_modifie = false;
    bool m_docModifie = false;
    bool m_chargement = false;
    bool m_nouvelleSanction = false;
    bool m_sanctionModifiee = false;
    // The grid's entries: the window's own working copies, given to the
    // sanction only by its save, so that an abandoned typing leaves the
    // register as it was read.
    QList<THoraireSanction *> m_horairesCrees;
    // Copy -> the register's entry it stands for; entries deleted in the grid.
    QHash<THoraireSanction *, THoraireSanction *> m_horairesLus;
    QList<THoraireSanction *> m_horairesSupprimes;
    std::unique_ptr<TTypeSanction> m_types;
    std::unique_ptr<TDocDisciplineListe> m_docs;
    QList<QPair<QString, TModeleDocument *>> m_modelesWord;
    bool m_modelesLus = false;
};

// The "Registre de discipline" command of the "Discipline" tab.
void InstallDiscipline2Command();
