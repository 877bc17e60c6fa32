#pragma once

#include <QList>
#include <QWidget>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TEcole;
class TEleve;

// "Connexion des élèves": the pupils' own platform accesses, docked in the
// main window. Lists and changes are those of platformsync/ConnexionEleves;
// the window ticks pupils, pushes them through a window engine, prints the
// letters.
class TFrmConnexionEleve : public QWidget
{
    Q_OBJECT

public:
    explicit TFrmConnexionEleve(QWidget *parent = nullptr);
    ~TFrmConnexionEleve() override;

    void Init(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    int AnneePlateforme() const { return m_anneePlateforme; }
    bool EchecEnvoi() const { return m_echecEnvoi; }
    // The pupils of the last access creation, kept for the print button.
    const QList<TEleve *> &ElevesSelectionnes() const { return m_selectionnes; }

    QLabel *lblTitre;
    QPushButton *btnAcces;
    QPushButton *btnSupprime;
    QPushButton *btnChangePseudo;
    QPushButton *btnMajeur; // toggle: adults only
    QTabWidget *pageConnexionEleve;
    QWidget *tabSansAcces;
    QWidget *tabAcces;
    QTreeWidget *tvEleveSansAcces;
    QTreeWidget *tvEleveAvecAcces;
    QPushButton *btnSelectAll;
    QPushButton *btnSelectNone;
    QPushButton *btnAllCheckAcces;
    QPushButton *btnAllUnCheckAcces;

    static TEleve *EleveDe(const QTreeWidgetItem *item);

public Q_SLOTS:
    void FormShow();
    void pageConnexionEleveChange(int index);
    void btnAccesClick();
    void btnSupprimeClick();
    void btnChangePseudoClick();
    void btnMajeurClick();
    void btnSelectAllClick();
    void btnSelectNoneClick();
    void btnAllCheckAccesClick();
    void btnAllUnCheckAccesClick();

protected:
    void customEvent(QEvent *event) override;

private:
    void Remplit();
    void Vide();
    void RemplitArbre(QTreeWidget *arbre, bool avecAcces);
    QList<TEleve *> Coches(QTreeWidget *arbre) const;
    void RetireCoches(QTreeWidget *arbre);
    bool DansAnneePlateforme();
    bool PousseEleves();
    void Imprime();
    void ImprimeLettres(const QList<TEleve *> &eleves);

    TEcole *m_ecole = nullptr;
    QList<TEleve *> m_selectionnes;
    bool m_echecEnvoi = false;
    int m_anneePlateforme = 0;
    bool m_coche = false; // a tick being spread to a class's pupils
};

// "Accès élèves": the platform check, then the window docked on the main
// window's year.
class TFrmMain;
void OuvreConnexionEleves(TFrmMain &main);
