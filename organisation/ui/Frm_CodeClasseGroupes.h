#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TEleve;
class TGroupeClasse;
class TGroupeClasses;
class TProfesseur;
class TRapportListe;

// The "Groupes" tab of the class management window: splits the pupils of one
// class code, course by course, into named groups with a teacher (rows of
// GROUPE_CLASSES, written as each change is made) and prints the list of
// groups. The window owns it as a tab page; there is no edit mode here, so
// the toolbar's 6029-6033 are not forwarded.
class TOngletGroupes : public QWidget
{
    Q_OBJECT

public:
    explicit TOngletGroupes(QWidget *parent = nullptr);
    ~TOngletGroupes() override;

    // The year the window shows (not owned; the window keeps it alive while
    // the tab lives or calls Initialise again) and its fundamental mode, in
    // which the window hides the tab and nothing is loaded. Fills the sites
    // and chooses the first one.
    void Initialise(TEcole *ecole, bool fondamental);

    // The window forwards its print request (6026) here whatever tab is
    // shown: the list of groups of the chosen class code is previewed.
    // Nothing happens while no class code is chosen.
    void Imprime();
    // The report Imprime previews (its data tree holds one record per
    // pupil); null while no class code is chosen.
    std::unique_ptr<TRapportListe> CreeRapport();

    QComboBox *cmbAnneeEtude;   // the class codes
    QComboBox *cmbImplantation; // the sites
    QTreeWidget *treeCours;     // "Cours / Eleves", "Grille", "Sous classe", "Groupe"
    QLineEdit *edCompteur;
    QPushButton *Button5;       // "Vérifier les groupements"
    QPushButton *Button1;       // ">"
    QPushButton *Button3;       // "<"
    QTreeWidget *treeGroupe;    // "Groupe / Eleves", "Cours", "Professeur"
    QPushButton *Button4;       // "Créer un nouveau groupe"
    QMenu *PopupMenu1;          // of treeCours
    QMenu *PopupMenu2;          // of treeGroupe

    // The collection the tab works on (of the chosen class code), or null.
    TGroupeClasses *Groupes() const { return m_groupes; }

public Q_SLOTS:
    void cmbImplantationChange();
    void cmbAnneeEtudeChange();
    void Button1Click(); // ">"
    void Button3Click(); // "<"
    void Button4Click(); // new group
    void Button5Click(); // check
    void Tousleslves1Click();
    void mnuSousClasseClick();
    void mnuGrilleClick();
    void Garon1Click();
    void Fille1Click();
    void Nerienslectionner1Click();
    void PopupMenu1Popup();
    void Modifierleprofesseur1Click();

private:
    void RemplitArbreGroupes();
    void RemplitArbreCours();
    void treeCoursSelectionChanged();
    void treeCoursExpanding(QTreeWidgetItem *item);
    void treeCoursCheckClick(QTreeWidgetItem *item, int column);
    void treeGroupeSelectionChanged();
    // Adds one pupil to the receiving group node; false when the addition
    // stops (refused by the collection or by the database, already told).
    bool AjouteEleve(QTreeWidgetItem *groupe, QTreeWidgetItem *noeudEleve, const QString &cours);
    // Writes the collection in one transaction; false after telling the
    // user, the rows left as the database holds them.
    bool Enregistre();
    QTreeWidgetItem *NoeudCoursEleve(const QString &cours, const TEleve *eleve) const;
    void MarqueNoeudCours(QTreeWidgetItem *noeud, const QString &nomGroupe);
    void CocheSi(const std::function<bool(QTreeWidgetItem *)> &garde);
    QTreeWidgetItem *CoursSelectionne() const;
    void ActualiseCompteur();
    static void ActualiseTexteGroupe(QTreeWidgetItem *groupe);

    TEcole *m_ecole = nullptr;
    bool m_fondamental = false;
    QString m_codeImplantation;
    QString m_cours;
    QString m_nomGroupe;
    TProfesseur *m_professeur = nullptr;
    bool m_reconstruction = false;
    TGroupeClasses *m_groupes = nullptr; // the year's, not owned
    QTreeWidget *m_vueRapport = nullptr;   // the printed list view, rebuilt at each print
    QTreeWidget *m_arbreRapport = nullptr; // the report's data tree
};
