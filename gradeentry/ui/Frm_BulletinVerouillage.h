#pragma once

#include <QDialog>
#include <QList>
#include <memory>

class QLabel;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TEcole;
class TModeleBulletin;
class TModeleBulletinPeriode;
class TStringGrid;
class TWizardPage;
class TWizardPages;

// "Vérrouillage de l'encodage des points du bulletin": the secretariat opens
// and closes the models' periods for the teachers and publishes closed ones
// to parents. Everything is changed in the window's own year and saved by
// "Terminer".
class TFrmBulletinVerouillage : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmBulletinVerouillage(QWidget *parent = nullptr);
    ~TFrmBulletinVerouillage() override;

    // Builds the window's own year from the given one's, which stays the
    // caller's; before the window is shown.
    void SetEcole(TEcole *ecole);
    // The same for the year before the given one's, as a past year (two-year
    // mode), without loading the previous year twice.
    void SetEcoleAnneePrecedente(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole.get(); }
    int ShowModal();

    TWizardPages *wmWizard1;
    TWizardPage *wpModeleBulletin;
    QWidget *panEntete; // hosts the two-year banner
    QWidget *panMode2Annees;
    QWidget *panModeles;
    QTreeWidget *treeModele;
    QWidget *panPeriodes;
    TStringGrid *grdPeriode;

    // The columns of the period grid.
    static constexpr int kColPeriodes = 0;
    static constexpr int kColProfesseur = 1;
    static constexpr int kColParent = 2;

    void FormShow();
    void FormClose();
    void treeModeleClick(QTreeWidgetItem *item);
    void treeModeleChecking(QTreeWidgetItem *item);
    void grdPeriodeMouseDown(int row, int column);
    void wmWizard1Finish();
    void wmWizard1Cancel();

    // The period of a grid row; null beyond the rows.
    TModeleBulletinPeriode *PeriodeDeLigne(int row) const;
    TModeleBulletin *ModeleSelectionne() const { return m_modele; }
    const QList<TModeleBulletin *> &Modeles() const { return m_modeles; }
    bool ColonneParent() const { return m_colonneParent; }

public Q_SLOTS:
    void done(int resultat) override;

private:
    void ConstruitEcole(int annee, bool anneePassee, TEcole &source);
    void PrepareGrille();
    void RemplitGrille(TModeleBulletin *modele);
    void SelectionneModele(QTreeWidgetItem *item);

    std::unique_ptr<TEcole> m_ecole;
    QList<TModeleBulletin *> m_modeles;
    TModeleBulletin *m_modele = nullptr;
    bool m_colonneParent = false;
    bool m_plateforme = false;
    bool m_modelesListes = false;
    bool m_coche = false; // the tree's ticks being set by the window
};

// Opens the window over the main window's year, or the previous year in
// two-year mode (NOCHK_GRIL).
void OuvreVerrouillageBulletins(TEcole *ecole, QWidget *parent);
// The report-card administration command "Vérouillage des Bulletins".
void InstallVerrouillageBulletins();
