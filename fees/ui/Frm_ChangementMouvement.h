#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QWidget;
class TEcole;

// One entry of a person list: the text shown and the person's identifier.
struct TChoixPersonne
{
    QString Libelle;
    int Id = 0;
};

// "Réattribution d'un mouvement bancaire": where a line booked in another
// school year goes in the displayed one. Result 1 after "Valider", 2 after
// "Annuler" or the close box.
class TFrmChangementMouvement : public QDialog
{
    Q_OBJECT
public:
    explicit TFrmChangementMouvement(QWidget *parent = nullptr);

    // The pupils and staff of the year, filled when the dialog shows.
    void SetEcole(TEcole *ecole);
    // The lists themselves (sorted here), in place of the year's.
    void SetPersonnes(const QList<TChoixPersonne> &eleves, const QList<TChoixPersonne> &personnel);
    // With the childcare module, "Module garderie" is offered.
    void SetGarderie(bool garderie) { m_garderie = garderie; }

    bool MemeEleve() const;
    bool PourPersonnel() const;
    int Module() const;      // 0 none, 1 fees, 2 meals, 3 childcare
    int EleveId() const;     // 0 when none selected
    int PersonnelId() const; // 0 when none selected

    void done(int r) override;

    QRadioButton *rbMemeEleve;
    QRadioButton *rbAutreEleve;
    QWidget *pnlPersonne;
    QRadioButton *rbEleve;
    QRadioButton *rbPersonnel;
    QComboBox *cmbListeEleve;
    QComboBox *cmbPersonnel;
    QComboBox *cmbModule;
    QPushButton *bntValider;
    QPushButton *PNGButton1;

public:
    void FormShow();
    void rbMemeEleveClick();
    void rbAutreEleveClick();
    void rbEleveClick();
    void rbPersonnelClick();
    void cmbModuleChange() {}
    void bntValiderClick();
    void PNGButton1Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    // The warning that keeps the dialog open, or an empty text.
    QString FormCloseQuery() const;
    void RemplitListe(QComboBox *combo, QList<TChoixPersonne> liste);

    TEcole *m_ecole = nullptr;
    bool m_garderie = false;
    bool m_listesDonnees = false;
    QList<TChoixPersonne> m_eleves;
    QList<TChoixPersonne> m_personnel;
};

// The person lists of both bank dialogs: every pupil of every class of the
// year by display name, " (radié)" for a struck-off one; every staff member
// by name and first name, " (archivé)" for an archived one. Sorted.
QList<TChoixPersonne> ListeElevesBancaire(TEcole &ecole);
QList<TChoixPersonne> ListePersonnelBancaire(TEcole &ecole);
