#pragma once

#include <QWidget>
#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QToolButton;
class TAttributionEtat;
class TProfesseur;

// The page "Création des professeurs" of the attribution wizard: the school's
// teachers, their detail, passwords, archiving and import. Changes stay in
// the wizard's own year until "Terminer": nothing is written from here.
class TPageProfesseurs : public QWidget
{
    Q_OBJECT

public:
    TPageProfesseurs(TAttributionEtat &etat, QWidget *parent = nullptr);
    ~TPageProfesseurs() override;

    // At the wizard's opening: the list, the choice list and the buttons
    // offered.
    void Remplit();
    // "Ajout"'s path without the duplicate question, for the other pages:
    // added to the list (nullptr, and not taken, when both names are blank)
    // and given its user code in memory.
    TProfesseur *AjouteProfesseur(TProfesseur *professeur);

    // The row picture kinds (Qt::UserRole + 1 of a row).
    enum Image { ImageArchive = 0, ImageMotPasse = 1, ImageSansMotPasse = 2 };
    // The selected teacher, nullptr when none.
    TProfesseur *Courant() const;

    QListWidget *grdProfs;
    QCheckBox *cbProfArchive;
    QComboBox *cmbTitre;
    QLineEdit *edtNom;
    QLineEdit *edtPrenom;
    QLineEdit *edtMotPasse;
    QToolButton *btnVoirMotPasse;
    QPushButton *btnPasswordProf;
    QCheckBox *cbFondamental;
    QGroupBox *grpLumeval;
    QLineEdit *edtPseudo;
    QPushButton *btnNouveau;
    QPushButton *btnAjourProf;
    QPushButton *Button2;
    QPushButton *Button3;
    QPushButton *btnImportProfs;
    QMenu *mnuProf;
    QAction *mnuReactiverProf;

public Q_SLOTS:
    void grdProfsClick();
    void btnNouveauClick();
    void btnAjourProfClick();
    void Button2Click();
    void Button3Click();
    void btnPasswordProfClick();
    void btnImportProfsClick();
    void cbProfArchiveClick();
    void mnuProfPopup();
    void mnuReactiverProfClick();

private:
    // Adds without any question; `complet`: with the user code and the
    // wireless access of "Ajout" (an import gives neither).
    TProfesseur *Ajoute(TProfesseur *professeur, bool complet);
    void RemplitListe();
    bool Affiche(const TProfesseur *professeur) const;
    QListWidgetItem *AjouteLigne(TProfesseur *professeur);
    void MetAJourLigne(QListWidgetItem *ligne, TProfesseur *professeur, const QString &texte);
    QListWidgetItem *LigneDe(const TProfesseur *professeur) const;
    void EffaceDetail();
    void DetailVers(TProfesseur *professeur) const;

    TAttributionEtat &m_etat;
    // Teachers made here and deleted before they had a row: other pages may
    // still hold them until the wizard closes.
    std::vector<std::unique_ptr<TProfesseur>> m_retires;
};
