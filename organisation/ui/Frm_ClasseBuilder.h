#pragma once

#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

class QActionGroup;
class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TCompositionClasses;
class TEcole;
class TRapportListe;

// The reports of one print request, with the data trees they read.
struct TImpressionClasseBuilder
{
    std::vector<std::unique_ptr<QTreeWidget>> Arbres;
    std::vector<std::unique_ptr<TRapportListe>> Rapports;
};

// Composes next year's classes of one study year: the pupils not yet placed,
// the classes A to Z, moves in and out written at once to the pupils'
// next-year rows, and the counts of the year and of the selected class.
class TFrmClasseBuilder : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmClasseBuilder(QWidget *parent = nullptr);
    ~TFrmClasseBuilder() override;

    // Makes the window's own school of the year after the active one; the
    // given school is not used.
    void Initialise(TEcole *ecole);
    // Fills the study years.
    void FormShow();

    TEcole *EcoleProchaine() const { return m_ecole.get(); }
    TCompositionClasses *Composition() const { return m_composition.get(); }

    // The status line's text for that many ticked pupils.
    static QString TexteStatut(int coches);

    // The reports of a print choice (0 "Composition des classes", 1
    // "Statistiques générales de l'année d'étude"); null when there is
    // nothing to print (the user was told).
    std::unique_ptr<TImpressionClasseBuilder> PrepareImpression(int index);

    QComboBox *cmbAnneeEtude;
    QTabWidget *pgStatistiques;
    QTreeWidget *TreeStatAnnee;
    QPushButton *BitBtn4; // "Supprimer de la classe actuelle"
    QPushButton *BitBtn3; // "Ajouter à la classe actuelle"
    QPushButton *BitBtn1; // "Créer une classe"
    QPushButton *BitBtn2; // "Trier la liste"
    QMenu *mnuTri;
    QAction *mnuEleve;
    QAction *mnuGrille;
    QAction *mnuReligion;
    QAction *mnuLangue;
    QAction *mnuSexe;
    QTreeWidget *TreeListeEleve;
    QLabel *lblStatut;
    QWidget *pnlClasses;
    QTreeWidget *TreeClasse;
    QLabel *lblDetailClasse;
    QTreeWidget *TreeDetailClasse;
    QLabel *lblStatClasse;
    QTreeWidget *TreeStatClasse;

public Q_SLOTS:
    void cmbAnneeEtudeClick();
    void mnuEleveClick();
    void mnuGrilleClick();
    void mnuReligionClick();
    void mnuLangueClick();
    void mnuSexeClick();
    void BitBtn2Click();
    void BitBtn1Click();
    void BitBtn3Click();
    void BitBtn4Click();
    void TreeListeEleveCheckClick();
    void TreeClasseClick();

protected:
    void customEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    enum class Tri { Nom, Grille, Religion, Langue, Sexe };
    void RemplitEleves(Tri tri);
    void RemplitStatistiques(QTreeWidget *arbre, const QString &lettre, bool toutOuvert);
    void RemplitDetailClasse(const QString &lettre);
    QString LettreSelectionnee() const;
    Tri TriCoche() const;
    void OffreImpression();
    void Imprime(int index);

    std::unique_ptr<TEcole> m_ecole;
    std::unique_ptr<TCompositionClasses> m_composition;
};

// The command "Conception des classes" (btnConceptionClasse) of the
// "Etablissement" tab.
void RegisterClasseBuilderCommand();
