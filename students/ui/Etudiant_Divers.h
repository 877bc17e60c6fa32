#pragma once

#include "students/ui/PageEtudiant.h"

#include <QString>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TEleve;

// The page "Sortie": exit permissions and who may fetch the pupil.
class TPageSortie : public TPageEtudiant
{
public:
    explicit TPageSortie(TFrmEtudiant &fenetre);
    ~TPageSortie() override;
    void Charge() override;

    // Clicking a button only shows the choice; leaving it stores it.
    void rbAutoriseClick();
    void rbNonAutoriseClick();
    void rbExecptionClick();
    void rbAutoriseExit();
    // The list's check boxes become the pupil's permissions (nothing in a
    // past year).
    void lstSortieClick();
    void edReponsableAutoriseSortieExit();

    QRadioButton *rbAutorise;
    QRadioButton *rbNonAutorise;
    QRadioButton *rbExecption;
    // Column 0 the kind's label (check box), column 1 its code; the item's
    // data holds TYPE_SORTIE_ID.
    QTreeWidget *lstSortie;
    QLineEdit *edReponsableAutoriseSortie;

private:
    void Choisit(QRadioButton *choisi);
    int TypeChoisi() const;

    int m_typeSortie = -1; // the value stored for the shown pupil
    QString m_personneAffichee; // a write is conditioned on it
    QObject *m_sortieBoutons; // runs rbAutoriseExit when a button is left
};

// The page "Transport": means of transport, kept in the window only.
class TPageTransport : public TPageEtudiant
{
public:
    explicit TPageTransport(TFrmEtudiant &fenetre);
    void Charge() override;

    void rbTabPiedClick();
    void rbTabVoitureClick();
    void rbTabCarClick();
    void rbTrainClick();
    // A ticked item is offered for removal.
    void ListView1Change(QTreeWidgetItem *item);

    QTreeWidget *ListView1;
    QRadioButton *rbTabPied;
    QRadioButton *rbTabVoiture;
    QRadioButton *rbTabCar;
    QRadioButton *rbTrain;

private:
    void AjouteMoyen(const QString &libelle, QRadioButton *bouton);

    int m_eleveId = 0;
};

// The page "Notes": the pupil's free remark. What is typed stays until it is
// saved or dropped: loading the page again for the same pupil keeps it.
class TPageNotes : public TPageEtudiant
{
public:
    explicit TPageNotes(TFrmEtudiant &fenetre);
    void Charge() override;

    void memNotesChange();
    void btnSaveMemoClick();

    // A remark typed and not saved yet, for the pupil EleveId().
    bool Modifiee() const;
    int EleveId() const { return m_eleveId; }
    int AnneeScolaire() const { return m_annee; }
    // Saves the typed remark on `eleve`, the pupil it was typed for; false
    // when the write was refused (the setter told why), the typing kept.
    bool Enregistre(TEleve &eleve);
    // Drops the typing: the next loading shows what is stored.
    void Abandonne();

    QPlainTextEdit *memNotes;
    QToolButton *btnSaveMemo;

private:
    QString m_notesAffichees; // a write is conditioned on them
    int m_eleveId = 0;        // the pupil whose remark the memo holds
    int m_annee = 0;
};

// The page "Divers": letters, payment, commitments access, outside body,
// badge, childcare rate.
class TPageDivers : public TPageEtudiant
{
public:
    explicit TPageDivers(TFrmEtudiant &fenetre);
    void Charge() override;

    void chkForcerCourrierClick();
    void cbPaiementOkClick();
    void edRemarquePaiementExit();
    void cbAccesPIAMouseUp();
    // Shows or masks the commitments password again.
    void btnAfficherMotDePasseClick();
    void cbFacturerClick();
    void cmbOrganismeChange();
    void edNumeroCarteExit();
    void cmbTarifGarderieChange();

    QCheckBox *chkForcerCourrier;
    QCheckBox *cbPaiementOk;
    QLineEdit *edRemarquePaiement;
    QCheckBox *cbAccesPIA;
    QLineEdit *edMotDePasse;
    QPushButton *btnAfficherMotDePasse;
    QCheckBox *cbFacturer;
    QLabel *lblOrganisme;
    QComboBox *cmbOrganisme;
    QLineEdit *edNumeroCarte;
    QComboBox *cmbTarifGarderie;

private:
    void AfficheOrganisme(bool visible);
    void AfficheAcces(const QString &code, const QString &motDePasse);

    // The commitments access shown: kept here so that the box can show it
    // masked; never written anywhere else.
    QString m_code;
    QString m_motDePasse;
    bool m_motDePasseVisible = false;
    // The values shown: a write is conditioned on them.
    QString m_remarqueAffichee;
    int m_organismeAffiche = 0;
    int m_tarifAffiche = 0;
};
