#pragma once

// "Gestions des Livres": the librarian's follow-up, reading only. A scanned
// copy and its borrower, the catalogue searched by title and author with the
// copies available and lent, the books on loan with their borrowers, the
// borrowers with their books; the print button gives the list of borrowers
// of the ticked books or the letters about missing books to the ticked pupils.

#include <QString>
#include <QWidget>

#include <memory>
#include <optional>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBibliotheque;
class TEcole;

class TFrmGestionLivre : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmGestionLivre(QWidget *parent = nullptr);
    ~TFrmGestionLivre() override;

    // The year through which borrowers are found; not owned.
    void SetEcole(TEcole *ecole);
    TBibliotheque *Bibliotheque() const { return m_bibliotheque.get(); }

    void IdentifieExemplaire();
    void Recherche();
    void RemplitRegistre();
    void RemplitEmprunteurs();
    // The child rows of a top row still holding its placeholder.
    void Deplie(QTreeWidgetItem *item);
    void CocheTout(QTreeWidget *grille, bool coche);
    // The print button: the page shown decides what is printed.
    void Imprime();
    void ImprimeListeEmprunteurs();
    void ImprimeLettres();
    // The data the last print handed to the report (empty before any).
    QTreeWidget *DonneesRapport() const { return m_donnees.get(); }

    QTabWidget *pgGestion;
    // "Identifier un livre"
    QWidget *tabIdentifier;
    QLineEdit *edIDLivre;
    QLineEdit *edTitreLivre;
    QLineEdit *edStatus;
    QFrame *panEmprunteur;
    QLabel *imgPhoto;
    QLineEdit *edMatricule;
    QLineEdit *edNomEleve;
    QLineEdit *edPrenomEleve;
    QLineEdit *edClasse;
    QLineEdit *edDateEmprunt;
    QLineEdit *edTotLivre;
    // "Rechercher un livre"
    QWidget *tabRechercher;
    QLineEdit *edRechercheTitre;
    QLineEdit *edRechercheAuteur;
    QPushButton *btnRecherche;
    QTreeWidget *lstLivreTrouve;
    // "Liste des emprunteurs"
    QWidget *tabEmprunteurs;
    QTreeWidget *LstEmprunteur;
    QPushButton *btnTousEleves;
    QPushButton *btnAucunEleve;
    // "Liste des livres en prêt"
    QWidget *tabRegistre;
    QTreeWidget *LstRegistre;
    QToolButton *btnNonRepris; // "Afficher les livres non repris", a toggle
    QPushButton *btnTousLivres;
    QPushButton *btnAucunLivre;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void Ouvre();
    void Ferme();
    void PageChangee(int index);
    void DeplieEleve(QTreeWidgetItem *item);
    void DeplieLivre(QTreeWidgetItem *item);
    QString AnneeScolaire() const;

    TEcole *m_ecole = nullptr;
    std::unique_ptr<TBibliotheque> m_bibliotheque;
    std::unique_ptr<QTreeWidget> m_donnees;
    bool m_registreRempli = false;
    bool m_emprunteursRempli = false;
    // Caps Lock as found on showing, put back on closing.
    std::optional<bool> m_capsLock;
};
