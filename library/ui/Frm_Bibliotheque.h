#pragma once

// "Listes des livres": the library's catalogue by type of book, one book's
// data, its number of copies (which numbers them), the withdrawal of a copy,
// the deletion of a book, and the label wizard on the print button.

#include <QWidget>

#include <functional>
#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBibliotheque;
class TLivre;

class TFrmBibliotheque : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmBibliotheque(QWidget *parent = nullptr);
    ~TFrmBibliotheque() override;

    TBibliotheque *Bibliotheque() const { return m_bibliotheque.get(); }
    // The book in the group: one of the collection, a new one not saved yet,
    // or none.
    TLivre *LivreCourant() const { return m_courant; }

    // The label wizard on the print button; tests replace it.
    std::function<void(QWidget *parent, TLivre *livre, TBibliotheque *bibliotheque)> OuvreEtiquettes;

    void NouveauLivre();
    // False when nothing was saved (a refusal or bad input was shown).
    bool Valider();
    void SupprimerLivre();
    void SupprimerExemplaire();
    // Enter in the copies' count: numbers the new copies, saves nothing.
    bool AppliqueNombreExemplaires();
    // The author combo's text when it names no author yet: offered as a new one.
    void VerifieNouvelAuteur();
    void SelectionneLivre(TLivre *livre);
    // The list of a page: 1 manuals, 2 library books, 3 others.
    QTreeWidget *ListeDuType(int type) const;

    QToolButton *btnAjout;
    QToolButton *btnSupprimer;
    QToolButton *btnSerie; // "Encodage en série", a toggle
    QToolButton *btnValider;
    QTabWidget *pgLivres;
    QTreeWidget *lstManuels;
    QTreeWidget *lstBibliotheque;
    QTreeWidget *lstAutres;
    QGroupBox *grpDonnees;
    QLineEdit *edTitre;
    QLineEdit *edExemplaire;
    QLineEdit *edNumeroIdentifiant;
    QComboBox *cmbAuteur;
    QLineEdit *edPrix;
    QRadioButton *rbManuel;
    QRadioButton *rbBibliotheque;
    QRadioButton *rbAutre;
    QCheckBox *chkNonRepris;
    QCheckBox *chkEnVente;
    QTreeWidget *lstExemplaire;
    QAction *actSupprimerExemplaire;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void customEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void Ouvre();
    void Ferme();
    void RemplitAuteurs();
    void RemplitListes(TLivre *aMontrer);
    void RemplitListe(int type, TLivre *aMontrer);
    void ListeExemplaires();
    void VerrouilleGroupe(bool verrou);
    void VideGroupe();
    void PageActivee(int index);
    void LigneChoisie(QTreeWidgetItem *item);
    void RecrireNombreExemplaires();
    int AjouteAuteurTrie(const QString &nom, void *auteur);

    std::unique_ptr<TBibliotheque> m_bibliotheque;
    // A new book belongs to the window until its first save.
    std::unique_ptr<TLivre> m_nouveau;
    TLivre *m_courant = nullptr;
    bool m_remplissage = false;
    bool m_listesTriees[3] = {false, false, false};
};

// A book's price as the windows and letters show it: at most six significant
// digits, the decimal comma ("12,5", "7,25").
QString PrixLivreTexte(double prix);

// "Listes des livres" and "Gestions des Livres" on the "Prêt du livre" tab.
void InstallBibliothequeCommands();
