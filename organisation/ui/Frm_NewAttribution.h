#pragma once

#include <QDialog>
#include <QList>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TAttributionClasse;
class TAttributionClasseProfesseur;
class TAttributionClasseProfesseurPartie;
class TAttributionsClasses;
class TClasse;
class TEcole;
class TEleve;
class TProfesseur;

// The teachers of a school year over the sub-classes of one class code,
// subject by subject, with named class parts and their pupils. Every change is
// written at once by the attribution model; "Exporter vers Attributions"
// rewrites the class subjects from it and ends the program.
//
// Entry points: SetEcole (not owned), then FormShow (fresh attribution rows,
// first class code shown); showing again rebuilds everything.
class TFrmNewAttribution : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmNewAttribution(QWidget *parent = nullptr);
    ~TFrmNewAttribution() override;

    void SetEcole(TEcole *ecole) { m_ecole = ecole; }
    TAttributionsClasses *Attributions() const { return m_attributions.get(); }

    // Ends the program after an export; the main window sets its normal close.
    std::function<void()> FinProgramme;

    // The state image of a class, grid or subject node: 1 complete, 2 incomplete.
    static int EtatNoeud(const QTreeWidgetItem *item);

    QLabel *lblTitre;
    QPushButton *btnDossiers;
    QPushButton *btnExportAttribution;
    QComboBox *cmbClasse;
    QTreeWidget *DCTreeGrid1; // sub-classes and their grids
    QTreeWidget *DCTreeGrid2; // subjects
    QTreeWidget *DCTreeGrid3; // teachers
    QTreeWidget *DCTreeGrid4; // class parts
    QTreeWidget *DCTreeGrid5; // pupils of the part
    QPushButton *btnAjoutProf;
    QPushButton *btnSupprimeProf;
    QPushButton *PNGButton1; // add part
    QPushButton *PNGButton2; // remove part
    QPushButton *PNGButton3; // add pupils
    QPushButton *PNGButton4; // remove pupil
    QWidget *PanEleve;

public Q_SLOTS:
    void FormShow();
    void cmbClasseChange();
    void DCTreeGrid1Click();
    void DCTreeGrid2Click();
    void DCTreeGrid3Click();
    void DCTreeGrid4Click();
    void btnAjoutProfClick();
    void btnSupprimeProfClick();
    void PNGButton1Click();
    void PNGButton2Click();
    void PNGButton3Click();
    void PNGButton4Click();
    void btnExportAttributionClick();

private:
    void RemplitClasses();
    void RemplitMatieres(TClasse *classe, const QString &gridCode);
    void EtatsClasses();
    void EtatsMatieres();
    void ArbreMatieresVide(bool aussiMatieres);
    TClasse *ClasseSelectionnee() const;
    TAttributionClasse *MatiereSelectionnee() const;
    TAttributionClasseProfesseur *ProfesseurSelectionne() const;
    TAttributionClasseProfesseurPartie *PartieSelectionnee() const;

    TEcole *m_ecole = nullptr;
    std::unique_ptr<TAttributionsClasses> m_attributions;
};

// Picks teachers of the year (not obsolete) by ticking them.
class TFrmAjoutProfesseur : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAjoutProfesseur(QWidget *parent = nullptr);
    void SetEcole(TEcole *ecole);

    QTreeWidget *lstProfesseurs;
    QPushButton *bntValider;
    QPushButton *btnAnnuler;
    QList<TProfesseur *> Choisis; // ticked, in list order

public Q_SLOTS:
    void bntValiderClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Picks pupils of one class (those who have not left) by ticking them.
class TFrmAjoutAttributionEleve : public QDialog
{
    Q_OBJECT

public:
    explicit TFrmAjoutAttributionEleve(QWidget *parent = nullptr);
    void Initialise(TEcole *ecole, TClasse *classe);

    QTreeWidget *lstEleves;
    QPushButton *bntValider;
    QPushButton *btnAnnuler;
    QList<TEleve *> Choisis; // ticked, in class order

public Q_SLOTS:
    void bntValiderClick();
};

// "Attribution des professeurs" on the "Etablissement" tab.
void RegisterNewAttributionCommand();
