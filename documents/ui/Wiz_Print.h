#pragma once

#include <QDialog>
#include <QList>
#include <QPointer>
#include <array>

class QDateEdit;
class QFrame;
class QLabel;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QTreeWidget;
class TEcole;
class TPrintOfferMessage;

// "Assistant d'impression": the one print wizard of the program. The window
// that can print answers the main window's 6026 with its offer (6027); the
// wizard shows the pages the offer asks for and sends the user's choice
// (6028) back to that window only. Made once after the login, hidden; the
// main window hands it the year and its two menu settings before each 6026.
class TWizPrint : public QDialog
{
    Q_OBJECT

public:
    explicit TWizPrint(QWidget *parent = nullptr);

    // The year whose classes, pupils, teachers and staff are offered (not
    // owned). Another year than the lists were filled from empties them.
    void SetEcole(TEcole *ecole);
    TEcole *Ecole() const { return m_ecole; }
    void SetAfficherSortis(bool afficher) { m_afficherSortis = afficher; }
    bool AfficherSortis() const { return m_afficherSortis; }
    void SetAfficherPersonnelArchive(bool afficher) { m_afficherPersonnelArchive = afficher; }
    bool AfficherPersonnelArchive() const { return m_afficherPersonnelArchive; }

    // Prepares the pages for the offer and shows the wizard modally.
    void Offre(const TPrintOfferMessage &offre);
    // The pages of the current offer, in order, and the one shown.
    const QList<QFrame *> &Sequence() const { return m_sequence; }
    QFrame *PageCourante() const;

    QLabel *lblTitre;

    QFrame *PanChoixRapport;
    QScrollArea *ScrollBox1; // one radio button a report

    QFrame *PanChoixClasse;
    QRadioButton *rbEleve;
    QLabel *lblNomEleve;
    QRadioButton *rbListeEleve;
    QRadioButton *rbListeClasse;
    QTreeWidget *lstClasse; // Classe, Implantation; the class key in column 0's user data
    QTreeWidget *LstEleve;  // name, class, ELEVE_ID (hidden)
    QPushButton *btnSelectAll;
    QPushButton *btnSelectNone;

    QFrame *PanChoixPeriode;
    QRadioButton *rbPeriode;
    QDateEdit *dtPeriode1;
    QDateEdit *dtPeriode2;
    QRadioButton *rbAnneeScolaire;
    // rbJanvier ... rbDecembre, each tagged with its month's number.
    std::array<QRadioButton *, 12> rbMois;

    QFrame *PanChoixProfesseur;
    QRadioButton *rbProfesseur;
    QLabel *lblNomProf;
    QRadioButton *rbListeProf;
    QTreeWidget *lstProf; // PROFESSEUR_ID in column 0's user data
    QPushButton *btnSelectAllProf;
    QPushButton *btnSelectNoneProf;

    QFrame *PanChoixPersonnel;
    QRadioButton *rbPersonnel;
    QLabel *lblNomPersonnel;
    QRadioButton *rbListePersonnel;
    QTreeWidget *lstPersonnel; // PERSONNEL_ID in column 0's user data
    QPushButton *btnSelectAllPersonnel;
    QPushButton *btnSelectNonePersonnel;

    QPushButton *btnBack;
    QPushButton *btnNext;
    QPushButton *btnCancel;

public Q_SLOTS:
    void btnNextClick();
    void btnBackClick();

protected:
    void customEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void RemplitListes();
    void VideListes();
    void AfficheListesClasse();
    void MontrePage(int index);
    void MetAJourBoutons();
    void Termine();
    void CocheListe(bool coche);

    TEcole *m_ecole = nullptr;
    bool m_afficherSortis = false;
    bool m_afficherPersonnelArchive = false;
    // The show-exited value the class and pupil lists were filled with.
    bool m_sortisListes = false;
    bool m_anneeComplete = false;
    QList<QFrame *> m_sequence;
    int m_page = -1;
    QPointer<QObject> m_emetteur;
    int m_eleveId = 0;
    int m_professeurId = 0;
    int m_personnelId = 0;
};
