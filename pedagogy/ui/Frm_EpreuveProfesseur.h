#pragma once

#include <QDialog>
#include <QList>
#include <QWidget>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TCompetenceMatiere;
class TCompetencesMatieres;
class TCompetencesMatieresReduite;
class TEcole;
class TEleve;
class TEpreuveCompetence;
class TEpreuveIntegreeClasse;
class TGrille;
class TGroupeClasseProf;
class TMatiere;

// The teacher's side of the integrated tests: for the class group and
// subject chosen in the main window, one test of the pupils' grid, the
// competences it evaluates, each pupil's levels, overall level and comment.
// A locked test can no longer be changed. Every change is saved at once.
class TFrmEpreuveProfesseur : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmEpreuveProfesseur(QWidget *parent = nullptr);
    ~TFrmEpreuveProfesseur() override;

    void Initialise(TEcole *ecole, int professeurId);

    bool TousDroits() const { return m_tousDroits; }
    TMatiere *Matiere() const { return m_matiere; }
    TEleve *Eleve() const { return m_eleve; }
    TEpreuveIntegreeClasse *Epreuve() const { return m_epreuve; }
    bool Editable() const { return m_editable; }
    const QList<TEleve *> &Eleves() const { return m_eleves; }
    TCompetencesMatieresReduite *Referentiel() const { return m_referentiel.get(); }

    QToolButton *btnGererCompetence;
    QComboBox *cmbPeriode;
    QToolButton *SpeedButton1; // "Légende"
    QWidget *PanLegende;
    QToolButton *SpeedButton5;
    QStackedWidget *Pages;
    QWidget *TabInfoVide;
    QWidget *TabEncodageCompetence;
    QTreeWidget *TreePIA;
    QWidget *PanDetail;
    QLabel *lblTitreEpreuve;
    QLabel *lblNomEleve;
    QPlainTextEdit *memCommentaire;
    QWidget *PanResultatGlobal;
    QCheckBox *chkMaitrise;
    QCheckBox *chkAcquis;
    QCheckBox *chkEnVoie;
    QCheckBox *chkNonAcquis;

    void FillTests(TGrille *grille, TMatiere *matiere);
    void BuildTree();
    void ShowDetail(TEleve *eleve);

    // Handlers, public for the tests.
    void btnGererCompetenceClick();
    void cmbPeriodeChange();
    void TreePIAClick(QTreeWidgetItem *item, int colonne);
    void TreePIAKeyDown(int key);
    void chkMaitriseClick();
    void chkAcquisClick();
    void chkEnVoieClick();
    void chkNonAcquisClick();
    void memCommentaireExit();
    void SpeedButton1Click();
    void SpeedButton5Click();

    // The level column (1 "AA" to 4 "DA") a cell shows a picture in; 0 none.
    static int NiveauCellule(const QTreeWidgetItem *item);

protected:
    void customEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ChoisitMatiere(bool resoudreLangue);
    void GroupeSelectionne();
    void EleveSelectionne(TEleve *eleve);
    void NiveauGlobalClick(QCheckBox *case_, int niveau);
    bool Verrouille() const { return !m_tousDroits && !m_editable; }
    TEleve *EleveLigne(const QTreeWidgetItem *item) const;
    TEpreuveCompetence *CompetenceLigne(const QTreeWidgetItem *item) const;
    void MetNiveauLigne(QTreeWidgetItem *item, int niveau);
    int NumEpreuve() const;
    void CocheSansClic(QCheckBox *case_, bool coche);

    TEcole *m_ecole = nullptr;
    int m_professeurId = 0;
    bool m_tousDroits = false;
    TMatiere *m_matiere = nullptr;
    std::unique_ptr<TCompetencesMatieresReduite> m_referentiel;
    TGroupeClasseProf *m_groupe = nullptr;
    QList<TEleve *> m_eleves;
    TEleve *m_eleve = nullptr;
    TGrille *m_grille = nullptr;
    TMatiere *m_matiereTests = nullptr;
    TEpreuveIntegreeClasse *m_epreuve = nullptr;
    bool m_editable = false;
    bool m_colonnesFaites = false;
};

// Chooses the competences a test evaluates for a subject: every competence
// of the subject for the class code on the left, those of the test on the
// right; ticking an entry moves it to the other list.
class TFrmAjoutCompetenceMatiereEpreuve : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAjoutCompetenceMatiereEpreuve(QWidget *parent = nullptr);

    void Initialise(TCompetencesMatieres *referentiel, const QList<int> &courantes, const QString &epreuve,
                    const QString &matiere, const QString &classe, int matiereId, const QString &codeClasse);
    void GetChosen(QList<TCompetenceMatiere *> &liste) const;
    void GetAvailable(QList<TCompetenceMatiere *> &liste) const;

    QLabel *lblClasse;
    QLabel *lblMatiere;
    QLabel *lblPeriode;
    QListWidget *lstCompetenceDisponible;
    QListWidget *lstCompetenceAttribuee;
    QPushButton *btnValider;
    QPushButton *btnAnnuler;

    void lstCompetenceDisponibleClickCheck();
    void lstCompetenceAttribueeClickCheck();

private:
    void Deplace(QListWidget *de, QListWidget *vers);
    bool m_deplacement = false;
};
