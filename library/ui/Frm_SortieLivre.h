#pragma once

#include <QWidget>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TBibliotheque;
class TEcole;
class TEleve;
class TEmprunt;
class TExemplaire;
class TLivre;

// The librarian's scanning desk: a pupil found by card, registration number,
// name or a copy he holds, then copies scanned one after the other, lent
// ("Sortie de livre") or taken back ("Entrée de livre") as the window was
// opened. A book for sale is billed on loan and its bill offered for removal
// on return. Caps Lock is on while the window lives (scanners type capitals)
// and put back as it was found.
class TFrmSortieLivre : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmSortieLivre(QWidget *parent = nullptr);
    ~TFrmSortieLivre() override;

    void Initialise(TEcole *ecole, bool sortie);
    bool ModeSortie() const { return m_sortie; }
    TEleve *EleveCourant() const { return m_eleve; }
    TBibliotheque *Bibliotheque() const { return m_bibliotheque.get(); }

    // The actions behind the keys, for the keys and the buttons alike.
    void Reinitialise();
    void RechercheEleveParCode();
    void ScanneExemplaire();
    void RechercheEleveParLivre();
    void SelectionneEleveListe();
    void SupprimeEmprunt();
    void ImprimeDocumentSortie();
    void NouvelEleve(QWidget *focus);

    QGroupBox *grpCarte;
    QLineEdit *edMatricule;
    QComboBox *cmbListeEleve;
    QLineEdit *edClasse;
    QLineEdit *edTotLivre;
    QLineEdit *edOrdrePaiement;
    QLabel *ImagePhoto;
    QGroupBox *grpLivreEmprunte;
    QLineEdit *edEleveByLivre;
    QGroupBox *grpLivre;
    QLineEdit *edIDLivre;
    QLineEdit *edTitreLivre;
    QTabWidget *pageLivres;
    QTreeWidget *lstLivre;
    QAction *mnuSupprimerEmprunt;
    QPushButton *BitBtn1;
    QToolButton *btnNouvelEleve;
    QToolButton *btnCodeBarre;
    QToolButton *btnRFID;

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void customEvent(QEvent *event) override;

private:
    void RemplitListeEleves();
    void AfficheEleve();
    void ListeEmprunts();
    void AfficheEtatPaiement();
    void PreteExemplaire(TLivre &livre, TExemplaire &exemplaire);
    void RendExemplaire(TLivre &livre, const QString &numero);
    // Forgets the pupil; `liberer` gives his loans back to him first.
    void OubliEleve(bool liberer);
    // `nom`: the name list's text too.
    void ViderAffichage(bool nom = true);
    bool TouchePartagee(int key);
    void RemetCapsLock();

    TEcole *m_ecole = nullptr;
    bool m_sortie = true;
    std::unique_ptr<TBibliotheque> m_bibliotheque;
    TEleve *m_eleve = nullptr;
    // Caps Lock as found when the window was shown, put back at the end.
    std::optional<bool> m_capsLockAvant;
    bool m_capsLockPris = false;
};

// "Sortie Livre" and "Entrée Livre" on the "Prêt du livre" tab.
void InstallSortieLivreCommands();

// A masked copy number as typed: blank when only the mask's hyphen is left.
QString NumeroSaisi(const QLineEdit *edit);
